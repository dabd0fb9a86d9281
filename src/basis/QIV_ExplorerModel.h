#pragma once
// The item model of one explorer tree, shared by every view of it, and the two proxies the
// views stand on: the directories only (the tree navigator) and the content of one directory as
// a flat, filtered and sortable list (the list viewer).
//
// A directory's rows are its sub-directories followed by its other content, each list loaded
// lazily: the model shows a list once a view has asked for it (canFetchMore / fetchMore), and a
// directory's load is reported as one insertion, so a directory of 100,000 entries costs one
// signal. The nodes tell the model of every change themselves; a view never holds a node the
// model has let go.
#include "basis/QIV_Explorer.h"

#include <QAbstractProxyModel>
#include <QIcon>
#include <QPointer>
#include <QVector>

// One column of the flat list (and of a tree with columns): its header, alignment and width.
struct TQivContentListColumn {
    QString Caption;
    Qt::Alignment Alignment = Qt::AlignLeft;
    int Width = -2;
    int MinWidth = 0;
    int MaxWidth = 0;
    bool AutoSize = false;
};

class TQivDirectoryTreeModel : public QAbstractItemModel, public IQivDirectoryTreeWatcher {
    Q_OBJECT
public:
    explicit TQivDirectoryTreeModel(TQivDirectoryObject* ARoot);
    ~TQivDirectoryTreeModel() override;

    TQivDirectoryObject* Root() const { return FRoot; }

    QModelIndex index(int ARow, int AColumn, const QModelIndex& AParent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& AChild) const override;
    int rowCount(const QModelIndex& AParent = QModelIndex()) const override;
    int columnCount(const QModelIndex& AParent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex& AParent = QModelIndex()) const override;
    QVariant data(const QModelIndex& AIndex, int ARole = Qt::DisplayRole) const override;
    QVariant headerData(int ASection, Qt::Orientation AOrientation, int ARole = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& AIndex) const override;
    bool canFetchMore(const QModelIndex& AParent) const override;
    void fetchMore(const QModelIndex& AParent) override;

    // The columns of a tree shown with more than the caption: column 0 the caption, column n
    // the node's SubItems[n-1]. Without columns the model has the one column of the caption.
    void SetColumns(const QList<TQivContentListColumn>& AColumns);

    static TQivDirectoryContentObject* NodeOf(const QModelIndex& AIndex);
    // The index of a node the model shows, else an invalid one.
    QModelIndex IndexOf(const TQivDirectoryContentObject* ANode) const;
    bool IsShown(const TQivDirectoryContentObject* ANode) const;
    // How many sub-directories and other nodes of the directory the model shows.
    int ShownDirectories(const TQivDirectoryObject* ADirectory) const;
    int ShownContent(const TQivDirectoryObject* ADirectory) const;
    // Loads the sub-directories (CountDirectories) and shows them.
    void FetchDirectories(TQivDirectoryObject* ADirectory);
    // Shows what the directory holds now, loading nothing.
    void ShowDirectories(TQivDirectoryObject* ADirectory);
    void ShowContent(TQivDirectoryObject* ADirectory);
    // Shows every directory on the way from the root to ADirectory, loading nothing.
    void EnsureShown(TQivDirectoryObject* ADirectory);

    // The icon of a node: its image from the small images of its parent (of itself for the
    // root), with the selected image of a directory for the selected state.
    static QIcon NodeIcon(TQivDirectoryContentObject* ANode);

signals:
    // The sub-directory rows among the rows inserted and removed, for views of directories only.
    void DirectoriesAboutToBeInserted(const QModelIndex& AParent, int AFirst, int ALast);
    void DirectoriesInserted(const QModelIndex& AParent, int AFirst, int ALast);
    void DirectoriesAboutToBeRemoved(const QModelIndex& AParent, int AFirst, int ALast);
    void DirectoriesRemoved(const QModelIndex& AParent, int AFirst, int ALast);

private:
    friend class TQivDirectoryObject;
    friend class TQivDirectoryContentObject;

    // Called by the nodes around every change of a directory's lists (IQivDirectoryTreeWatcher).
    void BeforeAdd(TQivDirectoryObject* AParent, TQivDirectoryContentObject* AnObject) override;
    void AfterAdd(TQivDirectoryObject* AParent, TQivDirectoryContentObject* AnObject) override;
    void BeforeRemove(TQivDirectoryObject* AParent, TQivDirectoryContentObject* AnObject, int AListIndex) override;
    void AfterRemove(TQivDirectoryObject* AParent, TQivDirectoryContentObject* AnObject) override;
    void NodeChanged(TQivDirectoryContentObject* ANode) override;
    void ShowAdded(TQivDirectoryObject* ADirectory) override;
    void HideList(TQivDirectoryObject* ADirectory, bool ADirectories) override;
    void HideChildren(TQivDirectoryObject* ADirectory) override;
    void RootGone() override;
    void Show(TQivDirectoryObject* ADirectory, bool ADirectories);
    static void ForgetShown(TQivDirectoryObject* ADirectory);

    struct TPending {
        TQivDirectoryObject* Parent = nullptr;
        bool Directory = false;
        int Row = -1;
        QModelIndex ParentIndex;
    };
    TQivDirectoryObject* FRoot;
    TPending FPending;
    QList<TQivContentListColumn> FColumns;
};

// The directories of a tree model, for the tree navigator: rows are the sub-directories only,
// and fetching loads only the sub-directories.
class TQivDirectoryTreeProxy : public QAbstractProxyModel {
    Q_OBJECT
public:
    explicit TQivDirectoryTreeProxy(QObject* AParent = nullptr);
    void setSourceModel(QAbstractItemModel* ASource) override;
    TQivDirectoryTreeModel* TreeModel() const { return FModel; }

