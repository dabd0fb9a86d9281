/*
 * Builds an in-memory model of the tables, fields, foreign keys and table categories that one
 * application uses, from rows in a metadata database. A load clears the model, creates tables and
 * bare fields, ties keys, intervals and categories to them, and lets registered extensions load
 * their share. The remaining field data waits until a getter needs it and then arrives for a whole
 * table at once. The model owns its tables, keys and categories as raw pointers, so pointers
 * handed out are valid until the next load or the end of the model. Iterators over object ids with
 * their table close the code.
 */
#include "meta/QIV_MetaData.h"

#include "basis/L1DebugWindow.h"
#include "basis/L1String.h"
#include "basis/L1basis.h"
#include "basis/QIV_DBRoutine.h"
#include "basis/QIV_DOABasis.h"
#include "basis/QIV_Interaction.h"
#include "platform/oracle/OracleDataSet.h"

#include "basis/L1DBBasis.h"
#include "basis/L1dbmisc.h"

#include <QSet>

#include <algorithm>
#include <map>
#include <memory>

// ---------------------------------------------------------------------------------------------
// Small helpers

namespace {

bool SameText(const QString& a, const QString& b)
{
    return QString::compare(a, b, Qt::CaseInsensitive) == 0;
}

bool LessText(const QString& a, const QString& b)
{
    return QString::compare(a, b, Qt::CaseInsensitive) < 0;
}

// A null column becomes a null QString, so callers can test isEmpty() and need not tell null from
// empty text. The field pointer is used unchecked, so the name must be a column of the statement
// being read.
QString Str(TOracleDataSet* ds, const char* name)
{
    TOracleField* f = ds->FieldByName(QString::fromLatin1(name));
    return f->IsNull() ? QString() : f->AsString();
}

// Null turns into i_default before any arithmetic is done on it. The table type relies on this: it
// passes 1 and subtracts 1, so a null column ends up as 0.
int Int(TOracleDataSet* ds, const char* name, int i_default = 0)
{
    TOracleField* f = ds->FieldByName(QString::fromLatin1(name));
    return f->IsNull() ? i_default : int(f->AsInteger());
}

bool IsNull(TOracleDataSet* ds, const char* name)
{
    return ds->FieldByName(QString::fromLatin1(name))->IsNull();
}


// Frees a dataset that OpenDataSet handed over.
using TDataSetHolder = std::unique_ptr<TOracleDataSet>;

// The map is a local static, so it is constructed on first use. An extension can therefore be
// registered from a static initialiser in another source file, whatever order those initialisers
// run in.
std::map<int, QivRef<IQivMetaDataExtension>>& ExtensionSlots()
{
    static std::map<int, QivRef<IQivMetaDataExtension>> extensions;
    return extensions;
}

// Weak on purpose: the pointer finds the current model but does not keep it alive. When the last
// owner lets go, QivCurrentMetaData answers null instead of a dangling pointer.
std::weak_ptr<IQIVMetaData> gCurrentMetaData;

void Report(const QString& i_message)
{
    QivReportMetaDataLoadProblem(i_message);
}

} // namespace

QivRef<IInterface> QivReportRunnerSlot;

// Shows the problem and returns normally, so the loading loops can skip the bad row and carry on
// with the next one.
void QivReportMetaDataLoadProblem(const QString& i_message)
{
    QivWaitManager()->UnexpectedTurnOff(); // no hourglass over the message
    QivWarn(i_message);
}

// One extension per kind: registering a kind again replaces the earlier one, and registering null
// has the same effect as having none, since callers test the pointer. Register before
// TQIVMetaData::Create runs; an extension that arrives between Create and the load gets its Load
// call without the Create call that belongs before it.
void QivRegisterMetaDataExtension(TQivMetaDataExtensionKind i_kind, const QivRef<IQivMetaDataExtension>& i_extension)
{
    ExtensionSlots()[int(i_kind)] = i_extension;
}

// Uses find and not operator[], so asking for a kind that was never registered does not leave an
// empty slot in the map.
QivRef<IQivMetaDataExtension> QivMetaDataExtension(TQivMetaDataExtensionKind i_kind)
{
    auto it = ExtensionSlots().find(int(i_kind));
    return it == ExtensionSlots().end() ? nullptr : it->second;
}

QivRef<IQIVMetaData> QivCurrentMetaData()
{
    return gCurrentMetaData.lock();
}

// ---------------------------------------------------------------------------------------------
// Operation handler base

bool TQivOperationBase::CanHandle(const QivRef<IQivOperationArguments>&)
{
    // The base answer accepts whatever it is given, null included, because the arguments are not
    // looked at.
    return true;
}

// Reads the count through a weak pointer, so the question itself adds no owner. An object that no
// shared pointer owns gives 0.
int TQivOperationBase::GetRefCount()
{
    return int(weak_from_this().use_count());
}

// ---------------------------------------------------------------------------------------------
// Pairs and key lists

void TQivMetaData_FieldPairs::Add(const QivRef<IQivMetaData_FieldPair>& i_pair)
{
    QIV_ASSERT(i_pair != nullptr);
    fPairs.append(i_pair);
}

QivRef<IQivMetaData_FieldPair> TQivMetaData_FieldPairs::Add(TQivMetaData_Field* i_fromField,
                                                            TQivMetaData_Field* i_toField)
{
    // The pair is cast to its interface type before the inner call so that the one-argument
    // overload is chosen, which keeps the null check and the append in one place. The list and the
    // caller then share ownership of the pair.
    auto pair = std::make_shared<TQivMetaData_FieldPair>(i_fromField, i_toField);
    Add(QivRef<IQivMetaData_FieldPair>(pair));
    return pair;
}

void TQivMetaData_ForeignKeys::Add(TQivMetaData_ForeignKey* i_key)
{
    // The list only refers to the key. Ownership lies with the model's own key list, because the
    // same key appears in the lists of the tables at both of its ends and must be deleted once.
    QIV_ASSERT(i_key != nullptr);
    fKeys.append(i_key);
}

// ---------------------------------------------------------------------------------------------
// Categories

bool TQivMetaData_TableCategory::HasTables_Recursive() const
{
    // Looks at the category's own tables first and goes down only when there are none, stopping at
    // the first hit. A category without tables still answers true when a category two levels below
    // it has one.
    if (!Tables.isEmpty())
        return true;
    for (auto* sub : SubCategories)
        if (sub->HasTables_Recursive())
            return true;
    return false;
}

// Orders by number, then by upper-cased display name. With (20, "Beta"), (10, "Zeta") and (20,
// "alfa") the result is Zeta, alfa, Beta. Tables equal in both keep the order in which they were
// appended, since the sort is stable.
void TQivMetaData_TableCategory::SortTables()
{
    std::stable_sort(Tables.begin(), Tables.end(), [](TQivMetaData_Table* a, TQivMetaData_Table* b) {
        if (a->OrderNr() != b->OrderNr())
            return a->OrderNr() < b->OrderNr();
        return a->DisplayName().toUpper() < b->DisplayName().toUpper();
    });
}

// ---------------------------------------------------------------------------------------------
// Intervals and images

TQivMetaData_IntervalFieldInfo::TQivMetaData_IntervalFieldInfo(TQivMetaData_Field* i_fromField,
                                                               TQivMetaData_Field* i_toField)
    : fFromField(i_fromField), fToField(i_toField)
{
    // Both ends are required. The object refers to the two fields without owning them; they belong
    // to their table.
    QIV_ASSERT(i_fromField != nullptr);
    QIV_ASSERT(i_toField != nullptr);
}

bool TQivMetaData_ImageInfoForField::HasFormat(const QString& i_formatName) const
{
    return SameText(Format, i_formatName);
}

// ---------------------------------------------------------------------------------------------
// Fields

TQivMetaData_Field::TQivMetaData_Field(TQivMetaData_Table* i_table, const QString& i_name)
    : fTable(i_table), fFieldName(i_name)
{
}

// The field owns both info objects, which are handed over through SetIntervalInfo and
// SetImageInfo.
TQivMetaData_Field::~TQivMetaData_Field()
{
    delete fIntervalInfo;
    delete fImageInfo;
}

// Hands the work to the table, because one query fills all its fields. The first getter called on
// one field therefore also fills its siblings, and later getters only test a flag. A field without
// a table keeps whatever values it has.
void TQivMetaData_Field::EnsureFullRead()
{
    if (fTable)
        fTable->EnsureFieldsFullyRead();
}

// Each getter of lazily read data goes through EnsureFullRead first. A new property filled by
// ReadFullFromDataset needs the same call, or it would show its minimal value until some other
// getter had triggered the read.
QString TQivMetaData_Field::DisplayName() { EnsureFullRead(); return fDisplayName; }
int TQivMetaData_Field::DefaultWidth() { EnsureFullRead(); return fDefaultWidth; }
// A null width is read as 0, so 0 stands for no default width.
bool TQivMetaData_Field::HasDefaultWidth() { return DefaultWidth() > 0; }
QString TQivMetaData_Field::DatatypeAsString() { EnsureFullRead(); return fDatatypeAsString; }
int TQivMetaData_Field::DataLength() { EnsureFullRead(); return fDataLength; }
TFieldType TQivMetaData_Field::DataType() { EnsureFullRead(); return fDataType; }
bool TQivMetaData_Field::IsContextField() { EnsureFullRead(); return fIsContextField; }
bool TQivMetaData_Field::Ignore() { EnsureFullRead(); return fIgnore; }
bool TQivMetaData_Field::IsRowDuplicatorField() { EnsureFullRead(); return fIsRowDuplicatorField; }
// These read the full field metadata too, so that their answer never depends on which
// property of the table happened to be asked first.
bool TQivMetaData_Field::IsRequired() { EnsureFullRead(); return fIsRequired; }
TEditCharCase TQivMetaData_Field::CharCase() { EnsureFullRead(); return fCharCase; }
TQivFieldSearchType TQivMetaData_Field::DefaultSearchType() { EnsureFullRead(); return fDefaultSearchType; }
QString TQivMetaData_Field::Summary() { EnsureFullRead(); return fSummary; }
int TQivMetaData_Field::SortOrder() { EnsureFullRead(); return fSortOrder; }
TQivFieldPopupType TQivMetaData_Field::PopupType() { EnsureFullRead(); return fPopupType; }
QString TQivMetaData_Field::PopupQuery() { EnsureFullRead(); return fPopupQuery; }

// Yes/no is not a type of its own in the metadata: it is derived as a string field of length 1. An
// interval field does not count, whatever its length, since IsStringType turns it down.
bool TQivMetaData_Field::IsYesNo()
{
    return IsStringType() && DataLength() == 1;
}

