/*
 * Lets the user design the search tree layouts of one table. The full search tree supplies rows to
 * drag, the design grid receives them, and the result is stored as XML in the content field of the
 * current layout row. Moving to a row leads through ShowCurrentRow, which fills the controls and
 * rebuilds the design from the XML; WriteAsXML goes the other way, and SaveRow posts and commits.
 * Unsaved work can sit in the dataset's row or in the design alone, so navigation, insertion,
 * refresh and closing first go through ConfirmLeaveRow. Connect has to follow construction before
 * any of this works.
 */
#include "forms/widgets/F_SearchTreeLayoutEditor.h"

#include "basis/L1DebugWindow.h"
#include "basis/widgets/L1misc.h"
#include "basis/QIV_Basis.h"
#include "basis/QIV_Interaction.h"
#include "basis/widgets/QIV_InteractionDialogs.h"
#include "forms/U_SearchTreeLayouts.h"
#include "forms/widgets/QIV_ExpressGrid.h"
#include "platform/common/QivException.h"
#include "platform/oracle/OracleDataSet.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// Holds a layout as XML text. It has two writers: WriteAsXML, from the design, and Memo1, from
// what the user types.
const QString kContentField = QStringLiteral("SOEKE_OPPSETT_INNHOLD");
const QString kNameField = QStringLiteral("NAVN");
const QString kDescriptionField = QStringLiteral("BESKRIVELSE");
const QString kNoNodeSelected = QStringLiteral("No node currently selected");

// Sets a flag for the length of a block, also when an exception leaves it.
class TFlagScope {
public:
    // The old value is put back rather than false, so an inner scope that ends does not clear a
    // flag an outer scope still relies on.
    explicit TFlagScope(bool& i_flag) : fFlag(i_flag), fOld(i_flag) { fFlag = true; }
    ~TFlagScope() { fFlag = fOld; }
    TFlagScope(const TFlagScope&) = delete;
    TFlagScope& operator=(const TFlagScope&) = delete;

private:
    bool& fFlag;
    bool fOld;
};

// Keys that can move the current row of the layout grid; eventFilter holds them back until
// ConfirmLeaveRow agrees.
bool IsNavigationKey(int i_key)
{
    switch (i_key) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End: return true;
    default: return false;
    }
}

} // namespace

// =============================================================================================
// The design

TQivSearchTreeLayoutDesign::TQivSearchTreeLayoutDesign(TQivVerticalGrid* i_grid, const QivRef<IQivDBServices>& i_services)
    : fGrid(i_grid), fServices(i_services)
{
    QIV_ASSERT(i_grid);
}

// The walk starts at the row itself, so a group is its own answer. Null stands for the top level,
// and is also what a null row gives. A field under another field in group G still yields G.
TQivVerticalGridRow* TQivSearchTreeLayoutDesign::GroupOf(TQivVerticalGridRow* i_row) const
{
    // The group a row stands in: the nearest group above it, or the top level.
    for (TQivVerticalGridRow* r = i_row; r && r != fGrid->Root(); r = r->Parent())
        if (r->IsCategory())
            return r;
    // Callers turn null into the top level themselves: PlaceOf compares with the grid's root, and
    // AddSubGroup passes it on as the parent.
    return nullptr;
}

bool TQivSearchTreeLayoutDesign::CanDrop(TQivVerticalGridRow* i_dragged, TQivVerticalGridRow* i_target) const
{
    // A row without a grid no longer stands in any tree, so there is nothing to copy or move.
    if (!i_dragged || !i_dragged->Grid())
        return false;
    // The target has to be a row of the design. A null target passes, since it means the top
    // level.
    if (i_target && i_target->Grid() != fGrid)
        return false;
    // Rows of another grid are copied, so they cannot end up inside themselves; the subtree check
    // below matters only for moves.
    if (i_dragged->Grid() != fGrid)
        return true;
    // A row of the design moves: never onto itself, nor into its own subtree.
    return !i_target || !TQivVerticalGrid::IsSameOrBelow(i_target, i_dragged);
}

// Turns the row under the mouse into a parent and a position. CanDrop and PlaceOf read a null
// target the same way, as the top level.
TQivLayoutDropPlace TQivSearchTreeLayoutDesign::PlaceOf(TQivVerticalGridRow* i_target) const
{
    if (!i_target)
        return {};
    // On a group the new row goes inside it. The index -1 asks for no particular position, and
    // CopyRow then leaves the row where adding put it.
    if (i_target->IsCategory())
        return {i_target, -1};
    // Onto a field row: just before it, in the group it stands in.
    TQivVerticalGridRow* group = GroupOf(i_target->Parent());
    // Climbs until the row is a direct child of the group, because an index only has meaning among
    // the children of the parent returned. If group G holds field E and E holds F, a drop on F
    // gives G with the index of E, so the row lands before E and not between E and F.
    TQivVerticalGridRow* sibling = i_target;
    while (sibling->Parent() != (group ? group : fGrid->Root()))
        sibling = sibling->Parent();
    return {group, sibling->Index()};
}

// Copies the one row and not the rows under it: a group dragged from the full tree arrives as an
// empty group with the same caption. The new row is returned so that the caller can focus it.
TQivVerticalGridRow* TQivSearchTreeLayoutDesign::CopyRow(TQivVerticalGridRow* i_source, const TQivLayoutDropPlace& i_place)
{
    QIV_ASSERT(i_source);
    TQivVerticalGridRow* row = nullptr;
    if (i_source->IsCategory()) {
        row = fGrid->AddCategoryRow(i_source->Caption(), i_place.Parent);
    } else {
        QivRef<IQivInspectorRow> source = QIV_GetInspectorRow(i_source);
        QivRef<IQivNodeField> nodeField = source->GetNodeField();
        // A field row can be copied only when it is tied to a field; the new row is built from
        // that field and not from what the source row displays.
        QIV_ASSERT(nodeField && nodeField->GetField());
        TQIV_dxInspectorTextRow* copy = QivAddInspectorRow(fGrid, nodeField->GetField(), i_place.Parent);
        // The row has to be fresh, since the node field set below would otherwise replace one
        // already there.
        QIV_ASSERT(!copy->GetNodeField());
        copy->SetDBServices(fServices);
        // The copy gets a node field object of its own, naming the same table node and field as
        // the source. Both trees grow from the same root node, which is why the table node can be
        // reused as it stands.
        copy->SetNodeField(std::make_shared<TQivNodeField>(nodeField->GetTableNode(), nodeField->GetField()));
        copy->SetHint(nodeField->GetField()->Summary());
        // The caption comes from the source row and not from the field, so the copy reads like the
        // row the user dragged.
        QIV_CopyInspectorRowCaption(i_source, copy);
        row = copy;
    }
    // The calls that add a row take a parent but no position, so a drop in front of a sibling
    // needs this second step.
    if (i_place.Index >= 0)
        fGrid->MoveRow(row, i_place.Parent, i_place.Index);
    return row;
}

