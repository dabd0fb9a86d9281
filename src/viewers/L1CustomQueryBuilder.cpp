/*
 * Collects the parts of one SELECT in lists and maps and joins them into text when a statement is
 * asked for. Adding a select field, filter or ordering marks the alias it names, which brings in
 * that alias's join and then its anchor, on up to a basis alias; the aliases therefore have to be
 * registered before the pieces that name them. Filters are told apart by their finished text,
 * which works because equal values share one bind name. ResetQuery drops the pieces and keeps the
 * aliases, while ResetAliasStructure drops both.
 */
#include "viewers/L1CustomQueryBuilder.h"

#include "basis/L1DebugWindow.h"
#include "basis/L1basis.h"
#include "platform/common/QivException.h"

#include <QDate>
#include <QLocale>
#include <QRegularExpression>

namespace {

bool ListHolds(const QStringList& AList, const QString& AText)
{
    return AList.contains(AText, Qt::CaseInsensitive);
}

void AddUnlessListed(QStringList& AList, const QString& AText)
{
    if (!ListHolds(AList, AText))
        AList.append(AText);
}

QString Key(const QString& AName)
{
    return AName.toUpper();
}

} // namespace

TQB_TableAlias::TQB_TableAlias(const QString& i_strName, const QString& i_strTableName)
    : fName(i_strName), fTableName(i_strTableName)
{
}

TCustomQueryBuilder::TCustomQueryBuilder(QObject* i_Owner) : QObject(i_Owner) {}

TCustomQueryBuilder::~TCustomQueryBuilder() = default;

// Sets the wildcard along with the engine, so a symbol of the caller's own has to be set after
// this call or it is overwritten.
void TCustomQueryBuilder::SetDatabaseEngine(TQueryDatabaseEngine i_value)
{
    switch (i_value) {
    case deParadox: fWildCardSymbol = u'*'; break;
    case deOracle: fWildCardSymbol = u'%'; break;
    default: QIV_ASSERT_MSG(false, "Unknown database engine");
    }
    fDatabaseEngine = i_value;
}

TQB_TableAlias* TCustomQueryBuilder::CreateBasisAlias(const QString& i_aliasName, const QString& i_tablename)
{
    auto* alias = new TQB_TableAlias(i_aliasName, i_tablename);
    RegisterAlias(alias);
    // Looked up again by name, since RegisterAlias frees the new object when the name is taken.
    // The caller then gets the alias registered first, whose table may be another.
    return GetAliasByName(i_aliasName);
}

TQB_TableAlias* TCustomQueryBuilder::CreateNonBasisAlias(const QString& i_aliasName, const QString& i_tablename,
                                                         const QString& i_strJoinExpression,
                                                         const QString& i_strAnchorAliasName)
{
    auto* alias = new TQB_TableAlias(i_aliasName, i_tablename);
    alias->SetJoinExpression(i_strJoinExpression);
    // The anchor has to be set before the registration, which sorts the alias as basis or not by
    // whether it has one. With an empty anchor name it becomes a basis alias and its join is never
    // added through marking.
    alias->SetAnchorAliasName(i_strAnchorAliasName);
    RegisterAlias(alias);
    return GetAliasByName(i_aliasName);
}

void TCustomQueryBuilder::RegisterAlias(TQB_TableAlias* i_alias)
{
    QIV_ASSERT(i_alias != nullptr);
    // Ownership is taken before the name is tested, so that the early return for a duplicate frees
    // the alias.
    std::unique_ptr<TQB_TableAlias> owned(i_alias);
    const QString key = Key(i_alias->Name());
    if (fRegisteredByName.contains(key))
        return;
    // The kind is settled here once: giving the alias another anchor later does not move it
    // between the two maps.
    if (i_alias->IsBasis())
        fBasisAliases.insert(key, i_alias);
    else
        fNonBasisAliases.insert(key, i_alias);
    fRegisteredByName.insert(key, i_alias);
    // The maps hold plain pointers to the objects owned here. The vector may grow without harming
    // them, since it moves the owning pointers and not the aliases.
    fRegisteredAliases.push_back(std::move(owned));
}

