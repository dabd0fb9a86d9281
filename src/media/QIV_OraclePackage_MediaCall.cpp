/*
 * Describes and runs the routines of the media packages for their wrapper classes. Each wrapper
 * collects its routines in a TQivPackageRoutines under its method names, looks one up for each
 * call and gives it to QivMediaCall, which runs it and copies the out values back.
 */
#include "media/QIV_OraclePackage_MediaCall.h"

#include "platform/common/QivException.h"
#include "platform/oracle/OracleQuery.h"

#include <algorithm>

TOracleRoutine QivMediaRoutine(const char* ASchema, const char* APackage, const char* AName)
{
    return TOracleRoutine(QString::fromLatin1(ASchema), QString::fromLatin1(APackage), QString::fromLatin1(AName),
                          TOracleCallLayout::WrapperCompact);
}

TQivPackageRoutines& TQivPackageRoutines::Add(const char* AMethod, const TOracleRoutine& ARoutine)
{
    fRoutines.append({QString::fromLatin1(AMethod), ARoutine});
    return *this;
}

const TOracleRoutine& TQivPackageRoutines::Routine(const QString& AMethod) const
{
    // The first match wins, so a second routine added under the same name is never found. The
    // reference points into the list, and a later Add may invalidate it.
    for (const auto& r : fRoutines)
        if (r.first == AMethod)
            return r.second;
    QivAssertFailedText(QStringLiteral("no package routine for the method %1").arg(AMethod), __FILE__, __LINE__);
}

QStringList TQivPackageRoutines::Methods() const
{
    QStringList names;
    for (const auto& r : fRoutines)
        names << r.first;
    return names;
}

QVariant QivMediaCall(TOracleQuery& AQuery, const TOracleRoutine& ARoutine, const QVector<TOracleArg>& AArguments,
                      std::initializer_list<QVariant*> AOuts)
{
    const auto& params = ARoutine.Params();
    const auto outParams = std::count_if(params.begin(), params.end(), [](const TOracleRoutineParam& p) {
        return p.Direction != TOracleParamDirection::In;
    });
    // The function's result is not counted here; it is returned separately.
    QIV_ASSERT_MSG(qsizetype(AOuts.size()) == qsizetype(outParams), "one out argument for each out parameter");
    for (QVariant* out : AOuts) {
        QIV_ASSERT(out != nullptr);
        *out = QVariant();
    }
    const TOracleCallResult result = ARoutine.Call(AQuery, AArguments);
    auto out = AOuts.begin();
    // Results are indexed by parameter position, not by out number: with six in parameters before
    // two out ones, the outs are read from 6 and 7.
    for (int i = 0; i < params.size(); ++i)
        if (params.at(i).Direction != TOracleParamDirection::In)
            **out++ = result.Params.value(i);
    return result.Result;
}