// Returns the row now standing in the design, or null when the drop is refused. A row from another
// grid gives a new row, a row of the design is returned itself.
TQivVerticalGridRow* TQivSearchTreeLayoutDesign::Drop(TQivVerticalGridRow* i_dragged, TQivVerticalGridRow* i_target)
{
    if (!CanDrop(i_dragged, i_target))
        return nullptr;
    // Worked out before anything moves. Dragging A onto C among the siblings A, B and C therefore
    // gives the index C has while A still stands in front of it.
    const TQivLayoutDropPlace place = PlaceOf(i_target);
    if (i_dragged->Grid() != fGrid)
        return CopyRow(i_dragged, place);
    // A move takes the row with its value and everything under it.
    fGrid->MoveRow(i_dragged, place.Parent, place.Index);
    return i_dragged;
}

// Only copies: unlike Drop, it refuses a row that already belongs to the design. HandleDrop
// applies the same limit to the panel before it calls this.
TQivVerticalGridRow* TQivSearchTreeLayoutDesign::DropAtTopLevel(TQivVerticalGridRow* i_dragged)
{
    if (!i_dragged || !i_dragged->Grid() || i_dragged->Grid() == fGrid)
        return nullptr;
    return CopyRow(i_dragged, {});
}

TQivVerticalGridCategoryRow* TQivSearchTreeLayoutDesign::AddTopLevelGroup(const QString& i_caption)
{
    return fGrid->AddCategoryRow(i_caption);
}

// The new group goes into the nearest group at or above the row. From a group that means inside
// it; from a field it means beside the field's branch in the same group, or at the top level when
// no group encloses the field.
TQivVerticalGridCategoryRow* TQivSearchTreeLayoutDesign::AddSubGroup(TQivVerticalGridRow* i_row, const QString& i_caption)
{
    QIV_ASSERT(i_row && i_row->Grid() == fGrid);
    return fGrid->AddCategoryRow(i_caption, GroupOf(i_row));
}

void TQivSearchTreeLayoutDesign::Remove(TQivVerticalGridRow* i_row)
{
    // The check on the grid keeps a row of the full search tree from being removed through the
    // design.
    QIV_ASSERT(i_row && i_row->Grid() == fGrid);
    fGrid->RemoveRow(i_row);
}

// =============================================================================================
// The window

TfrmSearchTreeLayoutEditor::TfrmSearchTreeLayoutEditor(QWidget* AOwner) : QWidget(AOwner)
{
    setObjectName(QStringLiteral("frmSearchTreeLayoutEditor"));
    setWindowTitle(QStringLiteral("Søketrelayout"));
    // The controls come first, because the inspector below is attached to a grid made there.
    CreateControls();
    // The full tree gets no database services, as nothing is typed into it. The inspector of the
    // design needs them and is therefore made in Connect.
    auto source = std::make_shared<TQivQueryInspector>(nullptr);
    source->SetInspector(cxSourceInspector);
    fQueryInspector1 = source;
    UpdateActions();
}

TfrmSearchTreeLayoutEditor::~TfrmSearchTreeLayoutEditor()
{
    // The inspectors let go of their grids while these still exist; the child widgets are deleted
    // by QWidget's destructor, after this body has run.
    if (fQueryInspector1)
        fQueryInspector1->SetInspector(nullptr);
    if (fQueryInspectorEdit)
        fQueryInspectorEdit->SetInspector(nullptr);
    fDesign.reset();
    // The layouts dataset is a member and is destroyed before the child widgets, so the grid must
    // drop it here or be left pointing at a dataset that is gone.
    if (cxGrid1)
        cxGrid1->SetDataSet(nullptr);
    // The callback captures this form, and must not fire while the form is being taken down.
    if (TOracleDataSet* ds = DataSet())
        ds->AfterScroll = nullptr;
}

