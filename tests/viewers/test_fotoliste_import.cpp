// The import of photo lists without its window: the headers a list may have, the recording dates
// it may hold, and the table it makes of a workbook.
#include "forms/QIV_XlsxReader.h"
#include "forms/widgets/QIV_GridExport.h"
#include "support/XlsxWorkbooks.h"
#include "support/FakeInteraction.h"
#include "viewers/QIV_FotolisteImportKjoring.h"
#include "viewers/QIV_FotolisteRegler.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace KolvaneTest;

namespace {

// Exercises the photo list import and the list's rules on plain values, with no window and no
// database. Sheets reach TFotolisteArk in two ways: as rows in memory, or through LesFil from a
// workbook that was built by hand or written by QivExportRows. The tests then ask the sheet for
// columns and fields, counting data rows from 1. Refusals arrive as exceptions whose message is
// compared, so a changed wording breaks a test here. The later tests call the rule functions
// directly and feed scripted answers to a fake user, which must be queued before the call that
// asks.
QString HeaderError(const QStringList& AHeaders)
{
    try {
        // Constructing the sheet is the whole check: a header row without data is enough for the
        // constructor to accept or throw.
        TFotolisteArk ark({AHeaders});
    } catch (const Exception& e) {
        return e.Message();
    }
    // The null string means accepted. In Qt it compares equal to an empty one, so an exception
    // with an empty message would look the same.
    return QString();
}

} // namespace

TEST(FotolisteImport, HeadersAreCheckedAndFoundInAnyLetterCase)
{
    // The first data row has four cells under five headers and the second has none, so short rows
    // must be readable as well as full ones.
    const TFotolisteArk ark({{QStringLiteral("FOTOKORT_ID"), QStringLiteral("filnavn"), QStringLiteral("Opptaksdato"),
                              QStringLiteral("MOTIV"), QStringLiteral("Foto")},
                             {QStringLiteral("7"), QStringLiteral("IMG_1.tif"), QString(), QStringLiteral("Kirke")},
                             {}});
    // Columns count from 0 in the order of the sheet, not in the order of the fields: "filnavn" is
    // the second header, hence 1.
    EXPECT_EQ(ark.Kolonne(TFotolisteFelt::Filnavn), 1);
    EXPECT_EQ(ark.Kolonne(TFotolisteFelt::Motiv), 3);
    EXPECT_EQ(ark.Kolonne(TFotolisteFelt::Opptaksdato), 2);
    // The header "Foto" must not be taken for Fotograf; a field without a column gives -1.
    EXPECT_EQ(ark.Kolonne(TFotolisteFelt::Fotograf), -1);
    // The row without cells still counts as a data row.
    EXPECT_EQ(ark.DataRader(), 2);
    EXPECT_EQ(ark.Felt(1, TFotolisteFelt::Filnavn), QVariant(QStringLiteral("IMG_1.tif")));
    // An empty cell and a column the sheet lacks are both null.
    EXPECT_TRUE(ark.Felt(1, TFotolisteFelt::Opptaksdato).isNull());
    EXPECT_TRUE(ark.Felt(1, TFotolisteFelt::Fotograf).isNull());
    // Row 2 ends before the Motiv column, and reading past its end gives null instead of failing.
    EXPECT_TRUE(ark.Felt(2, TFotolisteFelt::Motiv).isNull());

    EXPECT_EQ(HeaderError({QStringLiteral("Filnavn"), QStringLiteral("Merknad")}), QStringLiteral("Ukjent kolonnenavn: Merknad"));
    // A blank header is refused like an unknown one, so the message ends after the colon and its
    // space.
    EXPECT_EQ(HeaderError({QStringLiteral("Filnavn"), QString(), QStringLiteral("Motiv")}), QStringLiteral("Ukjent kolonnenavn: "));
    // The names the class lists as valid must pass its own check when all stand in one header row.
    EXPECT_EQ(HeaderError(TFotolisteArk::GyldigeKolonnenavn()), QString());
}

