/*
 * Describes the place register as one constant record of captions, column names and messages, and
 * hands it to the shared register dialog, adding nothing but an object name of its own. VisModalt
 * lends the remembered criteria texts to QivShowRegisterPicker, which fills the dialog from them
 * before it opens and overwrites them after it closes. In between, the id of each row chosen goes
 * to the caller's callback. The four column lists in Register name the same twelve columns, so a
 * change of columns has to be carried through each of them.
 */
#include "viewers/widgets/F_FotoStedVelger.h"

#include "basis/QIV_Interaction.h"

namespace {

const TfrmFotoRegisterVelger::TRegister& Register()
{
    // Built by the lambda on the first call and kept until the program ends, so the reference
    // returned stays valid for dialogs opened later.
    static const TfrmFotoRegisterVelger::TRegister reg = [] {
        TfrmFotoRegisterVelger::TRegister r;
        r.Caption = QStringLiteral("Velg sted");
        r.Hint = QStringLiteral("Dobbelt-klikk på stedet for å legge det til fotokortet!");
        r.Table = QStringLiteral("STED");
        r.Alias = QStringLiteral("STED");
        r.KeyColumn = QStringLiteral("STED_ID");
        r.DatasetName = QStringLiteral("dsetSted");
        r.AddCaption = QStringLiteral("Legg til som nytt sted");
        // Each entry gives the object name of an edit, its label and the column it searches. Edit
        // finds the edits by these object names, so renaming one breaks the code that asks for it.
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
        // Caption first, then column. The order differs from that of the criteria: after KOMMUNE
        // come GAARDSNAVN, GNR and BNR here, but LOKALITET there.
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
        // Places that agree from VERDENSDEL down to KOMMUNE are ordered by GNR and then BNR before
        // LOKALITET counts.
        r.OrderBy = {QStringLiteral("VERDENSDEL"), QStringLiteral("REGION"), QStringLiteral("NASJON"),
                     QStringLiteral("FYLKE"), QStringLiteral("KOMMUNE"), QStringLiteral("GNR"),
                     QStringLiteral("BNR"), QStringLiteral("LOKALITET"), QStringLiteral("ADRESSE"),
                     QStringLiteral("OMRAADE"), QStringLiteral("GAARDSNAVN"), QStringLiteral("PRESTEGJELD")};
        // Starts at NASJON and puts VERDENSDEL and REGION last, so this list can't be matched with
        // Criteria by position.
        r.InsertOrder = {QStringLiteral("NASJON"), QStringLiteral("FYLKE"), QStringLiteral("KOMMUNE"),
                         QStringLiteral("LOKALITET"), QStringLiteral("ADRESSE"), QStringLiteral("OMRAADE"),
                         QStringLiteral("GAARDSNAVN"), QStringLiteral("PRESTEGJELD"), QStringLiteral("GNR"),
                         QStringLiteral("BNR"), QStringLiteral("VERDENSDEL"), QStringLiteral("REGION")};
        r.NoCurrentRowMessage = QStringLiteral("Har ikke et gjeldende sted.");
        // The number of rows takes the place of %1, so 12 hits read "12 steder funnet".
        r.CountText = QStringLiteral("%1 steder funnet");
        r.Sequence = QStringLiteral("STED_ID_SEQ");
        return r;
    }();
    return reg;
}

// What was typed when the picker last closed, for the rest of the run.
QStringList& Feltverdier()
{
    // Empty until the picker has been closed once. The texts carry no column names, just their
    // place in the list.
    static QStringList values;
    return values;
}

} // namespace

TfrmFotoStedVelger::TfrmFotoStedVelger(const QivRef<IQivDBServices>& i_dbServices, TStedTilFotoEvent i_stedTilFoto,
                                       QWidget* i_parent)
    : TfrmFotoRegisterVelger(Register(), i_dbServices, std::move(i_stedTilFoto), i_parent)
{
    setObjectName(QStringLiteral("frmFotoStedVelger"));
}

void TfrmFotoStedVelger::VisModalt(const QivRef<IQivDBServices>& i_dbServices, TStedTilFotoEvent i_stedTilFotoEvent)
{
    // Returns when the dialog has closed; by then the callback may have run several times or not
    // at all.
    QivShowRegisterPicker<TfrmFotoStedVelger>(Feltverdier(), i_dbServices, std::move(i_stedTilFotoEvent));
}
