/*
 * Lets the user choose one row in a dataset the caller supplies, and also builds the button bar
 * that other dialogs share. The grid is bound to the caller's own dataset, so only accept or
 * reject has to be returned. Execute() goes through ToparkVelgFraDatasett, and Show() is the
 * handler registered for the request.
 */
#include "topark/widgets/F_VelgFraDatasett.h"

#include "basis/widgets/QIV_InteractionDialogs.h"
#include "forms/widgets/QIV_ExpressGrid.h"
#include "platform/oracle/OracleDataSet.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

// The dialog owns both buttons; they are handed back by reference so that the caller can connect
// more slots, which then run after accept() or reject(). The returned layout has no parent until
// the caller adds it to one.
QHBoxLayout* ToparkOkAvbrytKnapper(QDialog* ADialog, QPushButton*& AOK, QPushButton*& AAvbryt)
{
    auto* bar = new QHBoxLayout;
    bar->addStretch();
    AOK = new QPushButton(QStringLiteral("OK"), ADialog);
    AOK->setObjectName(QStringLiteral("btnOK"));
    AOK->setDefault(true);
    AAvbryt = new QPushButton(QStringLiteral("Avbryt"), ADialog);
    AAvbryt->setObjectName(QStringLiteral("btnAvbryt"));
    bar->addWidget(AOK);
    bar->addWidget(AAvbryt);
    QObject::connect(AOK, &QPushButton::clicked, ADialog, &QDialog::accept);
    QObject::connect(AAvbryt, &QPushButton::clicked, ADialog, &QDialog::reject);
    return bar;
}

TfrmVelgFraDatasett::TfrmVelgFraDatasett(TToparkVelgFraDatasettRequest& ARequest, QWidget* AParent)
    : QDialog(AParent)
{
    setObjectName(QStringLiteral("frmVelgFraDatasett"));
    setWindowTitle(ARequest.Title);
    resize(420, 300);
    auto* layout = new QVBoxLayout(this);
    Grid = new TQivGrid(this);
    Grid->setObjectName(QStringLiteral("cxGrid"));
    Grid->View()->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->SetDataSet(ARequest.DataSet);
    // The columns are made from the dataset, so it has to be set first.
    QivExpressGrid_CreateAllColumns(Grid, false);
    layout->addWidget(Grid);
    layout->addLayout(ToparkOkAvbrytKnapper(this, btnOK, btnAvbryt));
    // Works as a pick because editing is off and the double-click opens no editor.
    connect(Grid->View(), &QTreeView::doubleClicked, this, &QDialog::accept);
}

bool TfrmVelgFraDatasett::Execute(TOracleDataSet* i_dataset, const QString& i_title)
{
    return ToparkVelgFraDatasett(i_dataset, i_title);
}

bool TfrmVelgFraDatasett::Show(TToparkVelgFraDatasettRequest& ARequest)
{
    TfrmVelgFraDatasett form(ARequest, QApplication::activeWindow());
    return QivExecDialog(&form);
}

namespace {
const bool gFormRegistered = QivRegisterForm<TToparkVelgFraDatasettRequest>(
    [](TToparkVelgFraDatasettRequest& ARequest) { return TfrmVelgFraDatasett::Show(ARequest); });
} // namespace
