/*
 * Moves values both ways between a dataset's current row and the editors bound to it. Each Bind
 * overload registers through Add one function that shows a value and one that sets read-only, and
 * connects the editor's user signals towards Commit, Typed or MemoTyped. Dataset signals lead to
 * Show, which runs those functions with fShowing set, so that signals the editors give in return
 * are not taken for user input. The other way, a value goes through Commit and Write to the field,
 * or straight from MemoTyped while a memo is typed in under PostAtOnce. A Show that comes back
 * meanwhile leaves the text of the fTyping editor alone.
 */
#include "forms/widgets/QIV_FieldBinder.h"

#include "basis/QIV_Interaction.h"
#include "platform/common/QivException.h"
#include "platform/oracle/OracleDataSet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QFontMetrics>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <type_traits>

// Ties one editor to one field; the two functions hide the editor's kind, so Show() treats all
// bindings alike. fBindings owns these objects and fByEditor only points to them.
struct TQivFieldBinder::TBinding {
    // Turns null when the form deletes the editor. Show() then skips the binding, which matters
    // because the functions below hold the bare editor pointer.
    QPointer<QWidget> Editor;
    QString Field;
    // Call only with fShowing set: setting a value can fire the editor's change signal, and a
    // memo's handler would take it for typing.
    std::function<void(const QVariant&)> Show;
    // Combo boxes and check boxes have no read-only mode, so for them this enables or disables the
    // widget.
    std::function<void(bool)> SetReadOnly;
    // Read-only (or disabled) in the form: it only shows its field.
    bool ShowOnly = false;
    // Typed into since it was last left (WriteAsTyped).
    bool Typed = false;
    // The mark of a required field as the editor has it (-1: not set by the binder yet).
    int Required = -1;
};

namespace {

// Gives a plain memo another text as setPlainText leaves it: the text in the format the memo types
// in, nothing to undo, the cursor and the view at the start. The setter lays a one-paragraph text
// out three times over; replaced in one edit block, the text is laid out once, when it is shown.
void ReplacePlainText(QPlainTextEdit* AMemo, const QString& AText)
{
    QTextDocument* doc = AMemo->document();
    // Taken before the text is replaced, as the cursor's format may change with the content it
    // stands in.
    const QTextCharFormat format = AMemo->textCursor().charFormat();
    const bool undo = doc->isUndoRedoEnabled();
    // Switching undo off also clears the undo stack, so the user cannot undo back into another
    // row's text. The former setting is put back below.
    doc->setUndoRedoEnabled(false);
    // A cursor of its own on the document; the memo's visible cursor is moved separately at the
    // end.
    QTextCursor all(doc);
    all.beginEditBlock();
    all.select(QTextCursor::Document);
    all.insertText(AText, format);
    all.endEditBlock();
    doc->setUndoRedoEnabled(undo);
    AMemo->moveCursor(QTextCursor::Start);
}

// Hands a memo's text to the binder when the user leaves it.
class TFocusOut : public QObject {
public:
    TFocusOut(QObject* AParent, std::function<void()> ALeft) : QObject(AParent), fLeft(std::move(ALeft)) {}
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override
    {
        // The reason for losing focus is not looked at, so any FocusOut counts as leaving. fLeft
        // runs before the memo handles the event itself.
        if (AEvent->type() == QEvent::FocusOut)
            fLeft();
        // The base class returns false, so the event still reaches the memo.
        return QObject::eventFilter(AWatched, AEvent);
    }

private:
    std::function<void()> fLeft;
};

// Keeps a date line at least as wide as a whole date, in its font and style, so that a form laid
// out narrow never shows a date cut to its last digits.
class TWholeDate : public QObject {
public:
    explicit TWholeDate(QLineEdit* AEdit) : QObject(AEdit), fEdit(AEdit)
    {
        // Read before the first Fit() raises it. Later fits start from the form's own minimum, so
        // a smaller font can narrow the line again.
        fOwnMinimum = AEdit->minimumWidth();
        Fit();
        AEdit->installEventFilter(this);
    }
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override
    {
        // Font and style decide the width, so a change of either calls for a new measurement.
        if (AWatched == fEdit && (AEvent->type() == QEvent::FontChange || AEvent->type() == QEvent::StyleChange))
            Fit();
        return QObject::eventFilter(AWatched, AEvent);
    }

private:
    void Fit()
    {
        // the text of the widest date, the line's margin on both sides, room for the cursor, and
        // the frame the style draws around it
        const QString date = TQivFieldBinder::DateText(QDateTime(QDate(2000, 12, 28), QTime(0, 0)));
        const QFontMetrics metrics(fEdit->font());
        const QMargins text = fEdit->textMargins(), contents = fEdit->contentsMargins();
        const int lineMargin = 2;
        // With a date 70 pixels wide and no margins, the inner width is 70 + 2 * 2 + 1 = 75; the
        // style adds its frame to that below.
        const QSize inner(metrics.horizontalAdvance(date) + 2 * lineMargin + 1 + text.left() + text.right() +
                              contents.left() + contents.right(),
                          metrics.height() + text.top() + text.bottom() + contents.top() + contents.bottom());
        // QLineEdit's own initStyleOption is protected, so the values the style reads are filled
        // in by hand. A line without a frame gets line width 0.
        QStyleOptionFrame option;
        option.initFrom(fEdit);
        option.lineWidth = fEdit->hasFrame() ? fEdit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, fEdit) : 0;
        option.midLineWidth = 0;
        option.state |= QStyle::State_Sunken;
        const int width = fEdit->style()->sizeFromContents(QStyle::CT_LineEdit, &option, inner, fEdit).width();
        // The larger of the two wins: with 83 needed, a form's minimum of 60 becomes 83, while one
        // of 120 stays.
        fEdit->setMinimumWidth(qMax(fOwnMinimum, width));
        // a form's own limit that is narrower than a date gives way to the date
        if (fEdit->maximumWidth() < fEdit->minimumWidth())
            fEdit->setMaximumWidth(fEdit->minimumWidth());
    }

