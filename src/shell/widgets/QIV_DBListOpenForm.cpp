/*
 * Builds and runs the window in which the user picks a list to open. A request carrying the dialog
 * object reaches the function registered at the end, which runs the form modally. The state lives
 * in the dialog object: the form forwards user input by direct calls, and the dialog answers with
 * signals that make the form read the state again. Rows and dialog items are paired in two hashes
 * that must change together. OK, cancel and a choice made by the dialog itself all end in done,
 * which can refuse to close.
 */
#include "shell/widgets/QIV_DBListOpenForm.h"

#include "basis/QIV_ImageList.h"
#include "basis/widgets/QIV_InteractionDialogs.h"
#include "meta/QIV_MetaController.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

// ---------------------------------------------------------------------------------------------
// The window

namespace {

QLabel* BuddyLabel(const QString& ACaption, QWidget* ABuddy)
{
    auto* label = new QLabel(ACaption);
    label->setBuddy(ABuddy);
    label->setFixedWidth(60);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return label;
}

} // namespace

TQivDBListOpenForm::TQivDBListOpenForm(TQivDBListOpenDialog* ADialog, QWidget* AParent)
    : QDialog(AParent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), FDialog(ADialog)
{
    setObjectName(QStringLiteral("QivDBListOpenForm"));
    setWindowTitle(ADialog->Title().isEmpty() ? QStringLiteral("Opne") : ADialog->Title());
    setSizeGripEnabled(true);

    // The widgets from here on are made without a parent; installing the layouts below gives them
    // to the form, which deletes them with itself.
    Path = new QComboBox;
    Path->setObjectName(QStringLiteral("Path"));
    Path->setMinimumWidth(180);
    PathLabel = BuddyLabel(QStringLiteral("Sjå &i:"), Path);
    QStyle* style = QApplication::style();
    const auto button = [style](const char* name, QStyle::StandardPixmap picture, const QString& tip) {
        auto* b = new QToolButton;
        b->setObjectName(QLatin1String(name));
        b->setIcon(style->standardIcon(picture));
        b->setToolTip(tip);
        b->setAutoRaise(true);
        return b;
    };
    UpBtn = button("UpBtn", QStyle::SP_FileDialogToParent, QStringLiteral("Opp eitt nivå"));
    NewBtn = button("NewBtn", QStyle::SP_FileDialogNewFolder, QStringLiteral("Ny katalog"));
    ListBtn = button("ListBtn", QStyle::SP_FileDialogListView, QStringLiteral("Liste"));
    DetailBtn = button("DetailBtn", QStyle::SP_FileDialogDetailedView, QStringLiteral("Detaljar"));
    for (QToolButton* b : {ListBtn, DetailBtn})
        b->setCheckable(true);
    auto* styles = new QButtonGroup(this);
    styles->setExclusive(true);
    styles->addButton(ListBtn);
    styles->addButton(DetailBtn);
    ListBtn->setChecked(true);

    Content = new QTreeWidget;
    Content->setObjectName(QStringLiteral("Content"));
    Content->setColumnCount(3);
    Content->setHeaderLabels({QStringLiteral("Namn"), QStringLiteral("Type"), QStringLiteral("Kommentar")});
    Content->setRootIsDecorated(false);
    Content->setSelectionMode(QAbstractItemView::SingleSelection);
    Content->setMinimumHeight(120);

    ListName = new QLineEdit;
    ListName->setObjectName(QStringLiteral("ListName"));
    ListNameLabel = BuddyLabel(QStringLiteral("Liste&namn:"), ListName);
    ListType = new QComboBox;
    ListType->setObjectName(QStringLiteral("ListType"));
    ListTypeLabel = BuddyLabel(QStringLiteral("Liste&type:"), ListType);
    OkBtn = new QPushButton(QStringLiteral("&Opne"));
    OkBtn->setObjectName(QStringLiteral("OkBtn"));
    OkBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("&Avbryt"));
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    StatusBar = new QStatusBar;
    StatusBar->setSizeGripEnabled(false);

    auto* top = new QHBoxLayout;
    top->addWidget(PathLabel);
    top->addWidget(Path, 1);
    top->addSpacing(10);
    top->addWidget(UpBtn);
    top->addWidget(NewBtn);
    top->addWidget(ListBtn);
    top->addWidget(DetailBtn);
    auto* bottom = new QGridLayout;
    bottom->addWidget(ListNameLabel, 0, 0);
    bottom->addWidget(ListName, 0, 1);
    bottom->addWidget(OkBtn, 0, 2);
    bottom->addWidget(ListTypeLabel, 1, 0);
    bottom->addWidget(ListType, 1, 1);
    bottom->addWidget(CancelBtn, 1, 2);
    bottom->setColumnStretch(1, 1);
    bottom->setHorizontalSpacing(10);
    bottom->setVerticalSpacing(5);
    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(10, 10, 10, 0);
    main->setSpacing(5);
    main->addLayout(top);
    main->addWidget(Content, 1);
    main->addLayout(bottom);
    main->addWidget(StatusBar);
    setMinimumSize(minimumSizeHint());
    resize(400, 350);

    // List style shows the names only; details show the columns.
    const auto showStyle = [this](bool ADetails) {
        Content->setHeaderHidden(!ADetails);
        Content->setColumnHidden(1, !ADetails);
        Content->setColumnHidden(2, !ADetails);
    };
    // Checking ListBtn above sends no clicked signal, so the first style has to be applied by
    // hand.
    showStyle(false);
    connect(ListBtn, &QToolButton::clicked, this, [showStyle] { showStyle(false); });
    connect(DetailBtn, &QToolButton::clicked, this, [showStyle] { showStyle(true); });
    // Qt sends activated for the user's choices only. ShowPath and ShowListTypes can therefore
    // clear and refill their boxes without calling back into the dialog.
    connect(Path, &QComboBox::activated, this, [this](int i) { FDialog->PathChanged(i); });
    connect(UpBtn, &QToolButton::clicked, this, [this] { FDialog->UpClicked(); });
    // When no row is current the row is null, and the dialog is told of a null item.
    connect(Content, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) { FDialog->ItemSelected(ItemOf(item)); });
    connect(Content, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        if (Content->selectedItems().size() == 1)
            FDialog->ItemDoubleClicked(ItemOf(item));
    });
    connect(ListType, &QComboBox::activated, this, [this](int i) { FDialog->ListTypeChanged(i); });
    // Unlike activated, textChanged also fires when ShowListName sets the text; the dialog then
    // just gets back the name it gave.
    connect(ListName, &QLineEdit::textChanged, this, [this](const QString& text) { FDialog->SetListName(text); });
    connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    connect(FDialog, &TQivDBListOpenDialog::PathShown, this, &TQivDBListOpenForm::ShowPath);
    connect(FDialog, &TQivDBListOpenDialog::ListTypesShown, this, &TQivDBListOpenForm::ShowListTypes);
    connect(FDialog, &TQivDBListOpenDialog::ListNameShown, this, &TQivDBListOpenForm::ShowListName);
    connect(FDialog, &TQivDBListOpenDialog::ContentClearing, this, &TQivDBListOpenForm::ClearContent);
    connect(FDialog, &TQivDBListOpenDialog::ContentShown, this, &TQivDBListOpenForm::ShowContent);
    connect(FDialog, &TQivDBListOpenDialog::ListChosen, this, &QDialog::accept);
    // Signals sent before the connections above were made never reached the form, so each part is
    // shown once here.
    ShowPath();
    ShowListTypes();
    ShowContent();
    ShowListName();
    // A rectangle without width or height means that nothing is remembered, and the 400 by 350
    // size set above stays.
    if (const QRect geometry = TQivDBListOpenDialog::RememberedGeometry(); geometry.width() > 0 && geometry.height() > 0)
        setGeometry(geometry);
}

