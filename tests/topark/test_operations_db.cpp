// The archive's two operations on documents, in the program logged on to the archive's
// application: registered with the operation system by the document package, run on a search
// form's selection, the case chosen when a document has several, and the documents of the case
// opened as a list in a search form.
#include "forms/SearchFormTestSupport.h"


#include "basis/QIV_Interaction.h"
#include "meta/QIV_MetaData_Operations_Imp.h"
#include "platform/common/QivTask.h"

#include <QHeaderView>
#include <QMenu>
#include <QTreeView>
#include "shell/QIVF_DMain.h"
#include "topark/QIV_SimpleQueryList.h"
#include "topark/U_Topark_Operasjoner.h"
#include "topark/U_ToparkVelgere.h"
#include "topark/widgets/V_Topark_DokumentInit.h"

namespace {

class ToparkOperations : public SearchFormTest {
protected:
    void SetUp() override
    {
        MainDataModuleTest::SetUp();
        QStringList arguments = ProgramArguments();
        arguments.last() = QStringLiteral("3"); // the archive's application
        ASSERT_TRUE(QivCreateMainDataModule(arguments));
        ASSERT_TRUE(QIVFdmMain && QIVFdmMain->StartupError().isEmpty());
        QivInstallStandardBrowseImplementation();
        package = V_Topark_DokumentInit_RegisterPackage(GetQivApplication());
    }
    void TearDown() override
    {
        package.reset();
        V_Topark_DokumentInit_UnRegisterPackage();
        SearchFormTest::TearDown();
    }
    QivRef<IQivOperation> Operation(const QString& AName)
    {
        return Controller()->MetaData()->GetOperationSystem()->GetAllOperations()->FindByName(
            QStringLiteral("TOPARK"), QStringLiteral("FYSISK_DOKUMENT"), AName);
    }
    // Runs the operation on the documents, as the search form hands them over.
    void Run(const QString& AName, const QStringList& ADokNr)
    {
        auto objects = TQivSimpleTableObjectIterator::Create();
        for (const QString& nr : ADokNr)
            objects->Add(Table(301), nr);
        QivRef<IQivOperation> op = Operation(AName);
        ASSERT_TRUE(op && op->GetHandler()) << AName.toStdString();
        op->GetHandler()->Execute(std::make_shared<TQivOperationArguments>(otRows, objects, objects));
    }
    // The form that opened last, after its search.
    TfrmObjektRedigering* Opened(const QList<TfrmObjektRedigering*>& ABefore)
    {
        for (TfrmObjektRedigering* form : Forms())
            if (!ABefore.contains(form)) {
                EXPECT_TRUE(WaitForSearch(form));
                return form;
            }
        return nullptr;
    }
    static QStringList Sorted(QStringList AIds)
    {
        std::sort(AIds.begin(), AIds.end());
        return AIds;
    }
    static QStringList DocumentsOfCase(int ASak)
    {
        return Sorted(KolvaneTest::AdminSelect(QStringLiteral("select string_agg(distinct l.fysisk_dokument_nr::text, ',') "
                                                              "from topark.sak_i_dokument s join topark.logisk_dokument l "
                                                              "on l.id = s.logisk_dokument_id where s.sak_id = %1")
                                                   .arg(ASak))
                          .split(u','));
    }
    QivRef<IQIVDynamicLoadPackage> package;
};

} // namespace

