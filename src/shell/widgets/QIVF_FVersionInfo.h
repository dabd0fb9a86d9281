#pragma once
// The version box behind "&Om...": the application page and the program modules page.
#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>

class TFormVersionInfo : public QDialog {
    Q_OBJECT
public:
    // Needs the splash screen, whose picture it shows.
    explicit TFormVersionInfo(QWidget* AParent = nullptr);

    QTabWidget* PageControl = nullptr;
    QLabel* Image = nullptr;
    QLabel* LblApplicationName = nullptr;
    QLabel* LblVersion = nullptr;
    QLabel* LblHttpLink = nullptr;
    QPlainTextEdit* VersionInfo = nullptr;
    QPushButton* ButtonCopy = nullptr;
    QAction* ActionCopy = nullptr;

    // The files whose version lines the modules page lists: the program, then the shared
    // objects of the program's folder and every loaded package file, in the order the process
    // has them mapped.
    static QStringList ModuleFiles();

protected:
    void showEvent(QShowEvent* AEvent) override;
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    void FormShow();
    void ActionCopyExecute();
    void LblHttpLinkClick();
};

// The version box, while it exists (made by the start-up routine with the main window).
extern TFormVersionInfo* FormVersionInfo;

// The address of the download page shown on the version box.
inline const QString QivDownloadPageAddress = QStringLiteral("https://kolvane.no/last-ned");
