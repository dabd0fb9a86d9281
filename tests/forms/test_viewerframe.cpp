// The viewer frame base: naming, the constructor's checks, attaching and detaching a browser,
// stepping through the browser, the defaults a viewer inherits, and the dummy browser.
#include "FormsTestSupport.h"

#include "basis/widgets/QIV_BasisWidgets.h"
#include "forms/widgets/Fra_ObjectViewer.h"
#include "forms/Qiv_MultiObjectViewer.h"
#include "platform/common/QivException.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>
#include <cstring>

namespace {

// Stands in for a concrete viewer: it inherits the base frame's constructors and behaviour and
// adds only a count of Init calls. Because Q_OBJECT sits in a source file, the generated .moc has
// to be included at the end.
class TPlainViewer : public TQivObjectViewerFrame {
    Q_OBJECT
public:
    using TQivObjectViewerFrame::TQivObjectViewerFrame;
    void Init(const QivRef<IQivViewerInitArguments>& i_arguments) override
    {
        // The base runs first, so an Init that throws there isn't counted.
        TQivObjectViewerFrame::Init(i_arguments);
        ++Inits;
    }
    int Inits = 0;
};

} // namespace

// EXPECT_STREQ compares character by character, so braces, dashes and upper case are pinned too.
// The last two ids differ in a single digit, EDADB145 against EDADB144, and are easily swapped.
TEST(ViewerInterfaces, GuidsArePartOfTheContract)
{
    EXPECT_STREQ(IQIVObjectViewer::IID, "{A1E1015D-4C12-11D4-87BF-00500440EA8A}");
    EXPECT_STREQ(IQIVObjectViewerEx::IID, "{243BA28E-B4F2-4DD3-8CFC-6AB7DBD7DB9A}");
    EXPECT_STREQ(IQIVObjectViewer_VisibleAndInvisibleEvents::IID, "{BFE80553-6EDA-11D5-8876-00500440EA8A}");
    EXPECT_STREQ(IQivViewerInitArguments::IID, "{F9CC40D2-B672-11D6-8929-00500440EA8A}");
    EXPECT_STREQ(IQIVObjectViewerBrowser::IID, "{2E352AB6-4B4B-11D4-87BE-00500440EA8A}");
    EXPECT_STREQ(IQIVObjectViewerBrowserEx::IID, "{B8289522-1F8E-11D5-8845-00500440EA8A}");
    EXPECT_STREQ(IQIVObjectViewerBrowser_WithViewObjectMethod::IID, "{9195D922-B978-11D5-88A2-00500440EA8A}");
    EXPECT_STREQ(IQIVObjectViewerBrowser_SearchForm::IID, "{5E9339F9-2E89-4F5B-8126-D004C83039D3}");
    EXPECT_STREQ(IQIVBrowserSupportingInserts::IID, "{0B063E62-B957-11D4-8807-00500440EA8A}");
    EXPECT_STREQ(IQIVBrowserSupportingRemove::IID, "{F25F628B-3DA8-4BA9-B7BF-31CA2252F945}");
    EXPECT_STREQ(IQivTableObjectIteratorProvider::IID, "{EF0717C3-56BE-481E-A9F1-96D4CEE8B027}");
    EXPECT_STREQ(IQIVBrowseImplementation::IID, "{EDADB145-69ED-11D4-87CA-00500440EA8A}");
    EXPECT_STREQ(IQivDBList::IID, "{EDADB144-69ED-11D4-87CA-00500440EA8A}");
}

using ViewerFrameTest = FormsTest;

