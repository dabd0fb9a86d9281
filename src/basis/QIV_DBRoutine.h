#pragma once
// Package routines called on database services.
#include "basis/QIV_Basis.h"
#include "platform/oracle/OracleRoutine.h"

// Calls the routine on the session of the database services, under the hourglass when asked (on
// the GUI thread); nothing is committed.
TOracleCallResult QivCallRoutine(const QivRef<IQivDBServices>& AServices, const TOracleRoutine& ARoutine,
                                 const QVector<TOracleArg>& AArguments, bool AShowWait = true);
