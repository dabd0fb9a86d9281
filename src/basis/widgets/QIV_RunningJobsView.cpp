/*
 * Shows the jobs from QivRunningJobs() as a counting button and a popup list. The Changed signal
 * drives both: the button redoes its text and visibility, the list rebuilds its rows. Progressed
 * only refreshes the values in the rows and leaves the widgets in place. A row number is also an
 * index into fJobs, the list's own copy of the jobs, which ties grid, stop buttons and jobs
 * together until the next rebuild.
 */
#include "basis/widgets/QIV_RunningJobsView.h"

#include "basis/widgets/QIV_TaskWindow.h"

#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>

TQivRunningJobsView::TQivRunningJobsView(QWidget* AParent) : QToolButton(AParent)
{
    setObjectName(QStringLiteral("RunningJobs"));
    setAutoRaise(true);
    setToolTip(QStringLiteral("Jobber som kjører"));
    connect(this, &QToolButton::clicked, this, &TQivRunningJobsView::ShowList);
    connect(QivRunningJobs(), &TQivRunningJobs::Changed, this, &TQivRunningJobsView::Update);
    // Changed reports later changes only; this call sets the state for jobs already running.
    Update();
}

void TQivRunningJobsView::Update()
{
    const qsizetype n = QivRunningJobs()->Jobs().size();
    setText(n == 1 ? QStringLiteral("1 jobb") : QStringLiteral("%1 jobber").arg(n));
    setVisible(n > 0);
    if (n == 0 && fList)
        fList->close();
}

void TQivRunningJobsView::ShowList()
{
    if (!fList) {
        fList = new TQivRunningJobsList(this);
        fList->setAttribute(Qt::WA_DeleteOnClose);
        // The popup deletes itself after closing, so the pointer is reset here and a later click
        // builds a new list.
        connect(fList, &QObject::destroyed, this, [this] { fList = nullptr; });
    }
    // Sized before the move, since the position uses the height: a list 120 high over a button
    // whose top is at 900 starts at 780.
    fList->adjustSize();
    // Above the button: the status bar is the window's bottom edge.
    fList->move(mapToGlobal(QPoint(0, 0)) - QPoint(0, fList->height()));
    fList->show();
}

QFrame* TQivRunningJobsView::List() const
{
    return fList;
}

TQivRunningJobsList::TQivRunningJobsList(QWidget* AParent) : QFrame(AParent, Qt::Popup)
{
    setObjectName(QStringLiteral("RunningJobsList"));
    setFrameShape(QFrame::StyledPanel);
    // Becomes layout(), which Rebuild and Refresh cast to a grid, so it must come before the first
    // Rebuild.
    new QGridLayout(this);
    connect(QivRunningJobs(), &TQivRunningJobs::Changed, this, &TQivRunningJobsList::Rebuild);
    connect(QivRunningJobs(), &TQivRunningJobs::Progressed, this, &TQivRunningJobsList::Refresh);
    Rebuild();
}

void TQivRunningJobsList::Rebuild()
{
    auto* grid = static_cast<QGridLayout*>(layout());
    // A layout item does not own its widget, so both are deleted.
    while (QLayoutItem* item = grid->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    fJobs = QivRunningJobs()->Jobs();
    for (int row = 0; row < fJobs.size(); ++row) {
        auto* caption = new QLabel(fJobs[row].Caption(), this);
        auto* bar = new QProgressBar(this);
        bar->setObjectName(QStringLiteral("Progress"));
        bar->setRange(0, 100);
        bar->setFixedWidth(120);
        auto* status = new QLabel(this);
        status->setObjectName(QStringLiteral("Status"));
        auto* stop = new QToolButton(this);
        stop->setObjectName(QStringLiteral("StopButton"));
        stop->setText(QStringLiteral("Stopp"));
        connect(stop, &QToolButton::clicked, this, [this, row] { StopJob(row); });
        grid->addWidget(caption, row, 0);
        grid->addWidget(bar, row, 1);
        grid->addWidget(status, row, 2);
        grid->addWidget(stop, row, 3);
    }
    Refresh();
    adjustSize();
}

void TQivRunningJobsList::Refresh()
{
    auto* grid = static_cast<QGridLayout*>(layout());
    for (int row = 0; row < fJobs.size(); ++row) {
        const TQivTaskProgress p = fJobs[row].LatestProgress();
        auto* bar = qobject_cast<QProgressBar*>(grid->itemAtPosition(row, 1)->widget());
        auto* status = qobject_cast<QLabel*>(grid->itemAtPosition(row, 2)->widget());
        auto* stop = qobject_cast<QToolButton*>(grid->itemAtPosition(row, 3)->widget());
        // No percent yet: the bar runs to and fro.
        if (p.Percent >= 0) {
            // Set again because an earlier refresh without a percent may have left the range at 0
            // to 0.
            bar->setRange(0, 100);
            bar->setValue(int(p.Percent));
        } else {
            bar->setRange(0, 0);
        }
        status->setText(p.Status);
        stop->setEnabled(!fJobs[row].CancelRequested());
    }
}

void TQivRunningJobsList::StopJob(int ARow)
{
    if (ARow < 0 || ARow >= fJobs.size())
        return;
    // The list may change while the question stands.
    const TQivTask job = fJobs[ARow];
    // Running is checked after the answer, as the job may have ended while the question stood.
    if (!QivAskToStop(QStringLiteral("Dette vil stoppe jobben \"%1\"").arg(job.Caption())) || !job.Running())
        return;
    job.Cancel();
    Refresh();
}
