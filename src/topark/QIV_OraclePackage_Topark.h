#pragma once
// Wrapper of the archive's server package TOPARK, through which the program writes the archive:
// physical and logical documents, senders and recipients, journal numbers, cases in documents with
// their themes, places, special folders and archive types, legal persons, cases and page numbers.
//
// The package is named without a schema ("TOPARK"."ROUTINE"), so that it resolves in the logged-on
// user's schema. Every argument and result is a variant; a null or empty text passes as null, as
// the archive expects. Nothing is committed; errors of the server pass unchanged. The owner gives
// the wrapper its session (IQivDBServices::AssignConnectionTo). The methods are virtual, so that
// the record updates can be driven without a server.
#include "media/QIV_OraclePackage_MediaCall.h"
#include "platform/oracle/OracleQuery.h"

#include <QObject>
#include <QVariant>

class TTopark : public TOracleQuery {
    Q_OBJECT
public:
    explicit TTopark(QObject* owner = nullptr) : TOracleQuery(owner) {}

    static const TQivPackageRoutines& Routines();

    // Functions.
    virtual QVariant BeregnAntallSider(const QVariant& V_DOKNR);
    virtual QVariant GetHarSkrivetilgang();

    // Physical documents.
    virtual void Kanskjeavskjermdokument(const QVariant& V_DOKNR);
    virtual void MoveFysiskDokument(const QVariant& V_DOKNR, const QVariant& V_ID_MAPPE);
    virtual void NewFysiskDokument(const QVariant& V_DOKNR, const QVariant& V_ANTALLSIDER, const QVariant& V_ID_MAPPE,
                                   const QVariant& V_ID_SCANNINGSPERSON, const QVariant& V_REGISTRERT,
                                   const QVariant& V_SCANNINGSDATO, const QVariant& V_TILGANGSSATUS,
                                   const QVariant& V_ID_OPPBEVARINGSSTED, const QVariant& V_DOKUMENTET_ER_AVSKJERMET);
    virtual void UpdateFysiskDokument(const QVariant& V_DOKNR, const QVariant& V_ANTALLSIDER, const QVariant& V_ID_MAPPE,
                                      const QVariant& V_ID_SCANNINGSPERSON, const QVariant& V_REGISTRERT,
                                      const QVariant& V_SCANNINGSDATO, const QVariant& V_TILGANGSSATUS,
                                      const QVariant& V_ID_OPPBEVARINGSSTED,
                                      const QVariant& V_DOKUMENTET_ER_AVSKJERMET);
    virtual void RemoveFysiskDokumentC(const QVariant& V_DOKNR);
    virtual void RemoveDokumentkopierForDok(const QVariant& V_DOKNR);
    virtual void RemoveDokumentSide(const QVariant& V_DOKNR, const QVariant& V_MEDIAGRUPPE_ENHETS_ID);
    virtual void SetSidenummer(const QVariant& V_MEDIAFIL_ID, const QVariant& V_SIDENUMMER);

    // Logical documents: the id and the eighteen values after it, in the package's order.
    virtual void NewEmptyLogiskDokument(const QVariant& V_FYSISK_DOKUMENT_NR);
    virtual void NewLogiskDokument(QVariant& V_ID, const QVariantList& AValues);
    virtual void UpdateLogiskDokument(const QVariant& V_ID, const QVariantList& AValues);
    virtual void RemoveLogiskDokumentC(const QVariant& V_ID);

    // Senders and recipients.
    virtual void NewAvsender(QVariant& V_JURIDISK_PERSON_ID, QVariant& V_LOGISK_DOKUMENT);
    virtual void UpdateAvsender(const QVariant& V_JURIDISK_PERSON_ID, const QVariant& V_LOGISK_DOKUMENT,
                                const QVariant& V_NEW_JURIDISK_PERSON_ID);
    virtual void RemoveAvsender(const QVariant& V_JURIDISK_PERSON_ID, const QVariant& V_LOGISK_DOKUMENT);
    virtual void NewMottaker(QVariant& V_JURIDISK_PERSON_ID, QVariant& V_LOGISK_DOKUMENT);
    virtual void UpdateMottaker(const QVariant& V_JURIDISK_PERSON_ID, const QVariant& V_LOGISK_DOKUMENT,
                                const QVariant& V_NEW_JURIDISK_PERSON_ID);
    virtual void RemoveMottaker(const QVariant& V_JURIDISK_PERSON_ID, const QVariant& V_LOGISK_DOKUMENT);
    virtual void NewJuridiskPerson(QVariant& V_ID, const QVariant& V_ADRESSE, const QVariant& V_ER_INSTITUTT,
                                   const QVariant& V_NAVN, const QVariant& V_STILLING);

