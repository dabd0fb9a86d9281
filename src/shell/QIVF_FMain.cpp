/*
 * Builds the program's main window in code: an MDI area for the child windows, a status bar of
 * three panels, and the menus whose actions lead to the methods below. Status tips are caught in
 * the window's event handler and written to the first panel, whose width follows the window. The
 * module command leans on the global data module: it closes the child windows, unregisters the
 * viewers, runs the version dialog and loads the viewers again, in that order. The same data
 * module decides, once at construction, whether the administration menu is shown.
 */
#include "shell/QIVF_FMain.h"

#include "shell/QIVF_DMain.h"
#include "shell/QIVF_FDynamicVersionControl.h"
#include "shell/QIVF_FVersionInfo.h"
#include "shell/QIV_DynamicModuleVersionControl.h"
#include "shell/QIV_ShowMessage.h"

#include <QAction>
#include <QApplication>
#include <QMenuBar>
#include <QMdiSubWindow>
#include <QResizeEvent>
#include <QStatusTipEvent>

TFormMain* FormMain = nullptr;

TFormMain::TFormMain(QWidget* AParent) : QMainWindow(AParent)
{
    setObjectName(QStringLiteral("FormMain"));
    setWindowTitle(QApplication::applicationDisplayName());

    MDIClient = new QMdiArea(this);
    MDIClient->setObjectName(QStringLiteral("MDIClient"));
    MDIClient->setBackground(palette().brush(QPalette::Dark));
    setCentralWidget(MDIClient);

    StatusBar = statusBar();
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    for (int i = 0; i < 3; ++i) {
        fPanels[i] = new QLabel(StatusBar);
        fPanels[i]->setObjectName(QStringLiteral("Panel%1").arg(i));
        fPanels[i]->setFrameShape(QFrame::StyledPanel);
        fPanels[i]->setFrameShadow(QFrame::Sunken);
        fPanels[i]->setMinimumWidth(20);
        // The third panel alone has a stretch factor, so it takes the width the other two leave.
        StatusBar->addPermanentWidget(fPanels[i], i == 2 ? 1 : 0);
    }

    ActionExit = new QAction(QStringLiteral("&Avslutt"), this);
    ActionExit->setObjectName(QStringLiteral("ActionExit"));
    // Leaving goes through close(), so a close event is sent and can still be refused.
    connect(ActionExit, &QAction::triggered, this, &QWidget::close);
    ActionCascade = new QAction(QStringLiteral("Over&lappe"), this);
    ActionCascade->setStatusTip(QStringLiteral("Overlappande vindauge"));
    connect(ActionCascade, &QAction::triggered, MDIClient, &QMdiArea::cascadeSubWindows);
    ActionTileHorizontal = new QAction(QStringLiteral("Ordne &horisontalt"), this);
    ActionTileHorizontal->setStatusTip(QStringLiteral("Ordne vindauga horisontalt"));
    connect(ActionTileHorizontal, &QAction::triggered, this, &TFormMain::ActionTileHorizontalExecute);
    ActionTileVertical = new QAction(QStringLiteral("Ordne &vertikalt"), this);
    ActionTileVertical->setStatusTip(QStringLiteral("Ordne vindauga vertilkalt"));
    connect(ActionTileVertical, &QAction::triggered, this, &TFormMain::ActionTileVerticalExecute);
    ActionAbout = new QAction(QStringLiteral("&Om..."), this);
    ActionAbout->setObjectName(QStringLiteral("ActionAbout"));
    connect(ActionAbout, &QAction::triggered, this, &TFormMain::ActionAboutExecute);

    MenuArkiv = menuBar()->addMenu(QStringLiteral("&Arkiv"));
    MenuArkiv->addAction(ActionExit);
    MenuVindu = menuBar()->addMenu(QStringLiteral("&Vindu"));
    MenuVindu->addAction(ActionCascade);
    MenuVindu->addAction(ActionTileHorizontal);
    MenuVindu->addAction(ActionTileVertical);
    ActionModules = new QAction(QStringLiteral("&Moduler .."), this);
    ActionModules->setObjectName(QStringLiteral("ActionModules"));
    connect(ActionModules, &QAction::triggered, this, &TFormMain::ActionModulesExecute);
    MenuAdministrasjon = menuBar()->addMenu(QStringLiteral("A&dministrasjon"));
    MenuAdministrasjon->addAction(ActionModules);
    // Only for developers and local administrators.
    bool administrator = false;
    // The roles are asked for only here, so the data module must exist and be logged on before the
    // window is made. Without it, or when the lookup raises, the flag stays false and the menu is
    // hidden.
    try {
        if (QIVFdmMain && QIVFdmMain->OracleDBServices())
            administrator = QIVFdmMain->OracleDBServices()->HasRole(QStringLiteral("DEVELOPER")) ||
                            QIVFdmMain->OracleDBServices()->HasRole(QStringLiteral("QIVR_LOKALADM"));
    } catch (const Exception&) {
    }
    MenuAdministrasjon->menuAction()->setVisible(administrator);
    MenuHjelp = menuBar()->addMenu(QStringLiteral("&Hjelp"));
    MenuHjelp->addAction(ActionAbout);

    resize(1000, 700);
    StatusBarResize();
}

