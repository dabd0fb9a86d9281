#pragma once
// The archive document viewer's model, without a window: its 21 datasets declared in one table
// (the physical document, its logical documents and under them journal numbers, senders,
// recipients, localities, map cabinets and the cases with their themes, archive types, places,
// museum numbers and special folders; the page list; the short lists of persons, document types,
// events, archive types and storage places), the municipality query, and the rules the viewer
// applies to them: defaults of new rows, masters stored before their details, the person typed
// into a sender or recipient row, the picker clients' rows, the date checks, the current
// document and logical document.
//
// Every editable dataset writes through the package's record handlers (the views of localities,
// map cabinets and museum numbers are written by the datasets themselves); nothing commits: the
// whole stays in the session's transaction until it is saved.
#include "forms/QIV_DatasetKit.h"
#include "media/QIV_PageStepper.h"
#include "topark/U_ToparkRecordUpdates.h"

#include <QDateTime>
#include <QObject>
#include <functional>

class TOracleQuery;
class TOracleSession;
class TTopark;

// A list of the viewer: its dataset, the grid that shows it (by name), the columns (field and
// caption), whether it has a navigator, whether that navigator adds rows, whether the grid takes
// typing, and the navigator's hints.
struct TToparkListe {
    TOracleDataSet* DataSet = nullptr;
    QString Grid;
    QList<QPair<QString, QString>> Kolonner;
    bool Navigator = true;
    bool Ny = true;
    bool Redigerbar = true;
    QString NyTips = QStringLiteral("Ny rad");
    QString SlettTips = QStringLiteral("Slett rad");
};

// What the header's actions may do now.
struct TToparkHandlinger {
    bool Lagre = false;
    bool Angre = false;
    bool Slett = false;
    bool Oppfrisk = false;
};

class TToparkDokumentModel : public QObject {
    Q_OBJECT
public:
    explicit TToparkDokumentModel(QObject* AOwner);

    TQivDatasetKit* Kit() const { return fKit; }
    // The package the handlers write through (the viewer's; not owned).
    void SetPackage(TTopark* APackage) { fPackage = APackage; }
    TTopark* Package() const { return fPackage; }
    void SetSession(TOracleSession* ASession);

    // Opens every dataset, in the order the viewer has always opened them (no document yet).
    void Open();
    // The document with that number, on the viewer's table (the page list's :TABELL_ID).
    void VisDokument(int ADokNr, int ATableId);
    // Whether the cases (with everything under them) and the page list follow the document: read
    // only while their tab shows (or a row is added to them), so that stepping through documents
    // reads no list nobody sees.
    void FolgLister(bool ASaker, bool AKopier);

    // 0 when no document is open; else the number shown, or the number asked for when there is
    // no such document.
    int GjeldendeDokNr() const;
    // The id of the current logical document; an error when there is none.
    int GjeldendeLogiskDokumentID() const;
    // The municipality of the current document's folder; -1 when there is none.
    int KommuneIDForGjeldendeDokument();
    // An entered date: empty passes, before 1500 or after today is refused.
    static void KontrollerDato(const QDateTime& ADato);

    // The masters above the dataset that must be stored before a row is inserted into it.
    QList<TOracleDataSet*> Mastere(TOracleDataSet* ADataSet) const;
    void KontrollerMastere(TOracleDataSet* ADataSet) const;
    // A new row (a case row being typed is stored first); a new logical document is stored at
    // once, its details following it.
    void NyRad(TOracleDataSet* ADataSet);
    // The current row removed; the datasets with the platform's own question ask "Slette posten?".
    void SlettRad(TOracleDataSet* ADataSet);
    // A special folder or a place added to the current case; false when the document has no case.
    bool LeggTilMappe(int AMappeID);
    bool LeggTilSted(int AStedID);
    void SettAvskjermetDokument(bool AOn);
    // The person of a name typed into a sender or recipient row: the list's person of that name,
    // else the search the viewer offers (VelgPerson); nothing picked keeps the row as it was.
    void PersonTekst(TOracleDataSet* ADataSet);
    std::function<bool(TOracleDataSet* ADataSet, const QString& ASokeTekst)> VelgPerson;
    // The person search's statement: the persons whose name holds the pattern bound to :navn.
    static QString PersonSokSql();
    // The person put into a sender or recipient row (taken into editing first).
    static void SettPerson(TOracleDataSet* ADataSet, const QVariant& AId);
    // "Ny Person" in the search for a row: the new-person dialog with the name searched for; true
    // when a person was made and put into the row. Cancelled or not made: false, nothing changed
    // (the list of persons is read again once a person may have been made).
    bool NyPerson(TOracleDataSet* ADataSet, QString ANavn);