void TfrmSearchTreeLayoutEditor::CreateControls()
{
    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(6, 6, 6, 6);

    // The top panel: the navigator and the two hidden SQL buttons.
    auto* top = new QHBoxLayout;
    DBNavigator1 = new QToolBar(this);
    DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
    DBNavigator1->setIconSize(QSize(16, 16));
    // The slot is a generic parameter because the commands differ in type: First, Insert and
    // Refresh return bool, while Delete, Edit, Post and Cancel return nothing. A result is dropped
    // here.
    auto action = [this](QStyle::StandardPixmap i_icon, const QString& i_text, auto i_slot) {
        QAction* a = DBNavigator1->addAction(style()->standardIcon(i_icon), i_text);
        a->setToolTip(i_text);
        connect(a, &QAction::triggered, this, [this, i_slot] { (this->*i_slot)(); });
        return a;
    };
    actFirst = action(QStyle::SP_MediaSkipBackward, QStringLiteral("Første"), &TfrmSearchTreeLayoutEditor::First);
    actPrior = action(QStyle::SP_MediaSeekBackward, QStringLiteral("Forrige"), &TfrmSearchTreeLayoutEditor::Prior);
    actNext = action(QStyle::SP_MediaSeekForward, QStringLiteral("Neste"), &TfrmSearchTreeLayoutEditor::Next);
    actLast = action(QStyle::SP_MediaSkipForward, QStringLiteral("Siste"), &TfrmSearchTreeLayoutEditor::Last);
    DBNavigator1->addSeparator();
    actInsert = action(QStyle::SP_FileDialogNewFolder, QStringLiteral("Nytt søkeoppsett"), &TfrmSearchTreeLayoutEditor::Insert);
    actDelete = action(QStyle::SP_TrashIcon, QStringLiteral("Slett søkeoppsettet"), &TfrmSearchTreeLayoutEditor::Delete);
    actEdit = action(QStyle::SP_FileDialogDetailedView, QStringLiteral("Rediger"), &TfrmSearchTreeLayoutEditor::Edit);
    actPost = action(QStyle::SP_DialogSaveButton, QStringLiteral("Lagre"), &TfrmSearchTreeLayoutEditor::Post);
    actCancel = action(QStyle::SP_DialogCancelButton, QStringLiteral("Avbryt endringene"), &TfrmSearchTreeLayoutEditor::Cancel);
    actRefresh = action(QStyle::SP_BrowserReload, QStringLiteral("Oppdater"), &TfrmSearchTreeLayoutEditor::Refresh);
    top->addWidget(DBNavigator1);
    top->addStretch(1);
    btnVisSQL1 = new QPushButton(QStringLiteral("Fullt søketre: Vis SQL i debugwindow"), this);
    btnVisSQL2 = new QPushButton(QStringLiteral("Designet søketre: Vis SQL i debugwindow"), this);
    btnVisSQL1->hide();
    btnVisSQL2->hide();
    connect(btnVisSQL1, &QPushButton::clicked, this, [this] { Guarded([this] { FullTreeSQL(); }); });
    connect(btnVisSQL2, &QPushButton::clicked, this, [this] { Guarded([this] { DesignedTreeSQL(); }); });
    top->addWidget(btnVisSQL1);
    top->addWidget(btnVisSQL2);
    main->addLayout(top);

    auto* vertical = new QSplitter(Qt::Vertical, this);
    main->addWidget(vertical, 1);

    // The layouts of the table, and the name and description of the current one.
    auto* layouts = new QWidget(vertical);
    auto* layoutsBox = new QVBoxLayout(layouts);
    layoutsBox->setContentsMargins(0, 0, 0, 0);
    cxGrid1 = new TQivGrid(layouts);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->AddColumn({QStringLiteral("SOEKE_OPPSETT_ID"), QStringLiteral("ID"), 60});
    cxGrid1->AddColumn({kNameField, QStringLiteral("Navn"), 171});
    cxGrid1->AddColumn({kDescriptionField, QStringLiteral("Beskrivelse"), 742});
    cxGrid1->View()->header()->setStretchLastSection(true);
    // Key presses arrive at the view and mouse presses at its viewport, so eventFilter has to
    // watch both.
    cxGrid1->View()->installEventFilter(this);
    cxGrid1->View()->viewport()->installEventFilter(this);
    layoutsBox->addWidget(cxGrid1, 1);
    auto* fields = new QHBoxLayout;
    edtNavn = new QLineEdit(layouts);
    edtNavn->setObjectName(QStringLiteral("edtNavn"));
    edtBeskrivelse = new QLineEdit(layouts);
    edtBeskrivelse->setObjectName(QStringLiteral("edtBeskrivelse"));
    fields->addWidget(new QLabel(QStringLiteral("Navn:"), layouts));
    fields->addWidget(edtNavn, 1);
    fields->addWidget(new QLabel(QStringLiteral("Beskrivelse:"), layouts));
    fields->addWidget(edtBeskrivelse, 3);
    lblState = new QLabel(layouts);
    lblState->setObjectName(QStringLiteral("lblState"));
    lblState->setStyleSheet(QStringLiteral("color: #a04000; font-weight: bold;"));
    QFont bold = lblState->font();
    bold.setBold(true);
    // Room is kept for the longest state text in bold, plus 8 pixels, so that the edit fields
    // beside it do not change width when the text comes and goes. The font is made bold by hand
    // for the measurement.
    lblState->setMinimumWidth(QFontMetrics(bold).horizontalAdvance(QStringLiteral("Endret - ikke lagret")) + 8);
    fields->addWidget(lblState);
    layoutsBox->addLayout(fields);
    // textEdited fires for typing but not for setText, so filling the fields from a row does not
    // come back here as an edit.
    connect(edtNavn, &QLineEdit::textEdited, this, [this](const QString& t) { FieldEdited(kNameField, t); });
    connect(edtBeskrivelse, &QLineEdit::textEdited, this,
            [this](const QString& t) { FieldEdited(kDescriptionField, t); });

    auto* horizontal = new QSplitter(Qt::Horizontal, vertical);

    // The full search tree of the table: rows to drag from.
    auto* source = new QWidget(horizontal);
    auto* sourceBox = new QVBoxLayout(source);
    sourceBox->setContentsMargins(0, 0, 0, 0);
    sourceBox->addWidget(new QLabel(QStringLiteral("Fullt søketre (dra felt og grupper herfra)"), source));
    cxSourceInspector = new TQivVerticalGrid(source);
    cxSourceInspector->setObjectName(QStringLiteral("cxSourceInspector"));
    cxSourceInspector->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxSourceInspector->SetRowsDraggable(true);
    // Nothing is typed into the full tree: its captions get the room.
    cxSourceInspector->setColumnHidden(1, true);
    sourceBox->addWidget(cxSourceInspector, 1);

    // The designed layout, with its buttons and the drop panel of the top level.
    auto* dest = new QWidget(horizontal);
    auto* destBox = new QVBoxLayout(dest);
    destBox->setContentsMargins(0, 0, 0, 0);
    destBox->addWidget(new QLabel(QStringLiteral("Designet søketre"), dest));
    auto* buttons = new QGridLayout;
    auto button = [&](const QString& i_caption, const QString& i_hint, int i_row, int i_column) {
        auto* b = new QPushButton(i_caption, dest);
        b->setToolTip(i_hint);
        buttons->addWidget(b, i_row, i_column);
        return b;
    };
    btnAddTopLevelNode = button(QStringLiteral("Ny toppnivå-gruppe"), QString(), 0, 0);
    btnAddSubGroupNode = button(QStringLiteral("Ny undergruppe"), QStringLiteral("Legger til en ny undergruppe til gjeldende node"), 0, 1);
    btnRenameNode = button(QStringLiteral("Endre navn på node"), QStringLiteral("Endre navn på gjeldende node"), 0, 2);
    btnRemoveNode = button(QStringLiteral("Fjern node"), QStringLiteral("Fjerner gjeldende node, med alt under den, fra søketreet"), 1, 0);
    btnLoadFromXML = button(QStringLiteral("LoadFromXML"), QStringLiteral("Viser søketreet som står i XML-teksten"), 1, 1);
    btnWriteAsXML = button(QStringLiteral("WriteAsXML"), QStringLiteral("Skriver søketreet inn i XML-teksten (lagres med Lagre)"), 1, 2);
    destBox->addLayout(buttons);
    connect(btnAddTopLevelNode, &QPushButton::clicked, this, [this] { Guarded([this] { AddTopLevelNode(); }); });
    connect(btnAddSubGroupNode, &QPushButton::clicked, this, [this] { Guarded([this] { AddSubGroupNode(); }); });
    connect(btnRenameNode, &QPushButton::clicked, this, [this] { Guarded([this] { RenameNode(); }); });
    connect(btnRemoveNode, &QPushButton::clicked, this, [this] { Guarded([this] { RemoveNode(); }); });
    connect(btnLoadFromXML, &QPushButton::clicked, this, [this] {
        Guarded([this] {
            // What the user designed is not thrown away unasked.
            if (DesignModified() &&
                !QivAskYesNo(QStringLiteral("Søketreet har endringer som ikke er skrevet til XML-teksten.\n\n"
                                            "Vil du likevel vise søketreet fra XML-teksten og miste endringene?")))
                return;
            LoadFromXML();
        });
    });
    connect(btnWriteAsXML, &QPushButton::clicked, this, [this] { Guarded([this] { WriteAsXML(); }); });
    cxDestInspector = new TQivVerticalGrid(dest);
    cxDestInspector->setObjectName(QStringLiteral("cxDestInspector"));
    cxDestInspector->SetRowsDraggable(true);
    cxDestInspector->setAcceptDrops(true);
    cxDestInspector->viewport()->setAcceptDrops(true);
    // In an item view the drag events arrive at the viewport. The filter takes them there and
    // hands them to HandleDrop before the grid can treat them itself.
    cxDestInspector->viewport()->installEventFilter(this);
    destBox->addWidget(cxDestInspector, 1);
    auto* remove = new QAction(this);
    remove->setShortcut(QKeySequence::Delete);
    // The shortcut works only while the design grid itself has the focus, so Delete in the name
    // fields or in the XML text still deletes characters.
    remove->setShortcutContext(Qt::WidgetShortcut);
    cxDestInspector->addAction(remove);
    connect(remove, &QAction::triggered, this, [this] { Guarded([this] { RemoveNode(); }); });
    pnlAddRootLevelField = new QLabel(QStringLiteral("Dropp her for å legge til rad/felt på toppnivå"), dest);
    pnlAddRootLevelField->setObjectName(QStringLiteral("pnlAddRootLevelField"));
    pnlAddRootLevelField->setAlignment(Qt::AlignCenter);
    pnlAddRootLevelField->setMinimumHeight(36);
    pnlAddRootLevelField->setFrameShape(QFrame::StyledPanel);
    pnlAddRootLevelField->setFrameShadow(QFrame::Sunken);
    pnlAddRootLevelField->setAcceptDrops(true);
    // A label has no drop handling of its own; accepting drops only makes the events arrive, and
    // the filter answers them.
    pnlAddRootLevelField->installEventFilter(this);
    destBox->addWidget(pnlAddRootLevelField);

    // The stored XML of the current layout.
    auto* memo = new QWidget(horizontal);
    auto* memoBox = new QVBoxLayout(memo);
    memoBox->setContentsMargins(0, 0, 0, 0);
    memoBox->addWidget(new QLabel(QStringLiteral("XML"), memo));
    Memo1 = new QPlainTextEdit(memo);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // textChanged also fires when ShowRowFields sets the text, unlike textEdited of the line
    // edits, so this handler needs the flag. Without it, showing a row would count as editing it.
    connect(Memo1, &QPlainTextEdit::textChanged, this, [this] {
        // The stored text keeps the line breaks the layouts are written with.
        if (!fShowingRow)
            FieldEdited(kContentField, Memo1->toPlainText().replace(u'\n', QStringLiteral("\r\n")));
    });
    memoBox->addWidget(Memo1, 1);

    horizontal->setStretchFactor(0, 3);
    horizontal->setStretchFactor(1, 3);
    horizontal->setStretchFactor(2, 2);
    vertical->setStretchFactor(0, 1);
    vertical->setStretchFactor(1, 4);
}

