/*
 * Reads a query's rows in batches through a server cursor and writes edits back row by row under
 * their ROWID. An open goes through PrepareOpen, which links the master's values and builds the
 * statements, then a round trip to the server, then FinishOpen, which makes the fields, stores the
 * rows and lets the details open. The rows are either all held in fRows or, when windowed, fRows
 * is a sliding piece of the result, with changed rows apart in fKept and a changed order in
 * fOrder. Edits work on fEditBuffer and reach the rows at Post. The table model shows a growing
 * share of the rows.
 */
#include "platform/oracle/OracleDataSet.h"

#include "platform/oracle/QivSqlBridge.h"

#include <QAtomicInt>
#include <QRegularExpression>
#include <QVarLengthArray>
#include <algorithm>
#include <numeric>
#include <libpq-fe.h>

namespace {

// Numbers the cursors of the whole process, so that datasets open at the same time on one session
// get names of their own; atomic, since datasets may be opened on several threads.
QAtomicInt gCursorCounter;

// The names of a field list separated by ';' or ',' (a detail reads it at every open: the
// expression is compiled once).
QStringList splitFields(const QString& list)
{
    static const QRegularExpression separators(QStringLiteral("[;,]"));
    QStringList out;
    // Empty parts are dropped before the trim: "A;;B" gives two names, but "A; ;B" gives three,
    // the middle one empty. Master and detail fields are paired by their place in these lists.
    for (const QString& p : list.split(separators, Qt::SkipEmptyParts))
        out << p.trimmed();
    return out;
}

// The statements that open a cursor (the first takes the query's parameters), then those that
// read it; the last one's rows answer.
QVector<TOracleSession::TNativeStep> cursorSteps(const QVector<QByteArray>& open, const QVector<TOracleParam>* params,
                                                 std::initializer_list<QByteArray> reads)
{
    QVector<TOracleSession::TNativeStep> steps;
    // The list is still empty while the first step is built, which is what gives the parameters to
    // that step alone. The step holds a pointer to them: the caller's vector must live until the
    // steps have run.
    for (const QByteArray& sql : open)
        steps.push_back({sql, steps.isEmpty() ? params : nullptr});
    for (const QByteArray& sql : reads)
        steps.push_back({sql, nullptr});
    return steps;
}

} // namespace

// --- TOracleField -----------------------------------------------------------------------------

TFieldType TOracleField::DataType() const
{
    switch (fOracleType) {
    case otInteger: return ftInteger;
    case otFloat: return ftFloat;
    case otDate: return ftDateTime;
    case otCLOB: return ftOraClob;
    case otBLOB:
    case otBFile: return ftOraBlob;
    case otPLSQLBoolean: return ftBoolean;
    case otChar: return ftFixedChar;
    default: return ftString;
    }
}

// The scope operator is needed in the last case: without it the call would find this method, which
// hides the free function of the same name.
QString TOracleField::OracleTypeName() const
{
    switch (fOracleType) {
    case otInteger: return QStringLiteral("INTEGER");
    case otFloat: return QStringLiteral("NUMBER");
    case otChar: return QStringLiteral("CHAR");
    default: return ::OracleTypeName(fOracleType);
    }
}

// During an edit or insert this answers from the edit buffer, so code that reads a field sees what
// was set but not yet posted. Otherwise it reads the current row, which in a windowed dataset can
// cost a round trip. Without a row the answer is an invalid QVariant, which IsNull counts as null.
QVariant TOracleField::Value() const
{
    TOracleDataSet* ds = fDataSet;
    if (ds->fState == dsEdit || ds->fState == dsInsert)
        return ds->fEditBuffer.values.value(fIndex);
    const TOracleDataSet::Row* row = ds->RowAt(ds->fCurrent);
    return row ? row->values.value(fIndex) : QVariant();
}

// Reads the stored row, not the edit buffer: during an edit it still gives the value that WriteRow
// compares the new one with.
QVariant TOracleField::OldValue() const
{
    const TOracleDataSet::Row* row = fDataSet->RowAt(fDataSet->fCurrent);
    return row ? row->old.value(fIndex) : QVariant();
}

bool TOracleField::IsNull() const
{
    QVariant v = Value();
    return !v.isValid() || v.isNull();
}

void TOracleField::SetValue(const QVariant& v)
{
    TOracleDataSet* ds = fDataSet;
    if (ReadOnly)
        throw Exception(QStringLiteral("Feltet %1 kan ikke endres").arg(fName));
    if (ds->fState == dsBrowse)
        ds->Edit();
    // Reached with a closed dataset: Edit() above has either changed the state or thrown.
    if (ds->fState != dsEdit && ds->fState != dsInsert)
        throw Exception(QStringLiteral("Datasettet er ikke i redigerings- eller innsettingsmodus"));
    QVariant value = v;
    if (value.typeId() == QMetaType::QString && value.toString().isEmpty())
        value = QVariant(); // an empty text is NULL, as in Oracle
    ds->fEditBuffer.values[fIndex] = value;
    ds->fModified = true;
}

QString TOracleField::AsString() const
{
    QVariant v = Value();
    if (v.isNull())
        return QString();
    if (v.typeId() == QMetaType::QDateTime) {
        QDateTime dt = v.toDateTime();
        // A date at midnight is shown without its time: 5 March at 00:00 becomes "05.03.2024", at
        // 14:30 "05.03.2024 14:30:00". A moment that really is midnight cannot be told from a
        // plain date here.
        return dt.time() == QTime(0, 0) ? dt.toString(QStringLiteral("dd.MM.yyyy"))
                                        : dt.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    }
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    if (v.typeId() == QMetaType::QByteArray)
        return QString::fromUtf8(v.toByteArray());
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    return v.toString();
}

qint64 TOracleField::AsInteger() const
{
    return TOracleQuery::VariantToInteger(Value());
}

double TOracleField::AsFloat() const
{
    QVariant v = Value();
    return v.isNull() ? 0.0 : v.toDouble();
}

QDateTime TOracleField::AsDateTime() const
{
    QVariant v = Value();
    if (v.isNull())
        return QDateTime();
    if (v.typeId() == QMetaType::QDate)
        return QDateTime(v.toDate(), QTime(0, 0));
    return v.toDateTime();
}

// --- TOracleDataSet ---------------------------------------------------------------------------

TOracleDataSet::TOracleDataSet(QObject* owner) : QObject(owner) {}

TOracleDataSet::~TOracleDataSet()
{
    // An exception that left a destructor would end the program, so a failure to close is
    // swallowed. Close moves the fields to the spare list, which is why both lists are emptied
    // below.
    try {
        Close();
    } catch (...) {
    }
    qDeleteAll(fFields);
    qDeleteAll(fSpareFields);
    // A QPointer turns null first in QObject's own destructor, which runs after this one, so the
    // master's entry can still be matched and removed here.
    if (fMaster)
        fMaster->fDetails.removeAll(QPointer<TOracleDataSet>(this));
}

void TOracleDataSet::SetSession(TOracleSession* session)
{
    if (session == fSession)
        return;
    // Closed while fSession is still the old session, since that is the one that has the cursor.
    Close();
    // Another server may type the same columns otherwise.
    qDeleteAll(fSpareFields);
    fSpareFields.clear();
    fSession = session;
    fVars.SetSession(session);
}

void TOracleDataSet::SetSQL(const QString& sql)
{
    // The text must not change under an open dataset: a cursor declared again and a row read again
    // by its ROWID both translate fSQL anew, and their columns must match the fields.
    Close();
    fSQL = sql;
}

void TOracleDataSet::SetSQL(const TOracleSQL& sql)
{
    SetSQL(sql.Text());
    // The overload that takes a plain string leaves ReadOnlySQL as it was, so the mark is set
    // here, after the text.
    ReadOnlySQL = sql.ReadOnly();
}

void TOracleDataSet::AddSQL(const QString& line)
{
    Close();
    QivAppendSqlLine(fSQL, line);
}

void TOracleDataSet::DeclareVariable(const QString& name, TOracleType type)
{
    fVars.DeclareVariable(name, type);
}

void TOracleDataSet::DeleteVariables()
{
    fVars.DeleteVariables();
}

void TOracleDataSet::SetVariable(const QString& name, const QVariant& value)
{
    fVars.SetVariable(name, value);
}

QVariant TOracleDataSet::GetVariable(const QString& name) const
{
    return fVars.GetVariable(name);
}

int TOracleDataSet::VariableIndex(const QString& name) const
{
    return fVars.VariableIndex(name);
}

// Takes over the text, the read-only mark and the variables with their types and values. The
// session, the master link and the field settings stay as they are here, and this dataset ends up
// closed.
void TOracleDataSet::AssignQuery(const TOracleDataSet& source)
{
    SetSQL(source.fSQL);
    ReadOnlySQL = source.ReadOnlySQL;
    fVars.DeleteVariables();
    for (int i = 0; i < source.fVars.VariableCount(); ++i) {
        const QString name = source.fVars.VariableName(i);
        fVars.DeclareVariable(name, source.fVars.VariableType(i));
        fVars.SetVariable(name, source.fVars.GetVariable(name));
    }
}

void TOracleDataSet::SetMaster(TOracleDataSet* master)
{
    // Removed from the old master's list first, so that setting the same master twice does not
    // list this dataset twice. The detail is not opened here; that happens when the master next
    // scrolls or opens.
    if (fMaster)
        fMaster->fDetails.removeAll(QPointer<TOracleDataSet>(this));
    fMaster = master;
    if (master)
        master->fDetails << QPointer<TOracleDataSet>(this);
}

