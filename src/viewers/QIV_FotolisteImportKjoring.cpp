#include "viewers/QIV_FotolisteImportKjoring.h"

#include "basis/QIV_Interaction.h"
#include "basis/QIV_UserText.h"
#include "forms/QIV_XlsxReader.h"
#include "platform/common/QivBatch.h"
#include "platform/oracle/OracleError.h"
#include "viewers/QIV_OraclePackage_FotolisteImport.h"

#include <QDateTime>
#include <QSet>
#include <QRegularExpression>

const QStringList& TFotolisteArk::GyldigeKolonnenavn()
{
    static const QStringList navn{QStringLiteral("Filnavn"),     QStringLiteral("Motiv"),
                                  QStringLiteral("Strukturnr/Objektnr"), QStringLiteral("Sett mot"),
                                  QStringLiteral("Rute"),        QStringLiteral("LokalitetsID"),
                                  QStringLiteral("Fotograf"),    QStringLiteral("Opptaksdato"),
                                  QStringLiteral("FotoKort_ID"), QStringLiteral("Foto")};
    return navn;
}

void TFotolisteArk::FinnKolonner(const QStringList& AOverskrift, TKolonner& AKolonner)
{
    for (int f = 0; f < int(std::size(AKolonner)); ++f) {
        AKolonner[f] = -1;
        for (int c = 0; c < AOverskrift.size() && AKolonner[f] < 0; ++c)
            if (AOverskrift[c].compare(GyldigeKolonnenavn()[f], Qt::CaseInsensitive) == 0)
                AKolonner[f] = c;
    }
}

TFotolisteArk::TFotolisteArk(QList<QStringList> ARader) : fRader(std::move(ARader))
{
    FinnKolonner(QStringList(), fEksportKolonner);
    for (const QStringList& r : fRader)
        fBredde = qMax(fBredde, int(r.size()));
    if (qint64(fRader.size()) * fBredde > MaksCeller)
        throw Exception(QivFotolisteTekst::ForStortArk.arg(fRader.size()).arg(fBredde).arg(MaksCeller));
    for (QStringList& r : fRader)
        while (r.size() < fBredde)
            r.append(QString());
    const QStringList overskrift = fRader.isEmpty() ? QStringList() : fRader.first();
    FinnKolonner(overskrift, fKolonner);
    for (const QString& h : overskrift)
        if (!GyldigeKolonnenavn().contains(h, Qt::CaseInsensitive))
            throw Exception(QivFotolisteTekst::UkjentKolonne + h);
}

TFotolisteArk TFotolisteArk::LesFil(const QString& AFilnavn)
{
    QList<QStringList> rader;
    try {
        TQivXlsxReader::TLimits grenser;
        grenser.MaxCells = MaksCeller;
        rader = TQivXlsxReader::ReadUsedRange(AFilnavn, grenser);
    } catch (const EQivXlsx& e) {
        throw EQivXlsx(QivFotolisteTekst::ArkFeil + QLatin1Char('\n') + e.Message());
    }
    TFotolisteArk ark(std::move(rader));
    // What the export wrote, when the list came from one; a workbook without it, or with one that
    // cannot be read, imports as a list of its own.
    try {
        TQivXlsxReader::TLimits grenser;
        grenser.MaxCells = MaksCeller;
        bool funnet = false;
        const QList<QStringList> eksportert =
            TQivXlsxReader::ReadUsedRange(AFilnavn, grenser, QivFotolisteTekst::EksportArk, &funnet);
        if (funnet)
            ark.SettEksportert(eksportert);
    } catch (const EQivXlsx&) {
    }
    return ark;
}

void TFotolisteArk::SettEksportert(const QList<QStringList>& ARader)
{
    fEksportert.clear();
    FinnKolonner(ARader.isEmpty() ? QStringList() : ARader.first(), fEksportKolonner);
    const int filnavn = fEksportKolonner[int(TFotolisteFelt::Filnavn)];
    if (filnavn < 0)
        return;
    QSet<QString> flere;
    for (qsizetype r = 1; r < ARader.size(); ++r) {
        const QString navn = ARader[r].value(filnavn);
        if (navn.isEmpty() || flere.contains(navn))
            continue;
        if (fEksportert.contains(navn)) {
            fEksportert.remove(navn);
            flere.insert(navn);
            continue;
        }
        fEksportert.insert(navn, ARader[r]);
    }
}

