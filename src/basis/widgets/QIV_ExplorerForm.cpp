/*
 * Builds the explorer window and ties its parts together around the list viewer, which answers for
 * the current directory, the controller and the selection. The navigators are attached to that
 * viewer, and its callbacks come back here to update the header, the title and the name field and
 * to carry out operations. Operations go to the handlers set from outside first; explore and
 * delete are done here when OnOperation leaves them unhandled. The option flags decide which parts
 * show. In a modal run a button stores its result and closes the frame, closeEvent fills in a
 * missing result, and ShowModal returns it.
 */
#include "basis/widgets/QIV_ExplorerForm.h"

#include "basis/widgets/QIV_InteractionDialogs.h"
#include "basis/widgets/QIV_MenuMerge.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Both the smallest and the starting size; the splitter starts with half the width on either side,
// 350 and 350.
constexpr int kMinimumWidth = 700;
constexpr int kMinimumHeight = 500;

// A lowered box 20 high with a label 3 inside it.
QFrame* MakeHeader(QWidget* AParent, QLabel*& ALabel)
{
    auto* bevel = new QFrame(AParent);
    bevel->setFrameShape(QFrame::StyledPanel);
    bevel->setFrameShadow(QFrame::Sunken);
    bevel->setFixedHeight(20);
    auto* layout = new QHBoxLayout(bevel);
    layout->setContentsMargins(3, 0, 3, 0);
    // The viewer's label keeps this text until DirectoryChanged writes the first path over it.
    ALabel = new QLabel(QStringLiteral("Alle kataloger"), bevel);
    ALabel->setAttribute(Qt::WA_TranslucentBackground);
    // A long path is cut at the box's end; it never squeezes the panel beside it.
    ALabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    layout->addWidget(ALabel);
    return bevel;
}

// Places the filter bar's controls whenever the bar changes size.
class TFilterPanelLayout : public QObject {
public:
    // The panel is the parent, so this object goes when the panel goes and needs no pointer kept
    // to it.
    TFilterPanelLayout(QWidget* APanel, std::function<void()> ALayout) : QObject(APanel), fLayout(std::move(ALayout))
    {
        APanel->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* AEvent) override
    {
        if (AEvent->type() == QEvent::Resize || AEvent->type() == QEvent::Show)
            fLayout();
        // False lets the panel go on to handle the event itself.
        return false;
    }

private:
    std::function<void()> fLayout;
};

} // namespace

