#pragma once
// The object selector: asks the user to pick objects of one table in a modal window (the
// reference-table editor, reached through the registered browse implementation).
#include "meta/QIV_MetaController.h"

#include <QStringList>
#include <memory>

class IQIVObjectSelector : public virtual IInterface {
public:
    QIV_INTERFACE("{8F3A1C52-4D6E-4B7A-9C21-0E5D7B3A6F20}")
    virtual bool GetReadOnly() = 0;
    virtual void SetReadOnly(bool i_value) = 0;
    virtual bool GetMultiSelect() = 0;
    virtual void SetMultiSelect(bool i_value) = 0;
    virtual QString GetCaption() = 0;
    virtual void SetCaption(const QString& i_value) = 0;
    virtual TQivMetaData_Table* GetMetaTable() = 0;
    virtual void SetMetaTable(TQivMetaData_Table* i_value) = 0;
    virtual QivRef<IQivDBServices> GetDBServices() = 0;
    virtual void SetDBServices(const QivRef<IQivDBServices>& i_value) = 0;
    // The picked ids, still owned by the selector (null once extracted).
    virtual QStringList* GetResultIDs() = 0;
    // Hands the list to the caller; the selector forgets it.
    virtual std::unique_ptr<QStringList> ExtractResultIDs() = 0;
    // Runs the picker; True when the user confirmed (the picked ids are then in ResultIDs).
    virtual bool Execute() = 0;
};

// What a browse implementation offers when it can run the reference-table editor as a picker:
// True on OK, after appending the primary-key values of the chosen rows to the selector's
// result ids.
class IQIVObjectSelectorImplementation : public virtual IInterface {
public:
    QIV_INTERFACE("{8F3A1C52-4D6E-4B7A-9C21-0E5D7B3A6F21}")
    virtual bool ExecuteObjectSelector(const QivRef<IQIVObjectSelector>& i_selector) = 0;
};