    // Journal numbers.
    virtual void NewJournalnrForDokument(const QVariant& V_LOGISK_DOKUMENT_ID, const QVariant& V_JOURNALNR);
    virtual void UpdateJournalnrForDokument(const QVariant& V_LOGISK_DOKUMENT_ID, const QVariant& V_OLD_JOURNALNR,
                                            const QVariant& V_NEW_JOURNALNR);
    virtual void RemoveJournalnrForDok(const QVariant& V_LOGISK_DOKUMENT_ID, const QVariant& V_JOURNALNR);

    // Cases, and cases in documents with their links.
    virtual void NewSak(QVariant& V_ID, const QVariant& V_ID_HENDELSE);
    virtual void NewSakIDokument(QVariant& V_SAK_I_DOKUMENT_ID, const QVariant& V_HENDELSE_ID,
                                 const QVariant& V_LOGISK_DOKUMENT_ID, const QVariant& V_SAK_ID);
    virtual void UpdateSakIDokument(const QVariant& V_SAK_I_DOKUMENT_ID, const QVariant& V_HENDELSE_ID,
                                    const QVariant& V_LOGISK_DOKUMENT_ID, const QVariant& V_SAK_ID);
    virtual void RemoveSakIDokument(const QVariant& V_SAK_I_DOKUMENT_ID);
    virtual void NewTemaForSakIDokument(const QVariant& V_BESKRIVELSE, QVariant& V_SAK_I_DOKUMENT_ID);
    virtual void UpdateTemaForSakIDokument(const QVariant& V_BESKRIVELSE, const QVariant& V_SAK_I_DOKUMENT_ID,
                                           const QVariant& V_NEW_BESKRIVELSE);
    virtual void RemoveTemaForSakIDokument(const QVariant& V_SAK_I_DOKUMENT_ID, const QVariant& V_BESKRIVELSE);
    virtual void NewStedForSakIDokument(QVariant& V_ID_STED, QVariant& V_SAK_I_DOKUMENT_ID);
    virtual void UpdateStedForSakIDokument(const QVariant& V_ID_STED, const QVariant& V_SAK_I_DOKUMENT_ID,
                                           const QVariant& V_NEW_ID_STED);
    virtual void RemoveStedForSakIDokument(const QVariant& V_ID_STED, const QVariant& V_SAK_I_DOKUMENT_ID);
    virtual void NewMappeForSakIDokument(const QVariant& V_ID_MAPPE, const QVariant& V_SAK_I_DOKUMENT_ID);
    virtual void UpdateMappeForSakIDok(const QVariant& V_ID_MAPPE, const QVariant& V_SAK_I_DOKUMENT_ID,
                                       const QVariant& V_NEW_ID_MAPPE);
    virtual void RemoveMappeForSakIDok(const QVariant& V_ID_MAPPE, const QVariant& V_SAK_I_DOKUMENT_ID);
    virtual void NewArkivtypeISakIDokument(const QVariant& V_ARKIVTYPE_ID, const QVariant& V_SAK_I_DOKUMENT_ID,
                                           const QVariant& V_ANTALL);
    virtual void UpdateArkivtypeSakDokument(const QVariant& V_ARKIVTYPE_ID, const QVariant& V_SAK_I_DOKUMENT_ID,
                                            const QVariant& V_ANTALL);
    virtual void RemoveArkivtypeSakDokument(const QVariant& V_ARKIVTYPE_ID, const QVariant& V_SAK_I_DOKUMENT_ID);

    // The names of the eighteen values of a logical document after V_ID, in the package's order.
    static const QStringList& LogiskDokumentParams();

private:
    QVariant Call(const char* AMethod, QVector<QVariant> AArguments, std::initializer_list<QVariant*> AOuts = {});
};
