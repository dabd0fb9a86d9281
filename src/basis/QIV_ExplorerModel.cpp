/*
 * Presents one tree of directory nodes to Qt through three models. The tree model lists a
 * directory's subdirectories and then its other content, the tree proxy narrows that to
 * directories, and the list model keeps a flat, sortable list for one directory. Their indexes
 * carry the node itself as internal pointer, so NodeOf reads an index from any of the three. The
 * state they share is each directory's FModelDirs and FModelContent, the number of rows announced
 * so far, negative while nobody has asked. Changes enter the tree model through Before/After pairs
 * or Show and Hide calls, and its signals drive the other two.
 */
#include "basis/QIV_ExplorerModel.h"

#include "basis/QIV_ImageList.h"

#include <QPainter>
#include <QSet>
#include <algorithm>

// A directory's tree model is made here, with the model: the nodes know it only as their watcher.
TQivDirectoryTreeModel* TQivDirectoryObject::TreeModel()
{
    // The model hangs on the root, so all directories of one tree share it, and it is made at the
    // first request. A root being destroyed gets no new one, so the result can be null.
    auto* root = static_cast<TQivDirectoryObject*>(GetRootNode());
    if (!root->FTreeModel && !root->FDestroying)
        root->FTreeModel = new TQivDirectoryTreeModel(root);
    return static_cast<TQivDirectoryTreeModel*>(root->FTreeModel);
}

