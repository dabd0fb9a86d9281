#pragma once
// What the reference-table editor does, without its window: the rows of one metadata table in a
// dataset (with their ROWID, required flags and labels from the metadata, new keys from the
// table's sequence), search through the query builder, counting, editing on the editor's own
// session with save and undo, and the merge of duplicate rows into one.
#include "basis/QIV_DOABasis.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

class IQivQueryBuilder;
class IQivQueryInspector;
class IQivSearchTreeLayout;
class TOracleDataSet;
class TQIV_MetaController;
class TQivMetaData_Field;
class TQivMetaData_Table;

inline const QString QivSaveChangesQuestion = QStringLiteral("Lagre endringer?");
inline const QString QivChooseDestinationFirstText = QStringLiteral("Du må først velge destinasjon!");
// Deleting a row: the question names the row by its values; the deletion waits, like any
// change, for "Lagre" (and "Angre" brings the row back).
inline const QString QivDeleteRowQuestion =
    QStringLiteral("Vil du slette raden «%1»?\n\nSlettingen lagres med «Lagre», og «Angre» henter raden tilbake.");
inline const QString QivDeleteRowCaption = QStringLiteral("Slett rad");
inline const QString QivDeleteButton = QStringLiteral("&Slett");
// The server refused the deletion (the user lacks the right); the server's own text follows.
inline const QString QivDeleteRefusedText = QStringLiteral("Du har ikke rett til å slette rader i «%1».");
// Other rows point at it: the merge on the page "Normalisering" moves them to another row.
inline const QString QivDeleteRowInUseText =
    QStringLiteral("Raden brukes av andre data og kan ikke slettes. Slå den heller sammen med en annen rad under «Normalisering».");
inline const QString QivConfirmMergeText =
    QStringLiteral("Er du sikker på at du ønsker å slå sammen disse?\r\n\r\n(Dette er en temmelig drastisk operasjon!)");

class TQivReferanseTabell : public QObject {
    Q_OBJECT
public:
    // The editor of the table on the services' session (its own: the editor saves and undoes on
    // it). The dataset gets the session; nothing is read yet.
    TQivReferanseTabell(TQIV_MetaController* AMetaController, TQivMetaData_Table* ATable,
                        const QivRef<IQivDBServices>& ADBServices, QObject* AOwner = nullptr);
    ~TQivReferanseTabell() override;

    // Reads every row of the table with its ROWID, sets required flags and labels from the
    // metadata, the key field and the sequence of new keys, and makes the query builder.
    void Open();

    TOracleDataSet* DataSet() const { return fDataSet; }
    QivRef<IQivDBServices> DBServices() const { return fDBServices; }
    TQIV_MetaController* MetaController() const { return fMetaController; }
    int TableID() const { return fTableID; }
    // The table by its id in the metadata; null when it is gone.
    TQivMetaData_Table* GetCurrentTable() const;
    // The same, or the internal error "Fant ikke tabell med id: ".
    TQivMetaData_Table* MustGetTable() const;
    // The name the statements use: with the schema when the table has one.
    QString TableSQLName() const;
    // The order the rows come in, so that a saved row stays where it stood: " ORDER BY " the
    // table's order column (REKKEFOLGE, SORTERINGSNR or SORTERING) where it has one, then its
    // key fields; empty for a table with neither.
    QString OrderByText() const;
    // The table's order column; null when it has none.
    TQivMetaData_Field* OrderColumn() const;
    // The one field of the primary key; empty when the key has another number of fields.
    QString KeyFieldName() const { return fKeyFieldName; }
    // "FIELD=SCHEMA.SEQUENCE" of new rows; empty without a sequence.
    QString SequenceField() const { return fSequenceField; }

    // Search: every field of the table, each row with its ROWID first, under the constraints the
    // inspector builds from its rows (a value it refuses stops the search, and the rows shown
    // stay). No inspector: every row.
    QivRef<IQivQueryBuilder> QueryBuilder() const { return fQueryBuilder; }
    // The whole search tree of the table, as the inspector shows it.
    QivRef<IQivSearchTreeLayout> SearchTree() const { return fSearchTree; }
    void Search(const QivRef<IQivQueryInspector>& AInspector);
    QString LastSQL() const { return fLastSQL; }

    // "Antall rader i tabellen: " and the count (read on the metadata's session).
    QString CountText() const;

    // Editing: the dataset is read-only unless editing is allowed.
    bool Editable() const;
    void SetEditable(bool AValue);
    // A new row at the end (editing on), its key from the sequence.
    void NewRow();
    // Posts the row being edited and commits the session.
    void Save();
    // Rolls the session back and reads the rows again.
    void Undo();
    // Reads the rows again (the changes not saved yet stay, as the session sees them).
    void Refresh();
    bool HasPendingChanges() const;
    // Deletes the current row after the question; False when the user kept it. A refusal of the
    // server leaves the row (and every other change) as it was.
    bool DeleteCurrentRow();
    // The current row as the user knows it: its non-empty values joined by " | ".
    QString CurrentRowText() const;
    // Closing: posts the row being edited; with changes pending asks "Lagre endringer?" (Yes
    // saves, No undoes, Cancel keeps the editor open: False).
    bool CloseQuery();

    // The merge destination: the current row. Answers the text that shows it (its non-empty
    // values joined by " | ").
    QString UseCurrentRowAsDestination();
    QVariant DestinationID() const { return fDestID; }
    // Merges the rows (their key values, as the grid gives them) into the destination, after
    // the question; No leaves everything, Cancel aborts silently. The rows are read again.
    void Merge(const QStringList& AIds);

    // Why a table cannot be chosen from (no primary key of exactly one field); empty when it can.
    static QString ChooserRefusal(TQivMetaData_Table* ATable);

Q_SIGNALS:
    // The rows were read again (search, undo, merge).
    void RowsReset();

private:
    // Opens the dataset on the statement with its rule (empty: on the statement it has).
    void ReadRows(const TOracleSQL& ASQL);

    QVariant fDestID;
    int fTableID = 0;
    TQIV_MetaController* fMetaController;
    QivRef<IQivDBServices> fDBServices;
    TOracleDataSet* fDataSet = nullptr;
    QivRef<IQivQueryBuilder> fQueryBuilder;
    QivRef<IQivSearchTreeLayout> fSearchTree;
    QString fKeyFieldName;
    QString fSequenceField;
    QString fLastSQL;
};
