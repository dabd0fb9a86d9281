#pragma once
// Binds the fields of one dataset's current row to editors: a line, a memo, a combo box (a
// lookup over a short list, or a list of values), a check box, a date and a number. Each editor
// shows the current row whenever the dataset moves, opens, closes or changes state, and is
// read-only while the dataset or the field is, or there is no row (an editor read-only or
// disabled when it is bound only ever shows its field); a required field is marked
// on its editor (the property "qivRequired"). What the user gives goes to the field when he
// leaves the editor (a line, a date, a number) or picks (a combo box, a check box): the
// row is taken into editing, the value set and, with PostAtOnce, posted at once, so that the
// dataset's writer takes it into the session's transaction. A memo's text goes into the row as it
// is typed (the row is pending from the first key) and is posted as the user leaves the memo;
// Tab leaves a memo as it leaves a line. A value refused (by Validate, the
// field or the writer) leaves the row as it was and reaches the user as the error.
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QVariant>
#include <functional>

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QDoubleSpinBox;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;
class QTextEdit;
class QWidget;
class TOracleDataSet;

// How a line edit reads and shows its field.
enum class TQivLineKind { Text, Date, Number };

class TQivFieldBinder : public QObject {
    Q_OBJECT
public:
    explicit TQivFieldBinder(TOracleDataSet* ADataSet, QObject* AParent = nullptr);
    ~TQivFieldBinder() override;

    // A date as a line edit shows it (dd.MM.yyyy), and reads it back (also d.M.yy and ISO);
    // empty is null; anything else is refused with "Ugyldig dato: " and the text.
    static QString DateText(const QVariant& AValue);
    static QVariant ParseDate(const QString& AText);
    // A whole number, or a decimal one as bokmål writes it; empty is null; anything else is
    // refused with "Ugyldig tall: " and the text.
    static QVariant ParseNumber(const QString& AText);

    void Bind(QLineEdit* AEdit, const QString& AField, TQivLineKind AKind = TQivLineKind::Text);
    void Bind(QPlainTextEdit* AMemo, const QString& AField);
    void Bind(QTextEdit* AMemo, const QString& AField);
    // A lookup: the short list's text field shown, its id field stored; an empty entry first.
    // The list is filled again whenever the short list opens.
    void Bind(QComboBox* ABox, const QString& AField, TOracleDataSet* AList, const QString& AIdField,
              const QString& ATextField);
    // A list of values: the text shown, the value stored; an empty entry first.
    void Bind(QComboBox* ABox, const QString& AField, const QList<QPair<QString, QVariant>>& AValues);
    // Checked stores AOn, cleared AOff (the archive's flags are "1" and "0").
    void Bind(QCheckBox* ABox, const QString& AField, const QVariant& AOn = QStringLiteral("1"),
              const QVariant& AOff = QStringLiteral("0"));
    void Bind(QDateTimeEdit* AEdit, const QString& AField);
    void Bind(QSpinBox* AEdit, const QString& AField);
    void Bind(QDoubleSpinBox* AEdit, const QString& AField);

    // Gives the field the value as the user would: edit, set, post (with PostAtOnce).
    void Write(const QString& AField, const QVariant& AValue);
    // Shows the current row in every editor (done by itself on the dataset's signals).
    void Show();
    // Editors kept read-only whatever the dataset says (besides the dataset's own state).
    void SetReadOnly(bool AReadOnly);
    // While the datasets are closed and opened again for another object the editors wait, and
    // show the new row once at the end (nested calls count).
    void BeginUpdate() { ++fUpdating; }
    void EndUpdate();

    bool PostAtOnce = true;
    // Lines write what is typed as it is typed, as memos always do (a date or a number once it
    // reads as one), so that the row is in editing from the first key; a date or a number that does not
    // read when the user leaves the editor is refused and the field shown again. Meant with
    // PostAtOnce off: the row is posted when it is saved.
    bool WriteAsTyped = false;
    // The message of a date refused ("%1" is the text).
    QString InvalidDateText = QStringLiteral("Ugyldig dato: %1");
    // Checks a value before it is written; throws to refuse it.
    std::function<void(const QString& AField, const QVariant& AValue)> Validate;
    // After a value was written.
    std::function<void()> AfterWrite;

private:
    struct TBinding;
    void Add(QWidget* AEditor, const QString& AField, std::function<void(const QVariant&)> AShow,
             std::function<void(bool)> ASetReadOnly);
    // The value of the editor goes to its field, as a command of the user's.
    void Commit(QWidget* AEditor, std::function<QVariant()> AValue);
    void Commit(QWidget* AEditor, const QVariant& AValue);
    // A memo's text goes to its field when the user leaves it.
    template <class TMemo>
    void BindMemo(TMemo* AMemo, const QString& AField);
    void FillList(QComboBox* ABox, TOracleDataSet* AList, const QString& AIdField, const QString& ATextField);
    static void SelectData(QComboBox* ABox, const QVariant& AValue);
    bool HasRow() const;
    // A line's text as its field takes it; refused text throws.
    QVariant LineValue(const QString& AText, TQivLineKind AKind) const;
    // What a line or memo gives as it is typed.
    void Typed(QWidget* AEditor, const QVariant& AValue);
    // A memo's text goes to the row as it is typed, whatever the form writes its lines as.
    void MemoTyped(QWidget* AMemo, const QVariant& AValue);

    QPointer<TOracleDataSet> fDataSet;
    QList<TBinding*> fBindings;
    QHash<QWidget*, TBinding*> fByEditor;
    bool fShowing = false;
    bool fReadOnly = false;
    int fUpdating = 0;
    // The editor being typed in: its text is not shown again under the user's hands.
    QWidget* fTyping = nullptr;
};
