/*
 * Supplies the people-group register and a remembered list of field values to the general register
 * picker, which does the searching, choosing and adding. VisModalt is the way in: it passes the
 * list, the services and the caller's callback on to the shared display routine.
 */
#include "viewers/widgets/F_FotoFolkegruppeVelger.h"

#include "basis/QIV_Interaction.h"

namespace {

const TfrmFotoRegisterVelger::TRegister& Register()
{
    // Filled once on first use; the picker gets a reference to this one object.
    static const TfrmFotoRegisterVelger::TRegister reg = [] {
        TfrmFotoRegisterVelger::TRegister r;
        r.Caption = QStringLiteral("Velg folkegruppe");
        r.Hint = QStringLiteral("Dobbelt-klikk på folkegruppa for å legge det til fotokortet!");
        r.Table = QStringLiteral("QIV_FELLES.FOLKEGRUPPE");
        r.Alias = QStringLiteral("FOLKEGRUPPE");
        r.KeyColumn = QStringLiteral("FOLKEGRUPPE_ID");
        r.DatasetName = QStringLiteral("dsetFolkegruppe");
        r.AddCaption = QStringLiteral("Legg til som ny folkegruppe");
        // The order decides both the order of the edits and which text belongs to which column:
        // text 0 is NAVN, text 1 is OWC.
        r.Criteria = {{QStringLiteral("txtNavn"), QStringLiteral("Navn (på folkegruppe)"), QStringLiteral("NAVN")},
                      {QStringLiteral("txtOWC"), QStringLiteral("OWC kode"), QStringLiteral("OWC")}};
        r.GridColumns = {{QStringLiteral("Navn"), QStringLiteral("NAVN")}, {QStringLiteral("OWC"), QStringLiteral("OWC")}};
        r.OrderBy = {QStringLiteral("NAVN"), QStringLiteral("OWC")};
        r.InsertOrder = {QStringLiteral("NAVN"), QStringLiteral("OWC")};
        r.NoCurrentRowMessage = QStringLiteral("Har ikke en gjeldende folkegruppe.");
        r.CountText = QStringLiteral("%1 folkegrupper funnet");
        r.Sequence = QStringLiteral("QIV_FELLES.FOLKEGRUPPE_SEQ");
        r.RightsMessage = QStringLiteral(
            "Du har sannsynligvis ikke fått tildelt rettighet til å opprette nye folkgrupper. Kontakt din lokale guru om "
            "du behøver dette. :) ");
        return r;
    }();
    return reg;
}

// One list for the whole run, empty at the start. It is returned by reference, so a change made
// through it is still there the next time the picker is shown. A function-local static is created
// on first use and does not depend on the order in which other globals start up.
QStringList& Feltverdier()
{
    static QStringList values;
    return values;
}

} // namespace

TfrmFotoFolkegruppeVelger::TfrmFotoFolkegruppeVelger(const QivRef<IQivDBServices>& i_dbServices,
                                                     TFolkegruppeTilFotoEvent i_folkegruppeTilFoto, QWidget* i_parent)
    : TfrmFotoRegisterVelger(Register(), i_dbServices, std::move(i_folkegruppeTilFoto), i_parent)
{
    // The register above leaves ObjectName unset, so the form gets its name here, after the base
    // constructor has run.
    setObjectName(QStringLiteral("frmFotoFolkegruppeVelger"));
}

void TfrmFotoFolkegruppeVelger::VisModalt(const QivRef<IQivDBServices>& i_dbServices,
                                          TFolkegruppeTilFotoEvent i_folkegruppeTilFotoEvent)
{
    QivShowRegisterPicker<TfrmFotoFolkegruppeVelger>(Feltverdier(), i_dbServices, std::move(i_folkegruppeTilFotoEvent));
}