TEST(FotolisteImport, RecordingDatesAreReadNeverGuessed)
{
    // Blank text is accepted and gives a null date, so a caller needs both the flag and the date
    // to tell "no date" from "refused". Dotted dates put the day first, and of the two-digit years
    // 03 becomes 2003 while 45 becomes 1945. A plain number is a day count from 30 December 1899:
    // 999 gives 25 September 1902, and the half day in 45000.5 is dropped.
    const struct {
        const char* Text;
        QDate Date;
        bool Ok;
    } cases[] = {
        {"", QDate(), true},
        {"  ", QDate(), true},
        {"17.05.1905", QDate(1905, 5, 17), true},
        {"1.2.2003", QDate(2003, 2, 1), true},
        {"01.02.03", QDate(2003, 2, 1), true},
        {"01.02.45", QDate(1945, 2, 1), true},
        {"2003-02-01", QDate(2003, 2, 1), true},
        {"2003-02-01T10:30:00", QDate(2003, 2, 1), true},
        {"45000", QDate(2023, 3, 15), true},
        {"45000.5", QDate(2023, 3, 15), true},
        {"31.02.2003", QDate(), false},
        {"2003-13-01", QDate(), false},
        {"02/01/2003", QDate(), false},
        {"våren 1950", QDate(), false},
        {"1950", QDate(), false}, // a year, or a day of 1905: not guessed
        {"999", QDate(1902, 9, 25), true},
        {"60", QDate(), false},
        {"-3", QDate(), false},
        {"SANN", QDate(), false},
    };
    for (const auto& c : cases) {
        // Starts as the opposite of the expected answer, so a function that forgets to set the
        // flag fails in either direction.
        bool ok = !c.Ok;
        const QDate d = QivFotolisteDato(QString::fromUtf8(c.Text), ok);
        EXPECT_EQ(ok, c.Ok) << c.Text;
        // A refused text must also leave a null date, not a half-read one.
        EXPECT_EQ(d, c.Date) << c.Text;
    }
}

TEST(FotolisteImport, AWorkbookBecomesTheTableOfItsUsedRange)
{
    // The second sheet's header would be refused, so the reading succeeds only if the first sheet
    // alone is used. Row 2 is left out, and row 4 has a cell in column B but none in A.
    const TWorkbookFile file(WorkbookParts(
        {InlineRow(1, {QStringLiteral("Filnavn"), QStringLiteral("Motiv")}) + InlineRow(3, {QStringLiteral("b.tif"), QString(), QString()}) +
             "<row r=\"4\"><c r=\"B4\"><v>12</v></c></row>",
         InlineRow(1, {QStringLiteral("Merknad")})}));
    const TFotolisteArk ark = TFotolisteArk::LesFil(file.Path());
    // Sheet rows 2, 3 and 4: the missing row 2 is kept as an empty one, so row numbers still match
    // the sheet.
    EXPECT_EQ(ark.DataRader(), 3);
    // The empty third cell of row 3 adds no column; otherwise its blank header would have the
    // sheet refused.
    EXPECT_EQ(ark.Kolonner(), 2);
    EXPECT_EQ(ark.Felt(2, TFotolisteFelt::Filnavn).toString(), QStringLiteral("b.tif"));
    // The cell is placed by its reference B4, not by being first in its row, and its number reads
    // as the text 12.
    EXPECT_EQ(ark.Felt(3, TFotolisteFelt::Motiv).toString(), QStringLiteral("12"));
    // A used cell beyond the headers is a column with an empty header.
    const TWorkbookFile wide(WorkbookParts({InlineRow(1, {QStringLiteral("Filnavn")}) + InlineRow(2, {QStringLiteral("a"), QStringLiteral("x")})}));
    try {
        TFotolisteArk::LesFil(wide.Path());
        // Reached only if nothing was thrown; without it a sheet wrongly accepted would pass the
        // test unnoticed.
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Ukjent kolonnenavn: "));
    }
    try {
        TFotolisteArk::LesFil(file.Path() + QStringLiteral(".mangler"));
        ADD_FAILURE();
    } catch (const EQivXlsx& e) {
        // The message is the import's own line followed by the reader's reason. Only the start is
        // compared, so more text may follow.
        EXPECT_TRUE(e.Message().startsWith(QivFotolisteTekst::ArkFeil + QLatin1Char('\n') + QivXlsxTekst::KanIkkeAapne)) << e.what();
    }
}

