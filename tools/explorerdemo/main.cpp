// The explorer over a museum's tree held in memory: to look at the explorer window, its open
// and save dialogs and the edit actions without a database. With --db it shows the program's
// own tree of the database (data sources, saved lists, tools) in a main window, with a panel of
// photo cards to drag onto directories and lists; --table opens a table's search form there, as
// opening its data source does, and searches (--combined: the object below the rows).
//
//   kolvane_explorerdemo [--mdi] [--open | --save] [--dir Utvalg/Mine lister] [--view icon|small|list|details]
//                        [--big N] [--db user/password@database [--table ID [--combined]]]
//                        [--screenshot file.png] [--delay ms] [--quit]
#include "DemoTree.h"

#include "basis/widgets/QIV_ExplorerDialogs.h"
#include "basis/widgets/QIV_InteractionDialogs.h"
#include "basis/widgets/Qiv_Actions.h"
#include "forms/widgets/F_Sokeskjema.h"
#include "meta/QIV_DoaMetaController.h"
#include "platform/oracle/OracleQuery.h"
#include "shell/widgets/QIVF_ApplicationObject.h"
#include "shell/QIVF_DMain.h"
#include "shell/widgets/QIVF_FMain.h"
#include "shell/widgets/QIVF_Startup.h"
#include "shell/QIV_ExplorerDBObjects.h"

#include <QCommandLineParser>
#include <QDockWidget>
#include <QDrag>
#include <QListWidget>
#include <QMouseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QStatusBar>
#include <QTextStream>
#include <QTimer>

using namespace ExplorerDemo;

