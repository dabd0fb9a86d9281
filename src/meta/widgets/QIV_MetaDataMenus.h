#pragma once
// The menus of the metadata: the operations that fit the objects at hand, and the reports of a
// table over the marked rows or all rows.
#include "meta/QIV_MetaData.h"
#include "meta/QIV_Reports_Imp.h"
#include "platform/common/QivTask.h"

#include <QAction>

class QMenu;

// Fills the menu with the operations of the list, each entry tagged with the operation's
// internal id; with i_splitAllRows an operation that supports all rows of the result gets two
// entries, "(Markerte rader)" and "(Alle rader)".
void QivBuildOperationsMenu(const QivRef<IQivOperations>& i_operations, QMenu* i_menu, bool i_clearFirst,
                            bool i_splitAllRows, const TQivOperationMenuClick& i_onClick);

// A "Rapporter" menu entry: one report in one format over the marked rows or all rows.
class TQivReportAction : public QAction {
    Q_OBJECT
public:
    TQivReportAction(QObject* AOwner, const QivRef<IQivReport>& i_report, const QivRef<IQivReportFormat>& i_format,
                     bool i_includeAll, const QivRef<IQivDBServices>& i_dbServicesMaster,
                     const QivRef<IQivTableObjectIteratorProvider>& i_iteratorProvider);
    // Starts a run of the report as a job of the user's ("Rapport: " and the title among the
    // running jobs, with its progress and a stop): on a task, in a session of the run's own, the
    // objects' ids are read into the list (those of an iterator that reads its query itself, the
    // whole result's, where the task runs), the implementation runs and its text is transformed;
    // nothing it did is kept. The print preview opens when it is done, a failure is shown then,
    // and a stopped run shows nothing. A format other than XHTML, or a stylesheet the catalogue
    // lacks, raises here, before anything runs.
    TQivTask Execute();
    QivRef<IQivReportStylesheet> Stylesheet() const { return fStylesheet; }
    bool IncludeAll() const { return fIncludeAll; }
    // The HTML of the last run (what the preview showed).
    QString LastHTML() const { return fLastHTML; }

Q_SIGNALS:
    // A run has ended and its outcome has been shown: the preview closed, the failure told, or,
    // when it was stopped, nothing.
    void Ended();

private:
    void MakeCaption();
    QivRef<IQivReport> fReport;
    QivRef<IQivReportFormat> fFormat;
    QivRef<IQivDBServices> fDBServicesMaster;
    QivRef<IQivTableObjectIteratorProvider> fIteratorProvider;
    bool fIncludeAll;
    QivRef<IQivReportStylesheet> fStylesheet;
    QString fLastHTML;
};

// Fills the "Rapporter" menu of a view over the table's objects: every report in every format,
// for the marked rows, a separator, and again for all rows. A table without reports leaves the
// menu as it is.
void QivBuildReportMenu(const QivRef<IQivReportsForObjectType>& i_reports, QMenu* i_menuItem,
                        const QivRef<IQivTableObjectIteratorProvider>& i_iteratorProvider);
