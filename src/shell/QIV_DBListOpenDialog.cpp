#include "shell/QIV_DBListOpenDialog.h"

#include "basis/QIV_Basis.h"
#include "basis/QIV_ImageList.h"
#include "meta/QIV_MetaController.h"
#include "platform/oracle/OracleError.h"
#include "platform/oracle/OracleQuery.h"
#include "platform/oracle/OracleSession.h"
#include "basis/QIV_InteractionDialogs.h"
#include "shell/QIV_ShowMessage.h"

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

#include <QSet>

// ---------------------------------------------------------------------------------------------
// The window

namespace {

// Shared by every dialog of the run.
int gLastDirId = 0;
QRect gLastGeometry;

enum TListTypeChoice { ltcAll = -2, ltcSeparator = -3, ltcKnown = -4, ltcMulti = 0 };

QLabel* BuddyLabel(const QString& ACaption, QWidget* ABuddy)
{
    auto* label = new QLabel(ACaption);
    label->setBuddy(ABuddy);
    label->setFixedWidth(60);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return label;
}

} // namespace

TQivDBListOpenForm::TQivDBListOpenForm(TQivDBListOpenDialog* ADialog)
    : QDialog(nullptr, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), FDialog(ADialog)
{
    setObjectName(QStringLiteral("QivDBListOpenForm"));
    setWindowTitle(QStringLiteral("Opne"));
    setSizeGripEnabled(true);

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
    showStyle(false);
    connect(ListBtn, &QToolButton::clicked, this, [showStyle] { showStyle(false); });
    connect(DetailBtn, &QToolButton::clicked, this, [showStyle] { showStyle(true); });
    connect(Path, &QComboBox::activated, this, [this](int i) { FDialog->PathChanged(i); });
    connect(UpBtn, &QToolButton::clicked, this, [this] { FDialog->UpClicked(); });
    connect(Content, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) { FDialog->ItemSelected(item); });
    connect(Content, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) { FDialog->ItemDoubleClicked(item); });
    connect(ListType, &QComboBox::activated, this, [this] { FDialog->ListTypeChanged(); });
    connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

void TQivDBListOpenForm::done(int AResult)
{
    if (AResult == QDialog::Accepted && !FDialog->CanCloseWithOk())
        return;
    QDialog::done(AResult);
}

bool TQivDBListOpenRequest::ShowForm()
{
    QivStandAboveWindowsOnTop(Dialog->Form());
    return Dialog->Form()->exec() == QDialog::Accepted;
}

// ---------------------------------------------------------------------------------------------
// The dialog

TQivDBListOpenDialog::TQivDBListOpenDialog(QObject* AOwner)
    : QObject(AOwner), FQuery(std::make_unique<TOracleQuery>())
{
    FForm = new TQivDBListOpenForm(this);
}

TQivDBListOpenDialog::~TQivDBListOpenDialog()
{
    // The items and the lists they keep go before the queries.
    delete FForm;
}

int TQivDBListOpenDialog::RememberedDirId()
{
    return gLastDirId;
}

void TQivDBListOpenDialog::SetRememberedDirId(int AValue)
{
    gLastDirId = AValue;
}

void TQivDBListOpenDialog::SetSession(TOracleSession* AValue)
{
    FSession = AValue;
    SetActive(AValue != nullptr);
}

void TQivDBListOpenDialog::SetMetaController(TQIV_MetaController* AValue)
{
    FMetaController = AValue;
    SetActive(AValue != nullptr);
}

void TQivDBListOpenDialog::SetTitle(const QString& AValue)
{
    FTitle = AValue;
    FForm->setWindowTitle(AValue);
}

void TQivDBListOpenDialog::SetTableId(int ATableId)
{
    FTableId = ATableId;
    SetActive(false);
    SetActive(true);
}

void TQivDBListOpenDialog::SetActive(bool AValue)
{
    FForm->Path->clear();
    FForm->Content->clear();
    FQuery->SetSession(FSession);
    FActive = false;
    if (AValue && FSession && FMetaController && FSession->Connected() && FMetaController->Active()) {
        FActive = true;
        FillListTypes();
    }
}

void TQivDBListOpenDialog::FillListTypes()
{
    QComboBox* box = FForm->ListType;
    box->clear();
    box->addItem(QStringLiteral("Alle lister"), int(ltcAll));
    box->addItem(QStringLiteral("Kjende listetypar"), int(ltcKnown));
    box->addItem(QStringLiteral("-----------"), int(ltcSeparator));
    box->addItem(QStringLiteral("Multiliste"), int(ltcMulti));
    box->setCurrentIndex(0);
    FKnownIds.clear();
    QStringList known;
    if (const QivRef<IQIVMetaData> metaData = FMetaController->MetaData()) {
        for (int i = 0; i < metaData->GetTableCount(); ++i) {
            TQivMetaData_Table* table = metaData->GetTable(i);
            if (table->TableType() != ttStandard)
                continue;
            box->addItem(table->DisplayName(), table->ID());
            FKnownIds << table->ID();
            known << QString::number(table->ID());
        }
    }
    FKnownListTypes = known.join(QLatin1Char(','));
}