namespace {

// The rows of a photo list as the grid hands them to the export.
class TListeKilde : public TQivExportSource {
public:
    TListeKilde(QVector<TQivExportColumn> AKolonner, QList<QVector<QVariant>> ARader, QString AKopi)
        : fKolonner(std::move(AKolonner)), fRader(std::move(ARader)), fKopi(std::move(AKopi))
    {
    }
    QVector<TQivExportColumn> Columns() const override { return fKolonner; }
    qint64 RowCountHint() const override { return fRader.size(); }
    // Hands out one row per call and returns false at the end. The position is not set back, so a
    // source serves a single export.
    bool Next(TQivExportRow& ARow) override
    {
        if (fNeste >= fRader.size())
            return false;
        // Clears the caller's row first, so that nothing from the row before stays in members not
        // set here.
        ARow = TQivExportRow();
        // The values must stand in the same order as the columns, as nothing here matches them by
        // name.
        ARow.Values = fRader[fNeste++];
        return true;
    }
    // Names the sheet that is to hold the copy of the rows; an empty name asks for none.
    QString CopySheet() const override { return fKopi; }

private:
    QVector<TQivExportColumn> fKolonner;
    QList<QVector<QVariant>> fRader;
    QString fKopi;
    int fNeste = 0;
};

} // namespace

// A list saved as a workbook carries its rows as exported on a sheet the user does not see, and
// the import reads them back by each row's file name; a workbook without that sheet has none.
TEST(FotolisteImport, AnExportedListCarriesWhatItHeld)
{
    QVector<TQivExportColumn> kolonner;
    // The captions become the workbook's header row, so they must be names the import accepts.
    for (const char* c : {"FotoKort_ID", "Filnavn", "Motiv", "Fotograf", "Opptaksdato"}) {
        TQivExportColumn k;
        k.Caption = QString::fromUtf8(c);
        kolonner << k;
    }
    const QList<QVector<QVariant>> rader{
        {7, QStringLiteral("a.tif"), QStringLiteral("Kirken"), QStringLiteral("Ola Nordmann"), QDateTime(QDate(1950, 5, 17), QTime(0, 0))},
        {8, QStringLiteral("b.tif"), QVariant(), QVariant(), QVariant()},
        {9, QStringLiteral("b.tif"), QStringLiteral("To med samme navn"), QVariant(), QVariant()},
    };
    // The directory is removed with this object, so it has to outlive the reading of both
    // workbooks.
    const QTemporaryDir mappe;
    const QString fil = mappe.path() + QStringLiteral("/liste.xlsx");
    TListeKilde kilde(kolonner, rader, QivFotolisteTekst::EksportArk);
    QivExportRows(kilde, efXLSX, fil);
    TFotolisteArk ark = TFotolisteArk::LesFil(fil);
    // Stops the test here if rows are missing, since the checks below read rows by number.
    ASSERT_EQ(ark.DataRader(), 3);
    EXPECT_TRUE(ark.HarEksportert(1));
    EXPECT_EQ(ark.EksportertFelt(1, TFotolisteFelt::Motiv), QVariant(QStringLiteral("Kirken")));
    EXPECT_EQ(ark.EksportertFelt(1, TFotolisteFelt::Fotograf), QVariant(QStringLiteral("Ola Nordmann")));
    bool ok = false;
    // The exported date goes through the same text parser as a typed one, so the form the export
    // writes must be one the parser accepts.
    EXPECT_EQ(QivFotolisteDato(ark.EksportertFelt(1, TFotolisteFelt::Opptaksdato).toString(), ok), QDate(1950, 5, 17));
    EXPECT_TRUE(ok);
    // What the user sees holds the same.
    EXPECT_EQ(ark.Felt(1, TFotolisteFelt::Opptaksdato), ark.EksportertFelt(1, TFotolisteFelt::Opptaksdato));
    // A file name on two rows tells no card's values.
    EXPECT_FALSE(ark.HarEksportert(2));
    EXPECT_FALSE(ark.HarEksportert(3));

    // A fresh source is needed, because the first one has already been read to its end.
    TListeKilde uten(kolonner, rader, QString());
    const QString annen = mappe.path() + QStringLiteral("/uten.xlsx");
    QivExportRows(uten, efXLSX, annen);
    EXPECT_FALSE(TFotolisteArk::LesFil(annen).HarEksportert(1));
}

