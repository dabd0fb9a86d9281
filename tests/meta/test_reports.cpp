// Reports of the demo museum: catalogue, "Rapporter" menu entries, runs in the database over
// chosen photo cards, the stylesheet transform and the print preview and PDF, and runs over a
// large result as jobs that leave the GUI thread free and can be stopped.
#include "basis/widgets/F_QIV_HTMLPrint.h"
#include "basis/L1DOA.h"
#include "basis/QIV_DOABasis.h"
#include "meta/QIV_MetaData.h"
#include "meta/widgets/QIV_MetaDataMenus.h"
#include "meta/QIV_Reports_Imp.h"
#include "platform/oracle/OracleDataSet.h"
#include "platform/oracle/OracleSession.h"
#include "support/FakeInteraction.h"
#include "support/KolvaneTestDb.h"
#include "support/TimeLimits.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QPrinter>
#include <QAbstractTextDocumentLayout>
#include <QRegularExpression>
#include <QTextDocument>
#include <QTextFrame>
#include <QTimer>
#include <gtest/gtest.h>

#include <optional>

namespace {

int PdfPageCount(const QString& i_file)
{
    QFile f(i_file);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?!s)"));
    return int(QString::fromLatin1(f.readAll()).count(page));
}

// The pages of each heading and of the table after it, the document laid out in pages the way
// printing lays it out.
QList<std::pair<int, int>> HeadingAndTablePages(const QString& i_html)
{
    QTextDocument doc;
    doc.setHtml(i_html);
    doc.setPageSize(QSizeF(700, 1000));
    QAbstractTextDocumentLayout* layout = doc.documentLayout();
    const auto page = [&](qreal y) { return int(y / doc.pageSize().height()); };
    QList<std::pair<int, int>> pages;
    int heading = -1;
    for (QTextFrame::iterator it = doc.rootFrame()->begin(); !it.atEnd(); ++it) {
        if (it.currentFrame() && heading >= 0) {
            pages << std::pair{heading, page(layout->frameBoundingRect(it.currentFrame()).top())};
            heading = -1;
        } else if (it.currentBlock().isValid() && it.currentBlock().blockFormat().headingLevel() > 0) {
            heading = page(layout->blockBoundingRect(it.currentBlock()).top());
        }
    }
    return pages;
}

class TIdProvider : public TInterfacedObject, public IQivTableObjectIteratorProvider {
public:
    TIdProvider(TQivMetaData_Table* i_table, const QStringList& i_marked, const QStringList& i_all)
        : fTable(i_table), fMarked(i_marked), fAll(i_all) {}
    QivRef<IQivTableObjectIterator> GetObjectIterator(bool i_allRows) override
    {
        auto it = TQivSimpleTableObjectIterator::Create();
        for (const QString& id : i_allRows ? fAll : fMarked)
            it->Add(fTable, id);
        return it;
    }

private:
    TQivMetaData_Table* fTable;
    QStringList fMarked, fAll;
};

// A view whose result is a dataset with its first rows fetched: all rows come as the iterator
// that reads the dataset's query itself.
class TResultProvider : public TInterfacedObject, public IQivTableObjectIteratorProvider {
public:
    TResultProvider(TOracleDataSet* i_result, TQivMetaData_Table* i_table) : fResult(i_result), fTable(i_table) {}
    QivRef<IQivTableObjectIterator> GetObjectIterator(bool) override
    {
        return std::make_shared<TQivQueryTableObjectIterator>(fResult, fTable);
    }

private:
    TOracleDataSet* fResult;
    TQivMetaData_Table* fTable;
};

class ReportsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Test reports beside the demo's: one that changes data before writing, one in an
        // unsupported format, one shown as written ("Identitet"), one with a stylesheet the
        // database lacks.
        KolvaneTest::AdminExec(QStringLiteral(
            "INSERT INTO qiv_metadata.rapport__format (formatnavn, sorteringsnr) VALUES ('PDF', 5) ON CONFLICT DO NOTHING;"
            "INSERT INTO qiv_metadata.rapport__rapport (rapportnavn, tittel, implementasjon) VALUES "
            " ('ENDRER', 'Endrer', 'begin update foto_solgran.fotoark set tittel = ''Endret'' where fotoark_id = 1;"
            "   foto_solgran_pakke.fotokort_rapport([%objektidliste%], [%RESULTATOBJEKT%]); end;'),"
            " ('RAA', 'Rå', 'begin foto_solgran_pakke.fotokort_rapport([%ObjektIDListe%], [%Resultatobjekt%]); end;')"
            " ON CONFLICT DO NOTHING;"
            "INSERT INTO qiv_metadata.rapport__rapport_objekttype (rapportnavn, tabell_id) VALUES ('ENDRER', 102), ('RAA', 102)"
            " ON CONFLICT DO NOTHING;"
            "INSERT INTO qiv_metadata.rapport__rapport_med_format (rapportnavn, formatnavn, stylesheetnavn) VALUES"
            " ('ENDRER', 'XHTML', 'FOTOKORT_STANDARD'), ('ENDRER', 'PDF', 'FOTOKORT_STANDARD'),"
            " ('RAA', 'XHTML', 'identitet'), ('RAA', 'PDF', 'MANGLER') ON CONFLICT DO NOTHING;"));
    }

    void SetUp() override
    {
        for (auto kind : kinds) {
            saved.append(QivMetaDataExtension(kind));
            QivRegisterMetaDataExtension(kind, nullptr);
        }
        QivRegisterReportsWithMetaData();
        const auto logon = KolvaneTest::MainUser();
        auto* s = new TOracleSession;
        s->SetLogonUsername(logon.user);
        s->SetLogonPassword(logon.password);
        s->SetLogonDatabase(logon.database);
        s->LogOn();
        connection = std::make_shared<TQIVDatabaseConnection>(s, true);
        model = TQIVMetaData::Create();
        model->BuildFromDatabaseConnection(connection, 1);
        fotoark = model->FindTableByID(101);
        gjenstand = model->FindTableByID(102);
        ASSERT_TRUE(fotoark && gjenstand);
        form = TfrmHTMLPrint::KanskjeLagForm();
        form->Printer()->setPageOrientation(QPageLayout::Portrait);
        user->AnswerForms<TQivPrintPreviewRequest>([this](TQivPrintPreviewRequest& r) {
            ++previews;
            orientation = r.Printer->pageLayout().orientation();
            margin = form->PrintMarginTop();
            return false;
        });
    }

    void TearDown() override
    {
        for (int i = 0; i < saved.size(); ++i)
            QivRegisterMetaDataExtension(kinds[i], saved.at(i));
    }

    // Runs the entry as its menu item does and waits until the outcome has been shown.
    void Run(TQivReportAction* i_entry)
    {
        bool ended = false;
        QMetaObject::Connection c = QObject::connect(i_entry, &TQivReportAction::Ended, [&] { ended = true; });
        i_entry->Execute();
        EXPECT_TRUE(KolvaneTest::WaitUntil([&] { return ended; })) << i_entry->text().toStdString();
        QObject::disconnect(c);
    }

    // The menu entries of the table, marked rows first.
    QList<TQivReportAction*> Entries(TQivMetaData_Table* i_table, QMenu& i_menu, const QStringList& i_marked,
                                     const QStringList& i_all = {})
    {
        QivBuildReportMenu(i_table->Reports(), &i_menu, std::make_shared<TIdProvider>(i_table, i_marked, i_all));
        QList<TQivReportAction*> list;
        for (QAction* a : i_menu.actions())
            if (auto* r = qobject_cast<TQivReportAction*>(a))
                list << r;
        return list;
    }

    const TQivMetaDataExtensionKind kinds[4] = {mekOperations, mekGraphicSymbols, mekTreeViewNodeTypes, mekReports};
    QList<QivRef<IQivMetaDataExtension>> saved;
    QivRef<TQIVDatabaseConnection> connection;
    QivRef<TQIVMetaData> model;
    TQivMetaData_Table* fotoark = nullptr;
    TQivMetaData_Table* gjenstand = nullptr;
    TfrmHTMLPrint* form = nullptr;
    TScopedFakeInteraction user;
    int previews = 0;
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    double margin = 0;
};

