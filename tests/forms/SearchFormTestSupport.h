#pragma once
// What the search-form tests share: a saved list the test makes up, which records what the form
// asks of it; opening tables as the navigator does and waiting for a form's search; and a viewer
// of the photo card, linked in for the test, that records what its window does with it.
#include "FormsTestSupport.h"

#include "basis/QIV_DatasetThread.h"
#include "forms/widgets/F_Sokeskjema.h"
#include "forms/widgets/Fra_ObjectViewer.h"
#include "forms/widgets/QIV_ExpressGrid.h"
#include "forms/widgets/QIV_MetaData_ExpressGrid.h"
#include "forms/widgets/QIV_MetaData_ExpressInspector.h"
#include "forms/widgets/QIV_VerticalGrid.h"
#include "forms/widgets/Qiv_StandardBrowseImplementation.h"
#include "forms/widgets/Qiv_ViewerFrameClass.h"
#include "meta/QIV_MetaData.h"
#include "platform/common/QivException.h"
#include "shell/QIVF_UViewerDefinitions.h"
#include "contract/widgets/QIV_DynamicLoadViewers_Imp.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QTabWidget>
#include <QTreeWidget>
#include <QPointer>
#include <QStringList>

class TTestDBList : public TInterfacedObject, public IQivDBList {
public:
    TTestDBList(int ATableId, TQivDBListType AType, QString AName, QString AQuery, int AListId = 77)
        : fTableId(ATableId), fType(AType), fName(std::move(AName)), fQuery(std::move(AQuery)), fListId(AListId)
    {
    }
    QString GetComment() override { return QString(); }
    int GetListId() override { return fListId; }
    QString GetName() override { return fName; }
    QString GetQuery() override { return fQuery; }
    int GetTableId() override { return fTableId; }
    TQivDBListType GetListType() override { return fType; }
    bool GetWriteable() override { return true; }
    QivRef<IQivTableObjectIterator> CreateObjectIterator() override { return nullptr; }
    TOracleSQL GetObjectIDsSQLQuery() override { return TOracleSQL::Stored(fQuery); }
    void SetQuery(const QString& AQuery) override { fQuery = AQuery; }
    void RemoveObjects(int ATableId, const QStringList& AIDs) override
    {
        Calls << QStringLiteral("fjern %1: %2").arg(ATableId).arg(AIDs.join(u','));
    }
    void Add(int ATableId, const QStringList& AIDs, QStringList& AAdded) override
    {
        Calls << QStringLiteral("legg til %1: %2").arg(ATableId).arg(AIDs.join(u','));
        AAdded = AIDs;
    }
    // Saves made as tasks are the real lists' affair: the tests save into those.
    TQivDBListSave SaveObjects(int, const QStringList&) override { return {}; }
    TQivDBListSave SaveQuery(const QString&) override { return {}; }

    QStringList Calls;

private:
    int fTableId;
    TQivDBListType fType;
    QString fName;
    QString fQuery;
    int fListId;
};

// The search row of a field on the table node reached from the root through the tables with these
// ids (none: the root table's own field); null when the search layout shown has none.
inline TQIV_dxInspectorTextRow* SearchRow(TfrmObjektRedigering* AForm, const QString& AField,
                                          const QList<int>& APath = {})
{
    for (TQivVerticalGridRow* r : AForm->cxInspector->AllRows()) {
        auto* row = dynamic_cast<TQIV_dxInspectorTextRow*>(r);
        if (!row || !row->NodeField() ||
            row->NodeField()->GetField()->FieldName().compare(AField, Qt::CaseInsensitive) != 0)
            continue;
        QList<int> path;
        for (QivRef<IQivTableNode> node = row->NodeField()->GetTableNode(); node && node->GetPrevNode();
             node = node->GetPrevNode())
            path.prepend(node->GetTable()->ID());
        if (path == APath)
            return row;
    }
    return nullptr;
}