namespace {

// Turns the negative "not asked for yet" count into zero rows. Without it a directory with
// FModelDirs at -1 and 4 content nodes would come to 3 rows instead of 4.
int Shown(int ACount)
{
    return ACount < 0 ? 0 : ACount;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TQivDirectoryTreeModel

TQivDirectoryTreeModel::TQivDirectoryTreeModel(TQivDirectoryObject* ARoot) : FRoot(ARoot)
{
}

TQivDirectoryTreeModel::~TQivDirectoryTreeModel() = default;

// Works for indexes of the proxy and the list model as well, since they store the same kind of
// pointer. An invalid index gives null, which callers take as "no node".
TQivDirectoryContentObject* TQivDirectoryTreeModel::NodeOf(const QModelIndex& AIndex)
{
    return AIndex.isValid() ? static_cast<TQivDirectoryContentObject*>(AIndex.internalPointer()) : nullptr;
}

// The announced number, not the length of the live list, which may already be longer. Row
// arithmetic has to use this one, or views would meet rows they were never told of.
int TQivDirectoryTreeModel::ShownDirectories(const TQivDirectoryObject* ADirectory) const
{
    return ADirectory ? Shown(ADirectory->FModelDirs) : 0;
}

int TQivDirectoryTreeModel::ShownContent(const TQivDirectoryObject* ADirectory) const
{
    return ADirectory ? Shown(ADirectory->FModelContent) : 0;
}

// Climbs from the node to the root and asks at each step whether the node lies within the
// announced part of its owner's list. With FModelDirs at 4, list index 3 is shown and index 4 is
// not yet. One hidden ancestor hides everything below it, and a negative count fails for each
// index.
bool TQivDirectoryTreeModel::IsShown(const TQivDirectoryContentObject* ANode) const
{
    while (ANode) {
        if (!FRoot)
            return false;
        if (ANode == FRoot)
            return true;
        const TQivDirectoryObject* parent = ANode->FListOwner;
        if (!parent)
            return false;
        const int index = parent->ListIndexOf(ANode);
        const int count = ANode->FIsDirectory ? parent->FModelDirs : parent->FModelContent;
        if (index < 0 || index >= count)
            return false;
        ANode = parent;
    }
    return false;
}

// Gives an index in column 0, or an invalid one for a node that views have not been told about.
// Content rows follow the directory rows: content index 2 behind 3 shown directories is row 5.
QModelIndex TQivDirectoryTreeModel::IndexOf(const TQivDirectoryContentObject* ANode) const
{
    if (!IsShown(ANode))
        return QModelIndex();
    if (ANode == FRoot)
        return createIndex(0, 0, const_cast<TQivDirectoryContentObject*>(ANode));
    const TQivDirectoryObject* parent = ANode->FListOwner;
    const int index = parent->ListIndexOf(ANode);
    const int row = ANode->FIsDirectory ? index : Shown(parent->FModelDirs) + index;
    return createIndex(row, 0, const_cast<TQivDirectoryContentObject*>(ANode));
}

// At least one column, because column 0 holds the caption even when no columns have been set.
int TQivDirectoryTreeModel::columnCount(const QModelIndex&) const
{
    return std::max<int>(1, FColumns.size());
}

// A full reset, so attached views drop their indexes and ask for everything again. The list model
// changes its columns without one.
void TQivDirectoryTreeModel::SetColumns(const QList<TQivContentListColumn>& AColumns)
{
    beginResetModel();
    FColumns = AColumns;
    endResetModel();
}

// Sections without a column of their own fall back to Qt's default header, which numbers them.
QVariant TQivDirectoryTreeModel::headerData(int ASection, Qt::Orientation AOrientation, int ARole) const
{
    if (AOrientation != Qt::Horizontal || ASection < 0 || ASection >= FColumns.size())
        return QAbstractItemModel::headerData(ASection, AOrientation, ARole);
    switch (ARole) {
    case Qt::DisplayRole: return FColumns.at(ASection).Caption;
    case Qt::TextAlignmentRole: return QVariant::fromValue(FColumns.at(ASection).Alignment | Qt::AlignVCenter);
    default: return QVariant();
    }
}

// The root is the single row under the invalid index. Below it the row number selects the list:
// with 4 shown directories, row 3 is directory 3 and row 6 is content 2. Rows beyond the announced
// counts give an invalid index even if the live lists are longer.
QModelIndex TQivDirectoryTreeModel::index(int ARow, int AColumn, const QModelIndex& AParent) const
{
    if (ARow < 0 || AColumn < 0 || AColumn >= columnCount())
        return QModelIndex();
    if (!AParent.isValid())
        return ARow == 0 && FRoot ? createIndex(0, AColumn, static_cast<TQivDirectoryContentObject*>(FRoot)) : QModelIndex();
    TQivDirectoryContentObject* node = NodeOf(AParent);
    if (!node || !node->FIsDirectory)
        return QModelIndex();
    auto* dir = static_cast<TQivDirectoryObject*>(node);
    const int dirs = Shown(dir->FModelDirs);
    TQivDirectoryContentObject* child = nullptr;
    if (ARow < dirs) {
        child = dir->FDirObjects.at(ARow);
        // The hint is the position in the node's own list, not its row, so for content the
        // directory rows are taken off first.
        child->FListIndexHint = ARow;
    } else if (ARow - dirs < Shown(dir->FModelContent)) {
        child = dir->FContentObjects.at(ARow - dirs);
        child->FListIndexHint = ARow - dirs;
    } else {
        return QModelIndex();
    }
    return createIndex(ARow, AColumn, child);
}

// Takes the owner from the node and not from the index. The root has no parent index, and an owner
// that is no longer shown gives an invalid one too.
QModelIndex TQivDirectoryTreeModel::parent(const QModelIndex& AChild) const
{
    TQivDirectoryContentObject* node = NodeOf(AChild);
    if (!node || node == FRoot || !node->FListOwner)
        return QModelIndex();
    return IndexOf(node->FListOwner);
}

// By Qt's convention only column 0 has children. Only announced rows are counted, so asking for
// the count loads nothing.
int TQivDirectoryTreeModel::rowCount(const QModelIndex& AParent) const
{
    if (!AParent.isValid())
        return FRoot ? 1 : 0;
    TQivDirectoryContentObject* node = NodeOf(AParent);
    if (!node->FIsDirectory || AParent.column() != 0)
        return 0;
    auto* dir = static_cast<TQivDirectoryObject*>(node);
    return Shown(dir->FModelDirs) + Shown(dir->FModelContent);
}

// A directory whose lists have not been asked for reports children, so that a view offers to
// expand it and fetches only then. Once both counts are set, the real number of rows decides.
bool TQivDirectoryTreeModel::hasChildren(const QModelIndex& AParent) const
{
    if (!AParent.isValid())
        return FRoot != nullptr;
    TQivDirectoryContentObject* node = NodeOf(AParent);
    if (!node->FIsDirectory || AParent.column() != 0)
        return false;
    return rowCount(AParent) > 0 || canFetchMore(AParent);
}

// True while either list has a negative count. Show raises it to zero or more, which also stops
// views from asking again for an empty directory.
bool TQivDirectoryTreeModel::canFetchMore(const QModelIndex& AParent) const
{
    TQivDirectoryContentObject* node = NodeOf(AParent);
    if (!node || !node->FIsDirectory)
        return false;
    auto* dir = static_cast<TQivDirectoryObject*>(node);
    return !dir->FDestroying && (dir->FModelDirs < 0 || dir->FModelContent < 0);
}

// Each list is counted before it is shown, because Show only compares the live list with the
// number already announced.
void TQivDirectoryTreeModel::fetchMore(const QModelIndex& AParent)
{
    TQivDirectoryContentObject* node = NodeOf(AParent);
    if (!node || !node->FIsDirectory)
        return;
    auto* dir = static_cast<TQivDirectoryObject*>(node);
    if (dir->FDestroying)
        return;
    dir->CountDirectories();
    Show(dir, true);
    dir->CountContent();
    Show(dir, false);
}

// Takes the image list from the parent if there is one, else from the node. Image numbers outside
// the list are left out, so the icon may stay null. A directory can add a second picture that Qt
// uses for the selected state.
QIcon TQivDirectoryTreeModel::NodeIcon(TQivDirectoryContentObject* ANode)
{
    if (!ANode)
        return QIcon();
    TImageList* list = ANode->Parent() ? ANode->Parent()->SmallImages() : ANode->SmallImages();
    if (!list)
        return QIcon();
    QIcon icon;
    const int image = ANode->ImageIndex();
    if (image >= 0 && image < list->Count())
        icon.addPixmap(list->Pixmap(image), QIcon::Normal);
    if (ANode->IsDirectory()) {
        const int selected = static_cast<TQivDirectoryObject*>(ANode)->SelectedIndex();
        if (selected >= 0 && selected < list->Count())
            icon.addPixmap(list->Pixmap(selected), QIcon::Selected);
    }
    return icon;
}

// Column 0 shows the caption and icon, and later columns show the sub items shifted by one: column
// 2 reads sub item 1. A sub item that does not exist gives an empty value.
QVariant TQivDirectoryTreeModel::data(const QModelIndex& AIndex, int ARole) const
{
    TQivDirectoryContentObject* node = NodeOf(AIndex);
    if (!node)
        return QVariant();
    if (AIndex.column() > 0) {
        switch (ARole) {
        case Qt::DisplayRole: return node->SubItems().value(AIndex.column() - 1);
        case Qt::TextAlignmentRole:
            return AIndex.column() < FColumns.size() ? QVariant::fromValue(FColumns.at(AIndex.column()).Alignment | Qt::AlignVCenter)
                                                     : QVariant();
        default: return QVariant();
        }
    }
    switch (ARole) {
    case Qt::DisplayRole:
    case Qt::EditRole: return node->GetCaption();
    case Qt::DecorationRole: {
        QIcon icon = NodeIcon(node);
        // A null icon is turned into no value at all, so that a view does not reserve room for a
        // picture.
        return icon.isNull() ? QVariant() : QVariant(icon);
    }
    default: return QVariant();
    }
}

// The invalid index stands for the empty area of a view, which still accepts drops.
Qt::ItemFlags TQivDirectoryTreeModel::flags(const QModelIndex& AIndex) const
{
    if (!AIndex.isValid())
        return Qt::ItemIsDropEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
}

// Announces the part of one list that the model has not shown yet. The other ways of showing nodes
// end here, apart from the single additions of BeforeAdd and AfterAdd. It does nothing for a
// directory that is itself hidden, so ancestors have to be shown first.
void TQivDirectoryTreeModel::Show(TQivDirectoryObject* ADirectory, bool ADirectories)
{
    if (!ADirectory || ADirectory->FDestroying || !IsShown(ADirectory))
        return;
    // A reference, so the assignments below change the directory's own counter.
    int& count = ADirectories ? ADirectory->FModelDirs : ADirectory->FModelContent;
    // Raised to zero even during a bulk load. That marks the list as asked for, and ShowAdded can
    // then announce the nodes once the bulk load is over.
    if (count < 0)
        count = 0;
    if (ADirectory->FModelBulk > 0)
        return;
    const int live = ADirectory->ListOf(ADirectories).size();
    if (live <= count)
        return;
    const QModelIndex parentIndex = IndexOf(ADirectory);
    const int offset = ADirectories ? 0 : Shown(ADirectory->FModelDirs);
    // With 4 shown directories, a content count of 2 and 5 live nodes, this announces rows 4 + 2
    // to 4 + 5 - 1, that is 6 to 8.
    beginInsertRows(parentIndex, offset + count, offset + live - 1);
    // The signal for directories carries positions in the directory list, which are the proxy's
    // rows. It has to go out while the counter still holds the old value, since the proxy begins
    // its own insertion on it and reads the same counter.
    if (ADirectories)
        emit DirectoriesAboutToBeInserted(parentIndex, count, live - 1);
    const int first = count;
    // The counter changes strictly between begin and end, as Qt requires of the row count.
    count = live;
    endInsertRows();
    if (ADirectories)
        emit DirectoriesInserted(parentIndex, first, live - 1);
}

// What the proxy calls to expand a directory. It leaves the content list alone, so a tree of
// directories does not cause files to be counted.
void TQivDirectoryTreeModel::FetchDirectories(TQivDirectoryObject* ADirectory)
{
    if (!ADirectory || ADirectory->FDestroying)
        return;
    ADirectory->CountDirectories();
    Show(ADirectory, true);
}

// Announces what is already in the list, without counting it first as FetchDirectories does.
void TQivDirectoryTreeModel::ShowDirectories(TQivDirectoryObject* ADirectory)
{
    Show(ADirectory, true);
}

void TQivDirectoryTreeModel::ShowContent(TQivDirectoryObject* ADirectory)
{
    Show(ADirectory, false);
}

// Makes the directory itself visible to the model by showing the directory list of each ancestor.
// For a path A, B, C it shows the lists of A and B but not that of C. The order from the root down
// matters, as Show ignores a directory that is still hidden. A directory of another tree is
// ignored.
void TQivDirectoryTreeModel::EnsureShown(TQivDirectoryObject* ADirectory)
{
    const QList<TQivDirectoryObject*> path = QivDirectoryPath(ADirectory);
    if (path.isEmpty() || path.first() != FRoot)
        return;
    for (int i = 0; i + 1 < path.size(); ++i)
        Show(path.at(i), true);
}

// Catches up after nodes were added without BeforeAdd and AfterAdd announcing them. A list with a
// negative count stays untouched, so nobody is told of rows they never asked for. Inside a bulk
// load it does nothing.
void TQivDirectoryTreeModel::ShowAdded(TQivDirectoryObject* ADirectory)
{
    if (!ADirectory || ADirectory->FModelBulk > 0)
        return;
    if (ADirectory->FModelDirs >= 0)
        Show(ADirectory, true);
    if (ADirectory->FModelContent >= 0)
        Show(ADirectory, false);
}

// Called before the node enters the list, and AfterAdd once it is there. The pair brackets the
// change with Qt's begin and end calls, and FPending carries the details across, so one addition
// must be finished before the next begins.
void TQivDirectoryTreeModel::BeforeAdd(TQivDirectoryObject* AParent, TQivDirectoryContentObject* AnObject)
{
    // Cleared first, so that after an early return AfterAdd finds nothing to end.
    FPending = TPending();
    if (AParent->FModelBulk > 0 || AParent->FDestroying)
        return;
    const bool dirs = AnObject->FIsDirectory;
    const int count = dirs ? AParent->FModelDirs : AParent->FModelContent;
    // With a list nobody asked for, or a hidden parent, no view knows these rows, so the addition
    // goes unannounced.
    if (count < 0 || !IsShown(AParent))
        return;
    // Anything the model does not show yet of that list is shown first, so that the new node
    // takes the next row.
    if (AParent->ListOf(dirs).size() > count)
        Show(AParent, dirs);
    // Read again because Show may just have raised the counter. With 3 directories and 5 content
    // nodes shown, a new directory takes row 3 and a new content node row 8.
    const int shown = dirs ? AParent->FModelDirs : AParent->FModelContent;
    const int row = dirs ? shown : Shown(AParent->FModelDirs) + shown;
    const QModelIndex parentIndex = IndexOf(AParent);
    beginInsertRows(parentIndex, row, row);
    if (dirs)
        emit DirectoriesAboutToBeInserted(parentIndex, row, row);
    FPending = {AParent, dirs, row, parentIndex};
}

void TQivDirectoryTreeModel::AfterAdd(TQivDirectoryObject* AParent, TQivDirectoryContentObject* AnObject)
{
    // No match means that BeforeAdd announced nothing, so neither the counter nor Qt may be
    // touched.
    if (FPending.Parent != AParent)
        return;
    // Copied and cleared before the signals go out, because a slot may cause another addition or
    // removal that uses FPending itself.
    const TPending pending = FPending;
    FPending = TPending();
    ++(pending.Directory ? AParent->FModelDirs : AParent->FModelContent);
    endInsertRows();
    if (pending.Directory)
        emit DirectoriesInserted(pending.ParentIndex, pending.Row, pending.Row);
}

// AListIndex is the position in the list the node belongs to. It must be called while the node is
// still in place, because slots look up the leaving rows during these signals.
void TQivDirectoryTreeModel::BeforeRemove(TQivDirectoryObject* AParent, TQivDirectoryContentObject* AnObject, int AListIndex)
{
    FPending = TPending();
    const bool dirs = AnObject->FIsDirectory;
    const int count = dirs ? AParent->FModelDirs : AParent->FModelContent;
    // Nodes beyond the announced part leave silently. A negative count ends up here too, as no
    // index is below it.
    if (AListIndex < 0 || AListIndex >= count || !IsShown(AParent))
        return;
    // With 3 shown directories, content index 1 is row 4, while directory index 1 is row 1.
    const int row = dirs ? AListIndex : Shown(AParent->FModelDirs) + AListIndex;
    const QModelIndex parentIndex = IndexOf(AParent);
    beginRemoveRows(parentIndex, row, row);
    if (dirs)
        emit DirectoriesAboutToBeRemoved(parentIndex, row, row);
    FPending = {AParent, dirs, row, parentIndex};
}

void TQivDirectoryTreeModel::AfterRemove(TQivDirectoryObject* AParent, TQivDirectoryContentObject* AnObject)
{
    // Done even if the removal was not announced: the directory must not keep counters from its
    // old place, or adding it again would claim rows that no view was told about.
    if (AnObject->FIsDirectory)
        ForgetShown(static_cast<TQivDirectoryObject*>(AnObject));
    if (FPending.Parent != AParent)
        return;
    const TPending pending = FPending;
    FPending = TPending();
    // Lowered after the node has left the list and before endRemoveRows, so that slots see the new
    // row count.
    --(pending.Directory ? AParent->FModelDirs : AParent->FModelContent);
    endRemoveRows();
    if (pending.Directory)
        emit DirectoriesRemoved(pending.ParentIndex, pending.Row, pending.Row);
}

// Covers the whole row, from the caption to the last column. A node that is not shown has no index
// and needs no signal.
void TQivDirectoryTreeModel::NodeChanged(TQivDirectoryContentObject* ANode)
{
    const QModelIndex index = IndexOf(ANode);
    if (index.isValid())
        emit dataChanged(index, index.siblingAtColumn(columnCount() - 1));
}

// Takes one list off the views while the nodes stay in memory. The counter falls to 0 and not to
// -1, so the list still counts as asked for and ShowAdded can bring it back.
void TQivDirectoryTreeModel::HideList(TQivDirectoryObject* ADirectory, bool ADirectories)
{
    int& count = ADirectories ? ADirectory->FModelDirs : ADirectory->FModelContent;
    if (count <= 0 || !IsShown(ADirectory)) {
        // Even without rows to remove, the subdirectories give up their counters, so that nothing
        // below stays marked as shown.
        if (ADirectories)
            for (TQivDirectoryContentObject* child : std::as_const(ADirectory->FDirObjects))
                ForgetShown(static_cast<TQivDirectoryObject*>(child));
        return;
    }
    const QModelIndex parentIndex = IndexOf(ADirectory);
    const int first = ADirectories ? 0 : Shown(ADirectory->FModelDirs);
    // Kept because count is a reference and is zero by the time the last signal needs the number.
    const int n = count;
    beginRemoveRows(parentIndex, first, first + n - 1);
    if (ADirectories)
        emit DirectoriesAboutToBeRemoved(parentIndex, 0, n - 1);
    count = 0;
    if (ADirectories)
        for (TQivDirectoryContentObject* child : std::as_const(ADirectory->FDirObjects))
            ForgetShown(static_cast<TQivDirectoryObject*>(child));
    endRemoveRows();
    if (ADirectories)
        emit DirectoriesRemoved(parentIndex, 0, n - 1);
}

// Removes both lists in one step and returns the directory to "not asked for", so a view can fetch
// it again. With 3 directories and 5 content nodes, Qt hears of rows 0 to 7 and the proxy of 0 to
// 2.
void TQivDirectoryTreeModel::HideChildren(TQivDirectoryObject* ADirectory)
{
    const int dirs = Shown(ADirectory->FModelDirs);
    const int rows = dirs + Shown(ADirectory->FModelContent);
    if (rows == 0 || !IsShown(ADirectory)) {
        ForgetShown(ADirectory);
        return;
    }
    const QModelIndex parentIndex = IndexOf(ADirectory);
    beginRemoveRows(parentIndex, 0, rows - 1);
    if (dirs > 0)
        emit DirectoriesAboutToBeRemoved(parentIndex, 0, dirs - 1);
    ForgetShown(ADirectory);
    endRemoveRows();
    if (dirs > 0)
        emit DirectoriesRemoved(parentIndex, 0, dirs - 1);
}

// For the moment the root goes away. FRoot is cleared inside the reset, so from then on the model
// has no rows and IsShown is false for each node.
void TQivDirectoryTreeModel::RootGone()
{
    beginResetModel();
    TQivDirectoryObject* old = FRoot;
    FRoot = nullptr;
    if (old)
        ForgetShown(old);
    endResetModel();
}

// Sets the counters of a whole subtree back to -1 without any signal, so the caller has to
// announce the removal or reset. Clearing them before descending is harmless, as the child list
// itself is not changed.
void TQivDirectoryTreeModel::ForgetShown(TQivDirectoryObject* ADirectory)
{
    // The descent can stop here, because Show gives counters only to directories whose ancestors
    // are all shown. Below a directory with neither list asked for there is nothing to clear.
    if (ADirectory->FModelDirs < 0 && ADirectory->FModelContent < 0)
        return;
    ADirectory->FModelDirs = -1;
    ADirectory->FModelContent = -1;
    for (TQivDirectoryContentObject* child : std::as_const(ADirectory->FDirObjects))
        ForgetShown(static_cast<TQivDirectoryObject*>(child));
}

// ---------------------------------------------------------------------------------------------
// TQivDirectoryTreeProxy

TQivDirectoryTreeProxy::TQivDirectoryTreeProxy(QObject* AParent) : QAbstractProxyModel(AParent)
{
}

// Accepts only the tree model; any other source is turned into null and leaves the proxy empty.
// The old connections are cut first, so that a former model can no longer change the rows here.
void TQivDirectoryTreeProxy::setSourceModel(QAbstractItemModel* ASource)
{
    auto* model = qobject_cast<TQivDirectoryTreeModel*>(ASource);
    if (model == FModel && model == sourceModel())
        return;
    beginResetModel();
    for (const QMetaObject::Connection& c : std::as_const(FConnections))
        disconnect(c);
    FConnections.clear();
    FModel = model;
    QAbstractProxyModel::setSourceModel(model);
    if (model) {
        // Listens to the directory signals and not to Qt's row signals, whose ranges may also hold
        // content rows. Directory positions are the proxy's row numbers, so they pass through
        // unchanged, and only the parent needs mapping.
        FConnections << connect(model, &TQivDirectoryTreeModel::DirectoriesAboutToBeInserted, this,
                                [this](const QModelIndex& p, int f, int l) { beginInsertRows(mapFromSource(p), f, l); });
        FConnections << connect(model, &TQivDirectoryTreeModel::DirectoriesInserted, this,
                                [this](const QModelIndex&, int, int) { endInsertRows(); });
        FConnections << connect(model, &TQivDirectoryTreeModel::DirectoriesAboutToBeRemoved, this,
                                [this](const QModelIndex& p, int f, int l) { beginRemoveRows(mapFromSource(p), f, l); });
        FConnections << connect(model, &TQivDirectoryTreeModel::DirectoriesRemoved, this,
                                [this](const QModelIndex&, int, int) { endRemoveRows(); });
        FConnections << connect(model, &QAbstractItemModel::dataChanged, this, &TQivDirectoryTreeProxy::SourceDataChanged);
        FConnections << connect(model, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
        FConnections << connect(model, &QAbstractItemModel::modelReset, this, [this] { endResetModel(); });
        // FModel is emptied within a reset, so that views ask again and get no rows instead of
        // reaching into the dead model.
        FConnections << connect(model, &QObject::destroyed, this, [this] {
            beginResetModel();
            FModel = nullptr;
            endResetModel();
        });
    }
    endResetModel();
}

// Null for content nodes as well as for invalid indexes, which is how content is kept out of the
// proxy.
TQivDirectoryObject* TQivDirectoryTreeProxy::DirectoryOf(const QModelIndex& AIndex) const
{
    auto* node = TQivDirectoryTreeModel::NodeOf(AIndex);
    return node && node->IsDirectory() ? static_cast<TQivDirectoryObject*>(node) : nullptr;
}

// The row is the position in the owner's directory list, the same number the tree model uses,
// since directories come first there.
QModelIndex TQivDirectoryTreeProxy::IndexOf(const TQivDirectoryObject* ADirectory) const
{
    if (!FModel || !ADirectory || !FModel->IsShown(ADirectory))
        return QModelIndex();
    if (ADirectory == FModel->Root())
        return createIndex(0, 0, const_cast<TQivDirectoryObject*>(ADirectory));
    const int row = ADirectory->FListOwner->ListIndexOf(ADirectory);
    return createIndex(row, 0, static_cast<TQivDirectoryContentObject*>(const_cast<TQivDirectoryObject*>(ADirectory)));
}

// Has one column only, and hands out just the directories the tree model has announced.
QModelIndex TQivDirectoryTreeProxy::index(int ARow, int AColumn, const QModelIndex& AParent) const
{
    if (!FModel || ARow < 0 || AColumn != 0)
        return QModelIndex();
    if (!AParent.isValid())
        return ARow == 0 && FModel->Root() ? createIndex(0, 0, static_cast<TQivDirectoryContentObject*>(FModel->Root()))
                                           : QModelIndex();
    TQivDirectoryObject* dir = DirectoryOf(AParent);
    if (!dir || ARow >= FModel->ShownDirectories(dir))
        return QModelIndex();
    TQivDirectoryContentObject* child = dir->FDirObjects.at(ARow);
    child->FListIndexHint = ARow;
    return createIndex(ARow, 0, child);
}

QModelIndex TQivDirectoryTreeProxy::parent(const QModelIndex& AChild) const
{
    auto* node = TQivDirectoryTreeModel::NodeOf(AChild);
    if (!FModel || !node || node == FModel->Root() || !node->FListOwner)
        return QModelIndex();
    return IndexOf(node->FListOwner);
}

int TQivDirectoryTreeProxy::rowCount(const QModelIndex& AParent) const
{
    if (!FModel)
        return 0;
    if (!AParent.isValid())
        return FModel->Root() ? 1 : 0;
    return FModel->ShownDirectories(DirectoryOf(AParent));
}

// Asks the directory itself and not the announced count: one not yet loaded counts as having
// children, and a loaded one only if it holds directories. A view can thus show an expander before
// anything is fetched.
bool TQivDirectoryTreeProxy::hasChildren(const QModelIndex& AParent) const
{
    if (!FModel)
        return false;
    if (!AParent.isValid())
        return FModel->Root() != nullptr;
    TQivDirectoryObject* dir = DirectoryOf(AParent);
    if (!dir || dir->FDestroying)
        return false;
    return !dir->DirectoriesLoaded() || dir->LoadedDirectoryCount() > 0;
}

// Stays true until the directories are loaded, even if some are shown already, so a partly loaded
// directory can be fetched again.
bool TQivDirectoryTreeProxy::canFetchMore(const QModelIndex& AParent) const
{
    TQivDirectoryObject* dir = DirectoryOf(AParent);
    return FModel && dir && !dir->FDestroying && (dir->FModelDirs < 0 || !dir->DirectoriesLoaded());
}

void TQivDirectoryTreeProxy::fetchMore(const QModelIndex& AParent)
{
    if (TQivDirectoryObject* dir = DirectoryOf(AParent); FModel && dir)
        FModel->FetchDirectories(dir);
}

// Always lands in column 0 of the tree model, whose node is the same as the one in the proxy
// index.
QModelIndex TQivDirectoryTreeProxy::mapToSource(const QModelIndex& AProxy) const
{
    return FModel ? FModel->IndexOf(TQivDirectoryTreeModel::NodeOf(AProxy)) : QModelIndex();
}

// Content nodes have no counterpart and give an invalid index. Each column of a directory's row
// leads to the proxy's single column.
QModelIndex TQivDirectoryTreeProxy::mapFromSource(const QModelIndex& ASource) const
{
    TQivDirectoryObject* dir = DirectoryOf(ASource);
    return dir ? IndexOf(dir) : QModelIndex();
}

QVariant TQivDirectoryTreeProxy::data(const QModelIndex& AIndex, int ARole) const
{
    return FModel ? FModel->data(mapToSource(AIndex), ARole) : QVariant();
}

Qt::ItemFlags TQivDirectoryTreeProxy::flags(const QModelIndex& AIndex) const
{
    return FModel ? FModel->flags(mapToSource(AIndex)) : Qt::NoItemFlags;
}

// Sends one signal per row, as a range in the source may include content rows that do not exist
// here.
void TQivDirectoryTreeProxy::SourceDataChanged(const QModelIndex& ATopLeft, const QModelIndex& ABottomRight,
                                               const QList<int>& ARoles)
{
    for (int row = ATopLeft.row(); row <= ABottomRight.row(); ++row) {
        const QModelIndex proxy = mapFromSource(ATopLeft.siblingAtRow(row));
        if (proxy.isValid())
            emit dataChanged(proxy, proxy, ARoles);
    }
}

// ---------------------------------------------------------------------------------------------
// TQivDirectoryContentListModel

TQivDirectoryContentListModel::TQivDirectoryContentListModel(QObject* AParent) : QAbstractProxyModel(AParent)
{
}

// Looked up anew at each use instead of keeping a plain pointer. Callers take null as "no
// directory shown".
TQivDirectoryObject* TQivDirectoryContentListModel::Directory() const
{
    return static_cast<TQivDirectoryObject*>(QivLiveObject(FDirectory));
}

// Changes the source model without touching the rows; Rebuild and Clear see to those. Attaching to
// the same model again returns at once, so no signal is connected twice.
void TQivDirectoryContentListModel::AttachTo(TQivDirectoryTreeModel* AModel)
{
    if (AModel == FModel)
        return;
    for (const QMetaObject::Connection& c : std::as_const(FConnections))
        disconnect(c);
    FConnections.clear();
    FModel = AModel;
    QAbstractProxyModel::setSourceModel(AModel);
    if (!AModel)
        return;
    // Insertions are heard after the fact, when the new nodes can be reached by row. Removals are
    // heard beforehand, while the leaving nodes still can.
    FConnections << connect(AModel, &QAbstractItemModel::rowsInserted, this, &TQivDirectoryContentListModel::SourceRowsInserted);
    FConnections << connect(AModel, &QAbstractItemModel::rowsAboutToBeRemoved, this,
                            &TQivDirectoryContentListModel::SourceRowsAboutToBeRemoved);
    FConnections << connect(AModel, &QAbstractItemModel::dataChanged, this, &TQivDirectoryContentListModel::SourceDataChanged);
    FConnections << connect(AModel, &QAbstractItemModel::modelAboutToBeReset, this, [this] { Clear(); });
    FConnections << connect(AModel, &QObject::destroyed, this, [this] {
        // Cleared before Clear runs, so that slots called from there find no model to use.
        FModel = nullptr;
        FConnections.clear();
        Clear();
    });
}

// Tells listeners which nodes go while the rows are still in place, then empties the list. Nothing
// is sent if there is neither a row nor a directory.
void TQivDirectoryContentListModel::Clear()
{
    if (FRows.isEmpty() && !FDirectory)
        return;
    if (!FRows.isEmpty())
        emit NodesAboutToBeRemoved(QList<TQivDirectoryContentObject*>(FRows.begin(), FRows.end()));
    beginResetModel();
    FRows.clear();
    FDirectory.reset();
    endResetModel();
}

// Fills the list anew for one directory, directories first, in the order of the live lists. The
// filter applies to content only, while FListDirectories decides about directories. Null empties
// the list and detaches it from the model.
void TQivDirectoryContentListModel::Rebuild(TQivDirectoryObject* ADirectory,
                                            const std::function<bool(TQivDirectoryContentObject*)>& AFilter)
{
    // Showing the lists below can make the tree model report inserted rows. SourceRowsInserted
    // ignores them meanwhile, or those nodes would be listed twice, once from the signal and once
    // from the loops.
    FRebuilding = true;
    try {
        TQivDirectoryTreeModel* model = ADirectory ? ADirectory->TreeModel() : nullptr;
        beginResetModel();
        FRows.clear();
        FIconCache.clear();
        FDirectory = ADirectory ? ADirectory->InterfacedContentObject() : nullptr;
        AttachTo(model);
        if (model && ADirectory) {
            // The model shows the directory and both its lists, so that it reports every change.
            model->EnsureShown(ADirectory);
            // Needed even for empty lists: it raises a negative counter to zero, and without that
            // BeforeAdd would let later additions pass unreported.
            model->ShowDirectories(ADirectory);
            model->ShowContent(ADirectory);
            // What the model shows (a load still running shows the rest when it ends, and they
            // come here as added rows).
            const int dirs = model->ShownDirectories(ADirectory);
            // Both numbers are the announced ones, so nodes that the model reports later are not
            // taken twice.
            const int content = model->ShownContent(ADirectory);
            FRows.reserve(dirs + content);
            for (int i = 0; FListDirectories && i < dirs; ++i)
                FRows.append(ADirectory->GetDirectory(i));
            for (int i = 0; i < content; ++i) {
                TQivDirectoryContentObject* node = ADirectory->GetContent(i);
                if (!AFilter || AFilter(node))
                    FRows.append(node);
            }
        }
        endResetModel();
    } catch (...) {
        // The flag is reset and the model reset ended before the exception goes on; otherwise
        // later insertions would be ignored and views would wait for the end.
        FRebuilding = false;
        endResetModel();
        throw;
    }
    FRebuilding = false;
}

// Announces only the difference at the right end, so the rows and the selection survive. Going
// from 4 columns to 2 removes 2 to 3. Setting 3 where none were set inserts 1 to 2, because the
// caption column exists anyway.
void TQivDirectoryContentListModel::SetColumns(const QList<TQivContentListColumn>& AColumns)
{
    const int before = columnCount();
    const int after = qMax(1, int(AColumns.size()));
    if (after < before) {
        beginRemoveColumns(QModelIndex(), after, before - 1);
        FColumns = AColumns;
        endRemoveColumns();
    } else if (after > before) {
        beginInsertColumns(QModelIndex(), before, after - 1);
        FColumns = AColumns;
        endInsertColumns();
    } else {
        FColumns = AColumns;
    }
    // Sent for all remaining sections, as captions and alignment may differ even if the number of
    // columns does not.
    emit headerDataChanged(Qt::Horizontal, 0, after - 1);
}

void TQivDirectoryContentListModel::SetImages(TImageList* ALarge, TImageList* ASmall, TImageList* AState)
{
    FLargeImages = ALarge;
    FSmallImages = ASmall;
    FStateImages = AState;
    // The state list is not part of the cache key, so icons composed with the former one would
    // still be found if they were kept.
    FIconCache.clear();
    if (!FRows.isEmpty())
        emit dataChanged(index(0, 0), index(FRows.size() - 1, 0), {Qt::DecorationRole});
}

// Only column 0 is repainted, since it alone carries icons.
void TQivDirectoryContentListModel::SetLargeIcons(bool AValue)
{
    if (AValue == FLargeIcons)
        return;
    FLargeIcons = AValue;
    FIconCache.clear();
    if (!FRows.isEmpty())
        emit dataChanged(index(0, 0), index(FRows.size() - 1, 0), {Qt::DecorationRole});
}

// A linear search, giving -1 for a node that is not listed, such as one the filter left out.
int TQivDirectoryContentListModel::RowOf(const TQivDirectoryContentObject* ANode) const
{
    return FRows.indexOf(const_cast<TQivDirectoryContentObject*>(ANode));
}

// Reorders the rows and leads the persistent indexes, which hold selection and current item, to
// the new places of their nodes. Nodes that arrive later are appended and not sorted in.
void TQivDirectoryContentListModel::Sort(int AColumn, bool AAscending)
{
    if (FRows.size() < 2)
        return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Read after the signal above, because views and selection models may create persistent
    // indexes in answer to it.
    const QModelIndexList before = persistentIndexList();
    QList<TQivDirectoryContentObject*> nodes;
    nodes.reserve(before.size());
    for (const QModelIndex& i : before)
        nodes.append(FRows.value(i.row()));
    // Stable, so nodes that compare equal keep their order and an earlier sort shows through. The
    // direction is left to Compare, and equal nodes must give false here, as the sort demands.
    std::stable_sort(FRows.begin(), FRows.end(), [AColumn, AAscending](TQivDirectoryContentObject* a, TQivDirectoryContentObject* b) {
        return a->Compare(b, AColumn, AAscending) < 0;
    });
    if (!before.isEmpty()) {
        QHash<const TQivDirectoryContentObject*, int> rows;
        rows.reserve(FRows.size());
        for (int r = 0; r < FRows.size(); ++r)
            rows.insert(FRows.at(r), r);
        QModelIndexList after;
        after.reserve(before.size());
        for (int k = 0; k < before.size(); ++k) {
            // If a node moved from row 4 to row 0, its index (4, 1) becomes (0, 1). A node that
            // cannot be found gets an invalid index.
            const int row = rows.value(nodes.at(k), -1);
            after.append(row < 0 ? QModelIndex() : index(row, before.at(k).column()));
        }
        changePersistentIndexList(before, after);
    }
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// The list is flat, so a valid parent has no rows. The node goes in as internal pointer, which
// lets NodeOf read these indexes.
QModelIndex TQivDirectoryContentListModel::index(int ARow, int AColumn, const QModelIndex& AParent) const
{
    if (AParent.isValid() || ARow < 0 || ARow >= FRows.size() || AColumn < 0 || AColumn >= columnCount())
        return QModelIndex();
    return createIndex(ARow, AColumn, FRows.at(ARow));
}

int TQivDirectoryContentListModel::rowCount(const QModelIndex& AParent) const
{
    return AParent.isValid() ? 0 : FRows.size();
}

int TQivDirectoryContentListModel::columnCount(const QModelIndex& AParent) const
{
    return AParent.isValid() ? 0 : qMax(1, int(FColumns.size()));
}

// Only column 0 maps to the tree model. A row out of range yields a null node and with it an
// invalid index.
QModelIndex TQivDirectoryContentListModel::mapToSource(const QModelIndex& AProxy) const
{
    if (!FModel || !AProxy.isValid() || AProxy.column() != 0)
        return QModelIndex();
    return FModel->IndexOf(FRows.value(AProxy.row()));
}

QModelIndex TQivDirectoryContentListModel::mapFromSource(const QModelIndex& ASource) const
{
    const int row = RowOf(TQivDirectoryTreeModel::NodeOf(ASource));
    return row < 0 ? QModelIndex() : index(row, 0);
}

// Chooses whether a node's own image lists take precedence over those given to SetImages.
void TQivDirectoryContentListModel::SetNodeImages(bool AValue)
{
    if (AValue == FNodeImages)
        return;
    FNodeImages = AValue;
    FIconCache.clear();
    if (!FRows.isEmpty())
        emit dataChanged(index(0, 0), index(FRows.size() - 1, 0), {Qt::DecorationRole});
}

// Composes state image, picture and overlay into one pixmap and caches it. The result is null if
// neither a picture nor a state image can be drawn.
QIcon TQivDirectoryContentListModel::IconOf(TQivDirectoryContentObject* ANode) const
{
    TImageList* list = FLargeIcons ? FLargeImages : FSmallImages;
    // A node without a list of its own falls back to the model's list.
    if (FNodeImages)
        if (TImageList* own = FLargeIcons ? ANode->LargeImages() : ANode->SmallImages())
            list = own;
    const int image = ANode->ImageIndex();
    const int overlay = ANode->OverlayIndex();
    const int state = ANode->StateIndex();
    const bool hasImage = list && image >= 0 && image < list->Count();
    const bool hasState = FStateImages && state >= 0 && state < FStateImages->Count();
    if (!hasImage && !hasState)
        return QIcon();
    // Packs three numbers of 16 bits each beside the list pointer; a missing one, -1, becomes
    // 65535. Image 3 without overlay and with state 2 gives 3, 65535 and 2 from the top down.
    const QPair<const TImageList*, quint64> key(
        list, (quint64(quint16(image)) << 32) | (quint64(quint16(overlay)) << 16) | quint16(state));
    auto hit = FIconCache.constFind(key);
    if (hit != FIconCache.constEnd())
        return hit.value();
    // The state image stands left of the picture; an overlay marks the picture's lower left
    // quarter, so that the picture itself stays seen.
    const int w = list ? list->Width() : 0;
    // Without an image list only a state image can have brought the code here, so its height is
    // available. With a 16 pixel wide state image and a 32 by 32 list, the pixmap is 48 by 32.
    const int h = list ? list->Height() : FStateImages->Height();
    const int sw = hasState ? FStateImages->Width() : 0;
    QPixmap pixmap(sw + w, qMax(h, hasState ? FStateImages->Height() : 0));
    pixmap.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixmap is handed to the icon, as a pixmap
        // must not be copied while it is being painted on.
        QPainter painter(&pixmap);
        if (hasState)
            painter.drawPixmap(0, 0, FStateImages->Pixmap(state));
        if (hasImage) {
            painter.drawPixmap(sw, 0, list->Pixmap(image));
            const int overlayImage = overlay >= 0 ? list->OverlayImage(overlay) : -1;
            // For a 32 by 32 picture behind a 16 pixel state image this is the square at (16, 16)
            // with side 16. Taking h - h / 2 keeps it flush with the bottom at odd heights: 17
            // gives y 9 and height 8.
            if (overlayImage >= 0 && overlayImage < list->Count())
                painter.drawPixmap(QRect(sw, h - h / 2, w / 2, h / 2), list->Pixmap(overlayImage));
        }
    }
    QIcon icon(pixmap);
    FIconCache.insert(key, icon);
    return icon;
}

// Answers from its own rows and not through the source model, because mapToSource covers column 0
// only. Column 0 is the caption, and column 3 is sub item 2.
QVariant TQivDirectoryContentListModel::data(const QModelIndex& AIndex, int ARole) const
{
    if (!AIndex.isValid() || AIndex.row() >= FRows.size())
        return QVariant();
    TQivDirectoryContentObject* node = FRows.at(AIndex.row());
    const int column = AIndex.column();
    switch (ARole) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        if (column == 0)
            return node->GetCaption();
        return node->SubItems().value(column - 1);
    case Qt::DecorationRole:
        if (column == 0) {
            QIcon icon = IconOf(node);
            if (!icon.isNull())
                return icon;
        }
        return QVariant();
    case Qt::TextAlignmentRole:
        if (column > 0 && column < FColumns.size())
            return QVariant::fromValue(FColumns.at(column).Alignment | Qt::AlignVCenter);
        return QVariant();
    default: return QVariant();
    }
}

QVariant TQivDirectoryContentListModel::headerData(int ASection, Qt::Orientation AOrientation, int ARole) const
{
    if (AOrientation != Qt::Horizontal || ASection < 0 || ASection >= FColumns.size())
        return QVariant();
    if (ARole == Qt::DisplayRole)
        return FColumns.at(ASection).Caption;
    if (ARole == Qt::TextAlignmentRole)
        return QVariant::fromValue(FColumns.at(ASection).Alignment | Qt::AlignVCenter);
    return QVariant();
}

// Only the caption in column 0 can be edited, and the empty area still takes drops.
Qt::ItemFlags TQivDirectoryContentListModel::flags(const QModelIndex& AIndex) const
{
    if (!AIndex.isValid())
        return Qt::ItemIsDropEnabled;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
    if (AIndex.column() == 0)
        f |= Qt::ItemIsEditable;
    return f;
}

// Answers for the list itself instead of passing the question on to the source model, as
// QAbstractProxyModel would.
QStringList TQivDirectoryContentListModel::mimeTypes() const
{
    return {QStringLiteral("application/x-kolvane-drag")};
}

// Takes over nodes that the tree model has just announced in the shown directory; insertions
// elsewhere in the tree are ignored.
void TQivDirectoryContentListModel::SourceRowsInserted(const QModelIndex& AParent, int AFirst, int ALast)
{
    if (FRebuilding)
        return;
    TQivDirectoryObject* dir = Directory();
    if (!dir || TQivDirectoryTreeModel::NodeOf(AParent) != dir || !FModel)
        return;
    // Nodes added after a rebuild go to the end, whatever the filter and the order.
    QList<TQivDirectoryContentObject*> added;
    for (int row = AFirst; row <= ALast; ++row)
        if (auto* node = TQivDirectoryTreeModel::NodeOf(FModel->index(row, 0, AParent)))
            if (FListDirectories || !node->IsDirectory())
                added.append(node);
    // Without this an insertion of directories into a list that shows none would announce an empty
    // range.
    if (added.isEmpty())
        return;
    beginInsertRows(QModelIndex(), FRows.size(), FRows.size() + added.size() - 1);
    for (TQivDirectoryContentObject* node : std::as_const(added))
        FRows.append(node);
    endInsertRows();
}

// Handles two cases: rows leaving the shown directory are taken off the list one by one, while the
// loss of the directory or one of its ancestors empties it.
void TQivDirectoryContentListModel::SourceRowsAboutToBeRemoved(const QModelIndex& AParent, int AFirst, int ALast)
{
    TQivDirectoryObject* dir = Directory();
    if (!dir || !FModel)
        return;
    TQivDirectoryContentObject* parentNode = TQivDirectoryTreeModel::NodeOf(AParent);
    if (parentNode == dir) {
        // Collected as nodes, because sorting and filtering make the row numbers here differ from
        // those in the tree model.
        QSet<const TQivDirectoryContentObject*> going;
        for (int row = AFirst; row <= ALast; ++row)
            if (auto* node = TQivDirectoryTreeModel::NodeOf(FModel->index(row, 0, AParent)))
                going.insert(node);
        RemoveRows(going);
        return;
    }
    // The shown directory, or a directory above it, goes: so does everything listed.
    for (TQivDirectoryContentObject* node = dir; node; node = node->ParentNode()) {
        const QModelIndex index = FModel->IndexOf(node);
        if (index.isValid() && index.parent() == AParent && index.row() >= AFirst && index.row() <= ALast) {
            Clear();
            return;
        }
    }
}

// Nodes that are not listed are ignored. Listeners hear of all leaving nodes in one signal before
// the first row goes. The marks are tied to row numbers, so listeners must not change the rows
// during that signal.
void TQivDirectoryContentListModel::RemoveRows(const QSet<const TQivDirectoryContentObject*>& ANodes)
{
    if (ANodes.isEmpty() || FRows.isEmpty())
        return;
    QList<TQivDirectoryContentObject*> going;
    QVector<bool> marked(FRows.size(), false);
    for (int r = 0; r < FRows.size(); ++r)
        if (ANodes.contains(FRows.at(r))) {
            marked[r] = true;
            going.append(FRows.at(r));
        }
    if (going.isEmpty())
        return;
    emit NodesAboutToBeRemoved(going);
    // Runs of rows from the last, each one removal.
    int r = FRows.size() - 1;
    // Going backwards keeps the lower row numbers valid. With rows 1, 2 and 5 marked, it removes 5
    // to 5 first and then 1 to 2.
    while (r >= 0) {
        if (!marked.at(r)) {
            --r;
            continue;
        }
        const int last = r;
        while (r >= 0 && marked.at(r))
            --r;
        const int first = r + 1;
        beginRemoveRows(QModelIndex(), first, last);
        FRows.remove(first, last - first + 1);
        endRemoveRows();
    }
}

void TQivDirectoryContentListModel::SourceDataChanged(const QModelIndex& ATopLeft, const QModelIndex& ABottomRight,
                                                      const QList<int>& ARoles)
{
    TQivDirectoryObject* dir = Directory();
    if (!dir || FRows.isEmpty())
        return;
    // Done before the parent is checked, so a change anywhere in the tree makes the icons be
    // composed anew.
    FIconCache.clear();
    const QModelIndex parentIndex = ATopLeft.parent();
    if (TQivDirectoryTreeModel::NodeOf(parentIndex) != dir)
        return;
    const int lastColumn = columnCount() - 1;
    for (int row = ATopLeft.row(); row <= ABottomRight.row(); ++row) {
        // Translated row by row, as neighbours in the tree model may lie far apart here or be
        // missing from the list.
        const int mine = RowOf(TQivDirectoryTreeModel::NodeOf(ATopLeft.siblingAtRow(row)));
        if (mine >= 0)
            emit dataChanged(index(mine, 0), index(mine, lastColumn), ARoles);
    }
}