bool TFotolisteArk::HarEksportert(int ARad) const
{
    const QVariant navn = Felt(ARad, TFotolisteFelt::Filnavn);
    return !navn.isNull() && fEksportert.contains(navn.toString());
}

QVariant TFotolisteArk::EksportertFelt(int ARad, TFotolisteFelt AFelt) const
{
    const int c = fEksportKolonner[int(AFelt)];
    if (c < 0 || !HarEksportert(ARad))
        return QVariant();
    const QString tekst = fEksportert.value(Felt(ARad, TFotolisteFelt::Filnavn).toString()).value(c);
    return tekst.isEmpty() ? QVariant() : QVariant(tekst);
}

QVariant TFotolisteArk::Felt(int ARad, TFotolisteFelt AFelt) const
{
    const int c = Kolonne(AFelt);
    if (c < 0 || ARad < 1 || ARad >= fRader.size())
        return QVariant();
    const QString& tekst = fRader[ARad][c];
    return tekst.isEmpty() ? QVariant() : QVariant(tekst);
}

QDate QivFotolisteDato(const QString& ATekst, bool& AOk)
{
    const QString t = ATekst.trimmed();
    AOk = true;
    if (t.isEmpty())
        return {};
    static const QRegularExpression norsk(QStringLiteral("^(\\d{1,2})\\.(\\d{1,2})\\.(\\d{4}|\\d{2})$"));
    static const QRegularExpression iso(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})([T ]\\d{2}:\\d{2}(:\\d{2})?)?$"));
    static const QRegularExpression serie(QStringLiteral("^\\d{1,7}(\\.\\d+)?$"));
    QDate d;
    if (const auto m = norsk.match(t); m.hasMatch()) {
        int aar = m.captured(3).toInt();
        // Two digits: the years 1930-2029, as the Norwegian short date reads them.
        if (m.captured(3).size() == 2)
            aar += aar < 30 ? 2000 : 1900;
        d = QDate(aar, m.captured(2).toInt(), m.captured(1).toInt());
    } else if (const auto m = iso.match(t); m.hasMatch()) {
        d = QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    } else if (serie.match(t).hasMatch()) {
        // A whole number from 1000 to 2999 may as well be a year typed alone as a day in
        // 1902-1908: such a cell is not read as a date.
        const double n = t.toDouble();
        if (!(n >= 1000 && n < 3000 && n == qint64(n)))
            d = QivXlsxSerialToDate(n);
    }
    AOk = d.isValid();
    return d;
}

TFotolisteImportKjoring::TFotolisteImportKjoring(const TFotolisteArk& AArk, TFotolisteImport& APakke,
                                                 int APersonUniversID, int AFotokortTabellID)
    : fArk(AArk), fPakke(APakke), fPersonUniversID(APersonUniversID), fFotokortTabellID(AFotokortTabellID)
{
}

void TFotolisteImportKjoring::Problem(const QString& AFilnavn, const QString& ATekst)
{
    ++fProblemer;
    fMeldinger << QStringLiteral("Problem: Filnavn ") + AFilnavn + QStringLiteral(" - ") + ATekst;
}

