/*
 * Turns a directory explorer into a modal open or save dialog and lets actions report what the
 * user picked. The dialog builds the explorer, adds a Select operation to its menus and closes
 * with mrOk when that operation runs. Execute wraps the dialog in a request for QivInteraction,
 * and the request's ShowForm places the explorer and shows it. The save dialog adds a typed name,
 * which it compares with the selected node to tell an existing object from a new one. The save
 * action then calls OnNew for a new name, followed by OnOpen.
 */
#include "basis/widgets/QIV_ExplorerDialogs.h"

#include "basis/L1DebugWindow.h"

#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QScreen>

namespace {

// The program's main window: the visible main window (none in tools and tests).
QWidget* MainWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow*>(w) && w->isVisible())
            return w;
    return nullptr;
}

} // namespace

// Puts Select and a separator ahead of the other operations: Open, Delete becomes Select, -, Open,
// Delete. A list without Open is left as it is, since its object cannot be picked by opening it.
void QivAddSelectOperation(TQivDirectoryOperations* AOperations)
{
    if (!AOperations || AOperations->IndexOf(QivDirectoryOperationOpen) < 0)
        return;
    // The earlier defaults are cleared before Select goes in, so that none of them competes with
    // it.
    for (int i = 0; i < AOperations->Count(); ++i)
        AOperations->Items(i)->SetDefault(false);
    AOperations->Insert(0, new TQivDirectoryOperation(QivDirectoryOperationSelect, QivSelectOperationCaption, true));
    AOperations->Insert(1, new TQivDirectoryOperation(QString(), QStringLiteral("-")));
}

// Cuts spaces and control characters, codes up to 0x20, from both ends; a no-break space (0xA0)
// stays. For two spaces, "ab" and a space, first stops at 2 and last at 3, so mid(2, 2) gives
// "ab". For a text of blanks only, first ends one past last and the length is 0.
QString QivTrimText(const QString& AText)
{
    int first = 0;
    int last = AText.size() - 1;
    while (first <= last && AText.at(first).unicode() <= 0x20)
        ++first;
    while (last >= first && AText.at(last).unicode() <= 0x20)
        --last;
    return AText.mid(first, last - first + 1);
}

// ---------------------------------------------------------------------------------------------
// TQivDirectoryOpenDialog

TQivDirectoryOpenDialog::TQivDirectoryOpenDialog(QObject* AOwner) : QObject(AOwner)
{
    FExplorer = new TQivDirectoryExplorer(this);
    FExplorer->SetExplorerCaption(QStringLiteral("Åpne"));
    FExplorer->SetOptions(eoStatusBar | eoToolBar | eoSingleWindowBrowsing | eoFilterBar);
    FExplorer->setWindowFlag(Qt::Tool, true);
    FExplorer->resize(450, 280);
    FExplorer->SetMultiSelect(false);
    FExplorer->SetOnBuildObjectOperationList([](QObject*, TQivDirectoryOperations* ops) { QivAddSelectOperation(ops); });
    // These handlers capture the dialog, which deletes the explorer in its destructor.
    // OnObjectOperation and OnOperation are looked up at each call, so a caller can set them after
    // construction.
    FExplorer->OnObjectOperation = [this](QObject* sender, TQivDirectoryContentObject* node, TQivDirectoryOperation* op,
                                          bool& handled) { ExplorerObjectOperation(sender, node, op, handled); };
    FExplorer->OnOperation = [this](QObject* sender, TQivDirectoryOperation* op, bool& handled) {
        if (OnOperation)
            OnOperation(sender, op, handled);
    };
}

TQivDirectoryOpenDialog::~TQivDirectoryOpenDialog()
{
    // Deleting a null pointer does nothing, so an explorer that has already gone needs no test
    // here.
    delete FExplorer.data();
}

void TQivDirectoryOpenDialog::ExplorerObjectOperation(QObject* Sender, TQivDirectoryContentObject* AnObject,
                                                      TQivDirectoryOperation* Operation, bool& Handled)
{
    // Select is the dialog's own operation: it closes the explorer with mrOk and is not passed to
    // OnObjectOperation. The others go on to the caller's handler, which can set Handled.
    if (Operation->Name() == QivDirectoryOperationSelect) {
        if (FExplorer)
            FExplorer->SetModalResult(mrOk);
        return;
    }
    if (OnObjectOperation)
        OnObjectOperation(Sender, AnObject, Operation, Handled);
}