TQB_TableAlias* TCustomQueryBuilder::GetAliasByName(const QString& i_strName) const
{
    return fRegisteredByName.value(Key(i_strName), nullptr);
}

bool TCustomQueryBuilder::IsBasisAlias(const QString& i_aliasName) const
{
    return fBasisAliases.contains(Key(i_aliasName));
}

bool TCustomQueryBuilder::HasAliasStructure() const
{
    return !fBasisAliases.isEmpty() || !fNonBasisAliases.isEmpty();
}

QStringList TCustomQueryBuilder::BasisAliases() const
{
    QStringList names;
    for (const TQB_TableAlias* a : fBasisAliases)
        names << a->Name();
    return names;
}

QStringList TCustomQueryBuilder::NonBasisAliases() const
{
    QStringList names;
    for (const TQB_TableAlias* a : fNonBasisAliases)
        names << a->Name();
    return names;
}

QStringList TCustomQueryBuilder::RegisteredAliases() const
{
    QStringList names;
    for (const TQB_TableAlias* a : fRegisteredByName)
        names << a->Name();
    return names;
}

// The bind values go together with the filters that name them, and their numbering starts again at
// 1. Engine, wildcard, case and row id settings stay.
void TCustomQueryBuilder::ResetQuery()
{
    fJoinExpressions.clear();
    fFilterExpressions.clear();
    fUsedAliases.clear();
    fSelectFields.clear();
    fOrderByFields.clear();
    fBindValues.clear();
}

void TCustomQueryBuilder::ResetAliasStructure()
{
    // Goes first because the used aliases point at objects that the last line below frees;
    // pointers from GetAliasByName are dead after this call as well.
    ResetQuery();
    fBasisAliases.clear();
    fNonBasisAliases.clear();
    fRegisteredByName.clear();
    fRegisteredAliases.clear();
}

// Follows the anchors by calling itself. With C anchored to B and B to the basis alias A, marking
// C adds C and its join, then B and its join, and stops at A, which counts as used from the start.
bool TCustomQueryBuilder::MarkAliasAsUsed(const QString& i_strAliasName)
{
    TL1DebugSection section(QStringLiteral("MarkAliasAsUsed: ") + i_strAliasName);
    if (AliasIsMarkedAsUsed(i_strAliasName))
        return false;
    TQB_TableAlias* alias = GetAliasByName(i_strAliasName);
    if (alias == nullptr)
        L1PreconditionViolated(QString::fromLatin1(metaObject()->className()) + QStringLiteral(".UseAlias"),
                               QStringLiteral("Alias ") + i_strAliasName +
                                   QStringLiteral(" is not registered, but searched after."));
    // Entered before the anchor is followed, so that aliases anchored in a ring end at the one
    // already marked instead of recursing forever.
    fUsedAliases.insert(Key(i_strAliasName), alias);
    if (!alias->IsBasis()) {
        AddJoinExpression(alias->JoinExpression());
        MarkAliasAsUsed(alias->AnchorAliasName());
    }
    return true;
}

// A basis alias answers true without being marked, as it stands in the FROM list anyway. This also
// keeps it out of fUsedAliases, so that it is not listed twice.
bool TCustomQueryBuilder::AliasIsMarkedAsUsed(const QString& i_strAliasName) const
{
    return IsBasisAlias(i_strAliasName) || fUsedAliases.contains(Key(i_strAliasName));
}

void TCustomQueryBuilder::AddSelectField(const QString& i_str)
{
    if (ListHolds(fSelectFields, i_str))
        return;
    // What stands before the first dot must be a registered alias: "K.NAVN" marks K, while
    // "Max(K.NR)" would look for an alias named "Max(K". A text without a dot marks nothing, so
    // its alias must be in use by other means.
    const int dot = i_str.indexOf(u'.');
    if (dot >= 0) {
        const QString alias = i_str.left(dot);
        if (!alias.isEmpty())
            MarkAliasAsUsed(alias);
    }
    fSelectFields.append(i_str);
}

