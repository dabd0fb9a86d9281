#pragma once
// The "Logg" window: shows a log (QIV_Logging), and empties it on request.
#include "basis/QIV_Logging.h"
#include <QDialog>

class QPlainTextEdit;
class QPushButton;

class TfrmLogViewer : public QDialog {
    Q_OBJECT
public:
    explicit TfrmLogViewer(QWidget* AParent = nullptr);
    void SetLogging(const QivRef<IQivLogging>& i_logging);

    QPlainTextEdit* Memo1 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* BtnClose = nullptr;

private:
    void Button1Click();
    void CopyLogToMemo();
    QivRef<IQivLogging> fLogging;
};
