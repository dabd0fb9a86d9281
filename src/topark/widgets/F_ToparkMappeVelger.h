#pragma once
// "Mappevelger": the special folders by name; "Legg til markert mappe" (or a double-click) hands
// the folder to the client and the picker stays open for the next.
#include "topark/U_ToparkVelgere.h"

#include <QDialog>

class TQivGrid;
class QPushButton;

class TfrmToparkMappeVelger : public QDialog {
    Q_OBJECT
public:
    TfrmToparkMappeVelger(TToparkMappeVelger& AVelger, QWidget* AParent = nullptr);
    static void Execute(const QivRef<IQivDBServices>& i_dbServices, IMappeVelgerKlient* i_klient);
    static bool Show(TToparkMappeVelgerRequest& ARequest);

    TQivGrid* Grid;
    QPushButton* btnLeggTil;

private:
    TToparkMappeVelger& fVelger;
};