TEST_F(ReportsTest, CatalogueAndMenuEntries)
{
    auto reports = fotoark->Reports();
    ASSERT_TRUE(reports);
    ASSERT_EQ(reports->Count(), 2);
    EXPECT_EQ(fotoark->Reports(), reports) << "loaded once and kept";

    QMenu menu;
    menu.menuAction()->setVisible(false);
    auto entries = Entries(fotoark, menu, {QStringLiteral("1")});
    EXPECT_TRUE(menu.menuAction()->isVisible());
    ASSERT_EQ(menu.actions().size(), 5);
    EXPECT_TRUE(menu.actions().at(2)->isSeparator());
    QStringList captions;
    for (auto* e : entries)
        captions << e->text();
    QStringList expected{QStringLiteral("Fotokort  [Fotokort, XHTML]  (markerte)"),
                         QStringLiteral("Fotoliste  [Fotoliste (liggende), XHTML]  (markerte)"),
                         QStringLiteral("Fotokort  [Fotokort, XHTML]  (alle)"),
                         QStringLiteral("Fotoliste  [Fotoliste (liggende), XHTML]  (alle)")};
    captions.sort();
    expected.sort();
    EXPECT_EQ(captions, expected);
    auto* cache = dynamic_cast<TQivReportStylesheets*>(model->GetReports()->GetStylesheets().get());
    ASSERT_TRUE(cache);
    EXPECT_EQ(cache->DatabaseLookups(), 2) << "each stylesheet is read once";
    EXPECT_FALSE(cache->FindStylesheet(QStringLiteral("finnes_ikke")));
    EXPECT_FALSE(cache->FindStylesheet(QStringLiteral("FINNES_IKKE")));
    EXPECT_EQ(cache->DatabaseLookups(), 3) << "an unknown name is asked once too";

    // A table without reports leaves its menu alone.
    QMenu none;
    none.menuAction()->setVisible(false);
    Entries(model->FindTableByID(103), none, {});
    EXPECT_FALSE(none.menuAction()->isVisible());
    EXPECT_TRUE(none.actions().isEmpty());

    // Entries with a stylesheet the database lacks show its name.
    QMenu test;
    QStringList testCaptions;
    for (auto* e : Entries(gjenstand, test, {}))
        testCaptions << e->text();
    EXPECT_TRUE(testCaptions.contains(QStringLiteral("Rå  [MANGLER, PDF]  (markerte)")));
    EXPECT_TRUE(testCaptions.contains(QStringLiteral("Rå  [identitet, XHTML]  (alle)")));
}

TEST_F(ReportsTest, PhotoCardsOverThreeIdsArePreviewedAndPrinted)
{
    QMenu menu;
    auto entries = Entries(fotoark, menu, {QStringLiteral("3"), QStringLiteral("1"), QStringLiteral("2")});
    TQivReportAction* kort = nullptr;
    for (auto* e : entries)
        if (e->text() == QLatin1String("Fotokort  [Fotokort, XHTML]  (markerte)"))
            kort = e;
    ASSERT_TRUE(kort);
    Run(kort);
    EXPECT_EQ(previews, 1);
    EXPECT_EQ(orientation, QPageLayout::Portrait);
    EXPECT_DOUBLE_EQ(margin, 0.5);
    const QString html = kort->LastHTML();
    // One card per id, in the order given, with the database's texts.
    int at3 = html.indexOf(QStringLiteral("Fotokort 3")), at1 = html.indexOf(QStringLiteral("Fotokort 1<")),
        at2 = html.indexOf(QStringLiteral("Fotokort 2<"));
    EXPECT_TRUE(at3 >= 0 && at3 < at1 && at1 < at2) << html.toStdString();
    for (int id : {1, 2, 3}) {
        QString title = KolvaneTest::AdminSelect(
            QStringLiteral("SELECT tittel FROM foto_solgran.fotoark WHERE fotoark_id = %1").arg(id));
        EXPECT_TRUE(html.contains(title.toHtmlEscaped())) << title.toStdString();
    }
    EXPECT_TRUE(html.contains(QStringLiteral("<th align=\"left\" width=\"25%\">Tittel</th>")));
    // Each card on a page of its own, its heading on the page of its table.
    EXPECT_EQ(HeadingAndTablePages(html), (QList<std::pair<int, int>>{{0, 0}, {1, 1}, {2, 2}}));

    QivRef<IQivHTMLPrintArgs> args;
    QivHTMLPrint_CreateArgs(args);
    args->SetHTML(html);
    QivHTMLPrint_Print(args);
    const QString pdf = TfrmHTMLPrint::Existing()->LastOutputFile();
    ASSERT_FALSE(pdf.isEmpty());
    EXPECT_EQ(PdfPageCount(pdf), 3);
    QFile::remove(pdf);

    // The list over all rows: landscape, with the table's name from its id.
    QMenu all;
    for (auto* e : Entries(fotoark, all, {}, {QStringLiteral("5"), QStringLiteral("6")}))
        if (e->text() == QLatin1String("Fotoliste  [Fotoliste (liggende), XHTML]  (alle)"))
            Run(e);
    EXPECT_EQ(previews, 2);
    EXPECT_EQ(orientation, QPageLayout::Landscape);
    EXPECT_EQ(form->Printer()->pageLayout().orientation(), QPageLayout::Portrait) << "restored after the preview";
}

