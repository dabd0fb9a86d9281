// Viewers built on the viewer bases in a package of their own: a shared library loaded at run
// time makes them through the viewer factory by table, and they keep the contract across the
// library's border (names, attaching, steps through the browser, the dummy browser). The common
// viewer package is linked into the program and registered at start-up.
#include "FormsTestSupport.h"

#include "forms/widgets/Fra_ObjectViewer.h"
#include "forms/Qiv_MultiObjectViewer.h"
#include "forms/widgets/Qiv_ViewerFrameClass.h"
#include "shell/widgets/QIVF_Startup.h"
#include "shell/QIVF_UViewerDefinitions.h"
#include "shell/widgets/QIVP_StaticLinkQIVFellesViewer.h"
#include "contract/QIV_Application.h"
#include "shell/widgets/U_ViewFellesInit.h"

#include <QPointer>
#include <QWidget>

namespace {

const QString PackagePath = QStringLiteral(QIV_TEST_FORMS_PACKAGE_PATH);
const QString PackageId = QStringLiteral("QIVTESTFORMSPAKKE.BPL");

class PackageViewersTest : public FormsTest {
protected:
    void SetUp() override
    {
        FormsTest::SetUp();
        KolvaneTest::AdminExec(QStringLiteral(
            "INSERT INTO qiv_metadata.app__tabell_viewer (tabell_id, viewer_id, pakke_id, prioritet) VALUES "
            "(103, 'TQivTestKortViewer', 'QIVTESTFORMSPAKKE.BPL', 0), "
            "(111, 'TQivTestRedigerViewer', 'QIVTESTFORMSPAKKE.BPL', 0) ON CONFLICT DO NOTHING"));
        QIVFdmMain->ReloadViewers();
        QivLoadPackageFile(PackageId, PackagePath);
    }
    void TearDown() override
    {
        // The package's code goes with it: its frames go first.
        for (const QPointer<QWidget>& control : made)
            delete control.data();
        QivFreeMultiObjectViewerDummyBrowser();
        FormsTest::TearDown();
        QivForgetPackageFiles();
    }
    QivRef<IQIVObjectViewer> Viewer(int ATableId)
    {
        QivRef<IQIVObjectViewer> viewer = QIVFdmMain->CreateViewer(QIVFdmMain, QIVFdmMain->MetaController(), ATableId,
                                                                   QString());
        if (viewer)
            made << viewer->GetControl();
        return viewer;
    }
    static QString ClassOf(const QivRef<IQIVObjectViewer>& AViewer)
    {
        return AViewer ? QString::fromLatin1(AViewer->GetControl()->metaObject()->className()) : QString();
    }
    QList<QPointer<QWidget>> made;
};

} // namespace

TEST_F(PackageViewersTest, TheFactoryMakesThePackagesViewersByTable)
{
    QivRef<IQIVObjectViewer> first = Viewer(103);
    QivRef<IQIVObjectViewer> second = Viewer(103);
    QivRef<IQIVObjectViewer> editing = Viewer(111);
    ASSERT_TRUE(first && second && editing);
    EXPECT_EQ(ClassOf(first), QStringLiteral("TQivTestKortViewer"));
    EXPECT_EQ(ClassOf(editing), QStringLiteral("TQivTestRedigerViewer"));
    // Two viewers of one class and one owner get different names.
    const QString a = first->GetControl()->objectName();
    const QString b = second->GetControl()->objectName();
    EXPECT_TRUE(a.startsWith(QStringLiteral("QivTestKortViewer"))) << a.toStdString();
    EXPECT_TRUE(b.startsWith(QStringLiteral("QivTestKortViewer"))) << b.toStdString();
    EXPECT_NE(a, b);
    EXPECT_EQ(first->GetControl()->parentWidget(), nullptr) << "owned by the data module, docked by nobody yet";
    // The editable base answers its extension across the border.
    auto extended = Supports<IQIVObjectViewerEx>(editing);
    ASSERT_TRUE(extended);
    EXPECT_TRUE(extended->GetObjectId().isEmpty());
    EXPECT_TRUE(Supports<IQIVObjectViewer_VisibleAndInvisibleEvents>(first));

    // The GUI controller's requests reach the same factory.
    QivRef<IQIVObjectViewer> fromGui = Controller()->CreateViewerFor(Table(111), vsViewingNothing);
    ASSERT_TRUE(fromGui);
    made << fromGui->GetControl();
    EXPECT_EQ(ClassOf(fromGui), QStringLiteral("TQivTestRedigerViewer"));
    EXPECT_FALSE(Controller()->CreateViewerFor(Table(104), vsViewingNothing)) << "a table without viewer";
}

