#pragma once
// The search-and-pick dialog: a component a form keeps beside its other parts. Execute shows a
// small modal window with a search text, the result grid and buttons; the form supplies the
// search in OnQueryRequest from the text the user typed, as a statement with bind variables and
// their values, and reads the picked row with GetFieldValueByName. Extra buttons (typically "Ny
// Person") are declared in CustomButtons and handled in OnCustomButtonClick.
#include "basis/QIV_DOABasis.h"

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QPushButton>
#include <QSize>
#include <QString>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class TOracleDataSet;
class TOracleSession;
class TQivGrid;
class TQivSearchDialog;
class TQivSearchDialogCustomButtons;

// Of a fixed type: a position from elsewhere may be none of these, and the layout refuses it.
enum TQivSearchDialogButtonPosition : int { bpRight, bpBottom };
enum TQivSearchDialogFocusedField { ffDefault, ffSearchText, ffSearchResult };
enum TQivSearchDialogAction { daNone, daSearch, daOk, daCancel };
enum TQivSearchDialogPosition { dpScreenCenter, dpDesktopCenter, dpMainFormCenter, dpOwnerFormCenter, dpActiveFormCenter };
enum TQivSearchDialogReopenPosition { roDefaultPosition, roLastPosition, roRelativeLastPosition };

// How the dialog's window closed.
namespace QivSearchDialogResult {
constexpr int None = 0;
constexpr int Ok = 1;
constexpr int Cancel = 2;
} // namespace QivSearchDialogResult

// The search the form hands back: a statement whose values come as bind variables (":navn"),
// never pasted into its text.
struct TQivSearchDialogQuery {
    struct TBind {
        QString Name;
        QVariant Value;
    };
    QString SQL;
    QVector<TBind> Binds;
    // The value of the bind variable of that name (without ':'); a null QVariant binds null.
    void Bind(const QString& i_name, const QVariant& i_value) { Binds.push_back({i_name, i_value}); }
};

// A pattern for LIKE ... ESCAPE '\' that finds the texts containing the typed text as it
// stands: %, _ and \ typed by the user are no wildcards.
QString QivSearchDialogContainsPattern(const QString& i_typed);

// Receives the search text; gives back the search in Query; may change SearchString, which is
// then written back into the search box.
using TQivQueryRequest = std::function<void(QString& SearchString, TQivSearchDialogQuery& Query)>;

class TQivSearchDialogCustomButton;
using TQivCustomButtonClickEvent = std::function<void(TQivSearchDialog* Sender, TQivSearchDialogCustomButton* Button,
                                                      TQivSearchDialogAction& DialogAction)>;

// A column caption of the result: the header shown for a field.
struct TQivSearchDialogHeader {
    QString FieldName;
    QString Header;
    QString DisplayName() const { return Header + QStringLiteral(" [") + FieldName + u']'; }
};

// A field of the result that is not shown.
struct TQivSearchDialogField {
    QString FieldName;
    QString DisplayName() const { return FieldName; }
};

using TQivSearchDialogHeaders = std::vector<TQivSearchDialogHeader>;
using TQivSearchDialogFields = std::vector<TQivSearchDialogField>;

// An extra button of the window.
class TQivSearchDialogCustomButton {
public:
    ~TQivSearchDialogCustomButton();
    TQivSearchDialogCustomButton(const TQivSearchDialogCustomButton&) = delete;
    TQivSearchDialogCustomButton& operator=(const TQivSearchDialogCustomButton&) = delete;

