#pragma once
// A dataset over a query: rows fetched on demand through a server-side cursor (so the session
// stays free for other statements while a grid still fetches), navigation, bookmarks, editing
// with or without cached updates, master-detail and key fields from sequences.
#include "platform/oracle/OracleQuery.h"
#include "platform/oracle/OracleSession.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>

class TOracleDataSet;
struct TQivBridgeStatement;

enum TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert };
enum TUpdateKind { ukModify, ukInsert, ukDelete };
enum TUpdateStatus { usUnmodified, usModified, usInserted, usDeleted };

// One column of a dataset.
class TOracleField {
public:
    QString FieldName() const { return fName; }
    int Index() const { return fIndex; }
    TOracleType OracleType() const { return fOracleType; }
    TFieldType DataType() const;
    // Oracle's name of the column type ("VARCHAR2", "NUMBER", "DATE", "CLOB" ...).
    QString OracleTypeName() const;
    int Size() const { return fSize; }
    bool IsNull() const;
    QVariant Value() const;
    void SetValue(const QVariant& v);
    QString AsString() const;
    void SetAsString(const QString& s) { SetValue(s.isEmpty() ? QVariant() : QVariant(s)); }
    qint64 AsInteger() const;
    double AsFloat() const;
    bool AsBoolean() const { return Value().toBool(); }
    QDateTime AsDateTime() const;
    QVariant OldValue() const;
    void Clear() { SetValue(QVariant()); }
    // The name the user knows the field by (messages name it so); the field name when none is set.
    QString DisplayLabel() const { return fDisplayLabel.isEmpty() ? fName : fDisplayLabel; }
    void SetDisplayLabel(const QString& label) { fDisplayLabel = label; }
    bool ReadOnly = false;
    bool Required = false;

private:
    friend class TOracleDataSet;
    TOracleDataSet* fDataSet = nullptr;
    QString fName;
    QByteArray fColumn; // the column's name as the server gives it
    QString fDisplayLabel;
    int fIndex = 0;
    TOracleType fOracleType = otString;
    unsigned int fPgType = 0;
    int fSize = 0;
};

// A position in a dataset that can be gone back to.
using TBookmark = qint64;

class TOracleDataSet : public QObject {
    Q_OBJECT
public:
    explicit TOracleDataSet(QObject* owner = nullptr);
    ~TOracleDataSet() override;

    TOracleSession* Session() const { return fSession; }
    void SetSession(TOracleSession* session);
    QString SQL() const { return fSQL; }
    void SetSQL(const QString& sql);
    // Sets the text and the rule it runs under (ReadOnlySQL) together.
    void SetSQL(const TOracleSQL& sql);
    void AddSQL(const QString& line);

    // Variables, as TOracleQuery's.
    void DeclareVariable(const QString& name, TOracleType type);
    void DeleteVariables();
    void SetVariable(const QString& name, const QVariant& value);
    QVariant GetVariable(const QString& name) const;
    int VariableIndex(const QString& name) const;
    // Takes the statement and the variables (declarations and values) of another dataset, so
    // that this one runs the same query on a cursor of its own (read-only when that one's is).
    void AssignQuery(const TOracleDataSet& source);

    // False: rows come in batches as they are asked for; True: all rows at open.
    bool QueryAllRecords = true;
    int FetchBatch = 100;
    // A dataset that fetches on demand keeps only about this many rows read from the server in
    // memory (less than twice as many), around the rows last asked for, when it is above 0 at
    // Open, and besides them the rows changed here (edited, inserted, read again): rows that fell
    // out are read again from the server's scrollable cursor when they are asked for, so memory
    // stays flat however far a grid scrolls. Row numbers, bookmarks, the current row and editing
    // work as with every row kept. 0 keeps every row fetched.
    int RowWindow = 0;
    bool CachedUpdates = false;
    bool ReadOnly = false;
    // The query is not the program's own (a saved list's SQL is in it): it runs read-only on the
    // server, so that nothing it calls may change anything (a write fails with ORA-01456 and
    // changes nothing). Its rows are then read whole at Open, with no cursor left to read later.
    bool ReadOnlySQL = false;
    // The table edits are written to, and whether rows are refreshed after they are written.
    QString UpdatingTable;
    bool RefreshAfterPost = true;
    // Key fields filled from sequences on insert: "FIELD=SEQUENCE" entries.
    QStringList SequenceFields;

