/*
 * Fills menus with operations and reports, and runs a report when its entry is chosen. An
 * operation entry carries an internal ID and hands the click to a callback, while a report entry
 * is an action object that holds its report, format and row choice. Running one replaces the
 * placeholders in the report SQL, passes in a list of object IDs, reads the text left in a writer
 * object, puts it through a stylesheet if one is named, and opens a print preview.
 */
#include "meta/QIV_MetaDataMenus.h"

#include "basis/F_QIV_HTMLPrint.h"
#include "basis/L1DebugWindow.h"
#include "basis/QIV_DOABasis.h"
#include "basis/QIV_Interaction.h"
#include "platform/oracle/OracleLob.h"
#include "platform/oracle/OracleObject.h"
#include "platform/oracle/OracleQuery.h"

#include <QMenu>

// --- Operations -------------------------------------------------------------------------------

void QivBuildOperationsMenu(const QivRef<IQivOperations>& i_operations, QMenu* i_menu, bool i_clearFirst,
                            bool i_splitAllRows, const TQivOperationMenuClick& i_onClick)
{
    QIV_ASSERT(i_operations != nullptr);
    QIV_ASSERT(i_menu != nullptr);
    if (i_clearFirst)
        i_menu->clear();
    auto addItem = [&](const QString& i_caption, int i_tag) {
        // The menu is the parent of the action, which lets QMenu::clear() delete it on the next
        // rebuild.
        auto* item = new QAction(i_caption, i_menu);
        item->setData(i_tag);
        // The lambda copies the callback, because i_onClick is a reference that may be gone when
        // the click comes. The item is also the context object, so the connection ends with it.
        if (i_onClick)
            QObject::connect(item, &QAction::triggered, item, [item, i_onClick]() { i_onClick(item); });
        i_menu->addAction(item);
    };
    for (int i = 0; i < i_operations->Count(); ++i) {
        const QivRef<IQivOperation> op = i_operations->GetItem(i);
        // An operation that can work on the whole result set gets two entries with the same ID;
        // they differ in caption. With splitting on, three operations of which one supports all
        // rows give four entries.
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

// Builds the text from title, stylesheet, format and row choice, for example "Kunder  [Liste,
// XHTML]  (alle)". It also sets fStylesheet, which Execute needs for the page orientation and
// which stays null when there is no catalogue.
void TQivReportAction::MakeCaption()
{
    QivRef<IQivReports> catalogue = QivCurrentReportCatalogue();
    if (catalogue && catalogue->GetStylesheets())
        fStylesheet = catalogue->GetStylesheets()->FindStylesheet(fFormat->GetStylesheetName());
    QString shown = fStylesheet ? fStylesheet->GetDisplayName() : QString();
    // A stylesheet that is not found, or has no display name, is shown under the name the format
    // gives.
    if (shown.isEmpty())
        shown = fFormat->GetStylesheetName();
    setText(fReport->GetTitle() + QStringLiteral("  [") + shown + QStringLiteral(", ") + fFormat->GetFormatName() +
            QStringLiteral("]  ") + (fIncludeAll ? QStringLiteral("(alle)") : QStringLiteral("(markerte)")));
}

// Works on a clone of the database services and rolls it back on success as well as after an error
// in the query. The result text is held in a local outside the try block, since the preview is
// made after the rollback.
void TQivReportAction::Execute()
{
    TL1DebugSection section(QStringLiteral("Execute report"));
    TQivMetaData_Table* table = fReport->GetObjectType();
    QIV_ASSERT(table != nullptr);
    // The format is checked before anything runs in the database.
    if (fFormat->GetFormatName().compare(QStringLiteral("XHTML"), Qt::CaseInsensitive) != 0)
        throw Exception(QStringLiteral("Rapportsystemet er ikke ferdig i denne versjonen av applikasjonen, formatet: ") +
                        fFormat->GetFormatName() +
                        QStringLiteral(" er ennå ikke støttet. Muligens hjelper det å oppgradere til nyere versjon av "
                                       "applikasjonen."));

    QivRef<IQivDBServices> clone = fDBServicesMaster->Clone();
    auto doa = std::dynamic_pointer_cast<IQivOracleDOADBServices>(clone);
    QIV_ASSERT(doa != nullptr && doa->GetSession() != nullptr);
    TOracleSession* session = doa->GetSession();

    QString sql = fReport->GetSQLImplementation();
    // The first two placeholders become bind variables for the objects declared below, so the
    // names must agree with those declarations. The type ID is a plain number and goes straight
    // into the SQL text.
    sql = QivReplaceReportPlaceholder(sql, QStringLiteral("ObjektIDListe"), QStringLiteral(":ObjektIDListe"));
    sql = QivReplaceReportPlaceholder(sql, QStringLiteral("Resultatobjekt"), QStringLiteral(":ResultatObjekt"));
    sql = QivReplaceReportPlaceholder(sql, QStringLiteral("ObjektTypeID"), QString::number(table->ID()));

    QString resultText;
    try {
        TOracleQuery query;
        query.SetSession(session);
        DebugWindow()->Print(QStringLiteral("create writer"));
        TOracleObject writer(session, QStringLiteral("QIV_Metadata.qiv_writer_t"));
        DebugWindow()->Print(QStringLiteral("create liste"));
        TOracleObject list(session, QStringLiteral("QIV_Metadata.objekt_id_liste_t"));
        writer.SetAttr(QStringLiteral("ResultatBuffer"), QStringLiteral(""));
        QIV_ASSERT(!writer.IsNull());

        QivRef<IQivTableObjectIterator> iterator = fIteratorProvider->GetObjectIterator(fIncludeAll);
        QIV_ASSERT(iterator != nullptr);
        list.ElementClear();
        QIV_ASSERT(list.ElementCount() == 0);
        // Element positions start at 0 and follow the iterator. When it yields no rows the list
        // stays empty and the query still runs.
        int i = 0;
        for (iterator->First(); !iterator->GetEOF(); iterator->Next())
            list.SetElement(i++, iterator->GetID());

        query.SetSQL(sql);
        query.DeclareVariable(QStringLiteral("ResultatObjekt"), otObject);
        query.DeclareVariable(QStringLiteral("ObjektIDListe"), otObject);
        query.SetComplexVariable(QStringLiteral("ResultatObjekt"), &writer);
        query.SetComplexVariable(QStringLiteral("ObjektIDListe"), &list);
        {
            TL1DebugSection executing(QStringLiteral("executing report query"));
            query.Execute();
        }
        resultText = writer.GetAttr(QStringLiteral("RESULTATBUFFER")).toString();
        // Whatever the implementation changed is not kept.
        clone->Rollback();
    } catch (...) {
        // A std::exception from the rollback is swallowed so that the rethrow below passes on the
        // error that stopped the report.
        try {
            clone->Rollback();
        } catch (const std::exception&) {
        }
        throw;
    }

    auto internal = std::dynamic_pointer_cast<IQivReports_Internal>(QivCurrentReportCatalogue());
    QIV_ASSERT(internal != nullptr);
    std::unique_ptr<TLOBLocator> copy = TLOBLocator::CreateTemporary(internal->GetSession(), otCLOB);
    copy->SetString(resultText);

    // With no stylesheet name the result text itself is previewed, unchanged.
    const QString stylesheetName = fFormat->GetStylesheetName();
    const QString html = stylesheetName.isEmpty() ? resultText : QivTransformWithStylesheet(copy.get(), stylesheetName);

    QivRef<IQivHTMLPrintArgs> args;
    QivHTMLPrint_CreateArgs(args);
    args->SetHTML(html);
    args->SetPrintMarginTop(0.5);
    if (fStylesheet)
        args->SetOrientation(fStylesheet->GetLandscape() ? QPageLayout::Landscape : QPageLayout::Portrait);
    fLastHTML = html;
    QivHTMLPrint_PrintPreview(args);
}

void QivBuildReportMenu(const QivRef<IQivReportsForObjectType>& i_reports, QMenu* i_menuItem,
                        const QivRef<IQivTableObjectIteratorProvider>& i_iteratorProvider)
{
    QIV_ASSERT(i_reports != nullptr);
    QIV_ASSERT(i_menuItem != nullptr);
    // With no reports the menu is left untouched, including its visibility.
    if (i_reports->Count() == 0)
        return;
    i_menuItem->menuAction()->setVisible(true);
    QObject* owner = i_menuItem->parent() ? i_menuItem->parent() : i_menuItem;
    QivRef<IQivDBServices> db = i_reports->GetObjectType()->DBServices();
    // Adds one action per report and format. Two reports with two formats each give four entries
    // for marked rows, a separator and four for all rows.
    auto addEntries = [&](bool i_includeAll) {
        for (int r = 0; r < i_reports->Count(); ++r) {
            QivRef<IQivReport> report = i_reports->GetItem(r);
            QivRef<IQivReportFormats> formats = report->GetFormats();
            for (int f = 0; f < formats->Count(); ++f) {
                auto* action = new TQivReportAction(owner, report, formats->GetItem(f), i_includeAll, db,
                                                    i_iteratorProvider);
                QObject::connect(action, &QAction::triggered, action, [action]() {
                    // A failed run is shown to the user here: nothing may escape into the event loop.
                    try {
                        action->Execute();
                    } catch (const std::exception& e) {
                        QivError(QString::fromUtf8(e.what()));
                    }
                });
                i_menuItem->addAction(action);
            }
        }
    };
    addEntries(false);
    i_menuItem->addSeparator();
    addEntries(true);
}