// Many viewers share the data module as owner: each gets a name of its own from one running
// count, and they go with their owner.
TEST_F(ViewerFrameTest, FramesOfOneOwnerGetDistinctNamesAndGoWithTheOwner)
{
    // The count runs on across tests, so the expected names are built relative to it. If it stands
    // at 4 here, the three frames become PlainViewer5, PlainViewer6 and QivObjectViewerFrame7.
    const int before = TQivObjectViewerFrame::CreatedFrames();
    QPointer<TPlainViewer> a = TQivObjectViewerFrame::Create<TPlainViewer>(QIVFdmMain, Controller(), 101);
    QPointer<TPlainViewer> b = TQivObjectViewerFrame::Create<TPlainViewer>(QIVFdmMain, Controller(), 101);
    // Built with an owner alone, the base frame has no table, yet it still draws its number from
    // the same count as the others.
    auto* plain = new TQivObjectViewerFrame(QIVFdmMain);
    // The object name drops the leading T of the class, while ClassName() below keeps it.
    EXPECT_EQ(a->objectName(), QStringLiteral("PlainViewer%1").arg(before + 1));
    EXPECT_EQ(b->objectName(), QStringLiteral("PlainViewer%1").arg(before + 2));
    EXPECT_EQ(plain->objectName(), QStringLiteral("QivObjectViewerFrame%1").arg(before + 3));
    EXPECT_EQ(a->ClassName(), QStringLiteral("TPlainViewer"));
    EXPECT_EQ(a->MetaTable(), Table(101));
    EXPECT_EQ(plain->MetaTable(), nullptr);
    // A frame is a control of its own until a window docks it.
    EXPECT_EQ(a->GetControl(), a.data());
    // The data module owns the frame without being its parent widget, so ownership can't be read
    // from parentWidget().
    EXPECT_EQ(a->parentWidget(), nullptr);

    // A widget owner is the frame's parent.
    QWidget window;
    QPointer<TPlainViewer> c = TQivObjectViewerFrame::Create<TPlainViewer>(&window, Controller(), 103);
    EXPECT_EQ(c->parentWidget(), &window);

    // Deletes the frames the module owns. The QPointers turn null by themselves, but the raw
    // pointer plain must not be used after this. The third viewer belongs to the window and lives
    // on until that goes out of scope.
    QivFreeMainDataModule();
    EXPECT_TRUE(a.isNull());
    EXPECT_TRUE(b.isNull());
    EXPECT_FALSE(c.isNull());
}

TEST_F(ViewerFrameTest, ConstructorNeedsAControllerAndATableOfItsMetadata)
{
    // Table 101 is accepted elsewhere with a real controller, so here the null controller alone
    // causes the throw.
    EXPECT_THROW(TQivObjectViewerFrame::Create<TPlainViewer>(QIVFdmMain, nullptr, 101), EAssertionFailed);
    EXPECT_THROW(TQivObjectViewerFrame::Create<TPlainViewer>(QIVFdmMain, Controller(), 999), EAssertionFailed);
    // Table 201 belongs to another application than the one loaded.
    EXPECT_THROW(TQivObjectViewerFrame::Create<TPlainViewer>(QIVFdmMain, Controller(), 201), EAssertionFailed);
}

TEST_F(ViewerFrameTest, AttachingInitialisesEveryTimeDetachingNever)
{
    // With a null owner nothing else deletes the frame, so the unique_ptr does.
    std::unique_ptr<TPlainViewer> viewer(TQivObjectViewerFrame::Create<TPlainViewer>(nullptr, Controller(), 101));
    QivRef<IQIVObjectViewer> asViewer = viewer->ViewerRef();
    EXPECT_EQ(asViewer->GetBrowser(), nullptr);
    EXPECT_EQ(viewer->GetDBServices(), nullptr) << "no browser, no services";

    auto services = NewServices();
    auto browser = std::make_shared<TRecordingBrowser>(services);
    asViewer->SetBrowser(browser);
    EXPECT_EQ(viewer->Inits, 1);
    EXPECT_EQ(asViewer->GetBrowser(), browser);
    EXPECT_EQ(viewer->GetDBServices(), services) << "a viewer works on its browser's session";
    // Attaching the same browser again still runs Init; there is no shortcut for an unchanged
    // browser.
    asViewer->SetBrowser(browser);
    EXPECT_EQ(viewer->Inits, 2);
    asViewer->SetBrowser(nullptr);
    EXPECT_EQ(viewer->Inits, 2);
    EXPECT_EQ(asViewer->GetBrowser(), nullptr);
    // The one remaining count is the local variable, so neither the viewer nor the arguments
    // passed to Init keep a reference.
    EXPECT_EQ(browser.use_count(), 1) << "a detached viewer holds nothing of its browser";

    // The reference a frame hands out does not own it.
    QPointer<TPlainViewer> alive = viewer.get();
    // Were this reference an owner, dropping it would delete the frame here and the unique_ptr
    // would delete it a second time.
    asViewer.reset();
    EXPECT_FALSE(alive.isNull());
}

