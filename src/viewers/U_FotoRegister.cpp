/*
 * Two fixed register descriptions drive one search class, so that a register differs from another
 * by data alone. The constructor sets up a read-only dataset with no statement of its own. Sok
 * builds that statement from the criteria and counts the matches, Id turns a row into its key, and
 * LeggTilNy inserts a row under a new sequence number. The criterion texts are tied to the
 * register by position: text number i belongs to Criteria[i], in the search as in the insert. Id
 * reads the rows of the last search, so Sok has to come first.
 */
#include "viewers/U_FotoRegister.h"

#include "basis/QIV_Interaction.h"
#include "platform/oracle/OracleDataSet.h"
#include "platform/oracle/OracleError.h"
#include "platform/oracle/OracleQuery.h"
#include "viewers/L1DOAQueryBuilder.h"

const TQivFotoRegister& QivFotoRegister_Sted()
{
    // Built on the first call and shared from then on, so the reference stays valid for the rest
    // of the run. The lambda lets the register be filled field by field and still be const.
    static const TQivFotoRegister reg = [] {
        TQivFotoRegister r;
        r.Caption = QStringLiteral("Velg sted");
        r.ObjectName = QStringLiteral("frmFotoStedVelger");
        r.Hint = QStringLiteral("Dobbelt-klikk på stedet for å legge det til fotokortet!");
        r.Table = QStringLiteral("STED");
        r.Alias = QStringLiteral("STED");
        r.KeyColumn = QStringLiteral("STED_ID");
        r.DatasetName = QStringLiteral("dsetSted");
        r.AddCaption = QStringLiteral("Legg til som nytt sted");
        // The position here is the index into the texts that callers pass: text 2 is NASJON and
        // text 5 is LOKALITET. Moving an entry changes the meaning of any text list kept by
        // position.
        r.Criteria = {{QStringLiteral("txtVerdensdel"), QStringLiteral("Verdensdel"), QStringLiteral("VERDENSDEL")},
                      {QStringLiteral("txtRegion"), QStringLiteral("Region"), QStringLiteral("REGION")},
                      {QStringLiteral("txtNasjon"), QStringLiteral("Nasjon"), QStringLiteral("NASJON")},
                      {QStringLiteral("txtFylke"), QStringLiteral("Fylke"), QStringLiteral("FYLKE")},
                      {QStringLiteral("txtKommune"), QStringLiteral("Kommune"), QStringLiteral("KOMMUNE")},
                      {QStringLiteral("txtLokalitet"), QStringLiteral("Lokalitet"), QStringLiteral("LOKALITET")},
                      {QStringLiteral("txtStedsAdresse"), QStringLiteral("Adresse"), QStringLiteral("ADRESSE")},
                      {QStringLiteral("txtOmraade"), QStringLiteral("Område"), QStringLiteral("OMRAADE")},
                      {QStringLiteral("txtGaardsnavn"), QStringLiteral("Gårdsnavn"), QStringLiteral("GAARDSNAVN")},
                      {QStringLiteral("txtPrestegjeld"), QStringLiteral("Prestegjeld"), QStringLiteral("PRESTEGJELD")},
                      {QStringLiteral("txtGNr"), QStringLiteral("Gårdsnr"), QStringLiteral("GNR")},
                      {QStringLiteral("txtBNr"), QStringLiteral("Bruksnr"), QStringLiteral("BNR")}};
        r.GridColumns = {{QStringLiteral("Verdensdel"), QStringLiteral("VERDENSDEL")},
                         {QStringLiteral("Region"), QStringLiteral("REGION")},
                         {QStringLiteral("Nasjon"), QStringLiteral("NASJON")},
                         {QStringLiteral("Fylke"), QStringLiteral("FYLKE")},
                         {QStringLiteral("Kommune"), QStringLiteral("KOMMUNE")},
                         {QStringLiteral("Gårdsnavn"), QStringLiteral("GAARDSNAVN")},
                         {QStringLiteral("G.Nr"), QStringLiteral("GNR")},
                         {QStringLiteral("B.Nr"), QStringLiteral("BNR")},
                         {QStringLiteral("Lokalitet"), QStringLiteral("LOKALITET")},
                         {QStringLiteral("Område"), QStringLiteral("OMRAADE")},
                         {QStringLiteral("Prestegjeld"), QStringLiteral("PRESTEGJELD")},
                         {QStringLiteral("Adresse"), QStringLiteral("ADRESSE")}};
        r.OrderBy = {QStringLiteral("VERDENSDEL"), QStringLiteral("REGION"), QStringLiteral("NASJON"),
                     QStringLiteral("FYLKE"), QStringLiteral("KOMMUNE"), QStringLiteral("GNR"),
                     QStringLiteral("BNR"), QStringLiteral("LOKALITET"), QStringLiteral("ADRESSE"),
                     QStringLiteral("OMRAADE"), QStringLiteral("GAARDSNAVN"), QStringLiteral("PRESTEGJELD")};
        // The order differs from that of the criteria, which is harmless because LeggTilNy looks
        // each column up by name. A column listed here without a criterion would get no text and
        // be left out of the insert.
        r.InsertOrder = {QStringLiteral("NASJON"), QStringLiteral("FYLKE"), QStringLiteral("KOMMUNE"),
                         QStringLiteral("LOKALITET"), QStringLiteral("ADRESSE"), QStringLiteral("OMRAADE"),
                         QStringLiteral("GAARDSNAVN"), QStringLiteral("PRESTEGJELD"), QStringLiteral("GNR"),
                         QStringLiteral("BNR"), QStringLiteral("VERDENSDEL"), QStringLiteral("REGION")};
        // RightsMessage stays empty for this register, so database errors reach the caller
        // unchanged.
        r.NoCurrentRowMessage = QStringLiteral("Har ikke et gjeldende sted.");
        r.CountText = QStringLiteral("%1 steder funnet");
        r.Sequence = QStringLiteral("STED_ID_SEQ");
        return r;
    }();
    return reg;
}