void TCustomQueryBuilder::AddSelectFields(const QStringList& i_stringArray)
{
    for (const QString& s : i_stringArray)
        AddSelectField(s);
}

void TCustomQueryBuilder::AddJoinExpression(const QString& i_strJoinExpression)
{
    AddUnlessListed(fJoinExpressions, i_strJoinExpression);
}

void TCustomQueryBuilder::AddFilterExpression(const QString& i_strFilterExpression, const QString& i_strAliasNeeded)
{
    // Marked even when the filter turns out to be listed already. An empty alias name leaves the
    // FROM list as it is, for filters on aliases known to be there.
    if (!i_strAliasNeeded.isEmpty())
        MarkAliasAsUsed(i_strAliasNeeded);
    AddUnlessListed(fFilterExpressions, i_strFilterExpression);
}

// The field is written as given, so it must carry its alias prefix itself where one is needed; the
// alias name serves only the marking and may not be empty. The order of the calls is the order of
// the sort keys, and repeated fields are not removed.
void TCustomQueryBuilder::AddOrderBy(const QString& i_strFieldname, const QString& i_strAliasName, bool i_ascending)
{
    fOrderByFields.append({i_strFieldname, i_ascending});
    MarkAliasAsUsed(i_strAliasName);
}

// A text filter on K.NAVN for "Ole" added twice gets QB_VERDI1 both times, so both texts read
// "K.NAVN=:QB_VERDI1" and the second is dropped as a duplicate. Size plus one stays a free number
// because values are only appended until ResetQuery empties the list.
QString TCustomQueryBuilder::NewBind(const QVariant& i_value)
{
    for (const auto& [bound, value] : fBindValues)
        if (value.typeId() == i_value.typeId() && value == i_value)
            return bound;
    const QString name = QStringLiteral("QB_VERDI%1").arg(fBindValues.size() + 1);
    fBindValues.append({name, i_value});
    return name;
}

// Exact match. Trimming serves only the test for emptiness: the value is bound as typed, outer
// spaces included.
bool TCustomQueryBuilder::AddFilterExpression_Text(const QString& i_strFieldName, const QString& i_strSearchFor,
                                                   const QString& i_strAliasNeeded)
{
    if (i_strSearchFor.trimmed().isEmpty())
        return false;
    AddFilterExpression(i_strFieldName + QStringLiteral("=:") + NewBind(i_strSearchFor), i_strAliasNeeded);
    return true;
}

bool TCustomQueryBuilder::AddFilterExpression_Date(const QString& i_strDateName, const QString& i_strSearchFor,
                                                   const QString& i_strAliasNeeded)
{
    const QString text = i_strSearchFor.trimmed();
    if (text.isEmpty())
        return false;
    // The user's own short form is tried first and the fixed formats only while no valid date has
    // been found, so an ambiguous text is read the user's way. "3.5.2024" read as day and month is
    // bound as "03.05.2024".
    QDate date = QLocale().toDate(text, QLocale::ShortFormat);
    for (const char* format : {"d.M.yyyy", "d.M.yy", "yyyy-MM-dd"}) {
        if (date.isValid())
            break;
        date = QDate::fromString(text, QString::fromLatin1(format));
    }
    if (!date.isValid())
        throw Exception(QStringLiteral("'") + text + QStringLiteral("' er ikke en gyldig dato."));
    // The value is made from the date read, never from what was typed.
    AddFilterExpression(i_strDateName + QStringLiteral("=TO_DATE(:") + NewBind(date.toString(QStringLiteral("dd.MM.yyyy"))) +
                            QStringLiteral(", 'DD.MM.YYYY')"),
                        i_strAliasNeeded);
    return true;
}

