/*
 * Turns the rows of a vertical grid into a search form: rows are built from a stored layout, their
 * text becomes query constraints, and the form can be saved as a layout again. Values pass through
 * a row's GetSearchText and SetSearchText, where a lookup row exchanges the shown text for a key
 * and the other rows use the text itself. Pick rows run their query late, at the first edit or
 * when a lookup value must be translated, so a row needs its services and node field before that.
 * The inspector needs a grid before it loads, saves or builds anything.
 */
#include "forms/widgets/QIV_MetaData_ExpressInspector.h"

#include "basis/QIV_Basis.h"
#include "basis/QIV_Interaction.h"
#include "basis/L1String.h"
#include "platform/common/QivException.h"
#include "platform/oracle/OracleDataSet.h"

#include <QComboBox>
#include <QDate>
#include <QLineEdit>
#include <QRegularExpression>

namespace {

// Many row changes shown once; ended also when an exception leaves the block.
class TGridUpdate {
public:
    explicit TGridUpdate(TQivVerticalGrid* i_grid) : fGrid(i_grid) { fGrid->BeginUpdate(); }
    ~TGridUpdate() { fGrid->EndUpdate(); }
    // A copy would call EndUpdate a second time for a single BeginUpdate.
    TGridUpdate(const TGridUpdate&) = delete;
    TGridUpdate& operator=(const TGridUpdate&) = delete;

private:
    TQivVerticalGrid* fGrid;
};

bool IsDateField(TQivMetaData_Field* i_field)
{
    const TFieldType t = i_field->DataType();
    return t == ftDate || t == ftDateTime;
}

// A date as the session reads it: day.month.year (or day/month/year, or year-month-day), with a
// time of day after it when wanted.
bool IsSessionDate(const QString& i_text)
{
    // Groups 1 to 3 hold day, month and year, groups 4 to 6 year, month and day, and 7 to 9 the
    // time. Only one of the two date forms can match, so an empty group 1 means the year came
    // first.
    static const QRegularExpression re(QStringLiteral(
        "^(?:(\\d{1,2})[./](\\d{1,2})[./](\\d{4}|\\d{2})|(\\d{4})-(\\d{1,2})-(\\d{1,2}))"
        "(?:[ T](\\d{1,2}):(\\d{2})(?::(\\d{2}))?)?$"));
    const QRegularExpressionMatch m = re.match(i_text.trimmed());
    if (!m.hasMatch())
        return false;
    int year, month, day;
    if (!m.captured(1).isEmpty()) {
        day = m.captured(1).toInt();
        month = m.captured(2).toInt();
        year = m.captured(3).toInt();
        // With two digits, 29.02.24 becomes 2024 and passes, while 29.02.23 becomes 2023 and is
        // refused.
        if (m.captured(3).size() == 2)
            year += 2000; // only the leap years matter here: the session reads 00 as 2000
    } else {
        year = m.captured(4).toInt();
        month = m.captured(5).toInt();
        day = m.captured(6).toInt();
    }
    // The pattern only counts digits; the calendar is checked here. 31.04.2024 matches the pattern
    // but is no valid date.
    if (!QDate(year, month, day).isValid())
        return false;
    if (!m.captured(7).isEmpty()) {
        const int h = m.captured(7).toInt(), min = m.captured(8).toInt();
        // Seconds may be left out and then count as 0, so 12:30 passes and 24:00 fails on the
        // hour.
        const int s = m.captured(9).isEmpty() ? 0 : m.captured(9).toInt();
        if (h > 23 || min > 59 || s > 59)
            return false;
    }
    return true;
}

// Returns silently for a date and otherwise raises a message that names the value and the field,
// meant to be shown to the user as it stands.
void CheckDate(TQivMetaData_Field* i_field, const QString& i_value)
{
    if (IsSessionDate(i_value))
        return;
    throw Exception(QStringLiteral("Søkeverdien \"") + i_value.trimmed() + QStringLiteral("\" er ikke en dato. Feltet ") +
                    i_field->DisplayName() +
                    QStringLiteral(" kan bare søkes med datoer (skrevet dd.mm.åååå, eller fra..til for et tidsrom)."));
}

// Null for category rows and other row types, which callers use to skip rows that carry no search
// value.
TQIV_dxInspectorTextRow* TextRowOf(TQivVerticalGridRow* i_row)
{
    return dynamic_cast<TQIV_dxInspectorTextRow*>(i_row);
}

} // namespace