const TQivFotoRegister& QivFotoRegister_Folkegruppe()
{
    static const TQivFotoRegister reg = [] {
        TQivFotoRegister r;
        r.Caption = QStringLiteral("Velg folkegruppe");
        r.ObjectName = QStringLiteral("frmFotoFolkegruppeVelger");
        r.Hint = QStringLiteral("Dobbelt-klikk på folkegruppa for å legge det til fotokortet!");
        // The table name carries its schema, so the alias is given apart from it: the filters and
        // the sorting name their columns by the alias.
        r.Table = QStringLiteral("QIV_FELLES.FOLKEGRUPPE");
        r.Alias = QStringLiteral("FOLKEGRUPPE");
        r.KeyColumn = QStringLiteral("FOLKEGRUPPE_ID");
        r.DatasetName = QStringLiteral("dsetFolkegruppe");
        r.AddCaption = QStringLiteral("Legg til som ny folkegruppe");
        r.Criteria = {{QStringLiteral("txtNavn"), QStringLiteral("Navn (på folkegruppe)"), QStringLiteral("NAVN")},
                      {QStringLiteral("txtOWC"), QStringLiteral("OWC kode"), QStringLiteral("OWC")}};
        r.GridColumns = {{QStringLiteral("Navn"), QStringLiteral("NAVN")}, {QStringLiteral("OWC"), QStringLiteral("OWC")}};
        r.OrderBy = {QStringLiteral("NAVN"), QStringLiteral("OWC")};
        r.InsertOrder = {QStringLiteral("NAVN"), QStringLiteral("OWC")};
        r.NoCurrentRowMessage = QStringLiteral("Har ikke en gjeldende folkegruppe.");
        r.CountText = QStringLiteral("%1 folkegrupper funnet");
        r.Sequence = QStringLiteral("QIV_FELLES.FOLKEGRUPPE_SEQ");
        // A text here is what makes WithRightsMessage reword an error.
        r.RightsMessage = QStringLiteral(
            "Du har sannsynligvis ikke fått tildelt rettighet til å opprette nye folkgrupper. Kontakt din lokale guru om "
            "du behøver dette. :) ");
        return r;
    }();
    return reg;
}

TQivFotoRegisterSok::TQivFotoRegisterSok(QObject* AOwner, const TQivFotoRegister& ARegister,
                                         const QivRef<IQivDBServices>& AServices)
    : QObject(AOwner), fRegister(ARegister), fServices(AServices)
{
    // Checked before the connection is assigned through it below.
    QIV_ASSERT(fServices != nullptr);
    // The statement is made by each search.
    TQivDatasetDecl rader;
    rader.Name = fRegister.DatasetName;
    rader.Key = fRegister.KeyColumn;
    rader.ReadOnly = true;
    // The kit is made with this object as its owner, and fDataset is only a pointer to the dataset
    // the kit holds under DatasetName.
    fKit = new TQivDatasetKit(this, {rader});
    fDataset = fKit->DataSet(rader.Name);
    fServices->AssignConnectionToAll(fKit);
}

TQivFotoRegisterSok::~TQivFotoRegisterSok() = default;