    QString Caption() const;
    void SetCaption(const QString& i_caption);
    bool Visible() const { return fVisible; }
    void SetVisible(bool i_visible);
    bool Enabled() const;
    void SetEnabled(bool i_enabled);
    QString ButtonName() const;
    void SetButtonName(const QString& i_name);
    int ModalResult() const { return fModalResult; }
    void SetModalResult(int i_modalResult) { fModalResult = i_modalResult; }
    int Tag() const { return fTag; }
    void SetTag(int i_tag) { fTag = i_tag; }
    QString Hint() const;
    void SetHint(const QString& i_hint);
    QString DisplayName() const { return Caption(); }
    // Copies ButtonName, Caption, Enabled, Hint, ModalResult, Tag and Visible.
    void Assign(const TQivSearchDialogCustomButton& i_source);
    QPushButton* Button() const { return fButton; }

private:
    friend class TQivSearchDialogCustomButtons;
    TQivSearchDialogCustomButton(TQivSearchDialogCustomButtons* i_collection, int i_number);
    TQivSearchDialogCustomButtons* fCollection;
    QPointer<QPushButton> fButton;
    int fModalResult = 0;
    int fTag = 0;
    bool fVisible = true;
};

// The extra buttons; every change of them lays the window out again.
class TQivSearchDialogCustomButtons {
public:
    int Count() const { return int(fItems.size()); }
    TQivSearchDialogCustomButton* Item(int i) const { return fItems.at(size_t(i)).get(); }
    TQivSearchDialogCustomButton* Add();
    void Delete(int i);
    void Clear();
    // Called after every change of the collection.
    void Update();

private:
    friend class TQivSearchDialog;
    friend class TQivSearchDialogCustomButton;
    std::vector<std::unique_ptr<TQivSearchDialogCustomButton>> fItems;
    std::function<void()> fOnUpdate;
    std::function<void(TQivSearchDialogCustomButton*)> fOnClick;
};

// The window of the dialog.
class TQivSearchDialogForm : public QDialog {
    Q_OBJECT
public:
    explicit TQivSearchDialogForm(TQivSearchDialog* i_dialog, QWidget* i_parent);
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    TQivSearchDialog* fDialog;
};

class TQivSearchDialog : public QObject {
    Q_OBJECT
public:
    explicit TQivSearchDialog(QObject* i_owner = nullptr);
    ~TQivSearchDialog() override;

    // Searches (when an automatic search is due) and shows the window through the user
    // interaction; true when a row was picked.
    bool Execute();
    QVariant GetFieldValueByName(const QString& i_fieldName);
    QVariant GetFieldValueByName(int i_selectedRowNumber, const QString& i_fieldName);
    bool IsEmpty() const;
    bool OneRow() const;
    int SelectedCount();

    TOracleSession* Session() const;
    void SetSession(TOracleSession* i_session);
    QivRef<IQivDBServices> DBServices() const { return FDBServices; }
    void SetDBServices(const QivRef<IQivDBServices>& i_services);
    QString Caption() const;
    void SetCaption(const QString& i_caption);
    bool AutoReturn() const;
    void SetAutoReturn(bool i_on);
    bool AutoSearch() const { return FAutoSearch; }
    void SetAutoSearch(bool i_on) { FAutoSearch = i_on; }
    bool FieldAutoWidth() const { return FFieldAutoWidth; }
    void SetFieldAutoWidth(bool i_on);
    QString SearchText() const;
    void SetSearchText(const QString& i_text);
    QString KeyField() const;
    void SetKeyField(const QString& i_names);
    TQivSearchDialogHeaders& Headers() { return FHeaders; }
    TQivSearchDialogFields& HiddenFields() { return FHiddenFields; }
    bool Debug() const { return FDebug; }
    void SetDebug(bool i_on) { FDebug = i_on; }
    bool MultiSelect() const { return FMultiSelect; }
    void SetMultiSelect(bool i_on);
    int Width() const;
    void SetWidth(int i_width);
    int Heigth() const;
    void SetHeigth(int i_height);
    // The window's smallest and largest size (an empty size: no bound).
    void SetConstraints(const QSize& i_minimum, const QSize& i_maximum);
    TQivSearchDialogFocusedField FocusedField() const { return FFocusedField; }
    void SetFocusedField(TQivSearchDialogFocusedField i_field) { FFocusedField = i_field; }
    bool ShowHint() const { return FShowHint; }
    void SetShowHint(bool i_on);
    QString SearchTextLabel() const;
    void SetSearchTextLabel(const QString& i_text);
    int ButtonWidth() const { return FButtonWidth; }
    void SetButtonWidth(int i_width);
    TQivSearchDialogButtonPosition ButtonPosition() const { return FButtonPosition; }
    void SetButtonPosition(TQivSearchDialogButtonPosition i_position);
    TQivSearchDialogCustomButtons& CustomButtons() { return FCustomButtons; }
    int ModalResult() const;
    TQivQueryRequest OnQueryRequest;
    TQivCustomButtonClickEvent OnCustomButtonClick;
    std::function<void(TQivSearchDialog* Sender)> AfterQuery;
    TQivSearchDialogPosition Position() const { return FPosition; }
    void SetPosition(TQivSearchDialogPosition i_position) { FPosition = i_position; }
    TQivSearchDialogReopenPosition ReopenPosition() const { return FReopenPosition; }
    void SetReopenPosition(TQivSearchDialogReopenPosition i_position) { FReopenPosition = i_position; }

