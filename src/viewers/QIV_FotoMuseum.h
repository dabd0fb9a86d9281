#pragma once
// The museum a photo schema belongs to. Each museum's photo database is a schema of its own; which
// schema is whose is a setting of the site, kept in the database (qiv_felles.fotomuseum), so that
// the program knows no schema name. Two museums see their photo cards with fields of their own.
#include "basis/QIV_Basis.h"

#include <QString>
#include <QStringList>

enum TKulturMuseum { kmSolgran, kmElvetun, kmDalsnor, kmOspelid, kmFjellro, kmUkjent };

namespace QivFotoMuseumTekst {
inline const QString UkjentSkjemanavn = QStringLiteral("Ukjent skjemanavn: ");
inline const QString IViewer = QStringLiteral(" i TQIVVFotoark1 vieweren.");
} // namespace QivFotoMuseumTekst

// The photo schema of each museum, in upper case, indexed by the museum from kmSolgran to kmFjellro
// (empty where the site names none).
class TQivFotoMuseer {
public:
    TQivFotoMuseer() : fSkjemaer(kmUkjent) {}
    // The site's table of museums and schemas.
    static TQivFotoMuseer LesFraDatabase(const QivRef<IQivDBServices>& i_services);
    // The museum's key in the site's table ("SOLGRAN" ...), empty for kmUkjent.
    static QString Noekkel(TKulturMuseum i_museum);

    QString Skjema(TKulturMuseum i_museum) const;
    void SetSkjema(TKulturMuseum i_museum, const QString& i_skjema);
    // The museum whose schema this is, compared in upper case; kmUkjent, with the warning for the
    // debug window in o_advarsel, for a schema that is nobody's.
    TKulturMuseum MuseumForSkjema(const QString& i_skjemanavn, QString* o_advarsel = nullptr) const;

private:
    QStringList fSkjemaer;
};
