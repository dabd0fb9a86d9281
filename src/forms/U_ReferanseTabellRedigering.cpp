/*
 * Runs the data side of editing a reference table: reading, searching, changing, deleting and
 * merging rows through one dataset. Open must come first, since it loads the rows and builds the
 * query builder that Search works on. Reads go through ReadRows, which signals RowsReset once the
 * new rows are ready. Edits are posted to the dataset first and become permanent through Save, or
 * are taken back by Undo. Merging needs a destination row, chosen beforehand with
 * UseCurrentRowAsDestination.
 */
#include "forms/U_ReferanseTabellRedigering.h"

#include "basis/L1DebugWindow.h"
#include "meta/QIV_MetaController.h"
#include "meta/QIV_MetaData.h"
#include "meta/QIV_MetaData_FieldLayout.h"
#include "meta/QIV_QuerySystem_Imp.h"
#include "meta/QIV_SearchTreeLayout.h"
#include "platform/common/QivException.h"
#include "platform/oracle/OracleDataSet.h"
#include "platform/oracle/OracleError.h"

TQivReferanseTabell::TQivReferanseTabell(TQIV_MetaController* AMetaController, TQivMetaData_Table* ATable,
                                         const QivRef<IQivDBServices>& ADBServices, QObject* AOwner)
    : QObject(AOwner), fMetaController(AMetaController), fDBServices(ADBServices)
{
    QIV_ASSERT(AMetaController != nullptr);
    QIV_ASSERT(ATable != nullptr);
    QIV_ASSERT(ADBServices != nullptr);
    // The id is kept rather than the pointer; methods look the table up again in the metadata when
    // they need it, so a replaced table object is not used by mistake.
    fTableID = ATable->ID();
    fDataSet = new TOracleDataSet(this);
    fDataSet->setObjectName(QStringLiteral("dataset1"));
    // Rows start out locked; SetEditable or NewRow opens them for changes.
    fDataSet->ReadOnly = true;
    fDataSet->QueryAllRecords = false;
    fDataSet->RefreshAfterPost = true;
    fDBServices->AssignConnectionTo(fDataSet);
    QIV_ASSERT(fDataSet->Session() != nullptr);
}

TQivReferanseTabell::~TQivReferanseTabell()
{
    // Deleted here rather than left to the QObject parent, which would delete it only after
    // fDBServices and the other members were already destroyed.
    delete fDataSet;
    fDataSet = nullptr;
}

TQivMetaData_Table* TQivReferanseTabell::GetCurrentTable() const
{
    QivRef<IQIVMetaData> metaData = fMetaController->MetaData();
    return metaData ? metaData->FindTableByID(fTableID) : nullptr;
}

// For callers that cannot go on without the table: a failed lookup raises an internal error
// instead of returning null.
TQivMetaData_Table* TQivReferanseTabell::MustGetTable() const
{
    TQivMetaData_Table* table = GetCurrentTable();
    if (!table)
        QivRaiseInternalError(QStringLiteral("Fant ikke tabell med id: ") + QString::number(fTableID),
                              QStringLiteral("TfrmReferanseTabellRedigering.MustGetTable"));
    return table;
}

QString TQivReferanseTabell::TableSQLName() const
{
    return MustGetTable()->PrefixedOrUnprefixedTableName();
}

TQivMetaData_Field* TQivReferanseTabell::OrderColumn() const
{
    TQivMetaData_Table* table = MustGetTable();
    // The first name found wins, so a table with both SORTERINGSNR and SORTERING is ordered by
    // SORTERINGSNR.
    for (const QString& name : {QStringLiteral("REKKEFOLGE"), QStringLiteral("SORTERINGSNR"), QStringLiteral("SORTERING")})
        if (TQivMetaData_Field* field = table->FieldByName(name))
            return field;
    return nullptr;
}

// The ordering column comes first and the key fields follow, which settles ties between rows with
// equal order values. A table T with REKKEFOLGE and key ID gives " ORDER BY T.REKKEFOLGE, T.ID";
// with neither, the text is empty and no clause is added.
QString TQivReferanseTabell::OrderByText() const
{
    TQivMetaData_Table* table = MustGetTable();
    const QString name = TableSQLName();
    QStringList columns;
    if (TQivMetaData_Field* order = OrderColumn())
        columns << name + QLatin1Char('.') + order->FieldName();
    for (int i = 0; i < table->PrimaryKey()->FieldCount(); ++i)
        columns << name + QLatin1Char('.') + table->PrimaryKey()->GetFieldName(i);
    return columns.isEmpty() ? QString() : QStringLiteral(" ORDER BY ") + columns.join(QStringLiteral(", "));
}