// An interval field may carry a string data type itself, but its value comes from two other
// fields, so it is not treated as text here.
bool TQivMetaData_Field::IsStringType()
{
    return L1IsStringFieldType(DataType()) && !IsIntervalField();
}

// The order of the tests decides when several apply: context field before interval, interval
// before string. A string field that is also a context field gets "(K)" and not "(%)". Fields that
// match none get an empty text, which DisplayNameWithTypeIndicator uses to leave out the
// separating space.
QString TQivMetaData_Field::TypeIndicator()
{
    if (IsContextField())
        return QStringLiteral("(K)");
    if (IsIntervalField())
        return QStringLiteral("(Intervall)");
    if (L1IsStringFieldType(DataType()))
        return QStringLiteral("(%)");
    return QString();
}

QString TQivMetaData_Field::DisplayNameWithTypeIndicator()
{
    const QString indicator = TypeIndicator();
    return indicator.isEmpty() ? DisplayName() : DisplayName() + QStringLiteral(" ") + indicator;
}

QString TQivMetaData_Field::Description()
{
    // The long text is fetched by itself on first request and not with the other field data. The
    // flag is set before the query, so the query is sent at most once, also when the answer is
    // empty or the call throws.
    if (!fHarHentetDescription) {
        fHarHentetDescription = true;
        fDescription = DBServices()->SelectString(
            QStringLiteral("select beskrivelse_lang from qiv_metadata.skjema__felt where felt_id=") + QString::number(fID),
            QString());
    }
    return fDescription;
}

// Undoes what ReadFullFromDataset stores, except the id. Name, id, interval info and image info
// stay, because they come from the main load and other objects look the field up by them. A new
// lazily read member must be cleared here as well.
void TQivMetaData_Field::ResetToMinimal()
{
    fDisplayName.clear();
    fDefaultWidth = 0;
    fDatatypeAsString.clear();
    fDataLength = 0;
    fDataType = ftUnknown;
    fIsContextField = false;
    fIgnore = false;
    fIsRowDuplicatorField = false;
    fIsRequired = false;
    fCharCase = ecNormal;
    fDefaultSearchType = stNormal;
    fPopupType = ptNormal;
    fPopupQuery.clear();
    fSummary.clear();
    fSortOrder = 0;
}

// Takes ownership of i_info and frees the previous one; null just removes it. The equality test
// matters: without it, setting the same object again would delete it and then keep the dead
// pointer.
void TQivMetaData_Field::SetIntervalInfo(TQivMetaData_IntervalFieldInfo* i_info)
{
    if (i_info == fIntervalInfo)
        return;
    delete fIntervalInfo;
    fIntervalInfo = i_info;
}

// Same ownership rule as SetIntervalInfo. If the metadata holds two image rows for one field, the
// row read last wins and the earlier object is freed.
void TQivMetaData_Field::SetImageInfo(TQivMetaData_ImageInfoForField* i_info)
{
    if (i_info == fImageInfo)
        return;
    delete fImageInfo;
    fImageInfo = i_info;
}

QivRef<IQivDBServices> TQivMetaData_Field::DBServices() const
{
    QIV_ASSERT(fTable != nullptr);
    return fTable->DBServices();
}

void TQivMetaData_Field::ReadFullFromDataset(TOracleDataSet* ds)
{
    // Read everything first and store only when the row is sound, so that a bad row leaves the
    // field in its minimal state.
    const int defaultWidth = Int(ds, "DEFAULT_BREDDE");
    const QString displayName = Str(ds, "DISPLAY_NAVN");
    const int id = Int(ds, "FELT_ID");
    const QString typeName = Str(ds, "DATA_TYPE");
    const int dataLength = Int(ds, "DATA_LENGDE");
    const TFieldType dataType = L1FieldTypeNameToFieldType(typeName);
    const bool ignore = Str(ds, "IGNORER") == QLatin1String("1");
    const bool isContext = L1StringFieldAsBoolean(ds->FieldByName(QStringLiteral("ER_KONTEKST_FELT")), false);
    const bool isDuplicator = L1StringFieldAsBoolean(ds->FieldByName(QStringLiteral("INKLUDER_I_KOPIERING")), false);
    const bool isRequired = L1StringFieldAsBoolean(ds->FieldByName(QStringLiteral("ER_OBLIGATORISK")), false);
    TEditCharCase charCase = ecNormal;
    // Null counts as 0 and gives the normal case. An unknown code throws instead of falling back,
    // and EnsureFieldsFullyRead then resets all fields of the table, so one bad code affects more
    // than its own field.
    switch (Int(ds, "BOKSTAV_TYPE")) {
    case 0: charCase = ecNormal; break;
    case 1: charCase = ecUpperCase; break;
    case 2: charCase = ecLowerCase; break;
    default: throw EAssertionFailed(QStringLiteral("unknown charcase (BOKSTAV_TYPE)"));
    }
    TQivFieldSearchType searchType = stNormal;
    // Codes 0 and 1 both mean the normal search, so a null column and an explicit 1 give the same
    // result.
    switch (Int(ds, "DEFAULT_SOEKE_TYPE")) {
    case 0:
    case 1: searchType = stNormal; break;
    case 2: searchType = stPopupList; break;
    case 3: searchType = stPopupListAndText; break;
    default: throw EAssertionFailed(QStringLiteral("unknown default search type. (DEFAULT_SOEKE_TYPE)"));
    }
    TQivFieldPopupType popupType = ptNormal;
    switch (Int(ds, "POPUP_TYPE")) {
    case 0: popupType = ptNormal; break;
    case 1: popupType = ptComboboxDropDownList; break;
    case 2: popupType = ptComboboxDropDown; break;
    default: throw EAssertionFailed(QStringLiteral("Assertion failed: unknown popup type (POPUP_TYPE)"));
    }
    fDefaultWidth = defaultWidth;
    fDisplayName = displayName;
    fID = id;
    fDatatypeAsString = typeName;
    fDataLength = dataLength;
    fDataType = dataType;
    fIgnore = ignore;
    fIsContextField = isContext;
    fIsRowDuplicatorField = isDuplicator;
    fIsRequired = isRequired;
    fSummary = Str(ds, "BESKRIVELSE_KORT");
    fPopupQuery = Str(ds, "POPUP_QUERY");
    fSortOrder = Int(ds, "SORTERINGSNR");
    fCharCase = charCase;
    fDefaultSearchType = searchType;
    fPopupType = popupType;
}

// ---------------------------------------------------------------------------------------------
// Foreign keys

TQivMetaData_ForeignKey::TQivMetaData_ForeignKey(const QString& i_name, TQIVMetaData* i_metaData)
    : fName(i_name), fFieldPairs(std::make_shared<TQivMetaData_FieldPairs>()), fMetaData(i_metaData)
{
}

// The id goes in through a call of its own because the form of arg with several parameters takes
// strings only. That second call fills %2 to %6 in one pass, so a percent sign inside a name is
// not taken for a placeholder.
QString TQivMetaData_ForeignKey::GetDebugInfo() const
{
    return QStringLiteral("ID: %1 Navn: %2 DisplayNavn: %3, FraTabell: %4 TilTabell: %5 BrukInvers: %6")
        .arg(fID)
        .arg(fName, fDisplayName, fFromTable ? fFromTable->TableName() : QString(),
             fToTable ? fToTable->TableName() : QString(),
             fUseInverse ? QStringLiteral("Ja") : QStringLiteral("Nei"));
}

// Fills a key without a database row. The display name falls back to that of the target table only
// if none is set yet, and no field pairs are added here; the caller supplies them.
void TQivMetaData_ForeignKey::Setup(int i_id, TQivMetaData_Table* i_fromTable, TQivMetaData_Table* i_toTable,
                                    bool i_useInverse)
{
    fID = i_id;
    fFromTable = i_fromTable;
    fToTable = i_toTable;
    fUseInverse = i_useInverse;
    if (fDisplayName.isEmpty() && fToTable)
        fDisplayName = fToTable->DisplayName();
}

// Needs the tables and their bare fields to be in the model already, since both ends and each
// field pair are looked up there. It throws at the first thing it cannot find and may leave the
// key half filled, so the caller has to discard a key whose read failed.
void TQivMetaData_ForeignKey::ReadFromDataset(TOracleDataSet* ds)
{
    QIV_ASSERT(fMetaData != nullptr);
    fID = Int(ds, "NOKKEL_ID");
    fName = Str(ds, "NAVN");
    fDisplayName = Str(ds, "DISPLAY_NAVN");
    fUseInverse = Str(ds, "BRUK_INVERS") == QLatin1String("1");

    const int fromID = Int(ds, "FRA_TABELL_ID");
    const int toID = Int(ds, "TIL_TABELL_ID");
    fFromTable = fMetaData->FindTableByID(fromID);
    if (!fFromTable)
        throw Exception(QStringLiteral("Klarte ikke finne fra-tabell med ID: ") + QString::number(fromID)
                        + QStringLiteral(" under innlesing av fremmednøkkel: ") + fName);
    fToTable = fMetaData->FindTableByID(toID);
    if (!fToTable)
        throw Exception(QStringLiteral("Klarte ikke finne til-tabell med ID: ") + QString::number(toID)
                        + QStringLiteral(" under innlesing av fremmednøkkel: ") + fName);
    if (fDisplayName.isEmpty())
        fDisplayName = fToTable->DisplayName();

    // The pairs are stored as one text with # between the names, from-field and to-field in turn.
    // "A#B#C#D" gives A to B and C to D. The test on i + 1 drops a name left without a partner: in
    // "A#B#C" the loop ends after A to B.
    QStringList parts;
    L1SplitString(parts, Str(ds, "FELT_PAR"), QLatin1Char('#'));
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        TQivMetaData_Field* from = fFromTable->FieldByName(parts.at(i));
        if (!from)
            throw Exception(QStringLiteral("Fant ikke FromField: ") + parts.at(i) + QStringLiteral(" i tabell: ")
                            + fFromTable->PrefixedOrUnprefixedTableName()
                            + QStringLiteral(" under innlesing av fremmednøkkel: ") + fName
                            + QStringLiteral(" med ID:") + QString::number(fID));
        TQivMetaData_Field* to = fToTable->FieldByName(parts.at(i + 1));
        if (!to)
            throw Exception(QStringLiteral("Fant ikke ToField: ") + parts.at(i + 1) + QStringLiteral(" i tabell: ")
                            + fToTable->PrefixedOrUnprefixedTableName()
                            + QStringLiteral(" under innlesing av fremmednøkkel: ") + fName
                            + QStringLiteral(" med ID:") + QString::number(fID));
        fFieldPairs->Add(from, to);
    }
}