    // The grids of the viewer, with their columns, in the order they are laid out.
    QList<TToparkListe> Lister() const;
    // What the header's actions may do, with changes pending or not.
    TToparkHandlinger Handlinger(bool APending, bool AReadOnly);
    // Whether the user may write to the archive (asked of the server each time).
    bool HarSkrivetilgang() const;
    // The controls (by name) a user without write access does not see.
    static QStringList SkjultUtenSkrivetilgang();
    // The save question before another document, closing or a new one: only with changes
    // pending; Yes saves, No discards, Cancel aborts silently.
    static void SporOmLagring(bool APending, const std::function<void()>& ALagre, const std::function<void()>& AForkast);
    // The physical document removed with everything under it, through the package (the question is
    // the package writer's); false when no document shows.
    bool SlettDokument();
    // The page count of the header: empty without a document, "?" when it cannot be counted.
    QString SideTallTekst();
    // "Hendelse: " and the event of the current case (at most 50 characters).
    QString HendelseTekst() const;

    // "Kopier": the page list of the document, standing at the list's current row.
    TQivPageStepper Sider();
    // The next or previous page of the list: the list moves to it; its media file id, 0 (and
    // nothing moves) at the list's end.
    qint64 GaaTilSide(bool ANeste);
    // The media file id of the list's current page; "Ingen valgt side å vise." without one.
    qint64 ValgtSide();

    TOracleDataSet *dsetFysiskDokument, *dsetLogiskDokument, *dsetAvsender, *dsetMottaker, *dsetJournalNrForDokument,
        *dsetLokalitetForDokument, *dsetKartskapForDokument, *dsetSakIDokument, *dsetTemaForSakIDokument,
        *dsetArkivTypeForSakIDokument, *dsetStedForSakIDokument, *dsetGjenstandISakIDokument,
        *dsetMappeForSakIDokument, *dsetSideKopi;
    TOracleDataSet *qryJuridiskPerson, *dsetPerson, *qryDokumentType, *dsetHendelse, *dsetArkivType,
        *dsetOppbevaringssted;
    TOracleQuery* qryKommuneIDForDokument = nullptr;

private:
    QList<TQivDatasetDecl> Tabell();
    // The writer of a dataset: the masters checked for an insert, a typed person found, then the
    // package's handler (none: the dataset writes the row itself).
    TQivWriteThrough SkrivGjennom(const QString& ADataSet, TToparkRecordHandler AHandler);
    // The details follow the master's current row again (after it was posted as a new row).
    static void FolgMaster(TOracleDataSet* AMaster);
    // Adds a row to a list of the current case, posted and read again for its joined names.
    bool LeggTilISak(TOracleDataSet* ADataSet, const QString& AField, int AId);

    TQivDatasetKit* fKit = nullptr;
    TTopark* fPackage = nullptr;
};

// The texts of the document viewer.
namespace ToparkDokumentText {
inline const QString SporOmLagring = QStringLiteral("Ønsker du å lagre endringene du nettopp har foretatt på skjemaet?");
inline const QString DatasettTomt = QStringLiteral("Kunne ikke finne gjeldende dokument-ID, datasettet tomt.");
inline const QString IdNull = QStringLiteral("Kunne ikke finne gjeldende dokument-ID, ID-feltet er Null.");
inline const QString IdNull0 = QStringLiteral("Kunne ikke finne gjeldende dokument-ID, ID-feltet=0.");
inline const QString DatoFor1500 = QStringLiteral("Datoen må være etter år 1500, du forsøkte med: ");
inline const QString DatoIFremtiden = QStringLiteral("Datoen kan ikke være fra fremtiden! :-)");
inline const QString SlettePosten = QStringLiteral("Slette posten?");
inline const QString MasterIkkeLagret = QStringLiteral("Overordnet post må lagres før en ny underpost kan legges til");
inline const QString UgyldigDato = QStringLiteral("Ugyldig dato: ");
inline const QString IngenValgtSide = QStringLiteral("Ingen valgt side å vise.");
} // namespace ToparkDokumentText
