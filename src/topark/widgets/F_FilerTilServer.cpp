/*
 * Shows local files beside the archive's folder tree and turns drags into uploads and moves.
 * Execute makes or reuses the one window; BuildLayout creates the widgets and connects the
 * commands, and Init builds both models the first time and fills them. A drag over the right tree
 * is sorted by KildeAv and accepted or refused per node; the drop is put off until its event has
 * returned and then ends in ExecuteDropOnNode or LastOppFil. The dragged document is shared
 * through gDokumentDrag, and the folder used last is kept in the user's settings.
 */
#include "topark/widgets/F_FilerTilServer.h"

#include "basis/widgets/L1misc.h"
#include "basis/QIV_Basis.h"
#include "basis/QIV_ImageList.h"
#include "basis/QIV_Interaction.h"
#include "platform/common/QivException.h"
#include "topark/U_ToparkUpload.h"

#include <QApplication>
#include <QBitmap>
#include <QComboBox>
#include <QDir>
#include <QDrag>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSettings>
#include <QSplitter>
#include <QStorageInfo>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Set when Execute makes the window and cleared in the destructor, so it is null whenever no
// window exists and the next Execute builds a new one.
TfrmFilerTilServer* gInstance = nullptr;

// Marks a drag as one of documents. KildeAv looks only at whether the format is present; the ids
// in the payload are not read here, since the drop works on the object in gDokumentDrag.
const QString DokumentMime = QStringLiteral("application/x-kolvane-mappetre-dokument");

} // namespace

// ---------------------------------------------------------------------------------------------
// The local files

QVariant TFilerTilServerFilProxy::data(const QModelIndex& AIndex, int ARole) const
{
    // The name column keeps everything the file system model gives, icon included. Columns 1 and 2
    // are answered below, where a role other than text and, for the size, alignment gets an empty
    // value.
    if (AIndex.column() == 0 || !AIndex.isValid())
        return QSortFilterProxyModel::data(AIndex, ARole);
    auto* model = static_cast<QFileSystemModel*>(sourceModel());
    const QModelIndex source = mapToSource(AIndex);
    const bool dir = model->isDir(source);
    if (AIndex.column() == 1) {
        if (ARole == Qt::DisplayRole)
            return dir ? QString() : StorrelseTekst(model->size(source));
        if (ARole == Qt::TextAlignmentRole)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return QVariant();
    }
    if (ARole == Qt::DisplayRole)
        return dir ? QStringLiteral("Mappe") : QStringLiteral("Fil");
    return QVariant();
}

// Sizes below 1024 are written as whole bytes. Larger ones are divided by 1024 until the value is
// below 1024 or the last unit is reached: 1536 gives 1.5 and "1,5 kB"; 3355443 gives 3276.8, then
// 3.2, and "3,2 MB".
QString TFilerTilServerFilProxy::StorrelseTekst(qint64 AByte)
{
    const QLocale bokmal(QLocale::NorwegianBokmal, QLocale::Norway);
    if (AByte < 1024)
        return bokmal.toString(AByte) + QStringLiteral(" byte");
    static const char* const enheter[] = {"kB", "MB", "GB", "TB"};
    double verdi = AByte / 1024.0;
    int enhet = 0;
    // 3 is the last index of enheter, so a size beyond 1024 TB stays in TB.
    while (verdi >= 1024 && enhet < 3) {
        verdi /= 1024;
        ++enhet;
    }
    return bokmal.toString(verdi, 'f', 1) + u' ' + QLatin1String(enheter[enhet]);
}

QVariant TFilerTilServerFilProxy::headerData(int ASection, Qt::Orientation AOrientation, int ARole) const
{
    if (AOrientation == Qt::Horizontal && ARole == Qt::DisplayRole) {
        switch (ASection) {
        case 0: return QStringLiteral("Navn");
        case 1: return QStringLiteral("Størrelse");
        case 2: return QStringLiteral("Type");
        default: break;
        }
    }
    if (AOrientation == Qt::Horizontal && ARole == Qt::TextAlignmentRole && ASection == 1)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    return QSortFilterProxyModel::headerData(ASection, AOrientation, ARole);
}

