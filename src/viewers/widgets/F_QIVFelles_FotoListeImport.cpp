/*
 * Shows a sheet in a grid, runs its import as a task and lets the user keep or drop the result.
 * The form moves one way, from BeforeDatabaseUpdate to AfterDatabaseUpdate: LastInnIBasen starts
 * the run and waits, VisRad shows progress meanwhile, and Avslutt fills in messages and counters.
 * Everything written goes through one cloned session, which ends in either OkKlikket's Commit or
 * Forkast's Rollback. fAvsluttet records that this has happened, so that the destructor does not
 * roll back a second time.
 */
#include "viewers/widgets/F_QIVFelles_FotoListeImport.h"

#include "basis/QIV_Interaction.h"
#include "basis/widgets/QIV_TaskWindow.h"

#include <QAbstractTableModel>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// The sheet as it was read: row 0 the headers.
class TArkModell : public QAbstractTableModel {
public:
    // The sheet is kept by reference, not copied, so it must stay in place for as long as a view
    // reads from the model.
    TArkModell(const TFotolisteArk& AArk, QObject* AParent) : QAbstractTableModel(AParent), fArk(AArk) {}
    int rowCount(const QModelIndex& AParent = QModelIndex()) const override
    {
        // The table is flat, so a valid parent has no children; a negative count from the sheet is
        // shown as no rows.
        return AParent.isValid() ? 0 : qMax(0, fArk.DataRader());
    }
    int columnCount(const QModelIndex& AParent = QModelIndex()) const override { return AParent.isValid() ? 0 : fArk.Kolonner(); }
    QVariant data(const QModelIndex& AIndex, int ARole) const override
    {
        if (ARole != Qt::DisplayRole || !AIndex.isValid())
            return QVariant();
        // View row 0 is sheet row 1, since the headers take sheet row 0. value() gives an empty
        // cell where a row is shorter than the header row.
        return fArk.Rader().value(AIndex.row() + 1).value(AIndex.column());
    }
    QVariant headerData(int ASection, Qt::Orientation AOrientation, int ARole) const override
    {
        if (ARole != Qt::DisplayRole)
            return QVariant();
        if (AOrientation == Qt::Horizontal)
            return fArk.Rader().value(0).value(ASection);
        return ASection + 1;
    }

private:
    const TFotolisteArk& fArk;
};

// Changes only the Base role, the background a line edit paints, in a copy of its own palette, so
// its other colours stay as they were.
void Farge(QLineEdit* ABoks, const QColor& AFarge)
{
    QPalette p = ABoks->palette();
    p.setColor(QPalette::Base, AFarge);
    ABoks->setPalette(p);
}

} // namespace

