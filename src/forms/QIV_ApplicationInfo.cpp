/*
 * Keeps one lazily made wrapper and puts both questions about an information page through it. The
 * yes/no question and the fetch each begin with QivPrepareApplicationInfo, which makes the wrapper
 * if needed and moves it to the caller's session, so a query must follow its own prepare. Making
 * the wrapper also registers the routine that frees it.
 */
#include "forms/QIV_ApplicationInfo.h"

#include "basis/L1DebugWindow.h"
#include "basis/QIV_Basis.h"
#include "basis/QIV_DOABasis.h"
#include "forms/Qiv_OraclePackage_ApplicationInfo.h"
#include "platform/common/QivException.h"

#include <memory>

namespace {

std::unique_ptr<TQivApplicationInfo>& Wrapper()
{
    // Made at the first call, so it does not depend on the order in which units are initialized.
    static std::unique_ptr<TQivApplicationInfo> wrapper;
    return wrapper;
}

// Freed while Qt still stands, as the wrapper is a QObject.
void FreeWrapper()
{
    Wrapper().reset();
}

} // namespace

TQivApplicationInfo* QivApplicationInfoPackage()
{
    return Wrapper().get();
}

void QivFreeApplicationInfo()
{
    FreeWrapper();
}

void QivPrepareApplicationInfo(const QivRef<IQivDBServices>& i_dbServices)
{
    QIV_ASSERT(i_dbServices != nullptr);
    if (!Wrapper()) {
        Wrapper() = std::make_unique<TQivApplicationInfo>();
        // Resetting an empty pointer does nothing, so this routine may run after
        // QivFreeApplicationInfo has already freed the wrapper.
        QivAddPostRoutine(FreeWrapper);
    }
    i_dbServices->AssignConnectionTo(Wrapper().get());
}

bool QivHasApplicationInfo(const QivRef<IQivDBServices>& i_dbServices, int i_objectTypeID, int i_applicationID,
                           int i_platformID)
{
    QivPrepareApplicationInfo(i_dbServices);
    // The page is an extra: a database that cannot answer must not keep a form from opening.
    try {
        const QVariant answer = Wrapper()->HasInfo(i_objectTypeID, i_applicationID, i_platformID);
        // A null answer counts as no page, just as 0 does.
        return !answer.isNull() && answer.toDouble() != 0;
    } catch (const EAbort&) {
        // Stands before the wider handler, so that an abort reaches the caller and is not traced
        // as a missing page.
        throw;
    } catch (const Exception& e) {
        DebugWindow()->Warning(QStringLiteral("QivHasApplicationInfo(") + QString::number(i_objectTypeID) +
                               QStringLiteral("): ") + e.Message());
        return false;
    }
}

QString QivGetApplicationInfo(const QivRef<IQivDBServices>& i_dbServices, int i_objectTypeID, int i_applicationID,
                              int i_platformID)
{
    QivPrepareApplicationInfo(i_dbServices);
    std::unique_ptr<TLOBLocator> page = Wrapper()->GetInfo(i_objectTypeID, i_applicationID, i_platformID);
    return page->IsNull() ? QString() : page->AsString();
}
