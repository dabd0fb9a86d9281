/*
 * Decides which window serves a browse request and hands the request on without keeping state of
 * its own. Tables are routed by their type, lists go to the table window and object selection goes
 * to the reference table window. The install function registers an instance as the program's
 * browse implementation, and the remove function replaces that registration with null.
 */
#include "forms/Qiv_StandardBrowseImplementation.h"

#include "forms/F_ReferanseTabellRedigering.h"
#include "forms/F_TabellVisning.h"
#include "meta/QIV_MetaData.h"
#include "platform/common/QivException.h"

// The search form is not part of the program yet: the table window stands in for it.

void TQIVStandardBrowseImplementation::BrowseTable(TQIV_MetaController* i_metaController,
                                                   const QivRef<IQivBrowseTableArguments>& i_arguments)
{
    QIV_ASSERT(i_metaController != nullptr);
    QIV_ASSERT(i_arguments != nullptr);
    TQivMetaData_Table* table = i_arguments->GetTable();
    QIV_ASSERT(table != nullptr);
    // A table of type ttOther opens no window, and the caller gets no message about it.
    switch (table->TableType()) {
    case ttStandard:
        TfrmTabellVisning::BrowseTable(i_metaController, i_arguments, TfrmTabellVisning::tkSearchForm);
        break;
    case ttReference:
        TfrmReferanseTabellRedigering::BrowseTable(i_metaController, i_arguments);
        break;
    case ttOther:
        break;
    }
}

QWidget* TQIVStandardBrowseImplementation::BrowseList(TQIV_MetaController* i_metaController,
                                                      const QivRef<IQivDBList>& i_list)
{
    QIV_ASSERT(i_list != nullptr);
    // Table id 0 means there is no single table to show the list under, so it is refused before a
    // window is made.
    if (i_list->GetTableId() == 0)
        throw Exception(QivHeterogeneousListsText);
    return TfrmTabellVisning::BrowseList(i_metaController, i_list);
}

bool TQIVStandardBrowseImplementation::ExecuteObjectSelector(const QivRef<IQIVObjectSelector>& i_selector)
{
    return TfrmReferanseTabellRedigering::ExecuteObjectSelector(i_selector);
}

void QivInstallStandardBrowseImplementation()
{
    QivSetBrowseImplementation(std::make_shared<TQIVStandardBrowseImplementation>());
}

void QivRemoveStandardBrowseImplementation()
{
    QivSetBrowseImplementation(nullptr);
}
