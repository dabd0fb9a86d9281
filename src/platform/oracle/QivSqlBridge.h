#pragma once
// The bridge between the Oracle SQL the client writes and the PostgreSQL text the server runs.
#include <QString>
#include <QStringList>

struct TQivBridgeStatement {
    enum class Kind { Query, Dml, Block, SetSchema, TransactionControl, Other };
    // TransactionControl: what the statement does to the transaction, in its Oracle forms
    // ("commit [work] [comment '...'] [write ...]", "rollback [work]",
    // "rollback [work] to [savepoint] x", "savepoint x").
    enum class Control { None, Commit, Rollback, Savepoint, RollbackToSavepoint };
    Kind kind = Kind::Other;
    Control control = Control::None;
    // Query/Dml/Other: PostgreSQL text with the bind variables replaced by $1..$n.
    // Block: the PL/pgSQL function body ("DECLARE ... BEGIN ... END;" or "BEGIN ... END;"),
    //        bind variables replaced by TQivSqlBridge::BindParamName(name).
    // SetSchema: empty.
    QString text;
    // The text as UTF-8, as it goes to the server; made by Translate (empty from TranslateUncached).
    QByteArray utf8;
    QStringList binds;   // distinct bind names, upper case, without ':', in order of first appearance ($1 is binds[0])
    QString schema;      // SetSchema: the schema named in "alter session set current_schema = X" (lower case unless quoted mixed case)
    QString savepoint;   // Savepoint, RollbackToSavepoint: the savepoint's name as written
    bool readOnly = false; // Query that only reads: SELECT/WITH (also in parentheses) without FOR UPDATE
};

// A name as a query uses it, for a check of the names that SQL which is not the program's own may
// use. Words of the SQL grammar are no names; a dotted name is one name of several parts.
struct TQivSqlNameUse {
    enum class Kind {
        Reference,  // a column, a table or an alias where an expression stands; a last part "*" is all columns
        Table,      // an item of a FROM list or of a JOIN
        Alias,      // names a column: after AS, an expression or a closing parenthesis outside a FROM list,
                    // and the column names a WITH query gives
        TableAlias, // names an item of a FROM list: after the table, after its closing parenthesis, after AS
        QueryName,  // the name a WITH query gets, and that name where it stands for the query in a FROM list
        Call,       // a routine called with arguments (also an unknown word before a parenthesis)
        Type,       // after "::", after AS inside CAST(...), or before a text constant (date '2020-01-01')
        Other,      // what no name check can pass: an attribute of an expression ("(x).y"), a "$", a grammar
                    // word where a table or a call stands, a character outside the plain ones of SQL, a name
                    // longer than the server reads
    };
    Kind kind = Kind::Reference;
    QStringList parts; // the parts as the server folds them (plain names in lower case)
    QString text;      // as written
    // Reference: what stands before the last part (for a one-part name, the name itself) is a table,
    // a table's alias or a WITH query of the statement, where the reference stands.
    bool relation = false;
    // where the name stands in the text NameUses gives (from its first part to the end of its last)
    qsizetype at = -1;
    qsizetype length = 0;
};

class TQivSqlBridge {
public:
    // Translates one Oracle statement or anonymous PL/SQL block. Thread-safe; results are cached per
    // distinct text from its second translation on (a global cache guarded by a read-write lock).
    static TQivBridgeStatement Translate(const QString& oracleSql);
    // Every name a query uses, in order (a query's text as Translate takes it). Throws as Translate
    // does on text it cannot read. e_text, when given, gets the text as the names were read: the
    // same tokens, every comment written as a blank, so that what the check read as no code never
    // reaches the server.
    static QList<TQivSqlNameUse> NameUses(const QString& oracleSql, QString* e_text = nullptr);
    // Uncached translation (for tests and for the cache itself).
    static TQivBridgeStatement TranslateUncached(const QString& oracleSql);
    // Changes whenever a translation made before may no longer hold (a routine registered since).
    static quint64 Generation();
    // The parameter name a bind variable gets inside a translated block: "qivb_" + lower(name).
    static QString BindParamName(const QString& bindName);
    // Routines known to take no arguments, written without parentheses in Oracle
    // ("select qiv_role_admin.get_enabled_roles from dual"): names as "package.routine", any case.
    // Translations already made stay cached, except those that name the routine.
    static void RegisterNoArgRoutine(const QString& qualifiedName);
};