// Puts a new statement on the dataset and then asks for the number of rows with a query of its
// own. Both come from the same builder, so the count follows the same filters as the rows.
int TQivFotoRegisterSok::Sok(const QStringList& ATekster)
{
    // A fresh assembler for each search.
    TDOAQueryBuilder builder;
    builder.CreateBasisAlias(fRegister.Alias, fRegister.Table);
    // value(i) gives an empty string past the end of the list, so a list shorter than the criteria
    // acts as if the rest were left blank.
    for (int i = 0; i < fRegister.Criteria.size(); ++i)
        builder.AddFilterExpression_Like(fRegister.Criteria[i].Column, ATekster.value(i), fRegister.Alias);
    for (const QString& column : fRegister.OrderBy)
        builder.AddOrderBy(column, fRegister.Alias, true);
    builder.AssignToQuery(fDataset);
    // A separate query keeps the dataset's own statement and rows untouched by the count. It needs
    // its own connection and the builder's binds, since the filter values are not part of the SQL
    // text.
    TOracleQuery count;
    fServices->AssignConnectionTo(&count);
    count.SetSQL(builder.SQLRowCountQuery());
    builder.DeclareBindsOn(count);
    count.Execute();
    return int(count.FieldAsInteger(0));
}

int TQivFotoRegisterSok::Id(int ARad)
{
    // Moves the dataset's current record as a side effect. The picker passes the row index of its
    // grid, which counts from 0.
    fDataset->SetRecNo(ARad);
    return int(fDataset->FieldByName(fRegister.KeyColumn)->AsInteger());
}

// Runs the step once and lets its errors through, changing the text of two of them when the
// register has a text for it.
void TQivFotoRegisterSok::WithRightsMessage(const std::function<void()>& AStep) const
{
    try {
        AStep();
    } catch (const EOracleError& e) {
        // ORA-00942 is a table or view that does not exist for this user, ORA-01031 is
        // insufficient privileges. The code and the SQL state are carried over, so a caller can
        // still tell the errors apart.
        if (!fRegister.RightsMessage.isEmpty() && (e.ErrorCode() == 942 || e.ErrorCode() == 1031))
            throw EOracleError(e.ErrorCode(), fRegister.RightsMessage, e.SqlState());
        throw;
    }
}

// Takes the id first, then builds the column list and the bind list side by side, so that they
// keep the same length and order. With the texts "Samer" and "" the people-group register gives
// INSERT INTO QIV_FELLES.FOLKEGRUPPE(FOLKEGRUPPE_ID, NAVN) VALUES (:FOLKEGRUPPE_ID, :NAVN).
int TQivFotoRegisterSok::LeggTilNy(const QStringList& ATekster)
{
    // Sequences are reached through the Oracle services, so any other kind of database service
    // stops at the assertion.
    QivRef<IQivOracleDBServices> oracle = Supports<IQivOracleDBServices>(fServices);
    QIV_ASSERT(oracle != nullptr);
    int id = 0;
    // Oracle does not take a sequence number back on rollback, so a failed insert leaves a gap in
    // the ids.
    WithRightsMessage([&] { id = oracle->GetNextSequenceValue(fRegister.Sequence); });
    QIV_ASSERT(id > 0);
    // Each value is bound to a variable named as its column: the id as a whole number, the texts
    // as strings.
    TOracleQuery insert;
    fServices->AssignConnectionTo(&insert);
    QString columns = fRegister.KeyColumn;
    QString values = u':' + fRegister.KeyColumn;
    insert.DeclareVariable(fRegister.KeyColumn, otInteger);
    insert.SetVariable(fRegister.KeyColumn, id);
    for (const QString& column : fRegister.InsertOrder) {
        QString text;
        // Finds the text by column name, as the two orders differ: NASJON is first in the insert
        // order but third among the criteria.
        for (int i = 0; i < fRegister.Criteria.size(); ++i)
            if (fRegister.Criteria[i].Column == column)
                text = ATekster.value(i).trimmed();
        // Texts are trimmed first, so one of blanks alone counts as empty. The column is then not
        // named at all, and the database gives it its default or null.
        if (text.isEmpty())
            continue;
        columns += QStringLiteral(", ") + column;
        values += QStringLiteral(", :") + column;
        // Only names from the register go into the SQL text. What the user typed travels as a
        // bound value, so quotes in it need no escaping.
        insert.DeclareVariable(column, otString);
        insert.SetVariable(column, text);
    }
    insert.SetSQL(QStringLiteral("INSERT INTO ") + fRegister.Table + u'(' + columns + QStringLiteral(") VALUES (") + values + u')');
    const IQivWait wait = QivWaitManager()->Wait();
    // The insert needs rights of its own, apart from those to the sequence, so it is wrapped as
    // well.
    WithRightsMessage([&] { insert.Execute(); });
    return id;
}