namespace {

// The edit actions of the program, with their keys, on a window.
void AddEditActions(QWidget* AWindow, QMenu* AMenu)
{
    // Each row builds its action with the window as constructor argument and pairs it with its
    // caption and key, so a further edit action needs just a new row here. The loop below does the
    // rest.
    struct {
        TQivTargetAction* action;
        const char* caption;
        QKeySequence key;
    } const actions[] = {
        {new TQivActionCut(AWindow), "Klipp &ut", QKeySequence(Qt::CTRL | Qt::Key_X)},
        {new TQivActionCopy(AWindow), "&Kopier", QKeySequence(Qt::CTRL | Qt::Key_C)},
        {new TQivActionPaste(AWindow), "&Lim inn", QKeySequence(Qt::CTRL | Qt::Key_V)},
        {new TQivActionSelectAll(AWindow), "&Merk alt", QKeySequence(Qt::CTRL | Qt::Key_A)},
        {new TQivActionUndo(AWindow), "&Angre", QKeySequence(Qt::CTRL | Qt::Key_Z)},
        {new TQivActionRedo(AWindow), "&Gjør om", QKeySequence(Qt::CTRL | Qt::Key_Y)},
    };
    for (const auto& a : actions) {
        // The captions are plain char literals with letters outside ASCII, as in "&Gjør om", so
        // they are decoded as UTF-8.
        a.action->setText(QString::fromUtf8(a.caption));
        a.action->setShortcut(a.key);
        // Attached to the window itself, the shortcuts work even where AMenu is null, as it is for
        // the stand-alone explorer.
        AWindow->addAction(a.action);
        if (AMenu)
            AMenu->addAction(a.action);
    }
}

// Shows the directory with the path of captions below the root ("Utvalg/Mine lister").
void GoTo(TQivDirectoryExplorer* AExplorer, TQivDirectoryController* AController, const QString& APath)
{
    // Walks down one caption at a time and stops at the first one that is not found, keeping the
    // deepest directory reached: "Utvalg/Ukjent" shows "Utvalg" if that has no "Ukjent". An empty
    // path shows the root, and extra slashes are skipped.
    TQivDirectoryObject* dir = AController->Root();
    for (const QString& caption : APath.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        TQivDirectoryObject* next = nullptr;
        // The comparison is exact, including case. The loop runs on after a match, so the last of
        // several directories with the same caption is taken.
        for (int i = 0; i < dir->CountDirectories(); ++i)
            if (dir->Directory(i)->Caption() == caption)
                next = dir->Directory(i);
        if (!next)
            break;
        dir = next;
    }
    AExplorer->SetDirectory(dir);
}

// Photo cards of the database, dragged as the objects of their table (as search results are).
class TCardList : public QListWidget {
public:
    // The table is kept as a plain pointer and not deleted here, so it has to outlive the list.
    explicit TCardList(TQivMetaData_Table* ATable) : FTable(ATable)
    {
        setSelectionMode(QAbstractItemView::ExtendedSelection);
        setDragEnabled(true);
    }

protected:
    void mousePressEvent(QMouseEvent* AEvent) override
    {
        // Remembered before the base class handles the press, as the start point from which
        // mouseMoveEvent measures the distance.
        FPressAt = AEvent->position().toPoint();
        QListWidget::mousePressEvent(AEvent);
    }
    void mouseMoveEvent(QMouseEvent* AEvent) override
    {
        // A drag begins once the left button is held and the sideways and vertical distances
        // together reach Qt's threshold. With a threshold of 10 pixels, 6 across and 4 down is
        // enough. Shorter moves go to the base class as usual.
        if ((AEvent->buttons() & Qt::LeftButton) &&
            (AEvent->position().toPoint() - FPressAt).manhattanLength() >= QApplication::startDragDistance()) {
            startDrag(Qt::CopyAction);
            return;
        }
        QListWidget::mouseMoveEvent(AEvent);
    }
    // Replaces the drag of the base class, which would carry the list's own item data. The actions
    // asked for are ignored, since a card is offered for copying only.
    void startDrag(Qt::DropActions) override
    {
        auto* drag = new TQivTableObjectsDragObject(this, FTable);
        // The IDs come from the user data that AddCardPanel puts on each item, not from the
        // visible text, which also holds the title.
        for (QListWidgetItem* item : selectedItems())
            drag->ObjectIDs() << item->data(Qt::UserRole).toString();
        if (drag->ObjectIDs().isEmpty())
            return;
        auto* qdrag = new QDrag(this);
        qdrag->setMimeData(new TQivDragMimeData(drag));
        // Does not return until the card is dropped or the drag is cancelled.
        qdrag->exec(Qt::CopyAction, Qt::CopyAction);
    }

private:
    TQivMetaData_Table* FTable;
    QPoint FPressAt;
};

// The photo cards of the database, in a panel of the main window.
void AddCardPanel(TFormMain* AMain)
{
    // The cards are dragged as objects of this table, so the query below must fetch the keys of
    // the same table. If the metadata does not have it, the main window simply gets no panel.
    TQivMetaData_Table* table = QIVFdmMain->MetaData()->FindTableByID(101);
    if (!table)
        return;
    auto* cards = new TCardList(table);
    TOracleQuery q;
    q.SetSession(QIVFdmMain->mainSession);
    q.SetSQL(QStringLiteral("select fotoark_id, tittel from foto_solgran.fotoark where fotoark_id <= 400 order by fotoark_id"));
    // The end is tested before the first row is read, so an empty result gives an empty panel.
    for (q.Execute(); !q.Eof(); q.Next()) {
        // Passing the list as parent also adds the item to it, so there is no separate call to
        // insert it.
        auto* item = new QListWidgetItem(QStringLiteral("%1  %2").arg(q.FieldAsString(0), q.FieldAsString(1)), cards);
        item->setData(Qt::UserRole, q.FieldAsString(0));
    }
    auto* dock = new QDockWidget(table->DisplayName(), AMain);
    // QMainWindow recognises docks by object name when it saves and restores a layout, so the name
    // should stay stable and unique.
    dock->setObjectName(QStringLiteral("Fotokort"));
    dock->setWidget(cards);
    AMain->addDockWidget(Qt::LeftDockWidgetArea, dock);
    AMain->resizeDocks({dock}, {300}, Qt::Horizontal);
}

// What the main window will do with the operations of the database nodes: open lists and search
// forms, explore directories, change the password.
void DatabaseOperation(TQivDirectoryExplorer* AExplorer, TQivDirectoryContentObject* ANode, TQivDirectoryOperation* AnOperation,
                       bool& Handled)
{
    // Operations are recognised by name. One that matches nothing below leaves Handled as the
    // caller set it.
    const QString name = AnOperation->Name();
    TQIV_MetaController* controller = QIVFdmMain->TheMetaController;
    if (name == QivDirectoryOperationOpen || name == QivDirectoryOperationOpenNew) {
        // A saved list that has a shortcut type is not opened here: it fails this test, is then
        // tried as a data source, and stays unhandled if it is not one.
        if (auto* list = dynamic_cast<TQivDBSelectionObject*>(ANode); list && list->ShortcutType().isEmpty()) {
            controller->BrowseList(std::dynamic_pointer_cast<IQivDBList>(list->InterfacedContentObject()));
            Handled = true;
        } else if (auto* source = dynamic_cast<TQivDBSearchSystemDirectoryContentObject*>(ANode)) {
            controller->BrowseTable(std::make_shared<TQivBrowseTableArguments>(
                controller->MetaData()->FindTableByID(source->TableId()), nullptr));
            Handled = true;
        }
    } else if (name == QivDirectoryOperationExplore && ANode->IsDirectory()) {
        // The static cast relies on the IsDirectory test in the condition above.
        AExplorer->SetDirectory(static_cast<TQivDirectoryObject*>(ANode));
        Handled = true;
    } else if (name == QivExplorerSetDBPassword) {
        // Concerns the logon and not a node, so ANode is not looked at.
        QIVFdmMain->OracleDBServices()->ChangePassword();
        Handled = true;
    }
}

} // namespace

