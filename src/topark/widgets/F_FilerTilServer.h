#pragma once
// "Filer Til Server": the local file system on the left, the archive's folders on the right.
// A file dragged from the left onto a farm or project folder goes to the archive as a document
// of that folder; on the right documents move between folders by dragging, and documents, pages
// and page copies open in the document viewer or are deleted through their menus. The window is
// an MDI child and exists once; it works on a session of its own, so that what it commits never
// takes along the unsaved edits of the viewer that opened it.
#include "topark/U_FilerTilServer.h"

#include <QPointer>
#include <QSortFilterProxyModel>
#include <QTreeView>
#include <QWidget>

#include <functional>
#include <memory>

class QComboBox;
class QFileSystemModel;
class QLabel;
class QMenu;
class QPushButton;
class QAction;
class TImageList;

// The local files as the left tree shows them: hidden folders left out, folders before files,
// names without regard to case, the columns "Navn", "Type" ("Mappe" or "Fil") and "Størrelse"
// (the size of a file as StorrelseTekst writes it).
class TFilerTilServerFilProxy : public QSortFilterProxyModel {
    Q_OBJECT
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    // Logical columns: 0 the name, 1 the size, 2 the type (the view shows the type second).
    QVariant data(const QModelIndex& AIndex, int ARole = Qt::DisplayRole) const override;
    QVariant headerData(int ASection, Qt::Orientation AOrientation, int ARole = Qt::DisplayRole) const override;
    // A file's size as a user reads it, in bokmål: "12 byte", "1,5 kB", "3,2 MB".
    static QString StorrelseTekst(qint64 AByte);

protected:
    bool lessThan(const QModelIndex& ALeft, const QModelIndex& ARight) const override;
    bool filterAcceptsColumn(int AColumn, const QModelIndex& AParent) const override { return AColumn < 3; }
    // Nothing is listed while no place to start from is chosen.
    bool filterAcceptsRow(int ARow, const QModelIndex& AParent) const override { return fValgt; }

public:
    void SetValgt(bool AValue)
    {
        fValgt = AValue;
        invalidateFilter();
    }

private:
    bool fValgt = false;
};

// The left tree: the places to start from (the home folder and the mount points), the filter
// and the tree over Qt's file system model.
class TFilerTilServerUtils : public QObject {
    Q_OBJECT
public:
    TFilerTilServerUtils(QTreeView* i_tree, QComboBox* i_cboDrives, QComboBox* i_cboFileFilter);
    // The path of the node's file or folder (a folder's ends in "/").
    QString GetNodeFullPath(const QModelIndex& ANode) const;
    // Lists the chosen place anew with the filter; "... - test_is not accessible." when it shows nothing.
    void HandleDrivesChange();
    // The home folder, then every mounted file system that can be read.
    static QStringList Steder();
    // The folder the window opens on: the one used last (chosen as the place, or the folder of
    // the file uploaded last) while it can still be read, else the home folder; empty when
    // neither can be read.
    static QString StartMappe();
    // Remembers the folder used last for the next time the window opens (in the user's settings).
    static void HuskMappe(const QString& AMappe);
    QFileSystemModel* FilModell() const { return fModel; }
    TFilerTilServerFilProxy* Proxy() const { return fProxy; }

private:
    QTreeView* fTree;
    QComboBox* fcboDrives;
    QComboBox* fcboFileFilter;
    QFileSystemModel* fModel;
    TFilerTilServerFilProxy* fProxy;
};

class TfrmFilerTilServer;

// The right tree: drags of documents start here; files and documents are dropped here.
class TFilerTilServerMappeTre : public QTreeView {
    Q_OBJECT
public:
    explicit TFilerTilServerMappeTre(TfrmFilerTilServer* AForm);

protected:
    void startDrag(Qt::DropActions ASupported) override;
    void dragEnterEvent(QDragEnterEvent* AEvent) override;
    void dragMoveEvent(QDragMoveEvent* AEvent) override;
    void dropEvent(QDropEvent* AEvent) override;

private:
    TfrmFilerTilServer* fForm;
};

// The common object of the window's tree: the farm order is the window's choice.
class TMappeTre_NodeKontroller_Felles_FilerTilServerImp : public TMappeTre_NodeKontroller_FellesImp {
public:
    TMappeTre_NodeKontroller_Felles_FilerTilServerImp(const QivRef<IQivDBServices>& i_dbServices,
                                                      TQivMetaData_Table* i_dokumentMetaTabell,
                                                      TQivDirectoryController* i_treeview, TfrmFilerTilServer* i_form);
    TGaardsSorteringsType GaardsSorteringsType() override;

private:
    TfrmFilerTilServer* fForm;
};

class TfrmFilerTilServer : public QWidget {
    Q_OBJECT
public:
    // Opens the window (or brings the open one forward) for the document table.
    static TfrmFilerTilServer* Execute(const QivRef<IQivDBServices>& i_dbServices, TQivMetaData_Table* i_dokumentMetaTabell);
    static TfrmFilerTilServer* Instance();
    ~TfrmFilerTilServer() override;

    QComboBox* cboDrives = nullptr;
    QComboBox* cboFileFilter = nullptr;
    QPushButton* btnRefresh = nullptr;
    QComboBox* cboGaardsSortering = nullptr;
    QPushButton* btnRefreshMappeTre = nullptr;
    QLabel* pnlSourceName = nullptr;
    QTreeView* cxSourceTree = nullptr;
    QLabel* pnlDestName = nullptr;
    TFilerTilServerMappeTre* cxDestTree = nullptr;
    QMenu* popmDokument = nullptr;
    QMenu* popmDokumentSide = nullptr;
    QMenu* popmDokumentSideKopi = nullptr;
    QAction* mniOpenDocument = nullptr;
    QAction* mniDeleteDocument = nullptr;
    QAction* mniOpenDocumentPage = nullptr;
    QAction* mniDeleteDocumentPage = nullptr;
    QAction* mniOpenDocumentPageCopy = nullptr;
    QAction* mniDeleteDocumentPageCopy = nullptr;

    TMappeTre_NodeKontroller_VirtuellRot* VirtuellRot() const { return fVirtuellRot; }
    QivRef<IQivDBServices> DBServices() const { return fDBServices; }
    TMappeTre_NodeKontroller* CurrentDestNodeKontroller() const;
    TQivDirectoryContentObject* DestNodeAt(const QPoint& APos) const;
    // Uploads the file a drop brings (its path) as a document of the folder, with progress and
    // stop, and refills the folder (keeping it open or closed as it was).
    void LastOppFil(const QString& AFilnavn, TMappeTre_NodeKontroller_Mappe* AMappe);
    // Fills the right tree from its root.
    void FyllMappeTre();
    void VisDestSti();
    TFilerTilServerUtils* Utils() const { return fUtils.get(); }

private:
    explicit TfrmFilerTilServer(QWidget* AParent = nullptr);
    void Init(const QivRef<IQivDBServices>& i_dbServices);
    void BuildLayout();
    void ShowPopup(const QPoint& APos);

    std::unique_ptr<TQivDirectoryController> fTree;
    std::unique_ptr<TMappeTre_NodeKontroller_Felles_FilerTilServerImp> fFelles;
    TMappeTre_NodeKontroller_VirtuellRot* fVirtuellRot = nullptr;
    std::unique_ptr<TFilerTilServerUtils> fUtils;
    QivRef<IQivDBServices> fDBServices;
    TQivMetaData_Table* fDokumentMetaTabell = nullptr;
    std::unique_ptr<TImageList> fDestImages;
};
