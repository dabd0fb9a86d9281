/*
 * Lists the places held by a TToparkStedVelger, for one municipality or without that limit, and
 * refreshes when the picker reports a change. The state lives in the picker: clicks only send it
 * commands, and Vis() reads the check mark, municipality name and dataset back from it. OnEndret
 * closes that loop; the constructor installs it and Show() clears it after the dialog has ended.
 */
#include "topark/widgets/F_ToparkStedvelger.h"

#include "basis/widgets/QIV_InteractionDialogs.h"
#include "forms/widgets/QIV_ExpressGrid.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QTreeView>
#include <QVBoxLayout>

TfrmToparkStedVelger::TfrmToparkStedVelger(TToparkStedVelger& AVelger, QWidget* AParent)
    : QDialog(AParent), fVelger(AVelger)
{
    setObjectName(QStringLiteral("frmToparkStedVelger"));
    setWindowTitle(ToparkStedVelgerCaption);
    resize(720, 460);
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    btnLeggTil = new QPushButton(QStringLiteral("Legg til markert sted"), this);
    btnLeggTil->setObjectName(QStringLiteral("btnLeggTil"));
    btnLeggTil->setDefault(true);
    chkBegrensTilKommune = new QCheckBox(QStringLiteral("Begrens til kommune"), this);
    chkBegrensTilKommune->setObjectName(QStringLiteral("chkBegrensTilKommune"));
    txtKommune = new QLineEdit(this);
    txtKommune->setObjectName(QStringLiteral("txtKommune"));
    txtKommune->setReadOnly(true);
    btnHentGjeldendeKommune = new QPushButton(QStringLiteral("Hent gjeldende"), this);
    btnHentGjeldendeKommune->setObjectName(QStringLiteral("btnHentGjeldendeKommune"));
    btnHentGjeldendeKommune->setVisible(false);
    bar->addWidget(btnLeggTil);
    bar->addWidget(chkBegrensTilKommune);
    bar->addWidget(txtKommune);
    bar->addWidget(btnHentGjeldendeKommune);
    bar->addStretch();
    layout->addLayout(bar);
    Grid = new TQivGrid(this);
    Grid->setObjectName(QStringLiteral("cxGrid"));
    Grid->View()->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->SetIncrementalSearch(true);
    layout->addWidget(Grid);
    // Vis() touches the check box, the name field and the grid, so it can first run when all of
    // them exist.
    Vis();
    fVelger.OnEndret = [this] { Vis(); };
    connect(btnLeggTil, &QPushButton::clicked, this, [this] { QivRunCommand([this] { fVelger.LeggTilMarkertSted(); }); });
    connect(Grid->View(), &QTreeView::doubleClicked, this,
            [this] { QivRunCommand([this] { fVelger.LeggTilMarkertSted(); }); });
    // clicked comes from the user's own click and, unlike toggled, not from setChecked(), so Vis()
    // cannot start this command again. Focus then returns to the grid, where typing searches, but
    // only once the dialog is on screen.
    connect(chkBegrensTilKommune, &QCheckBox::clicked, this, [this](bool AChecked) {
        QivRunCommand([this, AChecked] { fVelger.BegrensTilKommuneKlikket(AChecked); });
        if (isVisible())
            Grid->setFocus();
    });
    connect(btnHentGjeldendeKommune, &QPushButton::clicked, this, [] {
        QivRunCommand([] { QivRaiseNotImplemented(QStringLiteral("TfrmStedVelger.btnHentGjeldendeKommuneClick")); });
    });
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

// Takes everything from the picker and keeps nothing of its own, so it can run after any change,
// however small.
void TfrmToparkStedVelger::Vis()
{
    {
        // setChecked() emits toggled when the state changes; it is blocked here because this only
        // mirrors the picker and is no choice by the user.
        const QSignalBlocker block(chkBegrensTilKommune);
        chkBegrensTilKommune->setChecked(fVelger.Begrenset());
    }
    txtKommune->setText(fVelger.KommuneNavn());
    // The grid is rebound only when the picker has switched to another dataset; other changes
    // leave its rows and columns alone.
    if (Grid->DataSet() != fVelger.Vist()) {
        Grid->SetDataSet(fVelger.Vist());
        // Columns are added only while the grid has none, so switching datasets does not add them
        // twice. The datasets the picker switches between are therefore shown through the same six
        // fields.
        if (Grid->ColumnCount() == 0) {
            const QList<QPair<QString, QString>> columns{
                {QStringLiteral("GNAVN"), QStringLiteral("Gårdsnavn")}, {QStringLiteral("GNR"), QStringLiteral("GNr")},
                {QStringLiteral("BRUKSNR"), QStringLiteral("Bruksnr")}, {QStringLiteral("BRUKSNAVN"), QStringLiteral("Bruksnavn")},
                {QStringLiteral("FESTENR"), QStringLiteral("Festenr")}, {QStringLiteral("KOMMUNENAVN"), QStringLiteral("Kommune")}};
            // The farm name gets 160 and the other five 90 each, 610 in all, which fits the
            // dialog's width of 720.
            for (const auto& [field, caption] : columns)
                Grid->AddColumn({field, caption, field == QStringLiteral("GNAVN") ? 160 : 90});
        }
        Grid->ColumnsChanged();
    }
    // One municipality's farms are few: all of them, so that they can be sorted and grouped.
    if (fVelger.Begrenset())
        QivExpressGrid_EnableSortGroupMode(Grid);
    else
        QivExpressGrid_SetSortGroupMode(Grid, false);
}

void TfrmToparkStedVelger::Execute(int i_kommuneID, const QivRef<IQivDBServices>& i_dbServices,
                                   IStedVelgerKlient* i_klient)
{
    ToparkStedVelgerExecute(i_kommuneID, i_dbServices, i_klient);
}

bool TfrmToparkStedVelger::Show(TToparkStedVelgerRequest& ARequest)
{
    QIV_ASSERT(ARequest.Velger != nullptr);
    TfrmToparkStedVelger form(*ARequest.Velger, QApplication::activeWindow());
    const bool accepted = QivExecDialog(&form);
    // The callback captures the form, which is destroyed on return, while the picker lives on;
    // left in place, the next change would call into a dead object.
    ARequest.Velger->OnEndret = nullptr;
    return accepted;
}

namespace {
const bool gFormRegistered = QivRegisterForm<TToparkStedVelgerRequest>(
    [](TToparkStedVelgerRequest& ARequest) { return TfrmToparkStedVelger::Show(ARequest); });
} // namespace
