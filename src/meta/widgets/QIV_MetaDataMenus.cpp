/*
 * Fills menus with operations and reports, and runs a chosen report as a background task.
 * Operation items only carry an ID and pass the click on, while a report item is an action that
 * runs itself. Its Execute prepares everything on the GUI thread: the SQL, the objects to report
 * on and a cloned session. RunReport then does the database work on the task, and a finishing
 * handler back on the GUI thread shows the result or the error. The two sides share one run
 * record, and the report's transaction is rolled back whatever happens.
 */
#include "meta/widgets/QIV_MetaDataMenus.h"

#include "basis/widgets/F_QIV_HTMLPrint.h"
#include "basis/L1DebugWindow.h"
#include "basis/QIV_DOABasis.h"
#include "basis/QIV_Interaction.h"
#include "meta/QIV_OraclePackage_QivRapport.h"
#include "platform/common/QivTask.h"
#include "platform/oracle/OracleError.h"
#include "platform/oracle/OracleLob.h"
#include "platform/oracle/OracleObject.h"
#include "platform/oracle/OracleQuery.h"

#include <QMenu>
#include <QPointer>

#include <memory>

// --- Operations -------------------------------------------------------------------------------

void QivBuildOperationsMenu(const QivRef<IQivOperations>& i_operations, QMenu* i_menu, bool i_clearFirst,
                            bool i_splitAllRows, const TQivOperationMenuClick& i_onClick)
{
    QIV_ASSERT(i_operations != nullptr);
    QIV_ASSERT(i_menu != nullptr);
    if (i_clearFirst)
        i_menu->clear();
    auto addItem = [&](const QString& i_caption, int i_tag) {
        auto* item = new QAction(i_caption, i_menu);
        item->setData(i_tag);
        // Without a click function the items are still added but do nothing. The item is also the
        // connection's context, so the captured pointer is not used after the item is deleted.
        if (i_onClick)
            QObject::connect(item, &QAction::triggered, item, [item, i_onClick]() { i_onClick(item); });
        i_menu->addAction(item);
    };
    for (int i = 0; i < i_operations->Count(); ++i) {
        const QivRef<IQivOperation> op = i_operations->GetItem(i);
        // Both entries carry the same internal ID, so the tag alone does not tell which rows are
        // meant. Three operations of which one supports all rows give four items.
        if (i_splitAllRows && op->GetSupportsAllRowsInResultSet()) {
            addItem(op->GetCaption() + QStringLiteral("  (Markerte rader)"), op->GetInternalID());
            addItem(op->GetCaption() + QStringLiteral("  (Alle rader)"), op->GetInternalID());
        } else {
            addItem(op->GetCaption(), op->GetInternalID());
        }
    }
}

// --- Reports ----------------------------------------------------------------------------------

TQivReportAction::TQivReportAction(QObject* AOwner, const QivRef<IQivReport>& i_report,
                                   const QivRef<IQivReportFormat>& i_format, bool i_includeAll,
                                   const QivRef<IQivDBServices>& i_dbServicesMaster,
                                   const QivRef<IQivTableObjectIteratorProvider>& i_iteratorProvider)
    : QAction(AOwner), fReport(i_report), fFormat(i_format), fDBServicesMaster(i_dbServicesMaster),
      fIteratorProvider(i_iteratorProvider), fIncludeAll(i_includeAll)
{
    QIV_ASSERT(fReport != nullptr);
    QIV_ASSERT(fDBServicesMaster != nullptr);
    QIV_ASSERT(fIteratorProvider != nullptr);
    QIV_ASSERT(fFormat != nullptr);
    setEnabled(true);
    MakeCaption();
}

// Also remembers the stylesheet found, which later decides the page orientation. A caption reads
// like "Title  [Style, XHTML]  (alle)".
void TQivReportAction::MakeCaption()
{
    QivRef<IQivReports> catalogue = QivCurrentReportCatalogue();
    // Both the catalogue and its stylesheets may be absent; the caption then uses the name from
    // the format.
    if (catalogue && catalogue->GetStylesheets())
        fStylesheet = catalogue->GetStylesheets()->FindStylesheet(fFormat->GetStylesheetName());
    QString shown = fStylesheet ? fStylesheet->GetDisplayName() : QString();
    // Covers a stylesheet that was not found as well as one without a display name.
    if (shown.isEmpty())
        shown = fFormat->GetStylesheetName();
    setText(fReport->GetTitle() + QStringLiteral("  [") + shown + QStringLiteral(", ") + fFormat->GetFormatName() +
            QStringLiteral("]  ") + (fIncludeAll ? QStringLiteral("(alle)") : QStringLiteral("(markerte)")));
}

