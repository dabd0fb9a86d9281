#pragma once
// The standard browse implementation: which window opens a table or a saved list. Ordinary
// tables and lists of one table open where the user searches them, reference tables where they
// are edited; other tables open nothing. The program installs one instance at start-up in the
// meta controller's slot, through which the GUI controller reaches it.
#include "meta/QIV_MetaController.h"
#include "meta/QIV_ObjectSelector.h"

// It is also the object selector's chooser: the reference-table editor shown modally.
class TQIVStandardBrowseImplementation : public TInterfacedObject,
                                         public IQIVBrowseImplementation,
                                         public IQIVObjectSelectorImplementation {
public:
    bool ExecuteObjectSelector(const QivRef<IQIVObjectSelector>& i_selector) override;
    void BrowseTable(TQIV_MetaController* i_metaController,
                     const QivRef<IQivBrowseTableArguments>& i_arguments) override;
    // Raises "Heterogene lister er ikke støttet ennå" for a list of objects of several tables.
    QWidget* BrowseList(TQIV_MetaController* i_metaController, const QivRef<IQivDBList>& i_list) override;
};

inline const QString QivHeterogeneousListsText = QStringLiteral("Heterogene lister er ikke støttet ennå");

// Installs a new instance as the registered browse implementation, and clears the slot again.
void QivInstallStandardBrowseImplementation();
void QivRemoveStandardBrowseImplementation();
