#pragma once
// A small assembler of one SELECT statement from pieces a search dialog adds one by one: table
// aliases, select fields, filters made from what the user typed, joins and an ordering. It works on
// texts and knows nothing of the metadata model. Basis aliases always stand in the FROM list; any
// other alias enters it, with the join that ties it to its anchor, only when something uses it.
//
// What the user types never becomes statement text: text, LIKE, date and context-search values
// are bind variables (BindValues; a date as the parsed date rewritten with an explicit format),
// which the statement needs declared wherever it runs (AssignToQuery and DeclareBindsOn do it), and
// interval bounds stand only as checked numbers.
#include <QMap>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <memory>
#include <vector>

enum TQueryDatabaseEngine { deParadox, deOracle };

class TQB_TableAlias {
public:
    TQB_TableAlias(const QString& i_strName, const QString& i_strTableName);
    QString Name() const { return fName; }
    QString TableName() const { return fTableName; }
    QString AnchorAliasName() const { return fAnchorAliasName; }
    void SetAnchorAliasName(const QString& i_value) { fAnchorAliasName = i_value; }
    QString JoinExpression() const { return fJoinExpression; }
    void SetJoinExpression(const QString& i_value) { fJoinExpression = i_value; }
    bool IsBasis() const { return fAnchorAliasName.isEmpty(); }

private:
    QString fName;
    QString fTableName;
    QString fAnchorAliasName;
    QString fJoinExpression;
};

class TCustomQueryBuilder : public QObject {
    Q_OBJECT
public:
    explicit TCustomQueryBuilder(QObject* i_Owner = nullptr);
    ~TCustomQueryBuilder() override;

    TQueryDatabaseEngine DatabaseEngine() const { return fDatabaseEngine; }
    void SetDatabaseEngine(TQueryDatabaseEngine i_value);
    QChar WildCardSymbol() const { return fWildCardSymbol; }
    void SetWildCardSymbol(QChar i_value) { fWildCardSymbol = i_value; }
    bool CaseSensitive() const { return fCaseSensitive; }
    void SetCaseSensitive(bool i_value) { fCaseSensitive = i_value; }
    bool IncludeRowID() const { return fIncludeRowID; }
    void SetIncludeRowID(bool i_value) { fIncludeRowID = i_value; }
    QString RowIDTableAlias() const { return fRowIDTableAlias; }
    void SetRowIDTableAlias(const QString& i_value) { fRowIDTableAlias = i_value; }

    // Aliases.
    TQB_TableAlias* CreateBasisAlias(const QString& i_aliasName, const QString& i_tablename);
    TQB_TableAlias* CreateNonBasisAlias(const QString& i_aliasName, const QString& i_tablename,
                                        const QString& i_strJoinExpression, const QString& i_strAnchorAliasName);
    // Takes the alias over; a name registered already leaves everything as it was (and frees it).
    void RegisterAlias(TQB_TableAlias* i_alias);
    TQB_TableAlias* GetAliasByName(const QString& i_strName) const;
    TQB_TableAlias* AliasByName(const QString& i_strName) const { return GetAliasByName(i_strName); }
    bool IsBasisAlias(const QString& i_aliasName) const;
    bool HasAliasStructure() const;
    QStringList BasisAliases() const;
    QStringList NonBasisAliases() const;
    QStringList RegisteredAliases() const;
    void ResetQuery();
    void ResetAliasStructure();

    // True when the alias was newly marked; an alias never registered is a precondition failure.
    bool MarkAliasAsUsed(const QString& i_strAliasName);
    bool AliasIsMarkedAsUsed(const QString& i_strAliasName) const;

    // Pieces.
    void AddSelectField(const QString& i_str);
    void AddSelectFields(const QStringList& i_stringArray);
    void AddJoinExpression(const QString& i_strJoinExpression);
    void AddFilterExpression(const QString& i_strFilterExpression, const QString& i_strAliasNeeded);
    void AddOrderBy(const QString& i_strFieldname, const QString& i_strAliasName, bool i_ascending);