// Search forms opened through the standard browse implementation, as the navigator opens them.
class SearchFormTest : public FormsTest {
protected:
    void SetUp() override
    {
        FormsTest::SetUp();
        QivInstallStandardBrowseImplementation();
    }
    void TearDown() override
    {
        for (TfrmObjektRedigering* form : Forms()) {
            // A search that still runs when a check failed ends before its form goes.
            if (form->Searching()) {
                form->TerminateQuery();
                WaitForSearch(form);
            }
            delete form;
        }
        Flush();
        QivRemoveStandardBrowseImplementation();
        FormsTest::TearDown();
    }
    static QList<TfrmObjektRedigering*> Forms()
    {
        QList<TfrmObjektRedigering*> forms;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* form = qobject_cast<TfrmObjektRedigering*>(w))
                forms << form;
        return forms;
    }
    // Opens the table as the navigator does and answers the form that opened (null when none).
    TfrmObjektRedigering* Open(int ATableId, QivRef<IQivBrowseTableArguments>* AArguments = nullptr)
    {
        const QList<TfrmObjektRedigering*> before = Forms();
        auto arguments = std::make_shared<TQivBrowseTableArguments>(Table(ATableId), nullptr);
        Controller()->BrowseTable(arguments);
        if (AArguments)
            *AArguments = arguments;
        for (TfrmObjektRedigering* form : Forms())
            if (!before.contains(form))
                return form;
        return nullptr;
    }
    // Lets events run until the condition holds (at most a minute).
    static bool WaitUntil(const std::function<bool()>& ACondition, int AMsecs = 60000)
    {
        QElapsedTimer t;
        t.start();
        while (!ACondition() && t.elapsed() < AMsecs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return ACondition();
    }
    // Waits until the form's search has ended and its completion has run.
    static bool WaitForSearch(TfrmObjektRedigering* AForm)
    {
        QPointer<TfrmObjektRedigering> form = AForm;
        return WaitUntil([form] { return !form || !form->Searching(); });
    }
    // Runs the standard search (F5) and waits for it.
    static void Search(TfrmObjektRedigering* AForm)
    {
        AForm->acExecuteSearch->trigger();
        ASSERT_TRUE(WaitForSearch(AForm));
    }
    static int Rows(TfrmObjektRedigering* AForm)
    {
        TQivGridModel* model = AForm->Grid1->Model();
        while (model->canFetchMore(QModelIndex()))
            model->fetchMore(QModelIndex());
        return model->rowCount();
    }
    // The key values of every row, in order.
    static QStringList Ids(TfrmObjektRedigering* AForm)
    {
        QStringList ids;
        TOracleDataSet* ds = AForm->OracleDataSet1;
        const int key = ds->FieldByName(AForm->GetCurrentTable()->PrimaryKeyFieldName())->Index();
        for (int row = 0; row < Rows(AForm); ++row)
            ids << ds->FieldValue(row, key).toString();
        return ids;
    }
};

// What the hosted viewers saw, kept beyond their lives.
struct THostedLog {
    int Inits = 0;
    int Detaches = 0;
    int Destroyed = 0;
    // At its destruction: whether the viewer was detached and its session still stood.
    bool DetachedAtDestroy = false;
    bool SessionAtDestroy = false;
    QStringList Viewed;
    // Objects asked for while a search ran on the viewer's session.
    int ViewedWhileSearching = 0;
    bool Refuse = false;
    bool RefuseVisible = false;
    bool FailInit = false;
    int DefaultHeight = 150;
};
inline THostedLog gLog;

class THostedViewer : public TQivObjectViewerFrame {
    Q_OBJECT
public:
    THostedViewer(QObject* AOwner, TQIV_MetaController* AController, int ATableId)
        : TQivObjectViewerFrame(AOwner, AController, ATableId)
    {
        resize(400, gLog.DefaultHeight);
    }
    ~THostedViewer() override
    {
        ++gLog.Destroyed;
        gLog.DetachedAtDestroy = GetBrowser() == nullptr;
        gLog.SessionAtDestroy = !fSession.isNull();
    }
    void Init(const QivRef<IQivViewerInitArguments>&) override
    {
        ++gLog.Inits;
        if (gLog.FailInit)
            throw Exception(QStringLiteral("Init feilet"));
        fSession = Supports<IQivOracleDOADBServices>(GetDBServices())->GetSession();
    }
    void SetBrowser(const QivRef<IQIVObjectViewerBrowser>& ABrowser) override
    {
        if (!ABrowser && GetBrowser())
            ++gLog.Detaches;
        TQivObjectViewerFrame::SetBrowser(ABrowser);
    }
    void ViewObject(const QString& i_id, const QivRef<IQIVObjectViewerArgument>&) override
    {
        if (fSession && QivSessionHasDataSetThread(fSession))
            ++gLog.ViewedWhileSearching;
        gLog.Viewed << i_id;
    }
    void ParentWindowClosing(TCloseAction& Action) override
    {
        if (gLog.Refuse)
            Action = caNone;
    }
    void BeforeVisible(bool& AllowChange) override { AllowChange = !gLog.RefuseVisible; }

private:
    QPointer<TOracleSession> fSession;
};

inline const TQivViewerFrameClass HostedViewerClass = QivViewerFrameClass<THostedViewer>();

inline TQivPackageUnit& HostedUnit()
{
    static TQivPackageUnit unit([](IQivDynamicLoadPackageEx& APackage) { APackage.AddViewer(&HostedViewerClass); });
    return unit;
}

// Search forms of the photo card with the hosted viewer as the card's viewer.
class ViewerHostTest : public SearchFormTest {
protected:
    void SetUp() override
    {
        SearchFormTest::SetUp();
        gLog = THostedLog();
        KolvaneTest::AdminExec(QStringLiteral(
            "INSERT INTO qiv_metadata.app__tabell_viewer (tabell_id, viewer_id, pakke_id, prioritet) "
            "VALUES (101, 'THostedViewer', 'QIVSKJEMATEST.BPL', 0) ON CONFLICT DO NOTHING"));
        QivAddLinkedPackage(QStringLiteral("QIVSkjemaTest.bpl"), [](const QivRef<IQIVApplication>& AnApplication) {
            return HostedUnit().RegisterPackage(AnApplication);
        });
        QIVFdmMain->ReloadViewers();
    }
    void TearDown() override
    {
        SearchFormTest::TearDown();
        QivRemoveLinkedPackage(QStringLiteral("QIVSkjemaTest.bpl"));
    }
    static THostedViewer* Hosted(TfrmObjektRedigering* AForm)
    {
        return AForm && AForm->ObjectViewer() ? dynamic_cast<THostedViewer*>(AForm->ObjectViewer()->GetControl())
                                              : nullptr;
    }
};