    // Master-detail: the master's fields named in MasterFields feed the variables named in
    // DetailFields (same position); the detail re-opens whenever the master moves.
    void SetMaster(TOracleDataSet* master);
    TOracleDataSet* Master() const { return fMaster; }
    QString MasterFields, DetailFields;
    QVector<TOracleDataSet*> DetailList() const;

    void Open();
    // Opens the datasets given that are closed, on one session, in one round trip, ending as
    // Open() of each in turn would: a detail whose master is among them is read with the
    // variables it was given, and read again from its master's row when that row links it
    // otherwise. Datasets that cannot go together (another session, SQL not the program's own)
    // are opened one by one.
    static void OpenTogether(const QVector<TOracleDataSet*>& dataSets);
    void Close();
    bool Active() const { return fState != dsInactive; }
    void SetActive(bool v) { v ? Open() : Close(); }
    void Refresh();
    // Datasets closed to be opened again at once (their master's next row, a query run again),
    // with their details: while it lasts, what shows their rows may keep them from the close to
    // the open and draw again only what changed. Told as it begins (rows still there) and ends.
    class TReopen {
    public:
        explicit TReopen(const QVector<TOracleDataSet*>& dataSets);
        ~TReopen();
        TReopen(const TReopen&) = delete;
        TReopen& operator=(const TReopen&) = delete;

    private:
        QVector<QPointer<TOracleDataSet>> fDataSets;
    };
    bool Reopening() const { return fReopening > 0; }
    // Reads the current row again from the server by its ROWID.
    void RefreshRecord();
    TDataSetState State() const { return fState; }
    // While a new row is being inserted (not posted yet): the row number it stands at, before the
    // row that has this number now (RecordCount() when it is appended after the rows fetched).
    // -1 in any other state.
    int InsertRow() const;

    // Navigation over what is fetched (and fetching more when moving past it).
    void First();
    void Last(); // fetches everything
    void Next();
    void Prior();
    bool MoveBy(int distance);
    bool Eof() const { return fEof; }
    bool Bof() const { return fBof; }
    bool IsEmpty();
    int RecNo() const { return fCurrent; } // 0-based; -1 when there is no row
    void SetRecNo(int row);
    // Rows fetched so far (with the rows inserted here, without those deleted).
    int RecordCount() const
    {
        return !fWindowed ? int(fRows.size()) : fReordered ? int(fOrder.size()) : fFetched;
    }
    // Rows held in memory now (RecordCount, or the window's rows and the rows changed here).
    int RowsInMemory() const { return fRows.size() + fKept.size(); }
    // Whether the row can be read without going to the server.
    bool RowInMemory(int row) const;
    bool AllFetched() const { return fAllFetched; }
    // True while the rows are the query's own: open, and no row inserted into it or deleted from
    // it since it was opened (an edit of a row's values leaves it true). Another cursor over the
    // same query (AssignQuery) then gives the same rows.
    bool RowsAsQueried() const { return fState != dsInactive && !fRowsChanged; }
    // Fetches the next batch; answers the number of rows it brought.
    int FetchMore(int count = -1);
    TBookmark GetBookmark() const;
    // The bookmark of a row by its number (0 when there is no such row).
    TBookmark BookmarkAt(int row) const;
    void GotoBookmark(TBookmark bookmark);
    bool BookmarkValid(TBookmark bookmark) const;

    int FieldCount() const { return fFields.size(); }
    TOracleField* Fields(int index) const;
    TOracleField* FindField(const QString& name) const;
    TOracleField* FieldByName(const QString& name) const; // raises when missing
    QVariant FieldValue(int row, int column) const;
    QString RowId() const;

