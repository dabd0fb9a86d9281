#pragma once
// The window that opens a table or a saved list while the search form and the reference-table
// editor are not yet part of the program: the rows of the table (or of the list) in a grid, the
// table's viewer on a page of its own fed by the grid, and the table's information page. It is
// opened the way those forms are, through the standard browse implementation, and answers the
// same requests: its current table and list, and the browser its viewer steps through.
#include "basis/QIV_Basis.h"
#include "forms/QIV_SearchFormWindow.h"
#include "forms/Qiv_ObjectViewerHost.h"

#include <QWidget>

class IQivBrowseTableArguments;
class IQivDBList;
class IQivDBServices;
class QLabel;
class QTabWidget;
class QTableView;
class TOracleDataSet;
class TOracleDataSetModel;
class TQIV_MetaController;
class TQivMetaData_Table;
class TfraApplicationInfo;

class TfrmTabellVisning : public QWidget, public IQivSearchFormWindow {
    Q_OBJECT
public:
    // What the window stands in for.
    enum TKind { tkSearchForm, tkReferenceTableEditor };

    // Opens a window on the arguments' table with the arguments' services (a clone of the
    // controller's when they bring none), hands the window's browser to the arguments and
    // answers the window.
    static TfrmTabellVisning* BrowseTable(TQIV_MetaController* i_controller,
                                          const QivRef<IQivBrowseTableArguments>& i_arguments, TKind i_kind);
    // Opens a window on the list's table, on a session of its own, showing the list's objects.
    static TfrmTabellVisning* BrowseList(TQIV_MetaController* i_controller, const QivRef<IQivDBList>& i_list);

    TfrmTabellVisning(const QivRef<IQivDBServices>& i_dbServices, TQivMetaData_Table* i_table, TKind i_kind,
                      QWidget* AParent = nullptr);
    ~TfrmTabellVisning() override;

    TKind Kind() const { return fKind; }
    TQivMetaData_Table* GetCurrentTable() const override;
    QivRef<IQivDBList> CurrentList() const override { return fCurrentList; }
    QivRef<IQivDBServices> DBServices() const { return fDBServices; }
    QivRef<IQIVObjectViewerBrowser> Browser() const { return fObjectViewerBrowser; }
    QivRef<IQIVObjectViewer> ObjectViewer() const { return fViewerHost.Viewer(); }

    // Shows the rows whose primary key the SQL selects; every row of the table when it is empty.
    void ShowRows(const QString& i_idsSQL);
    void ShowList(const QivRef<IQivDBList>& i_list);
    int RowCount() const;
    int CurrentRow() const;
    // The primary-key value of the current row; empty without one.
    QString CurrentObjectId() const;
    // Moves the current row by the distance and shows its object in the viewer. False when
    // there is no such row or the viewer keeps its object (the user cancelled).
    bool MoveBy(int i_distance);
    // Shows the object in the viewer and the viewer's page.
    void ViewObject(const QString& i_objectID, const QivRef<IQIVObjectViewerArgument>& i_argument);

    QTabWidget* PageControl2 = nullptr;
    QWidget* tshTableView = nullptr;
    QLabel* Header1 = nullptr;
    QTableView* Grid1 = nullptr;
    TOracleDataSet* OracleDataSet1 = nullptr;
    QWidget* ViewerPage() const { return fViewerPage; }
    QWidget* ApplicationInfoPage() const { return fApplicationInfoTabSheet; }
    TfraApplicationInfo* ApplicationInfo() const { return fApplicationInfo; }

protected:
    void closeEvent(QCloseEvent* AEvent) override;

private:
    void InternalBrowseTable(TQIV_MetaController* i_controller, const QivRef<IQivBrowseTableArguments>& i_arguments);
    void PageChanged(int AIndex);
    QString SelectSQL(const QString& i_idsSQL) const;

    TKind fKind;
    TQIV_MetaController* fController = nullptr;
    int fTableID = 0;
    QivRef<IQivDBList> fCurrentList;
    QivRef<IQIVObjectViewerBrowser> fObjectViewerBrowser;
    QivRef<IQivDBServices> fDBServices;
    // Declared after the services: the viewer goes before the session it works on.
    TQivObjectViewerHost fViewerHost;
    TOracleDataSetModel* fModel = nullptr;
    QWidget* fViewerPage = nullptr;
    QWidget* fApplicationInfoTabSheet = nullptr;
    TfraApplicationInfo* fApplicationInfo = nullptr;
    int fShownPage = 0;
    bool fChangingPage = false;
};

// The message when the table has no viewer of its own.
inline const QString QivNoSingleViewerText =
    QStringLiteral("Ingen enkelt-viewer er tilgjengelig for denne type objekter");
