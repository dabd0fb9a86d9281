#pragma once
// The basic library's twins of the framework services (hourglass token, internal error, list
// freeing), preconditions with their dialog, the abstract-method error and the status-reporter
// base of progress bars.
#include "basis/QIV_Basis.h"
#include "platform/common/QivException.h"

#include <QObject>
#include <QString>
#include <QVariant>

// The basic library's hourglass is the framework's: one token, one level and one screen cursor,
// whichever name the caller uses (L1WaitCursor()->SpawnWait() or QivWaitManager()->Wait()).
using IL1Wait = IQivWait;
using TL1WaitCursor = TQivWaitManager;
TL1WaitCursor* L1WaitCursor();

[[noreturn]] void L1RaiseInternalError(const QString& AMessage, const QString& AWhere = QString());
bool L1VarEqualsOne(const QVariant& V);
[[noreturn]] void L1RaiseAbstractMethod(const QString& AClassName, const QString& AMethodName);
QString L1AbstractMethodText(const QString& AClassName, const QString& AMethodName);
void L1Precondition(bool ACondition, const QString& AWhere, const QString& AConditionText);
// Shows the precondition text in an error box and raises it.
[[noreturn]] void L1PreconditionViolated(const QString& AWhere, const QString& AText);
QString L1PreconditionText(const QString& AWhere, const QString& AText);
inline QString L1IfThenStr(bool AFlag, const QString& ATrue, const QString& AFalse) { return AFlag ? ATrue : AFalse; }
// Shows the not-implemented text in an information box; answers false.
bool L1ShowNotImplemented(const QString& AFeature);

// Lists whose entries own their objects: frees every object (and the list for the Free forms).
template <class List>
void L1ClearStringsObjects(List* AList)
{
    if (!AList)
        return;
    for (auto& entry : *AList)
        delete entry.second;
    AList->clear();
}
template <class List>
void L1FreeStringsWithObjects(List*& AList)
{
    if (!AList)
        return;
    L1ClearStringsObjects(AList);
    delete AList;
    AList = nullptr;
}
template <class List>
void L1FreeListWithItems(List*& AList)
{
    if (!AList)
        return;
    for (auto* item : *AList)
        delete item;
    delete AList;
    AList = nullptr;
}

// A status sink for long tasks that does nothing; progress-bar reporters override it.
class TL1StatusReporter : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual void SetPosition(int Value) {}
    virtual int GetPosition() { return 0; }
    virtual void SetTaskDescription(const QString& Value) {}
    virtual QString GetTaskDescription() { return QString(); }
    virtual void TaskStarting(int i_nItemCount) {}
    virtual void TaskFinished() {}
};
