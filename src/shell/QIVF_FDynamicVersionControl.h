#pragma once
// The dialog "Applikasjonsvedlikahald": the stored versions of the running program with the role
// that may read each, the package versions each program version uses, and the command that
// registers the running program's file as a new version.
#include <QAbstractTableModel>
#include <QDialog>
#include <QPointer>
#include <QVector>

class QPushButton;
class QTabWidget;
class QTableView;
class TOracleDataSet;
class TQivModuleVersionControl;

// A grid's columns over a dataset: text fields, one editable, and versions shown as a.b.c.d.
class TQivVersionGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct TColumn {
        QString Caption;
        QString Field;
        bool Version = false;  // the field's number written a.b.c.d
        int EditLength = 0;    // editable, with at most this many characters (0: read-only)
    };
    TQivVersionGridModel(TOracleDataSet* ADataSet, QVector<TColumn> AColumns, QObject* AParent = nullptr);
    int rowCount(const QModelIndex& AParent = QModelIndex()) const override;
    int columnCount(const QModelIndex& AParent = QModelIndex()) const override;
    QVariant data(const QModelIndex& AIndex, int ARole = Qt::DisplayRole) const override;
    QVariant headerData(int ASection, Qt::Orientation AOrientation, int ARole = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& AIndex) const override;
    // Saves the row at once; an error is shown and the row keeps its stored value.
    bool setData(const QModelIndex& AIndex, const QVariant& AValue, int ARole = Qt::EditRole) override;
    const TColumn& Column(int AIndex) const { return fColumns.at(AIndex); }
    void Reset();

private:
    QPointer<TOracleDataSet> fDataSet;
    QVector<TColumn> fColumns;
};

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
    TQivVersionGridModel* fVersionsModel = nullptr;
    TQivVersionGridModel* fPackagesModel = nullptr;
};
