/*
 * Passes browse requests on to one of two windows, chosen by table type for a table; lists go to
 * the search window and object selection to the reference-table window. The object keeps no state
 * between calls, so installing a new one over an old one loses nothing here.
 */
#include "forms/widgets/Qiv_StandardBrowseImplementation.h"

#include "forms/widgets/F_ReferanseTabellRedigering.h"
#include "forms/widgets/F_Sokeskjema.h"
#include "meta/QIV_MetaData.h"
#include "platform/common/QivException.h"

void TQIVStandardBrowseImplementation::BrowseTable(TQIV_MetaController* i_metaController,
                                                   const QivRef<IQivBrowseTableArguments>& i_arguments)
{
    QIV_ASSERT(i_metaController != nullptr);
    QIV_ASSERT(i_arguments != nullptr);
    TQivMetaData_Table* table = i_arguments->GetTable();
    QIV_ASSERT(table != nullptr);
    switch (table->TableType()) {
    case ttStandard:
        TfrmObjektRedigering::BrowseTable(i_metaController, i_arguments);
        break;
    case ttReference:
        TfrmReferanseTabellRedigering::BrowseTable(i_metaController, i_arguments);
        break;
    // Returns with neither a window nor an error, so the caller is not told that nothing opened.
    case ttOther:
        break;
    }
}

QWidget* TQIVStandardBrowseImplementation::BrowseList(TQIV_MetaController* i_metaController,
                                                      const QivRef<IQivDBList>& i_list)
{
    QIV_ASSERT(i_list != nullptr);
    // Id 0 raises the exception before a window is asked for; an id of 12, say, goes on to
    // TfrmObjektRedigering.
    if (i_list->GetTableId() == 0)
        throw Exception(QivHeterogeneousListsText);
    return TfrmObjektRedigering::BrowseList(i_metaController, i_list);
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