void TFotolisteImportKjoring::KjoerRad(int ARad)
{
    using F = TFotolisteFelt;
    ++fForsoekt;
    const QVariant filnavn = fArk.Felt(ARad, F::Filnavn);
    const QString navn = filnavn.toString();
    const QVariant datoTekst = fArk.Felt(ARad, F::Opptaksdato);
    bool datoOk = true;
    const QDate dato = QivFotolisteDato(datoTekst.toString(), datoOk);
    if (!datoOk) {
        Problem(navn, QivFotolisteTekst::UgyldigDato + datoTekst.toString());
        return;
    }
    const auto somDato = [](const QDate& ADato) { return ADato.isValid() ? QVariant(QDateTime(ADato, QTime(0, 0))) : QVariant(); };
    try {
        QVariant svar;
        if (fArk.HarEksportert(ARad)) {
            // Only what the user changed since the export, and never over what others changed.
            bool eksDatoOk = true;
            const QDate eksDato = QivFotolisteDato(fArk.EksportertFelt(ARad, F::Opptaksdato).toString(), eksDatoOk);
            svar = fPakke.OppdaterfotokortMotEksport(
                fPersonUniversID, fFotokortTabellID, filnavn, fArk.Felt(ARad, F::Motiv), fArk.Felt(ARad, F::StrukturNrObjektNr),
                fArk.Felt(ARad, F::SettMot), fArk.Felt(ARad, F::Rute), fArk.Felt(ARad, F::LokalitetsID),
                fArk.Felt(ARad, F::Fotograf), somDato(dato), fArk.EksportertFelt(ARad, F::Motiv),
                fArk.EksportertFelt(ARad, F::StrukturNrObjektNr), fArk.EksportertFelt(ARad, F::SettMot),
                fArk.EksportertFelt(ARad, F::Rute), fArk.EksportertFelt(ARad, F::LokalitetsID),
                fArk.EksportertFelt(ARad, F::Fotograf), eksDatoOk ? somDato(eksDato) : QVariant());
        } else {
            svar = fPakke.Oppdaterfotokort(fPersonUniversID, fFotokortTabellID, filnavn, fArk.Felt(ARad, F::Motiv),
                                           fArk.Felt(ARad, F::StrukturNrObjektNr), fArk.Felt(ARad, F::SettMot),
                                           fArk.Felt(ARad, F::Rute), fArk.Felt(ARad, F::LokalitetsID),
                                           fArk.Felt(ARad, F::Fotograf), somDato(dato));
        }
        // 0 changed, 1 changed over other values, 2 no such card, 3 nothing to change, 4 nothing
        // changed as the card keeps other values, 5 changed but values the card got since the
        // export kept, 6 nothing changed as the card's values since the export are kept.
        bool ok = false;
        const int resultat = svar.toInt(&ok);
        if (!ok || resultat < 0 || resultat > 6) {
            Problem(navn, QivFotolisteTekst::UventetSvar + svar.toString());
        } else if (resultat == 2) {
            Problem(navn, QivFotolisteTekst::UkjentFilnavn);
        } else {
            if (resultat == 0 || resultat == 1 || resultat == 5)
                ++fEndret;
            if (resultat == 5 || resultat == 6)
                Problem(navn, QivFotolisteTekst::EndretEtterEksport);
            if (resultat == 1 || resultat == 4) {
                ++fHint;
                fMeldinger << QStringLiteral("Hint: Filnavn ") + navn + QStringLiteral(" - ") + QivFotolisteTekst::Hint;
            }
        }
    } catch (const EOracleError& e) {
        Problem(navn, e.Message().contains(QLatin1String("ORA-20001"), Qt::CaseInsensitive) ? QivFotolisteTekst::IkkeEntydig
                                                                                             : QivUserText(e));
    } catch (const EAbort&) {
        throw;
    } catch (const Exception& e) {
        Problem(navn, QivUserText(e));
    }
}

void TFotolisteImportKjoring::Start()
{
    fEndret = fHint = fProblemer = fForsoekt = fIkkeForsoekt = 0;
    fStoppet = false;
    fMeldinger.clear();
}

void TFotolisteImportKjoring::Ferdig(bool AStoppet)
{
    fStoppet = AStoppet;
    const int rader = qMax(0, fArk.DataRader());
    fIkkeForsoekt = rader - fForsoekt;
    if (fStoppet)
        fMeldinger << QivFotolisteTekst::IkkeForsoekt.arg(fIkkeForsoekt).arg(rader);
    if (fMeldinger.isEmpty() && !fStoppet)
        fMeldinger << QivFotolisteTekst::IngenFeil;
}

void TFotolisteImportKjoring::Kjoer(TQivTaskContext& ATask, const std::function<void(int ARad)>& AEtterRad)
{
    Start();
    // Unnamed rows: the progress reads "3 av 120", as the window shows it.
    const TQivBatchResult resultat =
        QivRunBatch(ATask, QStringList(qMax(0, fArk.DataRader()), QString()), [&](TQivBatchItem& AItem) {
            KjoerRad(AItem.Index + 1);
            if (AEtterRad)
                AEtterRad(AItem.Index + 1);
        });
    Ferdig(resultat.Stopped);
}
