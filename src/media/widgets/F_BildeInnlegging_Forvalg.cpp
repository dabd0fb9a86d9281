/*
 * Lets the user narrow a choice through three linked lists: media type, then media card table,
 * then relation. A change in one list refills the next through VisMediakorttyper and
 * VisRelasjoner, and the chain ends in OppdaterOk, which decides whether OK is enabled. The choice
 * itself is not stored in fields; it is read from the current grid rows whenever it is asked for.
 * Callers reach the dialog through a registered request handler, which copies the choice into the
 * request after the dialog is accepted.
 */
#include "media/widgets/F_BildeInnlegging_Forvalg.h"

#include "meta/QIV_MetaData.h"
#include "ui_F_BildeInnlegging_Forvalg.h"

#include <QApplication>
#include <QHeaderView>
#include <QTableWidget>

namespace {

// The request is filled in only after acceptance; on cancel the handler returns false and leaves
// its fields untouched. A table id of 0 gives a null MediakortTable without a lookup in the
// metadata.
const bool registered = QivRegisterForm<TQivMediatypeForvalgRequest>([](TQivMediatypeForvalgRequest& ARequest) {
    TfrmBildeInnlegging_Forvalg form(QApplication::activeWindow(), ARequest.DBServices, ARequest.SamlingsobjektTable);
    if (!QivExecDialog(&form))
        return false;
    ARequest.RelasjonID = form.ValgtRelasjonId();
    ARequest.MediakortTabellId = form.ValgtMediakortTabellId();
    ARequest.MediakortTable =
        form.ValgtMediakortTabellId() > 0
            ? ARequest.SamlingsobjektTable->MetaData()->FindTableByID(form.ValgtMediakortTabellId())
            : nullptr;
    return true;
});

void SettOpp(QTableWidget* AGrid, const QStringList& AHeaders)
{
    AGrid->setColumnCount(int(AHeaders.size()));
    AGrid->setHorizontalHeaderLabels(AHeaders);
    AGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    AGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    AGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    AGrid->verticalHeader()->hide();
    AGrid->horizontalHeader()->setStretchLastSection(true);
}

// Column 0 also keeps its original value under Qt::UserRole, since the cell itself holds just the
// text. Gjeldende reads the id or type name back from there, so the key must come first in
// AValues, and AValues must not be empty.
void SettRad(QTableWidget* AGrid, int ARow, const QVariantList& AValues)
{
    for (int c = 0; c < AValues.size(); ++c)
        AGrid->setItem(ARow, c, new QTableWidgetItem(AValues.at(c).toString()));
    AGrid->item(ARow, 0)->setData(Qt::UserRole, AValues.at(0));
}

// Without a current row, or with an empty first cell, the result is a null QVariant.
// VisMediakorttyper tests for that with isNull(), while the two Valgt methods turn it into 0
// through toInt().
QVariant Gjeldende(const QTableWidget* AGrid)
{
    const int row = AGrid->currentRow();
    return row < 0 || !AGrid->item(row, 0) ? QVariant() : AGrid->item(row, 0)->data(Qt::UserRole);
}

} // namespace