// Works by raising: a return means the value was accepted. An empty value is accepted because it
// stands for no condition on the field.
void QivCheckInspectorSearchValue(const QivRef<IQivNodeField>& i_nodeField, const QString& i_value)
{
    if (!i_nodeField || i_value.isEmpty())
        return;
    // The constraint the search would make refuses what it cannot write: numbers, ranges,
    // integer lists, interval values and string patterns.
    auto constraints = std::make_shared<TQivQueryConstraints>();
    // Built in a local collection that is dropped on return, so checking a value adds nothing to a
    // real query. The result is kept only for its type name, which decides below how dates are
    // checked.
    QivRef<IQivQueryConstraint> constraint = constraints->CreateConstraintFromText(i_nodeField, i_value);
    TQivMetaData_Field* field = i_nodeField->GetField();
    // A date reaches the database as text, which the database would refuse only when the search runs.
    if (!IsDateField(field) || field->IsIntervalField())
        return;
    // Only single values and ranges are checked as dates here; a constraint of another type has
    // passed once it could be created.
    const QString type = constraint->GetTypeName();
    if (type == QLatin1String("Normal")) {
        CheckDate(field, i_value);
    } else if (type == QLatin1String("Range")) {
        // An open range has one empty bound, which is skipped: "01.01.2024.." checks only
        // 01.01.2024, while "01.01.2024..31.02.2024" is refused for its second bound.
        for (const QString& bound : {L1TextBeforeText(i_value, QStringLiteral("..")).trimmed(),
                                     L1TextAfterText(i_value, QStringLiteral("..")).trimmed()})
            if (!bound.isEmpty())
                CheckDate(field, bound);
    }
}

// =============================================================================================
// Rows

QString TQIV_dxInspectorTextRow::RawStringValue()
{
    // Text still in an open editor is posted first, otherwise the value from before the edit would
    // be read. A row outside a grid has no editor to post.
    if (Grid())
        Grid()->PostEdit();
    const QVariant v = Value();
    return v.isNull() ? QString() : v.toString();
}

QString TQIV_dxInspectorTextRow::GetSearchText()
{
    return RawStringValue();
}

void TQIV_dxInspectorTextRow::SetSearchText(const QString& i_text)
{
    // Null and empty text are stored alike, as a null string, so clearing a row gives one state
    // whichever the caller passes.
    SetValue(i_text.isEmpty() ? QVariant(QString()) : QVariant(i_text));
}

void TQIV_dxInspectorTextRow::Focus()
{
    if (Grid())
        Grid()->FocusRow(this);
}

void TQIV_dxInspectorTextRow::PrepareEditor(QWidget* i_editor)
{
    if (!fNodeField || !fNodeField->GetField())
        return;
    QLineEdit* edit = qobject_cast<QLineEdit*>(i_editor);
    // A combo box is reached through its inner line edit, which is null when the combo is not
    // editable; the character case is then left alone.
    if (auto* combo = qobject_cast<QComboBox*>(i_editor))
        edit = combo->lineEdit();
    if (edit)
        QivSetLineEditCharCase(edit, int(fNodeField->GetField()->CharCase()));
}

// Applies the same check as BuildConstraints, so a value refused while editing is refused for the
// same reason when the search is built.
void TQIV_dxInspectorTextRow::CheckEditValue(const QString& i_text)
{
    QivCheckInspectorSearchValue(fNodeField, i_text);
}