// The steps of a viewer are its browser's, never stepping over rows of the same object; the
// Alt+Down and Alt+Up actions of a control inside the viewer end there too.
TEST_F(ViewerFrameTest, StepsGoToTheBrowser)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    TPlainViewer* viewer = TQivObjectViewerFrame::Create<TPlainViewer>(&window, Controller(), 101);
    layout->addWidget(viewer);
    auto* edit = new QLineEdit(viewer);
    // Stepping without a browser is a programming error and asserts, unlike the actions at the end
    // of this test, which merely decline.
    EXPECT_THROW(viewer->GotoNextObject(), EAssertionFailed);
    EXPECT_THROW(viewer->GotoPreviousObject(), EAssertionFailed);

    auto browser = std::make_shared<TRecordingBrowser>();
    viewer->SetBrowser(browser);
    EXPECT_TRUE(viewer->GotoNextObject());
    // Answer sets what the recording browser returns. The refused step is still recorded, which
    // shows that the viewer passes on both the call and its result.
    browser->Answer = false;
    EXPECT_FALSE(viewer->GotoPreviousObject());
    EXPECT_EQ(browser->Steps, (QStringList{QStringLiteral("neste"), QStringLiteral("forrige")}));

    window.show();
    // Execute() is given no target, so the focus must lie inside the viewer first. Qt grants focus
    // only within the active window, and the ASSERT stops the test if that didn't work.
    QApplication::setActiveWindow(&window);
    edit->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), edit);
    TQivObjectViewerActionNextObject next;
    TQivObjectViewerActionPreviousObject previous;
    browser->Answer = true;
    EXPECT_TRUE(next.Execute());
    EXPECT_TRUE(previous.Execute());
    // The first two entries come from the direct calls above; mid(2) leaves those made by the
    // actions.
    EXPECT_EQ(browser->Steps.mid(2), (QStringList{QStringLiteral("neste"), QStringLiteral("forrige")}));
    viewer->SetBrowser(nullptr);
    EXPECT_FALSE(next.Execute()) << "a viewer without a browser does not take the action";
}

TEST_F(ViewerFrameTest, DefaultsOfAViewerThatOverridesNothing)
{
    std::unique_ptr<TPlainViewer> viewer(TQivObjectViewerFrame::Create<TPlainViewer>(nullptr, Controller(), 101));
    user->AcceptEverything(false);
    // The answer is scripted before the call because ViewObject's default shows a message that
    // needs one.
    user->AnswerButton(QivButton::OK);
    viewer->ViewObject(QStringLiteral("7"), nullptr);
    EXPECT_EQ(messages(), QStringList{QStringLiteral("Skal vise objekt: 7, men vieweren er ikke ferdig ennå.")});
    try {
        viewer->ClearObject(false);
        // FAIL() leaves the test at once if nothing was thrown. The try block replaces
        // EXPECT_THROW so that the message can be compared, and it must match to the letter.
        FAIL() << "ClearObject passed";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("ClearObject er ikke implemntert for denne fremviser"));
    }
    // The action goes in by reference and must come back unchanged: the default has no say in how
    // the window closes.
    TCloseAction action = caFree;
    viewer->ParentWindowClosing(action);
    EXPECT_EQ(action, caFree);
    // Starts as true so that a default which vetoed the change would show.
    bool allow = true;
    viewer->BeforeVisible(allow);
    viewer->BeforeInvisible(allow);
    EXPECT_TRUE(allow);
}

TEST(DummyBrowser, EveryRequestSaysThatNoBrowserIsDefined)
{
    QivCreateMultiObjectViewerDummyBrowser();
    QivRef<IQIVObjectViewerBrowser> browser = QivMultiObjectViewerDummyBrowser();
    ASSERT_TRUE(browser);
    // A second create keeps the existing instance, so references already handed out stay current.
    QivCreateMultiObjectViewerDummyBrowser();
    EXPECT_EQ(QivMultiObjectViewerDummyBrowser(), browser) << "one shared instance";

    TScopedFakeInteraction user;
    // One answer for each of the three requests below, as each shows its own message.
    for (int i = 0; i < 3; ++i)
        user->AnswerButton(QivButton::OK);
    EXPECT_FALSE(browser->GotoNextObject(false));
    EXPECT_FALSE(browser->GotoPreviousObject(true));
    browser->BrowseObjects({QStringLiteral("1")});
    EXPECT_EQ(user->MessageTexts(), QStringList(3, QStringLiteral("Ingen \"Browser\" definert")));
    EXPECT_EQ(browser->GetDBServices(), nullptr);

    // The local reference still holds the browser, so the null below shows that the shared pointer
    // itself was cleared.
    QivFreeMultiObjectViewerDummyBrowser();
    EXPECT_EQ(QivMultiObjectViewerDummyBrowser(), nullptr);
}

#include "test_viewerframe.moc"
