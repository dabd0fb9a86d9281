/*
 * Renders a described PL/SQL routine as an anonymous block and runs it, building the SQL text and
 * the bind variables separately from one parameter list. Declaring calls such as In, Record and
 * Returns fill that list; Call then declares and sets the variables, takes the text from
 * BlockText, executes it and reads the variables back. Text and variables meet through their bind
 * names, so a change to naming or numbering must reach both sides. Booleans travel as integers and
 * records field by field, converted inside the block. Call leaves the description unchanged, so
 * one routine can be called repeatedly.
 */
#include "platform/oracle/OracleRoutine.h"

#include "platform/common/QivException.h"
#include "platform/oracle/OracleQuery.h"

#include <QStringList>

namespace {

// Names the result's bind variable and also, in a wrapper block, the local that holds a boolean or
// record result; the colon tells the two apart.
const QString kFunctionResult = QStringLiteral("function_result");

QString Quoted(const QString& AName)
{
    return QLatin1Char('"') + AName + QLatin1Char('"');
}

// A table of booleans or a record does not count: a table is bound whole under its own type, a
// record field by field, so neither may get the integer conversion.
bool IsBoolean(const TOracleRoutineParam& AParam)
{
    return AParam.Type == otPLSQLBoolean && !AParam.Table && !AParam.IsRecord();
}

// Tested as "not Out", so that InOut counts both here and in Writes.
bool Reads(TOracleParamDirection ADirection)
{
    return ADirection != TOracleParamDirection::Out;
}

bool Writes(TOracleParamDirection ADirection)
{
    return ADirection != TOracleParamDirection::In;
}

// A boolean as the integer it passes as: null stays null.
QVariant BooleanAsInteger(const QVariant& AValue)
{
    if (AValue.isNull() || !AValue.isValid())
        return QVariant();
    return QVariant(AValue.toBool() ? 1 : 0);
}

// The way back from BooleanAsInteger: any nonzero number is true, and null is caught first so that
// it does not turn into false.
QVariant IntegerAsBoolean(const QVariant& AValue)
{
    if (AValue.isNull() || !AValue.isValid())
        return QVariant();
    return QVariant(TOracleQuery::VariantToInteger(AValue) != 0);
}

} // namespace

TOracleRoutine::TOracleRoutine(const QString& ASchema, const QString& APackage, const QString& AName,
                               TOracleCallLayout ALayout)
    : fSchema(ASchema), fPackage(APackage), fName(AName), fLayout(ALayout)
{
    QIV_ASSERT(!AName.isEmpty());
}

TOracleRoutine& TOracleRoutine::Param(const TOracleRoutineParam& AParam)
{
    // Works on a copy so that a missing name can be filled in. The number counts named parameters
    // too: an unnamed one after two others becomes p3.
    TOracleRoutineParam p = AParam;
    if (p.Name.isEmpty())
        p.Name = QStringLiteral("p%1").arg(fParams.size() + 1);
    // The order of these calls is the routine's signature: it decides the positional arguments,
    // the numbers of record binds and which argument belongs to which parameter.
    fParams << p;
    return *this;
}

TOracleRoutine& TOracleRoutine::In(const QString& AName, TOracleType AType)
{
    return Param({AName, AType, TOracleParamDirection::In, false, {}, {}});
}

TOracleRoutine& TOracleRoutine::Out(const QString& AName, TOracleType AType)
{
    return Param({AName, AType, TOracleParamDirection::Out, false, {}, {}});
}

TOracleRoutine& TOracleRoutine::InOut(const QString& AName, TOracleType AType)
{
    return Param({AName, AType, TOracleParamDirection::InOut, false, {}, {}});
}

TOracleRoutine& TOracleRoutine::Table(const QString& AName, TOracleType AType, TOracleParamDirection ADirection)
{
    return Param({AName, AType, ADirection, true, {}, {}});
}

TOracleRoutine& TOracleRoutine::Record(const QString& AName, const QString& AType,
                                       const QVector<TOracleRecordField>& AFields, TOracleParamDirection ADirection)
{
    QIV_ASSERT(!AType.isEmpty() && !AFields.isEmpty());
    // otString only fills the slot: each field carries its own bind type, and a type other than
    // boolean is what the conversions expect here.
    return Param({AName, otString, ADirection, false, AType, AFields});
}

TOracleRoutine& TOracleRoutine::Returns(TOracleType AType)
{
    fFunction = true;
    fResultType = AType;
    // Drops an earlier ReturnsRecord, since a record type left behind would take precedence over
    // AType in the block and in Call.
    fResultRecordType.clear();
    fResultFields.clear();
    return *this;
}

