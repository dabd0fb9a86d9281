/*
 * Keeps an SQL text and its captions until Execute runs it through the argument's database
 * services with AShowWait off.
 */
#include "basis/QIV_BackgroundThread.h"

TQivDBSimpleBackgroundThread::TQivDBSimpleBackgroundThread(const QString& AQuery, const QString& ACaption,
                                                           const QString& AMessage)
    : FQuery(AQuery), FCaption(ACaption), Fmessage(AMessage)
{
}

void TQivDBSimpleBackgroundThread::Execute(const QivRef<IQivDBBackgroundThreadArgument>& AArgument)
{
    AArgument->GetDBServices()->ExecSQL(FQuery, false);
}
