#pragma once
// Wrapper of the server package QIV_FELLES.FOTOLISTE_SKRIV, through which the photo list writes
// its rows on the photo card viewer's session. Bound to a session through
// IQivDBServices::AssignConnectionTo; it never commits.
#include "media/QIV_OraclePackage_MediaCall.h"
#include "platform/oracle/OracleQuery.h"

#include <QObject>
#include <QVariant>

class TFotolisteSkriv : public TOracleQuery {
    Q_OBJECT
public:
    explicit TFotolisteSkriv(QObject* owner = nullptr) : TOracleQuery(owner) {}

    static const TQivPackageRoutines& Routines();

    // The six texts of a list row on the card.
    void FotokortUpdate(const QVariant& ITabellId, const QVariant& IFotokortId, const QVariant& IFilnavn,
                        const QVariant& IMotivbeskrivelse, const QVariant& IStrukturnr, const QVariant& IRetningSettMot,
                        const QVariant& IRute, const QVariant& ILokalitetsid);
    // The photographer and recording date of the card's photographs where they have none; null
    // leaves a value as it is.
    void MaybeUpdateFotografOgDato(const QVariant& ITabellId, const QVariant& IFotokortId, const QVariant& IFotografId,
                                   const QVariant& IOpptaksdato);
};