// The list is fetched the first time the row is edited, so a form with many pick rows opens
// without running their queries.
void TQIV_dxInspectorComboboxRow::PrepareEditor(QWidget* i_editor)
{
    TQIV_dxInspectorTextRow::PrepareEditor(i_editor);
    if (fHasPopulatedCombobox)
        return;
    PopulateCombobox();
    if (auto* combo = qobject_cast<QComboBox*>(i_editor)) {
        // The editor already exists when the items arrive, and refilling a combo box can change
        // its edit text. The text is therefore saved first and put back afterwards.
        const QString text = combo->isEditable() ? combo->currentText() : QString();
        QivAssignComboItems(combo, Properties());
        if (combo->isEditable())
            combo->setEditText(text);
    }
}

void TQIV_dxInspectorComboboxRow::SetDBServices(const QivRef<IQivDBServices>& i_services)
{
    fDBServices = i_services;
    Properties().Kind = ekComboBox;
}

void TQIV_dxInspectorComboboxRow::PopulateCombobox()
{
    QIV_ASSERT(!fHasPopulatedCombobox);
    // Set before the early returns, so a row without services or with a plain field also counts as
    // filled and is not tried again at the next edit.
    fHasPopulatedCombobox = true;
    if (!fDBServices)
        return;
    // The query comes from the field's metadata, so SetNodeField must have been called before the
    // first edit or lookup.
    QIV_ASSERT(GetNodeField());
    TQivMetaData_Field* field = GetNodeField()->GetField();
    QIV_ASSERT(field);
    if (field->PopupType() == ptNormal)
        return;
    IQivWait wait = QivWaitManager()->Wait();
    // Owned here, so the data set is freed also when filling raises, for instance over a missing
    // column.
    std::unique_ptr<TOracleDataSet> dataSet(fDBServices->OpenDataSet(field->PopupQuery()));
    FillFromDataSet(dataSet.get());
}

void TQIV_dxInspectorTextPickRow_SimplePick::SetDBServices(const QivRef<IQivDBServices>& i_services)
{
    TQIV_dxInspectorComboboxRow::SetDBServices(i_services);
    Properties().ListStyle = lsEditList;
}

// The texts are suggestions for the editor. No key is read, since the row searches with the text
// itself.
void TQIV_dxInspectorTextPickRow_SimplePick::FillFromDataSet(TOracleDataSet* i_dataSet)
{
    QIV_ASSERT(i_dataSet);
    TOracleField* text = i_dataSet->FindField(QStringLiteral("TEKST"));
    QIV_ASSERT_MSG(text, "Utvalgsspørringen må gi kolonnen TEKST");
    // The tag is the item count before the insertion, so the first item gets 0 and tags equal
    // positions.
    for (i_dataSet->First(); !i_dataSet->Eof(); i_dataSet->Next())
        Properties().AddItem(text->AsString(), int(Properties().Items.size()));
}

void TQIV_dxInspectorTextPickRow_LookupPick::SetDBServices(const QivRef<IQivDBServices>& i_services)
{
    TQIV_dxInspectorComboboxRow::SetDBServices(i_services);
    Properties().ListStyle = lsEditFixedList;
    fIDs.clear();
    fIDTags.clear();
}

// Builds a chain from text to key through a shared tag. Rows (7, "Nord") and (9, "Sør") give the
// items "Nord" and "Sør" with tags 0 and 1, fIDs 7 and 9, and fIDTags 0 and 1. fIDs and fIDTags
// must stay equally long and in the same order.
void TQIV_dxInspectorTextPickRow_LookupPick::FillFromDataSet(TOracleDataSet* i_dataSet)
{
    QIV_ASSERT(i_dataSet);
    TOracleField* text = i_dataSet->FindField(QStringLiteral("TEKST"));
    QIV_ASSERT_MSG(text, "Utvalgsspørringen må gi kolonnen TEKST");
    TOracleField* id = i_dataSet->FindField(QStringLiteral("ID"));
    QIV_ASSERT_MSG(id, "Utvalgsspørringen for et oppslag må gi kolonnen ID");
    fIDs.clear();
    fIDTags.clear();
    Properties().ClearItems();
    int i = 0;
    for (i_dataSet->First(); !i_dataSet->Eof(); i_dataSet->Next(), ++i) {
        Properties().AddItem(text->AsString(), i);
        fIDs << id->AsString();
        fIDTags << i;
    }
}

