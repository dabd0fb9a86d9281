#pragma once
// What the photo list of the photo card viewer decides, without its window: how many cards it
// loads (and when it asks first), the statement of its rows, which of a row's cells may be
// typed into, and what storing an edited row sends to the database.
#include <QString>
#include <QVariant>

class TFotolisteSkriv;

namespace QivFotolisteTekst {
inline const QString AntallRader = QStringLiteral("Antall rader/fotokort");
inline const QString SlettKortSpoersmaal = QStringLiteral("Er du helt sikker på at du ønsker å slette dette fotokortet");
} // namespace QivFotolisteTekst

constexpr int QivFotolisteMaksRader = 10000;
constexpr int QivFotolisteSpoerOver = 1000;

// "select count(*) from (" + the result's id statement + ")".
QString QivFotolisteTellSQL(const QString& AResultatSQL);
// The rows of the cards the result's id statement selects, with what the list reads of their
// photographs.
QString QivFotolisteSQL(int AFotokortTabellID, const QString& AResultatSQL);

// Whether a count of cards is loaded: above 10000 it is refused (raised with the count), above
// 1000 the user is asked (No: false; Cancel: the silent abort).
bool QivFotolisteKanLasteInn(int AAntall);

// Photographer and recording date are typed only on a card with photographs that lacks them.
bool QivFotolisteKanEndreFotografEllerDato(const QVariant& AHarFotografier, const QVariant& AVerdi);

// One row of the list as loaded or as edited.
struct TFotolisteRad {
    QVariant FotoarkID, Filnavn, Motivbeskrivelse, Strukturnr, RetningSettMot, Rute, LokalitetsID, FotografID,
        Opptaksdato;
};

// What storing an edited row sends for photographer and date: each only when it differs from
// what was loaded (else null, which leaves it as it is).
struct TFotolisteFotografOgDato {
    QVariant FotografID, Opptaksdato;
    bool Sendes() const { return !FotografID.isNull() || !Opptaksdato.isNull(); }
};
TFotolisteFotografOgDato QivFotolisteFotografOgDato(const TFotolisteRad& ALastet, const TFotolisteRad& ANy);

// Stores an edited row: its six texts, then photographer and date when one of them changed.
void QivFotolisteLagreRad(TFotolisteSkriv& APakke, int AFotokortTabellID, const TFotolisteRad& ALastet,
                          const TFotolisteRad& ANy);
