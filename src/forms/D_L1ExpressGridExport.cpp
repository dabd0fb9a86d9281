/*
 * Exports the rows of a result grid to an HTML or XLSX file, keeping the program responsive while
 * a modal window shows progress. The two public save methods differ only in format: both go
 * through MaybeSave, which gets the file name from the user, remembers it per format and hands
 * over to Export. Export picks a row source by the grid's mode and writes on a worker thread. That
 * thread and the window share two counters and a stop flag, all atomic, and an error caught on the
 * worker is rethrown to the caller once the thread has ended.
 */
#include "forms/D_L1ExpressGridExport.h"

#include "platform/oracle/OracleDataSet.h"

#include <QApplication>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QProgressDialog>
#include <QThread>
#include <QTimer>
#include <atomic>

namespace {

const QString kMarkedRowsNeedSortGroupMode =
    QStringLiteral("Eksport av markerte rader virker kun etter at man har trykket på knappen \"Sortering/Gruppering\"");

} // namespace

bool TQivSaveFileRequest::ShowForm()
{
    QFileDialog dialog(QApplication::activeWindow(), Caption);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(Filter);
    dialog.setDefaultSuffix(DefaultSuffix);
    if (!FileName.isEmpty())
        dialog.selectFile(FileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    FileName = dialog.selectedFiles().first();
    return true;
}

TdmExpressGridExport::TdmExpressGridExport(QObject* AOwner) : QObject(AOwner) {}

TdmExpressGridExport* GetExpressGridExport()
{
    // The application object owns the module and deletes it at shutdown. The QPointer then turns
    // null, so a later call makes a new module instead of answering a dangling pointer.
    static QPointer<TdmExpressGridExport> instance;
    if (!instance)
        instance = new TdmExpressGridExport(QCoreApplication::instance());
    return instance;
}

bool TdmExpressGridExport::MaybeSaveToHTML(TQivGrid* AGrid, bool ASaveAll)
{
    return MaybeSave(AGrid, ASaveAll, efHTML);
}

bool TdmExpressGridExport::MaybeSaveToXLS(TQivGrid* AGrid, bool ASaveAll)
{
    return MaybeSave(AGrid, ASaveAll, efXLSX);
}

bool TdmExpressGridExport::MaybeSave(TQivGrid* AGrid, bool ASaveAll, TQivExportFormat AFormat)
{
    QIV_ASSERT(AGrid);
    if (!ASaveAll && AGrid->IsGridMode()) {
        QivTell(kMarkedRowsNeedSortGroupMode);
        QivAbort();
    }
    TQivSaveFileRequest request;
    // A reference, so the assignment further down updates the remembered name of this format only.
    QString& last = AFormat == efHTML ? fLastHtml : fLastXlsx;
    if (AFormat == efHTML) {
        request.Caption = QStringLiteral("Lagre som HTML");
        request.Filter = QStringLiteral("HTML (*.htm *.html)");
        request.DefaultSuffix = QStringLiteral("htm");
    } else {
        // The spreadsheet is XLSX, and the file is the one the user names.
        request.Caption = QStringLiteral("Lagre som Excel-regneark");
        request.Filter = QStringLiteral("Excel (*.xlsx)");
        request.DefaultSuffix = QStringLiteral("xlsx");
    }
    request.FileName = last;
    if (!QivInteraction().ExecuteForm(request) || request.FileName.isEmpty())
        return false;
    QString file = request.FileName;
    // A name typed without an extension gets the default one: "liste" becomes "liste.xlsx".
    // Whatever follows a last dot counts as an extension, so "liste.v2" is kept as it is.
    if (QFileInfo(file).suffix().isEmpty())
        file += QLatin1Char('.') + request.DefaultSuffix;
    // Remembered before the export runs, so a stopped or failing export still proposes the same
    // file next time.
    last = file;
    Export(AGrid, ASaveAll, AFormat, file);
    return true;
}

void TdmExpressGridExport::Export(TQivGrid* AGrid, bool ASaveAll, TQivExportFormat AFormat, const QString& AFileName)
{
    QIV_ASSERT(AGrid);
    // In grid mode every row comes through a cursor of the export's own; the loaded rows of the
    // sorting-and-grouping mode are exported as the grid shows them.
    std::unique_ptr<TQivExportSource> source;
    // ASaveAll plays no part in this branch; MaybeSave has already turned away marked rows in grid
    // mode. The dataset must be open, because its session carries the export's cursor.
    if (AGrid->IsGridMode()) {
        if (!AGrid->DataSet() || !AGrid->DataSet()->Active())
            QivRaiseInternalError(QStringLiteral("Grid '") + AGrid->objectName() +
                                      QStringLiteral("' har ikke noe åpent datasett å eksportere."),
                                  QStringLiteral("TdmExpressGridExport.Export"));
        source = QivCreateCursorExportSource(AGrid, AGrid->DataSet()->Session());
    } else {
        source = QivCreateGridExportSource(AGrid, ASaveAll);
    }

    // The rows are written on a thread of their own while the window shows progress and "Stopp";
    // the grid cannot change meanwhile (the window is modal).
    std::atomic<bool> stop{false};
    std::atomic<qint64> done{0}, total{source->RowCountHint()};
    // Written by the worker alone and read only after wait(), so it needs no lock.
    std::exception_ptr error;
    TQivExportMonitor monitor;
    monitor.StopRequested = [&stop] { return stop.load(); };
    monitor.Progress = [&done, &total](qint64 ADone, qint64 ATotal) {
        done = ADone;
        total = ATotal;
    };
    QThread* worker = QThread::create([&] {
        // An exception that left the thread function would end the program, so it is carried over
        // to the calling thread.
        try {
            QivExportRows(*source, AFormat, AFileName, monitor);
        } catch (...) {
            error = std::current_exception();
        }
    });
    QProgressDialog progress(QStringLiteral("Eksporterer til %1").arg(QFileInfo(AFileName).fileName()),
                             QStringLiteral("Stopp"), 0, 0, AGrid->window());
    progress.setWindowTitle(QStringLiteral("Eksport"));
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setMinimumDuration(300);
    // Without these two settings the window would reset and hide itself at the maximum, while the
    // worker may still be finishing the file.
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    QObject::connect(&progress, &QProgressDialog::canceled, &progress, [&stop] { stop = true; });
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &progress, [&] {
        const qint64 t = total.load(), d = done.load();
        // The scale is per mille: 250 of 2000 rows gives 125. More rows than the total announced
        // stop at 1000, and with no known total the range stays 0 to 0, which Qt shows as a busy
        // bar.
        if (t > 0) {
            progress.setMaximum(1000);
            progress.setValue(int(qMin<qint64>(1000, d * 1000 / t)));
        }
        progress.setLabelText(QStringLiteral("Eksporterer til %1\n%2 rader skrevet")
                                  .arg(QFileInfo(AFileName).fileName())
                                  .arg(d));
    });
    QEventLoop loop;
    // Connected before the start. The signal is queued to this thread, so even a worker that ends
    // at once is noticed when the loop runs.
    QObject::connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
    tick.start(100);
    worker->start();
    loop.exec();
    // The finished signal comes slightly before the thread has really ended, and a QThread must
    // not be deleted while it runs.
    worker->wait();
    delete worker;
    tick.stop();
    progress.close();
    if (error)
        std::rethrow_exception(error);
}
