/*
 * Connects tables to the object selector: a static object installs a factory at program start, and
 * the factory builds a selector already bound to its table. Execute checks the table and the
 * services, then passes the selector itself to the browse implementation, which puts the picked
 * ids in the selector's list.
 */
#include "meta/QIV_ObjectSelector_Imp.h"

#include "basis/QIV_DOABasis.h"
#include "platform/common/QivException.h"

namespace {
struct TAutoRegister {
    TAutoRegister() { QivRegisterObjectSelectorFactory(); }
} gAutoRegister;
} // namespace

void QivRegisterObjectSelectorFactory()
{
    // A factory that is already installed stays, so calling this again changes nothing.
    if (TQivMetaData_Table::ObjectSelectorFactory)
        return;
    TQivMetaData_Table::ObjectSelectorFactory = [](TQivMetaData_Table* i_table,
                                                   const QivRef<IQivDBServices>& i_dbServices) {
        QivRef<IQIVObjectSelector> selector = std::make_shared<TQIVObjectSelector>(i_dbServices);
        selector->SetMetaTable(i_table);
        return selector;
    };
}

TQIVObjectSelector::TQIVObjectSelector(const QivRef<IQivDBServices>& i_dbServices)
    : fMetaController(QivCurrentMetaController()), fResultIDs(std::make_unique<QStringList>())
{
    if (i_dbServices) {
        fDBServices = i_dbServices;
    } else {
        QIV_ASSERT(fMetaController != nullptr);
        fDBServices = fMetaController->GetDBServices()->Clone();
    }
}

bool TQIVObjectSelector::Execute()
{
    QIV_ASSERT(fMetaTable != nullptr);
    QIV_ASSERT(fDBServices != nullptr);
    // ExtractResultIDs leaves a null pointer behind, and the picker needs a list to append to when
    // the selector is run again.
    if (!fResultIDs)
        fResultIDs = std::make_unique<QStringList>();
    auto picker = Supports<IQIVObjectSelectorImplementation>(QivGetBrowseImplementation());
    if (!picker)
        throw Exception(QStringLiteral("Kan ikke velge objekter fra ") + fMetaTable->DisplayName() +
                        QStringLiteral(": redigering av referansetabeller er ikke med i programmet."));
    return picker->ExecuteObjectSelector(SelfRef<IQIVObjectSelector>());
}