    QLineEdit* fEdit;
    int fOwnMinimum = 0;
};

} // namespace

TQivFieldBinder::TQivFieldBinder(TOracleDataSet* ADataSet, QObject* AParent) : QObject(AParent), fDataSet(ADataSet)
{
    QIV_ASSERT(ADataSet != nullptr);
    // One handler serves all three signals, since Show() reads everything afresh and needs no word
    // of what changed.
    const auto show = [this] { Show(); };
    connect(ADataSet, &TOracleDataSet::CurrentChanged, this, show);
    connect(ADataSet, &TOracleDataSet::StateChanged, this, show);
    connect(ADataSet, &TOracleDataSet::RowChanged, this, show);
}

TQivFieldBinder::~TQivFieldBinder()
{
    // Only the bindings are deleted here; the editors belong to the form, and the event filters to
    // their editors.
    qDeleteAll(fBindings);
}

// Drops the time of day. Null gives an empty text, and so does a value that does not convert to a
// date.
QString TQivFieldBinder::DateText(const QVariant& AValue)
{
    return AValue.isNull() ? QString() : AValue.toDateTime().date().toString(QStringLiteral("dd.MM.yyyy"));
}

QVariant TQivFieldBinder::ParseDate(const QString& AText)
{
    const QString text = AText.trimmed();
    if (text.isEmpty())
        return {};
    // The first format that yields a valid date wins: 2024-03-05 fails the four dotted formats and
    // is read by the last. The result is midnight of that day.
    for (const char* format : {"dd.MM.yyyy", "d.M.yyyy", "dd.MM.yy", "d.M.yy", "yyyy-MM-dd"}) {
        const QDate d = QDate::fromString(text, QString::fromLatin1(format));
        if (d.isValid())
            return QDateTime(d, QTime(0, 0));
    }
    throw Exception(QStringLiteral("Ugyldig dato: ") + text);
}

