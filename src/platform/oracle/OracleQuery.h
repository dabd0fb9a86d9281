#pragma once
// A statement with bind variables on a session: Oracle SQL in, rows or results out.
#include "platform/oracle/OracleLob.h"
#include "platform/oracle/OracleSession.h"
#include "platform/oracle/OracleTypes.h"
#include "platform/oracle/QivSqlBridge.h"

class TOracleObject;

#include <QDateTime>
#include <QIODevice>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <memory>

// Appends a line to an SQL text, as a string list's Add.
void QivAppendSqlLine(QString& sql, const QString& line);

class TOracleQuery : public QObject {
    Q_OBJECT
public:
    explicit TOracleQuery(QObject* owner = nullptr);
    ~TOracleQuery() override;

    TOracleSession* Session() const { return fSession; }
    void SetSession(TOracleSession* session) { fSession = session; }
    QString SQL() const { return fSQL; }
    void SetSQL(const QString& sql);
    // Sets the text and the rule it runs under (ReadOnlySQL) together.
    void SetSQL(const TOracleSQL& sql);
    void AddSQL(const QString& line); // appends a line, as a string list's Add
    // Clears the SQL text and the variables.
    void Clear();

    void DeclareVariable(const QString& name, TOracleType type);
    // Makes a declared variable a PL/SQL table of its type (an array on the server, "integer[]" for
    // otInteger); its value is a QVariantList, read back the same way after a block.
    void DimPLSQLTable(const QString& name, int tableSize, int stringSize = 0);
    void DeleteVariables();
    void SetVariable(const QString& name, const QVariant& value);
    void SetComplexVariable(const QString& name, TLOBLocator* lob);
    // Binds an object or collection (a variable declared otObject); a block writes it back.
    void SetComplexVariable(const QString& name, TOracleObject* object);
    QVariant GetVariable(const QString& name) const;
    int VariableCount() const { return fVariables.size(); }
    QString VariableName(int index) const;
    TOracleType VariableType(int index) const;
    int VariableIndex(const QString& name) const;

    // The statement is not the program's own (a saved list's SQL is in it): it must be a query,
    // and it runs read-only on the server, so that nothing it calls may change anything (a write
    // fails with ORA-01456 and changes nothing).
    bool ReadOnlySQL = false;

    void Execute();
    void Close();
    // The parameters for the named bind variables (ORA-01008 when one is not declared).
    QVector<TOracleParam> BindParams(const QStringList& binds, QVector<TOracleType>* types = nullptr) const;
    // Gives the server the declared type of each parameter of a translated statement ($1, $2 ...,
    // in the order of `types`) that it cannot type from the statement itself: one that stands
    // only where its type does not follow from its use (":x is not null", "',' || :x", "select
    // :x"), null or not. A parameter that stands anywhere else once keeps the type its use gives
    // it there, as a value written in its place would.
    static void TypeParamsTheServerCannot(const QString& pgText, const QVector<TOracleType>& types,
                                          QVector<TOracleParam>& params);
    bool Active() const { return fHasRows; }
    // Adds the text and the values of the named bind variables to the session's statement log,
    // when it has one.
    void LogStatement(const QString& sql, const QStringList& binds) const;

    bool Eof() const;
    void Next();
    qint64 RowsProcessed() const { return fRowsProcessed; }
    int RowCount() const; // rows of the result

    int FieldCount() const;
    QString FieldName(int index) const;
    int FieldIndex(const QString& name) const; // -1 when there is no such field
    TOracleType FieldType(int index) const;
    unsigned int FieldPgType(int index) const;
    bool FieldIsNull(int index) const;
    bool FieldIsNull(const QString& name) const { return FieldIsNull(MustField(name)); }
    QVariant Field(int index) const;
    QVariant Field(const QString& name) const { return Field(MustField(name)); }
    QString FieldAsString(int index) const;
    QString FieldAsString(const QString& name) const { return FieldAsString(MustField(name)); }
    qint64 FieldAsInteger(int index) const;
    qint64 FieldAsInteger(const QString& name) const { return FieldAsInteger(MustField(name)); }
    double FieldAsFloat(int index) const;
    double FieldAsFloat(const QString& name) const { return FieldAsFloat(MustField(name)); }
    QDateTime FieldAsDate(int index) const;
    QDateTime FieldAsDate(const QString& name) const { return FieldAsDate(MustField(name)); }
    QByteArray FieldAsBytes(int index) const;
    // The LOB of a CLOB, BLOB or BFILE column in the current row (owned by the query).
    TLOBLocator* LOBField(int index);
    TLOBLocator* LOBField(const QString& name) { return LOBField(MustField(name)); }

    // Value conversions shared with datasets.
    static QVariant ConvertValue(const char* text, int length, unsigned int pgType, TOracleSession* session);
    static TOracleType OracleTypeOf(unsigned int pgType, TOracleSession* session);
    static QString VariantToText(const QVariant& v, TOracleType type);
    // The server's text of a numeric without the zeros its scale adds ("12.50" -> "12.5").
    static QString NumericText(const char* text, int length);
    // A value as a whole number (0 for null); a text that is no number raises.
    static qint64 VariantToInteger(const QVariant& v);
    static TOracleParam ToParam(const QVariant& value, TOracleType type, TLOBLocator* lob);

private:
    struct Variable {
        QString name; // upper case, without ':'
        TOracleType type;
        QVariant value;
        TLOBLocator* lob = nullptr;
        TOracleObject* object = nullptr;
        bool plsqlTable = false;
    };
    static TOracleParam ObjectOrParam(const Variable& v);
    int MustField(const QString& name) const;
    // A column of BLOB references (read through locators).
    bool IsLocatorColumn(int index) const;
    void CheckRow(int index) const;
    Variable* FindVariable(const QString& name);
    const Variable* FindVariable(const QString& name) const;

    QPointer<TOracleSession> fSession;
    QString fSQL;
    // The text's translation, kept while the text (the same shared characters) and what the
    // bridge knows stay as they were: a statement run in a loop is not looked up each time.
    const TQivBridgeStatement& Translated();
    QString fTranslatedFor;
    quint64 fTranslatedIn = 0;
    bool fHasTranslated = false;
    TQivBridgeStatement fTranslated;
    QVector<Variable> fVariables;
    TPgResult fResult;
    bool fHasRows = false;
    int fRow = 0;
    qint64 fRowsProcessed = 0;
    const QStringList& FieldNames() const;
    mutable QStringList fFieldNames; // named when first asked
    std::vector<std::unique_ptr<TLOBLocator>> fLobs;
};
