#pragma once
// The running jobs in the main window's status bar: work the user started and goes on beside
// (tasks with a caption, platform/common/QivTask.h), as against the task window of work the user
// waits for. The button says how many run ("1 jobb", "3 jobber") and is hidden when none does; a
// click lists them, each with its progress and status and a stop button that asks first.
#include "platform/common/QivTask.h"

#include <QFrame>
#include <QToolButton>

class TQivRunningJobsList;

class TQivRunningJobsView : public QToolButton {
    Q_OBJECT
public:
    explicit TQivRunningJobsView(QWidget* AParent = nullptr);

    // Shows the list below the button (a click does it).
    void ShowList();
    // The list while it is shown, else null.
    QFrame* List() const;

private:
    void Update();
    TQivRunningJobsList* fList = nullptr;
};

// The list of running jobs: a row per job with its caption, a progress bar, its status and a
// stop button ("StopButton"), kept up to date while it is shown.
class TQivRunningJobsList : public QFrame {
    Q_OBJECT
public:
    explicit TQivRunningJobsList(QWidget* AParent = nullptr);
    // Asks, then stops the job of that row.
    void StopJob(int ARow);

private:
    void Rebuild();
    void Refresh();
    QList<TQivTask> fJobs;
};
