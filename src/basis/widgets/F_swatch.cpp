/*
 * Shows the figures of a stop watch as a table in a dialog. The constructor builds the grid and
 * the Close button, then copies one row of text per watch, so the window shows the state at its
 * creation and does not follow watches that run on. Show makes such a window for its own stop
 * watch and runs it through the user interaction.
 */
#include "basis/widgets/F_swatch.h"
#include "basis/L1StopWatch.h"
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

TfrmStopWatch::TfrmStopWatch(TL1StopWatch* AStopWatch, QWidget* AParent) : QDialog(AParent)
{
    setObjectName(QStringLiteral("frmStopWatch"));
    setWindowTitle(QStringLiteral("StopWatch results"));
    resize(633, 424);

    Grid = new QTableWidget(this);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->setColumnCount(4);
    Grid->setHorizontalHeaderLabels(
        {QStringLiteral("WatchNr"), QStringLiteral("NumStarts"), QStringLiteral("Total Elapsed time"),
         QStringLiteral("Description")});
    const int widths[] = {67, 86, 125, 326};
    for (int c = 0; c < 4; ++c)
        Grid->setColumnWidth(c, widths[c]);
    Grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    Grid->verticalHeader()->setDefaultSectionSize(20);
    Grid->verticalHeader()->hide();
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);

    auto* panel = new QWidget(this);
    BtnClose = new QPushButton(QStringLiteral("Close"), panel);
    auto* buttons = new QHBoxLayout(panel);
    buttons->addStretch();
    buttons->addWidget(BtnClose);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Grid);
    layout->addWidget(panel);
    connect(BtnClose, &QPushButton::clicked, this, &QDialog::accept);

    // Without a stop watch the window is still complete, with headings and no rows.
    if (!AStopWatch)
        return;
    Grid->setRowCount(AStopWatch->WatchCount());
    for (int i = 0; i < AStopWatch->WatchCount(); ++i) {
        const TL0SingleWatch* watch = AStopWatch->Watch(i);
        // The cells stand in the order of the header labels and widths above; a new column needs
        // an entry in all three lists and a higher bound than 4 in both loops and in the column
        // count.
        const QString cells[] = {
            QString::number(i), QString::number(watch->NumStarts()),
            TL1StopWatch::ElapsedTimeText(watch->TotalTicksElapsed(), AStopWatch->ProcessorMegaHertz()),
            watch->Description()};
        // The grid takes ownership of the items.
        for (int c = 0; c < 4; ++c)
            Grid->setItem(i, c, new QTableWidgetItem(cells[c]));
    }
}

// The stop watch shows its results in this window; the window belongs to the stop watch's user
// interface, so the watch itself needs no widgets.
void TL1StopWatch::Show()
{
    // The request gets the address of the form, so the form is declared first and outlives it.
    TfrmStopWatch form(this);
    TQivDialogRequest<TfrmStopWatch> request(&form);
    QivInteraction().ExecuteForm(request);
}
