// Export of the grid to HTML and XLSX: the files read back cell by cell, exactly the file named,
// the refusal of marked rows in grid mode, and a stopped or failed export leaving no file, also
// when the user stops it in its window.
#include "GridTestSupport.h"
#include "basis/widgets/L1misc.h"
#include "basis/QIV_DoaSessionMonitor.h"
#include "basis/widgets/QIV_TaskWindow.h"
#include "forms/widgets/D_L1ExpressGridExport.h"
#include "forms/XlsxReader.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QXmlStreamReader>

#include <cerrno>
#include <cstring>
#include <sys/mount.h>
#include <sys/stat.h>

using namespace GridTest;

namespace {

// What the server holds for row i, as the export should write it.
struct Expected {
    int id;
    QString name, group;
    QVariant date, amount;
    bool picture;
    QString memo;
};

Expected ExpectedRow(int i)
{
    Expected e;
    e.id = i;
    e.name = Name(i);
    e.group = QStringList{QStringLiteral("Alfa"), QStringLiteral("Beta"), QStringLiteral("Øst")}[i % 3];
    if (i % 7 != 0)
        e.date = QDateTime(QDate(i % 5 == 0 ? 1875 + i % 20 : 1950 + i % 60, 1 + i % 12, 1 + i % 28),
                           i % 2 ? QTime(0, 0) : QTime(13, 45, 10));
    if (i % 6 != 0)
        e.amount = i * 2.5;
    e.picture = i % 4 == 0;
    if (i % 10 == 0)
        e.memo = QStringLiteral("Første linje\nandre linje");
    return e;
}

// Checks one exported data row of the sheet against the server's row.
void CheckXlsxRow(const TXlsxSheet& sheet, int row, int id)
{
    const Expected e = ExpectedRow(id);
    SCOPED_TRACE(QStringLiteral("row %1, id %2").arg(row).arg(id).toStdString());
    ASSERT_TRUE(sheet.Cells.value({row, 0}).IsNumber);
    EXPECT_EQ(sheet.Cells.value({row, 0}).Number, id);
    EXPECT_EQ(sheet.Text(row, 1), e.name);
    EXPECT_EQ(sheet.Text(row, 2), e.group);
    if (e.date.isNull()) {
        EXPECT_FALSE(sheet.Has(row, 3));
    } else if (e.date.toDateTime().date().year() < 1900) {
        EXPECT_EQ(sheet.Text(row, 3), QivGridValueText(e.date)); // before the spreadsheet's calendar
    } else {
        const TXlsxCell c = sheet.Cells.value({row, 3});
        ASSERT_TRUE(c.IsNumber);
        EXPECT_EQ(XlsxSerialToDateTime(c.Number), e.date.toDateTime());
        EXPECT_EQ(sheet.StyleFormats.value(c.Style), e.date.toDateTime().time() == QTime(0, 0)
                                                         ? QStringLiteral("dd.mm.yyyy")
                                                         : QStringLiteral("dd.mm.yyyy hh:mm:ss"));
    }
    if (e.amount.isNull()) {
        EXPECT_FALSE(sheet.Has(row, 4));
    } else {
        ASSERT_TRUE(sheet.Cells.value({row, 4}).IsNumber);
        EXPECT_DOUBLE_EQ(sheet.Cells.value({row, 4}).Number, e.amount.toDouble());
    }
    EXPECT_FALSE(sheet.Has(row, 5) && !sheet.Text(row, 5).isEmpty()); // the picture is no text
    EXPECT_EQ(sheet.Text(row, 6), e.memo);
}

template <class Pred>
bool WaitUntil(Pred pred, int msecs = 60000)
{
    QElapsedTimer t;
    t.start();
    while (!pred() && t.elapsed() < msecs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return pred();
}

// The export windows on screen.
QList<TQivTaskWindow*> ExportWindows()
{
    QList<TQivTaskWindow*> windows;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* t = qobject_cast<TQivTaskWindow*>(w); t && t->OperationCaption() == QStringLiteral("Eksport"))
            windows << t;
    return windows;
}

// The rows of the test table on a connection of their own, in a grid in grid mode that has all of
// them; read again after that, the rows after the 60th are slow (each waits the given seconds in
// the server).
struct SlowGrid {
    explicit SlowGrid(double pause)
    {
        const auto logon = KolvaneTest::MainUser();
        session.SetLogonUsername(logon.user);
        session.SetLogonPassword(logon.password);
        session.SetLogonDatabase(logon.database);
        session.LogOn();
        // Known to the session monitor before the cursor opens, as every session of the program is
        // through its services (the monitor's first look at a database ends the read transaction,
        // and the server would then read every row of the cursor again).
        QivDoaSessionMonitorAdd(&session);
        KolvaneTest::AdminExec(QStringLiteral("UPDATE kolvane.rutenett_vent SET sekunder = 0"));
        ds.SetSession(&session);
        ds.QueryAllRecords = false;
        ds.ReadOnly = true;
        ds.FetchBatch = 1000;
        ds.SetSQL(QStringLiteral("select kolvane.rutenett_pause(id) id, navn, gruppe, dato, beloep, bilde, merknad "
                                 "from kolvane.rutenett"));
        ds.Open();
        grid.SetDataSet(&ds);
        QivExpressGrid_CreateAllColumns(&grid, false);
        grid.Column(5).Kind = gckImage;
        grid.ColumnsChanged();
        KolvaneTest::AdminExec(QStringLiteral("UPDATE kolvane.rutenett_vent SET sekunder = %1").arg(pause));
    }
    TOracleSession session;
    TOracleDataSet ds;
    TQivGrid grid;
};

class GridExport : public GridFixture {
protected:
    static void SetUpTestSuite()
    {
        GridFixture::SetUpTestSuite();
        KolvaneTest::AdminExec(QStringLiteral(
            "CREATE TABLE IF NOT EXISTS kolvane.rutenett_vent (sekunder numeric);"
            "GRANT SELECT ON kolvane.rutenett_vent TO \"KOLVANE\";"
            "DELETE FROM kolvane.rutenett_vent; INSERT INTO kolvane.rutenett_vent VALUES (0);"
            "CREATE OR REPLACE FUNCTION kolvane.rutenett_pause(i integer) RETURNS integer LANGUAGE plpgsql VOLATILE AS $$"
            "  BEGIN IF i > 60 THEN PERFORM pg_sleep(sekunder) FROM kolvane.rutenett_vent; END IF; RETURN i; END $$;"));
    }
    void TearDown() override
    {
        for (TQivTaskWindow* w : ExportWindows())
            delete w;
    }
    // The export started has ended well: its window went, and the status bar said so. Answers the
    // status the export ended with, or an empty one when it had none.
    QString ExpectDone()
    {
        EXPECT_TRUE(WaitUntil([] { return ExportWindows().isEmpty(); })) << "the finished export's window went";
        const QString done = fStatusBar.currentMessage();
        EXPECT_TRUE(done.startsWith(QStringLiteral("Eksport ferdig"))) << done.toStdString();
        return done.startsWith(QStringLiteral("Eksport ferdig: ")) ? done.mid(16) : QString();
    }
    void SetUp() override
    {
        GridFixture::SetUp();
        L1ProgressBarStatusReporter()->SetStatusBar(&fStatusBar);
        fStatusBar.clearMessage();
    }
    QString Path(const QString& name) const { return dir.filePath(name); }
    // Answers the save dialog with the file name.
    void AnswerFile(TScopedFakeInteraction& user, const QString& file)
    {
        user->AnswerForm<TQivSaveFileRequest>([file](TQivSaveFileRequest& r) {
            r.FileName = file;
            return true;
        });
    }
    QTemporaryDir dir;
    QStatusBar fStatusBar;
};

TEST_F(GridExport, XlsxOfEveryRowInGridModeReadsBackCellByCell)
{
    TScopedFakeInteraction user;
    const QString file = Path(QStringLiteral("Søkeresultat.xlsx"));
    AnswerFile(user, file);
    ASSERT_TRUE(GetExpressGridExport()->MaybeSaveToXLS(&grid, true));
    // The rows to come were not known: no percent, but the rows written.
    EXPECT_EQ(ExpectDone(), QStringLiteral("%1 rader skrevet").arg(kRows));
    // Exactly the file named, and nothing else beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Søkeresultat.xlsx")});
    // The grid's own dataset did not have to fetch the rows.
    EXPECT_LT(ds.RecordCount(), kRows);
    const TXlsxSheet sheet = XlsxReadFirstSheet(file);
    ASSERT_TRUE(sheet.Ok) << sheet.Error.toStdString();
    EXPECT_EQ(sheet.Rows, kRows + 1);
    const QStringList captions{QStringLiteral("Nr."), QStringLiteral("Navn"), QStringLiteral("Gruppe"),
                               QStringLiteral("Dato"), QStringLiteral("Beløp"), QStringLiteral("Bilde"),
                               QStringLiteral("Merknad")};
    for (int c = 0; c < captions.size(); ++c) {
        EXPECT_EQ(sheet.Text(0, c), captions[c]);
        EXPECT_TRUE(sheet.StyleBold.value(sheet.Cells.value({0, c}).Style));
    }
    for (int i = 1; i <= kRows; ++i)
        CheckXlsxRow(sheet, i, i);
    EXPECT_EQ(sheet.Media.size(), kRows / 4);
}

TEST_F(GridExport, XlsxOfMarkedRowsKeepsTheGroups)
{
    QivExpressGrid_SetMultiSelect(&grid, true);
    QivExpressGrid_SetGroupingMode(&grid, true);
    grid.GroupByColumn(2, true);
    QItemSelectionModel* sel = grid.View()->selectionModel();
    for (int id : {12, 4, 7})
        sel->select(IndexOfId(id), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    TScopedFakeInteraction user;
    const QString file = Path(QStringLiteral("markert")); // no extension: the dialog's own is added
    AnswerFile(user, file);
    ASSERT_TRUE(GetExpressGridExport()->MaybeSaveToXLS(&grid, false));
    ExpectDone();
    const TXlsxSheet sheet = XlsxReadFirstSheet(file + QStringLiteral(".xlsx"));
    ASSERT_TRUE(sheet.Ok) << sheet.Error.toStdString();
    // Alfa: 12; Beta: 4, 7 (the group of a row without marks is left out).
    EXPECT_EQ(sheet.Rows, 6);
    EXPECT_EQ(sheet.Text(1, 0), QStringLiteral("Gruppe : Alfa Antall: 83"));
    EXPECT_TRUE(sheet.StyleBold.value(sheet.Cells.value({1, 0}).Style));
    CheckXlsxRow(sheet, 2, 12);
    EXPECT_EQ(sheet.Text(3, 0), QStringLiteral("Gruppe : Beta Antall: 84"));
    CheckXlsxRow(sheet, 4, 4);
    CheckXlsxRow(sheet, 5, 7);
    EXPECT_EQ(sheet.Media.size(), 2);
}

// A yes/no column is written as its cells show it, "Ja" or "Nei": every row read through the
// export's own cursor in grid mode, and its groups' rows in the sorting-and-grouping mode.
TEST_F(GridExport, AYesNoColumnIsWrittenAsJaOrNeiInEitherMode)
{
    ds.Close();
    ds.SetSQL(QStringLiteral("select id, case id % 3 when 0 then '1' when 1 then '0' end ja_nei from kolvane.rutenett "
                             "where id <= 6 order by id"));
    ds.Open();
    QivExpressGrid_CreateAllColumns(&grid, false);
    grid.Column(1).Caption = QStringLiteral("Registrert");
    grid.Column(1).Kind = gckYesNo;
    grid.ColumnsChanged();
    ASSERT_TRUE(grid.IsGridMode());
    const QStringList shown{QStringLiteral("Nei"), QString(), QStringLiteral("Ja"), QStringLiteral("Nei"), QString(), QStringLiteral("Ja")};

    TScopedFakeInteraction user;
    const QString all = Path(QStringLiteral("alle.xlsx"));
    AnswerFile(user, all);
    ASSERT_TRUE(GetExpressGridExport()->MaybeSaveToXLS(&grid, true));
    ExpectDone();
    const TXlsxSheet sheet = XlsxReadFirstSheet(all);
    ASSERT_TRUE(sheet.Ok) << sheet.Error.toStdString();
    ASSERT_EQ(sheet.Rows, 7);
    for (int r = 1; r <= 6; ++r)
        EXPECT_EQ(sheet.Text(r, 1), shown[r - 1]) << r;

    // Grouped by it: the group rows name the value as the cells do, on screen and in the file.
    QivExpressGrid_SetGroupingMode(&grid, true);
    grid.GroupByColumn(1, true);
    TQivGridModel* m = grid.Model();
    QStringList groups;
    for (int g = 0; g < m->rowCount(); ++g)
        groups << m->data(m->index(g, 0)).toString();
    EXPECT_EQ(groups, (QStringList{QStringLiteral("Registrert :  Antall: 2"), QStringLiteral("Registrert : Nei Antall: 2"),
                                   QStringLiteral("Registrert : Ja Antall: 2")}));
    const QString grouped = Path(QStringLiteral("gruppert.xlsx"));
    AnswerFile(user, grouped);
    ASSERT_TRUE(GetExpressGridExport()->MaybeSaveToXLS(&grid, true));
    ExpectDone();
    const TXlsxSheet groupedSheet = XlsxReadFirstSheet(grouped);
    ASSERT_TRUE(groupedSheet.Ok) << groupedSheet.Error.toStdString();
    QStringList written;
    for (int r = 1; r < groupedSheet.Rows; ++r)
        if (groupedSheet.Text(r, 0).startsWith(QStringLiteral("Registrert : ")))
            written << groupedSheet.Text(r, 0);
    EXPECT_EQ(written, groups);
}

TEST_F(GridExport, HtmlReadsBackCellByCell)
{
    QivExpressGrid_SetGroupingMode(&grid, true);
    grid.Model()->sort(0, Qt::DescendingOrder);
    TScopedFakeInteraction user;
    const QString file = Path(QStringLiteral("resultat.htm"));
    AnswerFile(user, file);
    ASSERT_TRUE(GetExpressGridExport()->MaybeSaveToHTML(&grid, true));
    ExpectDone();
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QXmlStreamReader x(&f);
    QVector<QStringList> rows;
    QVector<int> images;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement() && x.name() == QLatin1String("tr")) {
            rows << QStringList();
            images << 0;
        } else if (x.isStartElement() && (x.name() == QLatin1String("td") || x.name() == QLatin1String("th"))) {
            QString text;
            while (!(x.isEndElement() && (x.name() == QLatin1String("td") || x.name() == QLatin1String("th")))) {
                x.readNext();
                if (x.isCharacters())
                    text += x.text();
                else if (x.isStartElement() && x.name() == QLatin1String("br"))
                    text += QLatin1Char('\n');
                else if (x.isStartElement() && x.name() == QLatin1String("img")) {
                    ++images.last();
                    const QString src = x.attributes().value(QLatin1String("src")).toString();
                    EXPECT_FALSE(QImage::fromData(QByteArray::fromBase64(src.section(QLatin1Char(','), 1).toLatin1())).isNull());
                }
            }
            rows.last() << text;
        }
    }
    ASSERT_FALSE(x.hasError()) << x.errorString().toStdString();
    ASSERT_EQ(rows.size(), kRows + 1);
    EXPECT_EQ(rows[0][4], QStringLiteral("Beløp"));
    for (int r = 1; r <= kRows; ++r) {
        const Expected e = ExpectedRow(kRows + 1 - r);
        SCOPED_TRACE(e.id);
        ASSERT_EQ(rows[r].size(), 7);
        EXPECT_EQ(rows[r][0], QString::number(e.id));
        EXPECT_EQ(rows[r][1], e.name);
        EXPECT_EQ(rows[r][2], e.group);
        EXPECT_EQ(rows[r][3], QivGridValueText(e.date));
        EXPECT_EQ(rows[r][4], QivGridValueText(e.amount));
        EXPECT_EQ(images[r], e.picture ? 1 : 0);
        EXPECT_EQ(rows[r][6], e.memo);
    }
}