QVariant TQivFieldBinder::ParseNumber(const QString& AText)
{
    const QString text = AText.trimmed();
    if (text.isEmpty())
        return {};
    bool ok = false;
    // Tried first so that a whole number stays an integer and does not pass through a double. "12"
    // gives the integer 12; "12,5" fails here and is read below as 12.5.
    const qlonglong whole = text.toLongLong(&ok);
    if (ok)
        return whole;
    const double d = QLocale(QLocale::NorwegianBokmal, QLocale::Norway).toDouble(text, &ok);
    if (ok)
        return d;
    throw Exception(QStringLiteral("Ugyldig tall: ") + text);
}

bool TQivFieldBinder::HasRow() const
{
    // A dataset that is not browsing has a row to edit even when it is still empty, as while its
    // first row is being inserted.
    return fDataSet && fDataSet->Active() && (fDataSet->State() != dsBrowse || !fDataSet->IsEmpty());
}

void TQivFieldBinder::Add(QWidget* AEditor, const QString& AField, std::function<void(const QVariant&)> AShow,
                          std::function<void(bool)> ASetReadOnly)
{
    QIV_ASSERT(AEditor != nullptr);
    // Lines, memos and spin boxes have a "readOnly" property. Combo boxes and check boxes do not,
    // so for them being disabled counts instead. This is read once, before SetReadOnly(true) below
    // changes the state, so the form must set it before binding.
    const QVariant readOnly = AEditor->property("readOnly");
    const bool showOnly = readOnly.isValid() ? readOnly.toBool() : !AEditor->isEnabled();
    auto* b = new TBinding{AEditor, AField.toUpper(), std::move(AShow), std::move(ASetReadOnly), showOnly};
    fBindings << b;
    fByEditor.insert(AEditor, b);
    fShowing = true;
    // The editor starts blank and read-only, and gets its row at the next Show(); binding alone
    // does not read the dataset.
    b->Show(QVariant());
    b->SetReadOnly(true);
    fShowing = false;
}

void TQivFieldBinder::EndUpdate()
{
    // An EndUpdate() without its BeginUpdate() is ignored, so the count never goes below zero.
    // With two nested calls only the second end shows the row.
    if (fUpdating > 0 && --fUpdating == 0)
        Show();
}

void TQivFieldBinder::Show()
{
    if (!fDataSet || fUpdating > 0)
        return;
    // Without a row each field is null below, which blanks the editors and makes them read-only.
    const bool row = HasRow();
    fShowing = true;
    for (TBinding* b : std::as_const(fBindings)) {
        if (!b->Editor)
            continue;
        TOracleField* field = row ? fDataSet->FindField(b->Field) : nullptr;
        // Setting the text again would move the cursor and could reformat a half-typed value.
        // Read-only and the required mark are still refreshed for this editor.
        if (b->Editor != fTyping)
            b->Show(field ? field->Value() : QVariant());
        b->SetReadOnly(b->ShowOnly || fReadOnly || !field || fDataSet->ReadOnly || field->ReadOnly);
        // The mark changes only with another field: the editor's property is not looked up by
        // its name for every row shown.
        if (const bool required = field && field->Required; b->Required != int(required)) {
            b->Required = int(required);
            if (b->Editor->property("qivRequired").toBool() != required)
                b->Editor->setProperty("qivRequired", required);
        }
    }
    fShowing = false;
}

void TQivFieldBinder::SetReadOnly(bool AReadOnly)
{
    fReadOnly = AReadOnly;
    Show();
}

void TQivFieldBinder::Write(const QString& AField, const QVariant& AValue)
{
    TOracleDataSet* ds = fDataSet;
    // Without a row the value is dropped silently, before Validate is asked.
    if (!ds || !ds->Active() || (ds->State() == dsBrowse && ds->IsEmpty()))
        return;
    // Comes before Edit(), so a value refused here does not itself take a browsing row into
    // editing.
    if (Validate)
        Validate(AField, AValue);
    if (ds->State() == dsBrowse)
        ds->Edit();
    ds->FieldByName(AField)->SetValue(AValue);
    if (PostAtOnce) {
        try {
            ds->Post();
        } catch (...) {
            // A failed post gives up the edit and shows the row again before the error goes on to
            // the caller. AfterWrite is then not reached.
            ds->Cancel();
            Show();
            throw;
        }
    }
    if (AfterWrite)
        AfterWrite();
}