    QModelIndex index(int ARow, int AColumn, const QModelIndex& AParent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& AChild) const override;
    int rowCount(const QModelIndex& AParent = QModelIndex()) const override;
    int columnCount(const QModelIndex& AParent = QModelIndex()) const override { return 1; }
    bool hasChildren(const QModelIndex& AParent = QModelIndex()) const override;
    bool canFetchMore(const QModelIndex& AParent) const override;
    void fetchMore(const QModelIndex& AParent) override;
    QModelIndex mapToSource(const QModelIndex& AProxy) const override;
    QModelIndex mapFromSource(const QModelIndex& ASource) const override;
    QVariant data(const QModelIndex& AIndex, int ARole = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& AIndex) const override;

    TQivDirectoryObject* DirectoryOf(const QModelIndex& AIndex) const;
    QModelIndex IndexOf(const TQivDirectoryObject* ADirectory) const;

private:
    void SourceDataChanged(const QModelIndex& ATopLeft, const QModelIndex& ABottomRight, const QList<int>& ARoles);

    QPointer<TQivDirectoryTreeModel> FModel;
    QList<QMetaObject::Connection> FConnections;
};

// The content of one directory of a tree model as a flat list: the sub-directories, then the
// other nodes the display filter lets through, in the directory's order; nodes added later go
// to the end; sorting uses the nodes' own Compare. Rows are dropped as soon as the model lets
// their nodes go.
class TQivDirectoryContentListModel : public QAbstractProxyModel {
    Q_OBJECT
public:
    explicit TQivDirectoryContentListModel(QObject* AParent = nullptr);

    // Lists the directory (null: nothing) of its tree's model, with the filter (may be empty).
    void Rebuild(TQivDirectoryObject* ADirectory, const std::function<bool(TQivDirectoryContentObject*)>& AFilter);
    void Clear();
    TQivDirectoryObject* Directory() const;
    bool IsRebuilding() const { return FRebuilding; }
    // Whether the sub-directories are listed (they are unless told otherwise); takes effect at
    // the next rebuild, and for nodes added meanwhile.
    bool ListDirectories() const { return FListDirectories; }
    void SetListDirectories(bool AValue) { FListDirectories = AValue; }

    void SetColumns(const QList<TQivContentListColumn>& AColumns);
    const QList<TQivContentListColumn>& Columns() const { return FColumns; }
    void SetImages(TImageList* ALarge, TImageList* ASmall, TImageList* AState);
    void SetLargeIcons(bool AValue);
    // Whether a node that has image lists of its own (or from its parents) is drawn from them
    // rather than from the lists set here; off unless told.
    bool NodeImages() const { return FNodeImages; }
    void SetNodeImages(bool AValue);
    TImageList* LargeImages() const { return FLargeImages; }
    TImageList* SmallImages() const { return FSmallImages; }
    TImageList* StateImages() const { return FStateImages; }

    // Sorts by the column with the nodes' Compare; the order stays until the next sort or
    // rebuild.
    void Sort(int AColumn, bool AAscending);

    TQivDirectoryContentObject* NodeAt(int ARow) const { return FRows.at(ARow); }
    // The row of the node, or -1.
    int RowOf(const TQivDirectoryContentObject* ANode) const;

    QModelIndex index(int ARow, int AColumn, const QModelIndex& AParent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& AChild) const override { return QModelIndex(); }
    int rowCount(const QModelIndex& AParent = QModelIndex()) const override;
    int columnCount(const QModelIndex& AParent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex& AParent = QModelIndex()) const override { return !AParent.isValid() && !FRows.isEmpty(); }
    QModelIndex mapToSource(const QModelIndex& AProxy) const override;
    QModelIndex mapFromSource(const QModelIndex& ASource) const override;
    QVariant data(const QModelIndex& AIndex, int ARole = Qt::DisplayRole) const override;
    QVariant headerData(int ASection, Qt::Orientation AOrientation, int ARole = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& AIndex) const override;
    Qt::DropActions supportedDropActions() const override { return Qt::CopyAction | Qt::MoveAction | Qt::LinkAction; }
    QStringList mimeTypes() const override;

signals:
    // Rows of these nodes are about to go (the nodes still live).
    void NodesAboutToBeRemoved(const QList<TQivDirectoryContentObject*>& ANodes);

private:
    void AttachTo(TQivDirectoryTreeModel* AModel);
    void SourceRowsInserted(const QModelIndex& AParent, int AFirst, int ALast);
    void SourceRowsAboutToBeRemoved(const QModelIndex& AParent, int AFirst, int ALast);
    void SourceDataChanged(const QModelIndex& ATopLeft, const QModelIndex& ABottomRight, const QList<int>& ARoles);
    void RemoveRows(const QSet<const TQivDirectoryContentObject*>& ANodes);
    QIcon IconOf(TQivDirectoryContentObject* ANode) const;

    QPointer<TQivDirectoryTreeModel> FModel;
    QList<QMetaObject::Connection> FConnections;
    QivRef<IQivDirectoryContentObject> FDirectory;
    QVector<TQivDirectoryContentObject*> FRows;
    QList<TQivContentListColumn> FColumns;
    TImageList* FLargeImages = nullptr;
    TImageList* FSmallImages = nullptr;
    TImageList* FStateImages = nullptr;
    mutable QHash<QPair<const TImageList*, quint64>, QIcon> FIconCache;
    bool FLargeIcons = true;
    bool FRebuilding = false;
    bool FListDirectories = true;
    bool FNodeImages = false;
};