// An empty result means rows can be chosen. A key of two fields is refused just as a missing one,
// because a choice is carried as a single value.
QString TQivReferanseTabell::ChooserRefusal(TQivMetaData_Table* ATable)
{
    QIV_ASSERT(ATable != nullptr);
    if (ATable->PrimaryKey()->FieldCount() == 1)
        return QString();
    return QStringLiteral("Det kan ikke velges fra tabellen %1: den har ingen primærnøkkel med nøyaktig ett felt.")
        .arg(ATable->DisplayName());
}

void TQivReferanseTabell::Open()
{
    TL1DebugSection section(QStringLiteral("TfrmReferanseTabellRedigering.InternVisDegMed"));
    TQivMetaData_Table* table = MustGetTable();
    // Roles are enabled before the select, so that the rights they give are in place when the
    // table is read.
    QivEnableRolesForMetaTable(fDBServices, table);
    // The star is qualified with the table name because Oracle does not accept a bare * beside
    // another column such as ROWID.
    ReadRows(TOracleSQL::Own(QStringLiteral("Select ROWID, ") + TableSQLName() + QStringLiteral(".* FROM ") + TableSQLName() +
                             OrderByText()));

    if (TQivMetaData_Field* key = table->FindSinglePrimaryKeyField()) {
        fKeyFieldName = key->FieldName();
    } else {
        // The empty name also switches off the sequence below, since there would be no single
        // field to fill.
        fKeyFieldName.clear();
        DebugWindow()->Warning(QStringLiteral("Tabellen ") + table->TableName() +
                               QStringLiteral(" har ingen 1-felts primærnøkkel. (TfrmReferanseTabellRedigering.InternVisDegMed)"));
    }

    // New rows take their key from the table's sequence (in the table's schema unless named
    // with one).
    fSequenceField.clear();
    // The result has the form field=sequence. Key ID, schema S and sequence SEQ give "ID=S.SEQ",
    // while a sequence already named X.SEQ gives "ID=X.SEQ".
    if (!table->SequenceName().isEmpty() && !fKeyFieldName.isEmpty()) {
        QString sequence = table->SequenceName();
        if (!sequence.contains(QLatin1Char('.'))) {
            if (table->SchemaName().isEmpty())
                QivRaiseInternalError(QStringLiteral("Tabellen: ") + table->TableName() +
                                      QStringLiteral(" mangler skjemanavn i metadatabasen"));
            sequence = table->SchemaName() + QLatin1Char('.') + sequence;
        }
        fSequenceField = fKeyFieldName + QLatin1Char('=') + sequence;
    }
    fDataSet->SequenceFields = fSequenceField.isEmpty() ? QStringList() : QStringList{fSequenceField};

    // The search works on every field of the table, the row's ROWID first; its tree is the
    // whole tree of the table.
    auto builder = std::make_shared<TQivQueryBuilder>(fMetaController->MetaData());
    builder->SetIncludeRootTableRowID(true);
    builder->SetRootTable(table);
    fQueryBuilder = builder;
    fSearchTree = TQivSearchTreeLayout::CreateFullSearchTree(fQueryBuilder->GetRootNode());
}

// An empty statement keeps the one already set, so Undo, Refresh and Merge run the latest query
// again. After a search they therefore show the search's rows, not the whole table.
void TQivReferanseTabell::ReadRows(const TOracleSQL& ASQL)
{
    TQivMetaData_Table* table = MustGetTable();
    fDataSet->Close();
    if (!ASQL.IsEmpty())
        fDataSet->SetSQL(ASQL);
    fDataSet->Open();
    QivSetRequiredFieldsFromMetaData(fDataSet, table);
    const QStringList labels = QivDisplayLabelsFromMetaData(fDataSet, table);
    for (int i = 0; i < fDataSet->FieldCount() && i < labels.size(); ++i)
        fDataSet->Fields(i)->SetDisplayLabel(labels[i]);
    // Sent last, so listeners find the dataset open with its labels and required fields already
    // set.
    Q_EMIT RowsReset();
}