// The callbacks on the dialog's items hold this form, and the items can outlive it. They must be
// taken off here, while FRows and Content still exist.
TQivDBListOpenForm::~TQivDBListOpenForm()
{
    ClearContent();
}

// Accept and reject both arrive here, so this is the one place that decides about closing. The
// geometry is stored before the check and is thus remembered even when the close is refused. If
// CanCloseWithOk answers false, the base method is not called and the modal loop goes on.
void TQivDBListOpenForm::done(int AResult)
{
    TQivDBListOpenDialog::SetRememberedGeometry(geometry());
    if (AResult == QDialog::Accepted && !FDialog->CanCloseWithOk())
        return;
    QDialog::done(AResult);
}

// Gives null for a null row and for a row that is no longer in FItems.
TQivDBViewItem* TQivDBListOpenForm::ItemOf(QTreeWidgetItem* ARow) const
{
    return FItems.value(ARow);
}

// The rows keep the order of the dialog's path list, so the index handed to PathChanged is a place
// in that list.
void TQivDBListOpenForm::ShowPath()
{
    Path->clear();
    for (const TQivDBListPathEntry& entry : FDialog->Path())
        Path->addItem(entry.Name, entry.DirId);
    Path->setCurrentIndex(FDialog->PathIndex());
}

void TQivDBListOpenForm::ShowListTypes()
{
    ListType->clear();
    for (const TQivDBListTypeChoice& choice : FDialog->ListTypes())
        ListType->addItem(choice.Caption, choice.Choice);
    ListType->setCurrentIndex(FDialog->ListTypeIndex());
}