TEST_F(ReportsTest, RunIsRolledBackAndFormatsChecked)
{
    QMenu menu;
    auto entries = Entries(gjenstand, menu, {QStringLiteral("1")});
    auto find = [&](const QString& caption) -> TQivReportAction* {
        for (auto* e : entries)
            if (e->text() == caption)
                return e;
        return nullptr;
    };
    // Lower- and upper-case placeholders; the update is seen by the report and then undone.
    TQivReportAction* endrer = find(QStringLiteral("Endrer  [Fotokort, XHTML]  (markerte)"));
    ASSERT_TRUE(endrer);
    Run(endrer);
    EXPECT_TRUE(endrer->LastHTML().contains(QStringLiteral("Endret")));
    EXPECT_NE(KolvaneTest::AdminSelect(QStringLiteral("SELECT tittel FROM foto_solgran.fotoark WHERE fotoark_id = 1")),
              QStringLiteral("Endret"));

    // "Identitet" shows the implementation's text as it is.
    TQivReportAction* raa = find(QStringLiteral("Rå  [identitet, XHTML]  (markerte)"));
    ASSERT_TRUE(raa);
    Run(raa);
    EXPECT_TRUE(raa->LastHTML().startsWith(QStringLiteral("<fotokortrapport antall=\"1\"><kort id=\"1\">")))
        << raa->LastHTML().toStdString();

    // An unsupported format is refused before anything runs.
    const int before = previews;
    try {
        find(QStringLiteral("Endrer  [Fotokort, PDF]  (markerte)"))->Execute();
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Rapportsystemet er ikke ferdig i denne versjonen av applikasjonen, "
                                              "formatet: PDF er ennå ikke støttet. Muligens hjelper det å oppgradere "
                                              "til nyere versjon av applikasjonen."));
    }
    EXPECT_EQ(previews, before);

    // A stylesheet the database lacks.
    TLOBLocator lob(nullptr, otCLOB);
    lob.SetString(QStringLiteral("<a/>"));
    try {
        QivTransformWithStylesheet(&lob, QStringLiteral("MANGLER"));
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Intern feil, fant ikke stylesheet for denne rapporten: MANGLER"));
    }
    EXPECT_EQ(QivTransformWithStylesheet(&lob, QStringLiteral("IDENTITET")), QStringLiteral("<a/>"));
}