// Qt passes indexes of the source model here, so the model is asked without mapping. When just one
// of the two is a folder, that one comes first; otherwise the lower-cased names are compared by
// the rules of the user's locale.
bool TFilerTilServerFilProxy::lessThan(const QModelIndex& ALeft, const QModelIndex& ARight) const
{
    auto* model = static_cast<QFileSystemModel*>(sourceModel());
    const bool leftDir = model->isDir(ALeft), rightDir = model->isDir(ARight);
    if (leftDir != rightDir)
        return leftDir;
    return QString::localeAwareCompare(model->fileName(ALeft).toLower(), model->fileName(ARight).toLower()) < 0;
}

TFilerTilServerUtils::TFilerTilServerUtils(QTreeView* i_tree, QComboBox* i_cboDrives, QComboBox* i_cboFileFilter)
    : fTree(i_tree), fcboDrives(i_cboDrives), fcboFileFilter(i_cboFileFilter)
{
    QIV_ASSERT(i_tree && i_cboDrives && i_cboFileFilter);
    fModel = new QFileSystemModel(this);
    // Hidden folders and files are left out; folders are never filtered by the name filter.
    fModel->setFilter(QDir::AllDirs | QDir::Files | QDir::NoDotAndDotDot);
    // Files that miss the name filter are hidden; with Qt's default they would stay in the tree,
    // greyed out.
    fModel->setNameFilterDisables(false);
    fModel->setReadOnly(true);
    fProxy = new TFilerTilServerFilProxy(this);
    fProxy->setSourceModel(fModel);
    fProxy->setDynamicSortFilter(true);
    fTree->setModel(fProxy);
    // The header must not start a sort: lessThan puts folders first only in ascending order, and a
    // descending sort would put them last. The one ascending sort below stays in force through the
    // dynamic sorting.
    fTree->setSortingEnabled(false);
    fProxy->sort(0);
    fTree->header()->moveSection(2, 1);
    fTree->setColumnWidth(0, 260);
}

QString TFilerTilServerUtils::GetNodeFullPath(const QModelIndex& ANode) const
{
    if (!ANode.isValid())
        return QString();
    const QModelIndex source = fProxy->mapToSource(ANode.siblingAtColumn(0));
    QString path = fModel->filePath(source);
    if (fModel->isDir(source) && !path.endsWith(u'/'))
        path += u'/';
    return path;
}

QStringList TFilerTilServerUtils::Steder()
{
    // The home folder is always entry 0, which Init relies on. The contains test keeps a home
    // folder that is itself a mount point from being listed twice.
    QStringList steder{QDir::homePath()};
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes())
        if (volume.isValid() && volume.isReady() && !steder.contains(volume.rootPath()))
            steder << volume.rootPath();
    return steder;
}

namespace {

const QString FilerTilServerNokkel = QStringLiteral("\\Software\\QIV\\Topark\\FilerTilServer");
const QString SisteMappeVerdi = QStringLiteral("SisteMappe");

bool KanLeses(const QString& AMappe)
{
    const QFileInfo info(AMappe);
    return !AMappe.isEmpty() && info.isDir() && info.isReadable();
}

} // namespace

QString TFilerTilServerUtils::StartMappe()
{
    auto registry = QivUserRegistry();
    registry->beginGroup(QivRegistryGroup(FilerTilServerNokkel));
    const QString sist = registry->value(SisteMappeVerdi).toString();
    if (KanLeses(sist))
        return QDir::cleanPath(sist);
    return KanLeses(QDir::homePath()) ? QDir::homePath() : QString();
}

void TFilerTilServerUtils::HuskMappe(const QString& AMappe)
{
    if (!KanLeses(AMappe))
        return;
    auto registry = QivUserRegistry();
    registry->beginGroup(QivRegistryGroup(FilerTilServerNokkel));
    // Saved as an absolute path without a separator at the end: "/data/skann/" is kept as
    // "/data/skann". Init looks the folder up among the places by plain string comparison, so both
    // must be spelt alike.
    registry->setValue(SisteMappeVerdi, QDir::cleanPath(QFileInfo(AMappe).absoluteFilePath()));
    registry->endGroup();
    registry->sync();
}