TEST_F(GridExport, MarkedRowsInGridModeAreRefusedAndNothingIsWritten)
{
    TScopedFakeInteraction user;
    user->AnswerClose();
    EXPECT_THROW(GetExpressGridExport()->MaybeSaveToHTML(&grid, false), EAbort);
    ASSERT_EQ(user->Messages().size(), 1);
    EXPECT_EQ(user->Messages()[0].Text,
              QStringLiteral("Eksport av markerte rader virker kun etter at man har trykket på knappen \"Sortering/Gruppering\""));
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    // A dialog the user cancels writes nothing either.
    user->AnswerForm<TQivSaveFileRequest>([](TQivSaveFileRequest&) { return false; });
    EXPECT_FALSE(GetExpressGridExport()->MaybeSaveToXLS(&grid, true));
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_TRUE(ExportWindows().isEmpty());
}

TEST_F(GridExport, AStoppedExportLeavesNoFileUnderTheName)
{
    for (TQivExportFormat format : {efHTML, efXLSX}) {
        SCOPED_TRACE(int(format));
        // A file of that name from before stays as it was; the half-written one goes.
        const QString file = Path(format == efHTML ? QStringLiteral("stopp.html") : QStringLiteral("stopp.xlsx"));
        {
            QFile old(file);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("gammel");
        }
        auto source = QivCreateCursorExportSource(&grid, &session);
        int asked = 0;
        TQivExportMonitor monitor;
        monitor.StopRequested = [&asked] { return ++asked > 120; };
        EXPECT_THROW(QivExportRows(*source, format, file, monitor), EAbort);
        EXPECT_GT(asked, 100);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(file).fileName()});
        QFile old(file);
        ASSERT_TRUE(old.open(QIODevice::ReadOnly));
        EXPECT_EQ(old.readAll(), QByteArray("gammel"));
        old.remove();
    }
    // A failing export (no folder to write in) says so and leaves nothing either.
    auto source = QivCreateCursorExportSource(&grid, &session);
    EXPECT_THROW(QivExportRows(*source, efXLSX, Path(QStringLiteral("finnes/ikke.xlsx"))), Exception);
}