// The entries are owned here. The tables and keys they mention are not, and are left alone.
TQivMetaData_ForeignKeysToRelatedTables::~TQivMetaData_ForeignKeysToRelatedTables()
{
    for (auto& e : fEntries)
        delete e.second;
}

// Entries are sorted by the id written as text, not as a number: ids 9, 10 and 100 stand as "10",
// "100", "9". The binary search works only while it compares exactly as FindOrAdd does when
// inserting, so change both together.
TQivMetaData_ForeignKeysToRelatedTable* TQivMetaData_ForeignKeysToRelatedTables::Find(int i_relatedTableID) const
{
    const QString key = QString::number(i_relatedTableID);
    auto it = std::lower_bound(fEntries.begin(), fEntries.end(), key,
                               [](const auto& e, const QString& k) { return e.first < k; });
    if (it != fEntries.end() && it->first == key)
        return it->second;
    return nullptr;
}

// Returns the one entry for the table and creates it, with an empty key list, when it is missing.
// Inserting at the lower bound keeps the text order that Find depends on, and looking first keeps
// each id unique.
TQivMetaData_ForeignKeysToRelatedTable* TQivMetaData_ForeignKeysToRelatedTables::FindOrAdd(
    TQivMetaData_Table* i_relatedTable)
{
    QIV_ASSERT(i_relatedTable != nullptr);
    if (auto* found = Find(i_relatedTable->ID()))
        return found;
    const QString key = QString::number(i_relatedTable->ID());
    auto* entry = new TQivMetaData_ForeignKeysToRelatedTable;
    entry->RelatedTable = i_relatedTable;
    entry->ForeignKeys = std::make_shared<TQivMetaData_ForeignKeys>();
    auto it = std::lower_bound(fEntries.begin(), fEntries.end(), key,
                               [](const auto& e, const QString& k) { return e.first < k; });
    fEntries.insert(it, qMakePair(key, entry));
    return entry;
}

// ---------------------------------------------------------------------------------------------
// Tables

std::function<QivRef<IQivReportsForObjectType>(TQivMetaData_Table*)> TQivMetaData_Table::ReportsFactory;
// Hooks for object selectors and reports, which are set from outside. They differ when unset:
// CreateObjectSelector raises an error, while Reports quietly returns null.
std::function<QivRef<IQIVObjectSelector>(TQivMetaData_Table*, const QivRef<IQivDBServices>&)>
    TQivMetaData_Table::ObjectSelectorFactory;

TQivMetaData_Table::TQivMetaData_Table(const QString& i_tableName, TQIVMetaData* i_metaData)
    : fTableName(i_tableName), fMetaData(i_metaData),
      fRelatedForeignKeys(std::make_shared<TQivMetaData_ForeignKeys>())
{
}

// Fields belong to their table and go with it. Pointers to them in foreign key pairs, interval
// infos and path atoms become invalid at the same moment.
TQivMetaData_Table::~TQivMetaData_Table()
{
    qDeleteAll(fFields);
}

// Fills everything but the name, which CreateTable has already set, because the model's table list
// is sorted by it.
void TQivMetaData_Table::ReadFromDataset(TOracleDataSet* ds)
{
    fID = Int(ds, "TABELL_ID");
    fDisplayName = Str(ds, "DISPLAY_NAVN");
    // Stored types start at 1 while the enumeration is used one lower: a stored 1 gives 0, and
    // null is read as 1 and gives 0 too. The clamp brings numbers outside the known range to the
    // nearest end, so a stored 0, which becomes -1, turns into ttStandard.
    const int type = Int(ds, "TABELL_TYPE", 1) - 1;
    fTableType = TQIVTableType(std::clamp(type, int(ttStandard), int(ttOther)));
    // Cleared first so that reading a row again does not add a second key field. An empty column
    // leaves the key without fields, and the methods that need a single key field then report that
    // there is none.
    fPrimaryKey.Clear();
    const QString pk = Str(ds, "PRIMAER_NOKKEL_FELT");
    if (!pk.isEmpty())
        fPrimaryKey.AddFieldName(pk);
    fNormalizable = !IsNull(ds, "NORMALISERING") && Int(ds, "NORMALISERING") != 0;
    fDefaultFieldLayoutID = Int(ds, "DEFAULT_FELT_OPPSETT_ID");
    fTableCategoryID = Int(ds, "KATEGORI_ID");
    fListQuery = Str(ds, "LISTE_QUERY");
    fSchemaName = Str(ds, "SKJEMA");
    fSequenceName = Str(ds, "SEKVENS");
    fDefaultSearchLayoutID = Int(ds, "DEFAULT_SOEKE_OPPSETT_ID");
    bool ok = false;
    // Read as text because the column may be blank or hold something that is no number. Such
    // tables get 1000000000 and so sort behind those with an ordinary number in SortTables.
    const int orderNr = Str(ds, "SORTERINGSNR").trimmed().toInt(&ok);
    fOrderNr = ok ? orderNr : 1000000000;
    fObjectViewerTabsheetCaption = Str(ds, "OBJEKTVISER_FLAPP_TITTEL");
    fSummary = Str(ds, "BESKRIVELSE_KORT");
    fPrimarySearchFieldName = Str(ds, "PRIMAER_SOEKE_FELT");
}

QString TQivMetaData_Table::ObjectViewerTabsheetCaption() const
{
    return fObjectViewerTabsheetCaption.isEmpty() ? QStringLiteral("Objektvisning") : fObjectViewerTabsheetCaption;
}

// An explicit schema wins; otherwise the part of the table name before the first dot is used.
// "S.T" without a schema column gives "S", and plain "T" gives an empty text.
QString TQivMetaData_Table::SchemaName() const
{
    if (fSchemaName.isEmpty()) {
        const int dot = fTableName.indexOf(QLatin1Char('.'));
        if (dot >= 0)
            return fTableName.left(dot);
    }
    return fSchemaName;
}

// The new field belongs to the table and is appended without a check for duplicates. The order of
// creation is the order in which lists of fields come out.
TQivMetaData_Field* TQivMetaData_Table::CreateField(const QString& i_name)
{
    auto* field = new TQivMetaData_Field(this, i_name);
    fFields.append(field);
    return field;
}

TQivMetaData_Field* TQivMetaData_Table::FieldByID(int i_id) const
{
    for (auto* f : fFields)
        if (f->ID() == i_id)
            return f;
    return nullptr;
}

// Ignores case and returns the first match. It compares names only, which are known from the
// start, so it does not trigger the full read of the field data.
TQivMetaData_Field* TQivMetaData_Table::FieldByName(const QString& i_name) const
{
    for (auto* f : fFields)
        if (SameText(f->FieldName(), i_name))
            return f;
    return nullptr;
}

// For callers that use the result without testing it: a missing field ends in an internal error
// naming field and table, not in a null pointer.
TQivMetaData_Field* TQivMetaData_Table::MustFindFieldByName(const QString& i_name) const
{
    auto* f = FieldByName(i_name);
    if (!f)
        L1RaiseInternalError(QStringLiteral("Forventet å finne feltet: %1 i tabellen: %2, men gjorde det ikke")
                                 .arg(i_name, fTableName),
                             ClassName() + QStringLiteral(".MustFindFieldByName"));
    return f;
}

// With a schema, the two parts are compared separately, so it makes no difference whether the
// schema stands in its own column or in the table name. Without one, the whole stored name must
// match: a table stored as "S.T" is not found by "T" alone.
bool TQivMetaData_Table::HasName(const QString& i_name, const QString& i_schemaName) const
{
    if (!i_schemaName.isEmpty())
        return QString::localeAwareCompare(UnprefixedTableName().toUpper(), i_name.toUpper()) == 0
               && QString::localeAwareCompare(SchemaName().toUpper(), i_schemaName.toUpper()) == 0;
    return SameText(fTableName, i_name);
}

// Cuts at the first dot only, as SchemaName does, so the two parts fit together: "S.T.U" splits
// into "S" and "T.U".
QString TQivMetaData_Table::UnprefixedTableName() const
{
    const int dot = fTableName.indexOf(QLatin1Char('.'));
    return dot < 0 ? fTableName : fTableName.mid(dot + 1);
}

// Puts the name together from its parts instead of returning the stored text, because the explicit
// schema may differ from the prefix: schema "X" with the name "Y.T" gives "X.T". With no schema
// from either source it throws; use PrefixedOrUnprefixedTableName where that can happen.
QString TQivMetaData_Table::PrefixedTableName() const
{
    const QString schema = SchemaName();
    if (schema.isEmpty())
        throw Exception(QStringLiteral("Mangler skjema-prefiks på tabellen: ") + fTableName);
    return schema + QStringLiteral(".") + UnprefixedTableName();
}

QString TQivMetaData_Table::PrefixedOrUnprefixedTableName() const
{
    return SchemaName().isEmpty() ? fTableName : PrefixedTableName();
}

QString TQivMetaData_Table::GraphicSymbolName() const
{
    return QStringLiteral("ObjectType:") + PrefixedOrUnprefixedTableName();
}

// Answers null in two cases: the key does not consist of exactly one field, or its name is not
// among the fields of the table.
TQivMetaData_Field* TQivMetaData_Table::FindSinglePrimaryKeyField() const
{
    if (fPrimaryKey.FieldCount() != 1)
        return nullptr;
    return FieldByName(fPrimaryKey.GetFieldName(0));
}

// The caller's name is passed in so that the error points at the operation that needed a single
// key, not at this helper.
TQivMetaData_Field* TQivMetaData_Table::MustFindSinglePrimaryKeyField(const QString& i_methodToReportProblemsIn) const
{
    auto* f = FindSinglePrimaryKeyField();
    if (!f)
        L1RaiseInternalError(QStringLiteral("Systemet krever at det er en primærnøkkel bestående av ett felt i tabellen: ")
                                 + fTableName + QStringLiteral(" men dette var ikke tilfelle"),
                             i_methodToReportProblemsIn);
    return f;
}

QString TQivMetaData_Table::PrimaryKeyFieldName() const
{
    return MustFindSinglePrimaryKeyField(ClassName() + QStringLiteral("PrimaryKeyFieldName"))->FieldName();
}

// An empty name means that no search field was chosen and gives null. A name that is set but
// unknown is treated as broken metadata and raises an error.
TQivMetaData_Field* TQivMetaData_Table::PrimarySearchField() const
{
    if (fPrimarySearchFieldName.isEmpty())
        return nullptr;
    return MustFindFieldByName(fPrimarySearchFieldName);
}