void TQivFieldBinder::Commit(QWidget* AEditor, std::function<QVariant()> AValue)
{
    TBinding* b = fByEditor.value(AEditor);
    if (!b || fShowing)
        return;
    const QString field = b->Field;
    // AValue is called inside the command, so text that cannot be read fails there like a refused
    // write: the editors are shown again and the error goes on to QivRunCommand. The field name
    // and the function are captured by value.
    QivRunCommand([this, field, AValue] {
        try {
            Write(field, AValue());
        } catch (...) {
            // The editor shows the row as it is again.
            Show();
            throw;
        }
    });
}

// Does nothing unless WriteAsTyped is on. The Typed mark tells the editingFinished handler that
// there is something to check.
void TQivFieldBinder::Typed(QWidget* AEditor, const QVariant& AValue)
{
    TBinding* b = fByEditor.value(AEditor);
    if (!b || fShowing || !WriteAsTyped || !HasRow())
        return;
    b->Typed = true;
    // The former value is kept and put back, so that a nested call does not end the protection of
    // the outer editor.
    QWidget* typing = fTyping;
    fTyping = AEditor;
    Commit(AEditor, AValue);
    fTyping = typing;
}

QVariant TQivFieldBinder::LineValue(const QString& AText, TQivLineKind AKind) const
{
    const QString text = AText.trimmed();
    if (AKind == TQivLineKind::Date) {
        try {
            return ParseDate(text);
        } catch (const Exception&) {
            // Replaces ParseDate's own message with the form's InvalidDateText.
            throw Exception(InvalidDateText.arg(text));
        }
    }
    if (AKind == TQivLineKind::Number)
        return ParseNumber(text);
    // A line of nothing but spaces is stored as null, and other text without its outer spaces.
    return text.isEmpty() ? QVariant() : QVariant(text);
}

void TQivFieldBinder::Commit(QWidget* AEditor, const QVariant& AValue)
{
    Commit(AEditor, std::function<QVariant()>([AValue] { return AValue; }));
}

void TQivFieldBinder::Bind(QLineEdit* AEdit, const QString& AField, TQivLineKind AKind)
{
    // The property marks a line that already has its width keeper, so binding it again does not
    // add a second one.
    if (AKind == TQivLineKind::Date && !AEdit->property("qivWholeDate").toBool()) {
        AEdit->setProperty("qivWholeDate", true);
        new TWholeDate(AEdit);
    }
    Add(
        AEdit, AField,
        [AEdit, AKind](const QVariant& v) {
            const QString text = AKind == TQivLineKind::Date ? DateText(v) : v.toString();
            // setText moves the cursor and clears the line's undo history, so an unchanged text is
            // left alone.
            if (AEdit->text() != text)
                AEdit->setText(text);
            // The handler for leaving the line relies on this flag: after a show, only a user's
            // edit sets it again.
            AEdit->setModified(false);
        },
        [AEdit](bool ro) { AEdit->setReadOnly(ro); });
    // textEdited comes from the user's edits only, not from setText, so showing a row does not get
    // here.
    connect(AEdit, &QLineEdit::textEdited, this, [this, AEdit, AKind](const QString& AText) {
        if (!WriteAsTyped || AEdit->isReadOnly())
            return;
        // A date or a number is written once it reads as one.
        QVariant value;
        try {
            value = LineValue(AText, AKind);
        } catch (const Exception&) {
            // In a number line "-" does not read yet: nothing is written, and the line is only
            // marked. The next key makes it "-5", which is written. If the user leaves at "-", the
            // mark makes the handler below refuse it.
            if (TBinding* b = fByEditor.value(AEdit))
                b->Typed = true;
            return;
        }
        Typed(AEdit, value);
    });
    connect(AEdit, &QLineEdit::editingFinished, this, [this, AEdit, AKind] {
        if (fShowing || AEdit->isReadOnly())
            return;
        if (WriteAsTyped) {
            TBinding* b = fByEditor.value(AEdit);
            if (!b || !b->Typed)
                return;
            // Cleared before anything can fail. editingFinished comes on Enter and again on loss
            // of focus, and the same text must not be refused twice.
            b->Typed = false;
            // What was typed is written already; only text that does not read is left to refuse.
            const QString text = AEdit->text();
            try {
                LineValue(text, AKind);
                return;
            } catch (const Exception&) {
            }
            // Known not to read, the text is parsed again inside the command, so that its error
            // takes the usual way and the field's value comes back into the line.
            Commit(AEdit, std::function<QVariant()>([this, text, AKind] { return LineValue(text, AKind); }));
            return;
        }
        if (!AEdit->isModified())
            return;
        // Cleared before the write for the same reason as Typed above: Enter followed by leaving
        // the line must write once.
        AEdit->setModified(false);
        const QString text = AEdit->text();
        Commit(AEdit, std::function<QVariant()>([this, text, AKind] { return LineValue(text, AKind); }));
    });
}