void TfrmSearchTreeLayoutEditor::Connect(const QivRef<IQIVMetaData>& i_metadata, TQivMetaData_Table* i_metaTable,
                                         bool i_searchTrees)
{
    // The preconditions are checked before any member is set, so a refused call leaves the form as
    // it was.
    QIV_ASSERT(i_metadata);
    QIV_ASSERT(i_metadata->GetDBServices());
    QIV_ASSERT(i_metaTable);
    IQivWait wait = QivWaitManager()->Wait();
    fMetadata = i_metadata;
    fCurrentMetaTable = i_metaTable;
    // Chooses which kind of layouts is edited, search trees or start values for new objects. It
    // decides the dataset that is opened and the wording of titles, questions and errors.
    fSearchTrees = i_searchTrees;
    setWindowTitle(QStringLiteral("Søketrelayout - ") + i_metaTable->DisplayName() +
                   (i_searchTrees ? QString() : QStringLiteral(" (startverdier for nye objekter)")));
    actInsert->setText(i_searchTrees ? QStringLiteral("Nytt søkeoppsett") : QStringLiteral("Nytt oppsett"));
    actDelete->setText(i_searchTrees ? QStringLiteral("Slett søkeoppsettet") : QStringLiteral("Slett oppsettet"));

    // The table tree, five steps out; the builder keeps it and shows the SQL of either side.
    fBuilder = std::make_shared<TQivQueryBuilder>(i_metadata, i_metaTable);
    // One root node serves the full tree, the design and the layouts read from XML, so rows on
    // either side refer to the same table nodes.
    fCurrentRootNode = fBuilder->GetRootNode();
    QIV_ASSERT(fCurrentRootNode);
    fQueryInspector1->LoadSearchTreeLayout(TQivSearchTreeLayout::CreateFullSearchTree(fCurrentRootNode));
    // The table's own fields at once; the related tables opened as needed.
    cxSourceInspector->collapseAll();

    // The design reads the pick lists of its fields, so that preset values of lookups survive.
    auto dest = std::make_shared<TQivQueryInspector>(GetDBServices());
    dest->SetInspector(cxDestInspector);
    fQueryInspectorEdit = dest;
    fDesign = std::make_unique<TQivSearchTreeLayoutDesign>(cxDestInspector, GetDBServices());

    // This comes last because it shows the current row at once, and reading that row's XML needs
    // both the root node and the design's inspector.
    LoadLayoutsDataSet();
    FocusCurrentRow();
    UpdateActions();
}

QivRef<IQivDBServices> TfrmSearchTreeLayoutEditor::GetDBServices() const
{
    // Before Connect there is no metadata, and asking for the services fails here. Posts and
    // deletions are committed on this same session.
    QIV_ASSERT(fMetadata);
    return fMetadata->GetDBServices();
}

void TfrmSearchTreeLayoutEditor::LoadLayoutsDataSet()
{
    // The grid and the callback are detached from the old dataset before it is destroyed below.
    cxGrid1->SetDataSet(nullptr);
    if (TOracleDataSet* old = DataSet())
        old->AfterScroll = nullptr;
    // Destroys the old datasets before the new ones are made; the assignment alone would build the
    // new kit while the old one still existed.
    fLayouts.reset();
    fLayouts = std::make_unique<TQivDatasetKit>(nullptr, QList<TQivDatasetDecl>{QivSearchTreeLayouts(fSearchTrees, fCurrentMetaTable->ID())});
    TOracleDataSet* ds = fLayouts->DataSets().constFirst();
    // Rows are fetched as they are needed, so RecordCount may be lower than the number of rows in
    // the table. UpdateActions therefore looks at AllFetched as well.
    ds->QueryAllRecords = false;
    GetDBServices()->AssignConnectionToAll(fLayouts.get());
    {
        const IQivWait wait = QivWaitManager()->Wait();
        fLayouts->Open();
    }
    // Set after opening, so the first row is shown by the direct call below. Later moves arrive
    // here, except while fShowingRow is set, as it is during Refresh.
    ds->AfterScroll = [this](TOracleDataSet*) {
        if (!fShowingRow)
            ShowCurrentRow();
    };
    cxGrid1->SetDataSet(ds);
    ShowCurrentRow();
}

