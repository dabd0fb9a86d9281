#pragma once
// The pick of one row of any dataset: a grid that does not edit, OK and "Avbryt"; a double-click
// picks the row under it.
#include "topark/U_ToparkVelgere.h"

#include <QDialog>

class TQivGrid;
class QHBoxLayout;
class QPushButton;

// The bottom bar of the archive's dialogs: OK (the default, accepts) and "Avbryt" (rejects),
// to the right.
QHBoxLayout* ToparkOkAvbrytKnapper(QDialog* ADialog, QPushButton*& AOK, QPushButton*& AAvbryt);

class TfrmVelgFraDatasett : public QDialog {
    Q_OBJECT
public:
    explicit TfrmVelgFraDatasett(TToparkVelgFraDatasettRequest& ARequest, QWidget* AParent = nullptr);
    // True when the user picked a row, which is then the dataset's current row.
    static bool Execute(TOracleDataSet* i_dataset, const QString& i_title);
    static bool Show(TToparkVelgFraDatasettRequest& ARequest);

    TQivGrid* Grid;
    QPushButton* btnOK;
    QPushButton* btnAvbryt;
};