// --- The photo list's own rules ------------------------------------------------------------------

TEST(FotolisteRegler, CountsAreLoadedAskedOrRefused)
{
    // The limits from both sides: 1000 loads without a question, 1001 and 10000 ask first, and
    // 10001, tested below, is refused outright. No returns false, while Cancel raises EAbort, so a
    // caller must handle the two differently.
    const struct {
        int Antall;
        QString Svar; // the answer to the question; empty: no question
        bool Lastes;
        bool Avbrutt;
    } cases[] = {
        {0, QString(), true, false},     {1000, QString(), true, false},
        {1001, QivButton::Yes, true, false},   {1001, QivButton::No, false, false},
        {1001, QivButton::Cancel, false, true}, {10000, QivButton::Yes, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Antall);
        // A new fake user for each case keeps answers and recorded messages from running over into
        // the next.
        TScopedFakeInteraction user;
        if (!c.Svar.isEmpty())
            user->AnswerButton(c.Svar);
        bool lastes = false, avbrutt = false;
        try {
            lastes = QivFotolisteKanLasteInn(c.Antall);
        } catch (const EAbort&) {
            avbrutt = true;
        }
        EXPECT_EQ(lastes, c.Lastes);
        EXPECT_EQ(avbrutt, c.Avbrutt);
        EXPECT_EQ(user->MessageTexts(),
                  c.Svar.isEmpty()
                      ? QStringList()
                      : QStringList{QStringLiteral("Er du HELT sikker på at du ønsker å laste inn over 1000 fotokort (%1) til "
                                                   "fotolista?\n\nDette kan ta en god del tid.").arg(c.Antall)});
    }
    TScopedFakeInteraction user;
    try {
        QivFotolisteKanLasteInn(10001);
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Vi har valgt å sette en maksimal grense på 10 000 fotokort i fotolista.\n"
                                              " Du forsøker å laste inn: 10001 fotokort\n\nForsøk å snevre inn søket først!"));
    }
    // Above the upper limit the user gets the refusal alone, without being asked the question
    // first.
    EXPECT_TRUE(user->MessageTexts().isEmpty());
}