// Finds the field in this table that points at the other one. There must be exactly one key in
// that direction, and it must have one field pair; a composite key is refused because taking its
// first field would identify the wrong rows.
TQivMetaData_Field* TQivMetaData_Table::MustFindSingleFieldBeingForeignKeyToTable(int i_toTableID,
                                                                                  const QString& i_callingMethod)
{
    QIV_ASSERT(fMetaData != nullptr);
    const QString place = i_callingMethod.isEmpty()
                              ? ClassName() + QStringLiteral(".MustFindSingleFieldBeingForeignKeyToTable")
                              : i_callingMethod;
    auto* key = fMetaData->MustFindSingleForeignKeyRelatingTables(fID, i_toTableID, place);
    if (key->FieldPairCount() != 1)
        L1RaiseInternalError(QStringLiteral("Systemet antar at fremmednøkkelen kun skal inneholde ett felt i dette "
                                            "tilfellet, men den innehold istedet ")
                                 + QString::number(key->FieldPairCount()) + QStringLiteral(" felt."),
                             place);
    return key->FieldPairs()->Item(0)->GetFromField();
}

// Covers keys in both directions, since BuildRelations registers each key with the tables at both
// ends. Tables that are not related give null, not an empty list.
QivRef<IQivMetaData_ForeignKeys> TQivMetaData_Table::FindForeignKeysBetweenTable(TQivMetaData_Table* i_otherTable) const
{
    QIV_ASSERT(i_otherTable != nullptr);
    auto* entry = fKeysByRelatedTable.Find(i_otherTable->ID());
    return entry ? entry->ForeignKeys : nullptr;
}

// Takes the far end of each key, whichever direction it has. A table related through several keys
// is added once, and names already in the caller's list are neither repeated nor counted. A key
// from the table to itself makes the table list itself.
int TQivMetaData_Table::ListRelatedTablesTo(TQivMetaTableList& e_relatedTables) const
{
    int added = 0;
    for (int i = 0; i < fRelatedForeignKeys->Count(); ++i) {
        auto* key = fRelatedForeignKeys->Item(i);
        TQivMetaData_Table* other = key->FromTable() == this ? key->ToTable() : key->FromTable();
        if (!other)
            continue;
        const bool listed = std::any_of(e_relatedTables.begin(), e_relatedTables.end(),
                                        [&](const auto& e) { return SameText(e.first, other->TableName()); });
        if (!listed) {
            e_relatedTables.append(qMakePair(other->TableName(), other));
            ++added;
        }
    }
    return added;
}

// Follows relations breadth first, using the growing list as its own work queue. For keys A to B
// and B to C, starting at A with an empty list: A adds B, B adds A and C, and those two add
// nothing new, so the result is 3 with A included. The loop ends because a name is added only
// once. Entries the caller had in the list before are not followed.
int TQivMetaData_Table::ListAllRelatedTablesTo(TQivMetaTableList& e_relatedTables) const
{
    const int before = e_relatedTables.size();
    const int start = e_relatedTables.size();
    ListRelatedTablesTo(e_relatedTables);
    // Walk the newly appended tables; each appends its own new neighbours at the end.
    for (int i = start; i < e_relatedTables.size(); ++i)
        e_relatedTables.at(i).second->ListRelatedTablesTo(e_relatedTables);
    return e_relatedTables.size() - before;
}

int TQivMetaData_Table::AddFieldsWithImageInfoTo(TQivMetaFieldList& i_destList) const
{
    int n = 0;
    for (auto* f : fFields)
        if (f->ImageInfo()) {
            i_destList.append(qMakePair(f->FieldName(), f));
            ++n;
        }
    return n;
}

// Asking for the duplicator flag triggers the full read of the table's fields, so this may go to
// the database on first use.
void TQivMetaData_Table::AddRowDuplicatorFieldNamesTo(const QivRef<IQivRowDuplicator>& i_rowDuplicator)
{
    QIV_ASSERT(i_rowDuplicator != nullptr);
    QStringList names;
    for (auto* f : fFields)
        if (f->IsRowDuplicatorField())
            names.append(f->FieldName());
    i_rowDuplicator->AddColumnNames(names);
}

namespace {
// Appends to the list and returns only the number added by this call. The statement must deliver
// NAVN and SOEKE_OPPSETT_ID, which is why both callers select from sources with those column
// names. The holder frees the dataset also when reading throws.
int ListIdsTo(IQivDBServices* i_db, const QString& i_sql, TQivMetaIdList& e_list)
{
    TDataSetHolder ds(i_db->OpenDataSet(i_sql));
    int n = 0;
    for (ds->First(); !ds->Eof(); ds->Next()) {
        e_list.append(qMakePair(Str(ds.get(), "NAVN"), Int(ds.get(), "SOEKE_OPPSETT_ID")));
        ++n;
    }
    return n;
}
} // namespace

int TQivMetaData_Table::ListSearchLayoutsTo(TQivMetaIdList& e_searchLayouts)
{
    // DBServices() returns a temporary reference, which lives until the end of the whole return
    // expression. The raw pointer taken from it is therefore valid during the call but must not be
    // stored.
    return ListIdsTo(DBServices().get(),
                     QStringLiteral("SELECT SOEKE_OPPSETT_ID, NAVN FROM SKJEMA__SOEKE_OPPSETT WHERE TYPE_ID=")
                         + QString::number(fID),
                     e_searchLayouts);
}

int TQivMetaData_Table::ListPersonalAndPublicInitLayoutsTo(TQivMetaIdList& e_layouts)
{
    return ListIdsTo(DBServices().get(),
                     QStringLiteral("SELECT SOEKE_OPPSETT_ID, NAVN FROM QIV_METADATA.V_SKJEMA__INIT_OPPSETT__SOM_SO WHERE TYPE_ID=")
                         + QString::number(fID),
                     e_layouts);
}

void TQivMetaData_Table::WriteDefaultLayoutID(const QString& i_column, int i_value)
{
    const QString sql = QStringLiteral("UPDATE %1 SET %2=%3 WHERE %4=%5")
                            .arg(QStringLiteral("MA_SKJEMA__TABELL"), i_column, QString::number(i_value),
                                 QStringLiteral("TABELL_ID"), QString::number(fID));
    // A session of its own: the choice is committed at once, without committing (or waiting
    // for) anything the main session has pending, and survives a disconnect of the main session.
    QivRef<IQivDBServices> own = DBServices()->Clone();
    own->ExecSQL(sql, true);
    own->Commit();
}

// Writes to the database first and changes the cached value only when that succeeded. If the
// update throws, the model still shows the old layout and a second attempt is not stopped by the
// equality test.
void TQivMetaData_Table::SetDefaultFieldLayoutID(int i_value)
{
    if (i_value == fDefaultFieldLayoutID)
        return;
    WriteDefaultLayoutID(QStringLiteral("DEFAULT_FELT_OPPSETT_ID"), i_value);
    fDefaultFieldLayoutID = i_value;
}

void TQivMetaData_Table::SetDefaultSearchLayoutID(int i_value)
{
    if (i_value == fDefaultSearchLayoutID)
        return;
    WriteDefaultLayoutID(QStringLiteral("DEFAULT_SOEKE_OPPSETT_ID"), i_value);
    fDefaultSearchLayoutID = i_value;
}

QivRef<IQIVObjectSelector> TQivMetaData_Table::CreateObjectSelector(const QivRef<IQivDBServices>& i_dbServices)
{
    if (!ObjectSelectorFactory)
        QivRaiseNotImplemented(QStringLiteral("Objektvelger"));
    return ObjectSelectorFactory(this, i_dbServices);
}

// Created on first request and then kept. While no factory is set the answer is null and nothing
// is remembered, so a factory installed later still takes effect.
QivRef<IQivReportsForObjectType> TQivMetaData_Table::Reports()
{
    if (!fReports && ReportsFactory)
        fReports = ReportsFactory(this);
    return fReports;
}

// The value -2 means not asked yet. A null answer from the database is stored as -1, which differs
// from -2, so a table without a universe is not asked about again at each call.
int TQivMetaData_Table::PersonUniverse()
{
    if (fPersonUniverse == -2) {
        static const TOracleRoutine routine =
            TOracleRoutine(QStringLiteral("QIV_METADATA"), QStringLiteral("MEDIA_BASE"),
                           QStringLiteral("GET_PERSONUNIVERSFORMEDIAKORT"), TOracleCallLayout::WrapperCompact)
                .In(QStringLiteral("I_TABELL_ID"), otFloat)
                .Returns(otFloat);
        const QVariant universe = QivCallRoutine(DBServices(), routine, {fID}).Result;
        fPersonUniverse = universe.isNull() ? -1 : universe.toInt();
    }
    return fPersonUniverse;
}

QString TQivMetaData_Table::Description()
{
    if (!fHarHentetDescription) {
        fHarHentetDescription = true;
        fDescription = DBServices()->SelectString(
            QStringLiteral("select beskrivelse_lang from qiv_metadata.skjema__tabell where tabell_id=") + QString::number(fID),
            QString());
    }
    return fDescription;
}

// Looks up the table that this one stands for, one step only. No entry, or its own id, means that
// the table represents itself, so callers get a real table and can recognise the end of a chain by
// comparing with the table they asked.
TQivMetaData_Table* TQivMetaData_Table::Representerer_IkkeRekursiv()
{
    if (!fRepresenterer_IkkeRekursiv) {
        const int id = DBServices()->SelectInteger(
            QStringLiteral("select representerer_tabell_id from qiv_metadata.skjema__tabell where tabell_id=")
                + QString::number(fID),
            0);
        if (id == 0 || id == fID) {
            fRepresenterer_IkkeRekursiv = this;
        } else {
            QIV_ASSERT(fMetaData != nullptr);
            auto* t = fMetaData->FindTableByID(id);
            QIV_ASSERT(t != nullptr);
            fRepresenterer_IkkeRekursiv = t;
        }
    }
    return fRepresenterer_IkkeRekursiv;
}

// Follows the single steps to the last table in the chain and stores the answer in each table
// passed. For A to B to C, where C represents itself, the path is A, B, C and all three remember
// C. If B already knows C, the walk from A stops there and only A is updated.
TQivMetaData_Table* TQivMetaData_Table::Representerer_Rekursiv()
{
    if (!fRepresenterer_Rekursiv) {
        QList<TQivMetaData_Table*> path;
        TQivMetaData_Table* t = this;
        while (true) {
            if (t->fRepresenterer_Rekursiv) {
                t = t->fRepresenterer_Rekursiv;
                break;
            }
            path.append(t);
            TQivMetaData_Table* next = t->Representerer_IkkeRekursiv();
            if (next == t)
                break;
            // A table met twice that is not its own representative means a circle, such as A to B
            // to A. Without this test the walk would never end.
            if (path.contains(next))
                QivRaiseInternalError(QStringLiteral("Tabellen ") + TableName()
                                          + QStringLiteral(" representerer seg selv i en sirkel av tabeller."),
                                      ClassName() + QStringLiteral(".Representerer_Rekursiv"));
            t = next;
        }
        for (auto* p : path)
            p->fRepresenterer_Rekursiv = t;
    }
    return fRepresenterer_Rekursiv;
}

