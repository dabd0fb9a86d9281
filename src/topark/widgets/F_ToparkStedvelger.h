#pragma once
// "Stedvelger": the farms of the document's municipality ("Begrens til kommune") or all places;
// "Legg til markert sted" (or a double-click) hands the place to the client and the picker stays
// open for the next.
#include "topark/U_ToparkVelgere.h"

#include <QDialog>

class TQivGrid;
class QCheckBox;
class QLineEdit;
class QPushButton;

class TfrmToparkStedVelger : public QDialog {
    Q_OBJECT
public:
    TfrmToparkStedVelger(TToparkStedVelger& AVelger, QWidget* AParent = nullptr);
    static void Execute(int i_kommuneID, const QivRef<IQivDBServices>& i_dbServices, IStedVelgerKlient* i_klient);
    static bool Show(TToparkStedVelgerRequest& ARequest);

    TQivGrid* Grid;
    QPushButton* btnLeggTil;
    QCheckBox* chkBegrensTilKommune;
    QLineEdit* txtKommune;
    QPushButton* btnHentGjeldendeKommune;

private:
    // Shows what the picker lists now.
    void Vis();
    TToparkStedVelger& fVelger;
};