// The user stops the export in its window while the server reads rows: it ends as stopped, without
// a message, and leaves no file under the name; a file that stood there stays as it was.
TEST_F(GridExport, AStopInTheWindowEndsTheExportAndLeavesNoFile)
{
    // Unstopped, the rows would take minutes: the stop must break the statement that reads them.
    SlowGrid slow(1);
    for (TQivExportFormat format : {efXLSX, efHTML}) {
        SCOPED_TRACE(int(format));
        const QString file = Path(format == efHTML ? QStringLiteral("stopp.html") : QStringLiteral("stopp.xlsx"));
        {
            QFile old(file);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("gammel");
        }
        TScopedFakeInteraction user;
        QPointer<TQivTaskWindow> w = GetExpressGridExport()->Export(&slow.grid, true, format, file);
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Aktiv - Eksport"));
        // The export has begun its file and waits for the rows.
        ASSERT_TRUE(WaitUntil([&] { return w->StatusText() == QStringLiteral("0 rader skrevet"); }));
        ASSERT_TRUE(WaitUntil([&] { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size() == 2; }));
        if (format == efXLSX)
            Screenshot(*w, QStringLiteral("export-running"));
        user->AnswerButton(QStringLiteral("&Stopp"));
        QTest::mouseClick(w->findChild<QToolButton*>(), Qt::LeftButton);
        // A stopped export's window goes by itself.
        ASSERT_TRUE(WaitUntil([&] { return w.isNull(); }, 30000));
        EXPECT_EQ(user->MessageTexts(), QStringList{QStringLiteral("Dette vil stoppe operasjonen")});
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(file).fileName()});
        QFile old(file);
        ASSERT_TRUE(old.open(QIODevice::ReadOnly));
        EXPECT_EQ(old.readAll(), QByteArray("gammel"));
        old.remove();
    }
}