// The window starts without a parent. Where it stands is settled last, once the widgets and
// options exist, because reparenting reaches event(), which reads both.
TQivDirectoryExplorer::TQivDirectoryExplorer(QObject* AOwner) : QWidget(nullptr), FOwner(AOwner)
{
    setObjectName(QStringLiteral("DirectoryExplorer"));
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    resize(kMinimumWidth, kMinimumHeight);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // Menu
    FMainMenu = new QMenuBar(this);
    FExplorerMenu = FMainMenu->addMenu(QStringLiteral("Utforsker"));
    QivSetMenuGroupIndex(FExplorerMenu, 30);
    QivSetMergedMenus(this, {FExplorerMenu});
    FMenuItemViewToolbar = FExplorerMenu->addAction(QStringLiteral("Knapperad"));
    FMenuItemViewToolbar->setCheckable(true);
    // Exclusive or flips one flag and keeps the others: the starting options are 1 + 2 + 4 + 8 =
    // 15, and flipping eoToolBar (2) gives 13. SetOptions then sets the check mark from the flags,
    // so the two agree.
    connect(FMenuItemViewToolbar, &QAction::triggered, this, [this] { SetOptions(FOptions ^ eoToolBar); });
    FMenuItemViewStatusbar = FExplorerMenu->addAction(QStringLiteral("Statuslinje"));
    FMenuItemViewStatusbar->setCheckable(true);
    connect(FMenuItemViewStatusbar, &QAction::triggered, this, [this] { SetOptions(FOptions ^ eoStatusBar); });
    outer->setMenuBar(FMainMenu);

    // Tool bar: the path list and the up button.
    FToolBar = new QWidget(this);
    FToolBar->setObjectName(QStringLiteral("ToolBar"));
    FToolBar->setFixedHeight(25);
    FComboNavigator = new TQivDirectoryNavigatorComboBox(FToolBar);
    FComboNavigator->setGeometry(0, 1, 180, 21);
    FUpBtnNavigator = new TQivDirectoryNavigatorUpBtn(FToolBar);
    // QRect::right() is the last pixel inside, 0 + 180 - 1 = 179; adding 1 gives the true edge,
    // and the 10 is the gap, so the button stands at 190.
    FUpBtnNavigator->move(FComboNavigator->geometry().right() + 1 + 10, 1);
    outer->addWidget(FToolBar);

    // Navigator and viewer panels.
    FSplitter = new QSplitter(Qt::Horizontal, this);
    FSplitter->setChildrenCollapsible(false);
    FNavigatorPanel = new QWidget(FSplitter);
    auto* navigatorLayout = new QVBoxLayout(FNavigatorPanel);
    navigatorLayout->setContentsMargins(0, 0, 0, 0);
    navigatorLayout->setSpacing(0);
    FNavigatorLabelBevel = MakeHeader(FNavigatorPanel, FNavigatorLabel);
    navigatorLayout->addWidget(FNavigatorLabelBevel);
    FTreeNavigator = new TQivDirectoryNavigatorTreeView(FNavigatorPanel);
    navigatorLayout->addWidget(FTreeNavigator, 1);
    FViewerPanel = new QWidget(FSplitter);
    auto* viewerLayout = new QVBoxLayout(FViewerPanel);
    viewerLayout->setContentsMargins(0, 0, 0, 0);
    viewerLayout->setSpacing(0);
    FViewerLabelBevel = MakeHeader(FViewerPanel, FViewerLabel);
    viewerLayout->addWidget(FViewerLabelBevel);
    FContentViewer = new TQivDirectoryContentListViewer(FViewerPanel);
    viewerLayout->addWidget(FContentViewer, 1);
    // The order of these two calls puts the tree on the left and the list on the right.
    FSplitter->addWidget(FNavigatorPanel);
    FSplitter->addWidget(FViewerPanel);
    FSplitter->setSizes({kMinimumWidth / 2, kMinimumWidth / 2});
    outer->addWidget(FSplitter, 1);

    BuildFilterPanel();
    outer->addWidget(FFilterPanel);

    // Status bar: two panels, the first 150 wide; the explorer writes nothing in them.
    FStatusBar = new QStatusBar(this);
    FStatusBar->setSizeGripEnabled(true);
    FStatusBarCountPanel = new QLabel(FStatusBar);
    FStatusBarCountPanel->setFixedWidth(150);
    FStatusBarInfoPanel = new QLabel(FStatusBar);
    FStatusBar->addWidget(FStatusBarCountPanel);
    FStatusBar->addWidget(FStatusBarInfoPanel, 1);
    outer->addWidget(FStatusBar);

    // The navigators follow the list viewer.
    FComboNavigator->SetContentViewer(FContentViewer);
    FUpBtnNavigator->SetContentViewer(FContentViewer);
    FTreeNavigator->SetContentViewer(FContentViewer);
    FContentViewer->SetOnOperation(
        [this](QObject* sender, TQivDirectoryOperation* op, bool& handled) { ViewerOperation(sender, op, handled); });
    FContentViewer->SetOnObjectOperation([this](QObject* sender, TQivDirectoryContentObject* node, TQivDirectoryOperation* op,
                                                bool& handled) { ViewerObjectOperation(sender, node, op, handled); });
    FTreeNavigator->OnObjectOperation = [this](QObject* sender, TQivDirectoryContentObject* node, TQivDirectoryOperation* op,
                                               bool& handled) { TreeObjectOperation(sender, node, op, handled); };
    FContentViewer->SetOnDirectoryChanged([this](QObject*) { DirectoryChanged(); });
    FContentViewer->OnSelectObject = [this](QObject*, TQivDirectoryContentObject*, bool) {
        // A change of many nodes can report many times. The first report sets the flag and queues
        // one zero-delay timer, and later ones return here, so 50 reports rebuild the text once.
        if (FNameFieldPending)
            return;
        FNameFieldPending = true;
        QTimer::singleShot(0, this, [this] { UpdateNameField(); });
    };

    // Must come after the widgets are built, since SetOptions uses the panels, bars and menu items
    // without checking them. The menu, the filter bar and the path in the title are left out until
    // a caller asks for them.
    SetOptions(eoStatusBar | eoToolBar | eoTreeView | eoSingleWindowBrowsing);

    // Where the window stands.
    auto* main = qobject_cast<QMainWindow*>(AOwner);
    auto* mdi = main ? qobject_cast<QMdiArea*>(main->centralWidget()) : nullptr;
    if (mdi) {
        // Set before the frame is made and shown, because FrameWindow and closeEvent choose their
        // path by it.
        FMDIChild = true;
        QMdiSubWindow* sub = mdi->addSubWindow(this);
        // Closing the frame frees it together with the explorer inside. The frame asks its inner
        // widget to close first, so closeEvent can still refuse.
        sub->setAttribute(Qt::WA_DeleteOnClose);
        sub->resize(sub->sizeHint().expandedTo(QSize(kMinimumWidth, kMinimumHeight)));
        sub->show();
    } else if (auto* widget = qobject_cast<QWidget*>(AOwner)) {
        // Qt::Window keeps it a top-level window although it now has a parent that frees it.
        setParent(widget, Qt::Window);
    } else if (AOwner) {
        // An owner that is no widget cannot be a QWidget's parent, so its destroyed signal does
        // the freeing instead. With this as context, the connection ends if the explorer goes
        // first.
        connect(AOwner, &QObject::destroyed, this, [this] { delete this; });
    }
}

