#pragma once
// Wrapper of the server package QIV_FOTO_FELLES.FOTOLISTE_IMPORT, which stores one row of an
// imported photo list on the card of its file name. Bound to a session through
// IQivDBServices::AssignConnectionTo; it never commits.
#include "media/QIV_OraclePackage_MediaCall.h"
#include "platform/oracle/OracleQuery.h"

#include <QObject>
#include <QVariant>

class TFotolisteImport : public TOracleQuery {
    Q_OBJECT
public:
    explicit TFotolisteImport(QObject* owner = nullptr) : TOracleQuery(owner) {}

    static const TQivPackageRoutines& Routines();

    // 0: the card was updated; 1: updated, but it had values in some of the same fields already;
    // 2: no card has this file name; 3: nothing to change; 4: nothing changed, as the card's
    // photographs keep another photographer or date. A name of several cards raises ORA-20001;
    // a card another session holds ORA-20656, at once. A row that changes nothing takes no lock.
    QVariant Oppdaterfotokort(const QVariant& IMuseumId, const QVariant& ITabellId, const QVariant& IFilnavn,
                              const QVariant& IMotivbeskrivelse, const QVariant& IStrukturnr,
                              const QVariant& IRetningSettMot, const QVariant& IRute, const QVariant& ILokalitetsid,
                              const QVariant& IFotografnavn, const QVariant& IOpptaksdato);
    // The same for a row of an exported list, given what the list held for the card when it was
    // exported: only a value the user changed since is stored, and never over a value the card
    // got since then (3 nothing to change, 4 nothing changed as the card keeps other values, 5
    // changed but the card's values since the export kept, 6 nothing changed for that reason).
    // A card another session holds raises ORA-20656 at once, naming the card and its holder.
    QVariant OppdaterfotokortMotEksport(const QVariant& IMuseumId, const QVariant& ITabellId, const QVariant& IFilnavn,
                                        const QVariant& IMotivbeskrivelse, const QVariant& IStrukturnr,
                                        const QVariant& IRetningSettMot, const QVariant& IRute,
                                        const QVariant& ILokalitetsid, const QVariant& IFotografnavn,
                                        const QVariant& IOpptaksdato, const QVariant& IEksMotivbeskrivelse,
                                        const QVariant& IEksStrukturnr, const QVariant& IEksRetningSettMot,
                                        const QVariant& IEksRute, const QVariant& IEksLokalitetsid,
                                        const QVariant& IEksFotografnavn, const QVariant& IEksOpptaksdato);
};
