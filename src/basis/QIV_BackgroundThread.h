#pragma once
// The simple background operation: executes one SQL text on the operation's own session.
#include "basis/QIV_Basis.h"

class TQivDBSimpleBackgroundThread : public TInterfacedObject, public IQivDBBackgroundThread {
public:
    TQivDBSimpleBackgroundThread(const QString& AQuery, const QString& ACaption, const QString& AMessage);
    QString GetCaption() override { return FCaption; }
    QString GetMessage() override { return Fmessage; }
    void Execute(const QivRef<IQivDBBackgroundThreadArgument>& AArgument) override;

private:
    QString FQuery, FCaption, Fmessage;
};