// Serves both memo classes, which share the calls used here but have no common base offering them.
// It is instantiated by the two Bind overloads below.
template <class TMemo>
void TQivFieldBinder::BindMemo(TMemo* AMemo, const QString& AField)
{
    Add(
        AMemo, AField,
        [AMemo](const QVariant& v) {
            if (AMemo->toPlainText() != v.toString()) {
                if constexpr (std::is_same_v<TMemo, QPlainTextEdit>)
                    ReplacePlainText(AMemo, v.toString());
                else
                    AMemo->setPlainText(v.toString());
            }
            AMemo->document()->setModified(false);
        },
        [AMemo](bool ro) {
            // A memo told what it is already restyles itself all the same.
            if (AMemo->isReadOnly() != ro)
                AMemo->setReadOnly(ro);
        });
    // Tab goes on to the next field, as from a line: a memo's text never gets a tab typed into it.
    AMemo->setTabChangesFocus(true);
    // Unlike a line's textEdited, textChanged also fires when the program sets the text, so the
    // fShowing test is what keeps a shown row from being written back.
    connect(AMemo, &TMemo::textChanged, this, [this, AMemo] {
        if (fShowing || AMemo->isReadOnly())
            return;
        AMemo->document()->setModified(false);
        const QString text = AMemo->toPlainText();
        // Only a fully empty memo becomes null; spaces are kept, unlike in a line.
        MemoTyped(AMemo, text.isEmpty() ? QVariant() : QVariant(text));
    });
    AMemo->installEventFilter(new TFocusOut(AMemo, [this, AMemo] {
        TBinding* b = fByEditor.value(AMemo);
        if (fShowing || AMemo->isReadOnly() || !b || !b->Typed)
            return;
        b->Typed = false;
        // Written as typed, the text is in the row already; else it is posted now.
        if (!PostAtOnce)
            return;
        const QString text = AMemo->toPlainText();
        // The row already holds this text from typing. Going through Write now runs Validate,
        // posts the row and calls AfterWrite.
        Commit(AMemo, text.isEmpty() ? QVariant() : QVariant(text));
    }));
}

void TQivFieldBinder::MemoTyped(QWidget* AMemo, const QVariant& AValue)
{
    TBinding* b = fByEditor.value(AMemo);
    if (!b || fShowing || !HasRow())
        return;
    b->Typed = true;
    QWidget* typing = fTyping;
    fTyping = AMemo;
    // Without PostAtOnce, Write does not post, so each change can take the normal way. With it,
    // Write would post at every key, so the text is set directly, and Validate and AfterWrite wait
    // until the user leaves.
    if (!PostAtOnce) {
        Commit(AMemo, AValue);
    } else {
        // The row holds the text in editing from the first key (what is pending says so at once),
        // and is posted as the user leaves the memo.
        const QString field = b->Field;
        QivRunCommand([this, field, AValue] {
            TOracleDataSet* ds = fDataSet;
            if (ds->State() == dsBrowse)
                ds->Edit();
            ds->FieldByName(field)->SetValue(AValue);
        });
    }
    fTyping = typing;
}

