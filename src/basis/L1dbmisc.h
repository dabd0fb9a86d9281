#pragma once
// Field helpers: Oracle type names to field types, "0"/"1" text fields as Booleans, and a
// bookmark holder.
#include "platform/oracle/OracleDataSet.h"
#include "platform/oracle/OracleTypes.h"

#include <QPointer>
#include <QString>

// The field type for an Oracle type name (compared upper-cased). Any other name raises.
TFieldType L1FieldTypeNameToFieldType(const QString& ATypeName);
// "0" -> False, "1" -> True, null -> AValueForNull; any other text raises.
bool L1StringFieldAsBoolean(TOracleField* AField, bool AValueForNull);

class TL1Bookmark {
public:
    // Remembers the dataset and takes a bookmark of its current row.
    void SetIt(TOracleDataSet* i_dataset);
    // Moves the dataset back to the bookmark (when one is held and the dataset still exists)
    // and forgets it.
    void GotoAndFree();
    bool HasBookmark() const { return fHasBookmark; }

private:
    // Not owned; the holder is shared by the whole program, so it must notice a freed dataset.
    QPointer<TOracleDataSet> fDataset;
    TBookmark fBookmark = 0;
    bool fHasBookmark = false;
};

// The one bookmark holder of the program.
TL1Bookmark* L1Bookmark();