// Answers the key, not the shown text: with keys 7 and 9 for "Nord" and "Sør", the text "Sør" is
// found at position 1, has tag 1 and gives 9. If two items share a text, the first one decides.
QString TQIV_dxInspectorTextPickRow_LookupPick::GetSearchText()
{
    const QString text = RawStringValue();
    if (text.isEmpty())
        return QString();
    // A value set without the list (by the form's own code) still finds its key.
    if (!fHasPopulatedCombobox)
        PopulateCombobox();
    const int position = int(Properties().Items.indexOf(text));
    if (position >= 0) {
        // The step through the tag means the shown list need not have the same order as fIDs.
        const int k = int(fIDTags.indexOf(Properties().ItemTags.at(position)));
        if (k >= 0)
            return fIDs.at(k);
    }
    // A text without a key is refused rather than searched as it stands, because the constraint
    // expects a key.
    throw Exception(QStringLiteral("Kan ikke søke ved hjelp av verdien: ") + text +
                    QStringLiteral(" fordi denne verdien ikke finnes i oppslaget"));
}

// The reverse of GetSearchText: takes a key and shows its text. Passing the shown text instead
// would normally find no key and clear the row.
void TQIV_dxInspectorTextPickRow_LookupPick::SetSearchText(const QString& i_text)
{
    if (i_text.isEmpty()) {
        // Clearing comes before the list is fetched, so emptying a row never costs a query.
        SetValue(QVariant());
        return;
    }
    if (!fHasPopulatedCombobox)
        PopulateCombobox();
    TQivMetaData_Field* field = GetNodeField() ? GetNodeField()->GetField() : nullptr;
    QIV_ASSERT(field);
    const int k = int(fIDs.indexOf(i_text));
    if (k < 0) {
        // A stored key may have disappeared from the lookup since the layout was saved. The row is
        // emptied and the user warned, without raising, so the remaining rows can still be loaded.
        SetValue(QVariant());
        QivWarn(QStringLiteral("Dette søket lette etter en spesiell verdi i feltet: ") + field->DisplayName() +
                QStringLiteral(" i tabellen: ") + field->Table()->DisplayName() +
                QStringLiteral(", men denne verdien finnes ikke lengre i oppslaget."));
        return;
    }
    const int position = int(Properties().ItemTags.indexOf(fIDTags.at(k)));
    // Keys and items are filled together, so a key whose tag has no item means the lists have come
    // apart, which is an internal error and not a matter for the user.
    if (position < 0)
        QivRaiseInternalError(QStringLiteral("Forventet å finne verdi i combobox (for feltet: ") + field->DisplayName() +
                                  u')',
                              QStringLiteral("TQIV_dxInspectorTextPickRow_LookupPick.SetSearchText"));
    SetValue(Properties().Items.at(position));
}

void TQIV_dxInspectorTextPickRow_LookupPick::CheckEditValue(const QString& i_text)
{
    // Before the list is fetched there is nothing to compare with, so the text passes here and
    // GetSearchText makes the decision later.
    if (i_text.isEmpty() || !fHasPopulatedCombobox || Properties().Items.contains(i_text))
        return;
    throw Exception(QStringLiteral("Kan ikke søke ved hjelp av verdien: ") + i_text +
                    QStringLiteral(" fordi denne verdien ikke finnes i oppslaget"));
}