void TFilerTilServerUtils::HandleDrivesChange()
{
    IQivWait wait = QivWaitManager()->Wait();
    const QString sted = fcboDrives->currentText();
    const QString filter = fcboFileFilter->currentText().trimmed();
    fModel->setNameFilters(filter.isEmpty() ? QStringList() : QStringList{filter});
    // While this is false the proxy refuses every row, and mapFromSource below would give an
    // invalid index, so it must be set before the new root is mapped. With no place chosen the
    // same switch empties the tree.
    fProxy->SetValgt(!sted.isEmpty());
    if (sted.isEmpty()) {
        fTree->setRootIndex(QModelIndex());
        return;
    }
    // For a place that cannot be read the tree keeps its old root and nothing is remembered,
    // though the new name filter already applies.
    if (!QFileInfo(sted).isDir() || !QFileInfo(sted).isReadable()) {
        QivMessageBox(sted + QStringLiteral(" - test_is not accessible."), mtError, {QivButton::OK}, 0, 0, QStringLiteral("Error"));
        return;
    }
    // A new root path reads the folder again.
    fModel->setRootPath(QString());
    const QModelIndex root = fModel->setRootPath(sted);
    fTree->setRootIndex(fProxy->mapFromSource(root));
    fTree->collapseAll();
    HuskMappe(sted);
}

// ---------------------------------------------------------------------------------------------
// The folder tree

TFilerTilServerMappeTre::TFilerTilServerMappeTre(TfrmFilerTilServer* AForm) : QTreeView(AForm), fForm(AForm)
{
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Makes the tree emit customContextMenuRequested, which BuildLayout connects to ShowPopup.
    setContextMenuPolicy(Qt::CustomContextMenu);
}

namespace {

// The one drag of a document running from the folder tree.
std::unique_ptr<TToparkDocumentPartDragObject> gDokumentDrag;

// Sorts a drag by where it comes from. A document needs all three: this tree as source, a living
// gDokumentDrag and the program's own format. For a drag from another program source() is null, so
// it ends as Annet.
TMappeTreKilde KildeAv(QDropEvent* AEvent, TfrmFilerTilServer* AForm, QWidget* ADestTree)
{
    if (AEvent->source() == ADestTree && gDokumentDrag && AEvent->mimeData()->hasFormat(DokumentMime))
        return TMappeTreKilde::Dokument;
    if (AEvent->source() == AForm->cxSourceTree)
        return TMappeTreKilde::FilTreet;
    return TMappeTreKilde::Annet;
}

} // namespace

void TFilerTilServerMappeTre::startDrag(Qt::DropActions)
{
    TMappeTre_NodeKontroller* kontroller = fForm->CurrentDestNodeKontroller();
    if (!kontroller)
        return;
    std::unique_ptr<TQivDragControlObject> drag(kontroller->CreateDragObject(this));
    auto* dokument = dynamic_cast<TToparkDocumentPartDragObject*>(drag.get());
    if (!dokument)
        return;
    // The cast comes before release, so an object of another kind is still deleted by the
    // unique_ptr. Only a document object passes to gDokumentDrag, where it replaces one left by an
    // earlier drag.
    drag.release();
    gDokumentDrag.reset(dokument);
    auto* qdrag = new QDrag(this);
    auto* mime = new QMimeData;
    mime->setData(DokumentMime, dokument->ObjectIDs().join(u',').toUtf8());
    mime->setText(dokument->ObjectIDs().join(u','));
    qdrag->setMimeData(mime);
    // The dragged object is not freed when exec returns: the drop is put off by a timer and may
    // still need it.
    qdrag->exec(Qt::MoveAction);
}

void TFilerTilServerMappeTre::dragEnterEvent(QDragEnterEvent* AEvent)
{
    // Each drag is let in, since Qt sends move events only after an accepted enter; whether the
    // node under the cursor takes it is settled in dragMoveEvent.
    AEvent->acceptProposedAction();
}

void TFilerTilServerMappeTre::dragMoveEvent(QDragMoveEvent* AEvent)
{
    bool godtar = false;
    // An exception must not pass out through Qt's event handling, so a test that fails counts as a
    // refusal of this node.
    try {
        godtar = MappeTre_GodtarSlipp(KildeAv(AEvent, fForm, this), gDokumentDrag.get(),
                                      fForm->DestNodeAt(AEvent->position().toPoint()));
    } catch (const Exception&) {
        godtar = false;
    }
    if (godtar) {
        AEvent->setDropAction(AEvent->source() == this ? Qt::MoveAction : Qt::CopyAction);
        AEvent->accept();
    } else {
        AEvent->ignore();
    }
}

