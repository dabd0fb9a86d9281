#pragma once
// The rules of the object HTML view without its widgets: the page of an object, read from the
// database.
#include "basis/QIV_Basis.h"

#include <QString>

class TQivMetaData_Table;

// The page of the object, as the presentation package of the table's schema builds it.
QString QivGetObjectPresentationHTML(const QivRef<IQivDBServices>& services, TQivMetaData_Table* table,
                                     const QString& objectId);
