#pragma once
// The one way to call a routine of a database package. A TOracleRoutine describes the routine
// (schema, package, name, procedure or function, its parameters in order with direction and type,
// the result's type, PL/SQL booleans and records), renders the anonymous block that calls it, binds
// the arguments, runs the block on a query and reads back the result and the out parameters.
//
// A wrapper class of a package declares its routines once and calls them; nothing else writes a
// package call by hand. The call runs in the session's transaction: it never commits or rolls back.
#include "platform/oracle/OracleLob.h"
#include "platform/oracle/OracleTypes.h"

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVector>

#include <type_traits>
#include <utility>

class TOracleQuery;
class TOracleSession;

enum class TOracleParamDirection { In, Out, InOut };

// How the block is written.
enum class TOracleCallLayout {
    // The wrappers of the framework's packages: "begin"; the call, indented by two blanks, of the
    // schema, package and routine each in double quotes, ending with "("; one named parameter per
    // line ("    NAME => :NAME,"), the last closing with ");"; "end;".
    Wrapper,
    // The wrappers of the media, archive and photo packages: as Wrapper, but a single parameter
    // stands on the call line ("(NAME => :NAME);").
    WrapperCompact,
    // By position, on one line: "begin package.routine(:p1, :p2); end;", the names as written.
    Positional,
};

// A field of a PL/SQL record: its name in the record and the type its bind variable has.
struct TOracleRecordField {
    QString Name;
    TOracleType Type = otString;
};

struct TOracleRoutineParam {
    QString Name; // the PL/SQL parameter's name, also its bind variable's
    TOracleType Type = otString; // otPLSQLBoolean: a PL/SQL boolean, passed as 1 or 0
    TOracleParamDirection Direction = TOracleParamDirection::In;
    bool Table = false; // a PL/SQL table of Type (its value a QVariantList)
    // A record: its PL/SQL type as the block declares it, and its fields in order (the value is a
    // QVariantList of the fields' values).
    QString RecordType;
    QVector<TOracleRecordField> Fields;
    bool IsRecord() const { return !RecordType.isEmpty(); }
};

// One argument: a value (a null variant passes a null of the parameter's type), or a LOB locator
// bound as it is.
struct TOracleArg {
    TOracleArg() = default;
    TOracleArg(TLOBLocator* ALob) : Lob(ALob) {}
    template <class T>
        requires(!std::is_convertible_v<T, TLOBLocator*> && std::is_constructible_v<QVariant, T &&>)
    TOracleArg(T&& AValue) : Value(std::forward<T>(AValue))
    {}
    QVariant Value;
    TLOBLocator* Lob = nullptr;
};

// What a call gives back: the function's result (a boolean as bool, a record as the list of its
// fields' values; null stays null) and the value of every parameter after the call, by position
// (an in parameter keeps the value passed).
struct TOracleCallResult {
    QVariant Result;
    QVariantList Params;
};

class TOracleRoutine {
public:
    // Schema and package may be empty (a routine of the session's schema, or a package resolved
    // for the session).
    TOracleRoutine(const QString& ASchema, const QString& APackage, const QString& AName,
                   TOracleCallLayout ALayout = TOracleCallLayout::Wrapper);

    // The parameters, in order. Without a name a parameter is called p1, p2 ... by its position.
    TOracleRoutine& In(const QString& AName, TOracleType AType);
    TOracleRoutine& In(TOracleType AType) { return In(QString(), AType); }
    TOracleRoutine& Out(const QString& AName, TOracleType AType);
    TOracleRoutine& Out(TOracleType AType) { return Out(QString(), AType); }
    TOracleRoutine& InOut(const QString& AName, TOracleType AType);
    TOracleRoutine& Param(const TOracleRoutineParam& AParam);
    // A PL/SQL table parameter.
    TOracleRoutine& Table(const QString& AName, TOracleType AType, TOracleParamDirection ADirection);
    // A record parameter: its PL/SQL type and its fields in order.
    TOracleRoutine& Record(const QString& AName, const QString& AType, const QVector<TOracleRecordField>& AFields,
                           TOracleParamDirection ADirection = TOracleParamDirection::In);
    // Makes it a function of the result type.
    TOracleRoutine& Returns(TOracleType AType);
    // Makes it a function whose result is a record.
    TOracleRoutine& ReturnsRecord(const QString& AType, const QVector<TOracleRecordField>& AFields);

    QString Schema() const { return fSchema; }
    QString Package() const { return fPackage; }
    QString Name() const { return fName; }
    TOracleCallLayout Layout() const { return fLayout; }
    bool IsFunction() const { return fFunction; }
    TOracleType ResultType() const { return fResultType; }
    const QVector<TOracleRoutineParam>& Params() const { return fParams; }

    // The block that calls the routine.
    QString BlockText() const;

    // Clears the query, declares and binds the variables, runs the block on the query's session and
    // reads back the result and the out parameters. AResultLob receives a LOB result. Arguments
    // missing at the end pass null. Errors of the server pass unchanged; nothing stays bound to
    // a locator afterwards.
    TOracleCallResult Call(TOracleQuery& AQuery, const QVector<TOracleArg>& AArguments,
                           TLOBLocator* AResultLob = nullptr) const;
    // The same on a query of its own on the session.
    TOracleCallResult Call(TOracleSession* ASession, const QVector<TOracleArg>& AArguments,
                           TLOBLocator* AResultLob = nullptr) const;

private:
    QString QualifiedName() const;
    QString BindName(int AParam) const;
    // The bind variable of field f of the record that is parameter p (-1: the result).
    QString RecordBind(int AParam, int AField) const;
    bool NeedsDeclare() const;
    QString PositionalBlock() const;
    QString WrapperBlock() const;

    QString fSchema;
    QString fPackage;
    QString fName;
    TOracleCallLayout fLayout;
    bool fFunction = false;
    TOracleType fResultType = otString;
    QString fResultRecordType;
    QVector<TOracleRecordField> fResultFields;
    QVector<TOracleRoutineParam> fParams;
};
