#pragma once
// Asks before an operation runs; the user may ask not to be asked again for that operation
// during this run of the program.
#include "platform/common/QivInterface.h"

#include <QDialog>

class QCheckBox;
class QPlainTextEdit;
class IQivOperation;

class TfrmBekreftOperasjon : public QDialog {
    Q_OBJECT
public:
    // True when the user confirmed (or asked earlier not to be asked for this operation).
    static bool Execute(const QivRef<IQivOperation>& i_operation);
    // Forgets the operations the user asked not to be asked about (tests).
    static void ClearExemptions();

    QPlainTextEdit* memOperationCaption = nullptr;
    QCheckBox* chkDisableConfirmation = nullptr;

private:
    explicit TfrmBekreftOperasjon(QWidget* parent = nullptr);
};