// An export is made as any program of the user makes a file: a new one by the user's umask, one
// written over keeps the permissions it had.
TEST_F(GridExport, TheFileGetsThePermissionsOfTheUsersOtherFiles)
{
    struct Case {
        mode_t umask;
        int existing; // -1: a new file
        QFileDevice::Permissions others;
    };
    const Case cases[] = {
        {022, -1, QFileDevice::ReadGroup | QFileDevice::ReadOther},
        {002, -1, QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther},
        {077, -1, {}},
        {022, 0640, QFileDevice::ReadGroup},
    };
    const mode_t before = ::umask(022);
    for (const Case& c : cases) {
        ::umask(c.umask);
        SCOPED_TRACE(QStringLiteral("umask %1, existing %2").arg(c.umask, 0, 8).arg(c.existing, 0, 8).toStdString());
        const QString file = Path(QStringLiteral("deling.htm"));
        QFile::remove(file);
        if (c.existing >= 0) {
            QFile old(file);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), mode_t(c.existing)), 0);
        }
        TScopedFakeInteraction user;
        GetExpressGridExport()->Export(&grid, true, efHTML, file);
        ExpectDone();
        const QFileDevice::Permissions all = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                             QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
        EXPECT_EQ(QFile::permissions(file) & all, c.others);
        EXPECT_TRUE(QFile::permissions(file) & QFileDevice::WriteOwner);
        for (TQivTaskWindow* w : ExportWindows())
            delete w;
    }
    ::umask(before);
}