// A report over every row of a large result runs as a job of the user's: the ids are read where
// the report runs, not from the view's rows on the GUI thread, the GUI thread goes on while the
// report's statement waits, and the preview opens when the report is done.
TEST_F(ReportsTest, AReportOverAWholeResultRunsAsAJobWithTheGuiThreadFree)
{
    auto services = std::dynamic_pointer_cast<IQivOracleDOADBServices>(fotoark->DBServices());
    ASSERT_TRUE(services);
    TOracleDataSet result;
    result.SetSession(services->GetSession());
    result.QueryAllRecords = false;
    result.SetSQL(QStringLiteral("SELECT fotoark_id, tittel FROM foto_solgran.fotoark ORDER BY fotoark_id DESC"));
    result.Open();
    const int fetched = result.RecordCount();
    ASSERT_LT(fetched, 3000);

    QMenu menu;
    QivBuildReportMenu(fotoark->Reports(), &menu, std::make_shared<TResultProvider>(&result, fotoark));
    TQivReportAction* liste = nullptr;
    for (QAction* a : menu.actions())
        if (a->text() == QLatin1String("Fotoliste  [Fotoliste (liggende), XHTML]  (alle)"))
            liste = qobject_cast<TQivReportAction*>(a);
    ASSERT_TRUE(liste);
    bool ended = false;
    QObject::connect(liste, &TQivReportAction::Ended, [&] { ended = true; });
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(5);

    // The report reads the cards' places, which another session holds.
    std::optional<KolvaneTest::TableLock> lock(std::in_place, QStringLiteral("foto_solgran.fotoark_sted"));
    TQivTask job = liste->Execute();
    ASSERT_TRUE(KolvaneTest::WaitUntil([&] { return lock->Awaited(); }));
    const int before = ticks;
    ASSERT_TRUE(KolvaneTest::WaitUntil([&] { return ticks >= before + 5; }));
    EXPECT_TRUE(job.Running()) << "the timer fired while the report's statement waited";
    EXPECT_FALSE(ended);
    EXPECT_EQ(job.Caption(), QStringLiteral("Rapport: Fotoliste"));
    EXPECT_TRUE(QivRunningJobs()->Jobs().contains(job));
    EXPECT_EQ(result.RecordCount(), fetched) << "the view's rows were not walked";
    EXPECT_EQ(result.RecNo(), 0);

    // The server writes and transforms three thousand cards, and the preview lays them out.
    lock.reset();
    ASSERT_TRUE(KolvaneTest::WaitUntil([&] { return ended; }, 120000));
    EXPECT_EQ(previews, 1);
    EXPECT_EQ(orientation, QPageLayout::Landscape);
    const QString html = liste->LastHTML();
    EXPECT_TRUE(html.contains(QStringLiteral("Fotokort: 3000 objekter"))) << html.left(300).toStdString();
    const int first = html.indexOf(QStringLiteral("<td>3000</td>")), last = html.indexOf(QStringLiteral("<td>1</td>"));
    EXPECT_TRUE(first >= 0 && first < last) << "in the result's order";
    EXPECT_TRUE(KolvaneTest::WaitUntil([&] { return !QivRunningJobs()->Jobs().contains(job); }));
}

// A run stopped while its statement waits ends silently: no preview, no message, nothing kept.
TEST_F(ReportsTest, AStoppedReportShowsNothing)
{
    QMenu menu;
    TQivReportAction* endrer = nullptr;
    for (auto* e : Entries(gjenstand, menu, {QStringLiteral("1")}))
        if (e->text() == QLatin1String("Endrer  [Fotokort, XHTML]  (markerte)"))
            endrer = e;
    ASSERT_TRUE(endrer);
    bool ended = false;
    QObject::connect(endrer, &TQivReportAction::Ended, [&] { ended = true; });
    TQivTask job;
    {
        // Its update waits for the card that another session holds.
        KolvaneTest::TableLock lock(QStringLiteral("foto_solgran.fotoark"));
        job = endrer->Execute();
        ASSERT_TRUE(KolvaneTest::WaitUntil([&] { return lock.Awaited(); }));
        job.Cancel();
        ASSERT_TRUE(KolvaneTest::WaitUntil([&] { return ended; }));
    }
    EXPECT_EQ(job.Outcome().State, TQivTaskOutcome::tsStopped);
    EXPECT_EQ(previews, 0);
    EXPECT_TRUE(user->Messages().isEmpty());
    EXPECT_TRUE(endrer->LastHTML().isEmpty());
    EXPECT_NE(KolvaneTest::AdminSelect(QStringLiteral("SELECT tittel FROM foto_solgran.fotoark WHERE fotoark_id = 1")),
              QStringLiteral("Endret"));
}

} // namespace