QString TfrmSearchTreeLayoutEditor::LayoutName() const
{
    // Used in questions to the user, so it always gives a readable text: with no dataset, no field
    // or an empty name it falls back to a fixed one.
    TOracleDataSet* ds = DataSet();
    TOracleField* name = ds && ds->Active() ? ds->FindField(kNameField) : nullptr;
    const QString text = name ? name->AsString() : QString();
    return text.isEmpty() ? QStringLiteral("(uten navn)") : text;
}

void TfrmSearchTreeLayoutEditor::ShowRowFields()
{
    // Marks the controls as being filled from the row, so that FieldEdited does not write the same
    // values back into the dataset.
    TFlagScope showing(fShowingRow);
    TOracleDataSet* ds = DataSet();
    // A row being inserted counts as a row whatever its record number is; otherwise RecNo below
    // zero means there is no current row.
    const bool hasRow = ds && ds->Active() && (ds->State() == dsInsert || ds->RecNo() >= 0);
    auto text = [&](const QString& i_field) {
        TOracleField* f = hasRow ? ds->FindField(i_field) : nullptr;
        return f ? f->AsString() : QString();
    };
    edtNavn->setText(text(kNameField));
    edtBeskrivelse->setText(text(kDescriptionField));
    QString content = text(kContentField);
    // The memo hands its text back with plain line feeds. Without this step a stored text with CR
    // LF would never equal it in the comparison below.
    content.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // Setting the text again would lose the cursor position and the undo history, so it is done
    // only when the content differs.
    if (Memo1->toPlainText() != content)
        Memo1->setPlainText(content);
    edtNavn->setEnabled(hasRow);
    edtBeskrivelse->setEnabled(hasRow);
    Memo1->setReadOnly(!hasRow);
}

void TfrmSearchTreeLayoutEditor::ShowCurrentRow()
{
    // The fields come first: LoadFromXML reads the XML from Memo1, not from the dataset, so the
    // memo must already hold the text of the new row.
    ShowRowFields();
    UpdateActions();
    // While the design is being written, the design is the source; loading here would replace it
    // with the older text. Before Connect has made the inspector there is no design to fill.
    if (fInsideWriteAsXML || !fQueryInspectorEdit)
        return;
    try {
        LoadFromXML();
    } catch (const EAbort&) {
        // A silent abort goes on to the caller without a message.
        throw;
    } catch (const Exception& e) {
        // A text the reader refuses is shown to the user; the design stays empty, and the text
        // is kept as it is until the user stores something else.
        fQueryInspectorEdit->LoadSearchTreeLayout(NewLayout());
        // The empty design becomes the baseline. Were it seen as a change, the next save would
        // write an empty layout over the text that could not be read.
        MarkDesignStored();
        QivError(e.Message());
    }
}

void TfrmSearchTreeLayoutEditor::UpdateActions()
{
    TOracleDataSet* ds = DataSet();
    const bool active = ds && ds->Active();
    // Called after nearly every command, since the enabled buttons and the state text are derived
    // afresh from the dataset and not kept up step by step.
    const bool editing = active && (ds->State() == dsEdit || ds->State() == dsInsert);
    const bool hasRow = active && ds->RecNo() >= 0;
    const int rec = active ? ds->RecNo() : -1;
    actFirst->setEnabled(active && rec > 0);
    actPrior->setEnabled(active && rec > 0);
    // The last row fetched is the last row only when everything has been fetched. With 20 rows
    // read and the record number at 19, Next stays enabled as long as more rows may come.
    actNext->setEnabled(active && hasRow && (rec < ds->RecordCount() - 1 || !ds->AllFetched()));
    actLast->setEnabled(active && hasRow && (rec < ds->RecordCount() - 1 || !ds->AllFetched()));
    actInsert->setEnabled(active);
    actDelete->setEnabled(active && (hasRow || ds->State() == dsInsert));
    actEdit->setEnabled(active && hasRow && !editing);
    // Also enabled outside edit state, because a change in the design does not touch the dataset;
    // SaveRow finds out whether there is something to store.
    actPost->setEnabled(editing || (active && fQueryInspectorEdit && hasRow));
    actCancel->setEnabled(editing);
    actRefresh->setEnabled(active);
    // A new row stands in the grid only once it is posted: no other row is marked meanwhile.
    if (active && ds->State() == dsInsert)
        cxGrid1->View()->selectionModel()->clearSelection();
    lblState->setText(!active || !editing ? QString()
                      : ds->State() == dsInsert ? QStringLiteral("Nytt - ikke lagret")
                      : ds->Modified()          ? QStringLiteral("Endret - ikke lagret")
                                                : QString());
    // The design exists only after Connect, and the buttons that work on it follow that.
    const bool designing = fDesign != nullptr;
    for (QPushButton* b : {btnLoadFromXML, btnWriteAsXML, btnAddTopLevelNode, btnAddSubGroupNode, btnRenameNode,
                           btnRemoveNode})
        b->setEnabled(designing);
}

QivRef<IQivSearchTreeLayout> TfrmSearchTreeLayoutEditor::NewLayout() const
{
    // An empty layout on the table's tree. It serves as the target for reading XML, as the target
    // for saving the design, and as the blank design after unreadable text.
    QIV_ASSERT(fMetadata);
    auto layout = std::make_shared<TQivSearchTreeLayout>(fMetadata);
    layout->SetRootNode(fCurrentRootNode);
    return layout;
}

void TfrmSearchTreeLayoutEditor::LoadFromXML()
{
    QIV_ASSERT(fMetadata);
    QIV_ASSERT(fQueryInspectorEdit);
    QivRef<IQivSearchTreeLayout> layout = NewLayout();
    // Reads the text in the memo, so typed but unsaved XML counts too. The layout is filled before
    // the inspector is touched: if the text is refused, the exception leaves the design on screen
    // as it was.
    layout->LoadFromXML(fCurrentRootNode, Memo1->toPlainText());
    fQueryInspectorEdit->LoadSearchTreeLayout(layout);
    cxDestInspector->expandAll();
    MarkDesignStored();
}

QString TfrmSearchTreeLayoutEditor::DesignXML()
{
    // Saves the design into a fresh layout each time, so nothing from an earlier save can remain
    // in the result. It throws when a value in the design cannot be read.
    QivRef<IQivSearchTreeLayout> layout = NewLayout();
    fQueryInspectorEdit->SaveToSearchTreeLayout(layout);
    return layout->GetXML();
}