// Takes the pattern as it is and adds no wildcard. Unless the builder is case sensitive both sides
// are put in capitals: "ole%" on K.NAVN gives "Upper(K.NAVN) LIKE :QB_VERDI1" with "OLE%" bound;
// raising just the column would leave a lower-case pattern without matches.
bool TCustomQueryBuilder::AddFilterExpression_Like(const QString& i_strFieldName, const QString& i_strSearchFor,
                                                   const QString& i_strAliasNeeded)
{
    if (i_strSearchFor.trimmed().isEmpty())
        return false;
    if (fCaseSensitive)
        AddFilterExpression(i_strFieldName + QStringLiteral(" LIKE :") + NewBind(i_strSearchFor), i_strAliasNeeded);
    else
        AddFilterExpression(QStringLiteral("Upper(") + i_strFieldName + QStringLiteral(") LIKE :") +
                                NewBind(i_strSearchFor.toUpper()),
                            i_strAliasNeeded);
    return true;
}

// Leaves the column bare whatever the builder's case setting. i_makeInputUpper suits a column
// whose content is in capitals already, where only the typed text needs raising.
bool TCustomQueryBuilder::AddFilterExpression_CaseSensitiveLike(const QString& i_strFieldName,
                                                                const QString& i_strSearchFor, bool i_makeInputUpper,
                                                                const QString& i_strAliasNeeded)
{
    QString value = i_strSearchFor.trimmed();
    if (value.isEmpty())
        return false;
    if (i_makeInputUpper)
        value = value.toUpper();
    AddFilterExpression(i_strFieldName + QStringLiteral(" LIKE :") + NewBind(value), i_strAliasNeeded);
    return true;
}

// Finds values that begin with the text: with "%" as wildcard "ole" becomes "ole%", and "ole%" is
// left alone so that the symbol is not doubled.
bool TCustomQueryBuilder::AddFilterExpression_LikeStar(const QString& i_strFieldName, const QString& i_strSearchFor,
                                                       const QString& i_strAliasNeeded)
{
    QString value = i_strSearchFor.trimmed();
    if (value.isEmpty())
        return false;
    if (!value.endsWith(fWildCardSymbol))
        value += fWildCardSymbol;
    return AddFilterExpression_Like(i_strFieldName, value, i_strAliasNeeded);
}

// Finds the text anywhere in the value. The leading wildcard is set here and the trailing one by
// AddFilterExpression_LikeStar: "ole" goes on as "%ole" and ends as "%ole%". A lone "%" already
// begins and ends with the symbol and stays a single one.
bool TCustomQueryBuilder::AddFilterExpression_LikeStarStar(const QString& i_strFieldName,
                                                           const QString& i_strSearchFor,
                                                           const QString& i_strAliasNeeded)
{
    QString value = i_strSearchFor.trimmed();
    if (value.isEmpty())
        return false;
    if (!value.startsWith(fWildCardSymbol))
        value.prepend(fWildCardSymbol);
    return AddFilterExpression_LikeStar(i_strFieldName, value, i_strAliasNeeded);
}

// Has no test for an empty text, unlike the filters above, so the caller decides whether there is
// something to search for. A field without a dot gets the alias in front, "TEKST" with K becoming
// "K.TEKST". Contains gives a score, and above zero means a hit.
void TCustomQueryBuilder::AddContextField(const QString& i_strFieldName, const QString& i_strSearchFor,
                                          const QString& i_strAliasNeeded)
{
    const QString field = i_strFieldName.contains(u'.') ? i_strFieldName : i_strAliasNeeded + u'.' + i_strFieldName;
    AddFilterExpression(QStringLiteral("Contains(") + field + QStringLiteral(", :") + NewBind(i_strSearchFor) +
                            QStringLiteral(")>0"),
                        i_strAliasNeeded);
}

// " 3,5 " becomes "3.5"; a sign, "5." and ".5" pass too. "1 000", "1e3" and "1.000,5" are refused,
// the last because its comma turns into a second point. The pattern covers the whole text, which
// is what allows the result to stand unbound in a statement.
QString TCustomQueryBuilder::CheckedNumber(const QString& i_value)
{
    QString value = i_value.trimmed();
    value.replace(u',', u'.');
    static const QRegularExpression number(QStringLiteral("^[+-]?([0-9]+(\\.[0-9]*)?|\\.[0-9]+)$"));
    if (!number.match(value).hasMatch())
        throw Exception(QStringLiteral("'") + i_value.trimmed() + QStringLiteral("' er ikke et gyldig tall."));
    return value;
}

