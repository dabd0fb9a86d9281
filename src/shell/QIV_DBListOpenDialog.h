#pragma once
// The list-open dialog: a small window over the directory tree of the saved lists (a path box,
// a view of directories and lists, a filter by list type and table, and the list name) that
// lets the user pick a list; and the iterator over the objects of a saved list.
#include "shell/QIV_DBList.h"
#include "shell/contract/QIV_ListActions.h"

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QRect>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TOracleQuery;

class TQivDBListOpenDialog;

inline const QString QivDialogNotActiveText = QStringLiteral("Dialogen er ikkje aktiv");
inline const QString QivUnknownListText = QStringLiteral("Ukjend liste");

// The window of the dialog (built in code, owned by the dialog).
class TQivDBListOpenForm : public QDialog {
    Q_OBJECT
public:
    explicit TQivDBListOpenForm(TQivDBListOpenDialog* ADialog);
    void done(int AResult) override;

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
    TQivDBListOpenDialog* FDialog;
};

// Asks the user through the program's interaction: shows the dialog's window modally.
class TQivDBListOpenRequest : public TQivFormRequest {
public:
    explicit TQivDBListOpenRequest(TQivDBListOpenDialog* ADialog) : Dialog(ADialog) {}
    bool ShowForm() override;
    TQivDBListOpenDialog* Dialog;
};

class TQivDBListOpenDialog : public QObject, public IQivListOpenDialog {
    Q_OBJECT
public:
    explicit TQivDBListOpenDialog(QObject* AOwner = nullptr);
    ~TQivDBListOpenDialog() override;

    bool Active() const { return FActive; }
    // Becomes active only with session and meta controller set, the session connected and the
    // meta controller active; activating fills the list-type choices.
    void SetActive(bool AValue);
    int DirId() const { return FDirId; }
    // Walks from the directory to the top into the path box and loads the directory's content.
    void SetDirId(int AValue);
    TQIV_MetaController* MetaController() const { return FMetaController; }
    void SetMetaController(TQIV_MetaController* AValue);
    TOracleSession* Session() const { return FSession; }
    void SetSession(TOracleSession* AValue);
    QString Title() const { return FTitle; }
    void SetTitle(const QString& AValue);
    // The list chosen (null before a choice).
    QivRef<IQivDBList> List() const { return FList; }
    // Stores the table id of the shell's list action and activates again (it filters nothing).
    void SetTableId(int ATableId) override;
    int TableId() const override { return FTableId; }

    // True when the user chose a list; "Dialogen er ikkje aktiv" when the dialog cannot work.
    bool Execute();

    // The window and its parts.
    TQivDBListOpenForm* Form() const { return FForm; }
    // The ids of the object tables joined with ",".
    QString KnownListTypes() const { return FKnownListTypes; }
    // The list select of the chosen list type (bound to :directory_id, and to the ids of the
    // filter when it has any).
    QString BuildListQuery() const;
    // Loads the content of the directory selected in the path box.
    void LoadContent();
    // The path box's directories from the top ("Lister") down, as shown.
    QStringList PathNames() const;
    // Whether the window may close with the OK result (the close query).
    bool CanCloseWithOk();
    // Events of the window.
    void PathChanged(int AIndex);
    void UpClicked();
    void ItemSelected(QTreeWidgetItem* AItem);
    void ItemDoubleClicked(QTreeWidgetItem* AItem);
    void ListTypeChanged();

    // The directory remembered between runs of the dialog (0 at start).
    static int RememberedDirId();
    static void SetRememberedDirId(int AValue);

private:
    void FillListTypes();
    void Remember();
    void BindListFilter(TOracleQuery* AQuery) const;

    TOracleSession* FSession = nullptr;
    QPointer<TQIV_MetaController> FMetaController;
    bool FActive = false;
    TQivDBListOpenForm* FForm = nullptr;
    int FTableId = 0;
    QString FTitle;
    int FDirId = 0;
    QivRef<IQivDBList> FList;
    std::unique_ptr<TOracleQuery> FQuery;
    QString FKnownListTypes;
    QList<int> FKnownIds;
    bool FLoading = false;
};