void TFilerTilServerMappeTre::dropEvent(QDropEvent* AEvent)
{
    const TMappeTreKilde kilde = KildeAv(AEvent, fForm, this);
    TQivDirectoryContentObject* node = fForm->DestNodeAt(AEvent->position().toPoint());
    // The move or upload runs later, when a plain pointer to the node could be dangling, so a
    // handle is kept and turned into a node again then.
    QivRef<IQivDirectoryContentObject> handle = node ? node->InterfacedContentObject() : nullptr;
    QString fil;
    if (kilde == TMappeTreKilde::FilTreet) {
        // The left tree keeps Qt's single selection, so the first address is the whole drag.
        const QList<QUrl> urls = AEvent->mimeData()->urls();
        if (!urls.isEmpty())
            fil = urls.first().toLocalFile();
        // A folder keeps the separator at its end, so that it is told apart from a file.
        if (!fil.isEmpty() && QFileInfo(fil).isDir() && !fil.endsWith(u'/'))
            fil += u'/';
    }
    // A file is copied to the archive, never moved away from the disk.
    AEvent->setDropAction(kilde == TMappeTreKilde::Dokument ? Qt::MoveAction : Qt::CopyAction);
    AEvent->accept();
    // The drop runs once the drag has ended: it asks questions and refills the tree the drag
    // came from.
    QPointer<TfrmFilerTilServer> form(fForm);
    // With fForm as context the call is dropped when the window is destroyed first. hadNode tells
    // a drop beside the nodes, where the target is null from the start, from a node that
    // disappeared in the meantime.
    QTimer::singleShot(0, fForm, [form, kilde, handle, fil, hadNode = node != nullptr] {
        QivRunCommand([&] {
            // Taken out of the global first, so that the object is freed on every way out of this
            // command and the next drag finds gDokumentDrag empty.
            std::unique_ptr<TToparkDocumentPartDragObject> drag = std::move(gDokumentDrag);
            if (!form)
                return;
            TQivDirectoryContentObject* target = QivLiveObject(handle);
            if (hadNode && !target)
                return; // the node went meanwhile
            switch (MappeTre_Slipp(kilde, target)) {
            case TMappeTreSlipp::Flytt:
                if (drag)
                    drag->ExecuteDropOnNode(target);
                break;
            case TMappeTreSlipp::LastOpp:
                if (fil.isEmpty())
                    QivRaiseInternalError(QStringLiteral("Ingen sourcenode i sender."),
                                          QStringLiteral("TfrmFilerTilServer.DestTreeDragDrop"));
                form->LastOppFil(fil, dynamic_cast<TMappeTre_NodeKontroller_Mappe*>(target));
                break;
            default: break;
            }
            // A move can change the path of the current node, while the label otherwise follows
            // only a change of which node is current.
            form->VisDestSti();
        });
    });
}

// ---------------------------------------------------------------------------------------------
// The window

TMappeTre_NodeKontroller_Felles_FilerTilServerImp::TMappeTre_NodeKontroller_Felles_FilerTilServerImp(
    const QivRef<IQivDBServices>& i_dbServices, TQivMetaData_Table* i_dokumentMetaTabell, TQivDirectoryController* i_treeview,
    TfrmFilerTilServer* i_form)
    : TMappeTre_NodeKontroller_FellesImp(i_dbServices, i_dokumentMetaTabell, i_treeview), fForm(i_form)
{
    QIV_ASSERT(i_form);
}

TGaardsSorteringsType TMappeTre_NodeKontroller_Felles_FilerTilServerImp::GaardsSorteringsType()
{
    // The order is read from the combo box each time it is asked for, so refilling the tree is
    // enough to apply a new choice. No choice, index -1, counts as by name.
    const int index = fForm->cboGaardsSortering->currentIndex();
    QIV_ASSERT(index <= 1);
    return index == 1 ? gstNr : gstNavn;
}

TfrmFilerTilServer::TfrmFilerTilServer(QWidget* AParent) : QWidget(AParent)
{
    setObjectName(QStringLiteral("frmFilerTilServer"));
    setWindowTitle(QStringLiteral("Filer Til Server"));
    BuildLayout();
}

