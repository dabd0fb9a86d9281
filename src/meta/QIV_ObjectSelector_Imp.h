/*
 * Holds what a pick needs (table, services, caption and selection flags) together with the ids it
 * yields. The caller sets the table and options, runs Execute, then reads the ids in place or
 * takes the list over. Table and services must be non-null when Execute runs.
 */
#pragma once
#include "meta/QIV_ObjectSelector.h"

class TQIVObjectSelector : public TInterfacedObject, public IQIVObjectSelector {
public:
    // Works on the given services, or on a clone of the current meta controller's when null.
    explicit TQIVObjectSelector(const QivRef<IQivDBServices>& i_dbServices);
    bool GetReadOnly() override { return fReadOnly; }
    void SetReadOnly(bool i_value) override { fReadOnly = i_value; }
    bool GetMultiSelect() override { return fMultiSelect; }
    void SetMultiSelect(bool i_value) override { fMultiSelect = i_value; }
    QString GetCaption() override { return fCaption; }
    void SetCaption(const QString& i_value) override { fCaption = i_value; }
    TQivMetaData_Table* GetMetaTable() override { return fMetaTable; }
    void SetMetaTable(TQivMetaData_Table* i_value) override { fMetaTable = i_value; }
    QivRef<IQivDBServices> GetDBServices() override { return fDBServices; }
    void SetDBServices(const QivRef<IQivDBServices>& i_value) override { fDBServices = i_value; }
    QStringList* GetResultIDs() override { return fResultIDs.get(); }
    // Moving from the unique_ptr leaves it null, so GetResultIDs returns null until Execute
    // creates a new list.
    std::unique_ptr<QStringList> ExtractResultIDs() override { return std::move(fResultIDs); }
    bool Execute() override;
    TQIV_MetaController* MetaController() const { return fMetaController; }

private:
    QString fCaption;
    // A plain pointer that the selector never deletes; the table must outlive its use here.
    TQivMetaData_Table* fMetaTable = nullptr;
    QivRef<IQivDBServices> fDBServices;
    // Becomes null by itself if the controller is destroyed, so callers of MetaController must
    // allow for null.
    QPointer<TQIV_MetaController> fMetaController;
    std::unique_ptr<QStringList> fResultIDs;
    bool fMultiSelect = true;
    bool fReadOnly = false;
};

// Makes TQivMetaData_Table::CreateObjectSelector create TQIVObjectSelector (runs once).
void QivRegisterObjectSelectorFactory();
