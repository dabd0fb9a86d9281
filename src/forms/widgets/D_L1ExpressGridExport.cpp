#include "forms/widgets/D_L1ExpressGridExport.h"

#include "basis/widgets/L1FileEx.h"
#include "basis/QIV_DOABasis.h"
#include "basis/widgets/QIV_TaskWindow.h"
#include "platform/oracle/OracleDataSet.h"
#include "platform/oracle/OracleError.h"
#include "platform/oracle/OracleSession.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QSettings>

namespace {

const QString kMarkedRowsNeedSortGroupMode =
    QStringLiteral("Eksport av markerte rader virker kun etter at man har trykket på knappen \"Sortering/Gruppering\"");

// Where the last export of each format went, kept for the next run.
const QString kExportKey = QStringLiteral("\\Software\\QIV\\Eksport");

QString LastFileValue(TQivExportFormat AFormat)
{
    return AFormat == efHTML ? QStringLiteral("SisteHTML") : QStringLiteral("SisteXLSX");
}

} // namespace

bool TQivSaveFileRequest::ShowForm()
{
    QFileDialog dialog(QApplication::activeWindow(), Caption);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    QivFitFileDialogColumns(&dialog);
    dialog.setNameFilter(QivQtFileFilter(Filter));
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
    request.FileName = LastFile(AFormat);
    if (!QivInteraction().ExecuteForm(request) || request.FileName.isEmpty())
        return false;
    QString file = request.FileName;
    if (QFileInfo(file).suffix().isEmpty())
        file += QLatin1Char('.') + request.DefaultSuffix;
    last = file;
    auto registry = QivUserRegistry();
    registry->beginGroup(QivRegistryGroup(kExportKey));
    registry->setValue(LastFileValue(AFormat), QFileInfo(file).absoluteFilePath());
    registry->endGroup();
    registry->sync();
    Export(AGrid, ASaveAll, AFormat, file);
    return true;
}

QString TdmExpressGridExport::LastFile(TQivExportFormat AFormat) const
{
    const QString& last = AFormat == efHTML ? fLastHtml : fLastXlsx;
    if (!last.isEmpty())
        return last;
    auto registry = QivUserRegistry();
    registry->beginGroup(QivRegistryGroup(kExportKey));
    return registry->value(LastFileValue(AFormat)).toString();
}

namespace {

// The progress-and-stop window of one export. It owns what the export's work reads: the rows
// taken from the grid, or a cursor of the export's own, on a connection of the export's own, so
// that the work goes on whatever becomes of the grid and its form meanwhile and never reaches
// into them.
class TGridExportWindow : public TQivTaskWindow {
public:
    TGridExportWindow(std::unique_ptr<TOracleSession> ASession, std::unique_ptr<TQivExportSource> ASource,
                      TQivExportFormat AFormat, const QString& AFileName)
        : TQivTaskWindow(QStringLiteral("Eksport"),
                         QStringLiteral("Eksporterer til %1").arg(QFileInfo(AFileName).fileName())),
          fSession(std::move(ASession)), fSource(std::move(ASource))
    {
        SetCloseWhenDone(true);
        Start([source = fSource.get(), AFormat, AFileName](TQivTaskContext& ctx) {
            TQivExportMonitor monitor;
            monitor.StopRequested = [&ctx] { return ctx.Canceled(); };
            monitor.Progress = [&ctx](qint64 ADone, qint64 ATotal) {
                const QString status = QStringLiteral("%1 rader skrevet").arg(ADone);
                if (ATotal > 0)
                    ctx.Progress(double(qMin<qint64>(100, ADone * 100 / ATotal)), status);
                else
                    ctx.Status(status);
            };
            try {
                QivExportRows(*source, AFormat, AFileName, monitor);
            } catch (const EOracleError& e) {
                if (e.ErrorCode() == OraCode::Cancelled && ctx.Canceled())
                    throw EAbort(); // the stop broke the statement that was running
                throw;
            }
        });
    }
    ~TGridExportWindow() override
    {
        StopAndWait();
        // The rows and their cursor before the connection they were read on.
        fSource.reset();
        fSession.reset();
    }

protected:
    // A stop reaches the statement that is reading rows (the first rows of a slow query may keep
    // it waiting long).
    void BreakWork() override
    {
        if (fSession)
            fSession->BreakExecution();
    }

private:
    std::unique_ptr<TOracleSession> fSession;
    std::unique_ptr<TQivExportSource> fSource;
};

bool hasImageColumn(const TQivGrid* AGrid)
{
    for (int c = 0; c < AGrid->ColumnCount(); ++c)
        if (AGrid->Column(c).Kind == gckImage)
            return true;
    return false;
}

} // namespace

TQivTaskWindow* TdmExpressGridExport::Export(TQivGrid* AGrid, bool ASaveAll, TQivExportFormat AFormat,
                                             const QString& AFileName)
{
    QIV_ASSERT(AGrid);
    TOracleDataSet* dataSet = AGrid->DataSet();
    if (AGrid->IsGridMode() && (!dataSet || !dataSet->Active()))
        QivRaiseInternalError(QStringLiteral("Grid '") + AGrid->objectName() +
                                  QStringLiteral("' har ikke noe åpent datasett å eksportere."),
                              QStringLiteral("TdmExpressGridExport.Export"));
    // The export reads the database on a connection of its own: every row through its own cursor
    // in grid mode, and the pictures stored as files in either mode.
    std::unique_ptr<TOracleSession> session;
    TOracleSession* gridSession = dataSet ? dataSet->Session() : nullptr;
    if (gridSession && gridSession->Connected() && (AGrid->IsGridMode() || hasImageColumn(AGrid))) {
        session = std::make_unique<TOracleSession>();
        QivCloneSession(gridSession, session.get());
    }
    // In grid mode every row comes through that cursor; the loaded rows of the sorting-and-grouping
    // mode are taken as the grid shows them now.
    std::unique_ptr<TQivExportSource> source = AGrid->IsGridMode()
                                                   ? QivCreateCursorExportSource(AGrid, session.get())
                                                   : QivCreateGridExportSource(AGrid, ASaveAll, session.get());
    return new TGridExportWindow(std::move(session), std::move(source), AFormat, AFileName);
}