TfrmFilerTilServer::~TfrmFilerTilServer()
{
    if (gInstance == this)
        gInstance = nullptr;
    // The views are children of the window and are destroyed after this body, so each lets go of
    // its model first. fTree must go before fFelles, on which its root node was built; left to the
    // members' own order, the reverse of their declaration, fFelles would go first. fUtils owns
    // the proxy and the file model, so the left view is detached before it is reset.
    cxDestTree->setModel(nullptr);
    fTree.reset();
    fFelles.reset();
    cxSourceTree->setModel(nullptr);
    fUtils.reset();
}

TfrmFilerTilServer* TfrmFilerTilServer::Instance()
{
    return gInstance;
}

TfrmFilerTilServer* TfrmFilerTilServer::Execute(const QivRef<IQivDBServices>& i_dbServices, TQivMetaData_Table* i_dokumentMetaTabell)
{
    QIV_ASSERT(i_dokumentMetaTabell);
    if (!gInstance) {
        IQivWait wait = QivWaitManager()->Wait();
        gInstance = new TfrmFilerTilServer;
        QivShowAsMdiChild(gInstance, QSize(1100, 680));
    }
    // Set before Init, which hands the table to the common object of the tree.
    gInstance->fDokumentMetaTabell = i_dokumentMetaTabell;
    gInstance->Init(i_dbServices);
    L1ShowForm(gInstance);
    return gInstance;
}

