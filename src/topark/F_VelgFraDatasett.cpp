/*
 * Shows a dataset in a modal grid dialog and tells whether the user accepted it. Execute passes
 * dataset and title to ToparkVelgFraDatasett; the handler registered at the end answers a request
 * of that type through Show, which builds the form and runs it.
 */
#include "topark/F_VelgFraDatasett.h"

#include "basis/QIV_InteractionDialogs.h"
#include "forms/QIV_ExpressGrid.h"
#include "platform/oracle/OracleDataSet.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

TfrmVelgFraDatasett::TfrmVelgFraDatasett(TToparkVelgFraDatasettRequest& ARequest, QWidget* AParent)
    : QDialog(AParent)
{
    setObjectName(QStringLiteral("frmVelgFraDatasett"));
    setWindowTitle(ARequest.Title);
    resize(420, 300);
    auto* layout = new QVBoxLayout(this);
    Grid = new TQivGrid(this);
    Grid->setObjectName(QStringLiteral("cxGrid"));
    // With editing off, a double click on a row can mean OK, as connected below.
    Grid->View()->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->SetDataSet(ARequest.DataSet);
    QivExpressGrid_CreateAllColumns(Grid, false);
    layout->addWidget(Grid);
    auto* bar = new QHBoxLayout;
    bar->addStretch();
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnAvbryt = new QPushButton(QStringLiteral("Avbryt"), this);
    btnAvbryt->setObjectName(QStringLiteral("btnAvbryt"));
    bar->addWidget(btnOK);
    bar->addWidget(btnAvbryt);
    layout->addLayout(bar);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnAvbryt, &QPushButton::clicked, this, &QDialog::reject);
    connect(Grid->View(), &QTreeView::doubleClicked, this, &QDialog::accept);
}

bool TfrmVelgFraDatasett::Execute(TOracleDataSet* i_dataset, const QString& i_title)
{
    return ToparkVelgFraDatasett(i_dataset, i_title);
}

bool TfrmVelgFraDatasett::Show(TToparkVelgFraDatasettRequest& ARequest)
{
    // The form lives on the stack and is gone when Show returns; without an active window it has
    // no parent.
    TfrmVelgFraDatasett form(ARequest, QApplication::activeWindow());
    return QivExecDialog(&form);
}

namespace {
// Initialising this constant does the registration before any request is made, so no other code
// has to call it.
const bool gFormRegistered = QivRegisterForm<TToparkVelgFraDatasettRequest>(
    [](TToparkVelgFraDatasettRequest& ARequest) { return TfrmVelgFraDatasett::Show(ARequest); });
} // namespace