// The popup type in the metadata picks the row class. The caller must still set services, caption
// and node field, as FillGroup does.
TQIV_dxInspectorTextRow* QivAddInspectorRow(TQivVerticalGrid* i_grid, TQivMetaData_Field* i_field,
                                            TQivVerticalGridRow* i_parent)
{
    QIV_ASSERT(i_grid && i_field);
    switch (i_field->PopupType()) {
    case ptNormal: return i_grid->AddRow<TQIV_dxInspectorTextRow>(i_parent);
    case ptComboboxDropDownList: return i_grid->AddRow<TQIV_dxInspectorTextPickRow_LookupPick>(i_parent);
    case ptComboboxDropDown: return i_grid->AddRow<TQIV_dxInspectorTextPickRow_SimplePick>(i_parent);
    }
    QIV_ASSERT(false && "unknown popup type");
    return nullptr;
}

// =============================================================================================
// The inspector

TQivQueryInspector::TQivQueryInspector(const QivRef<IQivDBServices>& i_dbServices) : fDBServices(i_dbServices) {}

TQivQueryInspector::~TQivQueryInspector()
{
    // The handler captures this object, and the grid is not deleted here, so it must be detached
    // or the grid could call into a destroyed inspector.
    if (fInspector)
        fInspector->OnInitEdit = nullptr;
}

QWidget* TQivQueryInspector::GetInspector() const
{
    return fInspector.data();
}

void TQivQueryInspector::SetInspector(QWidget* i_control)
{
    if (fInspector)
        fInspector->OnInitEdit = nullptr;
    fInspector = qobject_cast<TQivVerticalGrid*>(i_control);
    // Null is allowed and merely detaches; a control of another class is a programming error.
    QIV_ASSERT(!i_control || fInspector);
    if (!fInspector)
        return;
    // The grid has room for one handler, so a second inspector on the same grid would silently
    // replace the first.
    QIV_ASSERT_MSG(!fInspector->OnInitEdit, "Inspektøren har allerede en håndterer for redigering");
    fInspector->OnInitEdit = [this](TQivVerticalGrid* grid, TQivVerticalGridEditorRow* row, QWidget* editor) {
        InspectorInitEdit(grid, row, editor);
    };
}

void TQivQueryInspector::InspectorInitEdit(TQivVerticalGrid*, TQivVerticalGridEditorRow* i_row, QWidget* i_editor)
{
    QIV_ASSERT(i_row);
    if (TQIV_dxInspectorTextRow* row = TextRowOf(i_row))
        row->PrepareEditor(i_editor);
}

void TQivQueryInspector::ShowConstraintValues(const QivRef<IQivQueryBuilder>& i_builder)
{
    QIV_ASSERT(i_builder && i_builder->GetQueryConstraints());
    QIV_ASSERT(fInspector);
    QivRef<IQivQueryConstraints> constraints = i_builder->GetQueryConstraints();
    TGridUpdate update(fInspector);
    for (TQivVerticalGridRow* r : fInspector->AllRows()) {
        TQIV_dxInspectorTextRow* row = TextRowOf(r);
        if (!row || !row->GetNodeField())
            continue;
        QivRef<IQivNodeField> nodeField = row->GetNodeField();
        QIV_ASSERT(nodeField->GetField() && nodeField->GetTableNode());
        QivRef<IQivInspectorEditableQueryConstraint> constraint =
            constraints->FindEditableConstraint(nodeField->GetTableNode(), nodeField->GetField());
        // A row without an editable constraint is emptied, so values from an earlier query do not
        // linger in the form.
        row->SetSearchText(constraint ? constraint->GetValue() : QString());
    }
}

