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
    // 2: no card has this file name. A name of several cards raises ORA-20001.
    QVariant Oppdaterfotokort(const QVariant& IMuseumId, const QVariant& ITabellId, const QVariant& IFilnavn,
                              const QVariant& IMotivbeskrivelse, const QVariant& IStrukturnr,
                              const QVariant& IRetningSettMot, const QVariant& IRute, const QVariant& ILokalitetsid,
                              const QVariant& IFotografnavn, const QVariant& IOpptaksdato);
};
