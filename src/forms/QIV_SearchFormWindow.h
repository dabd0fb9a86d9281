#pragma once
// What the main window asks of a window that shows one table or one saved list (the search form
// and the reference-table editor), so that opening the same list or table again brings that window
// forward instead of opening another.
#include "platform/common/QivInterface.h"

class IQivDBList;
class TQivMetaData_Table;

class IQivSearchFormWindow {
public:
    virtual ~IQivSearchFormWindow() = default;
    // The metadata table the window shows.
    virtual TQivMetaData_Table* GetCurrentTable() const = 0;
    // The saved list the window shows; null when it shows a search of the table.
    virtual QivRef<IQivDBList> CurrentList() const = 0;
};