// Three states in one member: b3Null means not asked yet. Only a stored 1 gives true; null and
// other numbers count as false, and the answer is kept after the first query.
bool TQivMetaData_Table::UseInitLayout()
{
    if (fUseInitLayout == b3Null) {
        const int v = DBServices()->SelectInteger(
            QStringLiteral("select bruk_init_oppsett from qiv_metadata.skjema__tabell t where tabell_id=")
                + QString::number(fID),
            0);
        fUseInitLayout = v == 1 ? b3True : b3False;
    }
    return fUseInitLayout == b3True;
}

// Requires a model. During a load the services are set before the first table exists, so tables
// and fields can use this from then on.
QivRef<IQivDBServices> TQivMetaData_Table::DBServices() const
{
    QIV_ASSERT(fMetaData != nullptr);
    return fMetaData->GetDBServices();
}

// Fills in the remaining data for all fields of the table with one query, at the first getter that
// needs it. The fields must already exist with their ids, because rows are matched to them by
// FELT_ID and no field is created here.
void TQivMetaData_Table::EnsureFieldsFullyRead()
{
    if (fFelteneErLestFullstendigInn)
        return;
    // Set before the read, so a getter called while reading does not start a second one. After a
    // failure it stays set: the exception reaches the first caller, and later getters return the
    // minimal values without asking the database again.
    fFelteneErLestFullstendigInn = true;
    if (!fMetaData || !fMetaData->GetDBServices())
        return; // a hand-built model without database
    TL1DebugSection section(QStringLiteral("Leser felt-metadata for tabell: ") + PrefixedOrUnprefixedTableName());
    TDataSetHolder ds(DBServices()->OpenDataSet(
        QStringLiteral("SELECT FELT_ID, TABELL_ID, NAVN, DISPLAY_NAVN, DEFAULT_BREDDE, DATA_TYPE, DATA_LENGDE, "
                       "IGNORER, ER_KONTEKST_FELT, INKLUDER_I_KOPIERING, ER_OBLIGATORISK, BOKSTAV_TYPE, "
                       "DEFAULT_SOEKE_TYPE, MIME_TYPE, POPUP_QUERY, POPUP_TYPE, BESKRIVELSE_KORT, SORTERINGSNR "
                       "FROM SKJEMA__FELT WHERE TABELL_ID=")
        + QString::number(fID)));
    try {
        for (ds->First(); !ds->Eof(); ds->Next()) {
            auto* field = FieldByID(Int(ds.get(), "FELT_ID"));
            // A row whose id is unknown means that the fields in the database no longer match
            // those found when the model was loaded. That is an error for the whole table, not a
            // row to skip.
            if (!field)
                QivRaiseInternalError(QStringLiteral("Felt under innlesing av tabell: ")
                                      + PrefixedOrUnprefixedTableName() + QStringLiteral(" ble ikke funnet"));
            field->ReadFullFromDataset(ds.get());
        }
    } catch (...) {
        // A failed read leaves every field of the table in its minimal state.
        for (auto* f : fFields)
            f->ResetToMinimal();
        throw;
    }
}

// Keeps two views of the same key: one grouped by the table at the other end, one flat. They must
// be filled together, because FindForeignKeysBetweenTable reads the first while
// ListRelatedTablesTo and FindForeignKeyOfField read the second.
void TQivMetaData_Table::AddRelatedForeignKey(TQivMetaData_ForeignKey* i_key, TQivMetaData_Table* i_otherTable)
{
    QIV_ASSERT(i_key != nullptr);
    QIV_ASSERT(i_otherTable != nullptr);
    fKeysByRelatedTable.FindOrAdd(i_otherTable)->ForeignKeys->Add(i_key);
    fRelatedForeignKeys->Add(i_key);
}

// ---------------------------------------------------------------------------------------------
// The model

TQIVMetaData::TQIVMetaData() : fTopLevelTableCategory(new TQivMetaData_TableCategory)
{
    DebugWindow()->Print(QStringLiteral("++TQivMetadata.Create++"));
}

// Gives the extensions their Create call on a still empty model; their data comes later, through
// RunExtension. They receive a raw pointer and so do not become owners. The newest model replaces
// the previous one as the current model.
QivRef<TQIVMetaData> TQIVMetaData::Create()
{
    auto model = std::make_shared<TQIVMetaData>();
    // Graphic symbols first (the provider also becomes the program-wide one), then the
    // operation system, the tree-view system and the report catalogue.
    for (auto kind : {mekGraphicSymbols, mekOperations, mekTreeViewNodeTypes, mekReports})
        if (auto ext = QivMetaDataExtension(kind))
            ext->Create(model.get());
    gCurrentMetaData = model;
    return model;
}

// ClearAll still empties the lists of the root category, so the root may be deleted only after it.
TQIVMetaData::~TQIVMetaData()
{
    TL1DebugSection section(QStringLiteral("TQivMetadata.Destroy"));
    ClearAll();
    delete fTopLevelTableCategory;
    fOperationSystem.reset();
    fTreeviewsystem.reset();
}

// Frees the objects the model owns and empties the lists that pointed at them. The root category
// itself is kept, but its lists must be cleared: they refer to objects just deleted, and
// BuildCategoryHierarchy asserts that it starts without subcategories.
void TQIVMetaData::ClearAll()
{
    qDeleteAll(fForeignKeys);
    fForeignKeys.clear();
    qDeleteAll(fTables);
    fTables.clear();
    qDeleteAll(fTableCategories);
    fTableCategories.clear();
    fTopLevelTableCategory->SubCategories.clear();
    fTopLevelTableCategory->Tables.clear();
}

// Keeps the table list sorted by name, ignoring case, and puts a table with an equal name after
// the existing one. Duplicates are accepted here and show up when FindTableByName is asked for
// that name. The model owns the result.
TQivMetaData_Table* TQIVMetaData::CreateTable(const QString& i_name)
{
    auto* table = new TQivMetaData_Table(i_name, this);
    auto it = std::upper_bound(fTables.begin(), fTables.end(), i_name,
                               [](const QString& n, TQivMetaData_Table* t) { return LessText(n, t->TableName()); });
    fTables.insert(it, table);
    return table;
}

// Takes ownership and inserts in name order. It does not register the key with its tables; that is
// the task of BuildRelations.
TQivMetaData_ForeignKey* TQIVMetaData::AddForeignKey(TQivMetaData_ForeignKey* i_key)
{
    QIV_ASSERT(i_key != nullptr);
    auto it = std::upper_bound(fForeignKeys.begin(), fForeignKeys.end(), i_key->Name(),
                               [](const QString& n, TQivMetaData_ForeignKey* k) { return LessText(n, k->Name()); });
    fForeignKeys.insert(it, i_key);
    return i_key;
}

TQivMetaData_Table* TQIVMetaData::FindTableByID(int i_id)
{
    for (auto* t : fTables)
        if (t->ID() == i_id)
            return t;
    return nullptr;
}

// The variant for names that must exist: unlike FindTableByName, it raises an error instead of
// returning null.
TQivMetaData_Table* TQIVMetaData::TableByName(const QString& i_name, const QString& i_schemaName)
{
    auto* t = FindTableByName(i_name, i_schemaName);
    if (!t)
        QivRaiseInternalError(QStringLiteral("Meta-tabellen %1 ikke funnet.")
                                  .arg(i_schemaName.isEmpty() ? i_name : i_schemaName + QStringLiteral(".") + i_name),
                              QStringLiteral("TQivMetaData.TableByName"));
    return t;
}

// Runs through the whole list even after a hit, to find out whether the name is unique. No match
// gives null, two matches raise an error. Without a schema the full stored name is compared,
// prefix included.
TQivMetaData_Table* TQIVMetaData::FindTableByName(const QString& i_name, const QString& i_schemaName)
{
    TQivMetaData_Table* found = nullptr;
    if (!i_schemaName.isEmpty()) {
        for (auto* t : fTables) {
            if (t->HasName(i_name, i_schemaName)) {
                if (found)
                    QivRaiseInternalError(QStringLiteral("Tabellnavnet [%1] er ikke unikt.")
                                              .arg(i_schemaName + QStringLiteral(".") + i_name),
                                          QStringLiteral("TQivMetaData.FindTableByName"));
                found = t;
            }
        }
        return found;
    }
    for (auto* t : fTables) {
        if (SameText(t->TableName(), i_name)) {
            if (found)
                QivRaiseInternalError(QStringLiteral("Tabellnavnet [%1] er ikke unikt.").arg(i_name),
                                      QStringLiteral("TQivMetaData.FindTableByName"));
            found = t;
        }
    }
    return found;
}

// Takes the first match in name order and does not object to further ones, for callers that can
// live with an ambiguous name.
TQivMetaData_Table* TQIVMetaData::FindFirstTableByName(const QString& i_name, const QString& i_schemaName)
{
    for (auto* t : fTables)
        if (t->HasName(i_name, i_schemaName))
            return t;
    return nullptr;
}

TQivMetaData_Table* TQIVMetaData::FindTableOfField(int i_fieldID)
{
    auto* f = FindFieldByID(i_fieldID);
    return f ? f->Table() : nullptr;
}

// Finds the key that starts in exactly this field. Keys with several field pairs are passed over,
// and so are keys that merely point at the field's table.
TQivMetaData_ForeignKey* TQIVMetaData::FindForeignKeyOfField(TQivMetaData_Field* i_field)
{
    QIV_ASSERT(i_field != nullptr);
    TQivMetaData_Table* table = i_field->Table();
    QIV_ASSERT(table != nullptr);
    auto matches = [&](TQivMetaData_ForeignKey* k) {
        return k->FromTable() == table && k->FieldPairCount() == 1
               && k->FieldPairs()->Item(0)->GetFromField() == i_field;
    };
    TQivMetaData_ForeignKey* result = nullptr;
    auto related = table->RelatedForeignKeys();
    for (int i = 0; i < related->Count() && !result; ++i)
        if (matches(related->Item(i)))
            result = related->Item(i);
    // Searches the model's full key list again and asserts the same answer. Both lists have the
    // same order, because BuildRelations fills the tables' lists by walking the full one. A key
    // put in by AddForeignKey but not registered with its tables makes the two searches disagree.
    TQivMetaData_ForeignKey* check = nullptr;
    for (auto* k : fForeignKeys)
        if (matches(k)) {
            check = k;
            break;
        }
    QIV_ASSERT(check == result);
    return result;
}