void TfrmSearchTreeLayoutEditor::MarkDesignStored()
{
    try {
        // The baseline is the design written out again and not the stored text. XML that differs
        // only in its formatting would otherwise look like a change the user had made.
        fStoredDesignXML = DesignXML();
    } catch (const Exception&) {
        fStoredDesignXML.clear();
    }
}

// Writes out the whole design and compares it with the baseline, so undoing a change by hand makes
// the design count as unmodified again.
bool TfrmSearchTreeLayoutEditor::DesignModified()
{
    if (!fQueryInspectorEdit)
        return false;
    try {
        return DesignXML() != fStoredDesignXML;
    } catch (const Exception&) {
        // A value that cannot be read is a change too.
        return true;
    }
}

bool TfrmSearchTreeLayoutEditor::RowModified() const
{
    TOracleDataSet* ds = DataSet();
    // Covers only the dataset's own fields, including typed XML; changes in the design are
    // reported by DesignModified.
    return ds && ds->Active() && (ds->State() == dsEdit || ds->State() == dsInsert) && ds->Modified();
}

void TfrmSearchTreeLayoutEditor::WriteAsXML()
{
    QIV_ASSERT(fQueryInspectorEdit);
    TOracleDataSet* ds = DataSet();
    QIV_ASSERT(ds);
    // Until this returns, ShowCurrentRow stops before loading, so a scroll event raised by the
    // dataset cannot rebuild the design from the old text.
    TFlagScope inside(fInsideWriteAsXML);
    // Made before the dataset is put into edit state, so a value that cannot be read fails while
    // the row is still untouched.
    const QString xml = DesignXML();
    // A row already being edited or inserted takes the text directly. In browse state there must
    // be a current row, which is then opened for editing.
    if (ds->State() == dsBrowse) {
        if (ds->RecNo() < 0)
            throw Exception(fSearchTrees ? QStringLiteral("Det finnes ikke noe søkeoppsett å skrive søketreet inn i. "
                                                          "Lag et nytt søkeoppsett først.")
                                         : QStringLiteral("Det finnes ikke noe oppsett å skrive søketreet inn i. "
                                                          "Lag et nytt oppsett først."));
        ds->Edit();
    }
    ds->FieldByName(kContentField)->SetAsString(xml);
    // Brings the memo into line with the field just set; the flag in there keeps that from
    // counting as typing.
    ShowRowFields();
    // The design now equals the text in the row, so it is no longer modified. The row still is
    // until it is posted, and RowModified takes over the warning.
    fStoredDesignXML = xml;
    UpdateActions();
}

void TfrmSearchTreeLayoutEditor::AddTopLevelNode()
{
    QIV_ASSERT(fDesign);
    QString name = QStringLiteral("name1");
    // When the question is cancelled the method returns before anything is added, so the design
    // stays as it was. The sub-group and rename commands do the same.
    if (!QivInteraction().InputText(QStringLiteral("gruppe-navn"), QStringLiteral("navn"), name, false))
        return;
    cxDestInspector->FocusRow(fDesign->AddTopLevelGroup(name));
}

void TfrmSearchTreeLayoutEditor::AddSubGroupNode()
{
    QIV_ASSERT(fDesign);
    // The focused row is checked before the name is asked for, so the user does not type a name
    // that cannot be used. Guarded shows the error.
    TQivVerticalGridRow* focused = cxDestInspector->FocusedRow();
    if (!focused)
        throw Exception(kNoNodeSelected);
    QString name = QStringLiteral("name1");
    if (!QivInteraction().InputText(QStringLiteral("gruppe-navn"), QStringLiteral("navn"), name, false))
        return;
    cxDestInspector->FocusRow(fDesign->AddSubGroup(focused, name));
}

void TfrmSearchTreeLayoutEditor::RenameNode()
{
    TQivVerticalGridRow* focused = cxDestInspector->FocusedRow();
    if (!focused)
        throw Exception(kNoNodeSelected);
    QString name = QIV_GetInspectorRowCaption(focused);
    if (!QivInteraction().InputText(QStringLiteral("Nytt navn"), QStringLiteral("Nytt navn"), name, false))
        return;
    QIV_SetInspectorRowCaption(focused, name);
}

void TfrmSearchTreeLayoutEditor::RemoveNode()
{
    QIV_ASSERT(fDesign);
    TQivVerticalGridRow* focused = cxDestInspector->FocusedRow();
    if (!focused)
        throw Exception(kNoNodeSelected);
    fDesign->Remove(focused);
}

QString TfrmSearchTreeLayoutEditor::FullTreeSQL()
{
    QIV_ASSERT(fBuilder);
    // The builder is shared with DesignedTreeSQL, so the constraints of this side have to be built
    // right before the SQL is read.
    fQueryInspector1->BuildConstraints(fBuilder);
    const QString sql = fBuilder->GetSQL();
    DebugWindow()->Print(sql);
    return sql;
}

QString TfrmSearchTreeLayoutEditor::DesignedTreeSQL()
{
    QIV_ASSERT(fBuilder && fQueryInspectorEdit);
    fQueryInspectorEdit->BuildConstraints(fBuilder);
    const QString sql = fBuilder->GetSQL();
    DebugWindow()->Print(sql);
    return sql;
}

// ---------------------------------------------------------------------------------------------
// The navigator

bool TfrmSearchTreeLayoutEditor::Guarded(const std::function<void()>& i_work)
{
    // Runs a command and turns its failure into false. A silent abort gives false without a
    // message, another Exception is shown first; callers such as ConfirmLeaveRow use the result to
    // stay where they are. The actions are updated before the message, so the buttons behind it
    // already match the dataset.
    try {
        i_work();
    } catch (const EAbort&) {
        UpdateActions();
        return false;
    } catch (const Exception& e) {
        UpdateActions();
        QivError(e.Message());
        return false;
    }
    UpdateActions();
    return true;
}

void TfrmSearchTreeLayoutEditor::SaveRow()
{
    TOracleDataSet* ds = DataSet();
    QIV_ASSERT(ds);
    // The design goes into the row first. That also opens a row in browse state for editing, which
    // is why a change made only in the design reaches the post below.
    if (fQueryInspectorEdit && DesignModified())
        WriteAsXML();
    // With neither the design nor the row changed the dataset is still browsing, and nothing is
    // posted or committed.
    if (ds->State() == dsEdit || ds->State() == dsInsert) {
        ds->Post();
        // Every post is committed at once.
        GetDBServices()->Commit();
    }
    ShowRowFields();
}