// Builds a query on the builder made by Open and reads its rows into the same dataset. Without an
// inspector no constraints are added and the state is moved on by hand.
void TQivReferanseTabell::Search(const QivRef<IQivQueryInspector>& AInspector)
{
    QIV_ASSERT(fQueryBuilder != nullptr);
    auto layout = std::make_shared<TQivMetaData_FieldLayout>(fMetaController->MetaData());
    layout->SetRootNode(fQueryBuilder->GetRootNode());
    layout->GetFields()->AddAllFieldsOfNode(fQueryBuilder->GetRootNode());
    fQueryBuilder->SetState(qsInitial);
    fQueryBuilder->SetFieldLayout(layout);
    if (AInspector)
        AInspector->BuildConstraints(fQueryBuilder);
    else
        fQueryBuilder->SetState(qsCustomizingQuery);
    // The rows found come in the order the table's rows always come in.
    if (TQivMetaData_Field* order = OrderColumn()) {
        fQueryBuilder->SetOrdering(orFieldName);
        fQueryBuilder->SetOrderByFieldname(order->FieldName());
    } else {
        // Without an ordering column the primary key decides the order; a table lacking both comes
        // unordered.
        fQueryBuilder->SetOrdering(MustGetTable()->HasPrimaryKey() ? orPrimaryKey : orNone);
    }
    const TOracleSQL sql = QivQuerySQL(fQueryBuilder);
    fLastSQL = sql.Text();
    DebugWindow()->Print(QStringLiteral("SQL: ") + fLastSQL);
    ReadRows(sql);
}

// Counts the whole table in the database, not the rows a search has found. The metadata's own
// connection is preferred, with the controller's as the fallback.
QString TQivReferanseTabell::CountText() const
{
    QivRef<IQivDBServices> services = fMetaController->MetaData()->GetDBServices();
    if (!services)
        services = fMetaController->GetDBServices();
    return QStringLiteral("Antall rader i tabellen: ") +
           services->SelectString(QStringLiteral("SELECT COUNT(*) FROM ") + TableSQLName(), QString());
}

bool TQivReferanseTabell::Editable() const
{
    return !fDataSet->ReadOnly;
}

void TQivReferanseTabell::SetEditable(bool AValue)
{
    // An edit under way is posted before the lock is set, so what the user has typed is kept.
    if (!AValue && (fDataSet->State() == dsEdit || fDataSet->State() == dsInsert))
        fDataSet->Post();
    fDataSet->ReadOnly = !AValue;
}

void TQivReferanseTabell::NewRow()
{
    SetEditable(true);
    fDataSet->Append();
}

// The open row must be posted before the commit, or its changes would not be part of it.
void TQivReferanseTabell::Save()
{
    if (fDataSet->State() == dsEdit || fDataSet->State() == dsInsert)
        fDataSet->Post();
    fDBServices->Commit();
}

// The row being edited is cancelled first, then posted but uncommitted changes are rolled back.
// The rows are read again because the dataset would otherwise still show the values rolled back.
void TQivReferanseTabell::Undo()
{
    if (fDataSet->State() == dsEdit || fDataSet->State() == dsInsert)
        fDataSet->Cancel();
    fDBServices->Rollback();
    ReadRows(TOracleSQL());
}

// Posts the open row before reading again, so its values are not lost when the dataset closes.
// Nothing is committed here.
void TQivReferanseTabell::Refresh()
{
    if (fDataSet->State() == dsEdit || fDataSet->State() == dsInsert)
        fDataSet->Post();
    ReadRows(TOracleSQL());
}

bool TQivReferanseTabell::HasPendingChanges() const
{
    return fDBServices->HasPendingChanges(fDataSet, true);
}

// True means the window may close. The open row is posted first so that the pending check counts
// it; with nothing pending there is no question. Yes saves and no undoes, while an EAbort raised
// in the question, the save or the undo gives false and keeps the window open. Other errors pass
// on to the caller.
bool TQivReferanseTabell::CloseQuery()
{
    if (fDataSet->Active() && (fDataSet->State() == dsEdit || fDataSet->State() == dsInsert))
        fDataSet->Post();
    if (!HasPendingChanges())
        return true;
    try {
        if (QivAskYesNoCancel(QivSaveChangesQuestion))
            Save();
        else
            Undo();
    } catch (const EAbort&) {
        return false;
    }
    return true;
}