TQivMetaData_TableCategory* TQIVMetaData::FindTableCategoryByID(int i_id)
{
    for (auto* c : fTableCategories)
        if (c->ID == i_id)
            return c;
    return nullptr;
}

TQivMetaData_TableCategory* TQIVMetaData::MustFindTableCategoryByID(int i_id, const QString& i_place)
{
    auto* c = FindTableCategoryByID(i_id);
    if (!c)
        L1RaiseInternalError(QStringLiteral("Unable to find category with ID: ") + QString::number(i_id), i_place);
    return c;
}

// Appends to the list without clearing it, in name order, and returns the number of tables in the
// model, not the length of the list.
int TQIVMetaData::ListTablesTo(TQivMetaTableList& e_tables)
{
    for (auto* t : fTables)
        e_tables.append(qMakePair(t->TableName(), t));
    return fTables.size();
}

// Collects the keys that point at the table. With i_onlyInverse set, those not marked for use in
// the inverse direction are left out.
int TQIVMetaData::ListForeignKeysToTable(int i_tableID, QList<TQivMetaData_ForeignKey*>& e_keys, bool i_onlyInverse)
{
    int n = 0;
    for (auto* k : fForeignKeys)
        if (k->ToTable() && k->ToTable()->ID() == i_tableID && (!i_onlyInverse || k->UseInverse())) {
            e_keys.append(k);
            ++n;
        }
    return n;
}

// Direction counts: a key from table 5 to table 7 is found for (5, 7) but not for (7, 5). Zero
// matches and several matches are both errors, and the count goes into the message so that the two
// can be told apart.
TQivMetaData_ForeignKey* TQIVMetaData::MustFindSingleForeignKeyRelatingTables(int i_fromTableID, int i_toTableID,
                                                                             const QString& i_place)
{
    TQivMetaData_ForeignKey* found = nullptr;
    int count = 0;
    for (auto* k : fForeignKeys)
        if (k->FromTable() && k->ToTable() && k->FromTable()->ID() == i_fromTableID && k->ToTable()->ID() == i_toTableID) {
            found = k;
            ++count;
        }
    if (count != 1)
        L1RaiseInternalError(QStringLiteral("Systemet forventet å finne nøyaktig én fremmednøkkel mellom tabellene med "
                                            "ID %1 og %2, men istedet ble %3 nøkler funnet")
                                 .arg(i_fromTableID)
                                 .arg(i_toTableID)
                                 .arg(count),
                             i_place.isEmpty() ? ClassName() + QStringLiteral(".MustFindSingleForeignKeyRelatingTables")
                                               : i_place);
    return found;
}

// Asks the tables one after the other, so the cost grows with the size of the whole model. Where
// the table is known, FieldByID on that table is the shorter way.
TQivMetaData_Field* TQIVMetaData::FindFieldByID(int i_id)
{
    for (auto* t : fTables)
        if (auto* f = t->FieldByID(i_id))
            return f;
    return nullptr;
}

TQivMetaData_Field* TQIVMetaData::MustFindFieldByID(int i_id, const QString& i_place)
{
    auto* f = FindFieldByID(i_id);
    if (!f)
        L1RaiseInternalError(QStringLiteral("Unable to find field with ID: ") + QString::number(i_id), i_place);
    return f;
}

QivRef<IQivDBServices> TQIVMetaData::GetDBServices()
{
    return fDBServices;
}

// ---------------------------------------------------------------------------------------------
// Loading

// The one dataset the loading statements run through, one after the other. It fetches every
// row at once: the statements are read to their end anyway, and fetching in batches through a
// cursor costs a round trip per batch.
class TQivMetaDataLoaderQuery {
public:
    // Picks the source of the shared dataset: from the connection if it is one, otherwise an own
    // dataset on the services' session. If neither fits, fDataset stays null and Open falls back
    // to one dataset per statement.
    explicit TQivMetaDataLoaderQuery(const QivRef<IQivDBServices>& i_dbServices) : fDBServices(i_dbServices)
    {
        if (auto conn = std::dynamic_pointer_cast<IQIVDatabaseConnection>(i_dbServices)) {
            fQueryDataset = conn->CreateQueryDataset();
            fDataset = fQueryDataset->GetDataset();
        } else if (auto doa = std::dynamic_pointer_cast<IQivOracleDOADBServices>(i_dbServices)) {
            fOwned = std::make_unique<TOracleDataSet>();
            fOwned->SetSession(doa->GetSession());
            fDataset = fOwned.get();
        }
    }
    // Each call ends the previous result: the old dataset is either closed and reused or deleted.
    // A loader must have read its rows before the next Open and must not keep dataset or field
    // pointers beyond it.
    TOracleDataSet* Open(const QString& i_sql)
    {
        if (!fDataset) { // services of another kind: their own datasets
            // The services hand over ownership of the dataset, so resetting the holder frees the
            // one from the statement before.
            fOwned.reset(fDBServices->OpenDataSet(i_sql));
            return fOwned.get();
        }
        IQivWait wait = QivWaitManager()->Wait();
        fDataset->Close();
        fDataset->QueryAllRecords = true;
        fDataset->ReadOnly = true;
        fDataset->SetSQL(i_sql);
        fDataset->Open();
        return fDataset;
    }

private:
    QivRef<IQivDBServices> fDBServices;
    // Keeps the object behind the connection's dataset alive, since fDataset is only a raw pointer
    // into it.
    QivRef<IL1QueryDataset> fQueryDataset;
    std::unique_ptr<TOracleDataSet> fOwned;
    TOracleDataSet* fDataset = nullptr;
};

// The connection must also offer the services interface, as the loading runs through that. The
// connection is remembered in addition to the services that BuildFromDBServices stores.
void TQIVMetaData::BuildFromDatabaseConnection(const QivRef<IQIVDatabaseConnection>& i_connection, int i_applicationID)
{
    QIV_ASSERT(i_connection != nullptr);
    auto services = std::dynamic_pointer_cast<IQivDBServices>(i_connection);
    QIV_ASSERT(services != nullptr);
    fDBConnection = i_connection;
    BuildFromDBServices(services, i_applicationID);
}

// The order of the steps is fixed by what they look up: fields need tables, keys need tables and
// fields, the hierarchy needs tables and categories, and relations need the finished keys. A bad
// key, interval or image row is reported and skipped, while a field without its table or an
// unknown category stops the load.
void TQIVMetaData::BuildFromDBServices(const QivRef<IQivDBServices>& i_dbServices, int i_applicationID)
{
    QIV_ASSERT(i_dbServices != nullptr);
    TL1DebugSection section(QStringLiteral("TQIVMetaData.BuildFromDatabaseConnection"));
    fApplicationID = i_applicationID;
    fDBServices = i_dbServices;
    // Deletes all tables, fields and keys of an earlier load, so pointers that callers still hold
    // from it are invalid from here on.
    ClearAll();
    TQivMetaDataLoaderQuery db(i_dbServices);

    CreateTablesFromDataset(db);
    CreateMinimalFields(db);
    CreateForeignKeysFromDataset(db);
    CreateIntervals(db);
    CreateTableCategoriesFromDataset(db);
    BuildCategoryHierarchy();
    BuildRelations();
    RunExtension(mekOperations);
    ReadImageFields(db);
    {
        TL1DebugSection symbols(QStringLiteral("TQIVMetaData.ReadGraphicSymbols"));
        RunExtension(mekGraphicSymbols);
    }
    RunExtension(mekTreeViewNodeTypes);
    RunExtension(mekReports);
}

// Kinds with no registered extension are passed over, so the model also loads without operations,
// symbols, tree view or reports.
void TQIVMetaData::RunExtension(TQivMetaDataExtensionKind i_kind)
{
    if (auto ext = QivMetaDataExtension(i_kind))
        ext->Load(this);
}

void TQIVMetaData::CreateTablesFromDataset(TQivMetaDataLoaderQuery& i_query)
{
    TL1DebugSection section(QStringLiteral("CreateTablesFromDataset"));
    TOracleDataSet* ds(i_query.Open(
        QStringLiteral("SELECT TABELL_ID, NAVN, DISPLAY_NAVN, TABELL_TYPE, PRIMAER_NOKKEL_FELT, NORMALISERING, "
                       "DEFAULT_FELT_OPPSETT_ID, KATEGORI_ID, LISTE_QUERY, SKJEMA, SEKVENS, DEFAULT_SOEKE_OPPSETT_ID,  "
                       "SORTERINGSNR, OBJEKTVISER_FLAPP_TITTEL, BESKRIVELSE_KORT, PRIMAER_SOEKE_FELT FROM "
                       "MA_SKJEMA__TABELL WHERE TABELL_ID IN (SELECT TABELL_ID FROM MA_SKJEMA__TABELL_FOR_APPL WHERE "
                       "APPLIKASJON_ID = ")
        + QString::number(fApplicationID) + QStringLiteral(") ORDER BY TABELL_ID")));
    // The name is given at creation because it decides the place in the sorted list; the rest of
    // the row is filled in afterwards.
    for (ds->First(); !ds->Eof(); ds->Next())
        CreateTable(Str(ds, "NAVN"))->ReadFromDataset(ds);
}

// Creates fields with name and id only, which is enough for keys, intervals and images to find
// them. The rest is read per table in EnsureFieldsFullyRead, so tables that nobody looks into cost
// nothing more.
void TQIVMetaData::CreateMinimalFields(TQivMetaDataLoaderQuery& i_query)
{
    TL1DebugSection section(QStringLiteral("CreateMinimalFields"));
    TOracleDataSet* ds(i_query.Open(
        QStringLiteral("SELECT f.FELT_ID, f.TABELL_ID, f.NAVN  FROM SKJEMA__FELT f WHERE f.tabell_id IN (SELECT "
                       "tabell_id FROM MA_SKJEMA__TABELL_FOR_APPL a WHERE a.applikasjon_id=")
        + QString::number(fApplicationID) + QStringLiteral(") ORDER BY f.tabell_id, f.SORTERINGSNR, f.DISPLAY_NAVN")));
    // The fields of every table of the application: their columns are found once.
    TOracleField* tableField = ds->FieldByName(QStringLiteral("TABELL_ID"));
    TOracleField* nameField = ds->FieldByName(QStringLiteral("NAVN"));
    TOracleField* idField = ds->FieldByName(QStringLiteral("FELT_ID"));
    TQivMetaData_Table* table = nullptr;
    for (ds->First(); !ds->Eof(); ds->Next()) {
        const int tableID = tableField->IsNull() ? 0 : int(tableField->AsInteger());
        // Rows arrive ordered by table id, so the search through the tables is needed only when
        // the id changes: three rows for table 4 and two for table 9 take two searches. Without
        // that ordering the result would be the same, but slower.
        if (!table || table->ID() != tableID) {
            table = FindTableByID(tableID);
            if (!table)
                QivRaiseInternalError(QStringLiteral("Skulle ha funnet meta-tabell med ID: ") + QString::number(tableID));
        }
        table->CreateField(nameField->IsNull() ? QString() : nameField->AsString())
            ->SetID(idField->IsNull() ? 0 : int(idField->AsInteger()));
    }
}