bool TCustomQueryBuilder::AddPointInIntervalFilter(const QString& i_numericFieldName, const QString& i_minValue,
                                                   const QString& i_maxValue, const QString& i_AliasName)
{
    const bool hasMin = !i_minValue.trimmed().isEmpty();
    const bool hasMax = !i_maxValue.trimmed().isEmpty();
    if (!hasMin && !hasMax)
        return false;
    // Both bounds are checked before anything is added, so a bad number raises its message with
    // the builder unchanged.
    const QString minValue = hasMin ? CheckedNumber(i_minValue) : QString();
    const QString maxValue = hasMax ? CheckedNumber(i_maxValue) : QString();
    QString expr;
    if (hasMin && hasMax)
        expr = QStringLiteral("((*I <= p) and (p <= I*))");
    else if (hasMax)
        expr = QStringLiteral("(p <= I*)");
    else
        expr = QStringLiteral("(*I <= p)");
    // The field name goes in last, since the search for "p" ignores case and would otherwise hit
    // letters inside it; the numbers hold no letters. With K.NR, "1,5" and "10" the filter is
    // "(((1.5 <= K.NR) and (K.NR <= 10)))". The bounds are included.
    expr.replace(QStringLiteral("*I"), minValue, Qt::CaseInsensitive);
    expr.replace(QStringLiteral("I*"), maxValue, Qt::CaseInsensitive);
    expr.replace(QStringLiteral("p"), i_numericFieldName, Qt::CaseInsensitive);
    AddFilterExpression(u'(' + expr + u')', i_AliasName);
    return true;
}

bool TCustomQueryBuilder::AddIntervalIntersectionFilter(const QString& i_fromField, const QString& i_toField,
                                                        const QString& i_fromValue, const QString& i_toValue,
                                                        const QString& i_AliasName)
{
    const bool hasFrom = !i_fromValue.trimmed().isEmpty();
    const bool hasTo = !i_toValue.trimmed().isEmpty();
    if (!hasFrom && !hasTo)
        return false;
    const QString fromValue = hasFrom ? CheckedNumber(i_fromValue) : QString();
    const QString toValue = hasTo ? CheckedNumber(i_toValue) : QString();
    QString expr;
    // Two intervals meet when the row's start lies in the typed one, its end does, or the row
    // encloses it. For 10 to 20 typed, a row 15 to 30 passes by the first part, 5 to 12 by the
    // second and 5 to 30 by the third, while 21 to 30 fails them all.
    if (hasFrom && hasTo)
        expr = QStringLiteral(
            "((*I <= *X) and (*X <= I*)) or ((*I <= X*) and (X* <= I*)) or ((*X <= *I) and (I* <= X*))");
    else if (hasTo)
        expr = QStringLiteral("(*X <= I*) or (X* <= I*)");
    else
        expr = QStringLiteral("(*I <= *X) or (*I <= X*)");
    auto withAlias = [&](const QString& AField) {
        return AField.contains(u'.') ? AField : i_AliasName + u'.' + AField;
    };
    expr.replace(QStringLiteral("*I"), fromValue, Qt::CaseInsensitive);
    expr.replace(QStringLiteral("I*"), toValue, Qt::CaseInsensitive);
    expr.replace(QStringLiteral("*X"), withAlias(i_fromField), Qt::CaseInsensitive);
    expr.replace(QStringLiteral("X*"), withAlias(i_toField), Qt::CaseInsensitive);
    // The outer brackets are needed: SQLWhereList joins with AND, which binds tighter than the
    // "or" inside.
    AddFilterExpression(u'(' + expr + u')', i_AliasName);
    return true;
}