TfrmFotoListeImport::TfrmFotoListeImport(TFotolisteArk AArk, const QivRef<IQivDBServices>& ADBServices,
                                         int APersonUniversID, int AFotokortTabellID, QWidget* AParent)
    : QDialog(AParent), fArk(std::move(AArk)), fPersonUniversID(APersonUniversID), fFotokortTabellID(AFotokortTabellID)
{
    QIV_ASSERT(ADBServices != nullptr);
    // A session of its own: "Ok (lagre)" commits the import alone, and "Avbryt (ikke lagre)" undoes
    // the import alone.
    fDBServices = ADBServices->Clone();
    QIV_ASSERT(fDBServices != nullptr);
    setWindowTitle(QStringLiteral("FotoListeImport"));
    resize(900, 600);
    // The package is a child of the form and is deleted by the base class after the members, so
    // fKjoring, which is given a reference to it, goes first. It needs its connection before the
    // run can use it.
    fPakke = new TFotolisteImport(this);
    fDBServices->AssignConnectionTo(fPakke);
    fKjoring = std::make_unique<TFotolisteImportKjoring>(fArk, *fPakke, fPersonUniversID, fFotokortTabellID);

    auto* hoved = new QVBoxLayout(this);
    pgcSider = new QTabWidget(this);
    grdData = new QTableView(pgcSider);
    grdData->setModel(new TArkModell(fArk, grdData));
    grdData->setSelectionMode(QAbstractItemView::ContiguousSelection);
    grdData->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    grdData->resizeColumnsToContents();
    pgcSider->addTab(grdData, QStringLiteral("Data"));
    memMeldinger = new QPlainTextEdit(pgcSider);
    memMeldinger->setReadOnly(true);
    memMeldinger->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    pgcSider->addTab(memMeldinger, QStringLiteral("Meldinger"));
    hoved->addWidget(pgcSider, 1);

    auto* bunn = new QHBoxLayout();
    auto* fremdrift = new QVBoxLayout();
    lblFremdrift = new QLabel(this);
    pbFremdrift = new QProgressBar(this);
    lblFremdrift->hide();
    pbFremdrift->hide();
    fremdrift->addWidget(lblFremdrift);
    fremdrift->addWidget(pbFremdrift);
    bunn->addLayout(fremdrift, 1);
    auto* tellere = fTellere = new QFormLayout();
    const auto teller = [&](const QString& ALedetekst) {
        auto* boks = new QLineEdit(this);
        boks->setReadOnly(true);
        boks->setMaximumWidth(90);
        boks->setAutoFillBackground(true);
        tellere->addRow(ALedetekst, boks);
        return boks;
    };
    txtEndret = teller(QStringLiteral("Antall poster endret"));
    txtProblemer = teller(QStringLiteral("Antall problemer"));
    txtHint = teller(QStringLiteral("Antall hint"));
    bunn->addLayout(tellere);
    auto* knapper = new QVBoxLayout();
    btnLastInn = new QPushButton(QStringLiteral("Last inn i basen"), this);
    btnOk = new QPushButton(QStringLiteral("Ok (lagre)"), this);
    btnAvbryt = new QPushButton(QStringLiteral("Avbryt"), this);
    knapper->addWidget(btnLastInn);
    knapper->addWidget(btnOk);
    knapper->addWidget(btnAvbryt);
    bunn->addLayout(knapper);
    hoved->addLayout(bunn);

    connect(btnLastInn, &QPushButton::clicked, this, [this] { QivRunCommand([this] { LastInnIBasen(); }); });
    connect(btnOk, &QPushButton::clicked, this, [this] { QivRunCommand([this] { OkKlikket(); }); });
    connect(btnAvbryt, &QPushButton::clicked, this, [this] { reject(); });
    pgcSider->setCurrentIndex(0);
    // Comes last because it touches the buttons and the counter rows, which must exist by now.
    SettTilstand(TSkjemaTilstand::BeforeDatabaseUpdate);
}

TfrmFotoListeImport::~TfrmFotoListeImport()
{
    // Not stored: nothing of the import is kept, whichever way the window went.
    try {
        // Does nothing after a Commit or an earlier Rollback. An exception must not leave a
        // destructor, as that would end the program.
        Forkast();
    } catch (...) {
        // the session goes with the window; the server undoes what it did not commit
    }
}

bool TfrmFotoListeImport::ExecuteModal(const QString& AFilnavn, const QivRef<IQivDBServices>& ADBServices,
                                       int APersonUniversID, int AFotokortTabellID)
{
    // The workbook is read while the arguments are evaluated, so a file that cannot be read fails
    // before the form and its session exist.
    TfrmFotoListeImport form(TFotolisteArk::LesFil(AFilnavn), ADBServices, APersonUniversID, AFotokortTabellID);
    TQivDialogRequest<TfrmFotoListeImport> request(&form);
    return QivInteraction().ExecuteForm(request);
}

// Switches the form between its two stages. Loading is possible once per form: nothing goes back
// to BeforeDatabaseUpdate, and a new attempt needs a new form.
void TfrmFotoListeImport::SettTilstand(TSkjemaTilstand ATilstand)
{
    fTilstand = ATilstand;
    const bool etter = ATilstand == TSkjemaTilstand::AfterDatabaseUpdate;
    btnLastInn->setEnabled(!etter);
    btnOk->setVisible(etter);
    btnAvbryt->setText(etter ? QStringLiteral("Avbryt (ikke lagre)") : QStringLiteral("Avbryt"));
    for (QLineEdit* boks : {txtEndret, txtProblemer, txtHint})
        fTellere->setRowVisible(boks, etter);
}