TOracleRoutine& TOracleRoutine::ReturnsRecord(const QString& AType, const QVector<TOracleRecordField>& AFields)
{
    QIV_ASSERT(!AType.isEmpty() && !AFields.isEmpty());
    fFunction = true;
    // A neutral type, so that neither the boolean conversion nor the LOB check in Call applies to
    // a record result.
    fResultType = otString;
    fResultRecordType = AType;
    fResultFields = AFields;
    return *this;
}

QString TOracleRoutine::QualifiedName() const
{
    // Quoted identifiers keep their exact case, while Positional leaves the name to the server's
    // usual folding. With no schema, package PKG and routine RUN give "PKG"."RUN" quoted and
    // PKG.RUN positional.
    const bool quote = fLayout != TOracleCallLayout::Positional;
    QStringList parts;
    for (const QString& part : {fSchema, fPackage, fName})
        if (!part.isEmpty())
            parts << (quote ? Quoted(part) : part);
    return parts.join(QLatin1Char('.'));
}

QString TOracleRoutine::BindName(int AParam) const
{
    return fParams.at(AParam).Name;
}

// The bind variables are numbered as the block's items come: the function's result first, then
// each parameter, a record's fields right after the record ("record_var2" is the first field of a
// record that comes first).
QString TOracleRoutine::RecordBind(int AParam, int AField) const
{
    int n = fFunction ? 1 : 0;
    // For the result n is 1, so its fields start at record_var2, right after the result's own
    // number.
    if (AParam < 0)
        return QStringLiteral("record_var%1").arg(n + 1 + AField);
    // The result's fields take numbers too. With a two-field record result, a record as first
    // parameter starts at record_var5: 1 is the result, 2 and 3 its fields, 4 the parameter
    // itself.
    if (fFunction && !fResultRecordType.isEmpty())
        n += int(fResultFields.size());
    // Each earlier parameter uses one number, plus one per field if it is a record, even though
    // scalars are bound by name and never show theirs.
    for (int i = 0; i < AParam; ++i)
        n += 1 + (fParams.at(i).IsRecord() ? int(fParams.at(i).Fields.size()) : 0);
    return QStringLiteral("record_var%1").arg(n + 2 + AField);
}

bool TOracleRoutine::NeedsDeclare() const
{
    // Must cover each case in which WrapperBlock declares a local, or the declarations would be
    // missing from the block. The result's half of the test is repeated there as localResult.
    if (fFunction && (fResultType == otPLSQLBoolean || !fResultRecordType.isEmpty()))
        return true;
    for (const TOracleRoutineParam& p : fParams)
        if (IsBoolean(p) || p.IsRecord())
            return true;
    return false;
}

QString TOracleRoutine::BlockText() const
{
    return fLayout == TOracleCallLayout::Positional ? PositionalBlock() : WrapperBlock();
}

QString TOracleRoutine::PositionalBlock() const
{
    const bool booleanResult = fFunction && fResultType == otPLSQLBoolean;
    QIV_ASSERT_MSG(fResultRecordType.isEmpty(), "a record passes by name");
    QStringList args;
    for (const TOracleRoutineParam& p : fParams) {
        // One expression has no local to hold a record or to convert a boolean after the call, so
        // these need a wrapper layout. A boolean result is fine, because the call itself can be
        // wrapped.
        QIV_ASSERT_MSG(!p.IsRecord() && !(IsBoolean(p) && Writes(p.Direction)),
                       "a record or a boolean out parameter passes by name");
        args << (IsBoolean(p) ? QStringLiteral("sys.diutil.int_to_bool(:%1)").arg(p.Name) : QLatin1Char(':') + p.Name);
    }
    QString call = QualifiedName();
    if (!args.isEmpty())
        call += QLatin1Char('(') + args.join(QStringLiteral(", ")) + QLatin1Char(')');
    // Wrapped before the assignment is put in front. A boolean function f with one boolean
    // parameter p1 ends as "begin :function_result :=
    // sys.diutil.bool_to_int(f(sys.diutil.int_to_bool(:p1))); end;".
    if (booleanResult)
        call = QStringLiteral("sys.diutil.bool_to_int(") + call + QLatin1Char(')');
    if (fFunction)
        call = QLatin1Char(':') + kFunctionResult + QStringLiteral(" := ") + call;
    return QStringLiteral("begin ") + call + QStringLiteral("; end;");
}