void TFormMain::ActionModulesExecute()
{
    // Answer 1 is the second caption, "Lukk vindu"; with any other answer nothing has been touched
    // yet.
    if (QivShowHideableMessage(QStringLiteral("Initialiser fremviserer"), mtConfirmation,
                               QStringLiteral("Denne operasjonen vil lukke alle vindu."), {},
                               {QStringLiteral("&Avbryt"), QStringLiteral("&Lukk vindu")}, 0, 0, QString()) != 1)
        return;
    // The viewers are unloaded while packages may be replaced, and found again after.
    MDIClient->closeAllSubWindows();
    QIVFdmMain->UnRegisterViewers();
    // An Exception from the dialog is shown and swallowed here, so that the reload below still
    // runs; otherwise the program would be left without registered viewers.
    try {
        // Made at first use and then kept, with this window as its parent. Execute refreshes it
        // each time, so a reused dialog does not show old rows.
        if (!VersionControlDlg)
            VersionControlDlg = new TVersionControlDlg(this, QIVFdmMain->QivModuleVersionControl);
        VersionControlDlg->Execute();
    } catch (const Exception& e) {
        QivShowMessage(e.Message(), mtError);
    }
    QIVFdmMain->ReloadViewers();
}

QLabel* TFormMain::Panel(int AIndex) const
{
    // An index outside 0 to 2 gives null, which SetPanelText ignores and PanelText turns into an
    // empty string.
    return AIndex >= 0 && AIndex < 3 ? fPanels[AIndex] : nullptr;
}

void TFormMain::SetPanelText(int AIndex, const QString& AText)
{
    if (QLabel* panel = Panel(AIndex))
        panel->setText(AText);
}

QString TFormMain::PanelText(int AIndex) const
{
    QLabel* panel = Panel(AIndex);
    return panel ? panel->text() : QString();
}

void TFormMain::DisplayHint(const QString& AHint)
{
    // Only the first bar splits: "Kort|Lang" shows "Lang", "Kort|" falls back to "Kort", and a
    // hint without a bar is shown whole. An empty hint clears the panel.
    const int bar = AHint.indexOf(QLatin1Char('|'));
    const QString shortPart = bar < 0 ? AHint : AHint.left(bar);
    const QString longPart = bar < 0 ? AHint : AHint.mid(bar + 1);
    SetPanelText(0, longPart.isEmpty() ? shortPart : longPart);
}

bool TFormMain::event(QEvent* AEvent)
{
    // The hints of actions and controls come as status tips.
    if (AEvent->type() == QEvent::StatusTip) {
        DisplayHint(static_cast<QStatusTipEvent*>(AEvent)->tip());
        // Answering true ends the event here; QMainWindow would otherwise show the tip as a
        // temporary status bar message as well.
        return true;
    }
    return QMainWindow::event(AEvent);
}

void TFormMain::resizeEvent(QResizeEvent* AEvent)
{
    QMainWindow::resizeEvent(AEvent);
    StatusBarResize();
}

void TFormMain::StatusBarResize()
{
    const int width = StatusBar->width();
    // A bar 900 wide gives panels of 450 and 300 and leaves about 150 for the third. Below 40 and
    // 60 the floor of 20 takes over.
    fPanels[0]->setFixedWidth(qMax(20, width / 2));
    fPanels[1]->setFixedWidth(qMax(20, width / 3));
}

void TFormMain::ActionTileHorizontalExecute()
{
    const QList<QMdiSubWindow*> windows = MDIClient->subWindowList();
    // Besides having nothing to arrange, an empty list would make the division below divide by
    // zero.
    if (windows.isEmpty())
        return;
    const QRect area = MDIClient->viewport()->rect();
    // Full-width rows: three windows in an area 600 high get 200 each, at 0, 200 and 400. The
    // division rounds down, so a few pixels may stay free at the bottom.
    const int height = area.height() / windows.size();
    for (int i = 0; i < windows.size(); ++i) {
        // A maximised or minimised window must return to its normal state before it is given its
        // place in the row.
        windows[i]->showNormal();
        windows[i]->setGeometry(0, i * height, area.width(), height);
    }
}

void TFormMain::ActionTileVerticalExecute()
{
    const QList<QMdiSubWindow*> windows = MDIClient->subWindowList();
    if (windows.isEmpty())
        return;
    const QRect area = MDIClient->viewport()->rect();
    // The same scheme turned sideways: full-height columns, where 1000 across three windows gives
    // 333 each, at 0, 333 and 666, with one pixel left over.
    const int width = area.width() / windows.size();
    for (int i = 0; i < windows.size(); ++i) {
        windows[i]->showNormal();
        windows[i]->setGeometry(i * width, 0, width, area.height());
    }
}

void TFormMain::ActionAboutExecute()
{
    // Does nothing while the version form has not been created; otherwise it runs modally.
    if (FormVersionInfo)
        FormVersionInfo->exec();
}
