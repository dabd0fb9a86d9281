// Reports of the demo museum: catalogue, "Rapporter" menu entries, runs in the database over
// chosen photo cards, the stylesheet transform and the print preview and PDF.
#include "basis/F_QIV_HTMLPrint.h"
#include "basis/L1DOA.h"
#include "meta/QIV_MetaData.h"
#include "meta/QIV_MetaDataMenus.h"
#include "meta/QIV_Reports_Imp.h"
#include "platform/oracle/OracleSession.h"
#include "support/FakeInteraction.h"
#include "support/KolvaneTestDb.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QPrinter>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

int PdfPageCount(const QString& i_file)
{
    QFile f(i_file);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?!s)"));
    return int(QString::fromLatin1(f.readAll()).count(page));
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
    kort->Execute();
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
    EXPECT_EQ(html.count(QStringLiteral("page-break-after")), 2);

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
            e->Execute();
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
    endrer->Execute();
    EXPECT_TRUE(endrer->LastHTML().contains(QStringLiteral("Endret")));
    EXPECT_NE(KolvaneTest::AdminSelect(QStringLiteral("SELECT tittel FROM foto_solgran.fotoark WHERE fotoark_id = 1")),
              QStringLiteral("Endret"));

    // "Identitet" shows the implementation's text as it is.
    TQivReportAction* raa = find(QStringLiteral("Rå  [identitet, XHTML]  (markerte)"));
    ASSERT_TRUE(raa);
    raa->Execute();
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

} // namespace
