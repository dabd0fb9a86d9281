/*
 * Lets the user write a message and hands it back to the request that asked for it. ShowForm opens
 * the dialog over the active window with the request's text already in it. Send stores the written
 * text in the request; any other way out leaves the request as it was.
 */
#include "shell/widgets/QIVF_FBroacastMessage.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>

TBroadcastMessageDialog::TBroadcastMessageDialog(QWidget* AParent)
    : QDialog(AParent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("BroadcastMessageDialog"));
    setWindowTitle(QStringLiteral("Driftsmelding"));
    Label1 = new QLabel(QStringLiteral("Husk at denne meldinga går til alle som har applikasjonen åpen!"));
    Label1->setObjectName(QStringLiteral("Label1"));
    Message = new QPlainTextEdit;
    Message->setObjectName(QStringLiteral("Message"));
    ButtonOK = new QPushButton(QStringLiteral("Send"));
    ButtonOK->setObjectName(QStringLiteral("ButtonOK"));
    // Send gives up the automatic default and Avbryt is made the default below, so a stray Enter
    // cancels instead of sending to everybody.
    ButtonOK->setAutoDefault(false);
    ButtonCancel = new QPushButton(QStringLiteral("Avbryt"));
    ButtonCancel->setObjectName(QStringLiteral("ButtonCancel"));
    ButtonCancel->setDefault(true);
    connect(ButtonOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ButtonOK);
    buttons->addWidget(ButtonCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(Message, 1);
    layout->addLayout(buttons);
    resize(420, 240);
}

QString TBroadcastMessageDialog::GetBroadcastMessage() const
{
    return Message->toPlainText().trimmed();
}

bool TQivBroadcastMessageRequest::ShowForm()
{
    TBroadcastMessageDialog dialog(QApplication::activeWindow());
    dialog.Message->setPlainText(Message);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // Taken as typed, outer spaces and line breaks included; GetBroadcastMessage would trim them.
    Message = dialog.Message->toPlainText();
    return true;
}