namespace {

// One run of a report, from its start until its outcome is shown: what the GUI thread hands the
// task, and the services with the run's own session and the objects' iterator, which were made
// on the GUI thread and go there.
struct TReportRun {
    // Owns the session below, so it must be released after everything that uses that session.
    QivRef<IQivDBServices> Clone;
    // Borrowed from Clone and valid only as long as Clone is held.
    TOracleSession* Session = nullptr;
    // Either the iterator that reads a query or a copy of the IDs taken on the GUI thread.
    QivRef<IQivTableObjectIterator> Objects;
    // The same iterator when it reads a query itself.
    QivRef<IQivQueryTableObjectIterator> Query;
    // Ready to execute, with placeholders already replaced by bind variables.
    QString SQL;
    // The stylesheet of the transform; null: none.
    QivRef<IQivReportStylesheet> Transform;
    // The outcome.
    QString HTML;
};

QString ObjectsText(int ACount)
{
    return ACount == 1 ? QStringLiteral("1 objekt") : QStringLiteral("%1 objekter").arg(ACount);
}

// The work of a run, on its task: reads the objects' ids into the list, runs the implementation
// with the writer and the list in the run's session and transforms what it wrote there. Nothing it
// did is kept. A stop breaks the statement that runs.
void RunReport(TReportRun& ARun, TQivTaskContext& ctx)
{
    TOracleSession* session = ARun.Session;
    // Ends the run's transaction, and the cursor of the objects with it.
    auto rollback = [&ARun, session] {
        // Errors are swallowed here so that they do not hide the exception that led to the
        // rollback. The two steps have a try each, so a failing close does not prevent the
        // rollback.
        try {
            if (ARun.Query)
                ARun.Query->Close();
        } catch (const std::exception&) {
        }
        try {
            session->Rollback();
        } catch (const std::exception&) {
        }
    };
    // Kept as a named local so that the stop can break a statement during the whole run, not just
    // while this line executes.
    const TQivTaskContext::TCancelGuard breaker = ctx.OnCancel([session] { session->BreakExecution(); });
    try {
        // The query, the writer and the list live inside the try block, so they are destroyed
        // before the rollback, whether the run succeeds or fails.
        TOracleQuery query;
        query.SetSession(session);
        DebugWindow()->Print(QStringLiteral("create writer"));
        TOracleObject writer(session, QStringLiteral("QIV_Metadata.qiv_writer_t"));
        DebugWindow()->Print(QStringLiteral("create liste"));
        TOracleObject list(session, QStringLiteral("QIV_Metadata.objekt_id_liste_t"));
        writer.SetAttr(QStringLiteral("ResultatBuffer"), QStringLiteral(""));
        QIV_ASSERT(!writer.IsNull());

        list.ElementClear();
        QIV_ASSERT(list.ElementCount() == 0);
        // Used only for the progress figure; -1 means that the number is unknown.
        const int expected = ARun.Query ? ARun.Query->RowCountHint() : -1;
        ctx.Progress(0, QStringLiteral("Henter objektene"));
        int count = 0;
        for (ARun.Objects->First(); !ARun.Objects->GetEOF(); ARun.Objects->Next()) {
            ctx.ThrowIfCanceled();
            // Elements are numbered from 0, and count ends as the number of objects.
            list.SetElement(count++, ARun.Objects->GetID());
            // Reports once per 100 objects. Reading takes the first 30 percent: with 400 expected,
            // object 100 gives 30.0 * 100 / 400 = 7.5. Without a usable hint the figure stays at 0
            // and only the text moves.
            if (count % 100 == 0)
                ctx.Progress(expected > 0 ? 30.0 * count / expected : 0,
                             QStringLiteral("Henter objektene: %1").arg(count));
        }
        // The objects are all in the list now, so their cursor is closed before the report runs in
        // the same session.
        if (ARun.Query)
            ARun.Query->Close();

        ctx.ThrowIfCanceled();
        ctx.Progress(30, QStringLiteral("Kjører rapporten over ") + ObjectsText(count));
        query.SetSQL(ARun.SQL);
        // The names must match the bind variables that Execute puts into the SQL.
        query.DeclareVariable(QStringLiteral("ResultatObjekt"), otObject);
        query.DeclareVariable(QStringLiteral("ObjektIDListe"), otObject);
        query.SetComplexVariable(QStringLiteral("ResultatObjekt"), &writer);
        query.SetComplexVariable(QStringLiteral("ObjektIDListe"), &list);
        {
            TL1DebugSection executing(QStringLiteral("executing report query"));
            query.Execute();
        }
        // The report returns no rows; its text is read from the writer object that was bound to
        // the call.
        const QString resultText = writer.GetAttr(QStringLiteral("RESULTATBUFFER")).toString();

        ctx.ThrowIfCanceled();
        if (ARun.Transform) {
            ctx.Progress(80, QStringLiteral("Formaterer rapporten"));
            // The transform reads from a CLOB locator, so the text is first copied into a
            // temporary one in the run's session.
            std::unique_ptr<TLOBLocator> copy = TLOBLocator::CreateTemporary(session, otCLOB);
            copy->SetString(resultText);
            TQivRapport package;
            package.SetSession(session);
            ARun.HTML = QivApplyStylesheet(copy.get(), ARun.Transform, &package);
        } else {
            ARun.HTML = resultText;
        }
        ctx.Progress(100, QStringLiteral("Ferdig"));
    } catch (const EOracleError& e) {
        rollback();
        // A cancelled statement counts as a stop only if a stop was requested; otherwise the error
        // is passed on as a failure.
        if (e.ErrorCode() == OraCode::Cancelled && ctx.Canceled())
            throw EAbort(); // the stop broke the statement
        throw;
    } catch (...) {
        rollback();
        throw;
    }
    // Whatever the implementation changed is not kept.
    rollback();
}

} // namespace