    // Filters from what the user typed: true when an expression was added (an empty value adds none).
    bool AddFilterExpression_Text(const QString& i_strFieldName, const QString& i_strSearchFor,
                                  const QString& i_strAliasNeeded);
    // The value is read as a date (the user's own short form, or day.month.year); what is not a date
    // raises a message naming it.
    bool AddFilterExpression_Date(const QString& i_strDateName, const QString& i_strSearchFor,
                                  const QString& i_strAliasNeeded);
    bool AddFilterExpression_Like(const QString& i_strFieldName, const QString& i_strSearchFor,
                                  const QString& i_strAliasNeeded);
    bool AddFilterExpression_CaseSensitiveLike(const QString& i_strFieldName, const QString& i_strSearchFor,
                                               bool i_makeInputUpper, const QString& i_strAliasNeeded);
    bool AddFilterExpression_LikeStar(const QString& i_strFieldName, const QString& i_strSearchFor,
                                      const QString& i_strAliasNeeded);
    bool AddFilterExpression_LikeStarStar(const QString& i_strFieldName, const QString& i_strSearchFor,
                                          const QString& i_strAliasNeeded);
    // A text search in a context field; the searched text is bound.
    void AddContextField(const QString& i_strFieldName, const QString& i_strSearchFor,
                         const QString& i_strAliasNeeded);
    // The row's number lies between the bounds typed (either may be empty); the bounds must be
    // numbers, a decimal comma is read as a point.
    bool AddPointInIntervalFilter(const QString& i_numericFieldName, const QString& i_minValue,
                                  const QString& i_maxValue, const QString& i_AliasName);
    // The row's interval from i_fromField to i_toField meets the interval typed.
    bool AddIntervalIntersectionFilter(const QString& i_fromField, const QString& i_toField,
                                       const QString& i_fromValue, const QString& i_toValue,
                                       const QString& i_AliasName);

    // Statements.
    QStringList FilterExpressions() const { return fFilterExpressions; }
    QStringList JoinExpressions() const { return fJoinExpressions; }
    QString SQLSelectFields() const;
    QString SQLFromList() const;
    QString GetSQLFromListMinusAlias(const QString& i_strAliasToRemove) const;
    QString SQLWhereList() const;
    QString GetOrderByList(bool i_IncludeOrderBy) const;
    QString SQLSelectQuery() const;
    QString SQLRowCountQuery() const;
    QString GetDistinctCountQuery(const QString& i_distinctFieldName) const;
    // The bind variables the statements use (name without colon, value), in the order added.
    const QVector<QPair<QString, QVariant>>& BindValues() const { return fBindValues; }

    // The text a number typed by the user stands as in a statement: trimmed, "," read as "."; what
    // is no number raises a message naming it.
    static QString CheckedNumber(const QString& i_value);

private:
    QString FromItem(const TQB_TableAlias* i_alias) const;
    // The bind variable of the value, new or the one that holds the same value already (so that a
    // filter added twice stands once).
    QString NewBind(const QVariant& i_value);

    // Sorted by upper-cased name.
    QMap<QString, TQB_TableAlias*> fBasisAliases;
    QMap<QString, TQB_TableAlias*> fNonBasisAliases;
    QMap<QString, TQB_TableAlias*> fUsedAliases;
    std::vector<std::unique_ptr<TQB_TableAlias>> fRegisteredAliases;
    QMap<QString, TQB_TableAlias*> fRegisteredByName;
    QStringList fSelectFields;
    QStringList fJoinExpressions;
    QStringList fFilterExpressions;
    QVector<QPair<QString, bool>> fOrderByFields;
    QVector<QPair<QString, QVariant>> fBindValues;
    QChar fWildCardSymbol = u'*';
    TQueryDatabaseEngine fDatabaseEngine = deParadox;
    bool fCaseSensitive = false;
    bool fIncludeRowID = false;
    QString fRowIDTableAlias;
};