TEST(FotolisteRegler, TheListStatementAndWhatAnEditedRowSends)
{
    // The search's statement is wrapped unchanged, so the count covers exactly the rows it
    // selects.
    EXPECT_EQ(QivFotolisteTellSQL(QStringLiteral("select fotoark_id from fotoark")),
              QStringLiteral("select count(*) from (select fotoark_id from fotoark)"));
    // The table id goes into each of the three function calls and the search into the "in" clause.
    // The text is compared exactly, down to the double space before "from".
    EXPECT_EQ(QivFotolisteSQL(101, QStringLiteral("select 1 from dual")),
              QStringLiteral("Select t.rowid, fotoark_id, filnavn, motivbeskrivelse, strukturnr, retning_sett_mot, rute, LOKALITETSID, "
                             "qiv_felles.fotoliste_les.har_fotografier(101,fotoark_id) har_fotografier, "
                             "qiv_felles.fotoliste_les.fotograf_id(101,fotoark_id) fotograf_id, "
                             "qiv_felles.fotoliste_les.fotograferingsdato(101,fotoark_id) opptaksdato  from fotoark t "
                             "where t.fotoark_id in (select 1 from dual)"));

    // Photographer and date are typed only on a card with photographs that lacks them.
    EXPECT_TRUE(QivFotolisteKanEndreFotografEllerDato(QStringLiteral("1"), QVariant()));
    EXPECT_FALSE(QivFotolisteKanEndreFotografEllerDato(QStringLiteral("1"), 7));
    EXPECT_FALSE(QivFotolisteKanEndreFotografEllerDato(QStringLiteral("0"), QVariant()));
    // An unknown answer to whether the card has photographs counts as no.
    EXPECT_FALSE(QivFotolisteKanEndreFotografEllerDato(QVariant(), QVariant()));

    const QVariant dato(QDateTime(QDate(1950, 5, 17), QTime(0, 0)));
    // Null in the sent values means "leave what is stored", so clearing a loaded value sends
    // nothing. In the last case 12 was loaded as a number and comes back as the text "12", which
    // must count as unchanged.
    const struct {
        const char* Case;
        QVariant LastetFotograf, NyFotograf, LastetDato, NyDato;
        QVariant SendtFotograf, SendtDato;
    } cases[] = {
        {"nothing changed", QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()},
        {"a photographer typed", QVariant(), 12, QVariant(), QVariant(), 12, QVariant()},
        {"a date typed", QVariant(), QVariant(), QVariant(), dato, QVariant(), dato},
        {"both", QVariant(), 12, QVariant(), dato, 12, dato},
        {"a loaded photographer cleared: null, left as stored", 12, QVariant(), QVariant(), QVariant(), QVariant(), QVariant()},
        {"the same photographer again", 12, QStringLiteral("12"), dato, dato, QVariant(), QVariant()},
    };
    for (const auto& c : cases) {
        TFotolisteRad lastet, ny;
        lastet.FotografID = c.LastetFotograf;
        lastet.Opptaksdato = c.LastetDato;
        ny.FotografID = c.NyFotograf;
        ny.Opptaksdato = c.NyDato;
        const TFotolisteFotografOgDato e = QivFotolisteFotografOgDato(lastet, ny);
        EXPECT_EQ(e.FotografID, c.SendtFotograf) << c.Case;
        EXPECT_EQ(e.Opptaksdato, c.SendtDato) << c.Case;
        // The row is to be sent as soon as one of the two values is not null.
        EXPECT_EQ(e.Sendes(), !c.SendtFotograf.isNull() || !c.SendtDato.isNull()) << c.Case;
    }
}

TEST(FotolisteImport, ASheetLargerThanAPhotoListIsRefusedWithoutPaddingIt)
{
    // A1 and XFD1048576 only: its used range is 17 billion cells, of which two are there.
    const TWorkbookFile corners(WorkbookParts({InlineRow(1, {QStringLiteral("Filnavn")}) +
                                               "<row r=\"1048576\"><c r=\"XFD1048576\" t=\"inlineStr\"><is><t>x</t></is></c></row>"}));
    try {
        TFotolisteArk::LesFil(corners.Path());
        ADD_FAILURE() << "the sheet was taken for a photo list";
    } catch (const Exception& e) {
        // The message gives rows, columns and the cell limit, in that order. XFD is column 24*676
        // + 6*26 + 4 = 16384, so the size comes from the cell references and not from the number
        // of cells present.
        EXPECT_EQ(e.Message(), QivFotolisteTekst::ForStortArk.arg(1048576).arg(16384).arg(TFotolisteArk::MaksCeller));
    }
}