// The comparison ends the round trip of a keystroke: textChanged calls SetListName, and if the
// dialog answers with ListNameShown the texts are equal already. Setting the text again would
// throw the cursor to the end while the user types.
void TQivDBListOpenForm::ShowListName()
{
    if (ListName->text() != FDialog->ListName())
        ListName->setText(FDialog->ListName());
}

void TQivDBListOpenForm::ClearContent()
{
    // The dialog's items are about to go: the rows let go of them first.
    for (TQivDBViewItem* item : FRows.keys()) {
        item->OnChanged = nullptr;
        item->OnDestroyed = nullptr;
    }
    // The hashes are emptied before the rows are deleted, so a signal from the view during the
    // clearing finds no item for its row.
    FItems.clear();
    FRows.clear();
    Content->clear();
}

void TQivDBListOpenForm::ShowContent()
{
    ClearContent();
    TQivDBViewItem* content = FDialog->Content();
    Content->setUpdatesEnabled(false);
    for (int i = 0; i < content->ChildCount(); ++i) {
        TQivDBViewItem* item = content->Child(i);
        auto* row = new QTreeWidgetItem;
        Content->addTopLevelItem(row);
        FItems.insert(row, item);
        FRows.insert(item, row);
        ShowItem(item, row);
        // The callbacks look the row up at the time of the call instead of holding it, so a row
        // that has gone is simply not found.
        item->OnChanged = [this](TQivDBViewItem* AItem) {
            if (QTreeWidgetItem* shown = FRows.value(AItem))
                ShowItem(AItem, shown);
        };
        // Both hash entries go before the row does. Deleting the row can make another one current,
        // and the signal for that must not lead to the item being destroyed.
        item->OnDestroyed = [this](TQivDBViewItem* AItem) {
            if (QTreeWidgetItem* shown = FRows.take(AItem)) {
                FItems.remove(shown);
                delete shown;
            }
        };
    }
    Content->setUpdatesEnabled(true);
}

// Hidden columns are filled too, so changing to the detailed style needs no refill. An icon is set
// only for an index the image list has: with 5 images 4 is the last one, and 5 or -1 sets none.
void TQivDBListOpenForm::ShowItem(TQivDBViewItem* AItem, QTreeWidgetItem* ARow) const
{
    for (int column = 0; column < Content->columnCount(); ++column)
        ARow->setText(column, AItem->Text(column));
    const int image = AItem->ImageIndex();
    ARow->setData(0, Qt::UserRole, image);
    TImageList* images = FDialog->MetaController() ? FDialog->MetaController()->SmallImages() : nullptr;
    if (images && image >= 0 && image < images->Count())
        ARow->setIcon(0, images->Icon(image));
}

namespace {

// The registration happens while static objects are initialised. The form lives for one request,
// and the answer is true only when done has let an accept through.
const bool gFormRegistered = QivRegisterForm<TQivDBListOpenRequest>([](TQivDBListOpenRequest& ARequest) {
    TQivDBListOpenForm form(ARequest.Dialog);
    QivStandAboveWindowsOnTop(&form);
    return form.exec() == QDialog::Accepted;
});

} // namespace