    // The parts of the window, for the form's tests and for looking at it.
    QDialog* Window() const { return FDialogForm; }
    QLineEdit* SearchBox() const { return FSearchText; }
    TQivGrid* Grid() const { return FGrid; }
    TOracleDataSet* DataSet() const { return FDataSet; }
    QPushButton* OkButton() const { return FOkButton; }
    QPushButton* CancelButton() const { return FCancelButton; }
    QCheckBox* GroupBox() const { return FGroup; }
    QCheckBox* AutoReturnBox() const { return FAutoReturn; }
    QAction* SearchAction() const { return FActionSearch; }

    // Runs the search: the form's query on the result dataset.
    void Search();
    // Breaks the running search (Cancel and Escape do so while it runs).
    void StopSearch();
    bool Searching() const { return FSearching; }
    // Lays the window out (also after every change of size, button width, position or buttons).
    void Relayout();

private:
    friend class TQivSearchDialogForm;
    void PrepareColumns();
    void FocusResult();
    void ApplyGroupingMode();
    void UpdateAction();
    void ExecuteAction();
    void GridDoubleClicked();
    void CustomButtonClick(TQivSearchDialogCustomButton* i_button);
    void SelectFirstRow();
    void SetDialogPosition();
    void SaveDialogPosition();
    void FocusOnShow();
    QWidget* OwnerForm() const;
    void Close(int i_modalResult);

    QPointer<TQivSearchDialogForm> FDialogForm;
    QPushButton* FOkButton = nullptr;
    QPushButton* FCancelButton = nullptr;
    QLineEdit* FSearchText = nullptr;
    TQivGrid* FGrid = nullptr;
    TOracleDataSet* FDataSet = nullptr;
    QLabel* FLabel = nullptr;
    QCheckBox* FGroup = nullptr;
    QCheckBox* FAutoReturn = nullptr;
    QAction* FActionSearch = nullptr;
    int FButtonWidth = 75;
    TQivSearchDialogButtonPosition FButtonPosition = bpBottom;
    QivRef<IQivDBServices> FDBServices;
    int FVerticalOffset = 0;
    int FHorizontalOffset = 0;
    bool FHasBeenVisible = false;
    bool FAutoSearch = false;
    bool FEnableAutoSearch = true;
    bool FFieldAutoWidth = false;
    bool FDebug = false;
    bool FMultiSelect = false;
    bool FShowHint = true;
    bool FSearching = false;
    TQivSearchDialogFields FHiddenFields;
    TQivSearchDialogHeaders FHeaders;
    TQivSearchDialogFocusedField FFocusedField = ffDefault;
    TQivSearchDialogCustomButtons FCustomButtons;
    TQivSearchDialogPosition FPosition = dpOwnerFormCenter;
    TQivSearchDialogReopenPosition FReopenPosition = roRelativeLastPosition;
    QPointer<QWidget> FPositioningForm;
};

// The form a widget stands on: itself when it is a window or an MDI child, else the nearest such
// parent; a non-widget owner is followed to its owner.
QWidget* QivParentForm(QObject* i_owner);
// The top-left of a form on the screen: an MDI child's place on its MDI area's viewport.
QPoint QivFormScreenOrigin(QWidget* i_form);