// Runs on the GUI thread and returns as soon as the task is started. Anything thrown before that
// reaches the caller directly; later errors go to the finishing handler.
TQivTask TQivReportAction::Execute()
{
    TL1DebugSection section(QStringLiteral("Execute report"));
    TQivMetaData_Table* table = fReport->GetObjectType();
    QIV_ASSERT(table != nullptr);
    // The format and the stylesheet are checked before anything runs in the database.
    if (fFormat->GetFormatName().compare(QStringLiteral("XHTML"), Qt::CaseInsensitive) != 0)
        throw Exception(QStringLiteral("Rapportsystemet er ikke ferdig i denne versjonen av applikasjonen, formatet: ") +
                        fFormat->GetFormatName() +
                        QStringLiteral(" er ennå ikke støttet. Muligens hjelper det å oppgradere til nyere versjon av "
                                       "applikasjonen."));
    auto run = std::make_shared<TReportRun>();
    const QString stylesheetName = fFormat->GetStylesheetName();
    // With no stylesheet name, Transform stays null and the report's own text is used as the HTML.
    if (!stylesheetName.isEmpty())
        run->Transform = QivFindTransformStylesheet(stylesheetName);

    // The list and the result object become bind variables, while the type ID is written into the
    // SQL as a number.
    QString sql = fReport->GetSQLImplementation();
    sql = QivReplaceReportPlaceholder(sql, QStringLiteral("ObjektIDListe"), QStringLiteral(":ObjektIDListe"));
    sql = QivReplaceReportPlaceholder(sql, QStringLiteral("Resultatobjekt"), QStringLiteral(":ResultatObjekt"));
    sql = QivReplaceReportPlaceholder(sql, QStringLiteral("ObjektTypeID"), QString::number(table->ID()));
    run->SQL = sql;

    // An iterator that reads its query itself is walked on the task; any other may walk what this
    // thread holds, and its ids are taken now.
    run->Objects = fIteratorProvider->GetObjectIterator(fIncludeAll);
    QIV_ASSERT(run->Objects != nullptr);
    run->Query = Supports<IQivQueryTableObjectIterator>(run->Objects);
    // The copy reads all IDs now, so the task does not touch data that belongs to the GUI thread.
    if (!run->Query)
        run->Objects = TQivSimpleTableObjectIterator::CreateCopyOf(run->Objects);

    // The run gets a session of its own, so breaking or rolling it back does not affect the
    // master's.
    run->Clone = fDBServicesMaster->Clone();
    auto doa = std::dynamic_pointer_cast<IQivOracleDOADBServices>(run->Clone);
    QIV_ASSERT(doa != nullptr && doa->GetSession() != nullptr);
    run->Session = doa->GetSession();
    // Must happen before the task starts, so that the query is read in the run's session.
    if (run->Query)
        run->Query->SetSession(run->Session);

    // The task holds the run only through its outcome's handler, which always comes, on the GUI
    // thread, after the work has ended: there the run goes.
    auto finished = [run, stylesheet = fStylesheet, self = QPointer<TQivReportAction>(this)](const TQivTaskOutcome& o) {
        // The HTML is copied out first. Objects and Query are then released before Clone, since
        // they may still use the session that Clone owns.
        const QString html = run->HTML;
        run->Objects = nullptr;
        run->Query = nullptr;
        run->Clone = nullptr;
        if (o.State == TQivTaskOutcome::tsFailed) {
            QivRunCommand([&o] {
                // Rethrowing keeps the original exception type; the plain text is used only when
                // no exception was stored.
                if (o.Exception)
                    std::rethrow_exception(o.Exception);
                throw Exception(o.Error);
            });
        } else if (o.State == TQivTaskOutcome::tsDone) {
            // The action may have been deleted while the report ran. The preview still opens,
            // because it uses only the captured copies.
            if (self)
                self->fLastHTML = html;
            QivRunCommand([&] {
                QivRef<IQivHTMLPrintArgs> args;
                QivHTMLPrint_CreateArgs(args);
                args->SetHTML(html);
                args->SetPrintMarginTop(0.5);
                // Without a stylesheet the orientation is left at its default.
                if (stylesheet)
                    args->SetOrientation(stylesheet->GetLandscape() ? QPageLayout::Landscape : QPageLayout::Portrait);
                QivHTMLPrint_PrintPreview(args);
            });
        }
        // Stopped: nothing to show.
        if (self)
            Q_EMIT self->Ended();
    };
    return TQivTask::Start(
        nullptr, [r = run.get()](TQivTaskContext& ctx) { RunReport(*r, ctx); },
        {.OnProgress = nullptr, .OnFinished = std::move(finished)},
        {.Kind = tkWaiting, .Caption = QStringLiteral("Rapport: ") + fReport->GetTitle()});
}

