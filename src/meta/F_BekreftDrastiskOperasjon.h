#pragma once
// Asks before a drastic operation runs, every time.
#include "platform/common/QivInterface.h"

#include <QDialog>

class QPlainTextEdit;
class IQivOperation;

class TfrmBekreftDrastiskOperasjon : public QDialog {
    Q_OBJECT
public:
    static bool Execute(const QivRef<IQivOperation>& i_operation);

    QPlainTextEdit* memOperationCaption = nullptr;

private:
    explicit TfrmBekreftDrastiskOperasjon(QWidget* parent = nullptr);
};