void TQivQueryInspector::BuildConstraints(const QivRef<IQivQueryBuilder>& i_builder)
{
    QIV_ASSERT(i_builder && fInspector);
    // Posted before the rows are visited, so that the value the user is still typing takes part in
    // the search.
    QIV_PostInspectorEdit(fInspector);
    i_builder->SetState(qsCustomizingQuery);
    QivRef<IQivQueryConstraints> constraints = i_builder->GetQueryConstraints();
    for (TQivVerticalGridRow* r : fInspector->AllRows()) {
        TQIV_dxInspectorTextRow* row = TextRowOf(r);
        if (!row)
            continue;
        // Declared outside the try block because it is added after it; only reading, checking and
        // creating count as errors of the row.
        QivRef<IQivQueryConstraint> constraint;
        try {
            const QString text = row->GetSearchText();
            if (text.isEmpty())
                continue;
            // What the field cannot hold is refused here, at its row, before anything is searched.
            QivCheckInspectorSearchValue(row->GetNodeField(), text);
            constraint = constraints->CreateConstraintFromText(row->GetNodeField(), text);
        } catch (const EAbort&) {
            // Must stand before the general handler: an abort passes on without moving the focus,
            // while other exceptions first show the user which row was refused.
            throw;
        } catch (const Exception&) {
            row->Focus();
            throw;
        }
        QIV_ASSERT(constraint);
        constraints->Add(constraint);
    }
}

void TQivQueryInspector::LoadSearchTreeLayout(const QivRef<IQivSearchTreeLayout>& i_layout)
{
    QIV_ASSERT(fInspector && i_layout && i_layout->GetRootFieldGroup());
    // Contents are collected while the rows are built and set only after the grid update has
    // ended, since setting a lookup value can run a query and show a warning.
    std::vector<TContent> contents;
    {
        TGridUpdate update(fInspector);
        fInspector->ClearRows();
        FillGroup(i_layout->GetRootFieldGroup(), nullptr, true, contents);
    }
    // The stored content is what the row searches with: a lookup row shows the text of its key.
    for (const TContent& c : contents)
        c.Row->SetSearchText(c.Content);
}

// Adds a group's fields first and then its subgroups, recursively. The root adds no category row,
// so its fields and groups become top-level rows.
void TQivQueryInspector::FillGroup(const QivRef<IQivSearchTreeLayout_FieldGroup>& i_group,
                                   TQivVerticalGridRow* i_parent, bool i_isRoot, std::vector<TContent>& e_contents)
{
    TQivVerticalGridRow* parent = i_parent;
    if (!i_isRoot)
        parent = fInspector->AddCategoryRow(i_group->GetTitle(), i_parent);
    for (int i = 0; i < i_group->SubFieldCount(); ++i) {
        QivRef<IQivSearchTreeLayout_Field> layoutField = i_group->GetSubField(i);
        QIV_ASSERT(layoutField);
        QivRef<IQivNodeField> nodeField = layoutField->GetNodeField();
        QIV_ASSERT(nodeField && nodeField->GetField());
        TQivMetaData_Field* field = nodeField->GetField();
        TQIV_dxInspectorTextRow* row = QivAddInspectorRow(fInspector, field, parent);
        // Services and node field are both set before any content is, because a lookup row needs
        // them to translate its stored key.
        row->SetDBServices(fDBServices);
        row->SetCaption(layoutField->GetTitle());
        row->SetHint(field->Summary());
        row->SetNodeField(nodeField);
        // Only rows with stored content are collected, so an empty lookup row does not fetch its
        // list during loading.
        if (layoutField->HasContent())
            e_contents.push_back({row, layoutField->GetContent()});
    }
    for (int i = 0; i < i_group->SubFieldGroupCount(); ++i)
        FillGroup(i_group->GetSubFieldGroup(i), parent, false, e_contents);
}

void TQivQueryInspector::SaveToSearchTreeLayout(const QivRef<IQivSearchTreeLayout>& i_layout)
{
    QIV_ASSERT(fInspector && i_layout && i_layout->GetRootFieldGroup());
    // The open editor is posted before the old layout content is cleared, so the text being typed
    // is saved as well.
    QIV_PostInspectorEdit(fInspector);
    QivRef<IQivSearchTreeLayout_FieldGroup> root = i_layout->GetRootFieldGroup();
    root->Clear();
    SaveRows(fInspector->Root(), root);
}