void TQivDBListOpenDialog::SetDirId(int AValue)
{
    if (!FActive)
        return;
    FDirId = AValue;
    QComboBox* path = FForm->Path;
    path->clear();
    TOracleQuery q;
    q.SetSession(FSession);
    q.SetSQL(QStringLiteral("begin select namn, forelder_id into :name, :parent_id from lister__katalog "
                            "where katalog_id = :directory_id; end;"));
    q.DeclareVariable(QStringLiteral("DIRECTORY_ID"), otInteger);
    q.DeclareVariable(QStringLiteral("PARENT_ID"), otInteger);
    q.DeclareVariable(QStringLiteral("NAME"), otString);
    int id = AValue;
    // A ring of parents in old data ends the walk.
    QSet<int> seen;
    try {
        while (id != 0 && !seen.contains(id)) {
            seen.insert(id);
            q.SetVariable(QStringLiteral("DIRECTORY_ID"), id);
            q.Execute();
            path->insertItem(0, q.GetVariable(QStringLiteral("NAME")).toString(), id);
            id = int(TOracleQuery::VariantToInteger(q.GetVariable(QStringLiteral("PARENT_ID"))));
        }
    } catch (const EOracleError& e) {
        if (e.ErrorCode() != 100 && e.ErrorCode() != 1403)
            throw;
    }
    path->insertItem(0, QStringLiteral("Lister"), 0);
    path->setCurrentIndex(path->count() - 1);
    LoadContent();
}

QStringList TQivDBListOpenDialog::PathNames() const
{
    QStringList names;
    for (int i = 0; i < FForm->Path->count(); ++i)
        names << FForm->Path->itemText(i);
    return names;
}

QString TQivDBListOpenDialog::BuildListQuery() const
{
    QString sql = QStringLiteral("select liste_id, katalog_id, namn, usr, gruppe_id, modus, tabell_id, sporring, kommentar "
                                 "from lister__liste where katalog_id = :directory_id");
    const int choice = FForm->ListType->currentIndex() >= 0 ? FForm->ListType->currentData().toInt() : int(ltcAll);
    // Lists of several tables have no table, or table 0.
    const QString multi = QStringLiteral("tabell_id is null or tabell_id = 0");
    if (choice == ltcMulti) {
        sql += QStringLiteral(" and (") + multi + QStringLiteral(") ");
    } else if (choice == ltcKnown) {
        QStringList binds;
        for (int i = 0; i < FKnownIds.size(); ++i)
            binds << QStringLiteral(":known_%1").arg(i + 1);
        sql += binds.isEmpty() ? QStringLiteral(" and (") + multi + QStringLiteral(")")
                               : QStringLiteral(" and (tabell_id in (") + binds.join(QStringLiteral(", ")) +
                                     QStringLiteral(") or ") + multi + QStringLiteral(")");
    } else if (choice > 0) {
        sql += QStringLiteral(" and tabell_id = :table_id");
    }
    return sql;
}

void TQivDBListOpenDialog::BindListFilter(TOracleQuery* AQuery) const
{
    const int choice = FForm->ListType->currentIndex() >= 0 ? FForm->ListType->currentData().toInt() : int(ltcAll);
    if (choice == ltcKnown) {
        for (int i = 0; i < FKnownIds.size(); ++i) {
            const QString name = QStringLiteral("known_%1").arg(i + 1);
            AQuery->DeclareVariable(name, otInteger);
            AQuery->SetVariable(name, FKnownIds.at(i));
        }
    } else if (choice > 0) {
        AQuery->DeclareVariable(QStringLiteral("table_id"), otInteger);
        AQuery->SetVariable(QStringLiteral("table_id"), choice);
    }
}