void TfrmFilerTilServer::BuildLayout()
{
    auto* top = new QHBoxLayout;
    auto label = [&](const QString& AText) { top->addWidget(new QLabel(AText, this)); };
    label(QStringLiteral("Stasjon:"));
    cboDrives = new QComboBox(this);
    cboDrives->setObjectName(QStringLiteral("cboDrives"));
    cboDrives->setMinimumWidth(180);
    top->addWidget(cboDrives);
    label(QStringLiteral("Fil-filter"));
    cboFileFilter = new QComboBox(this);
    cboFileFilter->setObjectName(QStringLiteral("cboFileFilter"));
    cboFileFilter->setEditable(true);
    cboFileFilter->addItems({QStringLiteral("*.pdf"), QStringLiteral("*.tif"), QStringLiteral("*.*")});
    cboFileFilter->setCurrentText(QStringLiteral("*.pdf"));
    top->addWidget(cboFileFilter);
    btnRefresh = new QPushButton(QStringLiteral("Oppfrisk"), this);
    btnRefresh->setObjectName(QStringLiteral("btnRefresh"));
    top->addWidget(btnRefresh);
    top->addStretch();
    label(QStringLiteral("Gårdssortering"));
    cboGaardsSortering = new QComboBox(this);
    cboGaardsSortering->setObjectName(QStringLiteral("cboGaardsSortering"));
    cboGaardsSortering->addItems({QStringLiteral("Navn"), QStringLiteral("Nr")});
    top->addWidget(cboGaardsSortering);
    btnRefreshMappeTre = new QPushButton(QStringLiteral("Oppfrisk"), this);
    btnRefreshMappeTre->setObjectName(QStringLiteral("btnRefreshMappeTre"));
    top->addWidget(btnRefreshMappeTre);

    auto* splitter = new QSplitter(this);
    auto* left = new QWidget(splitter);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    pnlSourceName = new QLabel(left);
    pnlSourceName->setObjectName(QStringLiteral("pnlSourceName"));
    pnlSourceName->setFrameShape(QFrame::StyledPanel);
    cxSourceTree = new QTreeView(left);
    cxSourceTree->setObjectName(QStringLiteral("cxSourceTree"));
    cxSourceTree->setDragEnabled(true);
    cxSourceTree->setDragDropMode(QAbstractItemView::DragOnly);
    cxSourceTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    leftLayout->addWidget(pnlSourceName);
    leftLayout->addWidget(cxSourceTree);
    auto* right = new QWidget(splitter);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    pnlDestName = new QLabel(right);
    pnlDestName->setObjectName(QStringLiteral("pnlDestName"));
    pnlDestName->setFrameShape(QFrame::StyledPanel);
    cxDestTree = new TFilerTilServerMappeTre(this);
    // The constructor takes the form both as parent and as the window it calls back, so the tree
    // is made on the form and then moved into the right pane.
    cxDestTree->setParent(right);
    cxDestTree->setObjectName(QStringLiteral("cxDestTree"));
    rightLayout->addWidget(pnlDestName);
    rightLayout->addWidget(cxDestTree);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(splitter, 1);

    // The menus of the nodes.
    auto action = [&](QMenu* AMenu, const QString& AName, const QString& AText) {
        QAction* a = AMenu->addAction(AText);
        a->setObjectName(AName);
        return a;
    };
    popmDokument = new QMenu(this);
    mniOpenDocument = action(popmDokument, QStringLiteral("mniOpenDocument"), QStringLiteral("Åpne Dokument"));
    popmDokument->addSeparator();
    mniDeleteDocument = action(popmDokument, QStringLiteral("mniDeleteDocument"), QStringLiteral("Slett Dokument"));
    popmDokumentSide = new QMenu(this);
    mniOpenDocumentPage = action(popmDokumentSide, QStringLiteral("mniOpenDocumentPage"), QStringLiteral("Åpne Dokumentside (default kopi)"));
    popmDokumentSide->addSeparator()->setVisible(false);
    mniDeleteDocumentPage = action(popmDokumentSide, QStringLiteral("mniDeleteDocumentPage"), QStringLiteral("Slett Dokumentside"));
    popmDokumentSideKopi = new QMenu(this);
    mniOpenDocumentPageCopy = action(popmDokumentSideKopi, QStringLiteral("mniOpenDocumentPageCopy"), QStringLiteral("Åpne Dokumentsidekopi"));
    popmDokumentSideKopi->addSeparator()->setVisible(false);
    mniDeleteDocumentPageCopy = action(popmDokumentSideKopi, QStringLiteral("mniDeleteDocumentPageCopy"), QStringLiteral("Slett Dokumentsidekopi"));
    mniDeleteDocumentPageCopy->setVisible(false);

    // A command of the user: a silent abort ends it, any other failure is shown.
    auto command = [](std::function<void()> AWork) { return [AWork] { QivRunCommand(AWork); }; };
    connect(mniOpenDocument, &QAction::triggered, this, command([this] {
        auto* dokument = dynamic_cast<TMappeTre_NodeKontroller_Dokument*>(CurrentDestNodeKontroller());
        if (!dokument)
            throw Exception(QStringLiteral("Forventet CurrentDestNodeKontroller<>nil."));
        MappeTre_AapneDokument(fDokumentMetaTabell, dokument->DokNr(), nullptr);
    }));
    connect(mniOpenDocumentPage, &QAction::triggered, this, command([this] {
        MappeTre_AapneDokumentSide(dynamic_cast<TMappeTre_NodeKontroller_Mediagruppe*>(CurrentDestNodeKontroller()));
    }));
    connect(mniOpenDocumentPageCopy, &QAction::triggered, this, command([this] {
        auto* kopi = dynamic_cast<TMappeTre_NodeKontroller_DokumentSideKopi*>(CurrentDestNodeKontroller());
        if (!kopi)
            throw Exception(QStringLiteral("Forventet CurrentDestNodeKontroller<>nil."));
        MappeTre_AapneDokument(fDokumentMetaTabell, kopi->DokNr(),
                               std::make_shared<TTopark_DocumentViewerArgument>(vtDocumentPageCopy, kopi->MediaObjektID()));
    }));
    connect(mniDeleteDocument, &QAction::triggered, this, command([this] {
        MappeTre_SlettDokument(dynamic_cast<TMappeTre_NodeKontroller_Dokument*>(CurrentDestNodeKontroller()));
        VisDestSti();
    }));
    connect(mniDeleteDocumentPage, &QAction::triggered, this, command([this] {
        MappeTre_SlettDokumentSide(dynamic_cast<TMappeTre_NodeKontroller_Mediagruppe*>(CurrentDestNodeKontroller()));
        VisDestSti();
    }));
    connect(mniDeleteDocumentPageCopy, &QAction::triggered, this, command([] {
        QivRaiseInternalError(QStringLiteral("Ikke ferdig ennå."), QStringLiteral("TfrmFilerTilServer.mniDeleteDocumentPageCopyClick"));
    }));
    connect(btnRefreshMappeTre, &QPushButton::clicked, this, command([this] { FyllMappeTre(); }));
    // The file filter has no signal connected: a pattern typed or picked there takes effect with
    // this button or with the next change of place.
    connect(btnRefresh, &QPushButton::clicked, this, command([this] {
        if (fUtils)
            fUtils->HandleDrivesChange();
    }));
    connect(cboGaardsSortering, &QComboBox::currentIndexChanged, this, [this] {
        if (fVirtuellRot)
            QivRunCommand([this] { FyllMappeTre(); });
    });
    connect(cboDrives, &QComboBox::currentIndexChanged, this, [this] {
        if (fUtils)
            QivRunCommand([this] { fUtils->HandleDrivesChange(); });
    });
    connect(cxDestTree, &QWidget::customContextMenuRequested, this, [this](const QPoint& APos) { ShowPopup(APos); });
}

