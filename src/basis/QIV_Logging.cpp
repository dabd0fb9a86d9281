#include "basis/QIV_Logging.h"
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

void TQivLogging::AddLine(const QString& AText)
{
    fLines.append(QStringLiteral("   ").repeated(qMax(fNestingLevel, 0)) + AText);
}

void TQivLogging::CopyLinesTo(QStringList& ALines)
{
    ALines.append(fLines);
}

void TQivLogging::Clear()
{
    fLines.clear();
}

void TQivLogging::ShowLog()
{
    TfrmLogViewer::Execute(SelfRef<IQivLogging>());
}

void TQivLogging::Print(const QString& AText)
{
    AddLine(AText);
}

void TQivLogging::Warning(const QString& AText)
{
    AddLine(QStringLiteral("Advarsel: ") + AText);
}

void TQivLogging::Bug(const QString& AText, const QString& AWhere)
{
    AddLine(QStringLiteral("BUG!! ") + AText + QStringLiteral(" [") + AWhere + QStringLiteral("]"));
}

void TQivLogging::BeginSection(const QString& AName)
{
    AddLine(u'<' + AName + u'>');
    ++fNestingLevel;
}

void TQivLogging::EndSection(const QString& AName)
{
    --fNestingLevel;
    AddLine(QStringLiteral("</") + AName + u'>');
}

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
    QIV_ASSERT(i_logging);
    fLogging = i_logging;
    CopyLogToMemo();
}

void TfrmLogViewer::Execute(const QivRef<IQivLogging>& i_logging)
{
    TfrmLogViewer form;
    form.SetLogging(i_logging);
    TQivDialogRequest<TfrmLogViewer> request(&form);
    QivInteraction().ExecuteForm(request);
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
    CopyLogToMemo();
}
