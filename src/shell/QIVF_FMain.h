#pragma once
// The MDI frame window of the program: menu, MDI client area and a status bar with three panels
// (0 the current hint, 1 the program file, 2 the logon user "@" database).
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QStatusBar>

class QAction;
class QMenu;

class TFormMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TFormMain(QWidget* AParent = nullptr);

    // A panel of the status bar, counted from 0.
    QLabel* Panel(int AIndex) const;
    void SetPanelText(int AIndex, const QString& AText);
    QString PanelText(int AIndex) const;

    // Shows a hint in panel 0: the long part (after "|"), or the short part when the long one
    // is empty.
    void DisplayHint(const QString& AHint);

    QMdiArea* MDIClient = nullptr;
    QStatusBar* StatusBar = nullptr;
    QMenu* MenuArkiv = nullptr;
    QMenu* MenuVindu = nullptr;
    QMenu* MenuHjelp = nullptr;
    QAction* ActionExit = nullptr;
    QAction* ActionCascade = nullptr;
    QAction* ActionTileHorizontal = nullptr;
    QAction* ActionTileVertical = nullptr;
    QAction* ActionAbout = nullptr;
    QMenu* MenuAdministrasjon = nullptr;
    QAction* ActionModules = nullptr;
    // The module-maintenance dialog, made on first use and kept for the run.
    class TVersionControlDlg* VersionControlDlg = nullptr;

protected:
    bool event(QEvent* AEvent) override;
    void resizeEvent(QResizeEvent* AEvent) override;

private:
    void StatusBarResize();
    void ActionTileHorizontalExecute();
    void ActionTileVerticalExecute();
    void ActionAboutExecute();
    void ActionModulesExecute();

    QLabel* fPanels[3] = {nullptr, nullptr, nullptr};
};

// The main window, while it exists (made by the start-up routine).
extern TFormMain* FormMain;
