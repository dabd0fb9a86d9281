/*
 * Shows the lines of a log in a text view, with a button to empty it. A handler registered at
 * static initialisation answers a log viewer request: it builds the form, hands it the log and
 * runs it as a dialog. The text is a copy taken when the log is set and again after emptying, so
 * lines logged in between do not appear by themselves.
 */
#include "basis/widgets/QIV_LogViewer.h"
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

TfrmLogViewer::TfrmLogViewer(QWidget* AParent) : QDialog(AParent)
{
    setObjectName(QStringLiteral("frmLogViewer"));
    setWindowTitle(QStringLiteral("Logg"));
    resize(870, 640);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);

    auto* panel = new QWidget(this);
    panel->setFixedHeight(41);
    Button1 = new QPushButton(QStringLiteral("Tøm logg"), panel);
    Button1->setObjectName(QStringLiteral("Button1"));
    BtnClose = new QPushButton(QStringLiteral("Lukk"), panel);
    BtnClose->setObjectName(QStringLiteral("BtnClose"));
    auto* buttons = new QHBoxLayout(panel);
    buttons->setContentsMargins(8, 0, 8, 0);
    buttons->addWidget(Button1);
    buttons->addStretch();
    buttons->addWidget(BtnClose);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Memo1);
    layout->addWidget(panel);

    connect(Button1, &QPushButton::clicked, this, &TfrmLogViewer::Button1Click);
    connect(BtnClose, &QPushButton::clicked, this, &QDialog::accept);
}

void TfrmLogViewer::SetLogging(const QivRef<IQivLogging>& i_logging)
{
    // CopyLogToMemo and Button1Click use fLogging unchecked, so a log must be set before the form
    // is shown.
    QIV_ASSERT(i_logging);
    fLogging = i_logging;
    CopyLogToMemo();
}

void TfrmLogViewer::CopyLogToMemo()
{
    QStringList lines;
    fLogging->CopyLinesTo(lines);
    Memo1->setPlainText(lines.join(u'\n'));
}

void TfrmLogViewer::Button1Click()
{
    Memo1->clear();
    fLogging->Clear();
    // Read back from the log, so that a line logged right after the clearing still shows.
    CopyLogToMemo();
}

namespace {

const bool gFormRegistered = QivRegisterForm<TQivLogViewerRequest>([](TQivLogViewerRequest& ARequest) {
    TfrmLogViewer form;
    form.SetLogging(ARequest.Logging);
    return QivExecDialog(&form);
});

} // namespace
