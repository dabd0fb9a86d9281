#pragma once
// The results window of the stop watch.
#include "basis/QIV_Interaction.h"

#include <QDialog>

class QTableWidget;
class QPushButton;
class TL1StopWatch;

class TfrmStopWatch : public QDialog {
    Q_OBJECT
public:
    explicit TfrmStopWatch(TL1StopWatch* AStopWatch, QWidget* AParent = nullptr);
    QTableWidget* Grid = nullptr;
    QPushButton* BtnClose = nullptr;
};
