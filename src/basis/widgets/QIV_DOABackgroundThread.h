#pragma once
// Long database operations: the operation runs as a task over a thread-safe clone of the
// caller's session, in the program's one progress-and-stop window (QIV_TaskWindow.h), which also
// shows the status, percent and log lines the operation sends from inside the database to a pipe.
// The stop button breaks the operation's running statement.
#include "basis/QIV_Basis.h"
#include "basis/QIV_DOABasis.h"
#include "basis/widgets/QIV_TaskWindow.h"

#include <QVariantList>

class TOracleEvent;

class TQivDOADBBackgroundThreadArgument : public TInterfacedObject, public IQivDBBackgroundThreadArgument {
public:
    explicit TQivDOADBBackgroundThreadArgument(const QivRef<IQivDBServices>& DBServiceToClone);
    QivRef<IQivDBServices> GetDBServices() override { return FDBServices; }
    QString GetPipename() override { return FPipeName; }

private:
    QivRef<IQivDBServices> FDBServices;
    QString FPipeName;
};

class TQivDOADBBackgroundThreadWindow : public TQivTaskWindow {
    Q_OBJECT
public:
    TQivDOADBBackgroundThreadWindow(const QivRef<IQivDBBackgroundThread>& BackgroundThread,
                                    const QivRef<IQivDBServices>& DBServices);
    ~TQivDOADBBackgroundThreadWindow() override;

    // One pipe message: its items form (kind, value) pairs: 0 status, 1 percent, 2 log line.
    void HandlePipeMessage(const QVariantList& AItems);
    QString PipeName() const;
    // The listener of the operation's pipe.
    TOracleEvent* PipeListener() const { return FOracleEvent; }

protected:
    // Breaks the running statement of the operation's session.
    void BreakWork() override;

private:
    QivRef<IQivDBServices> FDBListenerService;
    QivRef<IQivDBBackgroundThread> FDBBackgroundThread;
    QivRef<IQivDBBackgroundThreadArgument> FDBBackgroundThreadArgument;
    TOracleEvent* FOracleEvent = nullptr;
};