// The document search of the archive opens with the documents' default result layout: the columns
// an archivist finds a document by, each wide enough for its caption beside the filter button.
TEST_F(ToparkOperations, TheDocumentSearchShowsTheColumnsOfItsDefaultLayout)
{
    TfrmObjektRedigering* form = Open(301);
    ASSERT_TRUE(form);
    EXPECT_EQ(form->cboLayout->currentText(), QStringLiteral("Standard"));
    TQIV_dxInspectorTextRow* nummer = SearchRow(form, QStringLiteral("DOKNR"));
    ASSERT_TRUE(nummer);
    nummer->SetSearchText(QStringLiteral("10001..10010"));
    Search(form);
    EXPECT_EQ(Rows(form), 10);
    QAbstractItemModel* model = form->Grid1->Model();
    QTreeView* view = form->Grid1->View();
    QStringList captions;
    for (int c = 0; c < model->columnCount(); ++c)
        if (!view->isColumnHidden(c)) {
            const QString caption = model->headerData(c, Qt::Horizontal).toString();
            captions << caption;
            // the caption and the header's filter button beside it
            EXPECT_GE(view->columnWidth(c), view->header()->fontMetrics().horizontalAdvance(caption) + 24)
                << caption.toStdString();
        }
    EXPECT_EQ(captions, (QStringList{QStringLiteral("Dokumentnr"), QStringLiteral("Mappenavn"), QStringLiteral("Antall sider"),
                                     QStringLiteral("Skannet"), QStringLiteral("Registrert"), QStringLiteral("Avskjermet"),
                                     QStringLiteral("Merknad")}));
}

TEST_F(ToparkOperations, CountsDistinctDocumentsAndTheirPages)
{
    // 10001 has two scanned pages, 10002 three; a document given twice counts once; one without any
    // page count counts none.
    const QString none = KolvaneTest::AdminSelect(
        QStringLiteral("select min(doknr) from topark.fysisk_dokument d where antallsider is null "
                       "and not exists (select 1 from topark.dokumentside s where s.doknr = d.doknr)"));
    ASSERT_FALSE(none.isEmpty());
    // The pages are counted on the runner, in the window for long work.
    QString caption, message;
    bool onGuiThread = true;
    user->AnswerForms<TQivTaskWindowRequest>([&](TQivTaskWindowRequest& r) {
        caption = r.Caption;
        message = r.Message;
        TQivTask task = TQivTask::Start(nullptr, [&r, &onGuiThread](TQivTaskContext& ctx) {
            onGuiThread = QivOnGuiThread();
            r.Work(ctx);
        });
        task.Wait();
        r.Outcome = task.Outcome();
        return true;
    });
    Run(ToparkTellOperation, {QStringLiteral("10001"), QStringLiteral("10002"), QStringLiteral("10001"), none});
    EXPECT_EQ(caption, ToparkTellerCaption);
    EXPECT_EQ(message, ToparkTellerMessage.arg(3));
    EXPECT_FALSE(onGuiThread);
    EXPECT_EQ(messages().last(), QStringLiteral("Antall unike fysiske dokumenter: 3\r\n\r\nAntall sider på disse: 5"));

    // Stopped in the window: a silent end, no count.
    const int told = int(messages().size());
    user->AnswerForms<TQivTaskWindowRequest>([](TQivTaskWindowRequest& r) {
        r.Outcome.State = TQivTaskOutcome::tsStopped;
        r.Outcome.StopRequested = true;
        return true;
    });
    EXPECT_THROW(Run(ToparkTellOperation, {QStringLiteral("10001")}), EAbort);
    EXPECT_EQ(messages().size(), told);
    user->AnswerForms<TQivTaskWindowRequest>(nullptr);

    // An id that is no document number is refused before anything is counted or sent.
    for (const QString& operation : {ToparkTellOperation, ToparkVisDokumenterOperation})
        try {
            Run(operation, {QStringLiteral("10001 or 1=1")});
            ADD_FAILURE() << "not refused: " << operation.toStdString();
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), ToparkUgyldigDokNrText.arg(QStringLiteral("10001 or 1=1")));
        }
}