QString TOracleRoutine::WrapperBlock() const
{
    QString sql;
    const auto line = [&sql](const QString& text) { QivAppendSqlLine(sql, text); };
    // Such a result cannot go straight into its bind variable: the call assigns to the local, and
    // the lines after the call copy it out.
    const bool localResult = fFunction && (fResultType == otPLSQLBoolean || !fResultRecordType.isEmpty());
    if (NeedsDeclare()) {
        line(QStringLiteral("declare"));
        if (localResult)
            line(QStringLiteral("  %1 %2;")
                     .arg(kFunctionResult, fResultRecordType.isEmpty() ? QStringLiteral("boolean") : fResultRecordType));
        for (const TOracleRoutineParam& p : fParams)
            if (IsBoolean(p) || p.IsRecord())
                line(QStringLiteral("  %1 %2;").arg(p.Name, p.IsRecord() ? p.RecordType : QStringLiteral("boolean")));
    }
    line(QStringLiteral("begin"));
    for (int i = 0; i < fParams.size(); ++i) {
        const TOracleRoutineParam& p = fParams.at(i);
        // Input is copied into the locals before the call; a pure out parameter has nothing to
        // copy.
        if (!Reads(p.Direction))
            continue;
        if (IsBoolean(p))
            line(QStringLiteral("  %1 := sys.diutil.int_to_bool(:%1);").arg(p.Name));
        else if (p.IsRecord())
            for (int f = 0; f < p.Fields.size(); ++f)
                line(QStringLiteral("  %1.%2 := :%3;").arg(p.Name, p.Fields.at(f).Name, RecordBind(i, f)));
    }
    QString call = QStringLiteral("  ");
    if (fFunction)
        call += (localResult ? QString() : QStringLiteral(":")) + kFunctionResult + QStringLiteral(" := ");
    call += QualifiedName();
    QStringList args;
    // Left of the arrow stands the routine's parameter, right of it the value: ":NAME" for a bind
    // variable, plain "NAME" for the local of the same name.
    for (const TOracleRoutineParam& p : fParams)
        args << QStringLiteral("%1 => %2%1").arg(p.Name, IsBoolean(p) || p.IsRecord() ? QString() : QStringLiteral(":"));
    if (args.isEmpty()) {
        line(call + QLatin1Char(';'));
    } else if (args.size() == 1 && fLayout == TOracleCallLayout::WrapperCompact) {
        line(call + QLatin1Char('(') + args.first() + QStringLiteral(");"));
    } else {
        line(call + QLatin1Char('('));
        for (int i = 0; i < args.size(); ++i)
            line(QStringLiteral("    ") + args.at(i) + (i + 1 < args.size() ? QStringLiteral(",") : QStringLiteral(");")));
    }
    // Copying out has to follow the call, when the locals hold their final values.
    if (fFunction && fResultType == otPLSQLBoolean && fResultRecordType.isEmpty())
        line(QStringLiteral("  :%1 := sys.diutil.bool_to_int(%1);").arg(kFunctionResult));
    for (int f = 0; f < fResultFields.size(); ++f)
        line(QStringLiteral("  :%1 := %2.%3;").arg(RecordBind(-1, f), kFunctionResult, fResultFields.at(f).Name));
    for (int i = 0; i < fParams.size(); ++i) {
        const TOracleRoutineParam& p = fParams.at(i);
        if (!Writes(p.Direction))
            continue;
        if (IsBoolean(p))
            line(QStringLiteral("  :%1 := sys.diutil.bool_to_int(%1);").arg(p.Name));
        else if (p.IsRecord())
            for (int f = 0; f < p.Fields.size(); ++f)
                line(QStringLiteral("  :%1 := %2.%3;").arg(RecordBind(i, f), p.Name, p.Fields.at(f).Name));
    }
    line(QStringLiteral("end;"));
    return sql;
}

TOracleCallResult TOracleRoutine::Call(TOracleSession* ASession, const QVector<TOracleArg>& AArguments,
                                       TLOBLocator* AResultLob) const
{
    QIV_ASSERT(ASession != nullptr);
    // The query lives for this call only; the values are read into the returned result before it
    // goes.
    TOracleQuery q;
    q.SetSession(ASession);
    return Call(q, AArguments, AResultLob);
}