    // Editing
    void Edit();
    void Insert();
    void Append();
    void Delete();
    void Post();
    void Cancel();
    bool Modified() const { return fModified; }
    bool UpdatesPending() const;
    TUpdateStatus UpdateStatus() const;
    void ApplyUpdates();   // writes the cached updates (no commit)
    void CommitUpdates();  // forgets the applied updates
    void CancelUpdates();  // throws the cached updates away

    // The viewer's own writing of a row: when set, it is called instead of the generated
    // statement for each insert, update or delete; for an insert it answers the new ROWID.
    std::function<void(TOracleDataSet*, TUpdateKind, QString& rowId, bool& handled)> OnApplyRecord;
    std::function<void(TOracleDataSet*)> OnNewRecord;
    std::function<void(TOracleDataSet*)> AfterScroll;
    std::function<void(TOracleDataSet*)> AfterOpen;

Q_SIGNALS:
    void RowsFetched(int first, int count);
    void RowChanged(int row);
    void RowInserted(int row);
    void RowRemoved(int row);
    void DataSetReset();
    void CurrentChanged(int row);
    // The state changed: opened, closed, a row taken into editing, a new row begun, posted or
    // cancelled. Views show the row being edited or inserted from here on.
    void StateChanged(TDataSetState state);
    // A reopen (TReopen) begins, with the rows as they were, and ends.
    void ReopenStarting();
    void ReopenEnded();

private:
    friend class TOracleField;
    friend class TOracleDataSetModel;
    struct Row {
        QVector<QVariant> values;
        QVector<QVariant> old;   // values as read (for cached modifications)
        QString rowId;
        TUpdateStatus status = usUnmodified;
        qint64 id = 0;           // bookmark
        int deletedAt = -1;      // where a cached delete stood
    };
    void CheckActive() const;
    void CheckBrowse() const;
    void SetState(TDataSetState state);
    void BeginInsert(bool append);
    void Scrolled();
    void DescribeFields(pg_result* r);
    int AppendRows(pg_result* r);
    void ReadRows(pg_result* r, QVector<Row>& into, qint64 firstId);
    // The row at a row number, read again into the window when it fell out; nullptr past the end.
    Row* RowAt(int row) const;
    void LoadWindow(int position);
    // The windowed dataset's rows by number: the bookmark of a row, and the row of a bookmark
    // (-1 when no row has it).
    qint64 IdAt(int row) const { return fReordered ? fOrder.value(row) : row + 1; }
    int RowOfId(qint64 id) const;
    // Rows are inserted or deleted here: from now on the row numbers are kept in fOrder.
    void Reorder();
    // The windowed dataset's row at a row number, kept apart from the window from now on.
    Row& Keep(int row);
    // The row numbers of the rows changed here that the server has not been given (in row order).
    QVector<int> PendingRows() const;
    void TrimWindow();
    // The statements that open the cursor of a query (scrollable when windowed); one that locks
    // its rows (FOR UPDATE) takes every lock in them.
    static QVector<QByteArray> OpenCursorTexts(const QString& cursorName, bool windowed, bool locks, const QString& pgText);
    TOracleSession::TExecResult CursorFetch(int from, int count);
    // Declares the cursor again (it went with its transaction), then moves and fetches.
    TOracleSession::TExecResult Redeclare(const QByteArray& move, const QByteArray& fetch);
    void CloseCursor();
    void WriteRow(Row& row, TUpdateKind kind);
    void ReadRowByRowId(Row& row);
    void OpenDetails();
    // An open made ready before anything is sent, so that several can go in one round trip.
    struct TOpening {
        QVector<TOracleParam> params;
        QString pgText;
        bool readOnly = true; // the SQL may not write
        bool windowed = false;
        bool cursor = false; // rows come through a cursor, a batch at a time
        QString cursorName;
        QVector<QByteArray> declare; // the statements that open the cursor
        QByteArray fetch;
        // Read with others: first as one statement for a batch and a row more; the cursor is
        // declared only when they are more than a batch.
        bool probe = false;
        QByteArray probeText;
    };
    void PrepareOpen(TOpening& o);
    // Takes the rows of the open's statement and shows them (the dataset is closed).
    void FinishOpen(const TOpening& o, pg_result* r);
    // Opens the details again with one round trip for them all; false when they are to be
    // opened one by one.
    bool OpenDetailsTogether(const QVector<TOracleDataSet*>& details);
    // Runs the openings of the datasets (closed, on the session) in one round trip; false when
    // they are to be opened one by one (nothing was read then).
    static bool ReadTogether(TOracleSession* session, const QVector<TOracleDataSet*>& opening,
                             QVector<TOpening>& openings, std::vector<TPgResult>& results);
    // The variables that link it to its master hold the master's current row (null without one).
    bool LinkedToMasterRow() const;
    // Lets go of what an opening read that is not taken (its cursor).
    void Forget(const TOpening& o);
    QString ResolveUpdatingTable() const;
    QVector<TOracleParam> Params(QStringList& binds, QString& pgText, bool* readOnly = nullptr);
    // Runs a query over the dataset's query whole (read-only when the SQL is not the program's own).
    TOracleSession::TExecResult Select(const QString& pgText, const QVector<TOracleParam>& params, bool mayWrite);
    QString WithRowId(const QString& pgText) const;