TEST_F(ToparkOperations, ShowsTheDocumentsOfTheCaseFromASearchFormsSelection)
{
    // The operation is offered on the rows of a search form of documents and runs on the marked row.
    TfrmObjektRedigering* form = nullptr;
    {
        const QList<TfrmObjektRedigering*> before = Forms();
        Controller()->BrowseList(TQivSimpleQueryDBList::CreateForCustomSQLQuery(
            301, QStringLiteral("select doknr from topark.fysisk_dokument where doknr in (10001, 10002, 10003)"),
            QStringLiteral("Utvalg")));
        form = Opened(before);
    }
    ASSERT_TRUE(form);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Utvalg"));
    QAction* marked = nullptr;
    QStringList captions;
    for (QAction* item : form->popmOperationsOnRows->actions()) {
        captions << item->text();
        if (item->text() == QStringLiteral("Vis dokumenter i samme sak"))
            marked = item;
    }
    ASSERT_TRUE(marked) << captions.join(u'|').toStdString();
    const QStringList ids = Ids(form);
    QTreeView* view = form->Grid1->View();
    view->selectionModel()->select(view->model()->index(int(ids.indexOf(QStringLiteral("10001"))), 0),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // 10001 belongs to case 6 alone, whose event is a restoration: no choice to make.
    const QList<TfrmObjektRedigering*> before = Forms();
    form->RunOperationOnRows(marked);
    TfrmObjektRedigering* list = Opened(before);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->windowTitle(), QStringLiteral("Dokumenter vedrørende sak 6  (Restaurering)"));
    EXPECT_EQ(Sorted(Ids(list)), DocumentsOfCase(6));
    EXPECT_TRUE(user->Forms().isEmpty());
}

TEST_F(ToparkOperations, ADocumentOfTwoCasesAsksWhichCase)
{
    // 10025 belongs to cases 3 and 6: the user picks the row of case 3, then cancels once.
    user->AnswerForm<TToparkVelgFraDatasettRequest>([](TToparkVelgFraDatasettRequest& r) {
        EXPECT_EQ(r.Title, QStringLiteral("Velg sak"));
        EXPECT_TRUE(r.DataSet->FindField(QStringLiteral("HENDELSE")));
        for (r.DataSet->First(); !r.DataSet->Eof(); r.DataSet->Next())
            if (r.DataSet->FieldByName(QStringLiteral("SAK_ID"))->AsInteger() == 3)
                return true;
        return false;
    });
    const QList<TfrmObjektRedigering*> before = Forms();
    Run(ToparkVisDokumenterOperation, {QStringLiteral("10025")});
    TfrmObjektRedigering* list = Opened(before);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->windowTitle(), QStringLiteral("Dokumenter vedrørende sak 3  (Fredning)"));
    EXPECT_EQ(Sorted(Ids(list)), DocumentsOfCase(3));

    user->AnswerForm<TToparkVelgFraDatasettRequest>([](TToparkVelgFraDatasettRequest&) { return false; });
    try {
        Run(ToparkVisDokumenterOperation, {QStringLiteral("10025")});
        FAIL() << "the choice was cancelled";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), ToparkValgAvSakAvbruttText);
    }
}

TEST_F(ToparkOperations, RefusalsOfShowingTheCasesDocuments)
{
    // A case without an event: the name ends with the case number.
    const QList<TfrmObjektRedigering*> before = Forms();
    Run(ToparkVisDokumenterOperation, {QStringLiteral("10010"), QStringLiteral("10001")});
    TfrmObjektRedigering* list = Opened(before);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->windowTitle(), QStringLiteral("Dokumenter vedrørende sak 15")) << "only the first document counts";

    const auto refused = [this](const QStringList& ADokNr, const QString& AText) {
        try {
            Run(ToparkVisDokumenterOperation, ADokNr);
            ADD_FAILURE() << "not refused: " << AText.toStdString();
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), AText);
        }
    };
    refused({}, ToparkDokumentIkkeValgtText);
    QIVFdmMain->OracleDBServices()->ExecSQL(QStringLiteral("insert into topark.fysisk_dokument (doknr) values (99301)"));
    refused({QStringLiteral("99301")}, ToparkFantIkkeSakerText);
    QIVFdmMain->OracleDBServices()->Rollback();

    // A document table without a schema name in the metadata is an internal error.
    TQivMetaData_Table table(QStringLiteral("FYSISK_DOKUMENT"), nullptr);
    try {
        ToparkVisDokumenterForSak(6, nullptr, &table);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("Behøver Skjemanavn i metabasen for tabellen:FYSISK_DOKUMENT")))
            << e.Message().toStdString();
        EXPECT_TRUE(e.Message().contains(QStringLiteral("VisDokumenterForSak")));
    }
}
