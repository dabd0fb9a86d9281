/*
 * Shows stored program versions in one grid and the packages of the chosen version in another,
 * with commands to register the running program and to delete a version. Build creates a
 * TQivVersionControlData and ties both grids to its models; refreshing, registering and deleting
 * are passed on to that object. Moving to another row in the upper grid selects that version in
 * the data object, and after a refresh the first row is chosen. Errors from registering and
 * deleting are shown as messages, except EAbort, which ends the command silently.
 */
#include "shell/widgets/QIVF_FDynamicVersionControl.h"

#include "basis/QIV_Basis.h"
#include "basis/QIV_Interaction.h"
#include "basis/QIV_UserText.h"
#include "platform/oracle/OracleDataSet.h"
#include "platform/oracle/OracleSession.h"
#include "shell/QIV_ShowMessage.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QShortcut>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// The editor of a text column keeps to the column's length.
class TLengthDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* AParent, const QStyleOptionViewItem& AOption, const QModelIndex& AIndex) const override
    {
        // The base class picks the editor for the type of the cell. Only a line edit over a
        // TQivVersionGridModel gets a length limit; any other editor is returned as it came.
        QWidget* editor = QStyledItemDelegate::createEditor(AParent, AOption, AIndex);
        auto* model = qobject_cast<const TQivVersionGridModel*>(AIndex.model());
        if (auto* line = qobject_cast<QLineEdit*>(editor); line && model)
            line->setMaxLength(model->Column(AIndex.column()).EditLength);
        return editor;
    }
};

} // namespace

// ---------------------------------------------------------------------------------------------

TVersionControlDlg::TVersionControlDlg(QWidget* AOwner) : QDialog(AOwner)
{
    // Throws at once, so a dialog without a version control cannot come into being.
    throw EAssertionFailed(QStringLiteral("Versjonskontroll initialisert med feil constructor"));
}

TVersionControlDlg::TVersionControlDlg(QWidget* AOwner, TQivModuleVersionControl* AModuleVersionController)
    : QDialog(AOwner), fController(AModuleVersionController)
{
    QIV_ASSERT(AModuleVersionController != nullptr);
    // Build comes first: Refresh works through fData, which Build creates.
    Build();
    Refresh();
}

TVersionControlDlg::~TVersionControlDlg() = default;

void TVersionControlDlg::Build()
{
    setWindowTitle(QStringLiteral("Applikasjonsvedlikahald"));
    setObjectName(QStringLiteral("VersionControlDlg"));
    resize(560, 420);
    // A child of the dialog and freed with it. Versions and Packages point into this object and
    // are not owned by the dialog.
    fData = new TQivVersionControlData(fController, this);
    Versions = fData->Versions;
    Packages = fData->Packages;

    auto* layout = new QVBoxLayout(this);
    Pages = new QTabWidget(this);
    auto* page = new QWidget(Pages);
    auto* pageLayout = new QVBoxLayout(page);
    Grid = new QTableView(page);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->setModel(fData->VersionsModel);
    Grid->setItemDelegate(new TLengthDelegate(Grid));
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // A single click only moves to a row; editing starts with a double click, the platform's edit
    // key or plain typing.
    Grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                          QAbstractItemView::AnyKeyPressed);
    Grid->verticalHeader()->hide();
    Grid->horizontalHeader()->setStretchLastSection(true);
    Grid->setColumnWidth(0, 180);
    Grid->setColumnWidth(1, 160);
    auto* detailLabel = new QLabel(QStringLiteral("Pakkar i denne versjonen:"), page);
    DetailGrid = new QTableView(page);
    DetailGrid->setObjectName(QStringLiteral("DetailGrid"));
    DetailGrid->setModel(fData->PackagesModel);
    DetailGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DetailGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    DetailGrid->verticalHeader()->hide();
    DetailGrid->horizontalHeader()->setStretchLastSection(true);
    DetailGrid->setColumnWidth(0, 180);
    DetailGrid->setColumnWidth(1, 160);
    pageLayout->addWidget(Grid, 3);
    pageLayout->addWidget(detailLabel);
    pageLayout->addWidget(DetailGrid, 2);
    Pages->addTab(page, QStringLiteral("Applikasjon"));
    layout->addWidget(Pages);

    auto* buttons = new QHBoxLayout();
    ButtonRegister = new QPushButton(QStringLiteral("Registrer &applikasjon"), this);
    ButtonRefresh = new QPushButton(QStringLiteral("&Frisk opp"), this);
    ButtonOK = new QPushButton(QStringLiteral("OK"), this);
    ButtonOK->setDefault(true);
    buttons->addWidget(ButtonRegister);
    buttons->addWidget(ButtonRefresh);
    buttons->addStretch(1);
    buttons->addWidget(ButtonOK);
    layout->addLayout(buttons);

    connect(ButtonRegister, &QPushButton::clicked, this, [this] {
        // Caught here so that the user reads the wording of QivUserText; an exception let through
        // would reach the application object, which shows the bare message.
        try {
            RegisterApplicationClick();
        } catch (const EAbort&) {
        } catch (const std::exception& e) {
            QivShowMessage(QivUserText(e), mtError);
        }
    });
    // With no versions there is nothing to select. Otherwise, when this moves the current row, the
    // connection below passes the row on to SelectVersion.
    connect(fData, &TQivVersionControlData::Refreshed, this, [this] {
        if (Versions->RecordCount() > 0)
            Grid->selectRow(0);
    });
    connect(ButtonRefresh, &QPushButton::clicked, this, [this] { Refresh(); });
    connect(ButtonOK, &QPushButton::clicked, this, &QDialog::accept);
    // The selection model exists only since setModel above. Another setModel on the grid would
    // bring a new one, and this connection would no longer hear of row changes.
    connect(Grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& ACurrent) {
        if (ACurrent.isValid())
            fData->SelectVersion(ACurrent.row());
    });
    // Ctrl+Delete works only while the upper grid itself has the focus, so not from the package
    // grid nor while a cell is being edited.
    auto* del = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Delete), Grid, nullptr, nullptr, Qt::WidgetShortcut);
    connect(del, &QShortcut::activated, this, [this] {
        try {
            DeleteCurrentVersion();
        } catch (const EAbort&) {
        } catch (const std::exception& e) {
            QivShowMessage(QivUserText(e), mtError);
        }
    });
}

void TVersionControlDlg::Refresh()
{
    fData->Refresh();
}

bool TVersionControlDlg::Execute()
{
    // The dialog object may be kept and shown again, so the data is read anew at each opening.
    Refresh();
    // Centred over the window of the parent: with that centre at 960,540 and a dialog of 560 by
    // 420, the corner lands at 680,330. Without a parent the place is left to the window system.
    if (QWidget* main = parentWidget() ? parentWidget()->window() : nullptr)
        move(main->frameGeometry().center() - QPoint(width() / 2, height() / 2));
    TQivDialogRequest<TVersionControlDlg> request(this);
    return QivInteraction().ExecuteForm(request);
}

void TVersionControlDlg::RegisterApplicationClick()
{
    fData->RegisterApplication();
}

void TVersionControlDlg::DeleteCurrentVersion()
{
    fData->DeleteCurrentVersion();
}