// Empty fields are left out along with their separator: "A", "" and "5" give "A | 5".
QString TQivReferanseTabell::CurrentRowText() const
{
    QStringList values;
    for (int i = 0; i < fDataSet->FieldCount(); ++i) {
        const QString text = fDataSet->Fields(i)->AsString();
        if (!text.isEmpty())
            values << text;
    }
    return values.join(QStringLiteral(" | "));
}

// Returns true when the row is gone, and false when there was no current row or the user declined.
// The deletion is not committed here.
bool TQivReferanseTabell::DeleteCurrentRow()
{
    // A new row not posted yet is only given up.
    if (fDataSet->State() == dsInsert) {
        fDataSet->Cancel();
        return true;
    }
    // Unposted edits are dropped before the question, so the text shown there holds the row's
    // values from before the edit.
    if (fDataSet->State() == dsEdit)
        fDataSet->Cancel();
    if (fDataSet->RecNo() < 0)
        return false;
    // The answer is compared with 0, the place of QivDeleteButton in the button list; another
    // answer leaves the row alone.
    if (QivMessageBox(QivDeleteRowQuestion.arg(CurrentRowText()), mtConfirmation,
                      {QivDeleteButton, QivButton::Cancel}, 0, 1, QivDeleteRowCaption) != 0)
        return false;
    try {
        fDataSet->Delete();
    } catch (const EOracleError& e) {
        // Missing rights and rows still referred to by child records get an explanation with
        // Oracle's own message below it. Other database errors are rethrown unchanged.
        if (e.ErrorCode() == OraCode::InsufficientPrivileges)
            throw Exception(QivDeleteRefusedText.arg(MustGetTable()->DisplayName()) + QStringLiteral("\n\n") + e.Message());
        if (e.ErrorCode() == OraCode::ChildRecordFound)
            throw Exception(QivDeleteRowInUseText + QStringLiteral("\n\n") + e.Message());
        throw;
    }
    return true;
}

QString TQivReferanseTabell::UseCurrentRowAsDestination()
{
    const QString values = CurrentRowText();
    // The old destination is cleared before the checks, so a failure below leaves none chosen and
    // Merge refuses to start.
    fDestID = QVariant();
    TQivMetaData_Table* table = GetCurrentTable();
    if (!table)
        throw Exception(QStringLiteral("Fant ikke igjen referansetabellen. Denne feilen bør kun hende svært sjelden. "
                                       "Hvis den hender ofte,  ta kontakt med support!"));
    if (!table->HasPrimaryKey())
        QivRaiseInternalError(QStringLiteral("Referansetabellen må ha en primærnøkkel (med nøyaktig ett felt) (i Skjema__tabell)"),
                              QStringLiteral("btnDestinasjonClick"));
    if (table->PrimaryKey()->FieldCount() != 1)
        QivRaiseInternalError(QStringLiteral("Referansetabellen må ha en primærnøkkel med nøyaktig ett felt (i Skjema__tabell)"),
                              QStringLiteral("btnDestinasjonClick"));
    TOracleField* key = fDataSet->FieldByName(table->PrimaryKeyFieldName());
    // A null key leaves the destination unset, although the row's text is still returned.
    fDestID = key->IsNull() ? QVariant() : key->Value();
    return values;
}

// Merges the rows with the given ids into the chosen destination. A missing destination raises
// before the user is asked, and a no returns without touching the database.
void TQivReferanseTabell::Merge(const QStringList& AIds)
{
    if (!fDestID.isValid() || fDestID.isNull() || fDestID.toString().isEmpty())
        throw Exception(QivChooseDestinationFirstText);
    if (!QivAskYesNoCancel(QivConfirmMergeText))
        return;
    TQivMetaData_Table* table = MustGetTable();
    if (!table->HasPrimaryKey())
        throw Exception(QStringLiteral("Tabellen har ingen primærnøkkel. Dette er trolig en intern feil. Kontakt support"));
    if (table->PrimaryKey()->FieldCount() != 1)
        throw Exception(QStringLiteral("Tabellens primærnøkkel må ha nøyaktig ett felt for at denne operasjonen skal virke. "
                                       "Men den har: ") +
                        QString::number(table->PrimaryKey()->FieldCount()) +
                        QStringLiteral(" felter. Dette er trolig en intern feil. Kontakt support"));
    fMetaController->ExecuteMergeEntities(fDBServices, fTableID, AIds, fDestID.toString());
    // Runs the latest query again, so the rows shown reflect the merge.
    ReadRows(TOracleSQL());
}