// Oracle does not accept a bare "*" beside another column, so with the row id the star gets the
// alias too: "K.rowid, K.*". RowIDTableAlias must then be set and name an alias in the FROM list,
// as nothing here marks it.
QString TCustomQueryBuilder::SQLSelectFields() const
{
    const QString rowID = fRowIDTableAlias + QStringLiteral(".rowid, ");
    if (fSelectFields.isEmpty())
        return fIncludeRowID ? rowID + fRowIDTableAlias + QStringLiteral(".*") : QStringLiteral("*");
    const QString fields = fSelectFields.join(QStringLiteral(", "));
    return fIncludeRowID ? rowID + fields : fields;
}

QString TCustomQueryBuilder::FromItem(const TQB_TableAlias* i_alias) const
{
    // Unquoted for Oracle, where quotes would make the table name case sensitive.
    if (fDatabaseEngine == deOracle)
        return i_alias->TableName() + u' ' + i_alias->Name();
    return u'"' + i_alias->TableName() + QStringLiteral("\" ") + i_alias->Name();
}

QString TCustomQueryBuilder::SQLFromList() const
{
    return GetSQLFromListMinusAlias(QString());
}

// Takes the alias out of the FROM list only. Its joins and filters stay in SQLWhereList, so
// whoever uses this list has to supply the alias some other way, for instance from an outer
// statement.
QString TCustomQueryBuilder::GetSQLFromListMinusAlias(const QString& i_strAliasToRemove) const
{
    const QString skip = i_strAliasToRemove.toUpper();
    QStringList items;
    for (const QMap<QString, TQB_TableAlias*>* list : {&fBasisAliases, &fUsedAliases})
        for (auto it = list->cbegin(); it != list->cend(); ++it)
            if (skip.isEmpty() || it.key() != skip)
                items << FromItem(it.value());
    return items.join(QStringLiteral(", "));
}

// A filter that holds an "or" at its top level has to come with its own brackets, or the AND here
// would split it.
QString TCustomQueryBuilder::SQLWhereList() const
{
    return (fJoinExpressions + fFilterExpressions).join(QStringLiteral(" AND "));
}

// Ascending K.NAVN and descending K.DATO give "Order by K.NAVN, K.DATO DESC ". Without
// i_IncludeOrderBy only the list is returned, and with no fields the text is empty in both cases.
QString TCustomQueryBuilder::GetOrderByList(bool i_IncludeOrderBy) const
{
    QStringList items;
    for (const auto& [field, ascending] : fOrderByFields)
        items << (ascending ? field : field + QStringLiteral(" DESC "));
    QString list = items.join(QStringLiteral(", "));
    if (!list.isEmpty() && i_IncludeOrderBy)
        list.prepend(QStringLiteral("Order by "));
    return list;
}

// A basis alias K on KORT with one text filter on K.NAVN gives, for Oracle, "SELECT * FROM KORT K
// WHERE K.NAVN=:QB_VERDI1". The bind values must be declared on whatever runs it.
QString TCustomQueryBuilder::SQLSelectQuery() const
{
    QString sql = QStringLiteral("SELECT ") + SQLSelectFields() + QStringLiteral(" FROM ") + SQLFromList();
    const QString where = SQLWhereList();
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    const QString order = GetOrderByList(true);
    if (!order.isEmpty())
        sql += u' ' + order;
    return sql;
}

// Uses the same FROM and WHERE as the select, so it counts the same rows and needs the same binds;
// the ordering is left out as it cannot change a count.
QString TCustomQueryBuilder::SQLRowCountQuery() const
{
    QString sql = QStringLiteral("SELECT COUNT(*) FROM ") + SQLFromList();
    const QString where = SQLWhereList();
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    return sql;
}

// Counts a row once where joins repeat it, provided the field identifies the row. NULLs in the
// field are not counted.
QString TCustomQueryBuilder::GetDistinctCountQuery(const QString& i_distinctFieldName) const
{
    QString sql = QStringLiteral("SELECT COUNT(DISTINCT ") + i_distinctFieldName + QStringLiteral(") FROM ") +
                  SQLFromList();
    const QString where = SQLWhereList();
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    return sql;
}