bool TQivDirectoryOpenDialog::Execute()
{
    if (!FExplorer)
        return false;
    // The request lives on the stack and is valid only during ExecuteForm. True means that the
    // form was confirmed.
    TQivDirectoryDialogRequest request(this);
    return QivInteraction().ExecuteForm(request);
}

// Shows the explorer modally and returns true only for mrOk; any other way of closing it counts as
// a cancel.
bool TQivDirectoryDialogRequest::ShowForm()
{
    QIV_ASSERT(Dialog != nullptr);
    TQivDirectoryExplorer* explorer = Dialog->Explorer();
    if (!explorer)
        return false;
    // Centred on the main window, else on the screen.
    QWidget* main = MainWindow();
    // Without a main window or a screen the rectangle is empty and therefore invalid, and the
    // explorer is not moved.
    const QRect area = main ? main->frameGeometry() : (QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry() : QRect());
    // Subtracting the explorer's own centre turns the shared centre into a top-left corner: in a
    // 1000 x 800 area at 0,0, a 450 x 280 explorer goes to 499 - 224 = 275 and 399 - 139 = 260.
    if (area.isValid())
        explorer->move(area.center() - explorer->rect().center());
    // A save dialog opens on the name to save under, chosen whole, so that the user types it and
    // presses Enter.
    if (QLineEdit* name = explorer->FilterObjectName(); name && !name->isReadOnly()) {
        // The save dialog's constructor makes this field writable, which is how it passes the
        // read-only test above.
        name->selectAll();
        name->setFocus(Qt::OtherFocusReason);
    }
    return explorer->ShowModal() == mrOk;
}

// This and the following accessors hand the call to the explorer. Once the explorer is gone,
// setters do nothing and getters answer null, false or 0, so callers must be ready for a null
// result.
TQivDirectoryController* TQivDirectoryOpenDialog::DirectoryController() const
{
    return FExplorer ? FExplorer->DirectoryController() : nullptr;
}

void TQivDirectoryOpenDialog::SetDirectoryController(TQivDirectoryController* AValue)
{
    if (FExplorer)
        FExplorer->SetDirectoryController(AValue);
}

bool TQivDirectoryOpenDialog::MultiSelect() const
{
    return FExplorer && FExplorer->MultiSelect();
}

void TQivDirectoryOpenDialog::SetMultiSelect(bool AValue)
{
    if (FExplorer)
        FExplorer->SetMultiSelect(AValue);
}

TQivDirectoryObject* TQivDirectoryOpenDialog::Directory() const
{
    return FExplorer ? FExplorer->Directory() : nullptr;
}

void TQivDirectoryOpenDialog::SetDirectory(TQivDirectoryObject* AValue)
{
    if (FExplorer)
        FExplorer->SetDirectory(AValue);
}

TQivDirectoryContentObject* TQivDirectoryOpenDialog::Selected(int AIndex) const
{
    return FExplorer ? FExplorer->Selected(AIndex) : nullptr;
}

// The index is ignored: the node is selected in the explorer whatever position the caller names.
void TQivDirectoryOpenDialog::SetSelected(int, TQivDirectoryContentObject* ANode)
{
    if (FExplorer)
        FExplorer->SelectObject(ANode);
}

int TQivDirectoryOpenDialog::CountSelected() const
{
    // The answer 0 for a missing explorer keeps a loop over Selected from starting.
    return FExplorer ? FExplorer->CountSelected() : 0;
}

void TQivDirectoryOpenDialog::AddFilter(TQivDirectoryFilter* AFilter)
{
    if (FExplorer)
        FExplorer->AddFilter(AFilter);
}

void TQivDirectoryOpenDialog::ClearFilters()
{
    if (FExplorer)
        FExplorer->ClearFilters();
}

void TQivDirectoryOpenDialog::SelectFilter(TQivDirectoryFilter* AFilter)
{
    if (FExplorer)
        FExplorer->SelectFilter(AFilter);
}

TQivDirectoryFilter* TQivDirectoryOpenDialog::SelectedFilter() const
{
    return FExplorer ? FExplorer->SelectedFilter() : nullptr;
}

int TQivDirectoryOpenDialog::CountFilters() const
{
    return FExplorer ? FExplorer->CountFilters() : 0;
}

TQivDirectoryFilter* TQivDirectoryOpenDialog::Filters(int AIndex) const
{
    return FExplorer ? FExplorer->Filters(AIndex) : nullptr;
}

