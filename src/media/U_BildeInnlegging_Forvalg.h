#pragma once
// The choice made before photographs or documents are registered on a collection object: which
// media object type, which media card type holds each file, and in which relation the new media
// card stands to the object. The metadata table mb__samlingsobjekt_mediaobjekt says what a
// collection-object table allows; the three lists are linked (the card types of the chosen media
// type, the relations of the chosen card type). The window ("Velg") is in F_BildeInnlegging_Forvalg.
#include "basis/QIV_Interaction.h"

#include <QList>
#include <QString>
#include <QStringList>

class TQivMetaData_Table;

class TQivMediatypeForvalg {
public:
    struct TMediakorttype {
        int TabellId = 0;
        QString BeskrivelseKort;
    };
    struct TRelasjon {
        int RelasjonId = 0;
        QString Navn;
        QString KortBeskrivelse;
    };

    TQivMediatypeForvalg(const QivRef<IQivDBServices>& i_dbServices, int i_samlingsobjektTabellId);

    // The media object types the collection-object table takes, in order.
    QStringList Mediaobjekttyper() const;
    // The media card tables of one media object type.
    QList<TMediakorttype> Mediakorttyper(const QString& i_objektType) const;
    // The relations a new card of the media card table may have to the collection object.
    QList<TRelasjon> Relasjoner(int i_mediakortTabellId) const;
    // "Ok" needs a media card type and a relation with an id above 0.
    static bool KanVelges(int i_mediakortTabellId, int i_relasjonId) { return i_mediakortTabellId > 0 && i_relasjonId > 0; }

    int SamlingsobjektTabellId() const { return fSamlingsobjektTabellId; }

private:
    QivRef<IQivDBServices> fDBServices;
    int fSamlingsobjektTabellId;
};

// The window's question, asked through the user interaction: the collection-object table goes in;
// the media card table and the relation come back when the user chose them with "Ok".
class TQivMediatypeForvalgRequest : public TQivFormRequest {
public:
    bool ShowForm() override { return QivShowRegisteredForm(*this); }
    QivRef<IQivDBServices> DBServices;
    TQivMetaData_Table* SamlingsobjektTable = nullptr;
    TQivMetaData_Table* MediakortTable = nullptr;
    int RelasjonID = 0;
    // The id of the media card type chosen, also when the application's metadata lacks its table.
    int MediakortTabellId = 0;
};

// The message when the media card type chosen is a table the application's metadata lacks.
QString QivMediakortUtenforApplikasjonTekst(int i_tabellId);

// Asks for the media card table and the relation; false (with null and 0) when the user cancelled
// or chose nothing that may be used. A choice of a media card type whose table the application
// does not know is refused with a message (raised), never taken as no choice.
bool QivVelgMediatype(const QivRef<IQivDBServices>& i_dbServices, TQivMetaData_Table* i_samlingsobjektTable,
                      TQivMetaData_Table*& o_mediakortTable, int& o_relasjonID);
