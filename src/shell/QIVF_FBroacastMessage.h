#pragma once
// The dialog in which an administrator writes a message to everybody who has the program open.
#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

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
