#pragma once
// The open dialog (pick one node of a directory tree) and the save dialog (pick a directory and
// an existing node or a new name), each a component that owns a hidden explorer window and shows
// it modally; the actions that wrap them; and a menu item that keeps a node by its handle.
#include "basis/widgets/QIV_ExplorerForm.h"
#include "basis/QIV_Interaction.h"
#include "basis/widgets/Qiv_Actions.h"

#include <QAction>
#include <QObject>
#include <QPointer>

inline const QString QivSelectOperationCaption = QStringLiteral("Velg");

// Puts "Velg" first in the operations of a selection that can be opened: when an operation is
// named "QivDirectoryOperationOpen", every operation loses its default mark and "Velg" (default)
// and a separator go to the top. Other lists are left alone.
void QivAddSelectOperation(TQivDirectoryOperations* AOperations);
// A text without its leading and trailing blanks and control characters.
QString QivTrimText(const QString& AText);

class TQivDirectoryOpenDialog;

// The open or save dialog asked through the user interaction: its explorer window is shown
// modally, centred on the main window; true when it closed with OK (the answer is then in the
// dialog: its selection, directory and name).
class TQivDirectoryDialogRequest : public TQivFormRequest {
public:
    explicit TQivDirectoryDialogRequest(TQivDirectoryOpenDialog* ADialog) : Dialog(ADialog) {}
    bool ShowForm() override;
    TQivDirectoryOpenDialog* Dialog;
};

class TQivDirectoryOpenDialog : public QObject {
    Q_OBJECT
public:
    explicit TQivDirectoryOpenDialog(QObject* AOwner = nullptr);
    ~TQivDirectoryOpenDialog() override;

    // Asks the user through the program's interaction: True when the explorer closed with OK
    // (the OK button or "Velg").
    bool Execute();

    TQivDirectoryExplorer* Explorer() const { return FExplorer; }
    TQivDirectoryController* DirectoryController() const;
    void SetDirectoryController(TQivDirectoryController* AValue);
    bool MultiSelect() const;
    void SetMultiSelect(bool AValue);
    TQivDirectoryObject* Directory() const;
    void SetDirectory(TQivDirectoryObject* AValue);
    virtual TQivDirectoryContentObject* Selected(int AIndex) const;
    // Selects the node in the explorer (the index is not used).
    void SetSelected(int AIndex, TQivDirectoryContentObject* ANode);
    int CountSelected() const;

    void AddFilter(TQivDirectoryFilter* AFilter);
    void ClearFilters();
    void SelectFilter(TQivDirectoryFilter* AFilter);
    TQivDirectoryFilter* SelectedFilter() const;
    int CountFilters() const;
    TQivDirectoryFilter* Filters(int AIndex) const;
    bool SelectObject(TQivDirectoryContentObject* ANode);
    void Refresh();

    TQivOperationEvent OnOperation;
    TQivOperationObjectEvent OnObjectOperation;

protected:
    QPointer<TQivDirectoryExplorer> FExplorer;

private:
    void ExplorerObjectOperation(QObject* Sender, TQivDirectoryContentObject* AnObject, TQivDirectoryOperation* Operation,
                                 bool& Handled);
};

class TQivDirectorySaveDialog : public TQivDirectoryOpenDialog {
    Q_OBJECT
public:
    explicit TQivDirectorySaveDialog(QObject* AOwner = nullptr);
    // The name field's text as typed.
    QString ObjectName() const;
    void SetObjectName(const QString& AValue);
    // The one selected node whose caption is the name typed (both trimmed; exact, with letter
    // case), else null: a new object of that name is wanted.
    TQivDirectoryContentObject* SelectedObject() const;
};

class TQivDirectoryContentObjectAction;
using TQivDirectoryContentObjectActionEvent = std::function<void(TQivDirectoryContentObjectAction* Sender)>;

// Marks the actions that open or save content objects.
class IQivDirectoryContentObjectAction : public virtual IInterface {
public:
    QIV_INTERFACE("{A6C7CA12-1C82-11D6-90CE-0004761B9FAF}")
};

class IQivDirectoryContentObjectSaveAction : public virtual IQivDirectoryContentObjectAction {
public:
    QIV_INTERFACE("{A6C7CA13-1C82-11D6-90CE-0004761B9FAF}")
};

class TQivDirectoryContentObjectAction : public TQivAction, public virtual IQivDirectoryContentObjectAction {
    Q_OBJECT
public:
    explicit TQivDirectoryContentObjectAction(QObject* AParent = nullptr) : TQivAction(AParent) {}
    // The action's execution for the target, then OnOpen.
    void ExecuteTarget(QObject* Target) override;
    virtual TQivDirectoryController* GetDirectoryController() { return nullptr; }
    virtual void SetDirectoryController(TQivDirectoryController* AValue) {}

    TQivDirectoryContentObjectActionEvent OnOpen;
};

class TQivDirectoryContentObjectSaveAction : public TQivDirectoryContentObjectAction,
                                             public virtual IQivDirectoryContentObjectSaveAction {
    Q_OBJECT
public:
    explicit TQivDirectoryContentObjectSaveAction(QObject* AParent = nullptr) : TQivDirectoryContentObjectAction(AParent) {}
    // Runs the dialog; on OK a new name in a directory fires OnNew, then OnOpen in every
    // confirmed case.
    void ExecuteTarget(QObject* Target) override;

    TQivDirectorySaveDialog* Dialog() const { return FDialog; }
    void SetDialog(TQivDirectorySaveDialog* AValue) { FDialog = AValue; }
    // The handle of the dialog's selected object (null without dialog or selection).
    QivRef<IQivDirectoryContentObject> SelectedObject() const;
    TQivDirectoryController* GetDirectoryController() override;
    // Writing it does nothing: the dialog keeps its own.
    void SetDirectoryController(TQivDirectoryController* AValue) override {}

    TQivDirectoryContentObjectActionEvent OnNew;

private:
    QPointer<TQivDirectorySaveDialog> FDialog;
};

// An action whose handler saves into one given node (a saved list).
class TQivDirectoryContentObjectSaveInObjectAction : public TQivAction {
    Q_OBJECT
public:
    explicit TQivDirectoryContentObjectSaveInObjectAction(QObject* AParent = nullptr) : TQivAction(AParent) {}
    ~TQivDirectoryContentObjectSaveInObjectAction() override;
    // The node (raises "Objektet eksisterer ikke lenger" once it has been freed; null when none
    // was given).
    TQivDirectoryContentObject* SelectionObject() const;
    void SetSelectionObject(TQivDirectoryContentObject* AValue);

private:
    QivRef<IQivDirectoryContentObject> FObject;
};

// A menu item that keeps a node by its handle.
class TQivDirectoryContentObjectMenuItem : public QAction {
    Q_OBJECT
public:
    explicit TQivDirectoryContentObjectMenuItem(QObject* AParent = nullptr) : QAction(AParent) {}
    // The node; raises "Objektet eksisterer ikke lenger" once it has been freed.
    TQivDirectoryContentObject* ContentObject() const;
    void SetContentObject(TQivDirectoryContentObject* AValue);

private:
    QivRef<IQivDirectoryContentObject> FContentObject;
};
