#pragma once
// Wrapper of the server package QIV_METADATA.MEDIA_BASE: media metadata per table (relation ids,
// texts, person universe) and each user's settings of the automatic upload from the raw
// developer. Held and called as TMediaServer is (QIV_OraclePackage_MediaServer.h).
#include "media/QIV_OraclePackage_MediaCall.h"
#include "platform/oracle/OracleQuery.h"

#include <QObject>
#include <QVariant>
#include <QVariantList>

#include <memory>

// The PL/SQL record autoopplasting_oppsett_t of MEDIA_BASE: one user's auto-upload settings of a
// table and viewer. Every field is a variant.
class MediaBaseAutoopplastingOppsettT {
public:
    QVariant Fremkallingsprogram; // program file of the raw developer
    QVariant RawEkstensjon;       // extension of raw files
    QVariant RawMappe;            // folder of raw files
    QVariant FremkalteMappe;      // folder of developed files
    QVariant OverfoerteMappe;     // folder that transferred files are moved to
    QVariant MediakortTabellId;   // table id of the media card type
    QVariant RelasjonId;          // relation id
    QVariant ProcessString;       // the IMAGE process string

    // The record's PL/SQL type and its fields in order, as the package calls declare them.
    static QString RecordType();
    static const QVector<TOracleRecordField>& Fields();

    void Assign(const MediaBaseAutoopplastingOppsettT& ASource);
    // The eight fields in order, and back.
    QVariantList Values() const;
    void SetValues(const QVariantList& AValues);
};

class TMediaBase : public TOracleQuery {
    Q_OBJECT
public:
    explicit TMediaBase(QObject* owner = nullptr) : TOracleQuery(owner) {}

    static const TQivPackageRoutines& Routines();

    // The relation id to use for media cards of the table.
    QVariant GetMediakortRelasjonsId(const QVariant& VTableId);
    // The person universe of the media group.
    QVariant GetPersonuniversformgruppe(const QVariant& VMediagruppeEnhetsId);
    // Display texts of a relation and of a media card type (table).
    QVariant GetRelasjontekst(const QVariant& VRelId);
    QVariant GetTabelltekst(const QVariant& VTabellId);
    // The user's auto-upload settings of the table and viewer; a new record for the caller.
    std::unique_ptr<MediaBaseAutoopplastingOppsettT> GetAutoopplastingOppsett(const QVariant& VUsr,
                                                                              const QVariant& VTabellId,
                                                                              const QVariant& VViewerId);
    // Stores them; the caller commits.
    void SetAutoopplastingOppsett(const QVariant& VUsr, const QVariant& VTabellId, const QVariant& VViewerId,
                                  const MediaBaseAutoopplastingOppsettT& VOppsett);
};