void TQivFieldBinder::Bind(QPlainTextEdit* AMemo, const QString& AField)
{
    BindMemo(AMemo, AField);
}

void TQivFieldBinder::Bind(QTextEdit* AMemo, const QString& AField)
{
    BindMemo(AMemo, AField);
}

// Entry 0 is the empty one, so the search starts at 1. Null, or a value the list lacks, selects
// the empty entry. Values also match by their text, so a stored 5 finds an entry holding "5"; of
// duplicates the first wins.
void TQivFieldBinder::SelectData(QComboBox* ABox, const QVariant& AValue)
{
    int index = 0;
    if (!AValue.isNull())
        for (int i = 1; i < ABox->count(); ++i)
            if (ABox->itemData(i) == AValue || ABox->itemData(i).toString() == AValue.toString()) {
                index = i;
                break;
            }
    if (ABox->currentIndex() != index)
        ABox->setCurrentIndex(index);
}

void TQivFieldBinder::FillList(QComboBox* ABox, TOracleDataSet* AList, const QString& AIdField, const QString& ATextField)
{
    // Saved and restored rather than cleared, so that a refill during a Show() does not end its
    // guard early.
    const bool showing = fShowing;
    fShowing = true;
    // Clearing the box loses the selection, so its value is remembered and looked up again among
    // the new entries.
    const QVariant chosen = ABox->currentData();
    ABox->clear();
    ABox->addItem(QString(), QVariant());
    // A list that is not open leaves just the empty entry.
    if (AList->Active()) {
        // The list's own rows, read without moving it.
        TOracleField* id = AList->FieldByName(AIdField);
        TOracleField* text = AList->FieldByName(ATextField);
        for (int row = 0; row < AList->RecordCount(); ++row)
            ABox->addItem(AList->FieldValue(row, text->Index()).toString(), AList->FieldValue(row, id->Index()));
    }
    SelectData(ABox, chosen);
    fShowing = showing;
}

void TQivFieldBinder::Bind(QComboBox* ABox, const QString& AField, TOracleDataSet* AList, const QString& AIdField,
                           const QString& ATextField)
{
    QIV_ASSERT(AList != nullptr);
    FillList(ABox, AList, AIdField, ATextField);
    connect(AList, &TOracleDataSet::DataSetReset, this,
            [this, ABox, AList, AIdField, ATextField] { FillList(ABox, AList, AIdField, ATextField); });
    Add(
        ABox, AField, [ABox](const QVariant& v) { SelectData(ABox, v); }, [ABox](bool ro) { ABox->setEnabled(!ro); });
    // activated comes only from the user's choice, not from setCurrentIndex. The empty entry
    // carries a null value, so picking it clears the field.
    connect(ABox, &QComboBox::activated, this, [this, ABox](int AIndex) { Commit(ABox, ABox->itemData(AIndex)); });
}

void TQivFieldBinder::Bind(QComboBox* ABox, const QString& AField, const QList<QPair<QString, QVariant>>& AValues)
{
    fShowing = true;
    ABox->clear();
    ABox->addItem(QString(), QVariant());
    for (const auto& [text, value] : AValues)
        ABox->addItem(text, value);
    fShowing = false;
    Add(
        ABox, AField, [ABox](const QVariant& v) { SelectData(ABox, v); }, [ABox](bool ro) { ABox->setEnabled(!ro); });
    connect(ABox, &QComboBox::activated, this, [this, ABox](int AIndex) { Commit(ABox, ABox->itemData(AIndex)); });
}

