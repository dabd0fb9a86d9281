#pragma once
// The list-open dialog: the user walks the directory tree of the saved lists (a path from the top
// down, the directories and lists of the directory shown, a filter by list type and table, and
// the list name typed) and picks a list. This is what the dialog knows and reads; its window
// (QIV_DBListOpenForm) shows it and passes the user's actions back.
#include "shell/QIV_DBList.h"
#include "contract/QIV_ListActions.h"

#include <QObject>
#include <QPointer>
#include <QRect>

class TOracleQuery;

class TQivDBListOpenDialog;

inline const QString QivDialogNotActiveText = QStringLiteral("Dialogen er ikkje aktiv");
inline const QString QivUnknownListText = QStringLiteral("Ukjend liste");

// Asks the user through the program's interaction: shows the dialog's window modally.
class TQivDBListOpenRequest : public TQivFormRequest {
public:
    explicit TQivDBListOpenRequest(TQivDBListOpenDialog* ADialog) : Dialog(ADialog) {}
    bool ShowForm() override { return QivShowRegisteredForm(*this); }
    TQivDBListOpenDialog* Dialog;
};

// A directory of the path, from the top ("Lister", id 0) down.
struct TQivDBListPathEntry {
    QString Name;
    int DirId = 0;
};

// A choice of the list-type filter: all lists, the lists of known tables, a separator line,
// the lists of several tables, or the lists of one table.
struct TQivDBListTypeChoice {
    QString Caption;
    int Choice = 0;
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
    // Walks from the directory to the top into the path and loads the directory's content.
    void SetDirId(int AValue);
    TQIV_MetaController* MetaController() const { return FMetaController; }
    void SetMetaController(TQIV_MetaController* AValue);
    TOracleSession* Session() const { return FSession; }
    void SetSession(TOracleSession* AValue);
    QString Title() const { return FTitle; }
    void SetTitle(const QString& AValue) { FTitle = AValue; }
    // The list chosen (null before a choice).
    QivRef<IQivDBList> List() const { return FList; }
    // Stores the table id of the shell's list action and activates again (it filters nothing).
    void SetTableId(int ATableId) override;
    int TableId() const override { return FTableId; }

    // True when the user chose a list; "Dialogen er ikkje aktiv" when the dialog cannot work.
    bool Execute();

    // The ids of the object tables joined with ",".
    QString KnownListTypes() const { return FKnownListTypes; }
    // The list select of the chosen list type (bound to :directory_id, and to the ids of the
    // filter when it has any).
    QString BuildListQuery() const;
    // Loads the content of the directory of the path's current entry.
    void LoadContent();

    // What the window shows.
    const QList<TQivDBListPathEntry>& Path() const { return FPath; }
    int PathIndex() const { return FPathIndex; }
    // The path's directories from the top ("Lister") down, as shown.
    QStringList PathNames() const;
    const QList<TQivDBListTypeChoice>& ListTypes() const { return FListTypes; }
    int ListTypeIndex() const { return FListTypeIndex; }
    // The directories and lists of the directory, the children of an item that is not shown.
    TQivDBViewItem* Content() const { return FContent.get(); }
    QString ListName() const { return FListName; }

    // The user's actions in the window.
    void PathChanged(int AIndex);
    void UpClicked();
    void ItemSelected(TQivDBViewItem* AItem);
    void ItemDoubleClicked(TQivDBViewItem* AItem);
    // Chooses the list type by its index among the choices and loads the content again.
    void ListTypeChanged(int AIndex);
    // The list name as the user types it.
    void SetListName(const QString& AValue) { FListName = AValue; }
    // Whether the window may close with the OK result (the close query).
    bool CanCloseWithOk();

    // The directory remembered between runs of the dialog (0 at start), and where its window stood.
    static int RememberedDirId();
    static void SetRememberedDirId(int AValue);
    static QRect RememberedGeometry();
    static void SetRememberedGeometry(const QRect& AValue);

Q_SIGNALS:
    void PathShown();
    // The content is about to go (its items with it), and the new content is there.
    void ContentClearing();
    void ContentShown();
    void ListTypesShown();
    void ListNameShown();
    // A double click chose a list: the window closes as with OK.
    void ListChosen();

private:
    void FillListTypes();
    void ClearContent();
    void Remember();
    void BindListFilter(TOracleQuery* AQuery) const;
    int ListTypeChoice() const;
    void ShowList(const QivRef<IQivDBList>& AList);

    TOracleSession* FSession = nullptr;
    QPointer<TQIV_MetaController> FMetaController;
    bool FActive = false;
    int FTableId = 0;
    QString FTitle;
    int FDirId = 0;
    QivRef<IQivDBList> FList;
    std::unique_ptr<TOracleQuery> FQuery;
    QString FKnownListTypes;
    QList<int> FKnownIds;
    QList<TQivDBListPathEntry> FPath;
    int FPathIndex = -1;
    QList<TQivDBListTypeChoice> FListTypes;
    int FListTypeIndex = -1;
    std::unique_ptr<TQivDBViewItem> FContent;
    QString FListName;
    bool FLoading = false;
};
