#pragma once
// The new-object dialog ("Opprett gjenstand i fotobasen"): the museum number, sub-number and
// object text of an object the photo card then makes in its own object table.
#include <QDialog>

class QLineEdit;

class TfrmNyGjenstand_Enkel : public QDialog {
    Q_OBJECT
public:
    explicit TfrmNyGjenstand_Enkel(QWidget* i_parent = nullptr);
    // True on OK, with the three texts written back; anything else leaves them as they were. It
    // checks nothing: the caller decides what the texts must be.
    static bool ExecuteModal(QString& e_museumsNr, QString& e_uNr, QString& e_gjenstand);

    QLineEdit* txtMuseumsnr = nullptr;
    QLineEdit* txtUNr = nullptr;
    QLineEdit* txtGjenstand = nullptr;
};