void TQIVMetaData::CreateForeignKeysFromDataset(TQivMetaDataLoaderQuery& i_query)
{
    TL1DebugSection section(QStringLiteral("CreateForeignKeysFromDataset"));
    const QString s = QStringLiteral("(select TABELL_ID from MA_SKJEMA__TABELL_FOR_APPL where APPLIKASJON_ID=")
                      + QString::number(fApplicationID) + QStringLiteral(")");
    // Both ends must belong to the application, as a key with a missing table cannot be read. The
    // separate test for null is needed because in SQL a null is not different from '1', so those
    // rows would otherwise be lost.
    const QString sql = QStringLiteral("SELECT * FROM SKJEMA__FREMMED_NOKKEL WHERE ((%1<>'1' or %2 is null) and "
                                       "FRA_TABELL_ID in ")
                            .arg(QStringLiteral("IGNORER"), QStringLiteral("IGNORER"))
                        + s + QStringLiteral("  AND TIL_TABELL_ID IN ") + s + QStringLiteral(")");
    TOracleDataSet* ds(i_query.Open(sql));
    for (ds->First(); !ds->Eof(); ds->Next()) {
        // Held by a unique_ptr until the row has been read completely, so a rejected key is freed.
        // Only a finished key is released to the model.
        auto key = std::make_unique<TQivMetaData_ForeignKey>(Str(ds, "NAVN"), this);
        try {
            key->ReadFromDataset(ds);
        } catch (const EAbort&) {
            throw;
        } catch (const Exception& e) {
            Report(QStringLiteral("Fremmednøkkel fra metadatabasen ignorert pga. problem under innlesing:\r\n\r\n")
                   + e.Message());
            continue;
        }
        AddForeignKey(key.release());
    }
}

void TQIVMetaData::CreateIntervals(TQivMetaDataLoaderQuery& i_query)
{
    TL1DebugSection section(QStringLiteral("CreateIntervals"));
    TOracleDataSet* ds(i_query.Open(
        QStringLiteral("select i.intervall_felt_id, i.fra_felt_id, i.til_felt_id, f.tabell_id from "
                       "QIV_METADATA.SKJEMA__INTERVALL_FELT i, QIV_METADATA.SKJEMA__FELT f where "
                       "f.felt_id=i.intervall_felt_id")));
    for (ds->First(); !ds->Eof(); ds->Next()) {
        // The query is not limited to the application, so rows for tables outside the model are
        // expected and skipped without a message. A missing field inside a known table is a real
        // inconsistency and is reported.
        TQivMetaData_Table* table = FindTableByID(Int(ds, "TABELL_ID"));
        if (!table)
            continue;
        const int intervalID = Int(ds, "INTERVALL_FELT_ID");
        auto* interval = table->FieldByID(intervalID);
        if (!interval) {
            Report(QStringLiteral("Intern feil, finner ikke intervall-felt med id: ") + QString::number(intervalID)
                   + QStringLiteral(" i tabellen: ") + table->PrefixedOrUnprefixedTableName());
            continue;
        }
        // Both ends are looked up in the interval field's own table, so an interval cannot reach
        // into another table.
        auto* from = table->FieldByID(Int(ds, "FRA_FELT_ID"));
        auto* to = table->FieldByID(Int(ds, "TIL_FELT_ID"));
        if (!from || !to) {
            Report(QStringLiteral("Intern feil, fant ikke fra-feltet og/eller til-feltet for intervallfelt med "
                                  "intervallfeltid: ")
                   + QString::number(intervalID) + QStringLiteral(" i tabellen: ")
                   + table->PrefixedOrUnprefixedTableName());
            continue;
        }
        interval->SetIntervalInfo(new TQivMetaData_IntervalFieldInfo(from, to));
    }
}

void TQIVMetaData::CreateTableCategoriesFromDataset(TQivMetaDataLoaderQuery& i_query)
{
    QIV_ASSERT(fTableCategories.isEmpty());
    TOracleDataSet* ds(i_query.Open(QStringLiteral("SELECT * FROM MA_SKJEMA__TABELL_KATEGORI")));
    // Two passes: all categories are created first and parents are linked afterwards, because a
    // row may name a parent that comes later in the result.
    for (ds->First(); !ds->Eof(); ds->Next())
        fTableCategories.append(new TQivMetaData_TableCategory(Int(ds, "KATEGORI_ID"), Str(ds, "NAVN"),
                                                               Int(ds, "SUPER_KATEGORI_ID")));
    // A parent id of 0 or below means no parent: the category hangs under the root.
    for (auto* c : fTableCategories)
        if (c->ParentCategoryID > 0)
            c->ParentCategory = MustFindTableCategoryByID(
                c->ParentCategoryID, ClassName() + QStringLiteral(".CreateTableCategoriesFromDataset"));
}

// Fills the downward lists, from parents to children and from categories to tables. The parent
// pointers are already set at this point.
void TQIVMetaData::BuildCategoryHierarchy()
{
    QIV_ASSERT(fTopLevelTableCategory->SubCategories.isEmpty());
    for (auto* c : fTableCategories) {
        if (c->ParentCategoryID <= 0)
            fTopLevelTableCategory->SubCategories.append(c);
        else
            MustFindTableCategoryByID(c->ParentCategoryID, QStringLiteral("TQIVMetaData.BuildCategoryHierarchy"))
                ->SubCategories.append(c);
    }
    for (auto* t : fTables) {
        // Category 0, which is also what null is read as, means uncategorised: the table stays in
        // the model but appears under no category. Any other id must exist.
        if (t->TableCategoryID() == 0)
            continue;
        auto* c = FindTableCategoryByID(t->TableCategoryID());
        if (!c)
            L1RaiseInternalError(QStringLiteral("Udefinert kategory (id=%1) for tabellen ").arg(t->TableCategoryID())
                                 + QStringLiteral("\"") + t->TableName() + QStringLiteral("\""));
        c->Tables.append(t);
    }
    // Sorted once after all tables have been placed, so each list is complete when it is put in
    // order.
    for (auto* c : fTableCategories)
        c->SortTables();
}

// Registers each key at both ends, which is what lets a table find its relations in either
// direction. Run it once per load, after the last key: a second run would enter the keys twice.
void TQIVMetaData::BuildRelations()
{
    for (auto* k : fForeignKeys) {
        QIV_ASSERT(k->FromTable() != nullptr);
        QIV_ASSERT(k->ToTable() != nullptr);
        k->FromTable()->AddRelatedForeignKey(k, k->ToTable());
        k->ToTable()->AddRelatedForeignKey(k, k->FromTable());
    }
}

void TQIVMetaData::ReadImageFields(TQivMetaDataLoaderQuery& i_query)
{
    TOracleDataSet* ds(i_query.Open(
        QStringLiteral("SELECT SKJEMA__BILDE_FELT.* FROM SKJEMA__BILDE_FELT,SKJEMA__FELT,MA_SKJEMA__TABELL_FOR_APPL "
                       "WHERE MA_SKJEMA__TABELL_FOR_APPL.APPLIKASJON_ID=")
        + QString::number(fApplicationID)
        + QStringLiteral(" AND MA_SKJEMA__TABELL_FOR_APPL.TABELL_ID=SKJEMA__FELT.TABELL_ID"
                         " AND SKJEMA__FELT.FELT_ID = SKJEMA__BILDE_FELT.FELT_ID")));
    for (ds->First(); !ds->Eof(); ds->Next()) {
        const int fieldID = Int(ds, "FELT_ID");
        auto* field = FindFieldByID(fieldID);
        if (!field) {
            Report(QStringLiteral("Feil oppstått under lesing av BildeFelt info fra metadatabasen. Fant ikke felt med ID=")
                   + QString::number(fieldID));
            continue;
        }
        field->SetImageInfo(new TQivMetaData_ImageInfoForField(Str(ds, "FORMAT"), Int(ds, "MAKS_BREDDE"),
                                                               Int(ds, "MAKS_HOYDE")));
    }
}

// ---------------------------------------------------------------------------------------------
// Path atoms

TQivMetaData_Table* TQIVPathExpressionAtom::GetTable() const
{
    QIV_ASSERT(fTable != nullptr);
    return fTable;
}

// Setting a field makes the atom stand for that field and no longer for the table as a whole, so
// the table-name mark is removed.
void TQIVPathExpressionAtom::SetField(TQivMetaData_Field* i_field, TQivMetaData_Table* i_table)
{
    fField = i_field;
    fTable = i_table;
    IsTableName = false;
}

// Forward means that the atom's table is the one the key points to. With a key from orders to
// customers, an atom on customers is forward and one on orders is not. A key from a table to
// itself counts as forward, since the target is tested first. Calling this without a key is an
// error.
bool TQIVPathExpressionAtom::ForeignKeyIsForward() const
{
    if (!fForeignKey)
        QivRaiseInternalError(QStringLiteral("Self.ForeignKey=nil"), ClassName() + QStringLiteral(".GetForeignKeyIsForward"));
    if (fTable == fForeignKey->ToTable())
        return true;
    QIV_ASSERT(fTable == fForeignKey->FromTable());
    return false;
}

// An atom needs a table and either a field or the table-name mark. Inside an expression it also
// needs a foreign key to lead on to the next atom; only the last one may do without.
bool TQIVPathExpressionAtom::IsValid(bool i_isLastInExpression) const
{
    if (!fTable || !(IsTableName || fField))
        return false;
    return i_isLastInExpression || fForeignKey != nullptr;
}

// ---------------------------------------------------------------------------------------------
// Free routines

void QivSetRequiredFieldsFromMetaData(TOracleDataSet* i_dataset, TQivMetaData_Table* i_table)
{
    // Columns that the table's metadata does not know, such as computed ones, keep the setting
    // they have. The first match triggers the full read of the table's fields.
    QIV_ASSERT(i_dataset != nullptr);
    QIV_ASSERT(i_table != nullptr);
    for (int i = 0; i < i_dataset->FieldCount(); ++i) {
        TOracleField* f = i_dataset->Fields(i);
        if (auto* mf = i_table->FieldByName(f->FieldName()))
            f->Required = mf->IsRequired();
    }
}