void TQivFieldBinder::Bind(QCheckBox* ABox, const QString& AField, const QVariant& AOn, const QVariant& AOff)
{
    // Compared as text, so a numeric 1 matches an AOn of "1". Null and any value other than AOn
    // show as cleared.
    Add(
        ABox, AField, [ABox, AOn](const QVariant& v) { ABox->setChecked(!v.isNull() && v.toString() == AOn.toString()); },
        [ABox](bool ro) { ABox->setEnabled(!ro); });
    // clicked, unlike toggled, is not emitted by setChecked, so showing a row writes nothing.
    connect(ABox, &QCheckBox::clicked, this, [this, ABox, AOn, AOff](bool AChecked) { Commit(ABox, AChecked ? AOn : AOff); });
}

void TQivFieldBinder::Bind(QDateTimeEdit* AEdit, const QString& AField)
{
    // An empty date is the edit's minimum, shown as blank.
    AEdit->setSpecialValueText(QStringLiteral(" "));
    Add(
        AEdit, AField,
        [AEdit](const QVariant& v) {
            AEdit->setDateTime(v.isNull() ? AEdit->minimumDateTime() : v.toDateTime());
        },
        [AEdit](bool ro) { AEdit->setReadOnly(ro); });
    connect(AEdit, &QDateTimeEdit::editingFinished, this, [this, AEdit] {
        if (AEdit->isReadOnly())
            return;
        TBinding* b = fByEditor.value(AEdit);
        if (!b || !fDataSet || !HasRow())
            return;
        // The minimum stands for null in both directions, so a real date equal to it cannot be
        // told from an empty one.
        const QVariant v = AEdit->dateTime() == AEdit->minimumDateTime() ? QVariant() : QVariant(AEdit->dateTime());
        const QVariant old = fDataSet->FieldByName(b->Field)->Value();
        // editingFinished also comes when the user merely passes through. Two nulls or two equal
        // dates return here, so no edit is started; a date cleared to null differs and is written.
        if (v.isNull() == old.isNull() && (v.isNull() || v.toDateTime() == old.toDateTime()))
            return;
        Commit(AEdit, v);
    });
}

void TQivFieldBinder::Bind(QSpinBox* AEdit, const QString& AField)
{
    Add(
        AEdit, AField, [AEdit](const QVariant& v) { AEdit->setValue(v.isNull() ? AEdit->minimum() : v.toInt()); },
        [AEdit](bool ro) { AEdit->setReadOnly(ro); });
    // Qt shows this text in place of the minimum, which is what a null field is shown as. A space
    // is used because an empty special text turns the feature off.
    AEdit->setSpecialValueText(QStringLiteral(" "));
    connect(AEdit, &QSpinBox::editingFinished, this, [this, AEdit] {
        TBinding* b = fByEditor.value(AEdit);
        if (AEdit->isReadOnly() || !b || !fDataSet || !HasRow())
            return;
        // A field that already holds the number shown is not written, so leaving the box then
        // starts no edit.
        if (fDataSet->FieldByName(b->Field)->Value() != QVariant(AEdit->value()))
            Commit(AEdit, AEdit->value());
    });
}

void TQivFieldBinder::Bind(QDoubleSpinBox* AEdit, const QString& AField)
{
    Add(
        AEdit, AField, [AEdit](const QVariant& v) { AEdit->setValue(v.isNull() ? AEdit->minimum() : v.toDouble()); },
        [AEdit](bool ro) { AEdit->setReadOnly(ro); });
    AEdit->setSpecialValueText(QStringLiteral(" "));
    connect(AEdit, &QDoubleSpinBox::editingFinished, this, [this, AEdit] {
        TBinding* b = fByEditor.value(AEdit);
        if (AEdit->isReadOnly() || !b || !fDataSet || !HasRow())
            return;
        // The null test is separate because AsFloat gives just a number, which alone does not tell
        // whether the field has a value.
        if (fDataSet->FieldByName(b->Field)->AsFloat() != AEdit->value() || fDataSet->FieldByName(b->Field)->IsNull())
            Commit(AEdit, AEdit->value());
    });
}