bool TfrmSearchTreeLayoutEditor::ConfirmLeaveRow(const QString& i_question)
{
    TOracleDataSet* ds = DataSet();
    if (!ds || !ds->Active())
        return true;
    // Kept in a variable, because each call writes out the whole design.
    const bool design = DesignModified();
    // A new row nobody wrote anything into goes without a question.
    if (!design && ds->State() == dsInsert && !ds->Modified()) {
        ds->Cancel();
        return true;
    }
    if (!design && !RowModified())
        return true;
    const QString what = fSearchTrees ? QStringLiteral("Søkeoppsettet") : QStringLiteral("Oppsettet");
    const QString text = what + QStringLiteral(" \"") + LayoutName() +
                         QStringLiteral("\" har endringer som ikke er lagret.\n\n") +
                         (i_question.isEmpty() ? QStringLiteral("Vil du lagre endringene?") : i_question);
    // The result is the position in the button list: 0 for Yes, 1 for No. Cancel falls to the
    // default and keeps the user on the row.
    switch (QivMessageBox(text, mtConfirmation, {QivButton::Yes, QivButton::No, QivButton::Cancel}, 0, 2)) {
    // A failed save gives false, so the row is not left while its changes are still unsaved.
    case 0: return Guarded([this] { SaveRow(); });
    case 1:
        // Cancel drops the changes of the row only. Showing the row again rebuilds the design from
        // the stored text and drops those of the design as well; otherwise the next question would
        // still find it modified.
        ds->Cancel();
        ShowCurrentRow();
        return true;
    default: return false;
    }
}

void TfrmSearchTreeLayoutEditor::FocusCurrentRow()
{
    // Brings the grid to the dataset's row after a command. The record number is used directly as
    // the row number of the grid's model.
    TOracleDataSet* ds = DataSet();
    if (!ds || !ds->Active() || ds->RecNo() < 0)
        return;
    QTreeView* view = cxGrid1->View();
    const QModelIndex index = view->model()->index(ds->RecNo(), 0);
    // The index is set only when the row differs, which spares the grid a needless change of
    // current row and keeps the current column.
    if (index.isValid() && view->currentIndex().row() != index.row())
        view->setCurrentIndex(index);
}

bool TfrmSearchTreeLayoutEditor::First()
{
    // The pattern of First, Prior, Next and Last: ask about unsaved work, move under Guarded, then
    // align the grid. The new row is shown by the scroll callback. The grid is aligned after a
    // failure too, so it matches wherever the dataset then stands.
    if (!DataSet() || !ConfirmLeaveRow())
        return false;
    const bool ok = Guarded([this] { DataSet()->First(); });
    FocusCurrentRow();
    return ok;
}

bool TfrmSearchTreeLayoutEditor::Prior()
{
    if (!DataSet() || !ConfirmLeaveRow())
        return false;
    const bool ok = Guarded([this] { DataSet()->Prior(); });
    FocusCurrentRow();
    return ok;
}

bool TfrmSearchTreeLayoutEditor::Next()
{
    if (!DataSet() || !ConfirmLeaveRow())
        return false;
    const bool ok = Guarded([this] { DataSet()->Next(); });
    FocusCurrentRow();
    return ok;
}

bool TfrmSearchTreeLayoutEditor::Last()
{
    if (!DataSet() || !ConfirmLeaveRow())
        return false;
    const bool ok = Guarded([this] { DataSet()->Last(); });
    FocusCurrentRow();
    return ok;
}

bool TfrmSearchTreeLayoutEditor::Insert()
{
    if (!DataSet() || !ConfirmLeaveRow())
        return false;
    return Guarded([this] {
        DataSet()->Insert();
        // Called directly, so the fields and the design take on the new row here and do not depend
        // on a scroll event.
        ShowCurrentRow();
        edtNavn->setFocus();
    });
}

void TfrmSearchTreeLayoutEditor::Delete()
{
    TOracleDataSet* ds = DataSet();
    if (!ds || !ds->Active())
        return;
    // A row being inserted was never stored, so cancelling it is enough: no question is asked and
    // nothing is committed.
    if (ds->State() == dsInsert) {
        Guarded([&] {
            ds->Cancel();
            ShowCurrentRow();
        });
        return;
    }
    if (ds->RecNo() < 0)
        return;
    const QString what = fSearchTrees ? QStringLiteral("søkeoppsettet") : QStringLiteral("oppsettet");
    if (!QivAskYesNo(QStringLiteral("Vil du slette ") + what + QStringLiteral(" \"") + LayoutName() + QStringLiteral("\"?")))
        return;
    Guarded([&] {
        ds->Delete();
        // Committed at once, like a post. The row shown next is whichever one the dataset stands
        // on after the deletion.
        GetDBServices()->Commit();
        ShowCurrentRow();
    });
    FocusCurrentRow();
}

void TfrmSearchTreeLayoutEditor::Edit()
{
    if (DataSet())
        Guarded([this] { DataSet()->Edit(); });
}

void TfrmSearchTreeLayoutEditor::Post()
{
    if (DataSet())
        Guarded([this] { SaveRow(); });
    FocusCurrentRow();
}

void TfrmSearchTreeLayoutEditor::Cancel()
{
    TOracleDataSet* ds = DataSet();
    if (!ds || !ds->Active())
        return;
    // Only changes in the design raise the question; changes in the name, the description or the
    // XML text alone are dropped without one.
    if (DesignModified() &&
        !QivAskYesNo(QStringLiteral("Vil du forkaste endringene i søketreet og i ") +
                     (fSearchTrees ? QStringLiteral("søkeoppsettet?") : QStringLiteral("oppsettet?"))))
        return;
    Guarded([&] {
        ds->Cancel();
        // Rebuilds the design from the text the row holds after the cancel, which is what undoes
        // the changes made in the design.
        ShowCurrentRow();
    });
    FocusCurrentRow();
}

bool TfrmSearchTreeLayoutEditor::Refresh()
{
    if (!DataSet() || !ConfirmLeaveRow())
        return false;
    const bool ok = Guarded([this] {
        // Keeps the scroll callback quiet while the rows are read again, so the design is not
        // reloaded for a row passed on the way.
        TFlagScope showing(fShowingRow);
        DataSet()->Refresh();
    });
    // Makes up for the callback held back above. It runs after the flag has been released and also
    // when the refresh failed, so the controls match the row the dataset ended on.
    Guarded([this] { ShowCurrentRow(); });
    FocusCurrentRow();
    return ok;
}

// Carries typed text into the dataset as it is typed. Running it through Guarded also refreshes
// the buttons and the state text after each change.
void TfrmSearchTreeLayoutEditor::FieldEdited(const QString& i_fieldName, const QString& i_text)
{
    if (fShowingRow)
        return;
    TOracleDataSet* ds = DataSet();
    // Without a current row there is nothing to write into. A row being inserted is let through
    // even if it has no record number yet.
    if (!ds || !ds->Active() || (ds->State() == dsBrowse && ds->RecNo() < 0))
        return;
    Guarded([&] { ds->FieldByName(i_fieldName)->SetAsString(i_text); });
}

