#include "viewers/QIV_FotoMuseum.h"

#include "platform/oracle/OracleQuery.h"

namespace {
const char* const Noekler[] = {"SOLGRAN", "ELVETUN", "DALSNOR", "OSPELID", "FJELLRO"};
} // namespace

QString TQivFotoMuseer::Noekkel(TKulturMuseum i_museum)
{
    return i_museum >= kmSolgran && i_museum < kmUkjent ? QString::fromLatin1(Noekler[i_museum]) : QString();
}

TQivFotoMuseer TQivFotoMuseer::LesFraDatabase(const QivRef<IQivDBServices>& i_services)
{
    QIV_ASSERT(i_services != nullptr);
    TQivFotoMuseer museer;
    QStringList rader;
    i_services->FillStrings(QStringLiteral("select museum || '=' || skjemanavn from qiv_felles.fotomuseum"), rader,
                            false, 0);
    for (const QString& rad : rader) {
        const QString noekkel = rad.section(QLatin1Char('='), 0, 0).trimmed().toUpper();
        for (int m = kmSolgran; m < kmUkjent; ++m)
            if (noekkel == Noekkel(TKulturMuseum(m)))
                museer.SetSkjema(TKulturMuseum(m), rad.section(QLatin1Char('='), 1));
    }
    return museer;
}

QString TQivFotoMuseer::Skjema(TKulturMuseum i_museum) const
{
    return i_museum >= kmSolgran && i_museum < kmUkjent ? fSkjemaer.at(i_museum) : QString();
}

void TQivFotoMuseer::SetSkjema(TKulturMuseum i_museum, const QString& i_skjema)
{
    if (i_museum >= kmSolgran && i_museum < kmUkjent)
        fSkjemaer[i_museum] = i_skjema.trimmed().toUpper();
}

TKulturMuseum TQivFotoMuseer::MuseumForSkjema(const QString& i_skjemanavn, QString* o_advarsel) const
{
    const QString skjema = i_skjemanavn.toUpper();
    if (!skjema.isEmpty())
        for (int m = kmSolgran; m < kmUkjent; ++m)
            if (fSkjemaer.at(m) == skjema)
                return TKulturMuseum(m);
    if (o_advarsel)
        *o_advarsel = QivFotoMuseumTekst::UkjentSkjemanavn + i_skjemanavn + QivFotoMuseumTekst::IViewer;
    return kmUkjent;
}
