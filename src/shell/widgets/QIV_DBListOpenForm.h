#pragma once
// The window of the list-open dialog (QIV_DBListOpenDialog), built in code: a path box, a view
// of directories and lists, a filter by list type and table, and the list name. It shows what
// the dialog knows and passes the user's actions to it.
#include "shell/QIV_DBListOpenDialog.h"

#include <QDialog>
#include <QHash>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

class TQivDBListOpenForm : public QDialog {
    Q_OBJECT
public:
    explicit TQivDBListOpenForm(TQivDBListOpenDialog* ADialog, QWidget* AParent = nullptr);
    ~TQivDBListOpenForm() override;
    void done(int AResult) override;

    // The item of the dialog a row of the view shows.
    TQivDBViewItem* ItemOf(QTreeWidgetItem* ARow) const;

    QLabel* PathLabel = nullptr;
    QComboBox* Path = nullptr;
    QToolButton* UpBtn = nullptr;
    QToolButton* NewBtn = nullptr;
    QToolButton* ListBtn = nullptr;
    QToolButton* DetailBtn = nullptr;
    QTreeWidget* Content = nullptr;
    QLabel* ListNameLabel = nullptr;
    QLineEdit* ListName = nullptr;
    QLabel* ListTypeLabel = nullptr;
    QComboBox* ListType = nullptr;
    QPushButton* OkBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QStatusBar* StatusBar = nullptr;

private:
    void ShowPath();
    void ShowListTypes();
    void ShowListName();
    void ClearContent();
    void ShowContent();
    void ShowItem(TQivDBViewItem* AItem, QTreeWidgetItem* ARow) const;

    TQivDBListOpenDialog* FDialog;
    QHash<QTreeWidgetItem*, TQivDBViewItem*> FItems;
    QHash<TQivDBViewItem*, QTreeWidgetItem*> FRows;
};
