#pragma once
// The dialog in which an administrator writes a message to everybody who has the program open.
#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include "basis/QIV_Interaction.h"

// The question of a broadcast message, asked through the user interaction: the answer is the
// message as written.
class TQivBroadcastMessageRequest : public TQivFormRequest {
public:
    QString Message;
    bool ShowForm() override;
};

class TBroadcastMessageDialog : public QDialog {
    Q_OBJECT
public:
    explicit TBroadcastMessageDialog(QWidget* AParent = nullptr);
    // The message, trimmed.
    QString GetBroadcastMessage() const;

    QLabel* Label1 = nullptr;
    QPlainTextEdit* Message = nullptr;
    QPushButton* ButtonOK = nullptr;
    QPushButton* ButtonCancel = nullptr;
};