TEST_F(PackageViewersTest, AttachedViewersStepThroughTheirBrowser)
{
    QivRef<IQIVObjectViewer> viewer = Viewer(103);
    ASSERT_TRUE(viewer);
    QWidget* frame = viewer->GetControl();
    auto services = NewServices();
    auto browser = std::make_shared<TRecordingBrowser>(services);
    viewer->SetBrowser(browser);
    EXPECT_EQ(frame->property("inits").toInt(), 1);
    EXPECT_EQ(viewer->GetBrowser(), browser);
    EXPECT_TRUE(viewer->GotoNextObject());
    EXPECT_TRUE(viewer->GotoPreviousObject());
    EXPECT_EQ(browser->Steps, (QStringList{QStringLiteral("neste"), QStringLiteral("forrige")}));
    viewer->ViewObject(QStringLiteral("5"), nullptr);
    EXPECT_EQ(frame->property("objekt").toString(), QStringLiteral("5"));

    // The editable viewer gets the browser's session and loads what it is asked to show.
    QivRef<IQIVObjectViewer> editing = Viewer(111);
    editing->SetBrowser(browser);
    editing->ViewObject(QStringLiteral("3"), nullptr);
    EXPECT_EQ(editing->GetControl()->property("lastet").toStringList(), QStringList{QStringLiteral("3")});
    EXPECT_EQ(Supports<IQIVObjectViewerEx>(editing)->GetObjectId(), QStringLiteral("3"));

    // A viewer given the dummy browser tells the user there is none to step through.
    QivCreateMultiObjectViewerDummyBrowser();
    viewer->SetBrowser(QivMultiObjectViewerDummyBrowser());
    EXPECT_EQ(frame->property("inits").toInt(), 2);
    user->Clear();
    EXPECT_FALSE(viewer->GotoNextObject());
    EXPECT_EQ(messages(), QStringList{QStringLiteral("Ingen \"Browser\" definert")});

    viewer->SetBrowser(nullptr);
    editing->SetBrowser(nullptr);
    EXPECT_EQ(browser.use_count(), 1);
}

// The program links the common viewer package in and registers it at start-up under its file
// name; linking it again changes nothing. It has no viewer yet: the tables registered for the
// object HTML view get none until that view joins it.
TEST_F(MainDataModuleTest, CommonViewerPackageIsLinkedAtStartUp)
{
    TQivUnitSequence units;
    QivAddProgramUnits(units, ProgramArguments());
    ASSERT_TRUE(units.Initialize());
    ASSERT_TRUE(QivLoadablePackages());
    auto entries = [] {
        int n = 0;
        for (int i = 0; i < QivLoadablePackages()->Count(); ++i)
            n += QivLoadablePackages()->Item(i)->ModuleId() == QStringLiteral("QIVFELLESVIEWER.BPL") ? 1 : 0;
        return n;
    };
    EXPECT_EQ(entries(), 1);
    const int index = QivLoadablePackages()->IndexOf(QStringLiteral("QIVFELLESVIEWER.BPL"));
    ASSERT_GE(index, 0);
    EXPECT_FALSE(QivLoadablePackages()->Item(index)->Loaded()) << "linked, not loaded from a file";
    EXPECT_EQ(QivLoadablePackages()->Item(index)->GetPackage().get(),
              dynamic_cast<IQIVDynamicLoadPackage*>(QivFellesViewerPackage()));
    QivStaticLinkQIVFellesViewer();
    QivRegisterLinkedPackages();
    EXPECT_EQ(entries(), 1);

    // Table 102 is registered for the object HTML view of this package, its own viewer.
    QWidget owner;
    EXPECT_EQ(QivFellesViewerPackage()->GetViewerList(), QStringLiteral("TQivViewHTML"));
    QivRef<IQIVObjectViewer> viewer = QIVFdmMain->CreateViewer(&owner, QIVFdmMain->MetaController(), 102, QString());
    ASSERT_TRUE(viewer);
    EXPECT_EQ(viewer->GetControl()->parentWidget(), &owner);
    EXPECT_EQ(QString::fromLatin1(viewer->GetControl()->metaObject()->className()), QStringLiteral("TQivViewHTML"));
    delete viewer->GetControl();
    units.Finalize();
    EXPECT_FALSE(QivLoadablePackages());
}