TfrmBildeInnlegging_Forvalg::TfrmBildeInnlegging_Forvalg(QWidget* AParent, const QivRef<IQivDBServices>& i_dbServices,
                                                         TQivMetaData_Table* i_samlingsobjektTable)
    : QDialog(AParent), ui(std::make_unique<Ui::TfrmBildeInnlegging_Forvalg>()),
      fForvalg(i_dbServices, i_samlingsobjektTable ? i_samlingsobjektTable->ID() : 0)
{
    (void)registered;
    QIV_ASSERT(i_samlingsobjektTable != nullptr);
    ui->setupUi(this);
    grdMediaobjekttype = ui->grdMediaobjekttype;
    grdMediakorttype = ui->grdMediakorttype;
    grdRelasjonstype = ui->grdRelasjonstype;
    btnOk = ui->btnOk;
    ui->txtSamlingsobjekttype->setText(i_samlingsobjektTable->DisplayName());
    SettOpp(grdMediaobjekttype, {QStringLiteral("Mediatype")});
    SettOpp(grdMediakorttype, {QStringLiteral("Tabell"), QStringLiteral("Beskrivelse")});
    SettOpp(grdRelasjonstype, {QStringLiteral("Id"), QStringLiteral("Relasjon"), QStringLiteral("Beskrivelse")});

    const QStringList types = fForvalg.Mediaobjekttyper();
    grdMediaobjekttype->setRowCount(int(types.size()));
    for (int i = 0; i < types.size(); ++i)
        SettRad(grdMediaobjekttype, i, {types.at(i)});
    connect(grdMediaobjekttype, &QTableWidget::currentCellChanged, this, [this] { QivRunCommand([this] { VisMediakorttyper(); }); });
    connect(grdMediakorttype, &QTableWidget::currentCellChanged, this, [this] { QivRunCommand([this] { VisRelasjoner(); }); });
    connect(grdRelasjonstype, &QTableWidget::currentCellChanged, this, [this] { OppdaterOk(); });
    connect(btnOk, &QPushButton::clicked, this, [this] {
        // The choice is tested again at the click, with the extra demand of a table id above 0, so
        // accept() does not depend on the button state alone.
        if (ValgtMediakortTabellId() > 0 && TQivMediatypeForvalg::KanVelges(ValgtMediakortTabellId(), ValgtRelasjonId()))
            accept();
    });
    connect(ui->btnAvbryt, &QPushButton::clicked, this, &QDialog::reject);
    if (!types.isEmpty())
        grdMediaobjekttype->setCurrentCell(0, 0);
    // With no media types no row change is signalled, so this direct call is what empties the two
    // lower lists and sets the OK button.
    VisMediakorttyper();
}

TfrmBildeInnlegging_Forvalg::~TfrmBildeInnlegging_Forvalg() = default;

int TfrmBildeInnlegging_Forvalg::ValgtMediakortTabellId() const
{
    return Gjeldende(grdMediakorttype).toInt();
}

int TfrmBildeInnlegging_Forvalg::ValgtRelasjonId() const
{
    return Gjeldende(grdRelasjonstype).toInt();
}

void TfrmBildeInnlegging_Forvalg::VisMediakorttyper()
{
    const QVariant type = Gjeldende(grdMediaobjekttype);
    const auto rows = type.isNull() ? QList<TQivMediatypeForvalg::TMediakorttype>() : fForvalg.Mediakorttyper(type.toString());
    // Changing the row count and the current cell would otherwise signal currentCellChanged and
    // run VisRelasjoner on a half-filled grid. With the signals blocked, the explicit call at the
    // end runs it once, on the finished list.
    const QSignalBlocker block(grdMediakorttype);
    grdMediakorttype->setRowCount(int(rows.size()));
    for (int i = 0; i < rows.size(); ++i)
        SettRad(grdMediakorttype, i, {rows.at(i).TabellId, rows.at(i).BeskrivelseKort});
    grdMediakorttype->setCurrentCell(rows.isEmpty() ? -1 : 0, 0);
    VisRelasjoner();
}

void TfrmBildeInnlegging_Forvalg::VisRelasjoner()
{
    const int tabell = ValgtMediakortTabellId();
    const auto rows = tabell > 0 ? fForvalg.Relasjoner(tabell) : QList<TQivMediatypeForvalg::TRelasjon>();
    const QSignalBlocker block(grdRelasjonstype);
    grdRelasjonstype->setRowCount(int(rows.size()));
    for (int i = 0; i < rows.size(); ++i)
        SettRad(grdRelasjonstype, i, {rows.at(i).RelasjonId, rows.at(i).Navn, rows.at(i).KortBeskrivelse});
    // The first relation is preselected; an empty list gets row -1, which makes ValgtRelasjonId()
    // return 0. The signal is blocked here, so OppdaterOk has to be called by hand below.
    grdRelasjonstype->setCurrentCell(rows.isEmpty() ? -1 : 0, 0);
    grdRelasjonstype->resizeColumnToContents(0);
    grdRelasjonstype->resizeColumnToContents(1);
    OppdaterOk();
}

void TfrmBildeInnlegging_Forvalg::OppdaterOk()
{
    btnOk->setEnabled(TQivMediatypeForvalg::KanVelges(ValgtMediakortTabellId(), ValgtRelasjonId()));
}