TQivDirectoryExplorer::~TQivDirectoryExplorer()
{
    // Freed directly while it stands in the MDI frame: the frame's window goes with it.
    if (FMDIChild)
        if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
            sub->deleteLater();
}

// Closing, hiding, minimizing and modal showing must act on the outermost window; for an MDI child
// that is the frame, not the explorer. Without a frame around it, the explorer itself is the
// answer.
QWidget* TQivDirectoryExplorer::FrameWindow() const
{
    if (FMDIChild)
        if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
            return sub;
    return const_cast<TQivDirectoryExplorer*>(this);
}

void TQivDirectoryExplorer::BuildFilterPanel()
{
    FFilterPanel = new QWidget(this);
    FFilterPanel->setObjectName(QStringLiteral("FilterPanel"));
    FFilterPanel->setFixedHeight(60);
    FFilterOkButton = new QPushButton(QStringLiteral("Åpne"), FFilterPanel);
    FFilterOkButton->setObjectName(QStringLiteral("OkButton"));
    FFilterOkButton->setDefault(true);
    // Closes the window only during a modal run; otherwise the result is just stored.
    connect(FFilterOkButton, &QPushButton::clicked, this, [this] { SetModalResult(mrOk); });
    FFilterCancelButton = new QPushButton(QStringLiteral("Avbryt"), FFilterPanel);
    FFilterCancelButton->setObjectName(QStringLiteral("CancelButton"));
    connect(FFilterCancelButton, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
    FFilterObjectName = new QLineEdit(FFilterPanel);
    FFilterObjectName->setObjectName(QStringLiteral("ObjectName"));
    // The text normally comes from the selection through UpdateNameField; a caller that wants
    // typing can reach the field by FilterObjectName().
    FFilterObjectName->setReadOnly(true);
    // Enter in the name presses the dialog's button, as in any dialog.
    connect(FFilterObjectName, &QLineEdit::returnPressed, FFilterOkButton, &QPushButton::click);
    FFilterSelector = new QComboBox(FFilterPanel);
    FFilterSelector->setObjectName(QStringLiteral("FilterSelector"));
    // QComboBox emits activated for the user's choice only, not when code sets the index.
    connect(FFilterSelector, &QComboBox::activated, this, [this](int index) { FilterPicked(index); });
    FNameLabel = new QLabel(QStringLiteral("Navn"), FFilterPanel);
    FTypeLabel = new QLabel(QStringLiteral("Type"), FFilterPanel);
    new TFilterPanelLayout(FFilterPanel, [this] { LayoutFilterPanel(); });
}

void TQivDirectoryExplorer::LayoutFilterPanel()
{
    const int buttonWidth = qMax(75, FFilterOkButton->sizeHint().width());
    const int buttonHeight = 25;
    // For a bar 700 wide and buttons 75 wide, the buttons start at 700 - 10 - 75 = 615. With
    // labels 30 wide the fields start at 50 and are 615 - 10 - 50 = 555 wide.
    const int okLeft = FFilterPanel->width() - 10 - buttonWidth;
    FFilterOkButton->setGeometry(okLeft, 3, buttonWidth, buttonHeight);
    // The second button starts at 3 + 25 + 2 = 30 and ends at 55, inside the bar's fixed height of
    // 60.
    FFilterCancelButton->setGeometry(okLeft, 3 + buttonHeight + 2, buttonWidth, buttonHeight);
    const int labelWidth = qMax(FNameLabel->sizeHint().width(), FTypeLabel->sizeHint().width());
    const int fieldLeft = labelWidth + 20;
    // A narrow bar would give a negative width; the fields stop shrinking at 20.
    const int fieldWidth = qMax(20, okLeft - 10 - fieldLeft);
    const int nameHeight = FFilterObjectName->sizeHint().height();
    FFilterObjectName->setGeometry(fieldLeft, 3, fieldWidth, nameHeight);
    const int listTop = 3 + nameHeight + 2;
    const int listHeight = FFilterSelector->sizeHint().height();
    FFilterSelector->setGeometry(fieldLeft, listTop, fieldWidth, listHeight);
    const QSize nameSize = FNameLabel->sizeHint();
    // Centres the label on its field: a field 22 high and a label 16 high give 3 + (22 - 16) / 2 =
    // 6.
    FNameLabel->setGeometry(10, 3 + (nameHeight - nameSize.height()) / 2, nameSize.width(), nameSize.height());
    const QSize typeSize = FTypeLabel->sizeHint();
    FTypeLabel->setGeometry(10, listTop + (listHeight - typeSize.height()) / 2, typeSize.width(), typeSize.height());
}

void TQivDirectoryExplorer::SetOptions(TQivDirectoryExplorerOptions AValue)
{
    FOptions = AValue;
    FNavigatorPanel->setVisible(AValue & eoTreeView);
    FStatusBar->setVisible(AValue & eoStatusBar);
    // setChecked does not emit triggered, so the menu handlers, which call SetOptions, are not set
    // off again from here.
    FMenuItemViewStatusbar->setChecked(AValue & eoStatusBar);
    FToolBar->setVisible(AValue & eoToolBar);
    FMenuItemViewToolbar->setChecked(AValue & eoToolBar);
    for (QAction* item : FMainMenu->actions())
        item->setVisible(AValue & eoMenu);
    FMainMenu->setVisible((AValue & eoMenu) && !qobject_cast<QMdiSubWindow*>(parentWidget()));
    FFilterPanel->setVisible(AValue & eoFilterBar);
}

bool TQivDirectoryExplorer::event(QEvent* AEvent)
{
    // The constructor reparents the window after SetOptions has run, so the menu bar's visibility
    // has to be worked out again from the new parent.
    if (AEvent->type() == QEvent::ParentChange && FMainMenu)
        FMainMenu->setVisible((FOptions & eoMenu) && !qobject_cast<QMdiSubWindow*>(parentWidget()));
    return QWidget::event(AEvent);
}

void TQivDirectoryExplorer::SetExplorerCaption(const QString& AValue)
{
    FExplorerCaption = AValue;
    setWindowTitle(AValue);
}

void TQivDirectoryExplorer::DirectoryChanged()
{
    TQivDirectoryObject* dir = FContentViewer->GetDirectory();
    // Without a directory the header and the title keep their last text.
    if (!dir)
        return;
    const QString path = dir->GetFullPath();
    FViewerLabel->setText(path);
    // With the caption "Utforsker" and a path P the title is "Utforsker" without the option and
    // "Utforsker - P" with it; an empty caption gives P alone, without the dash.
    if (!(FOptions & eoPathInCaption))
        setWindowTitle(FExplorerCaption);
    else if (FExplorerCaption.isEmpty())
        setWindowTitle(path);
    else
        setWindowTitle(FExplorerCaption + QStringLiteral(" - ") + path);
}

void TQivDirectoryExplorer::UpdateNameField()
{
    // Both the timer and ObjectNameText come here. Whichever is first writes the text and clears
    // the flag; the other then does nothing, so a late timer does not overwrite a name typed in
    // between.
    if (!FNameFieldPending)
        return;
    FNameFieldPending = false;
    QString text;
    // Freed nodes and directories are passed over. A blank follows each caption, so A and B give
    // "A B " and a single node also ends in a blank; a comparison with a caption must trim.
    for (const QivRef<IQivDirectoryContentObject>& handle : FContentViewer->SelectedHandles())
        if (TQivDirectoryContentObject* node = QivLiveObject(handle); node && !node->IsDirectory())
            text += node->Caption() + QLatin1Char(' ');
    FFilterObjectName->setText(text);
}

QString TQivDirectoryExplorer::ObjectNameText()
{
    UpdateNameField();
    return FFilterObjectName->text();
}

void TQivDirectoryExplorer::ViewerOperation(QObject* Sender, TQivDirectoryOperation* Operation, bool& Handled)
{
    QIV_ASSERT(Sender == FContentViewer);
    // The handler gets the explorer as sender, not the viewer, and setting Handled stops the
    // built-in work below.
    if (OnOperation) {
        OnOperation(this, Operation, Handled);
        if (Handled)
            return;
    }
    QivRef<IQivDirectoryContentObject> kept;
    // Handles rather than node pointers, because deleting one node may free others in the list;
    // those then give null and are skipped.
    const TQivDirectoryContentInterfaceList selected = FContentViewer->SelectedHandles();
    for (int i = selected.size() - 1; i >= 0; --i) {
        TQivDirectoryContentObject* node = QivLiveObject(selected.at(i));
        if (!node)
            continue;
        if (Operation->Name() == QivDirectoryOperationExplore && node->IsDirectory()) {
            // The loop runs backwards, so with A, B and C selected and single window browsing on,
            // C is kept for this window while B and A get windows of their own. Without the option
            // all three do.
            if ((FOptions & eoSingleWindowBrowsing) && !kept) {
                kept = selected.at(i);
            } else {
                // A further directory opens in an explorer of its own, shown and freed when closed.
                auto* other = new TQivDirectoryExplorer(FOwner);
                other->OnOperation = OnOperation;
                other->OnObjectOperation = OnObjectOperation;
                other->SetOptions(FOptions);
                other->SetDirectoryController(DirectoryController());
                other->SetDirectory(static_cast<TQivDirectoryObject*>(node));
                // An MDI child was already shown by its constructor, inside a frame that is freed
                // on closing.
                if (!other->IsMDIChild()) {
                    other->setAttribute(Qt::WA_DeleteOnClose);
                    other->show();
                }
            }
            Handled = true;
        } else if (Operation->Name() == QivDirectoryOperationDelete) {
            // A node without a parent has no controller to ask and is left alone.
            TQivDirectoryController* controller = node->Parent() ? node->Parent()->DirectoryController() : nullptr;
            if (controller)
                controller->DeleteObject(node);
        }
    }
    // Done after the loop, so this window's directory does not change while the selection is still
    // being worked through. The cast holds because only a directory is ever put in kept.
    if (auto* dir = static_cast<TQivDirectoryObject*>(QivLiveObject(kept)))
        SetDirectory(dir);
}

void TQivDirectoryExplorer::ViewerObjectOperation(QObject* Sender, TQivDirectoryContentObject* AnObject,
                                                  TQivDirectoryOperation* Operation, bool& Handled)
{
    QIV_ASSERT(Sender == FContentViewer);
    // Passed on with the explorer as sender; Handled goes back to the viewer as the handler leaves
    // it.
    if (OnObjectOperation)
        OnObjectOperation(this, AnObject, Operation, Handled);
}

void TQivDirectoryExplorer::TreeObjectOperation(QObject* Sender, TQivDirectoryContentObject* AnObject,
                                                TQivDirectoryOperation* Operation, bool& Handled)
{
    if (OnObjectOperation)
        OnObjectOperation(this, AnObject, Operation, Handled);
}

void TQivDirectoryExplorer::AddFilter(TQivDirectoryFilter* AFilter)
{
    QIV_ASSERT(AFilter);
    // A filter's place in this list equals its index in the combo box; SelectFilter,
    // SelectedFilter and FilterPicked rely on that, so the two must change together.
    FFilters.append(AFilter);
    FFilterSelector->addItem(AFilter->Caption());
    // QComboBox makes the first item added current by itself, so the index is already 0 here; the
    // size test is what gets that first filter's function into the viewer.
    if (FFilterSelector->currentIndex() < 0 || FFilters.size() == 1)
        SelectFilter(AFilter);
}

void TQivDirectoryExplorer::SelectFilter(TQivDirectoryFilter* AFilter)
{
    const int index = FFilters.indexOf(AFilter);
    // Thrown before anything is changed, so the earlier filter stays in force.
    if (index < 0)
        throw Exception(QivFilterMissingText);
    {
        const QSignalBlocker block(FFilterSelector);
        FFilterSelector->setCurrentIndex(index);
    }
    FContentViewer->SetOnDisplayFilter(AFilter->OnFilter());
}

void TQivDirectoryExplorer::FilterPicked(int AIndex)
{
    if (AIndex >= 0 && AIndex < FFilters.size())
        SelectFilter(FFilters.at(AIndex));
}

TQivDirectoryFilter* TQivDirectoryExplorer::SelectedFilter() const
{
    // With no current item the index is -1, and value() then answers null.
    return FFilters.value(FFilterSelector->currentIndex(), nullptr);
}

void TQivDirectoryExplorer::ClearFilters()
{
    // Filters belong to the caller, who may free them after this, so the viewer lets go of the
    // function too.
    FContentViewer->SetOnDisplayFilter({});
    FFilters.clear();
    FFilterSelector->clear();
}

int TQivDirectoryExplorer::ShowModal()
{
    // Modal runs of one window cannot be nested, as they would share one result.
    QIV_ASSERT(!FModal);
    FModalResult = mrNone;
    // The window may be freed while it is shown; the pointer then turns null and no member may be
    // touched any more.
    QPointer<TQivDirectoryExplorer> self(this);
    FModal = true;
    QivShowModalWindow(FrameWindow());
    if (!self)
        return mrCancel;
    FModal = false;
    if (FModalResult == mrNone)
        FModalResult = mrCancel;
    return FModalResult;
}

void TQivDirectoryExplorer::SetModalResult(int AValue)
{
    // Stored before closing, because closeEvent turns a missing result into mrCancel. For OK, 1 is
    // stored, closeEvent leaves it, and ShowModal returns 1.
    FModalResult = AValue;
    if (AValue != mrNone && FModal)
        FrameWindow()->close();
}

void TQivDirectoryExplorer::keyPressEvent(QKeyEvent* AEvent)
{
    if (FModal && AEvent->key() == Qt::Key_Escape) {
        SetModalResult(mrCancel);
        return;
    }
    QWidget::keyPressEvent(AEvent);
}

void TQivDirectoryExplorer::closeEvent(QCloseEvent* AEvent)
{
    if (FModal) {
        // A modal window only hides; closing it otherwise than by its buttons cancels.
        if (FModalResult == mrNone)
            FModalResult = mrCancel;
        AEvent->accept();
        return;
    }
    // The default action: a window meant to be freed on closing is freed, others are hidden.
    // OnClose may replace it through the reference.
    TCloseAction action = (FMDIChild || testAttribute(Qt::WA_DeleteOnClose)) ? caFree : caHide;
    if (OnClose)
        OnClose(this, action);
    switch (action) {
    case caNone: AEvent->ignore(); break;
    case caHide:
        if (FMDIChild) {
            // An accepted close would free the frame and the explorer with it, so the close is
            // refused and the frame hidden instead.
            AEvent->ignore();
            FrameWindow()->hide();
        } else {
            // Cleared because Qt would otherwise delete the window once the close is accepted.
            setAttribute(Qt::WA_DeleteOnClose, false);
            AEvent->accept();
        }
        break;
    case caFree:
        AEvent->accept();
        // Needed when OnClose chose caFree for a window that would only have been hidden: neither
        // Qt nor an MDI frame would free it. Deletion waits until this event has been handled.
        if (!FMDIChild && !testAttribute(Qt::WA_DeleteOnClose))
            deleteLater();
        break;
    case caMinimize:
        AEvent->ignore();
        FrameWindow()->showMinimized();
        break;
    }
}
