#pragma once
// What the wrappers of the media packages share: how their routines are described and called.
#include "platform/oracle/OracleRoutine.h"

#include <QStringList>
#include <QVariant>
#include <QVector>

#include <initializer_list>
#include <utility>

class TOracleQuery;

// A routine of a media package, in the layout of the media wrappers (a single parameter on the
// call line; schema, package and routine in double quotes).
TOracleRoutine QivMediaRoutine(const char* ASchema, const char* APackage, const char* AName);

// The routines of one package, each under the name of the wrapper method that calls it.
class TQivPackageRoutines {
public:
    TQivPackageRoutines& Add(const char* AMethod, const TOracleRoutine& ARoutine);
    // The routine of a method; an unknown name is a programming error.
    const TOracleRoutine& Routine(const QString& AMethod) const;
    QStringList Methods() const;

private:
    QVector<std::pair<QString, TOracleRoutine>> fRoutines;
};

// Calls the routine on the wrapper's query and answers the function's result. The out arguments,
// one for each out parameter in order, are cleared first, so that a failed call leaves them
// unassigned, and receive the values read back.
QVariant QivMediaCall(TOracleQuery& AQuery, const TOracleRoutine& ARoutine, const QVector<TOracleArg>& AArguments,
                      std::initializer_list<QVariant*> AOuts = {});