void QivBuildReportMenu(const QivRef<IQivReportsForObjectType>& i_reports, QMenu* i_menuItem,
                        const QivRef<IQivTableObjectIteratorProvider>& i_iteratorProvider)
{
    QIV_ASSERT(i_reports != nullptr);
    QIV_ASSERT(i_menuItem != nullptr);
    // With no reports the menu is left untouched, including whether it is visible.
    if (i_reports->Count() == 0)
        return;
    i_menuItem->menuAction()->setVisible(true);
    // The menu's parent owns the actions when there is one; QMenu::clear then removes them from
    // the menu without deleting them.
    QObject* owner = i_menuItem->parent() ? i_menuItem->parent() : i_menuItem;
    QivRef<IQivDBServices> db = i_reports->GetObjectType()->DBServices();
    // Adds one entry per report and format. Two reports with one and two formats give three
    // entries, and as this runs twice around a separator, the menu gets seven items.
    auto addEntries = [&](bool i_includeAll) {
        for (int r = 0; r < i_reports->Count(); ++r) {
            QivRef<IQivReport> report = i_reports->GetItem(r);
            QivRef<IQivReportFormats> formats = report->GetFormats();
            for (int f = 0; f < formats->Count(); ++f) {
                auto* action = new TQivReportAction(owner, report, formats->GetItem(f), i_includeAll, db,
                                                    i_iteratorProvider);
                // The returned task is not kept; the outcome reaches the user through the
                // finishing handler in Execute.
                QObject::connect(action, &QAction::triggered, action,
                                 [action]() { QivRunCommand([action] { action->Execute(); }); });
                i_menuItem->addAction(action);
            }
        }
    };
    // Entries for the marked rows come first, then the same entries for all rows.
    addEntries(false);
    i_menuItem->addSeparator();
    addEntries(true);
}