void TfrmFotoListeImport::LastInnIBasen()
{
    // The window stays alive during the wait further down, so this can be called again in the
    // middle of a run; the flag stops a second run on the same session.
    if (fUnderOpplasting || fTilstand != TSkjemaTilstand::BeforeDatabaseUpdate)
        return;
    fUnderOpplasting = true;
    lblFremdrift->setText(QString());
    lblFremdrift->show();
    pbFremdrift->setRange(0, qMax(0, fArk.DataRader()));
    pbFremdrift->setValue(0);
    pbFremdrift->show();
    for (QLineEdit* boks : {txtEndret, txtProblemer, txtHint})
        boks->setText(QStringLiteral("0"));
    Farge(txtHint, palette().color(QPalette::Window));
    Farge(txtProblemer, palette().color(QPalette::Window));
    memMeldinger->clear();
    btnLastInn->setEnabled(false);

    auto* vindu = new TQivTaskWindow(windowTitle(), QStringLiteral("Fotolista lastes inn i basen"));
    // Kept so that AvbrytKlikket can reach the task. A QPointer becomes null by itself if the task
    // window is deleted first.
    fVindu = vindu;
    vindu->SetCloseWhenDone(true);
    // A plain pointer is enough here because this method does not return, and the form does not
    // go, until WaitForEnd is done.
    TFotolisteImportKjoring* kjoring = fKjoring.get();
    const QPointer<TfrmFotoListeImport> self(this);
    vindu->Start([kjoring, self](TQivTaskContext& ctx) {
        // The callback borrows ctx, which lives as long as the task body that calls Kjoer. The row
        // number is posted instead of calling VisRad directly from the run, and the form is
        // checked when the posted call is carried out.
        kjoring->Kjoer(ctx, [&ctx, self](int ARad) {
            ctx.Post([self, ARad] {
                if (self)
                    self->VisRad(ARad);
            });
        });
    });
    // A failure of the run itself is shown by the task window. The window's own "Avbryt" stops
    // the run as the task window's stop does.
    vindu->WaitForEnd(btnAvbryt);
    // Reached after a stopped run as well, so the user sees the counts so far and decides whether
    // to store or drop the rows already sent.
    Avslutt();
}

void TfrmFotoListeImport::VisRad(int ARad)
{
    // A posted row number can arrive after Avslutt has hidden the progress bar; it is then
    // dropped. During a run, row 3 of 120 reads "3 av 120".
    if (!fUnderOpplasting)
        return;
    lblFremdrift->setText(QString::number(ARad) + QStringLiteral(" av ") + QString::number(fArk.DataRader()));
    pbFremdrift->setValue(ARad);
}

void TfrmFotoListeImport::Avslutt()
{
    // Cleared first, so that late calls to VisRad and the next press of "Avbryt" see the run as
    // over.
    fUnderOpplasting = false;
    fVindu = nullptr;
    lblFremdrift->hide();
    pbFremdrift->hide();
    SettTilstand(TSkjemaTilstand::AfterDatabaseUpdate);
    memMeldinger->setPlainText(fKjoring->Meldinger().join(QLatin1Char('\n')));
    txtEndret->setText(QString::number(fKjoring->Endret()));
    txtHint->setText(QString::number(fKjoring->Hint()));
    txtProblemer->setText(QString::number(fKjoring->Problemer()));
    if (fKjoring->Hint() > 0)
        Farge(txtHint, Qt::yellow);
    if (fKjoring->Problemer() > 0)
        Farge(txtProblemer, Qt::red);
    pgcSider->setCurrentWidget(memMeldinger);
}

void TfrmFotoListeImport::AvbrytKlikket()
{
    // The button has two meanings. During a run it only asks the task to stop, with no Rollback
    // while rows may still be on their way; the next press throws the import away and closes.
    if (fUnderOpplasting) {
        if (fVindu)
            fVindu->Task().Cancel(); // the run ends before the next row
        return;
    }
    Forkast();
    // Called on the base class by name, since the form's own reject() leads back to this method.
    QDialog::reject();
}

void TfrmFotoListeImport::Forkast()
{
    if (fAvsluttet)
        return;
    // Set before the call, so a Rollback that throws is not repeated by the destructor.
    fAvsluttet = true;
    fDBServices->Rollback();
}

void TfrmFotoListeImport::reject()
{
    // Escape or the window's close is "Avbryt (ikke lagre)": while the rows are sent it stops the
    // run and the window stays; afterwards the import is thrown away.
    QivRunCommand([this] { AvbrytKlikket(); });
}

void TfrmFotoListeImport::OkKlikket()
{
    // The order matters: if Commit throws, fAvsluttet stays false and the window stays open, so
    // the import can still be rolled back.
    fDBServices->Commit();
    fAvsluttet = true;
    accept();
}