TOracleCallResult TOracleRoutine::Call(TOracleQuery& AQuery, const QVector<TOracleArg>& AArguments,
                                       TLOBLocator* AResultLob) const
{
    QIV_ASSERT(AQuery.Session() != nullptr);
    if (AArguments.size() > fParams.size())
        QivAssertFailedText(QStringLiteral("%1: %2 arguments for %3 parameters").arg(QualifiedName()).arg(AArguments.size()).arg(fParams.size()),
                            __FILE__, __LINE__);
    // Variables of an earlier statement on the caller's query must not mix with those of this
    // block.
    AQuery.Clear();
    // Remembers whether a locator is bound, either the result's or an argument's, so that the
    // query is cleared again on success and on failure.
    bool lobs = AResultLob != nullptr;
    const bool lobResult = fFunction && (fResultType == otCLOB || fResultType == otBLOB);
    QIV_ASSERT_MSG(!lobResult || AResultLob, "a LOB result needs its locator");
    if (fFunction) {
        if (!fResultRecordType.isEmpty()) {
            for (int f = 0; f < fResultFields.size(); ++f)
                AQuery.DeclareVariable(RecordBind(-1, f), fResultFields.at(f).Type);
        } else {
            AQuery.DeclareVariable(kFunctionResult, fResultType == otPLSQLBoolean ? otInteger : fResultType);
            if (AResultLob)
                AQuery.SetComplexVariable(kFunctionResult, AResultLob);
        }
    }
    for (int i = 0; i < fParams.size(); ++i) {
        const TOracleRoutineParam& p = fParams.at(i);
        // A trailing argument left out becomes an empty one, without value or locator, and so
        // binds as null.
        const TOracleArg arg = i < AArguments.size() ? AArguments.at(i) : TOracleArg();
        if (p.IsRecord()) {
            // A null or missing record gives an empty list, and value(f) past its end an invalid
            // variant: every field then passes null. A list that is too short does the same for
            // its last fields.
            const QVariantList values = arg.Value.toList();
            for (int f = 0; f < p.Fields.size(); ++f) {
                AQuery.DeclareVariable(RecordBind(i, f), p.Fields.at(f).Type);
                if (Reads(p.Direction))
                    AQuery.SetVariable(RecordBind(i, f), values.value(f));
            }
            continue;
        }
        AQuery.DeclareVariable(p.Name, IsBoolean(p) ? otInteger : p.Type);
        // The size comes from the argument's list whatever the direction, so for an out table the
        // caller's list sets the size although its values are not passed.
        if (p.Table)
            AQuery.DimPLSQLTable(p.Name, int(arg.Value.toList().size()));
        // A locator is bound in any direction, out parameters included, since the server's data
        // goes through it and not through a value.
        if (arg.Lob) {
            AQuery.SetComplexVariable(p.Name, arg.Lob);
            lobs = true;
        } else if (Reads(p.Direction)) {
            AQuery.SetVariable(p.Name, IsBoolean(p) ? BooleanAsInteger(arg.Value) : arg.Value);
        }
    }
    AQuery.SetSQL(BlockText());
    try {
        AQuery.Execute();
    } catch (...) {
        // nothing stays bound to the caller's locators
        if (lobs)
            AQuery.Clear();
        throw;
    }
    TOracleCallResult result;
    if (fFunction) {
        if (!fResultRecordType.isEmpty()) {
            QVariantList fields;
            for (int f = 0; f < fResultFields.size(); ++f)
                fields << AQuery.GetVariable(RecordBind(-1, f));
            result.Result = fields;
        } else if (!AResultLob) {
            // Reached only without a locator; with one, the data is in the caller's locator and
            // Result stays empty.
            const QVariant v = AQuery.GetVariable(kFunctionResult);
            result.Result = fResultType == otPLSQLBoolean ? IntegerAsBoolean(v) : v;
        }
    }
    for (int i = 0; i < fParams.size(); ++i) {
        const TOracleRoutineParam& p = fParams.at(i);
        const TOracleArg arg = i < AArguments.size() ? AArguments.at(i) : TOracleArg();
        // Every parameter adds exactly one entry, so Params keeps the declared positions. For a
        // locator that entry is its argument's empty value, as the data is in the locator itself.
        if (!Writes(p.Direction) || arg.Lob) {
            result.Params << arg.Value;
        } else if (p.IsRecord()) {
            QVariantList fields;
            for (int f = 0; f < p.Fields.size(); ++f)
                fields << AQuery.GetVariable(RecordBind(i, f));
            result.Params << QVariant(fields);
        } else {
            const QVariant v = AQuery.GetVariable(p.Name);
            result.Params << (IsBoolean(p) ? IntegerAsBoolean(v) : v);
        }
    }
    // Only after the last GetVariable, because clearing takes the variables with it. Without
    // locators the query is left as it was executed.
    if (lobs)
        AQuery.Clear();
    return result;
}