QVector<TOracleDataSet*> TOracleDataSet::DetailList() const
{
    // A copy without the details that have been destroyed. Callers walk it while handlers run, and
    // those may attach or detach details without upsetting the loop.
    QVector<TOracleDataSet*> out;
    for (const auto& d : fDetails)
        if (d)
            out << d.data();
    return out;
}

void TOracleDataSet::CheckActive() const
{
    if (fState == dsInactive)
        throw Exception(QStringLiteral("Datasettet er ikke åpent"));
}

// Taking the old field objects back keeps pointers to them valid when a dataset is closed and
// opened with the same columns. On False nothing has been changed, and DescribeFields deletes the
// spares and makes new fields.
bool TOracleDataSet::TakeSpareFields(pg_result* r)
{
    // A dataset opened again on its statement mostly gets the same columns: its fields are kept,
    // as they were made (what was set on them since goes).
    const int n = PQnfields(r);
    // The shown and the skipped columns together must make up the result: two fields and a ROWID
    // call for exactly three columns.
    if (fSpareFields.isEmpty() || n != fSpareFields.size() + fSpareSkipColumns.size())
        return false;
    int f = 0;
    for (int i = 0; i < n; ++i) {
        if (fSpareSkipColumns.contains(i))
            continue;
        const TOracleField* field = fSpareFields[f++];
        const int mod = PQfmod(r, i);
        // Compared with the column's name as the server gives it (fColumn), since fName may have
        // been turned into capitals.
        if (field->fPgType != PQftype(r, i) || field->fSize != (mod > 4 ? mod - 4 : 0) ||
            field->fColumn != PQfname(r, i))
            return false;
    }
    fFields = std::move(fSpareFields);
    fSpareFields.clear();
    fSkipColumns = fSpareSkipColumns;
    fRowIdColumn = fSpareRowIdColumn;
    for (TOracleField* field : std::as_const(fFields)) {
        field->ReadOnly = false;
        field->Required = false;
        field->fDisplayLabel.clear();
    }
    return true;
}

void TOracleDataSet::DescribeFields(pg_result* r)
{
    qDeleteAll(fFields);
    fFields.clear();
    if (TakeSpareFields(r))
        return;
    qDeleteAll(fSpareFields);
    fSpareFields.clear();
    fRowIdColumn = -1;
    fSkipColumns.clear();
    int n = PQnfields(r);
    for (int i = 0; i < n; ++i) {
        QString name = QString::fromUtf8(PQfname(r, i));
        // PostgreSQL folds unquoted names to small letters where Oracle folds them to capitals:
        // "navn" becomes "NAVN", while a quoted "Navn" keeps its form.
        if (name == name.toLower())
            name = name.toUpper();
        if (name == QLatin1String("ROWID")) {
            // A query such as "ROWID, t.*" can bring the column twice: the first identifies the
            // row, and a later one is only left out of the fields.
            if (fRowIdColumn < 0)
                fRowIdColumn = i; // kept with each row, not shown as a field
            fSkipColumns << i;
            continue;
        }
        auto* f = new TOracleField;
        f->fDataSet = this;
        f->fName = name;
        f->fColumn = PQfname(r, i);
        // The place among the shown fields, not in the result: with ROWID as column 0, column 1
        // gets index 0. ReadRows counts in the same way, which is what makes a row's values line
        // up with the fields.
        f->fIndex = fFields.size();
        f->fPgType = PQftype(r, i);
        f->fOracleType = TOracleQuery::OracleTypeOf(f->fPgType, fSession);
        int mod = PQfmod(r, i);
        // For a text type PostgreSQL's modifier is the length plus 4: varchar(20) has 24, which
        // gives 20. A column without a declared length has -1, which gives 0.
        f->fSize = mod > 4 ? mod - 4 : 0;
        fFields << f;
    }
}

int TOracleDataSet::AppendRows(pg_result* r)
{
    int n = PQntuples(r);
    if (fWindowed) {
        // Rows past the last fetched: they join the window when it ends there, else replace it.
        const int first = fFetched;
        // Taken before the counts below grow, as the signal tells the first new row. It is a row
        // number, which can differ from the cursor position once rows have been inserted or
        // deleted.
        const int firstRow = RecordCount();
        // With 600 rows fetched, a window of 200 rows from 400 ends at 600 and the new rows join
        // it. Had LoadWindow moved it back to start at 0, it would end at 200: it is then emptied
        // and starts at 600, as the rows in fRows must be consecutive.
        if (fWindowStart + fRows.size() != first) {
            fRows.clear();
            fWindowStart = first;
        }
        ReadRows(r, fRows, first + 1);
        fFetched += n;
        // Once fOrder exists it alone decides which rows there are, so new rows must be listed
        // too. After 100 fetched rows, three more get the ids 101, 102 and 103.
        if (fReordered)
            for (int i = 1; i <= n; ++i)
                fOrder << first + i;
        TrimWindow();
        if (n > 0)
            Q_EMIT RowsFetched(firstRow, n);
        return n;
    }
    int first = fRows.size();
    // The same counter numbers rows inserted here, and it does not go back when a row is deleted,
    // so an id is not used twice while the dataset is open.
    ReadRows(r, fRows, fNextId);
    fNextId += n;
    if (n > 0)
        Q_EMIT RowsFetched(first, n);
    return n;
}

void TOracleDataSet::ReadRows(pg_result* r, QVector<Row>& into, qint64 firstId)
{
    int n = PQntuples(r);
    int cols = PQnfields(r);
    int first = into.size();
    if (into.capacity() < first + n) // grow geometrically: batches must not copy all rows each time
        into.reserve(qMax<qsizetype>(first + n, into.capacity() * 2));
    // Where each column goes (-1: kept apart, as the ROWID) and its type, once for the batch.
    QVarLengthArray<int, 32> target(cols);
    QVarLengthArray<unsigned int, 32> types(cols);
    int shown = 0;
    for (int c = 0; c < cols; ++c) {
        // For the columns ROWID, A, B the targets are -1, 0, 1.
        target[c] = fSkipColumns.contains(c) ? -1 : shown++;
        types[c] = PQftype(r, c);
    }
    for (int row = 0; row < n; ++row) {
        Row data;
        data.id = firstId + row;
        data.values.resize(shown);
        QVariant* values = data.values.data();
        for (int c = 0; c < cols; ++c) {
            // Must stand before the test below, which skips the ROWID column because its target is
            // -1.
            if (c == fRowIdColumn)
                data.rowId = QString::fromUtf8(PQgetvalue(r, row, c));
            // A null is left as the invalid QVariant that resize put there.
            if (target[c] < 0 || PQgetisnull(r, row, c))
                continue;
            values[target[c]] = TOracleQuery::ConvertValue(PQgetvalue(r, row, c), PQgetlength(r, row, c), types[c], fSession);
        }
        // The two share one copy of the data until one of them is changed.
        data.old = data.values;
        into << std::move(data);
    }
}

// Although const, this may run a fetch, as the window is only a cache of the cursor's result. The
// pointer goes into fRows or fKept, so it holds only until the window moves or the rows change:
// copy what is needed before the next read or statement. Null means no such row, or one that
// cannot be read now.
TOracleDataSet::Row* TOracleDataSet::RowAt(int row) const
{
    auto* self = const_cast<TOracleDataSet*>(this);
    if (row < 0 || row >= RecordCount())
        return nullptr;
    if (!fWindowed)
        return &self->fRows[row];
    const qint64 id = IdAt(row);
    // Looked for before the window, which may still hold the row as the cursor has it. Rows
    // inserted here are found nowhere else, since they have no position in the cursor.
    const auto kept = self->fKept.find(id);
    if (kept != self->fKept.end())
        return &kept.value();
    // Ids of fetched rows count from 1 and cursor positions from 0: id 42 is position 41.
    const qint64 position = id - 1;
    if (position < fWindowStart || position >= fWindowStart + fRows.size()) {
        // Asked again while the session waits for the server (events run meanwhile): the row
        // cannot be read now.
        if (fSession && fSession->Executing())
            return nullptr;
        self->LoadWindow(int(position));
    }
    // Tested again, because LoadWindow can bring fewer rows than asked for, or none when there is
    // no cursor to read from.
    if (position < fWindowStart || position >= fWindowStart + fRows.size())
        return nullptr;
    return &self->fRows[position - fWindowStart];
}

// Tells whether RowAt would answer without a round trip; it never fetches itself.
bool TOracleDataSet::RowInMemory(int row) const
{
    if (row < 0 || row >= RecordCount())
        return false;
    if (!fWindowed)
        return true;
    const qint64 id = IdAt(row);
    if (fKept.contains(id))
        return true;
    return id - 1 >= fWindowStart && id - 1 < fWindowStart + fRows.size();
}

int TOracleDataSet::RowOfId(qint64 id) const
{
    // BookmarkAt gives 0 where there is no row, so such a bookmark leads nowhere.
    if (id <= 0)
        return -1;
    if (!fWindowed) {
        for (int i = 0; i < fRows.size(); ++i)
            if (fRows[i].id == id)
                return i;
        return -1;
    }
    // While nothing has been inserted or removed, the row follows from the id alone: id 42 is row
    // 41, and an id above fFetched has not been read. After Reorder the id must be searched for in
    // fOrder.
    if (!fReordered)
        return id <= fFetched ? int(id - 1) : -1;
    return int(fOrder.indexOf(id));
}