    QPointer<TOracleSession> fSession;
    QString fSQL;
    TOracleQuery fVars; // holds the variables
    TDataSetState fState = dsInactive;
    QVector<TOracleField*> fFields;
    // The fields of the result last closed: a result with the same columns takes them again.
    QVector<TOracleField*> fSpareFields;
    QVector<int> fSpareSkipColumns;
    int fSpareRowIdColumn = -1;
    // Takes the spare fields when the result's columns are theirs (name, type, size); false else.
    bool TakeSpareFields(pg_result* r);
    QVector<Row> fRows;
    QVector<Row> fDeleted; // cached deletes
    int fCurrent = -1;
    bool fEof = true, fBof = true, fAllFetched = true, fModified = false;
    bool fRowsChanged = false;
    Row fEditBuffer;
    int fEditRow = -1;
    bool fInsertAppend = false;
    QString fCursorName;
    qint64 fNextId = 1;
    QPointer<TOracleDataSet> fMaster;
    QVector<QPointer<TOracleDataSet>> fDetails;
    // Its rows come in the round trip that reads its master: the master's move leaves it be.
    bool fReadWithMaster = false;
    int fReopening = 0;
    int fRowIdColumn = -1;
    QVector<int> fSkipColumns; // ROWID columns: kept with the rows, not shown as fields
    // The row window: fRows holds the rows from fWindowStart on; fFetched rows have been read from
    // the cursor so far, and the cursor stands before row fCursorPos.
    bool fWindowed = false;
    int fWindowStart = 0;
    int fFetched = 0;
    int fCursorPos = 0;
    // Rows changed here while windowed (edited, inserted, read again), by bookmark: they stay
    // whatever the window does. A row of the cursor has the bookmark of its place in the cursor
    // counted from 1; rows inserted here have bookmarks from kLocalId on.
    QHash<qint64, Row> fKept;
    // Once rows were inserted or deleted: the bookmark of every row, by row number.
    QVector<qint64> fOrder;
    bool fReordered = false;
    static constexpr qint64 kLocalId = qint64(1) << 40;
    qint64 fNextLocalId = kLocalId;
};

// A Qt model over a dataset: a grid shows the dataset without copying it and asks for more rows
// only as it scrolls.
class TOracleDataSetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TOracleDataSetModel(TOracleDataSet* dataSet, QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    TOracleDataSet* DataSet() const { return fDataSet; }

private:
    QPointer<TOracleDataSet> fDataSet;
    int fShown = 0;
};