void TfrmFilerTilServer::Init(const QivRef<IQivDBServices>& i_dbServices)
{
    QIV_ASSERT(i_dbServices);
    // fUtils doubles as the mark that Init has run. On a later Execute everything below is
    // skipped, so the first session and both trees stay, and no signal is connected twice.
    if (fUtils) // opened again: both trees keep what they show
        return;
    // The window's own session: its commits never take along the edits of the viewer that
    // opened it, nor do its rollbacks undo them.
    fDBServices = i_dbServices->Clone();
    fUtils = std::make_unique<TFilerTilServerUtils>(cxSourceTree, cboDrives, cboFileFilter);
    // setModel gives a view a new selection model, and the constructor of fUtils has just called
    // it, so this connection must come after. The same holds for the right tree further down.
    connect(cxSourceTree->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& ACurrent) {
                pnlSourceName->setText(ACurrent.isValid() ? QStringLiteral(" ") + fUtils->GetNodeFullPath(ACurrent) : QString());
            });

    fDestImages = std::make_unique<TImageList>(16, 16);
    QStyle* style = QApplication::style();
    for (QStyle::StandardPixmap icon : {QStyle::SP_DirIcon, QStyle::SP_DirClosedIcon, QStyle::SP_FileIcon,
                                        QStyle::SP_FileDialogDetailedView, QStyle::SP_FileDialogContentsView})
        fDestImages->Add(style->standardIcon(icon).pixmap(16, 16), QBitmap());

    fTree = std::make_unique<TQivDirectoryController>();
    fFelles = std::make_unique<TMappeTre_NodeKontroller_Felles_FilerTilServerImp>(fDBServices, fDokumentMetaTabell,
                                                                                   fTree.get(), this);
    fFelles->SetDokumentPopupMenu(popmDokument);
    fFelles->SetDokumentSidePopupMenu(popmDokumentSide);
    fFelles->SetDokumentSideKopiPopupMenu(popmDokumentSideKopi);
    fVirtuellRot = new TMappeTre_NodeKontroller_VirtuellRot(fFelles.get());
    // The root gets a plain pointer, so the image list is a member and is destroyed only after the
    // destructor has reset fTree.
    fVirtuellRot->SetSmallImages(fDestImages.get());
    fTree->SetRoot(fVirtuellRot);
    TQivDirectoryTreeModel* model = fVirtuellRot->TreeModel();
    model->SetColumns(MappeTreKolonner());
    cxDestTree->setModel(model);
    const QList<TQivContentListColumn> columns = MappeTreKolonner();
    for (int i = 0; i < columns.size(); ++i)
        cxDestTree->setColumnWidth(i, columns.at(i).Width);
    connect(cxDestTree->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { VisDestSti(); });

    {
        const QSignalBlocker blocker(cboGaardsSortering);
        cboGaardsSortering->setCurrentIndex(0);
    }
    {
        // The window opens on the folder used last, or on the home folder: the folder used last
        // stands in the list after the home folder when it is none of the places.
        const QSignalBlocker blocker(cboDrives);
        cboDrives->clear();
        QStringList steder = TFilerTilServerUtils::Steder();
        const QString start = TFilerTilServerUtils::StartMappe();
        // With the places "/home/a", "/" and "/mnt/disk" and the start folder "/home/a/skann", the
        // list becomes "/home/a", "/home/a/skann", "/", "/mnt/disk". A start folder that is
        // already a place is not added again.
        if (!start.isEmpty() && !steder.contains(start))
            steder.insert(qMin(1, int(steder.size())), start);
        cboDrives->addItems(steder);
        // addItems alone would select the first entry. An empty start is not in the list, so
        // indexOf gives -1 and no place is chosen; the test below then skips the listing and the
        // left tree stays empty.
        cboDrives->setCurrentIndex(int(steder.indexOf(start)));
    }
    if (cboDrives->currentIndex() >= 0)
        fUtils->HandleDrivesChange();
    FyllMappeTre();
}

