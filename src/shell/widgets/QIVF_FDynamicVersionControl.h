#pragma once
// The dialog "Applikasjonsvedlikahald": the stored versions of the running program with the role
// that may read each, the package versions each program version uses, and the command that
// registers the running program's file as a new version.
#include "shell/QIV_VersionControlData.h"

#include <QDialog>

class QPushButton;
class QTabWidget;
class QTableView;

class TVersionControlDlg : public QDialog {
    Q_OBJECT
public:
    // Not to be used: the dialog needs a version control (assertion).
    explicit TVersionControlDlg(QWidget* AOwner);
    TVersionControlDlg(QWidget* AOwner, TQivModuleVersionControl* AModuleVersionController);
    ~TVersionControlDlg() override;

    // Refreshes, shows the dialog modally through the user interaction and answers whether it
    // closed with OK.
    bool Execute();
    // Reopens the grid for the running program and the detail for its current row.
    void Refresh();
    // Stores the running program's file as a new version, and commits.
    void RegisterApplicationClick();
    // Deletes the current program version and its package links (after asking), and commits.
    void DeleteCurrentVersion();
    // What the dialog shows.
    TQivVersionControlData* Data() const { return fData; }

    QTabWidget* Pages = nullptr;
    QTableView* Grid = nullptr;
    QTableView* DetailGrid = nullptr;
    QPushButton* ButtonRegister = nullptr;
    QPushButton* ButtonRefresh = nullptr;
    QPushButton* ButtonOK = nullptr;
    TOracleDataSet* Versions = nullptr;
    TOracleDataSet* Packages = nullptr;

private:
    void Build();
    TQivModuleVersionControl* fController = nullptr;
    TQivVersionControlData* fData = nullptr;
};