// A failing export tells the user in its window and leaves nothing.
TEST_F(GridExport, AFailedExportIsShownInTheWindow)
{
    TScopedFakeInteraction user;
    user->AnswerButton(QivButton::OK);
    const QString file = Path(QStringLiteral("finnes/ikke.xlsx"));
    TQivTaskWindow* w = GetExpressGridExport()->Export(&grid, true, efXLSX, file);
    ASSERT_TRUE(WaitUntil([&] { return !w->Running(); }));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Feilet - Eksport"));
    ASSERT_EQ(user->Messages().size(), 1);
    EXPECT_EQ(user->Messages()[0].Type, mtError);
    EXPECT_TRUE(user->Messages()[0].Text.startsWith(QStringLiteral("Kan ikke skrive filen ") + file));
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
}

// A disk that fills up during an export: the user hears in Norwegian that the disk is full, of the
// file they chose (not of the hidden one the export writes first), and nothing is left on it.
TEST_F(GridExport, AFullDiskIsToldInNorwegianByTheChosenFile)
{
    QTemporaryDir disk;
    ASSERT_TRUE(disk.isValid());
    // A disk of its own, far too small for the rows.
    if (::mount("tmpfs", QFile::encodeName(disk.path()).constData(), "tmpfs", 0, "size=32k") != 0)
        GTEST_SKIP() << "a small disk needs the right to mount one (root): " << std::strerror(errno);
    const auto unmount = qScopeGuard([&] { ::umount2(QFile::encodeName(disk.path()).constData(), MNT_DETACH); });
    for (TQivExportFormat format : {efHTML, efXLSX}) {
        SCOPED_TRACE(int(format));
        const QString file = QDir(disk.path()).filePath(format == efHTML ? QStringLiteral("eksport.html")
                                                                          : QStringLiteral("eksport.xlsx"));
        auto source = QivCreateCursorExportSource(&grid, &session);
        try {
            QivExportRows(*source, format, file);
            ADD_FAILURE() << "the export went through";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Disken er full, så filen %1 kunne ikke skrives. Gjør plass på "
                                                  "disken, eller lagre filen et annet sted.")
                                       .arg(file));
        }
        EXPECT_TRUE(QDir(disk.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
    }
}

