/*
 * Asks the user in a modal dialog whether an operation may run, unless its id is in a list of
 * exemptions. Execute looks up the id first, then builds the form, shows the operation's caption
 * and records the id when the box is ticked. The list lives in a function-local static, so it
 * lasts until the program ends or ClearExemptions empties it.
 */
#include "meta/F_BekreftOperasjon.h"

#include "basis/QIV_Basis.h"
#include "meta/QIV_MetaData_Operations_Imp.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>

namespace {
// Internal ids (decimal text) of the operations the user asked not to be asked about again.
QStringList& Exemptions()
{
    // Built on the first call and returned by reference, so Execute and ClearExemptions work on
    // the same list.
    static QStringList list;
    return list;
}
} // namespace

TfrmBekreftOperasjon::TfrmBekreftOperasjon(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmBekreftOperasjon"));
    setWindowTitle(QStringLiteral("Bekreft operasjon"));
    setFixedSize(357, 180);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Er du sikker på at du ønsker å utføre operasjonen:"), this));
    memOperationCaption = new QPlainTextEdit(this);
    memOperationCaption->setObjectName(QStringLiteral("memOperationCaption"));
    memOperationCaption->setReadOnly(true);
    memOperationCaption->setFrameShape(QFrame::NoFrame);
    layout->addWidget(memOperationCaption);
    chkDisableConfirmation = new QCheckBox(QStringLiteral("Ikke be om bekreftelse neste gang"), this);
    chkDisableConfirmation->setObjectName(QStringLiteral("chkDisableConfirmation"));
    layout->addWidget(chkDisableConfirmation);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // Only the text changes; the button keeps its reject role and still ends in QDialog::reject.
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Avbryt"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

bool TfrmBekreftOperasjon::Execute(const QivRef<IQivOperation>& i_operation)
{
    QIV_ASSERT(i_operation != nullptr);
    // Two operation objects with the same internal id share one exemption, whatever their captions
    // say.
    const QString id = QString::number(i_operation->GetInternalID());
    if (Exemptions().contains(id))
        return true;
    TfrmBekreftOperasjon form(QApplication::activeWindow());
    form.memOperationCaption->setPlainText(i_operation->GetCaption());
    // Closing the window or pressing Esc gives Rejected, just as Avbryt does.
    const bool ok = form.exec() == QDialog::Accepted;
    if (form.chkDisableConfirmation->isChecked() && !Exemptions().contains(id))
        Exemptions().append(id);
    return ok;
}

void TfrmBekreftOperasjon::ClearExemptions()
{
    Exemptions().clear();
}
