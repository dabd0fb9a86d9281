#pragma once
// What the import of a photo list does, without its window: the sheet as a table of texts with
// its headers checked, the reading of a row's recording date, and the run that sends each row to
// the database and sorts it as changed, as a hint or as a problem. Every row is one call on the
// photo card viewer's session; a row that fails undoes only what it wrote itself, and the rows
// before it stay in the open transaction until the user stores or discards the import. The run
// goes on the task runner, row by row, and stops between rows; a stopped run says how many rows it
// never tried. A card that another session holds (another user, or the user in another window) is
// never waited for: its row is a problem that names the card and who holds it, and the run goes
// on; a row whose cells match its card writes nothing and takes no lock. A workbook that the photo
// list exported carries what its rows held then (on a hidden sheet): such a row changes only what
// the user changed since, never a value the card got after the export, and names that card.
#include "platform/common/QivException.h"
#include "platform/common/QivTask.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

class TFotolisteImport;

namespace QivFotolisteTekst {
inline const QString UkjentKolonne = QStringLiteral("Ukjent kolonnenavn: ");
inline const QString Hint = QStringLiteral("Har allerede verdier på noen av de samme feltene");
inline const QString UkjentFilnavn = QStringLiteral("Ukjent filnavn");
inline const QString IkkeEntydig = QStringLiteral("Filnavnet ikke entydig");
inline const QString IngenFeil = QStringLiteral("Ingen feilmeldinger! :)");
inline const QString UgyldigDato = QStringLiteral("Opptaksdatoen kan ikke leses: ");
inline const QString UventetSvar = QStringLiteral("Intern feil: uventet svar fra databasen: ");
inline const QString MaaLagreFoerst = QStringLiteral(
    "For å importere fotolister må du først enten lagre alle aktive endringer på gjeldende kort, eller angre dem (Refresh)");
inline const QString ForStortArk = QStringLiteral(
    "Arket er for stort til å være en fotoliste: det bruker %1 rader og %2 kolonner, og en fotoliste kan ha høyst %3 celler.");
inline const QString ArkFeil = QStringLiteral(
    "Det skjedde en feil under innlasting av Excel ark, sjekk at alle verdiene i arket er lovlige. Original feilmelding: ");
inline const QString EndretEtterEksport =
    QStringLiteral("Fotokortet er endret etter at lista ble eksportert, og kortets verdier er beholdt");
inline const QString IkkeForsoekt = QStringLiteral("Importen ble stoppet: %1 av %2 rader ble ikke forsøkt.");
// The hidden sheet of an exported photo list: the rows as they were exported.
inline const QString EksportArk = QStringLiteral("Fotoliste_eksportert");
} // namespace QivFotolisteTekst

// The columns a photo list may have: eight of data and two that exported lists carry along.
enum class TFotolisteFelt { Filnavn, Motiv, StrukturNrObjektNr, SettMot, Rute, LokalitetsID, Fotograf, Opptaksdato };

// The first worksheet of a photo list: row 0 the headers, the rest data, all padded to the same
// width.
class TFotolisteArk {
public:
    // The most cells (rows times columns) a photo list holds: half a million photos with ten columns.
    static constexpr qint64 MaksCeller = 5'000'000;

    // Refuses a sheet of more cells than a photo list holds (before any row is padded), then
    // checks the headers: each used column's must be one of the accepted (any letter case), else
    // "Ukjent kolonnenavn: " + the header is raised (an empty one too).
    explicit TFotolisteArk(QList<QStringList> ARader);
    // Reads the workbook's used range; a file that cannot be read is raised with the import's
    // words before the reader's.
    static TFotolisteArk LesFil(const QString& AFilnavn);

    static const QStringList& GyldigeKolonnenavn();

    int Kolonne(TFotolisteFelt AFelt) const { return fKolonner[int(AFelt)]; }
    int Kolonner() const { return fBredde; }
    int DataRader() const { return int(fRader.size()) - 1; }
    const QList<QStringList>& Rader() const { return fRader; }
    // The cell of that field in data row ARad (1-based), null when the column is absent or the
    // cell empty.
    QVariant Felt(int ARad, TFotolisteFelt AFelt) const;

    // What the export wrote on its hidden sheet (row 0 its headers), the rows known by their file
    // name; a name on more than one row, and headers the list does not know, are left out.
    void SettEksportert(const QList<QStringList>& ARader);
    // Whether the workbook holds what data row ARad's card held when the list was exported.
    bool HarEksportert(int ARad) const;
    // That field as exported, null when empty or not known.
    QVariant EksportertFelt(int ARad, TFotolisteFelt AFelt) const;

private:
    // The column of each field (-1 where it has none), by the headers.
    using TKolonner = int[8];
    static void FinnKolonner(const QStringList& AOverskrift, TKolonner& AKolonner);

    QList<QStringList> fRader;
    int fBredde = 0;
    TKolonner fKolonner;
    QHash<QString, QStringList> fEksportert; // by file name
    TKolonner fEksportKolonner;
};

// A recording date as the sheet gives it: a Norwegian short date (d.m.yyyy, d.m.yy), an ISO date
// (yyyy-mm-dd, also with a time) or the sheet's day number (a whole number from 1000 to 2999 is
// left unread: it may be a year). Empty: a null date, ok. Anything else: ok false; the date is
// never guessed.
QDate QivFotolisteDato(const QString& ATekst, bool& AOk);

class TFotolisteImportKjoring {
public:
    TFotolisteImportKjoring(const TFotolisteArk& AArk, TFotolisteImport& APakke, int APersonUniversID,
                            int AFotokortTabellID);

    // Sends data row ARad (1-based) and counts it; never raises for what the row holds.
    void KjoerRad(int ARad);
    // Sends every data row in order on the task, which may stop it between two rows; AEtterRad(row)
    // runs on the task's thread after each row sent. Afterwards: "Ingen feilmeldinger! :)" when all
    // went well and nothing stopped it. The counts are read once the task has ended.
    void Kjoer(TQivTaskContext& ATask, const std::function<void(int ARad)>& AEtterRad = {});

    // The rows in which the package changed something (a hint's row too, when it did).
    int Endret() const { return fEndret; }
    // The rows whose card had other values in some of the same fields.
    int Hint() const { return fHint; }
    int Problemer() const { return fProblemer; }
    bool Stoppet() const { return fStoppet; }
    // The rows a stopped run never sent.
    int IkkeForsoekt() const { return fIkkeForsoekt; }
    const QStringList& Meldinger() const { return fMeldinger; }

private:
    void Problem(const QString& AFilnavn, const QString& ATekst);
    void Start();
    void Ferdig(bool AStoppet);

    const TFotolisteArk& fArk;
    TFotolisteImport& fPakke;
    int fPersonUniversID, fFotokortTabellID;
    int fEndret = 0, fHint = 0, fProblemer = 0, fForsoekt = 0, fIkkeForsoekt = 0;
    bool fStoppet = false;
    QStringList fMeldinger;
};