void TfrmFilerTilServer::FyllMappeTre()
{
    fVirtuellRot->ClearAndPopulateSubNodes();
    TQivDirectoryTreeModel* model = fVirtuellRot->TreeModel();
    // This item becomes the view's root index, so the tree shows what lies below it and not the
    // item itself. Its children are fetched at once, to have the first level ready.
    const QModelIndex root = model->index(0, 0);
    if (model->canFetchMore(root))
        model->fetchMore(root);
    cxDestTree->setRootIndex(root);
    VisDestSti();
}

TQivDirectoryContentObject* TfrmFilerTilServer::DestNodeAt(const QPoint& APos) const
{
    // APos counts from the viewport, as the drop events and customContextMenuRequested of a scroll
    // area give it. Callers test the result for null before they use it as a node.
    return TQivDirectoryTreeModel::NodeOf(cxDestTree->indexAt(APos));
}

TMappeTre_NodeKontroller* TfrmFilerTilServer::CurrentDestNodeKontroller() const
{
    TQivDirectoryContentObject* node = TQivDirectoryTreeModel::NodeOf(cxDestTree->currentIndex());
    return node ? QivGetNodeKontrollerOf(node) : nullptr;
}

void TfrmFilerTilServer::VisDestSti()
{
    TMappeTre_NodeKontroller* kontroller = CurrentDestNodeKontroller();
    pnlDestName->setText(kontroller ? QStringLiteral(" ") + kontroller->PathText() : QString());
}

void TfrmFilerTilServer::ShowPopup(const QPoint& APos)
{
    TQivDirectoryContentObject* node = DestNodeAt(APos);
    if (!node)
        return;
    // The node must be current before the menu opens, because the menu's commands ask
    // CurrentDestNodeKontroller and know nothing of the point clicked.
    cxDestTree->setCurrentIndex(fVirtuellRot->TreeModel()->IndexOf(node));
    TMappeTre_NodeKontroller* kontroller = QivGetNodeKontrollerOf(node);
    if (auto* menu = kontroller ? qobject_cast<QMenu*>(kontroller->PopupMenu()) : nullptr)
        menu->popup(cxDestTree->viewport()->mapToGlobal(APos));
}

void TfrmFilerTilServer::LastOppFil(const QString& AFilnavn, TMappeTre_NodeKontroller_Mappe* AMappe)
{
    QIV_ASSERT(AMappe);
    // Tested before the file is opened, so that a refused upload does not first spend time on
    // splitting pages.
    if (MappeTre_TarIkkeImotFiler(fDokumentMetaTabell))
        return;
    MappeTre_SjekkFil(AFilnavn);
    // A PDF goes as one file; a TIFF is split into page files first. Both show their progress
    // and can be stopped; the page files go afterwards whatever the outcome.
    std::unique_ptr<TDokumentSiderData> sider = ToparkLesDokumentfil(AFilnavn, ToparkSideRot());
    SendDokumentTilServer(fDokumentMetaTabell, fDBServices, DokNrFraFilnavn(AFilnavn), sider.get(), AMappe->MappeID());
    // Reached only when the sending has not thrown, so an upload ended by an exception does not
    // change the folder the window opens on next time.
    TFilerTilServerUtils::HuskMappe(QFileInfo(AFilnavn).absolutePath());
    TQivDirectoryTreeModel* model = fVirtuellRot->TreeModel();
    // The open state must be read before the refill, which replaces what lies below the folder.
    // The index is asked for again afterwards, since a model index is not meant to be kept across
    // changes to the model.
    const bool expanded = cxDestTree->isExpanded(model->IndexOf(AMappe));
    AMappe->ClearAndPopulateSubNodes();
    const QModelIndex index = model->IndexOf(AMappe);
    if (expanded && model->canFetchMore(index))
        model->fetchMore(index);
    cxDestTree->setExpanded(index, expanded);
}
