// Copies chosen column values from the rows of one dataset into another, never overwriting what
// the target already holds.
#include "basis/QIV_Basis.h"
#include "platform/oracle/OracleDataSet.h"

#include <QStringList>
#include <QVariant>
#include <algorithm>
#include <memory>
#include <vector>

namespace {

// One cell as it was read; fValue is set only when fIsNull is false.
struct TQivRowDuplicator_RowInColumn {
    bool fIsNull = true;
    QVariant fValue;
};

// The cells of one column, in reading order: index i means the same source row in every column.
struct TQivRowDuplicatorColumn {
    QString fName;
    std::vector<TQivRowDuplicator_RowInColumn> fRows;
};

// Used in order: name the columns, read with ReadCurrentRow or ReadAllRows, then WriteTo. Each
// read replaces what the one before collected.
class TQivRowDuplicator : public TInterfacedObject, public IQivRowDuplicator {
public:
    explicit TQivRowDuplicator(bool APreferMerge) : fPreferMerge(APreferMerge) {}

    // Hands out the list itself, so a caller can change it; a change counts from the next read,
    // when the columns are built anew.
    QStringList& GetColumnNames() override { return fColumnNames; }

    void AddColumnNames(const QStringList& ANames) override { fColumnNames << ANames; }

    void ReadCurrentRow(TOracleDataSet* ADataSet) override
    {
        QIV_ASSERT(ADataSet != nullptr);
        PrepareColumns();
        ReadRow(ADataSet);
    }

    void ReadAllRows(TOracleDataSet* ADataSet) override
    {
        QIV_ASSERT(ADataSet != nullptr);
        PrepareColumns();
        TBookmark mark = ADataSet->GetBookmark();
        bool hadRow = ADataSet->RecNo() >= 0;
        // Puts the dataset back on the row it stood on, after a failed read as well as a complete
        // one; without a row at the start there is nowhere to return to.
        auto restore = [&] {
            if (hadRow && ADataSet->BookmarkValid(mark))
                ADataSet->GotoBookmark(mark);
        };
        try {
            ADataSet->First();
            while (!ADataSet->Eof()) {
                ReadRow(ADataSet);
                ADataSet->Next();
            }
        } catch (...) {
            restore();
            throw;
        }
        restore();
    }

    // A single row is written but not posted, so the caller can still change or cancel it. Several
    // rows are posted one by one and never merged: three rows read give three posts and the result
    // 3.
    int WriteTo(TOracleDataSet* ADataSet) override
    {
        QIV_ASSERT(ADataSet != nullptr);
        int rows = RowCount();
        if (rows == 0)
            return 0;
        if (rows == 1) {
            InternalWriteRow(ADataSet, 0, fPreferMerge);
            return 1;
        }
        for (int i = 0; i < rows; ++i) {
            InternalWriteRow(ADataSet, i, false);
            ADataSet->Post();
            // The next row may only begin from browse mode; in a row still being edited,
            // InternalWriteRow would go on filling that same row instead of inserting another.
            if (ADataSet->State() != dsBrowse)
                QivRaiseInternalError(
                    QStringLiteral("TOracleDataSet") + QStringLiteral(" with name: ") + ADataSet->objectName() +
                        QStringLiteral(" is not in browse mode after post. (We've seen this happen if a master dataset "
                                       "currently also has a post pending. (then the solution is to post the master "
                                       "before the detail))"),
                    ClassName() + QStringLiteral(".WriteTo"));
        }
        return rows;
    }

private:
    static QString ClassName() { return QStringLiteral("TQivRowDuplicator"); }

    // The first column speaks for them all; without columns, or before a read, the count is 0 and
    // WriteTo does nothing.
    int RowCount() const { return fColumns.empty() ? 0 : int(fColumns.front()->fRows.size()); }

    void PrepareColumns()
    {
        fColumns.clear();
        for (const QString& name : std::as_const(fColumnNames)) {
            auto column = std::make_unique<TQivRowDuplicatorColumn>();
            column->fName = name;
            fColumns.push_back(std::move(column));
        }
        // Sets the order in which the target's fields are filled: by name without regard to case,
        // not as the names were added.
        std::stable_sort(fColumns.begin(), fColumns.end(), [](const auto& a, const auto& b) {
            return a->fName.compare(b->fName, Qt::CaseInsensitive) < 0;
        });
    }

    TQivRowDuplicatorColumn* MustFindColumn(const QString& AName)
    {
        for (auto& c : fColumns)
            if (c->fName.compare(AName, Qt::CaseInsensitive) == 0)
                return c.get();
        QivRaiseInternalError(QStringLiteral("Klarte ikke finne kolonne med navn: ") + AName +
                                  QStringLiteral(" i listen over kolonner som skal kopieres"),
                              ClassName() + QStringLiteral(".MustFindColumn"));
    }

    void ReadRow(TOracleDataSet* ADataSet)
    {
        // The columns are sorted and the names are not, so each column is found by name: for the
        // names B, A the columns stand as A, B.
        for (const QString& name : std::as_const(fColumnNames)) {
            TQivRowDuplicatorColumn* column = MustFindColumn(name);
            TOracleField* field = ADataSet->FieldByName(name);
            TQivRowDuplicator_RowInColumn row;
            row.fIsNull = field->IsNull();
            if (!row.fIsNull)
                row.fValue = field->Value();
            column->fRows.push_back(row);
        }
    }

    void InternalWriteRow(TOracleDataSet* ADataSet, int i, bool AMerge)
    {
        QIV_ASSERT(i < RowCount());
        QIV_ASSERT(ADataSet != nullptr);
        bool changedState = false;
        // Only a dataset in browse mode is switched here; one already in edit or insert keeps its
        // row, and AMerge then has no effect.
        if (ADataSet->State() == dsBrowse) {
            if (AMerge && !ADataSet->IsEmpty())
                ADataSet->Edit();
            else
                ADataSet->Insert();
            changedState = true;
        } else if (ADataSet->State() != dsEdit && ADataSet->State() != dsInsert) {
            QivRaiseInternalError(QStringLiteral("Datasettets tilstand tillater ikke å skrive til raden"),
                                  ClassName() + QStringLiteral(".InternalWriteRow"));
        }
        try {
            for (auto& column : fColumns) {
                const TQivRowDuplicator_RowInColumn& row = column->fRows[i];
                TOracleField* target = ADataSet->FieldByName(column->fName);
                // Only empty fields are filled: with 5 read, a target holding 7 keeps 7 and a null
                // one becomes 5. A null that was read is not written.
                if (target->IsNull() && !row.fIsNull)
                    target->SetValue(row.fValue);
            }
        } catch (...) {
            // Undoes only an edit or insert begun here; one the caller had open stays open, with
            // the fields set so far.
            if (changedState)
                ADataSet->Cancel();
            throw;
        }
    }

    QStringList fColumnNames;
    std::vector<std::unique_ptr<TQivRowDuplicatorColumn>> fColumns;
    bool fPreferMerge;
};

} // namespace

// The duplicator starts without column names, so a read before any are added collects nothing.
QivRef<IQivRowDuplicator> QivCreateRowDuplicator(bool APreferMerge)
{
    return std::make_shared<TQivRowDuplicator>(APreferMerge);
}
