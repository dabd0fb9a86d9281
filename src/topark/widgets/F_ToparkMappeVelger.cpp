/*
 * Runs the folder picker as a modal dialog over the dataset of a TToparkMappeVelger and sends each
 * add command back to that object. Execute() passes its arguments to ToparkMappeVelgerExecute,
 * while Show() is the handler registered for the request type and builds the dialog from a
 * request. The form holds the picker by reference only, so the picker must outlive it.
 */
#include "topark/widgets/F_ToparkMappeVelger.h"

#include "basis/widgets/QIV_InteractionDialogs.h"
#include "forms/widgets/QIV_ExpressGrid.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QTreeView>
#include <QVBoxLayout>

TfrmToparkMappeVelger::TfrmToparkMappeVelger(TToparkMappeVelger& AVelger, QWidget* AParent)
    : QDialog(AParent), fVelger(AVelger)
{
    setObjectName(QStringLiteral("frmToparkMappeVelger"));
    setWindowTitle(ToparkMappeVelgerCaption);
    resize(360, 420);
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    btnLeggTil = new QPushButton(QStringLiteral("Legg til markert mappe"), this);
    btnLeggTil->setObjectName(QStringLiteral("btnLeggTil"));
    btnLeggTil->setDefault(true);
    bar->addWidget(btnLeggTil);
    bar->addStretch();
    layout->addLayout(bar);
    Grid = new TQivGrid(this);
    Grid->setObjectName(QStringLiteral("cxGrid"));
    // With editing off, a double-click opens no cell editor and is left to the add command below.
    Grid->View()->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->SetDataSet(AVelger.dsetMappe());
    Grid->AddColumn({QStringLiteral("NAVN"), QStringLiteral("Særmappe"), 300});
    Grid->ColumnsChanged();
    Grid->SetIncrementalSearch(true);
    QivExpressGrid_EnableSortGroupMode(Grid);
    layout->addWidget(Grid);
    // Neither this button nor the double-click calls accept(), so adding a folder does not end
    // QivExecDialog().
    connect(btnLeggTil, &QPushButton::clicked, this, [this] { QivRunCommand([this] { fVelger.LeggTilMarkertMappe(); }); });
    connect(Grid->View(), &QTreeView::doubleClicked, this,
            [this] { QivRunCommand([this] { fVelger.LeggTilMarkertMappe(); }); });
    // Half the dialog's size is subtracted from the screen's middle: a 1920 x 1040 area gives
    // 959,519 minus 179,209, so the corner lands at 780,310.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TfrmToparkMappeVelger::Execute(const QivRef<IQivDBServices>& i_dbServices, IMappeVelgerKlient* i_klient)
{
    ToparkMappeVelgerExecute(i_dbServices, i_klient);
}

bool TfrmToparkMappeVelger::Show(TToparkMappeVelgerRequest& ARequest)
{
    QIV_ASSERT(ARequest.Velger != nullptr);
    TfrmToparkMappeVelger form(*ARequest.Velger, QApplication::activeWindow());
    return QivExecDialog(&form);
}

namespace {
const bool gFormRegistered = QivRegisterForm<TToparkMappeVelgerRequest>(
    [](TToparkMappeVelgerRequest& ARequest) { return TfrmToparkMappeVelger::Show(ARequest); });
} // namespace