int main(int argc, char** argv)
{
    TQivApplicationObject app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("KolvaneUtforsker"));
    QivInstallDialogInteraction();
    QCommandLineParser parser;
    parser.addOptions({{QStringLiteral("mdi"), QStringLiteral("In the program's main window")},
                       {QStringLiteral("open"), QStringLiteral("The open dialog")},
                       {QStringLiteral("save"), QStringLiteral("The save dialog")},
                       {QStringLiteral("dir"), QStringLiteral("Directory to show"), QStringLiteral("path")},
                       {QStringLiteral("view"), QStringLiteral("icon, small, list or details"), QStringLiteral("view")},
                       {QStringLiteral("big"), QStringLiteral("Lists in Utvalg/Alle registreringer"), QStringLiteral("n"), QStringLiteral("20000")},
                       {QStringLiteral("db"), QStringLiteral("The database tree, logged on as user/password@database"), QStringLiteral("logon")},
                       {QStringLiteral("table"), QStringLiteral("With --db: search this table in its search form"), QStringLiteral("id")},
                       {QStringLiteral("combined"), QStringLiteral("With --table: the object below the rows")},
                       {QStringLiteral("screenshot"), QStringLiteral("Save the screen here"), QStringLiteral("file")},
                       {QStringLiteral("delay"), QStringLiteral("Before the screenshot"), QStringLiteral("ms"), QStringLiteral("1500")},
                       {QStringLiteral("quit"), QStringLiteral("End after the screenshot")}});
    parser.addHelpOption();
    // Ends the program by itself on --help or an unknown option, so nothing below runs with a
    // faulty command line.
    parser.process(app);
    QTextStream out(stdout);

    // Declared before the controller, and so destroyed after it, because the demo tree is given a
    // pointer to these images.
    TDemoImages images;
    TQivDirectoryController demoController;
    TQivDirectoryController* treeController = &demoController;
    const bool database = parser.isSet(QStringLiteral("db"));
    // Stays empty without --db, but lives to the end of main because Finalize is called in both
    // cases.
    TQivUnitSequence units;
    if (database) {
        // The program's own start-up, up to its main window.
        QApplication::setApplicationDisplayName(QivApplicationTitle);
        // The units get a command line put together here, with the program path first and the
        // logon from --db after -u, instead of the real arguments.
        QivAddProgramUnits(units, {QCoreApplication::applicationFilePath(), QStringLiteral("-u"), parser.value(QStringLiteral("db")),
                                   QStringLiteral("-a"), QStringLiteral("1")});
        // QIVFdmMain is used only after this has succeeded. On failure the program ends with code
        // 1 before any window is made.
        if (!units.Initialize())
            return 1;
        treeController = QIVFdmMain->QivDirectoryController;
    } else {
        demoController.SetRoot(MakeDemoTree(&images, parser.value(QStringLiteral("big")).toInt()));
    }
    // From here on the explorers and dialogs use this reference and need not know whether the tree
    // is in memory or from the database.
    TQivDirectoryController& controller = *treeController;

    std::unique_ptr<TFormMain> main;
    // Becomes null by itself when the explorer is destroyed, for instance by the user closing its
    // window, which is why it is tested before use further down.
    QPointer<TQivDirectoryExplorer> explorer;
    // Owns the filters, while the dialog gets plain pointers to them. Declared before the dialog,
    // so they outlive it.
    std::vector<std::unique_ptr<TQivDirectoryFilter>> filters;
    std::unique_ptr<TQivDirectoryOpenDialog> dialog;
    const TQivDirectoryExplorerOptions options =
        eoStatusBar | eoToolBar | eoTreeView | eoSingleWindowBrowsing | eoMenu | eoPathInCaption;
    // Used for the first explorer and again for each one opened from the menu. With a null owner
    // the caller has to delete the result, as the end of main does.
    auto openExplorer = [&](QObject* owner) {
        auto* e = new TQivDirectoryExplorer(owner);
        e->SetOptions(options);
        e->SetDirectoryController(&controller);
        // The explorer is captured by value because the local variable is gone when the handler
        // runs; the output stream lives as long as main. Operations are written out in both modes,
        // but carried out here only for the database.
        e->OnObjectOperation = [e, &out, database](QObject*, TQivDirectoryContentObject* node, TQivDirectoryOperation* op,
                                                   bool& handled) {
            out << "operasjon " << op->Name() << " på " << node->GetFullPath() << Qt::endl;
            if (database)
                DatabaseOperation(e, node, op, handled);
        };
        return e;
    };
    SetOpenHandler([&](TQivDirectoryContentObject* node) {
        out << "åpner " << node->GetFullPath() << Qt::endl;
        // With the open or save dialog there is no explorer window, so the message goes to
        // standard output alone.
        if (explorer)
            explorer->StatusBar()->showMessage(QStringLiteral("Åpner %1").arg(node->GetFullPath()), 4000);
    });

    // The dialogs take precedence over --mdi and over the main window that --db otherwise brings.
    // If both --open and --save are given, the save dialog is shown.
    if (parser.isSet(QStringLiteral("open")) || parser.isSet(QStringLiteral("save"))) {
        const bool save = parser.isSet(QStringLiteral("save"));
        dialog.reset(save ? new TQivDirectorySaveDialog : new TQivDirectoryOpenDialog);
        dialog->SetDirectoryController(&controller);
        filters.push_back(std::make_unique<TQivDirectoryFilter>(QStringLiteral("Alle"), TQivDirectoryFilterEvent()));
        filters.push_back(std::make_unique<TQivDirectoryFilter>(
            QStringLiteral("Lister"), [](QObject*, TQivDirectoryContentObject* node, bool& display) {
                // Asking for value(0) gives an empty string when a node has no sub-items, so such
                // nodes are hidden without an index error.
                display = node->SubItems().value(0) == QStringLiteral("Utvalg");
            }));
        for (const auto& filter : filters)
            dialog->AddFilter(filter.get());
        if (parser.isSet(QStringLiteral("dir")))
            GoTo(dialog->Explorer(), &controller, parser.value(QStringLiteral("dir")));
    } else if (parser.isSet(QStringLiteral("mdi")) || database) {
        main = std::make_unique<TFormMain>();
        main->setWindowTitle(database ? QivApplicationTitle : QStringLiteral("Kolvane – utforskerdemo"));
        main->resize(1380, 860);
        if (database)
            AddCardPanel(main.get());
        QMenu* edit = main->menuBar()->addMenu(QStringLiteral("&Rediger"));
        AddEditActions(main.get(), edit);
        QAction* more = main->MenuArkiv->addAction(QStringLiteral("&Utforsker"));
        // An explorer opened here is not stored in the explorer variable, so status messages still
        // go to the first one.
        QObject::connect(more, &QAction::triggered, [&] { openExplorer(main.get()); });
        main->show();
        explorer = openExplorer(main.get());
    } else {
        explorer = openExplorer(nullptr);
        AddEditActions(explorer, nullptr);
        explorer->resize(980, 640);
        explorer->show();
    }
    if (explorer && database && explorer->IsMDIChild())
        explorer->FrameWindow()->showMaximized();
    if (explorer) {
        if (parser.isSet(QStringLiteral("dir")))
            GoTo(explorer, &controller, parser.value(QStringLiteral("dir")));
        const QString style = parser.value(QStringLiteral("view"));
        const QStringList styles = {QStringLiteral("icon"), QStringLiteral("small"), QStringLiteral("list"), QStringLiteral("details")};
        // The position in the list is cast to the view style, so the names must keep the order of
        // TQivViewStyle: "details" becomes 3. A missing or unknown name leaves the view as it was.
        if (styles.contains(style))
            explorer->ContentViewer()->SetViewStyle(TQivViewStyle(styles.indexOf(style)));
    }

    if (database && parser.isSet(QStringLiteral("table"))) {
        const int id = parser.value(QStringLiteral("table")).toInt();
        const bool combined = parser.isSet(QStringLiteral("combined"));
        // Runs when the event loop has started, with the windows already set up. The ID and the
        // flag are copied because their block has ended by then.
        QTimer::singleShot(0, [id, combined, &out] {
            TQIV_MetaController* controller = QIVFdmMain->TheMetaController;
            TQivMetaData_Table* table = controller->MetaData()->FindTableByID(id);
            if (!table) {
                out << "ingen tabell " << id << Qt::endl;
                return;
            }
            controller->BrowseTable(std::make_shared<TQivBrowseTableArguments>(table, nullptr));
            // The form is looked up among the application's widgets after BrowseTable; if there
            // are several, the last one found is used. The guarded pointer turns null should the
            // form disappear during the steps below.
            QPointer<TfrmObjektRedigering> form;
            for (QWidget* w : QApplication::allWidgets())
                if (auto* f = qobject_cast<TfrmObjektRedigering*>(w))
                    form = f;
            if (!form)
                return;
            // Applies only when the form sits in an MDI subwindow; otherwise its size is left
            // alone.
            if (auto* sub = qobject_cast<QMdiSubWindow*>(form->parentWidget()))
                sub->showMaximized();
            // The display mode is switched before the search is started, and the form is tested
            // again afterwards because the action may have closed it.
            if (combined)
                form->acVisningsmodus->trigger();
            if (form)
                form->acExecuteSearch->trigger();
        });
    }
    if (parser.isSet(QStringLiteral("screenshot"))) {
        const QString file = parser.value(QStringLiteral("screenshot"));
        const bool quit = parser.isSet(QStringLiteral("quit"));
        // The delay has to be long enough for whatever should be seen, such as the search from
        // --table. Text that is not a number counts as 0.
        QTimer::singleShot(parser.value(QStringLiteral("delay")).toInt(), [file, quit, &out] {
            // Window 0 means the whole primary screen, so other windows are included. The file
            // name's extension decides the image format.
            QGuiApplication::primaryScreen()->grabWindow(0).save(file);
            out << "skjermbilde: " << file << Qt::endl;
            if (quit)
                QCoreApplication::exit(0);
        });
    }
    if (dialog) {
        // Started from the event loop because QCoreApplication::exit has no effect before app.exec
        // is running.
        QTimer::singleShot(0, [&] {
            const bool ok = dialog->Execute();
            out << (ok ? "OK" : "Avbrutt");
            if (ok && dialog->CountSelected() > 0)
                out << ": " << dialog->Selected(0)->GetFullPath();
            // The name is written after Cancel as well as after OK, but only for the save dialog.
            if (auto* save = dynamic_cast<TQivDirectorySaveDialog*>(dialog.get()))
                out << " navn «" << save->ObjectName() << "»";
            out << Qt::endl;
            // Becomes the result of app.exec and thus the exit code of the program: 0 for OK, 1
            // for Cancel.
            QCoreApplication::exit(ok ? 0 : 1);
        });
    }
    const int result = app.exec();
    // The stand-alone explorer was made without an owner and is deleted here, while its controller
    // still exists. One inside the main window is left to go with it.
    if (explorer && !explorer->IsMDIChild())
        delete explorer.data();
    // The dialog and the main window are taken down before Finalize, since with --db they work on
    // the tree and session that the units started.
    dialog.reset();
    main.reset();
    units.Finalize();
    return result;
}
