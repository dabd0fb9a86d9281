#pragma once
// "Velg relasjon": the relation that media group units dropped on an object get. The rules of
// the list and its check box are TQivMediagruppeRelasjonValg's; the dialog shows them and passes
// the user's clicks on. It answers TQivMediagruppeRelasjonRequest.
#include "media/QIV_MediaFrames.h"

#include <QDialog>
#include <memory>

class QCheckBox;
class QPushButton;
class QTreeWidget;

class TfrmMediagruppeRelasjonDialog : public QDialog {
    Q_OBJECT
public:
    TfrmMediagruppeRelasjonDialog(QWidget* AParent, std::shared_ptr<TQivMediagruppeRelasjonValg> AValg);
    // The id stored with the selected row, 0 without a selection.
    int MediagruppeRelasjonID() const { return fValg->MediagruppeRelasjonID(); }

    QCheckBox* chkVisAlle = nullptr;
    QTreeWidget* ListView = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnAvbryt = nullptr;

private:
    void VisListe();
    std::shared_ptr<TQivMediagruppeRelasjonValg> fValg;
    bool fFyller = false;
};