// Mirrors the grid into the layout by recursion: a category row becomes a subgroup, and another
// row must be an inspector row with a node field, or an error is raised.
void TQivQueryInspector::SaveRows(TQivVerticalGridRow* i_parent, const QivRef<IQivSearchTreeLayout_FieldGroup>& i_group)
{
    for (int i = 0; i < i_parent->ChildCount(); ++i) {
        TQivVerticalGridRow* child = i_parent->Child(i);
        if (child->IsCategory()) {
            QivRef<IQivSearchTreeLayout_FieldGroup> group = i_group->AddSubFieldGroup();
            group->SetCustomTitle(child->Caption());
            SaveRows(child, group);
            continue;
        }
        QivRef<IQivInspectorRow> row = QIV_GetInspectorRow(child);
        QivRef<IQivSearchTreeLayout_Field> layoutField = i_group->AddSubField();
        QivRef<IQivNodeField> nodeField = row->GetNodeField();
        QIV_ASSERT(nodeField && nodeField->GetField());
        layoutField->SetNodeField(nodeField);
        TQivMetaData_Field* field = nodeField->GetField();
        const QString caption = child->Caption();
        // A custom title is stored only when the caption differs from the field's default, and
        // without the type indicator. An unchanged caption stores an empty title, which keeps it
        // apart from a title the user chose.
        if (caption != field->DisplayNameWithTypeIndicator())
            layoutField->SetCustomTitle(QivRemoveTypeIndicator(field, caption));
        else
            layoutField->SetCustomTitle(QString());
        // For a lookup row this is the key, matching what LoadSearchTreeLayout passes back to
        // SetSearchText.
        layoutField->SetContent(row->GetSearchText());
        // Rows that ended up under a field row belong to the field's group: they are kept there
        // rather than lost.
        if (child->ChildCount() > 0)
            SaveRows(child, i_group);
    }
}

void TQivQueryInspector::SaveToInitObjectLayout(const QivRef<IQivInitObjectLayout>& i_layout)
{
    // The two layout kinds share the same tree of groups and fields, so saving and loading need no
    // separate walk.
    SaveToSearchTreeLayout(i_layout);
}

void TQivQueryInspector::LoadInitObjectLayout(const QivRef<IQivInitObjectLayout>& i_layout)
{
    LoadSearchTreeLayout(i_layout);
}

// Answers the first matching row in grid order. Without a match it raises when the row must exist
// and otherwise answers null, which the caller has to test.
QivRef<IQivInspectorRow> TQivQueryInspector::FindRowWhere(
    const std::function<bool(const QivRef<IQivNodeField>&)>& i_match, bool i_mustExist)
{
    QIV_ASSERT(fInspector);
    for (TQivVerticalGridRow* r : fInspector->AllRows()) {
        TQIV_dxInspectorTextRow* row = TextRowOf(r);
        if (row && row->GetNodeField() && i_match(row->GetNodeField()))
            return row->SelfRef<IQivInspectorRow>();
    }
    if (i_mustExist)
        QivRaiseInternalError(QStringLiteral("Klarte ikke finne inspector-rad for node"));
    return nullptr;
}

QivRef<IQivInspectorRow> TQivQueryInspector::FindRow(const QivRef<IQivNodeField>& i_nodeField, bool i_mustExist)
{
    // Compares object identity: another node field object for the same table node and field does
    // not match. FindRowByNodeAndField covers that case.
    return FindRowWhere([&](const QivRef<IQivNodeField>& nf) { return nf.get() == i_nodeField.get(); }, i_mustExist);
}

QivRef<IQivInspectorRow> TQivQueryInspector::FindRowByNodeAndField(const QivRef<IQivTableNode>& i_node,
                                                                  TQivMetaData_Field* i_field, bool i_mustExist)
{
    return FindRowWhere(
        [&](const QivRef<IQivNodeField>& nf) {
            return nf->GetTableNode().get() == i_node.get() && nf->GetField() == i_field;
        },
        i_mustExist);
}

