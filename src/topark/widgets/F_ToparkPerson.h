#pragma once
// "Ny person": name, address and position of a new legal person, and whether it is an
// organisation or institution (three states: grayed leaves it open).
#include "topark/U_ToparkVelgere.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;

class TfrmToparkPerson : public QDialog {
    Q_OBJECT
public:
    explicit TfrmToparkPerson(TToparkPersonRequest& ARequest, QWidget* AParent = nullptr);
    // The new person's id, or -1; "Avbryt" is the silent abort.
    static int NyPerson(TTopark* i_toparkPackage, QString& io_navn);
    static bool Show(TToparkPersonRequest& ARequest);

    QLineEdit* txtNavn;
    QLineEdit* txtAdresse;
    QLineEdit* txtStilling;
    QCheckBox* chkInstitutt;
    QPushButton* btnOK;
    QPushButton* btnAvbryt;

private:
    void done(int r) override;
    TToparkPersonRequest& fRequest;
};