void TOracleDataSet::Reorder()
{
    if (fReordered)
        return;
    // Writes out the order that was implied so far: with four rows fetched it becomes 1, 2, 3, 4.
    // This takes memory for each fetched row, so it waits until the first insert or delete, and it
    // must be done before fOrder is touched.
    fOrder.resize(fFetched);
    std::iota(fOrder.begin(), fOrder.end(), qint64(1));
    fReordered = true;
}

TOracleDataSet::Row& TOracleDataSet::Keep(int row)
{
    Row* at = RowAt(row);
    if (!at)
        throw Exception(QStringLiteral("Posten kunne ikke leses fra databasen"));
    const auto kept = fKept.find(at->id);
    if (kept != fKept.end())
        return kept.value();
    // Changes must go to this copy and not to the window's row, which is lost when the window
    // moves and comes back from the cursor unchanged.
    Row copy = *at;
    return fKept.insert(copy.id, copy).value();
}

QVector<int> TOracleDataSet::PendingRows() const
{
    QVector<int> rows;
    if (!fWindowed) {
        for (int i = 0; i < fRows.size(); ++i)
            if (fRows[i].status != usUnmodified)
                rows << i;
        return rows;
    }
    if (!fReordered) {
        // With the order unchanged, the key gives the row number directly. The sort makes the rows
        // come in the order they are shown, as the other two ways through this method also do.
        for (auto it = fKept.cbegin(); it != fKept.cend(); ++it)
            if (it->status != usUnmodified)
                rows << int(it.key() - 1);
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    // Spares the walk through fOrder, which has an entry for each row, when nothing has changed.
    if (std::none_of(fKept.cbegin(), fKept.cend(), [](const Row& r) { return r.status != usUnmodified; }))
        return rows;
    for (int i = 0; i < fOrder.size(); ++i) {
        const auto kept = fKept.constFind(fOrder[i]);
        if (kept != fKept.cend() && kept->status != usUnmodified)
            rows << i;
    }
    return rows;
}

QVector<QByteArray> TOracleDataSet::OpenCursorTexts(const QString& cursorName, bool windowed, bool locks, const QString& pgText)
{
    // Not held past the transaction: a commit would have the server compute and keep every row
    // still to come. A cursor that went with its transaction is declared again where it was.
    if (!locks)
        return {QStringLiteral("DECLARE %1 %2 CURSOR FOR %3")
                    .arg(cursorName, windowed ? QStringLiteral("SCROLL") : QStringLiteral("NO SCROLL"), pgText)
                    .toUtf8()};
    // The server locks a row (FOR UPDATE) as its cursor reads it: the cursor is read to its end
    // at once, so that the query holds its whole result from the start, as one run whole does, and
    // goes back to its beginning; the rows then come in batches from the server's copy of them
    // (kept on its disk beyond its working memory). The server scrolls no cursor over a query that
    // locks: the query goes under one that does not.
    return {QStringLiteral("DECLARE %1 SCROLL CURSOR FOR SELECT * FROM (%2) qivlaast").arg(cursorName, pgText).toUtf8(),
            QStringLiteral("MOVE ALL IN %1").arg(cursorName).toUtf8(),
            QStringLiteral("MOVE ABSOLUTE 0 IN %1").arg(cursorName).toUtf8()};
}

TOracleSession::TExecResult TOracleDataSet::CursorFetch(int from, int count)
{
    // One round trip: to the row, then the rows. A cursor that went with a rolled-back
    // transaction is declared again.
    QByteArray move = QStringLiteral("MOVE ABSOLUTE %1 IN %2").arg(from).arg(fCursorName).toUtf8();
    QByteArray fetch = QStringLiteral("FETCH FORWARD %1 FROM %2").arg(count).arg(fCursorName).toUtf8();
    TOracleSession::TExecResult r;
    if (!fSession->CursorLive(fCursorName.toUtf8()))
        r = Redeclare(move, fetch);
    else
        try {
            // Reading straight on from where the last fetch ended needs no move.
            if (from == fCursorPos)
                r = fSession->ExecuteNative(fetch, {}, false);
            else
                r = fSession->ExecuteNativeSteps({{move, nullptr}, {fetch, nullptr}}, 1, false, false);
        } catch (const EOracleError& e) {
            // Gone with a savepoint the caller went back to.
            if (e.SqlState() != QLatin1String("34000"))
                throw;
            r = Redeclare(move, fetch);
        }
    fCursorPos = from + PQntuples(r.result.get());
    return r;
}

TOracleSession::TExecResult TOracleDataSet::Redeclare(const QByteArray& move, const QByteArray& fetch)
{
    // The cursor went with its transaction (a commit or a rollback, by this program's work or
    // another's on the session): the query is opened again under the same name and read on from
    // where the rows stand.
    QStringList binds;
    QString pgText;
    bool readOnly = true;
    QVector<TOracleParam> params = Params(binds, pgText, &readOnly);
    // Uses the text and the variables as they are now. The steps point to params, which must live
    // until the call below returns.
    const auto steps = cursorSteps(OpenCursorTexts(fCursorName, fWindowed, !readOnly, pgText), &params, {move, fetch});
    // The FETCH comes last, and its index picks the rows to return: with one statement to declare
    // the cursor there are three steps and the index is 2; a locking query has five, and the index
    // is 4.
    return fSession->ExecuteNativeSteps(steps, int(steps.size()) - 1, !readOnly, true);
}

void TOracleDataSet::LoadWindow(int position)
{
    // The window is read again around the cursor's row asked for, a little more of it ahead than
    // behind (a grid mostly moves on).
    const int size = qMax(RowWindow, qMax(1, FetchBatch));
    // With a size of 400, position 1000 gives 900, a quarter of the window behind it. If only 1100
    // rows have been fetched, the next line moves the start back to 700, so that the window is
    // still full: rows 700 to 1099.
    int from = qMax(0, position - size / 4);
    from = qMin(from, qMax(0, fFetched - size));
    const int count = qMin(size, fFetched - from);
    // Without a cursor the window stays as it is, and RowAt answers null for a row outside it.
    if (count <= 0 || fCursorName.isEmpty())
        return;
    // Fetched before the old window is emptied: if this throws, the rows in memory and
    // fWindowStart still agree.
    TOracleSession::TExecResult r = CursorFetch(from, count);
    fRows.clear();
    fWindowStart = from;
    ReadRows(r.result.get(), fRows, from + 1);
}

void TOracleDataSet::TrimWindow()
{
    // Rows beyond the window are let go from the front, in whole batches.
    const int size = qMax(RowWindow, qMax(1, FetchBatch));
    // Let go in large pieces: moving the window's rows is the cost.
    if (fRows.size() < 2 * size)
        return;
    // With a size of 400 nothing happens up to 799 rows; at 800 the first 400 go. fWindowStart
    // must move by the same number, since fRows[k] is the row at position fWindowStart + k.
    const int excess = int(fRows.size()) - size;
    fRows.remove(0, excess);
    fWindowStart += excess;
    // One large batch can leave far more room than the window uses; it is given back once it
    // exceeds four windows.
    if (fRows.capacity() > 4 * size)
        fRows.squeeze();
}

QString TOracleDataSet::WithRowId(const QString& pgText) const
{
    // An editable dataset needs each row's identity: Oracle adds the ROWID to the query itself.
    // Here it is added to a select from one table that does not name it already. The FROM is
    // looked for at the top level only (not inside brackets, texts or quoted names), so that
    // functions and sub-selects in the column list do not hide it.
    if (ReadOnly)
        return pgText;
    static const QRegularExpression hasRowId(QStringLiteral("\\browid\\b"), QRegularExpression::CaseInsensitiveOption);
    // Also true when the word stands in a text or a condition: the query is then run as written.
    if (hasRowId.match(pgText).hasMatch())
        return pgText;
    static const QRegularExpression head(QStringLiteral("^\\s*select\\s+"), QRegularExpression::CaseInsensitiveOption);
    auto hm = head.match(pgText);
    if (!hm.hasMatch())
        return pgText;
    int listStart = hm.capturedEnd();
    static const QRegularExpression distinct(QStringLiteral("^(distinct|unique)\\b"), QRegularExpression::CaseInsensitiveOption);
    // With the ROWID in the list no two rows would be equal, and DISTINCT would no longer remove
    // any.
    if (distinct.match(pgText.mid(listStart)).hasMatch())
        return pgText;
    auto isWordChar = [](QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$'); };
    int depth = 0, fromAt = -1;
    for (int i = listStart; i < pgText.size(); ++i) {
        QChar c = pgText[i];
        // Jumps to the closing quote, so that brackets or a "from" inside do not count. A doubled
        // quote needs no case of its own: 'it''s' is passed as two texts, one straight after the
        // other.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            int j = pgText.indexOf(c, i + 1);
            if (j < 0)
                return pgText;
            i = j;
        } else if (c == QLatin1Char('(')) {
            ++depth;
        } else if (c == QLatin1Char(')')) {
            --depth;
        } else if (depth == 0 && (c == QLatin1Char('f') || c == QLatin1Char('F')) && (i == 0 || !isWordChar(pgText[i - 1])) &&
                   pgText.mid(i, 4).compare(QLatin1String("from"), Qt::CaseInsensitive) == 0 &&
                   (i + 4 >= pgText.size() || !isWordChar(pgText[i + 4]))) {
            // The tests for word characters on both sides keep names such as valid_from or
            // fromdato from being taken for the keyword, and the depth leaves out the one in
            // "extract(year from d)".
            fromAt = i;
            break;
        }
    }
    if (fromAt < 0)
        return pgText;
    // One table, an optional alias, then the end or a clause that keeps rows apart.
    static const QRegularExpression tail(
        QStringLiteral("^from\\s+([a-z_][a-z0-9_$.]*)(?:\\s+(?:as\\s+)?(?!where\\b|order\\b|for\\b)([a-z_][a-z0-9_$]*))?\\s*(?:$|where\\b|order\\b|for\\b)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    // A comma, a join or a clause such as LIMIT after the table makes the match fail, and the
    // query stays without a ROWID.
    auto m = tail.match(pgText.mid(fromAt));
    if (!m.hasMatch())
        return pgText;
    // A set operation or grouping after the WHERE makes the rows not the table's.
    static const QRegularExpression setOp(QStringLiteral("\\b(union|intersect|except|minus|group\\s+by|connect\\s+by)\\b"),
                                          QRegularExpression::CaseInsensitiveOption);
    if (setOp.match(pgText.mid(fromAt)).hasMatch())
        return pgText;
    // Once a table has an alias, PostgreSQL accepts only the alias before a column: "select navn
    // from kunde k" becomes "select k.rowid, navn from kunde k".
    QString source = m.captured(2).isEmpty() ? m.captured(1) : m.captured(2);
    QString text = pgText;
    text.insert(listStart, source + QStringLiteral(".rowid, "));
    return text;
}

TOracleSession::TExecResult TOracleDataSet::Select(const QString& pgText, const QVector<TOracleParam>& params,
                                                   bool mayWrite)
{
    if (ReadOnlySQL)
        return fSession->ExecuteReadOnly(pgText.toUtf8(), params);
    // Run as the session runs a query's statement: a text that comes again (the same dataset
    // opened for the next master row) is kept prepared on the server, not parsed and planned anew.
    TQivBridgeStatement statement;
    statement.kind = TQivBridgeStatement::Kind::Query;
    statement.readOnly = !mayWrite;
    statement.text = pgText;
    return fSession->Execute(statement, params);
}

// Translates the text and binds the variables with their present values; it runs anew for each
// open, each cursor declared again and each row read by its ROWID. What it returns belongs
// together: the placeholders in pgText are numbered for exactly these parameters. Anything but a
// query throws, before the server is asked.
QVector<TOracleParam> TOracleDataSet::Params(QStringList& binds, QString& pgText, bool* readOnly)
{
    TQivBridgeStatement st = TQivSqlBridge::Translate(fSQL);
    if (st.kind != TQivBridgeStatement::Kind::Query)
        throw Exception(QStringLiteral("Datasettet kan bare åpne en spørring (SELECT)"));
    if (readOnly)
        *readOnly = st.readOnly;
    binds = st.binds;
    pgText = WithRowId(st.text);
    QVector<TOracleType> types;
    QVector<TOracleParam> params = fVars.BindParams(st.binds, &types);
    TOracleQuery::TypeParamsTheServerCannot(pgText, types, params);
    return params;
}

// Sends no query and leaves the rows alone: it only fills o and copies the master's values into
// the variables. That lets ReadTogether prepare several datasets and still fall back to opening
// them one by one.
void TOracleDataSet::PrepareOpen(TOpening& o)
{
    if (!fSession)
        throw EAssertionFailed(QStringLiteral("TOracleDataSet.Open: no session"));
    if (fMaster && fMaster->Active()) {
        QStringList mf = splitFields(MasterFields), df = splitFields(DetailFields);
        // Paired by place, up to the shorter list: the master fields "ID;TYPE" with the single
        // detail field "P_ID" pass on only ID. A field the master lacks, or a variable that is not
        // declared, is passed over.
        for (int i = 0; i < mf.size() && i < df.size(); ++i) {
            TOracleField* f = fMaster->FindField(mf[i]);
            if (f && VariableIndex(df[i]) >= 0)
                SetVariable(df[i], f->Value());
        }
    }
    QStringList binds;
    o.params = Params(binds, o.pgText, &o.readOnly);
    if (fSession->StatementLog())
        fVars.LogStatement(fSQL, binds);
    // A RowWindow of 0 turns the window off, and rows once read then stay in memory. The window
    // reads lost rows back through the cursor, so what rules out the cursor below also rules out
    // the window.
    o.windowed = RowWindow > 0 && !QueryAllRecords && !ReadOnlySQL;
    // SQL that may not write is read whole inside its read-only transaction: a cursor left open
    // would call its functions again at every later fetch, and at the commit that keeps it.
    o.cursor = !QueryAllRecords && !ReadOnlySQL;
    if (o.cursor) {
        o.cursorName = QStringLiteral("qivcur_%1").arg(gCursorCounter.fetchAndAddRelaxed(1) + 1);
        o.declare = OpenCursorTexts(o.cursorName, o.windowed, !o.readOnly, o.pgText);
        o.fetch = QStringLiteral("FETCH FORWARD %1 FROM %2").arg(qMax(1, FetchBatch)).arg(o.cursorName).toUtf8();
    }
}

void TOracleDataSet::FinishOpen(const TOpening& o, pg_result* r)
{
    fRows.clear();
    fDeleted.clear();
    fRowsChanged = false;
    fKept.clear();
    fOrder.clear();
    fReordered = false;
    fNextLocalId = kLocalId;
    fNextId = 1;
    // The mode and the counters must be in place before AppendRows, which chooses its way by
    // fWindowed and numbers windowed rows from fFetched.
    fWindowed = o.windowed;
    fWindowStart = 0;
    fFetched = 0;
    fCursorPos = 0;
    bool cursor = o.cursor && !o.probe;
    TOracleSession::TExecResult throughCursor;
    // The probe asked for one row more than a batch. With a batch of 100 it had LIMIT 101: up to
    // 100 rows are the whole result, while 101 mean there may be more, and the query is run again
    // through the cursor.
    if (o.probe && PQntuples(r) > qMax(1, FetchBatch)) {
        // More rows than a batch: they come through the cursor after all, a batch at a time.
        const auto steps = cursorSteps(o.declare, &o.params, {o.fetch});
        throughCursor = fSession->ExecuteNativeSteps(steps, int(steps.size()) - 1, !o.readOnly, true);
        // r points into throughCursor, which is declared outside this block so that the rows live
        // until they have been read below.
        r = throughCursor.result.get();
        cursor = true;
    }
    DescribeFields(r);
    if (!cursor) {
        AppendRows(r);
        fAllFetched = true;
    } else {
        fCursorName = o.cursorName;
        int n = AppendRows(r);
        fCursorPos = n;
        // Fewer rows than asked for means the end was reached: 37 of 100 is all there is. Exactly
        // 100 leaves it open, and the next fetch may then bring none.
        fAllFetched = n < qMax(1, FetchBatch);
        // Possible in windowed mode too: less than one batch stays below the size at which
        // TrimWindow lets rows go, so the whole result is in memory.
        if (fAllFetched)
            CloseCursor();
    }
    fState = dsBrowse;
    fModified = false;
    fCurrent = RecordCount() == 0 ? -1 : 0;
    fBof = true;
    fEof = RecordCount() == 0;
    // Listeners read rows and fields straight back, so they are told when the state and the
    // current row are set. Scrolled comes last, as it opens the details for the first row.
    Q_EMIT DataSetReset();
    Q_EMIT StateChanged(fState);
    if (AfterOpen)
        AfterOpen(this);
    Scrolled();
}

void TOracleDataSet::Open()
{
    // An open dataset is left as it is; Refresh reads the rows again.
    if (fState != dsInactive)
        return;
    TOpening o;
    PrepareOpen(o);
    TOracleSession::TExecResult r;
    if (!o.cursor) {
        r = Select(o.pgText, o.params, !o.readOnly);
    } else {
        // A query that locks the rows it reads (FOR UPDATE) holds its transaction from its open
        // on, as a write does.
        const auto steps = cursorSteps(o.declare, &o.params, {o.fetch});
        r = fSession->ExecuteNativeSteps(steps, int(steps.size()) - 1, !o.readOnly, true);
    }
    FinishOpen(o, r.result.get());
}

void TOracleDataSet::CloseCursor()
{
    if (fCursorName.isEmpty())
        return;
    const QString name = fCursorName;
    // Cleared before the session is asked, so a second call does nothing even if that one throws.
    fCursorName.clear();
    // Closed with the session's next statement, or by the end of the transaction.
    if (fSession)
        fSession->CloseCursor(name.toUtf8());
}

void TOracleDataSet::Close()
{
    if (fState == dsInactive)
        return;
    CloseCursor();
    // Set before the signals and the details' closing, so a handler that calls Close again returns
    // at once. An unposted edit and cached changes are dropped without a question.
    fState = dsInactive;
    fRows.clear();
    fDeleted.clear();
    fKept.clear();
    fOrder.clear();
    fReordered = false;
    fWindowed = false;
    fWindowStart = fFetched = fCursorPos = 0;
    // Kept for the next result with the same columns.
    qDeleteAll(fSpareFields);
    // Moved, not deleted, so TakeSpareFields can bring the same objects back at the next open.
    fSpareFields = std::move(fFields);
    fFields.clear();
    fSpareSkipColumns = fSkipColumns;
    fSpareRowIdColumn = fRowIdColumn;
    fCurrent = -1;
    fEof = fBof = true;
    // Makes FetchMore return 0 while the dataset is closed.
    fAllFetched = true;
    fModified = false;
    fEditBuffer = Row();
    Q_EMIT DataSetReset();
    Q_EMIT StateChanged(fState);
    for (TOracleDataSet* d : DetailList())
        d->Close();
}

// Returns how many rows came. That is 0 both at the end and when there is no cursor to read from,
// and callers that loop stop on it.
int TOracleDataSet::FetchMore(int count)
{
    if (fAllFetched || fCursorName.isEmpty() || !fSession)
        return 0;
    int n = count > 0 ? count : qMax(1, FetchBatch);
    if (fWindowed) {
        // A grid that scrolls on asks again soon: half the window at a time saves round trips,
        // and the window holds them with as many rows before them (those still on the screen).
        n = qMax(n, RowWindow / 2);
        // With a RowWindow of 1000 and a batch of 100, n is 500 here, and the end is judged
        // against that number, not the batch.
        TOracleSession::TExecResult r = CursorFetch(fFetched, n);
        int got = AppendRows(r.result.get());
        if (got < n) {
            fAllFetched = true;
            // The cursor stays while rows that fell out of the window may be asked for again.
            if (fWindowStart == 0 && fRows.size() == fFetched)
                CloseCursor();
        }
        // A cursor that stood at the end no longer does when rows have come after it: on row 99 of
        // 100, with 100 more fetched, fEof goes off.
        if (got > 0 && fEof && fCurrent >= 0 && fCurrent < RecordCount() - 1)
            fEof = false;
        return got;
    }
    // The move below is used only when the cursor is declared again and starts before the first
    // row. Rows deleted in the cache are still in the server's result and must be passed too: 98
    // rows shown and 2 deleted give 100 to move over.
    QByteArray fetch = QStringLiteral("FETCH FORWARD %1 FROM %2").arg(n).arg(fCursorName).toUtf8();
    // Opened again where the rows read so far end.
    const QByteArray move =
        QStringLiteral("MOVE FORWARD %1 IN %2").arg(fRows.size() + fDeleted.size()).arg(fCursorName).toUtf8();
    TOracleSession::TExecResult r;
    if (!fSession->CursorLive(fCursorName.toUtf8()))
        r = Redeclare(move, fetch);
    else
        try {
            r = fSession->ExecuteNative(fetch, {}, false);
        } catch (const EOracleError& e) {
            if (e.SqlState() != QLatin1String("34000"))
                throw;
            r = Redeclare(move, fetch);
        }
    int got = AppendRows(r.result.get());
    if (got < n) {
        fAllFetched = true;
        CloseCursor();
    }
    if (got > 0 && fEof && fCurrent >= 0 && fCurrent < fRows.size() - 1)
        fEof = false;
    return got;
}

bool TOracleDataSet::IsEmpty()
{
    CheckActive();
    // A new row being filled in counts as a record, although it is not among the rows until Post.
    return RecordCount() == 0 && fState != dsInsert;
}

// Also called when there is no row (fCurrent is -1), which is what closes the details of an empty
// master. The signal and the handler come before the details are read.
void TOracleDataSet::Scrolled()
{
    Q_EMIT CurrentChanged(fCurrent);
    if (AfterScroll)
        AfterScroll(this);
    OpenDetails();
}

TOracleDataSet::TReopen::TReopen(const QVector<TOracleDataSet*>& dataSets)
{
    QVector<TOracleDataSet*> all;
    for (TOracleDataSet* d : dataSets)
        if (d && !all.contains(d))
            all << d;
    // Goes by index because the list grows as it is walked: it takes in the details' own details
    // at each level. The test for those already listed also ends a loop of masters.
    for (qsizetype i = 0; i < all.size(); ++i)
        for (TOracleDataSet* detail : all[i]->DetailList())
            if (!all.contains(detail))
                all << detail;
    fDataSets.reserve(all.size());
    for (TOracleDataSet* d : all) {
        fDataSets << d;
        // Reopenings nest: Refresh counts a detail once, and the OpenDetails inside it counts it
        // again. Only the step from 0 to 1 announces the start, and only the return to 0 the end.
        if (d->fReopening++ == 0)
            Q_EMIT d->ReopenStarting();
    }
}

TOracleDataSet::TReopen::~TReopen()
{
    // A dataset may have been destroyed by a handler in the meantime; its guarded pointer is then
    // null and it is passed over.
    for (const QPointer<TOracleDataSet>& d : std::as_const(fDataSets))
        if (d && --d->fReopening == 0)
            Q_EMIT d->ReopenEnded();
}

void TOracleDataSet::OpenDetails()
{
    QVector<TOracleDataSet*> details = DetailList();
    // Details that OpenTogether has already read are left alone; it finishes them itself after
    // this master.
    details.removeIf([](const TOracleDataSet* d) { return d->fReadWithMaster; });
    const TReopen reopen(details);
    if (fCurrent >= 0 && OpenDetailsTogether(details))
        return;
    // Each detail is closed in any case, but opened only if this dataset stands on a row.
    for (TOracleDataSet* d : details) {
        bool wasActive = d->Active();
        d->Close();
        if (wasActive || d->fMaster == this)
            if (fCurrent >= 0)
                d->Open();
    }
}

// Returns False before any detail has been closed, so the caller can still take them one by one.
bool TOracleDataSet::OpenDetailsTogether(const QVector<TOracleDataSet*>& details)
{
    // Details that read their rows as any dataset of the session does, on one session, are read
    // in one round trip; each is then closed and opened with its rows in turn, as one by one.
    QVector<TOracleDataSet*> opening;
    TOracleSession* session = nullptr;
    for (TOracleDataSet* d : details) {
        if (!d->Active() && d->fMaster != this)
            continue;
        if (!d->fSession || d->ReadOnlySQL || (session && d->fSession != session))
            return false;
        session = d->fSession;
        opening << d;
    }
    // A single detail gains nothing from being read this way.
    if (opening.size() < 2)
        return false;
    QVector<TOpening> openings;
    std::vector<TPgResult> results;
    if (!ReadTogether(session, opening, openings, results))
        return false;
    int next = 0;
    for (TOracleDataSet* d : details) {
        // Closed only after the new rows have arrived. FinishOpen does not release an earlier
        // cursor, so this must come before it. Details that are not to be opened are just closed;
        // next moves on only for the others, which stand in the same order in both lists.
        d->Close();
        if (next < opening.size() && opening[next] == d) {
            d->FinishOpen(openings[next], results[size_t(next)].get());
            ++next;
        }
    }
    return true;
}

bool TOracleDataSet::ReadTogether(TOracleSession* session, const QVector<TOracleDataSet*>& opening,
                                  QVector<TOpening>& openings, std::vector<TPgResult>& results)
{
    // Sized once before the loop: the query parts point to the parameters inside these elements,
    // and a list that grew would move them.
    openings.resize(opening.size());
    QVector<TOracleSession::TQueryPart> parts;
    bool mayWrite = false, openBlock = false;
    for (int i = 0; i < opening.size(); ++i) {
        TOpening& o = openings[i];
        try {
            opening[i]->PrepareOpen(o);
        } catch (const Exception&) {
            return false; // one by one, the ones before it open and it fails as alone
        }
        TOracleSession::TQueryPart part;
        if (o.cursor && !o.windowed) {
            // Most results of a dataset read in batches fit in one (a card's objects): read as one
            // statement, planned once, they need neither a cursor planned anew each time nor a
            // transaction to hold it. One row more tells whether the cursor is needed after all.
            o.probe = true;
            // With a batch of 50 this asks for 51 rows. The query goes inside brackets so that the
            // limit applies to its whole result, whatever clauses it ends with.
            o.probeText = "SELECT * FROM (" + o.pgText.toUtf8() + ") qivbatch LIMIT " +
                          QByteArray::number(qint64(qMax(1, opening[i]->FetchBatch)) + 1);
            part.steps = {{o.probeText, &o.params}};
            part.prepare = true;
            mayWrite = mayWrite || !o.readOnly;
        } else if (o.cursor) {
            part.steps = cursorSteps(o.declare, &o.params, {o.fetch});
            part.mainIndex = int(part.steps.size()) - 1;
            openBlock = true;
        } else {
            part.steps = {{o.pgText.toUtf8(), &o.params}};
            part.prepare = true;
            mayWrite = mayWrite || !o.readOnly;
        }
        parts << part;
    }
    try {
        results = session->ExecuteQueries(parts, mayWrite, openBlock);
    } catch (const EOracleError& e) {
        // What failed was undone with the rest: one by one, each fails or reads as it would alone.
        // A transaction that was lost, a stop the user asked for or a lost connection is told.
        if (!session->Connected() || e.ErrorCode() == OraCode::TransactionRolledBack ||
            e.ErrorCode() == OraCode::Cancelled || e.ErrorCode() == OraCode::ConnectionLost ||
            e.ErrorCode() == OraCode::TransactionMustRollBack)
            throw;
        return false;
    }
    return true;
}

void TOracleDataSet::OpenTogether(const QVector<TOracleDataSet*>& dataSets)
{
    QVector<TOracleDataSet*> opening;
    TOracleSession* session = nullptr;
    bool together = true;
    for (TOracleDataSet* d : dataSets) {
        // Datasets that are already open are not read again, and one named twice is opened once.
        if (!d || d->Active() || opening.contains(d))
            continue;
        if (!d->fSession || d->ReadOnlySQL || (session && d->fSession != session))
            together = false;
        session = d->fSession;
        opening << d;
    }
    QVector<TOpening> openings;
    std::vector<TPgResult> results;
    if (!together || opening.size() < 2 || !ReadTogether(session, opening, openings, results)) {
        // The test is needed here because opening a master opens its details, which may come later
        // in this same list.
        for (TOracleDataSet* d : std::as_const(opening))
            if (!d->Active())
                d->Open();
        return;
    }
    // A master among them shows its row first; its details wait for their own rows.
    for (TOracleDataSet* d : std::as_const(opening))
        d->fReadWithMaster = d->fMaster && opening.contains(d->fMaster.data());
    int i = 0;
    try {
        for (; i < opening.size(); ++i) {
            TOracleDataSet* d = opening[i];
            const bool withMaster = d->fReadWithMaster;
            d->fReadWithMaster = false;
            // The detail was read while its master was still closed, so with whatever values its
            // variables held then. Those rows are used only if they fit the row the master now
            // shows.
            if (d->Active() || (withMaster && d->fMaster->Active() && !d->LinkedToMasterRow())) {
                // Read otherwise meanwhile, or its master's row links other rows: as Open() reads it.
                d->Forget(openings[i]);
                if (!d->Active())
                    d->Open();
                continue;
            }
            d->FinishOpen(openings[i], results[size_t(i)].get());
        }
    } catch (...) {
        // Starts after the dataset that failed. The mark must go, or OpenDetails would pass these
        // over from now on, and cursors declared for them are closed.
        for (++i; i < opening.size(); ++i) {
            opening[i]->fReadWithMaster = false;
            opening[i]->Forget(openings[i]);
        }
        throw;
    }
}

bool TOracleDataSet::LinkedToMasterRow() const
{
    const QStringList mf = splitFields(MasterFields), df = splitFields(DetailFields);
    for (int i = 0; i < mf.size() && i < df.size(); ++i) {
        TOracleField* f = fMaster->FindField(mf[i]);
        if (!f || VariableIndex(df[i]) < 0)
            continue;
        const QVariant given = GetVariable(df[i]), row = f->Value();
        if (given.isNull() != row.isNull())
            return false;
        // Compared as text as well, since the variable and the field may hold the same value in
        // different types: the number 5 and the text "5" count as equal.
        if (!given.isNull() && given != row && given.toString() != row.toString())
            return false;
    }
    return true;
}

void TOracleDataSet::Forget(const TOpening& o)
{
    // A probe declared no cursor, and neither did a query read whole, so these leave nothing to
    // close.
    if (o.cursor && !o.probe && fSession)
        fSession->CloseCursor(o.cursorName.toUtf8());
}

// Asks only that the dataset is open; an edit or insert in progress passes.
void TOracleDataSet::CheckBrowse() const
{
    CheckActive();
}

void TOracleDataSet::SetState(TDataSetState state)
{
    if (fState == state)
        return;
    fState = state;
    Q_EMIT StateChanged(state);
}

int TOracleDataSet::InsertRow() const
{
    if (fState != dsInsert)
        return -1;
    // The place Post will give the new row, worked out in the same way there. An appended row goes
    // after the rows fetched so far, which need not be the end of the result.
    return fInsertAppend ? RecordCount() : qBound(0, fEditRow, RecordCount());
}

void TOracleDataSet::First()
{
    CheckActive();
    if (fState != dsBrowse)
        Post();
    fCurrent = RecordCount() == 0 ? -1 : 0;
    fBof = true;
    fEof = RecordCount() == 0;
    Scrolled();
}

void TOracleDataSet::Last()
{
    CheckActive();
    if (fState != dsBrowse)
        Post();
    // A windowed dataset takes a window at a time, so that memory stays bounded on the way;
    // otherwise the rows are all kept anyway and come 10000 at a time.
    while (!fAllFetched)
        FetchMore(fWindowed ? qMax(RowWindow, qMax(1, FetchBatch)) : 10000);
    fCurrent = RecordCount() - 1;
    fEof = true;
    fBof = RecordCount() == 0;
    Scrolled();
}

void TOracleDataSet::Next()
{
    MoveBy(1);
}

void TOracleDataSet::Prior()
{
    MoveBy(-1);
}

bool TOracleDataSet::MoveBy(int distance)
{
    CheckActive();
    if (fState != dsBrowse)
        Post();
    if (RecordCount() == 0) {
        fEof = fBof = true;
        return false;
    }
    // Worked out after Post, which moves fCurrent to the new row when one was being inserted.
    int target = fCurrent + distance;
    while (target >= RecordCount() && !fAllFetched)
        if (FetchMore() == 0)
            break;
    fBof = fEof = false;
    // With 100 rows in all, a move of 5 from row 98 aims at 103, ends on 99 and sets fEof. One
    // more step from there sets fEof again but moves nothing, so it returns False and the details
    // are not read again.
    if (target >= RecordCount()) {
        target = RecordCount() - 1;
        fEof = true;
    }
    if (target < 0) {
        target = 0;
        fBof = true;
    }
    bool moved = target != fCurrent;
    fCurrent = target;
    if (moved)
        Scrolled();
    return moved;
}

void TOracleDataSet::SetRecNo(int row)
{
    CheckActive();
    MoveBy(row - fCurrent);
}

TBookmark TOracleDataSet::BookmarkAt(int row) const
{
    if (fWindowed) // known without reading the row
        return row >= 0 && row < RecordCount() ? IdAt(row) : 0;
    const Row* r = RowAt(row);
    return r ? r->id : 0;
}

TBookmark TOracleDataSet::GetBookmark() const
{
    return BookmarkAt(fCurrent);
}

bool TOracleDataSet::BookmarkValid(TBookmark bookmark) const
{
    return RowOfId(bookmark) >= 0;
}

void TOracleDataSet::GotoBookmark(TBookmark bookmark)
{
    CheckActive();
    // Checked before Post as well, so that a bookmark that leads nowhere does not save the edit on
    // its way to the exception.
    if (RowOfId(bookmark) < 0)
        throw Exception(QStringLiteral("Posten finnes ikke lenger"));
    if (fState != dsBrowse)
        Post();
    const int row = RowOfId(bookmark); // a new row posted may have moved it
    if (row < 0)
        throw Exception(QStringLiteral("Posten finnes ikke lenger"));
    fCurrent = row;
    fEof = fBof = false;
    Scrolled();
}

TOracleField* TOracleDataSet::Fields(int index) const
{
    // An index out of range gives null, not an exception.
    return fFields.value(index);
}

TOracleField* TOracleDataSet::FindField(const QString& name) const
{
    // Asked for each value a loader reads: the name mostly comes as the field has it.
    const QString n = name.trimmed();
    // The lengths are compared first, which rejects most names cheaply. If two columns share a
    // name, the first one is found.
    for (TOracleField* f : fFields)
        if (f->fName.size() == n.size() && (f->fName == n || f->fName.compare(n, Qt::CaseInsensitive) == 0))
            return f;
    return nullptr;
}

TOracleField* TOracleDataSet::FieldByName(const QString& name) const
{
    TOracleField* f = FindField(name);
    if (!f)
        throw Exception(QStringLiteral("Feltet '%1' finnes ikke").arg(name));
    return f;
}

QVariant TOracleDataSet::FieldValue(int row, int column) const
{
    // Only an edit shows its buffer here. During an insert the new row is not among the rows yet,
    // so each row number still gives the stored row; InsertRow tells where the new one will go.
    if ((fState == dsEdit) && row == fCurrent)
        return fEditBuffer.values.value(column);
    const Row* r = RowAt(row);
    return r ? r->values.value(column) : QVariant();
}

QString TOracleDataSet::RowId() const
{
    if (fState == dsInsert)
        return fEditBuffer.rowId;
    const Row* row = RowAt(fCurrent);
    return row ? row->rowId : QString();
}

void TOracleDataSet::Edit()
{
    CheckActive();
    if (fState == dsEdit || fState == dsInsert)
        return;
    if (ReadOnly)
        throw Exception(QStringLiteral("Datasettet kan ikke endres"));
    const Row* current = RowAt(fCurrent);
    if (!current)
        throw Exception(QStringLiteral("Det er ingen post å endre"));
    // A copy, because the row itself can leave the window during the edit, and Cancel then only
    // has to drop the buffer.
    fEditBuffer = *current;
    fEditRow = fCurrent;
    fModified = false;
    SetState(dsEdit);
}

void TOracleDataSet::BeginInsert(bool append)
{
    CheckActive();
    if (fState != dsBrowse)
        Post();
    if (ReadOnly)
        throw Exception(QStringLiteral("Datasettet kan ikke endres"));
    fEditBuffer = Row();
    fEditBuffer.values.resize(fFields.size());
    // In a windowed dataset the low ids are cursor positions, so rows made here take their ids
    // from a series of their own.
    fEditBuffer.id = fWindowed ? fNextLocalId++ : fNextId++;
    fEditBuffer.status = usInserted;
    fEditRow = fCurrent < 0 ? 0 : fCurrent;
    fInsertAppend = append;
    // Set without its signal, since OnNewRecord fills in fields and SetValue demands this state;
    // the signal follows once the row has its first values.
    fState = dsInsert;
    fModified = false;
    try {
        for (const QString& entry : std::as_const(SequenceFields)) {
            // An entry "ID=SEQ_KUNDE" fills the field ID with the next number of that sequence.
            // The number is used up even if the insert is cancelled.
            QString field = entry.section(QLatin1Char('='), 0, 0).trimmed();
            QString sequence = entry.section(QLatin1Char('='), 1).trimmed();
            TOracleField* f = FindField(field);
            if (!f || sequence.isEmpty())
                continue;
            TOracleQuery q;
            q.SetSession(fSession);
            q.SetSQL(QStringLiteral("select %1.nextval from dual").arg(sequence));
            q.Execute();
            fEditBuffer.values[f->fIndex] = q.Field(0);
        }
        if (OnNewRecord)
            OnNewRecord(this);
    } catch (...) {
        // No new row after all: the dataset is as it was.
        fState = dsBrowse;
        fEditBuffer = Row();
        throw;
    }
    Q_EMIT StateChanged(fState);
}

void TOracleDataSet::Insert()
{
    BeginInsert(false);
}

void TOracleDataSet::Append()
{
    BeginInsert(true);
}

QString TOracleDataSet::ResolveUpdatingTable() const
{
    if (!UpdatingTable.isEmpty())
        return UpdatingTable;
    // Takes the first FROM in the text, also one inside brackets: a query with a sub-select in its
    // column list needs UpdatingTable set to name the right table.
    static const QRegularExpression re(QStringLiteral("\\bfrom\\s+([A-Za-z_][A-Za-z0-9_$#.\"]*)"),
                                       QRegularExpression::CaseInsensitiveOption);
    auto m = re.match(fSQL);
    if (!m.hasMatch())
        throw Exception(QStringLiteral("Fant ikke tabellen som skal oppdateres"));
    return m.captured(1).remove(QLatin1Char('"')).toLower();
}

void TOracleDataSet::WriteRow(Row& row, TUpdateKind kind)
{
    // A handler can do the writing itself. A ROWID it sets is carried into the row, so that later
    // changes find it; if it leaves handled False, the statement below is run.
    if (OnApplyRecord) {
        bool handled = false;
        QString rowId = row.rowId;
        OnApplyRecord(this, kind, rowId, handled);
        if (handled) {
            row.rowId = rowId;
            return;
        }
    }
    QString table = ResolveUpdatingTable();
    QVector<TOracleParam> params;
    QString sql;
    if (kind == ukDelete) {
        if (row.rowId.isEmpty())
            throw Exception(QStringLiteral("Posten kan ikke slettes: ROWID mangler"));
        params << TOracleQuery::ToParam(row.rowId, otString, nullptr);
        sql = QStringLiteral("DELETE FROM %1 WHERE rowid = $1::bigint").arg(table);
    } else if (kind == ukInsert) {
        // Null fields are left out, so the server's column defaults apply to them. RETURNING
        // brings the new row's ROWID back, which a later update or delete of the same row needs.
        QStringList cols, values;
        for (TOracleField* f : std::as_const(fFields)) {
            const QVariant& v = row.values[f->fIndex];
            if (v.isNull() || f->ReadOnly)
                continue;
            params << TOracleQuery::ToParam(v, f->fOracleType, nullptr);
            cols << f->fName.toLower();
            values << QStringLiteral("$%1").arg(params.size());
        }
        sql = cols.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES RETURNING rowid").arg(table)
                             : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) RETURNING rowid")
                                   .arg(table, cols.join(QStringLiteral(", ")), values.join(QStringLiteral(", ")));
    } else {
        if (row.rowId.isEmpty())
            throw Exception(QStringLiteral("Posten kan ikke lagres: ROWID mangler"));
        QStringList sets;
        for (TOracleField* f : std::as_const(fFields)) {
            const QVariant& v = row.values[f->fIndex];
            const QVariant& o = row.old.value(f->fIndex);
            // Only changed fields are sent, so another user's change to a different column is not
            // overwritten. Being null is compared on its own, because Qt finds a null text equal
            // to an empty one.
            if (f->ReadOnly || (v == o && v.isNull() == o.isNull()))
                continue;
            params << TOracleQuery::ToParam(v, f->fOracleType, nullptr);
            sets << QStringLiteral("%1 = $%2").arg(f->fName.toLower()).arg(params.size());
        }
        if (sets.isEmpty())
            return;
        params << TOracleQuery::ToParam(row.rowId, otString, nullptr);
        // With NAVN and ADR changed this becomes "UPDATE kunde SET navn = $1, adr = $2 WHERE rowid
        // = $3::bigint". The ROWID is added last, so the number of parameters is also its own.
        sql = QStringLiteral("UPDATE %1 SET %2 WHERE rowid = $%3::bigint")
                  .arg(table, sets.join(QStringLiteral(", ")))
                  .arg(params.size());
    }
    TOracleSession::TExecResult r = fSession->ExecuteNative(sql.toUtf8(), params, true);
    if (kind == ukInsert && PQntuples(r.result.get()) == 1)
        row.rowId = QString::fromUtf8(PQgetvalue(r.result.get(), 0, 0));
    // No row was hit, so the change is reported as lost and not taken for saved.
    if (kind != ukInsert && r.rowsProcessed == 0)
        throw Exception(QStringLiteral("Posten er endret eller slettet av en annen bruker"));
}

void TOracleDataSet::ReadRowByRowId(Row& row)
{
    if (row.rowId.isEmpty() || fRowIdColumn < 0)
        return;
    QStringList binds;
    QString pgText;
    QVector<TOracleParam> params = Params(binds, pgText);
    // Placed after the query's own parameters, whose numbers must not shift: with two of them the
    // ROWID is $3.
    params << TOracleQuery::ToParam(row.rowId, otString, nullptr);
    // The row's ROWID column is named by its place: a query that selects "ROWID, t.*" has two
    // columns of that name (the first columns of the subquery get names of their own).
    QStringList names;
    // PostgreSQL lets an alias list name just the first columns of a subquery. With the ROWID in
    // column 1 the list is qiv_c0,qiv_c1, and the condition is on qiv_c1.
    for (int c = 0; c <= fRowIdColumn; ++c)
        names << QStringLiteral("qiv_c%1").arg(c);
    QString sql = QStringLiteral("SELECT * FROM (%1) qiv_r(%2) WHERE qiv_c%3 = $%4::bigint")
                      .arg(pgText, names.join(QLatin1Char(',')))
                      .arg(fRowIdColumn)
                      .arg(params.size());
    TOracleSession::TExecResult r = Select(sql, params, false);
    pg_result* res = r.result.get();
    // A saved row may no longer meet the query's own condition; it then keeps the values it has.
    if (PQntuples(res) != 1)
        return;
    int cols = PQnfields(res);
    QVector<QVariant> values;
    for (int c = 0; c < cols; ++c) {
        // The same columns are skipped as in ReadRows, so that the values keep the fields'
        // indexes.
        if (fSkipColumns.contains(c))
            continue;
        values << (PQgetisnull(res, 0, c) ? QVariant()
                                          : TOracleQuery::ConvertValue(PQgetvalue(res, 0, c), PQgetlength(res, 0, c),
                                                                       PQftype(res, c), fSession));
    }
    row.values = values;
}

void TOracleDataSet::Post()
{
    CheckActive();
    if (fState == dsBrowse)
        return;
    // Checked before anything is written, and the dataset stays in its edit state, so the user can
    // fill in the value and post again.
    for (TOracleField* f : std::as_const(fFields))
        if (f->Required && fEditBuffer.values[f->fIndex].isNull())
            throw Exception(QStringLiteral("Feltet '%1' må ha en verdi").arg(f->DisplayLabel()));
    // Works on a copy: if the write throws, the state and the buffer are untouched and the edit
    // goes on.
    Row row = fEditBuffer;
    bool inserting = fState == dsInsert;
    if (CachedUpdates) {
        // A cached new row that is edited again stays usInserted, since it must still go to the
        // server as an INSERT.
        if (!inserting && row.status == usUnmodified)
            row.status = usModified;
    } else {
        WriteRow(row, inserting ? ukInsert : ukModify);
        // What the viewer's own writing put into the row (a key the server gave) stays in it.
        row.values = fEditBuffer.values;
        if (RefreshAfterPost)
            ReadRowByRowId(row);
        row.old = row.values;
        row.status = usUnmodified;
    }
    // The row takes its place among the rows before the state says so: a view shows it there
    // from the start.
    fState = dsBrowse;
    fModified = false;
    fEof = fBof = false;
    if (inserting) {
        const int at = fInsertAppend ? RecordCount() : qBound(0, fEditRow, RecordCount());
        // The cursor does not know the new row: fOrder gives it its place and fKept holds its
        // content.
        if (fWindowed) {
            Reorder();
            fOrder.insert(at, row.id);
            fKept.insert(row.id, row);
        } else {
            fRows.insert(at, row);
        }
        fRowsChanged = true;
        fCurrent = at;
        Q_EMIT RowInserted(at);
    } else {
        // RowAt looks in fKept first, so the new values are shown even though the cursor still has
        // the row as it was.
        if (fWindowed)
            fKept.insert(row.id, row);
        else
            fRows[fEditRow] = row;
        Q_EMIT RowChanged(fEditRow);
    }
    Q_EMIT StateChanged(fState);
}

void TOracleDataSet::Cancel()
{
    if (fState == dsEdit || fState == dsInsert) {
        fModified = false;
        // A new row is not among the rows before Post, so dropping the buffer undoes an insert as
        // well.
        fEditBuffer = Row();
        SetState(dsBrowse);
    }
}

void TOracleDataSet::Delete()
{
    CheckActive();
    if (fState == dsInsert) {
        Cancel();
        return;
    }
    if (fState == dsEdit)
        Cancel();
    const Row* current = RowAt(fCurrent);
    if (!current)
        throw Exception(QStringLiteral("Det er ingen post å slette"));
    if (ReadOnly)
        throw Exception(QStringLiteral("Datasettet kan ikke endres"));
    // Copied before anything is written, as the pointer does not outlast a change to the rows. On
    // an error from WriteRow the row is still in its place.
    Row row = *current;
    if (CachedUpdates) {
        // A row that was only inserted in the cache never reached the server, so it just
        // disappears.
        if (row.status != usInserted) {
            row.status = usDeleted;
            row.deletedAt = fCurrent;
            fDeleted << row;
        }
    } else {
        WriteRow(row, ukDelete);
    }
    if (fWindowed) {
        Reorder();
        fOrder.removeAt(fCurrent);
        fKept.remove(row.id);
    } else {
        fRows.removeAt(fCurrent);
    }
    fRowsChanged = true;
    Q_EMIT RowRemoved(fCurrent);
    // Deleting the last of five rows moves the cursor from 4 to 3; deleting the only row leaves
    // -1. Otherwise the next row has moved into the same number.
    if (fCurrent >= RecordCount())
        fCurrent = RecordCount() - 1;
    fEof = RecordCount() == 0;
    Scrolled();
}

bool TOracleDataSet::UpdatesPending() const
{
    const auto pending = [](const Row& r) { return r.status != usUnmodified; };
    return !fDeleted.isEmpty() || std::any_of(fRows.cbegin(), fRows.cend(), pending) ||
           std::any_of(fKept.cbegin(), fKept.cend(), pending);
}

TUpdateStatus TOracleDataSet::UpdateStatus() const
{
    const Row* row = RowAt(fCurrent);
    return row ? row->status : usUnmodified;
}

void TOracleDataSet::ApplyUpdates()
{
    CheckActive();
    if (fState != dsBrowse)
        Post();
    // Deletes go first, so that a new row can take over the unique key of a deleted one. Rows
    // written earlier are no longer usDeleted and are passed over.
    for (Row& r : fDeleted)
        if (r.status == usDeleted)
            WriteRow(r, ukDelete), r.status = usUnmodified;
    for (int i : PendingRows()) {
        // PendingRows finds windowed rows through fKept, so the entry exists and the lookup does
        // not create an empty one.
        Row& r = fWindowed ? fKept[IdAt(i)] : fRows[i];
        if (r.status == usInserted)
            WriteRow(r, ukInsert);
        else if (r.status == usModified)
            WriteRow(r, ukModify);
        else
            continue;
        r.status = usUnmodified;
        if (RefreshAfterPost)
            ReadRowByRowId(r);
        r.old = r.values;
    }
    fDeleted.clear();
}

void TOracleDataSet::CommitUpdates()
{
    // Sends nothing to the server: it only takes the values as they stand for the saved ones, so
    // that the next change is compared with them.
    const auto committed = [](Row& r) {
        r.status = usUnmodified;
        r.old = r.values;
    };
    std::for_each(fRows.begin(), fRows.end(), committed);
    std::for_each(fKept.begin(), fKept.end(), committed);
    fDeleted.clear();
}

void TOracleDataSet::CancelUpdates()
{
    Cancel();
    const auto undone = [](Row& r) {
        r.values = r.old;
        r.status = usUnmodified;
        r.deletedAt = -1;
    };
    if (fWindowed) {
        // The same over the rows kept apart from the window (a deleted row is kept from now on).
        if (!fDeleted.isEmpty())
            Reorder();
        // Backwards, because each place was noted after the deletes before it. From A B C,
        // deleting A and then B notes 0 twice: putting B back at 0 and then A at 0 gives A B C,
        // while the other way round would give B A C.
        for (int i = fDeleted.size() - 1; i >= 0; --i) {
            const Row& r = fDeleted[i];
            fOrder.insert(qBound(0, r.deletedAt, int(fOrder.size())), r.id);
            fKept.insert(r.id, r);
        }
        // Rows inserted in the cache are taken out only now, after the deleted ones are back,
        // since the noted places counted them.
        for (auto it = fKept.begin(); it != fKept.end();) {
            if (it->status == usInserted) {
                fOrder.removeOne(it.key());
                it = fKept.erase(it);
            } else {
                undone(*it);
                ++it;
            }
        }
    } else {
        // Rows deleted in the cache come back where they stood (latest delete first).
        for (int i = fDeleted.size() - 1; i >= 0; --i)
            fRows.insert(qBound(0, fDeleted[i].deletedAt, int(fRows.size())), fDeleted[i]);
        // After the deleted rows are back in place, for the same reason as above.
        fRows.removeIf([](const Row& r) { return r.status == usInserted; });
        std::for_each(fRows.begin(), fRows.end(), undone);
    }
    fDeleted.clear();
    if (fCurrent >= RecordCount())
        fCurrent = RecordCount() - 1;
    if (fCurrent < 0 && RecordCount() > 0)
        fCurrent = 0;
    fEof = RecordCount() == 0;
    fBof = fCurrent <= 0;
    Q_EMIT DataSetReset();
}

void TOracleDataSet::Refresh()
{
    CheckActive();
    TBookmark mark = GetBookmark();
    // The place is remembered by row number, as ids are given out anew at each open. If rows have
    // come or gone above it, another record stands there afterwards.
    int at = fCurrent;
    const TReopen reopen({this});
    Close();
    Open();
    Q_UNUSED(mark);
    // Fetches as many batches as it takes to reach the row, and stops at the last one if there are
    // fewer rows now.
    if (at > 0)
        MoveBy(at);
}

void TOracleDataSet::RefreshRecord()
{
    CheckActive();
    if (!RowAt(fCurrent))
        return;
    // A row read again is kept apart from the window: the cursor has it as it was.
    Row* row = fWindowed ? &Keep(fCurrent) : RowAt(fCurrent);
    ReadRowByRowId(*row);
    row->old = row->values;
    Q_EMIT RowChanged(fCurrent);
}

// --- TOracleDataSetModel ----------------------------------------------------------------------

TOracleDataSetModel::TOracleDataSetModel(TOracleDataSet* dataSet, QObject* parent)
    : QAbstractTableModel(parent), fDataSet(dataSet)
{
    // fShown is the number of rows the view has been told of, not the number read: with 5000 rows
    // in memory and a batch of 100 it starts at 100, and fetchMore raises it. Each change must lie
    // between the matching begin and end calls, as rowCount answers from it.
    fShown = dataSet ? qMin(dataSet->RecordCount(), qMax(1, dataSet->FetchBatch)) : 0;
    if (!dataSet)
        return;
    connect(dataSet, &TOracleDataSet::DataSetReset, this, [this] {
        beginResetModel();
        fShown = fDataSet ? qMin(fDataSet->RecordCount(), qMax(1, fDataSet->FetchBatch)) : 0;
        endResetModel();
    });
    connect(dataSet, &TOracleDataSet::RowChanged, this, [this](int row) {
        if (row < fShown)
            Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1));
    });
    connect(dataSet, &TOracleDataSet::RowInserted, this, [this](int row) {
        // A row placed just after the last one shown is let in; one further down will come with
        // fetchMore.
        if (row > fShown)
            return;
        beginInsertRows(QModelIndex(), row, row);
        ++fShown;
        endInsertRows();
    });
    connect(dataSet, &TOracleDataSet::RowRemoved, this, [this](int row) {
        // A row the view was never told of is removed without a word to it.
        if (row >= fShown)
            return;
        beginRemoveRows(QModelIndex(), row, row);
        --fShown;
        endRemoveRows();
    });
}

int TOracleDataSetModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : fShown;
}

int TOracleDataSetModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() || !fDataSet ? 0 : fDataSet->FieldCount();
}

QVariant TOracleDataSetModel::data(const QModelIndex& index, int role) const
{
    if (!fDataSet || !index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return QVariant();
    // Can cost a round trip when the view asks for a row that has left the window.
    QVariant v = fDataSet->FieldValue(index.row(), index.column());
    if (role == Qt::DisplayRole && v.typeId() == QMetaType::QDateTime) {
        QDateTime dt = v.toDateTime();
        return dt.time() == QTime(0, 0) ? dt.toString(QStringLiteral("dd.MM.yyyy"))
                                        : dt.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    }
    if (role == Qt::DisplayRole && v.typeId() == QMetaType::QByteArray)
        return QStringLiteral("(BLOB)");
    return v;
}

QVariant TOracleDataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || !fDataSet)
        return QVariant();
    if (orientation == Qt::Horizontal) {
        TOracleField* f = fDataSet->Fields(section);
        return f ? QVariant(f->FieldName()) : QVariant();
    }
    return section + 1;
}

bool TOracleDataSetModel::canFetchMore(const QModelIndex& parent) const
{
    if (parent.isValid() || !fDataSet || !fDataSet->Active())
        return false;
    // There is more either in memory but not yet shown, or still on the server.
    return fShown < fDataSet->RecordCount() || !fDataSet->AllFetched();
}

void TOracleDataSetModel::fetchMore(const QModelIndex& parent)
{
    if (parent.isValid() || !fDataSet)
        return;
    int batch = qMax(1, fDataSet->FetchBatch);
    // The server is asked only when memory cannot fill the next batch. A windowed dataset may
    // bring more than asked: with 500 new rows and a batch of 100, the next calls are served from
    // memory.
    if (fShown + batch > fDataSet->RecordCount() && !fDataSet->AllFetched())
        fDataSet->FetchMore(batch);
    int target = qMin(fDataSet->RecordCount(), fShown + batch);
    // If nothing came there is nothing to announce, and beginInsertRows must not be given a last
    // row that lies before the first.
    if (target <= fShown)
        return;
    beginInsertRows(QModelIndex(), fShown, target - 1);
    fShown = target;
    endInsertRows();
}