bool TQivDirectoryOpenDialog::SelectObject(TQivDirectoryContentObject* ANode)
{
    return FExplorer && FExplorer->SelectObject(ANode);
}

void TQivDirectoryOpenDialog::Refresh()
{
    if (FExplorer)
        FExplorer->Refresh();
}

// ---------------------------------------------------------------------------------------------
// TQivDirectorySaveDialog

TQivDirectorySaveDialog::TQivDirectorySaveDialog(QObject* AOwner) : TQivDirectoryOpenDialog(AOwner)
{
    FExplorer->SetExplorerCaption(QStringLiteral("Lagre i"));
    FExplorer->FilterObjectName()->setReadOnly(false);
    FExplorer->SetMultiSelect(false);
    FExplorer->FilterOkButton()->setText(QStringLiteral("Lagre"));
}

QString TQivDirectorySaveDialog::ObjectName() const
{
    return FExplorer ? FExplorer->ObjectNameText() : QString();
}

void TQivDirectorySaveDialog::SetObjectName(const QString& AValue)
{
    if (FExplorer) {
        FExplorer->ObjectNameText();
        FExplorer->FilterObjectName()->setText(AValue);
    }
}

// Finds the existing object that the save would go to: exactly one node selected, with a caption
// equal to the typed name. Both are trimmed, and case counts. With "Report" selected, the name
// "Report " returns the node, while "Report 2" returns null and so stands for a new object.
TQivDirectoryContentObject* TQivDirectorySaveDialog::SelectedObject() const
{
    if (!FExplorer || FExplorer->CountSelected() != 1)
        return nullptr;
    TQivDirectoryContentObject* node = FExplorer->Selected(0);
    if (!node)
        return nullptr;
    return QivTrimText(node->Caption()) == QivTrimText(ObjectName()) ? node : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Actions and the menu item

void TQivDirectoryContentObjectAction::ExecuteTarget(QObject* Target)
{
    TQivAction::ExecuteTarget(Target);
    if (OnOpen)
        OnOpen(this);
}

// Runs the dialog and stops if it is cancelled. A new, non-blank name with a directory to put it
// in goes to OnNew first; the inherited call then brings OnOpen, for new and existing objects
// alike.
void TQivDirectoryContentObjectSaveAction::ExecuteTarget(QObject* Target)
{
    if (!FDialog || !FDialog->Execute())
        return;
    // A blank name is no name.
    if (FDialog && !FDialog->SelectedObject() && !QivTrimText(FDialog->ObjectName()).isEmpty() && FDialog->Directory())
        if (OnNew)
            OnNew(this);
    TQivDirectoryContentObjectAction::ExecuteTarget(Target);
}

// Worked out anew from the dialog at each call, so the answer follows the current selection and
// name. It is null when the name matches no selected node.
QivRef<IQivDirectoryContentObject> TQivDirectoryContentObjectSaveAction::SelectedObject() const
{
    TQivDirectoryContentObject* node = FDialog ? FDialog->SelectedObject() : nullptr;
    return node ? node->InterfacedContentObject() : nullptr;
}

TQivDirectoryController* TQivDirectoryContentObjectSaveAction::GetDirectoryController()
{
    return FDialog ? FDialog->DirectoryController() : nullptr;
}

TQivDirectoryContentObjectSaveInObjectAction::~TQivDirectoryContentObjectSaveInObjectAction()
{
    DebugWindow()->Print(QStringLiteral("Sletter Action"));
}

TQivDirectoryContentObject* TQivDirectoryContentObjectSaveInObjectAction::SelectionObject() const
{
    return FObject ? FObject->GetContentObject() : nullptr;
}

// Keeps the node's interfaced object instead of the node pointer; SelectionObject asks that object
// for its node again. Null clears the choice.
void TQivDirectoryContentObjectSaveInObjectAction::SetSelectionObject(TQivDirectoryContentObject* AValue)
{
    FObject = AValue ? AValue->InterfacedContentObject() : nullptr;
}

TQivDirectoryContentObject* TQivDirectoryContentObjectMenuItem::ContentObject() const
{
    return FContentObject ? FContentObject->GetContentObject() : nullptr;
}

// Stores the interfaced object in the same way as the save-in-object action, so ContentObject
// looks the node up at each call and gives null when nothing is set.
void TQivDirectoryContentObjectMenuItem::SetContentObject(TQivDirectoryContentObject* AValue)
{
    FContentObject = AValue ? AValue->InterfacedContentObject() : nullptr;
}
