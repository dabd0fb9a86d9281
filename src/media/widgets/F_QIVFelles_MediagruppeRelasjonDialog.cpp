/*
 * Lets the user pick one row from a list of relations kept in a choice object that the dialog
 * shares with its caller. A registration made during static initialization ties the request to the
 * dialog. The user's row changes go straight into the shared object, so the result is there before
 * the dialog closes. A click on the check box changes the object first, and the list is then
 * filled again from it.
 */
#include "media/widgets/F_QIVFelles_MediagruppeRelasjonDialog.h"

#include "ui_F_QIVFelles_MediagruppeRelasjonDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTreeWidget>

namespace {

const bool registered = QivRegisterForm<TQivMediagruppeRelasjonRequest>([](TQivMediagruppeRelasjonRequest& ARequest) {
    TfrmMediagruppeRelasjonDialog dialog(QApplication::activeWindow(), ARequest.Valg);
    return QivExecDialog(&dialog);
});

} // namespace

TfrmMediagruppeRelasjonDialog::TfrmMediagruppeRelasjonDialog(QWidget* AParent,
                                                             std::shared_ptr<TQivMediagruppeRelasjonValg> AValg)
    : QDialog(AParent), fValg(std::move(AValg))
{
    QIV_ASSERT(fValg != nullptr);
    Ui::frmMediagruppeRelasjonDialog ui;
    ui.setupUi(this);
    chkVisAlle = ui.chkVisAlle;
    ListView = ui.ListView;
    btnOK = ui.btnOK;
    btnAvbryt = ui.btnAvbryt;
    ListView->header()->resizeSection(0, 150);
    ListView->header()->setStretchLastSection(true);
    connect(chkVisAlle, &QCheckBox::clicked, this, [this](bool AChecked) {
        fValg->KlikkVisAlle(AChecked);
        VisListe();
    });
    connect(ListView, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* AItem) {
        // Row changes made by VisListe itself are ignored: emptying the list could otherwise store
        // -1 and lose the selection that is about to be restored.
        if (!fFyller)
            fValg->Velg(AItem ? ListView->indexOfTopLevelItem(AItem) : -1);
    });
    connect(ListView, &QTreeWidget::itemDoubleClicked, this, [this] { accept(); });
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnAvbryt, &QPushButton::clicked, this, [this] {
        fValg->Velg(-1);
        reject();
    });
    VisListe();
}

void TfrmMediagruppeRelasjonDialog::VisListe()
{
    fFyller = true;
    const QSignalBlocker blocker(chkVisAlle);
    chkVisAlle->setChecked(fValg->VisAlle());
    ListView->clear();
    for (const auto& rad : fValg->Rader()) {
        auto* item = new QTreeWidgetItem(ListView, {rad.Navn, rad.Beskrivelse});
        item->setData(0, Qt::UserRole, rad.ID);
    }
    // A negative index means that no row is chosen. Items were added in the order of Rader(), so
    // the index fits both.
    if (fValg->Valgt() >= 0)
        ListView->setCurrentItem(ListView->topLevelItem(fValg->Valgt()));
    fFyller = false;
}