// Returns one label per column in column order, so the list can be indexed like the dataset's
// fields. A column unknown to the metadata is labelled with its own name.
QStringList QivDisplayLabelsFromMetaData(TOracleDataSet* i_dataset, TQivMetaData_Table* i_table)
{
    QIV_ASSERT(i_dataset != nullptr);
    QIV_ASSERT(i_table != nullptr);
    QStringList labels;
    for (int i = 0; i < i_dataset->FieldCount(); ++i) {
        TOracleField* f = i_dataset->Fields(i);
        auto* mf = i_table->FieldByName(f->FieldName());
        labels.append(mf ? mf->DisplayName() : f->FieldName());
    }
    return labels;
}

void QivEnableRolesForMetaTable(const QivRef<IQivDBServices>& i_dbServices, TQivMetaData_Table* i_table)
{
    QIV_ASSERT(i_dbServices != nullptr);
    QIV_ASSERT(i_table != nullptr);
    static const TOracleRoutine routine =
        TOracleRoutine(QStringLiteral("qiv_metadata"), QStringLiteral("qiv_role_admin"),
                       QStringLiteral("enable_roles_for_meta_table"), TOracleCallLayout::Positional)
            .In(QStringLiteral("i_tabell_id"), otFloat);
    QivCallRoutine(i_dbServices, routine, {i_table->ID()});
    // A second call reads back which roles are now enabled, just for the debug window; nothing is
    // decided from the answer.
    static const TOracleRoutine enabled =
        TOracleRoutine(QStringLiteral("qiv_metadata"), QStringLiteral("qiv_role_admin"), QStringLiteral("get_enabled_roles"),
                       TOracleCallLayout::Positional)
            .Returns(otString);
    DebugWindow()->Print(QivCallRoutine(i_dbServices, enabled, {}).Result.toString());
}

// ---------------------------------------------------------------------------------------------
// Drag objects and iterators

TQivTableObjectsDragObject::TQivTableObjectsDragObject(QObject* AControl, TQivMetaData_Table* i_sourceTable)
    : TQivDragControlObject(AControl), fSourceTable(i_sourceTable)
{
    QIV_ASSERT(i_sourceTable != nullptr);
}

TQivTableObjectIterator_DragObjectWrapper::TQivTableObjectIterator_DragObjectWrapper(
    TQivTableObjectsDragObject* i_dragObject)
    : fDragObject(i_dragObject)
{
    QIV_ASSERT(i_dragObject != nullptr);
}

TQivMetaData_Table* TQivTableObjectIterator_DragObjectWrapper::GetTable()
{
    QIV_ASSERT(!GetEOF());
    return fDragObject->SourceTable();
}

// The type is remembered at the first question, so the answer remains available when the drag
// object can no longer be asked. Without a drag object and with nothing remembered, the stored
// initial value is returned.
TQivMetaData_Table* TQivTableObjectIterator_DragObjectWrapper::GetSingleType()
{
    if (!fSingleTypeKnown && fDragObject) {
        fSingleType = fDragObject->SourceTable();
        fSingleTypeKnown = true;
    }
    return fSingleType;
}

QString TQivTableObjectIterator_DragObjectWrapper::GetID()
{
    QIV_ASSERT(!GetEOF());
    return fDragObject->ObjectIDs().at(fIndex);
}

bool TQivTableObjectIterator_DragObjectWrapper::First()
{
    fIndex = 0;
    return !GetEOF();
}

// Does not move past the end, so repeated calls there keep returning false and the index never
// exceeds the number of ids.
bool TQivTableObjectIterator_DragObjectWrapper::Next()
{
    if (!GetEOF())
        ++fIndex;
    return !GetEOF();
}

// A missing drag object counts as the end, which is why GetTable and GetID can use the pointer
// right after asserting that the end is not reached.
bool TQivTableObjectIterator_DragObjectWrapper::GetEOF()
{
    return !fDragObject || fIndex >= fDragObject->ObjectIDs().size();
}

QivRef<TQivSimpleTableObjectIterator> TQivSimpleTableObjectIterator::Create()
{
    return std::make_shared<TQivSimpleTableObjectIterator>();
}

// Takes a snapshot of the ids and their tables that no longer depends on the source. The source is
// moved: it starts over from its first object and is left at the end, so a caller in the middle of
// a walk loses its place.
QivRef<TQivSimpleTableObjectIterator> TQivSimpleTableObjectIterator::CreateCopyOf(
    const QivRef<IQivTableObjectIterator>& i_iterator)
{
    QIV_ASSERT(i_iterator != nullptr);
    auto copy = Create();
    // This matters for an empty source, where the copy keeps the type the source declares. As soon
    // as objects are added, Add works the type out from them.
    copy->fSingleType = i_iterator->GetSingleType();
    i_iterator->First();
    while (!i_iterator->GetEOF()) {
        copy->Add(i_iterator->GetTable(), i_iterator->GetID());
        i_iterator->Next();
    }
    return copy;
}

TQivMetaData_Table* TQivSimpleTableObjectIterator::GetTable()
{
    QIV_ASSERT(!GetEOF());
    return fItems.at(fIndex).second;
}

QString TQivSimpleTableObjectIterator::GetID()
{
    QIV_ASSERT(!GetEOF());
    return fItems.at(fIndex).first;
}

bool TQivSimpleTableObjectIterator::First()
{
    fIndex = 0;
    return !GetEOF();
}

bool TQivSimpleTableObjectIterator::Next()
{
    if (fIndex < fItems.size())
        ++fIndex;
    return !GetEOF();
}

bool TQivSimpleTableObjectIterator::GetEOF()
{
    return fIndex >= fItems.size();
}

// Keeps the single type up to date. Adding objects of tables A, A, B, A gives A, A, null, null:
// once mixed it stays null, because a real table never equals null.
void TQivSimpleTableObjectIterator::Add(TQivMetaData_Table* i_table, const QString& i_id)
{
    QIV_ASSERT(i_table != nullptr);
    if (fItems.isEmpty())
        fSingleType = i_table;
    else if (i_table != fSingleType)
        fSingleType = nullptr;
    fItems.append(qMakePair(i_id, i_table));
}

// Sets up a separate dataset with the same query, so that walking it does not move the caller's
// dataset. Nothing is opened yet; First does that. The table must have a single-field primary key,
// and that field must be a column of the query.
TQivQueryTableObjectIterator::TQivQueryTableObjectIterator(TOracleDataSet* i_dataset, TQivMetaData_Table* i_table)
    : fRows(std::make_unique<TOracleDataSet>()), fSession(i_dataset ? i_dataset->Session() : nullptr), fTable(i_table)
{
    QIV_ASSERT(i_dataset != nullptr);
    QIV_ASSERT(i_table != nullptr);
    fKeyFieldName = i_table->PrimaryKeyFieldName();
    QIV_ASSERT(i_dataset->FindField(fKeyFieldName) != nullptr);
    fRows->AssignQuery(*i_dataset);
    // Read once, front to back, in pieces, holding few rows at a time however many there are.
    fRows->ReadOnly = true;
    fRows->QueryAllRecords = false;
    fRows->FetchBatch = 1000;
    fRows->RowWindow = 1000;
    // The count is taken only when the source has fetched all its rows; before that its record
    // count would cover just a part.
    if (i_dataset->AllFetched())
        fCountHint = i_dataset->RecordCount();
}

// Closing may throw, and an exception that leaves a destructor ends the program, so it is caught
// here.
TQivQueryTableObjectIterator::~TQivQueryTableObjectIterator()
{
    try {
        Close();
    } catch (const std::exception&) {
        // the cursor went with its transaction
    }
}

TQivMetaData_Table* TQivQueryTableObjectIterator::GetTable()
{
    QIV_ASSERT(!GetEOF());
    return fTable;
}

QString TQivQueryTableObjectIterator::GetID()
{
    QIV_ASSERT(!GetEOF());
    return fKeyField->AsString();
}

// Opens the query at the first call and returns to the first row on later ones. After Close it
// opens the query again, so the rows then reflect the database at that time. The key field is
// looked up after opening, because Close dropped the old pointer.
bool TQivQueryTableObjectIterator::First()
{
    if (fRows->Active()) {
        fRows->First();
    } else {
        QIV_ASSERT(fSession != nullptr);
        fRows->SetSession(fSession);
        fRows->Open();
        fKeyField = fRows->FindField(fKeyFieldName);
        QIV_ASSERT(fKeyField != nullptr);
    }
    return !GetEOF();
}

bool TQivQueryTableObjectIterator::Next()
{
    if (!GetEOF())
        fRows->Next();
    return !GetEOF();
}

// A dataset that is not open counts as being at the end. Next before First therefore returns false
// and does not touch the dataset.
bool TQivQueryTableObjectIterator::GetEOF()
{
    return !fRows->Active() || fRows->Eof();
}

// Drops the field pointer before closing, so no stale pointer is left. GetEOF is true from then
// on, and GetID asserts until First has opened the query again.
void TQivQueryTableObjectIterator::Close()
{
    fKeyField = nullptr;
    fRows->Close();
}

// Walks the caller's own dataset, unlike the query iterator: First and Next move the row the
// caller sees, and the dataset must be open when the walk starts and must outlive the iterator.
// The key column is looked up once here and reused for each row.
TQivDatasetTableObjectIterator::TQivDatasetTableObjectIterator(TOracleDataSet* i_dataset, TQivMetaData_Table* i_table)
    : fDataset(i_dataset), fTable(i_table), fKeyField(nullptr)
{
    QIV_ASSERT(i_dataset != nullptr);
    QIV_ASSERT(i_table != nullptr);
    fKeyField = i_dataset->FindField(i_table->PrimaryKeyFieldName());
    QIV_ASSERT(fKeyField != nullptr);
}

TQivMetaData_Table* TQivDatasetTableObjectIterator::GetTable()
{
    QIV_ASSERT(!GetEOF());
    return fTable;
}

QString TQivDatasetTableObjectIterator::GetID()
{
    QIV_ASSERT(!GetEOF());
    return fKeyField->AsString();
}

bool TQivDatasetTableObjectIterator::First()
{
    fDataset->First();
    return !fDataset->Eof();
}

// Tests for the end before moving, so calls after the last row leave the dataset where it is and
// return false.
bool TQivDatasetTableObjectIterator::Next()
{
    if (!fDataset->Eof())
        fDataset->Next();
    return !fDataset->Eof();
}

bool TQivDatasetTableObjectIterator::GetEOF()
{
    return fDataset->Eof();
}