void TQivQueryInspector::SetValue(const QivRef<IQivNodeField>& i_nodeField, const QString& i_text)
{
    // The row must exist, so a missing one raises before the result is used. For a lookup row the
    // text given is the key.
    FindRow(i_nodeField, true)->SetSearchText(i_text);
}

QString TQivQueryInspector::GetValue(const QivRef<IQivNodeField>& i_nodeField)
{
    QIV_PostInspectorEdit(fInspector);
    return FindRow(i_nodeField, true)->GetSearchText();
}

// =============================================================================================
// Routines on the rows

TQivVerticalGridRow* QIV_InspectorRowAt(TQivVerticalGrid* i_grid, int i_x, int i_y)
{
    QIV_ASSERT(i_grid);
    return i_grid->RowAt(QPoint(i_x, i_y));
}

QString QIV_GetInspectorRowCaption(TQivVerticalGridRow* i_row)
{
    // The root row has no parent and no caption to work with, so it is refused here and in the
    // setter.
    QIV_ASSERT(i_row && i_row->Parent());
    return i_row->Caption();
}

void QIV_SetInspectorRowCaption(TQivVerticalGridRow* i_row, const QString& i_caption)
{
    QIV_ASSERT(i_row && i_row->Parent());
    i_row->SetCaption(i_caption);
}

void QIV_CopyInspectorRowCaption(TQivVerticalGridRow* i_source, TQivVerticalGridRow* i_destination)
{
    QIV_SetInspectorRowCaption(i_destination, QIV_GetInspectorRowCaption(i_source));
}

void QIV_PostInspectorEdit(TQivVerticalGrid* i_grid)
{
    QIV_ASSERT(i_grid);
    i_grid->PostEdit();
}

// Answers null for rows that are not inspector rows, such as categories; QIV_GetInspectorRow
// raises for them instead. The choice depends on whether such a row is expected.
QivRef<IQivInspectorRow> QIV_FindInspectorRow(TQivVerticalGridRow* i_row)
{
    QIV_ASSERT(i_row);
    TQIV_dxInspectorTextRow* row = TextRowOf(i_row);
    return row ? row->SelfRef<IQivInspectorRow>() : nullptr;
}

QivRef<IQivInspectorRow> QIV_GetInspectorRow(TQivVerticalGridRow* i_row)
{
    QivRef<IQivInspectorRow> row = QIV_FindInspectorRow(i_row);
    if (!row)
        QivRaiseInternalError(QStringLiteral("Ukjent/ubehandlet radtype: ") + i_row->ClassName(),
                              QStringLiteral("QIV_GetInspectorRow"));
    return row;
}

bool QIV_InspectorRowHasNodeField(TQivVerticalGridRow* i_row)
{
    QivRef<IQivInspectorRow> row = QIV_FindInspectorRow(i_row);
    // A category row answers false here rather than raising, so the question may be asked of any
    // row that is not null.
    return row && row->GetNodeField();
}

bool QIV_IsInspectorCategoryRow(TQivVerticalGridRow* i_row)
{
    QIV_ASSERT(i_row);
    return i_row->IsCategory();
}

QString QIV_GetInspectorRowSearchText(TQivVerticalGridRow* i_row)
{
    return QIV_GetInspectorRow(i_row)->GetSearchText();
}

void QIV_SetInspectorRowSearchText(TQivVerticalGridRow* i_row, const QString& i_text)
{
    QIV_GetInspectorRow(i_row)->SetSearchText(i_text);
}

void QIV_ClearInspectorValues(TQivVerticalGrid* i_grid)
{
    // An open editor is posted first; otherwise its text could be written back into the row after
    // the clearing.
    QIV_PostInspectorEdit(i_grid);
    for (TQivVerticalGridRow* r : i_grid->AllRows())
        if (TQIV_dxInspectorTextRow* row = TextRowOf(r))
            row->SetSearchText(QString());
}
