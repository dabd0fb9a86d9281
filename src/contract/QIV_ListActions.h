#pragma once
// The list actions: actions of the shell that hold the list-open dialog of the saved lists. The
// search forms tell them the table they show, so that the dialog holds it when it is run.
#include <QAction>
#include <QPointer>

// The list-open dialog as a list action holds it.
class IQivListOpenDialog {
public:
    virtual ~IQivListOpenDialog() = default;
    // Stores the table id and activates the dialog again (its list-type choices are filled
    // anew); the table id filters nothing.
    virtual void SetTableId(int ATableId) = 0;
    virtual int TableId() const = 0;
};

// An action that holds a list-open dialog (or none). What it does when triggered is its owner's
// business: the main window's open action runs the explorer's open dialog.
class TQivListAction : public QAction {
    Q_OBJECT
public:
    explicit TQivListAction(const QString& AText, QObject* AParent = nullptr) : QAction(AText, AParent) {}
    // The dialog: a QObject that is an IQivListOpenDialog; it may go before the action.
    void SetDialog(QObject* ADialog);
    IQivListOpenDialog* Dialog() const;

private:
    QPointer<QObject> FDialog;
};

// The list-open dialog held by the list action stores the table id and is activated again. An
// action that is no list action, or holds no dialog, is left alone.
void SetListActionTableId(QAction* AAction, int ATableId);
