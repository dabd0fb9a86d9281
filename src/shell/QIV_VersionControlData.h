#pragma once
// What the dialog "Applikasjonsvedlikahald" (QIVF_FDynamicVersionControl) shows and changes: the
// stored versions of the running program with the role that may read each, the package versions
// each program version uses, the registration of the running program's file as a new version,
// and the deletion of a version.
#include <QAbstractTableModel>
#include <QObject>
#include <QPointer>
#include <QVector>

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

class TQivVersionControlData : public QObject {
    Q_OBJECT
public:
    TQivVersionControlData(TQivModuleVersionControl* AController, QObject* AParent = nullptr);

    // Reopens the versions of the running program and the packages of the current one.
    void Refresh();
    // Makes the row the current version, and shows its packages.
    void SelectVersion(int ARow);
    // Stores the running program's file as a new version, and commits.
    void RegisterApplication();
    // Deletes the current program version and its package links (after asking), and commits.
    void DeleteCurrentVersion();

    TOracleDataSet* Versions = nullptr;
    TOracleDataSet* Packages = nullptr;
    TQivVersionGridModel* VersionsModel = nullptr;
    TQivVersionGridModel* PackagesModel = nullptr;

Q_SIGNALS:
    // The versions were read again.
    void Refreshed();

private:
    TQivModuleVersionControl* fController;
};
