#include "forms/Qiv_StandardBrowseImplementation.h"

#include "forms/F_TabellVisning.h"
#include "meta/QIV_MetaData.h"
#include "platform/common/QivException.h"

// The search form and the reference-table editor are not part of the program yet: the table
// window stands in for both.

void TQIVStandardBrowseImplementation::BrowseTable(TQIV_MetaController* i_metaController,
                                                   const QivRef<IQivBrowseTableArguments>& i_arguments)
{
    QIV_ASSERT(i_metaController != nullptr);
    QIV_ASSERT(i_arguments != nullptr);
    TQivMetaData_Table* table = i_arguments->GetTable();
    QIV_ASSERT(table != nullptr);
    switch (table->TableType()) {
    case ttStandard:
        TfrmTabellVisning::BrowseTable(i_metaController, i_arguments, TfrmTabellVisning::tkSearchForm);
        break;
    case ttReference:
        TfrmTabellVisning::BrowseTable(i_metaController, i_arguments, TfrmTabellVisning::tkReferenceTableEditor);
        break;
    case ttOther:
        break;
    }
}

QWidget* TQIVStandardBrowseImplementation::BrowseList(TQIV_MetaController* i_metaController,
                                                      const QivRef<IQivDBList>& i_list)
{
    QIV_ASSERT(i_list != nullptr);
    if (i_list->GetTableId() == 0)
        throw Exception(QivHeterogeneousListsText);
    return TfrmTabellVisning::BrowseList(i_metaController, i_list);
}

void QivInstallStandardBrowseImplementation()
{
    QivSetBrowseImplementation(std::make_shared<TQIVStandardBrowseImplementation>());
}

void QivRemoveStandardBrowseImplementation()
{
    QivSetBrowseImplementation(nullptr);
}