void TQivDBListOpenDialog::LoadContent()
{
    QTreeWidget* view = FForm->Content;
    const int index = FForm->Path->currentIndex();
    const int dirId = index >= 0 ? FForm->Path->itemData(index).toInt() : FDirId;
    TImageList* images = FMetaController ? FMetaController->SmallImages() : nullptr;
    view->setUpdatesEnabled(false);
    FLoading = true;
    view->clear();
    FList = nullptr;
    FLoading = false;
    // Directories.
    try {
        FQuery->Clear();
        FQuery->SetSQL(QStringLiteral("select katalog_id, namn from lister__katalog where forelder_id = :directory_id "
                                      "and katalog_id <> forelder_id"));
        FQuery->DeclareVariable(QStringLiteral("directory_id"), otInteger);
        FQuery->SetVariable(QStringLiteral("directory_id"), dirId);
        for (FQuery->Execute(); !FQuery->Eof(); FQuery->Next()) {
            auto* item = new TQivDBViewItem;
            item->SetDirectory(std::make_unique<TQivDBDirectory>(FSession, nullptr, int(FQuery->FieldAsInteger(0))));
            item->setText(0, item->Directory()->Name());
            item->setData(0, Qt::UserRole, 0);
            if (images && images->Count() > 1)
                item->setIcon(0, images->Icon(1));
            view->addTopLevelItem(item);
        }
    } catch (const EOracleError& e) {
        QivShowMessage(e.Message(), mtError);
    }
    // Lists.
    try {
        FQuery->Clear();
        FQuery->SetSQL(BuildListQuery());
        FQuery->DeclareVariable(QStringLiteral("directory_id"), otInteger);
        FQuery->SetVariable(QStringLiteral("directory_id"), dirId);
        BindListFilter(FQuery.get());
        for (FQuery->Execute(); !FQuery->Eof(); FQuery->Next()) {
            auto list = TQivDBList::Create(FSession, FMetaController);
            IQivDBListInternal* internal = list.get();
            internal->SetInitializing(true);
            try {
                const auto integer = [this](const char* c) { return int(FQuery->FieldAsInteger(QLatin1String(c))); };
                const auto text = [this](const char* c) { return FQuery->FieldAsString(QLatin1String(c)); };
                internal->SetListId(integer("LISTE_ID"));
                internal->SetDirId(integer("KATALOG_ID"));
                internal->SetName(text("NAMN"));
                internal->SetOwner(text("USR"));
                internal->SetGroupId(integer("GRUPPE_ID"));
                internal->SetProtMode(integer("MODUS"));
                internal->SetTableId(integer("TABELL_ID"));
                internal->SetQueryText(text("SPORRING"));
                internal->SetComment(text("KOMMENTAR"));
                internal->SetWriteable(QivListCallBoolean(FSession, QStringLiteral("liste_skrivbar"), integer("LISTE_ID")));
                auto* item = new TQivDBViewItem;
                view->addTopLevelItem(item);
                internal->SetListItem(item);
                internal->SetTreeNode(nullptr);
            } catch (...) {
                internal->SetInitializing(false);
                throw;
            }
            internal->SetInitializing(false);
        }
    } catch (const EOracleError& e) {
        QivShowMessage(e.Message(), mtError);
    }
    view->setUpdatesEnabled(true);
}

void TQivDBListOpenDialog::PathChanged(int AIndex)
{
    QComboBox* path = FForm->Path;
    if (AIndex < 0)
        return;
    const int id = path->itemData(AIndex).toInt();
    while (path->count() > AIndex + 1)
        path->removeItem(path->count() - 1);
    SetDirId(id);
}

void TQivDBListOpenDialog::UpClicked()
{
    QComboBox* path = FForm->Path;
    const int index = qMax(0, path->currentIndex() - 1);
    if (path->count() == 0)
        return;
    PathChanged(index);
}

void TQivDBListOpenDialog::ItemSelected(QTreeWidgetItem* AItem)
{
    if (FLoading)
        return;
    auto* item = dynamic_cast<TQivDBViewItem*>(AItem);
    if (item && item->Keeper()) {
        FList = item->Keeper()->ListInterface();
        FForm->ListName->setText(FList->GetName());
    }
}

void TQivDBListOpenDialog::ItemDoubleClicked(QTreeWidgetItem* AItem)
{
    auto* item = dynamic_cast<TQivDBViewItem*>(AItem);
    if (!item || FForm->Content->selectedItems().size() != 1)
        return;
    if (TQivDBDirectory* dir = item->Directory()) {
        const int id = dir->DirId();
        // The item (and the directory) go with the reload.
        SetDirId(id);
    } else if (item->Keeper()) {
        FList = item->Keeper()->ListInterface();
        FForm->ListName->setText(FList->GetName());
        FForm->accept();
    }
}

void TQivDBListOpenDialog::ListTypeChanged()
{
    LoadContent();
}

void TQivDBListOpenDialog::Remember()
{
    gLastDirId = FDirId;
    gLastGeometry = FForm->geometry();
}

bool TQivDBListOpenDialog::CanCloseWithOk()
{
    bool allow = false;
    if (FList) {
        const QString typed = FForm->ListName->text();
        if (typed == FList->GetName()) {
            allow = true;
        } else {
            QTreeWidget* view = FForm->Content;
            for (int i = 0; i < view->topLevelItemCount() && !allow; ++i) {
                auto* item = dynamic_cast<TQivDBViewItem*>(view->topLevelItem(i));
                if (item && item->Keeper() && item->Keeper()->ListInterface()->GetName() == typed) {
                    FList = item->Keeper()->ListInterface();
                    if (auto internal = std::dynamic_pointer_cast<IQivDBListInternal>(FList))
                        FDirId = internal->GetDirId();
                    allow = true;
                }
            }
            if (!allow)
                QivShowMessage(QivUnknownListText, mtInformation);
        }
    }
    Remember();
    return allow;
}

bool TQivDBListOpenDialog::Execute()
{
    if (!FActive)
        SetActive(true);
    if (!FActive)
        throw Exception(QivDialogNotActiveText);
    SetDirId(gLastDirId);
    if (gLastGeometry.width() > 0 && gLastGeometry.height() > 0)
        FForm->setGeometry(gLastGeometry);
    FList = nullptr;
    FForm->ListName->clear();
    TQivDBListOpenRequest request(this);
    const bool ok = QivInteraction().ExecuteForm(request);
    if (!ok)
        Remember();
    return ok && FList != nullptr;
}