// The export reads nothing of the grid once it has started: the search form may close meanwhile,
// with its grid, its dataset and its connection, and the export still writes every row.
TEST_F(GridExport, TheExportGoesOnWhenTheGridGoes)
{
    for (bool gridMode : {true, false}) {
        SCOPED_TRACE(gridMode);
        auto slow = std::make_unique<SlowGrid>(0.01);
        if (!gridMode)
            QivExpressGrid_SetGroupingMode(&slow->grid, true);
        const QString file = Path(gridMode ? QStringLiteral("alle.xlsx") : QStringLiteral("lastet.xlsx"));
        TScopedFakeInteraction user;
        QPointer<TQivTaskWindow> w = GetExpressGridExport()->Export(&slow->grid, true, efXLSX, file);
        slow.reset();
        // Finished, the window goes and the status bar tells it.
        ASSERT_TRUE(WaitUntil([&] { return w.isNull(); }));
        EXPECT_EQ(fStatusBar.currentMessage(), QStringLiteral("Eksport ferdig: %1 rader skrevet").arg(kRows));
        const TXlsxSheet sheet = XlsxReadFirstSheet(file);
        ASSERT_TRUE(sheet.Ok) << sheet.Error.toStdString();
        ASSERT_EQ(sheet.Rows, kRows + 1);
        for (int i = 1; i <= kRows; i += 49)
            CheckXlsxRow(sheet, i, i);
        EXPECT_EQ(sheet.Media.size(), kRows / 4);
    }
}

} // namespace
