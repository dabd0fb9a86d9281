// The explorer over a museum's tree held in memory: to look at the explorer window, its open
// and save dialogs and the edit actions without a database.
//
//   kolvane_explorerdemo [--mdi] [--open | --save] [--dir Utvalg/Mine lister] [--view icon|small|list|details]
//                        [--big N] [--screenshot file.png] [--delay ms] [--quit]
#include "DemoTree.h"

#include "basis/QIV_ExplorerDialogs.h"
#include "basis/QIV_InteractionDialogs.h"
#include "basis/Qiv_Actions.h"
#include "shell/QIVF_ApplicationObject.h"
#include "shell/QIVF_FMain.h"

#include <QCommandLineParser>
#include <QMdiArea>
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
        a.action->setText(QString::fromUtf8(a.caption));
        a.action->setShortcut(a.key);
        AWindow->addAction(a.action);
        if (AMenu)
            AMenu->addAction(a.action);
    }
}

// Shows the directory with the path of captions below the root ("Utvalg/Mine lister").
void GoTo(TQivDirectoryExplorer* AExplorer, TQivDirectoryController* AController, const QString& APath)
{
    TQivDirectoryObject* dir = AController->Root();
    for (const QString& caption : APath.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        TQivDirectoryObject* next = nullptr;
        for (int i = 0; i < dir->CountDirectories(); ++i)
            if (dir->Directory(i)->Caption() == caption)
                next = dir->Directory(i);
        if (!next)
            break;
        dir = next;
    }
    AExplorer->SetDirectory(dir);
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
                       {QStringLiteral("screenshot"), QStringLiteral("Save the screen here"), QStringLiteral("file")},
                       {QStringLiteral("delay"), QStringLiteral("Before the screenshot"), QStringLiteral("ms"), QStringLiteral("1500")},
                       {QStringLiteral("quit"), QStringLiteral("End after the screenshot")}});
    parser.addHelpOption();
    parser.process(app);
    QTextStream out(stdout);

    TDemoImages images;
    TQivDirectoryController controller;
    controller.SetRoot(MakeDemoTree(&images, parser.value(QStringLiteral("big")).toInt()));

    std::unique_ptr<TFormMain> main;
    QPointer<TQivDirectoryExplorer> explorer;
    std::vector<std::unique_ptr<TQivDirectoryFilter>> filters;
    std::unique_ptr<TQivDirectoryOpenDialog> dialog;
    const TQivDirectoryExplorerOptions options =
        eoStatusBar | eoToolBar | eoTreeView | eoSingleWindowBrowsing | eoMenu | eoPathInCaption;
    auto openExplorer = [&](QObject* owner) {
        auto* e = new TQivDirectoryExplorer(owner);
        e->SetOptions(options);
        e->SetDirectoryController(&controller);
        e->OnObjectOperation = [e, &out](QObject*, TQivDirectoryContentObject* node, TQivDirectoryOperation* op, bool&) {
            out << "operasjon " << op->Name() << " på " << node->GetFullPath() << Qt::endl;
        };
        return e;
    };
    SetOpenHandler([&](TQivDirectoryContentObject* node) {
        out << "åpner " << node->GetFullPath() << Qt::endl;
        if (explorer)
            explorer->StatusBar()->showMessage(QStringLiteral("Åpner %1").arg(node->GetFullPath()), 4000);
    });

    if (parser.isSet(QStringLiteral("open")) || parser.isSet(QStringLiteral("save"))) {
        const bool save = parser.isSet(QStringLiteral("save"));
        dialog.reset(save ? new TQivDirectorySaveDialog : new TQivDirectoryOpenDialog);
        dialog->SetDirectoryController(&controller);
        filters.push_back(std::make_unique<TQivDirectoryFilter>(QStringLiteral("Alle"), TQivDirectoryFilterEvent()));
        filters.push_back(std::make_unique<TQivDirectoryFilter>(
            QStringLiteral("Lister"), [](QObject*, TQivDirectoryContentObject* node, bool& display) {
                display = node->SubItems().value(0) == QStringLiteral("Utvalg");
            }));
        for (const auto& filter : filters)
            dialog->AddFilter(filter.get());
        if (parser.isSet(QStringLiteral("dir")))
            GoTo(dialog->Explorer(), &controller, parser.value(QStringLiteral("dir")));
    } else if (parser.isSet(QStringLiteral("mdi"))) {
        main = std::make_unique<TFormMain>();
        main->setWindowTitle(QStringLiteral("Kolvane – utforskerdemo"));
        main->resize(1200, 800);
        QMenu* edit = main->menuBar()->addMenu(QStringLiteral("&Rediger"));
        AddEditActions(main.get(), edit);
        QAction* more = main->MenuArkiv->addAction(QStringLiteral("&Utforsker"));
        QObject::connect(more, &QAction::triggered, [&] { openExplorer(main.get()); });
        main->show();
        explorer = openExplorer(main.get());
    } else {
        explorer = openExplorer(nullptr);
        AddEditActions(explorer, nullptr);
        explorer->resize(980, 640);
        explorer->show();
    }
    if (explorer) {
        if (parser.isSet(QStringLiteral("dir")))
            GoTo(explorer, &controller, parser.value(QStringLiteral("dir")));
        const QString style = parser.value(QStringLiteral("view"));
        const QStringList styles = {QStringLiteral("icon"), QStringLiteral("small"), QStringLiteral("list"), QStringLiteral("details")};
        if (styles.contains(style))
            explorer->ContentViewer()->SetViewStyle(TQivViewStyle(styles.indexOf(style)));
    }

    if (parser.isSet(QStringLiteral("screenshot"))) {
        const QString file = parser.value(QStringLiteral("screenshot"));
        const bool quit = parser.isSet(QStringLiteral("quit"));
        QTimer::singleShot(parser.value(QStringLiteral("delay")).toInt(), [file, quit, &out] {
            QGuiApplication::primaryScreen()->grabWindow(0).save(file);
            out << "skjermbilde: " << file << Qt::endl;
            if (quit)
                QCoreApplication::exit(0);
        });
    }
    if (dialog) {
        QTimer::singleShot(0, [&] {
            const bool ok = dialog->Execute();
            out << (ok ? "OK" : "Avbrutt");
            if (ok && dialog->CountSelected() > 0)
                out << ": " << dialog->Selected(0)->GetFullPath();
            if (auto* save = dynamic_cast<TQivDirectorySaveDialog*>(dialog.get()))
                out << " navn «" << save->ObjectName() << "»";
            out << Qt::endl;
            QCoreApplication::exit(ok ? 0 : 1);
        });
    }
    const int result = app.exec();
    if (explorer && !explorer->IsMDIChild())
        delete explorer.data();
    dialog.reset();
    main.reset();
    return result;
}