// ---------------------------------------------------------------------------------------------
// Events

bool TfrmSearchTreeLayoutEditor::HandleDrop(QObject* i_target, QEvent* i_event)
{
    // The enter and move events of a drag derive from QDropEvent in Qt, so the cast holds for each
    // of the three types eventFilter passes on.
    auto* drag = static_cast<QDropEvent*>(i_event);
    TQivVerticalGridRow* dragged = TQivVerticalGridRowMimeData::RowOf(drag->mimeData());
    const bool onPanel = i_target == pnlAddRootLevelField;
    // Null over the panel, and also where no row lies under the mouse in the design; both lead to
    // the top level.
    TQivVerticalGridRow* target =
        onPanel ? nullptr : cxDestInspector->RowAt(drag->position().toPoint());
    // The panel takes rows of the full search tree only; the design rows of either grid.
    bool accept = fDesign && dragged &&
                  (dragged->Grid() == cxSourceInspector || (!onPanel && dragged->Grid() == cxDestInspector)) &&
                  fDesign->CanDrop(dragged, target);
    // Enter and move only answer whether a drop would be taken, by the same test; the design
    // changes on the drop itself. A failure there turns the answer into a refusal.
    if (i_event->type() == QEvent::Drop && accept) {
        TQivVerticalGridRow* placed = nullptr;
        accept = Guarded([&] {
            placed = onPanel ? fDesign->DropAtTopLevel(dragged) : fDesign->Drop(dragged, target);
        }) && placed;
        if (placed)
            cxDestInspector->setCurrentIndex(cxDestInspector->Model()->IndexOf(placed, 0));
    }
    if (accept) {
        // Nothing is taken from where the row came from: a move is done here.
        drag->setDropAction(Qt::CopyAction);
        drag->accept();
    } else {
        drag->ignore();
    }
    // The event ends here whether accepted or not, so the grid's own drop handling never acts on
    // the same row a second time.
    return true;
}

bool TfrmSearchTreeLayoutEditor::eventFilter(QObject* watched, QEvent* event)
{
    // Events of the controls come while they are being made.
    if (!cxDestInspector || !pnlAddRootLevelField || !cxGrid1)
        return QWidget::eventFilter(watched, event);
    const QEvent::Type type = event->type();
    if ((watched == cxDestInspector->viewport() || watched == pnlAddRootLevelField) &&
        (type == QEvent::DragEnter || type == QEvent::DragMove || type == QEvent::Drop))
        return HandleDrop(watched, event);
    // Leaving the current layout by the grid asks first when it holds changes not stored.
    if (watched == cxGrid1->View()->viewport() &&
        (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick)) {
        TOracleDataSet* ds = DataSet();
        QTreeView* view = cxGrid1->View();
        const QModelIndex index = view->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
        // A click on the current row leaves nothing and asks nothing. While a row is being
        // inserted any valid row counts as leaving, whatever the record number says.
        if (ds && index.isValid() && (index.row() != ds->RecNo() || ds->State() == dsInsert)) {
            // Counted before the question, because answering Yes may store a new row; a higher
            // count afterwards is how that is noticed.
            const int rows = ds->RecordCount();
            if (!ConfirmLeaveRow())
                return true;
            // The grid showed the new row while it was typed, so the row clicked keeps its place
            // when that row is stored: the click goes to the row it was meant for.
            if (ds->RecordCount() > rows) {
                // The index is made again from its row and column, since a model index must not be
                // kept across changes of the model. The press is then swallowed, as its work is
                // done.
                view->setCurrentIndex(view->model()->index(index.row(), index.column()));
                return true;
            }
        }
    }
    // The keyboard's counterpart of the click above. When the user stays, the key is swallowed;
    // otherwise it goes on and the view moves as usual.
    if (watched == cxGrid1->View() && type == QEvent::KeyPress &&
        IsNavigationKey(static_cast<QKeyEvent*>(event)->key()) && !ConfirmLeaveRow())
        return true;
    return QWidget::eventFilter(watched, event);
}

void TfrmSearchTreeLayoutEditor::closeEvent(QCloseEvent* event)
{
    // False means that the user chose to stay or that saving failed; in both cases the window
    // remains open with the changes in it.
    if (!ConfirmLeaveRow(QStringLiteral("Vil du lagre endringene før vinduet lukkes?"))) {
        event->ignore();
        return;
    }
    event->accept();
    QWidget::closeEvent(event);
}

// =============================================================================================
// The entries

TfrmSearchTreeLayoutEditor* TfrmSearchTreeLayoutEditor::ShowSearchLayouts(const QivRef<IQIVMetaData>& i_metadata,
                                                                         TQivMetaData_Table* i_metaTable)
{
    auto* form = new TfrmSearchTreeLayoutEditor(nullptr);
    try {
        form->Connect(i_metadata, i_metaTable, true);
    } catch (...) {
        // The form has no parent and has not been shown yet, so nobody else would delete it when
        // Connect fails.
        delete form;
        throw;
    }
    QivShowAsMdiChild(form, QSize(1200, 760));
    return form;
}

bool TQivSearchTreeLayoutEditorRequest::ShowForm()
{
    QIV_ASSERT(Form != nullptr);
    QivShowModalWindow(Form);
    // There is no OK or Cancel to report: the editor stores its own changes, so having been shown
    // counts as success.
    return true;
}

void EditSearchTreeLayouts(TQivMetaData_Table* i_metaTable, bool i_searchTrees)
{
    QIV_ASSERT(i_metaTable);
    QIV_ASSERT(i_metaTable->MetaData());
    // The form deletes itself when closed, so a plain pointer could be left dangling. The QPointer
    // becomes null then, and the deletes below do nothing for a form already gone.
    QPointer<TfrmSearchTreeLayoutEditor> form = new TfrmSearchTreeLayoutEditor(nullptr);
    form->setAttribute(Qt::WA_DeleteOnClose);
    form->setWindowFlag(Qt::Window);
    form->setWindowModality(Qt::ApplicationModal);
    try {
        // Done before the form is shown, so a failure to load the layouts reaches the caller and
        // no empty window appears.
        form->Connect(i_metaTable->MetaData()->SelfRef<IQIVMetaData>(), i_metaTable, i_searchTrees);
        form->resize(1200, 760);
        TQivSearchTreeLayoutEditorRequest request(form);
        QivInteraction().ExecuteForm(request);
    } catch (...) {
        delete form.data();
        throw;
    }
    // A window closed, or left open, goes now.
    delete form.data();
}
