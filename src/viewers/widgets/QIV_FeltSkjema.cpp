/*
 * Keeps a column of line edits in step with a dataset's current row. SetDataSet ties the dataset's
 * signals to VisVerdier, which fills the editors; LagRaderForAlleFelt builds the rows and needs
 * the dataset set first; a finished edit goes through Endret, which writes the field and shows the
 * row again. fViser and the editors' modified flags tell typed text from text the form put there.
 */
#include "viewers/widgets/QIV_FeltSkjema.h"

#include "basis/QIV_Basis.h"
#include "basis/QIV_Interaction.h"
#include "platform/oracle/OracleDataSet.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

TQivFeltSkjema::TQivFeltSkjema(QWidget* AParent) : QWidget(AParent)
{
    fLayout = new QFormLayout(this);
    fLayout->setContentsMargins(0, 0, 0, 0);
    fLayout->setVerticalSpacing(2);
}

void TQivFeltSkjema::SetDataSet(TOracleDataSet* ADataSet)
{
    // Without this the old dataset would go on refilling the form, and setting the same one twice
    // would connect it twice.
    if (fDataSet)
        disconnect(fDataSet, nullptr, this, nullptr);
    fDataSet = ADataSet;
    if (!fDataSet)
        return;
    connect(fDataSet, &TOracleDataSet::CurrentChanged, this, [this] { VisVerdier(); });
    connect(fDataSet, &TOracleDataSet::DataSetReset, this, [this] { VisVerdier(); });
    connect(fDataSet, &TOracleDataSet::StateChanged, this, [this] { VisVerdier(); });
    connect(fDataSet, &TOracleDataSet::RowChanged, this, [this] { VisVerdier(); });
}

void TQivFeltSkjema::LagRaderForAlleFelt()
{
    QIV_ASSERT(fDataSet != nullptr);
    // QFormLayout deletes the label and editor of a row it removes, so the pointers in fRader are
    // dead until the clear below.
    while (fLayout->rowCount() > 0)
        fLayout->removeRow(0);
    fRader.clear();
    for (int i = 0; i < fDataSet->FieldCount(); ++i) {
        TOracleField* felt = fDataSet->Fields(i);
        if (felt->FieldName().compare(QLatin1String("ROWID"), Qt::CaseInsensitive) == 0)
            continue;
        auto* edit = new QLineEdit(this);
        edit->setObjectName(felt->FieldName());
        edit->setReadOnly(felt->ReadOnly);
        auto* ledetekst = new QLabel(felt->DisplayLabel(), this);
        // The labels line up at the given width at least; a longer one is shown whole.
        ledetekst->setMinimumWidth(fLedetekstBredde);
        ledetekst->setBuddy(edit);
        fLayout->addRow(ledetekst, edit);
        fRader.push_back({felt->FieldName(), edit});
        // A copy, since the lambda outlives the loop and fRader may move its elements as it grows.
        const TRad rad = fRader.back();
        connect(edit, &QLineEdit::editingFinished, this, [this, rad] {
            // editingFinished also comes when focus leaves an untouched editor; the modified flag
            // keeps that from taking the row into editing.
            if (!fViser && rad.Edit->isModified())
                QivRunCommand([&] { Endret(rad); });
        });
    }
    // Every row at its full height: the rows around give way.
    setMinimumHeight(fLayout->sizeHint().height());
    VisVerdier();
}

QString TQivFeltSkjema::Ledetekst(int ARad) const
{
    auto* label = qobject_cast<QLabel*>(fLayout->itemAt(ARad, QFormLayout::LabelRole)->widget());
    return label ? label->text() : QString();
}

QLineEdit* TQivFeltSkjema::Editor(int ARad) const
{
    return fRader.at(size_t(ARad)).Edit;
}

QLineEdit* TQivFeltSkjema::EditorFor(const QString& AFelt) const
{
    for (const TRad& rad : fRader)
        if (rad.Felt.compare(AFelt, Qt::CaseInsensitive) == 0)
            return rad.Edit;
    return nullptr;
}

void TQivFeltSkjema::SetLedetekstBredde(int ABredde)
{
    // Read only while rows are built, so a new width shows at the next LagRaderForAlleFelt.
    fLedetekstBredde = ABredde;
}

void TQivFeltSkjema::VisVerdier()
{
    // With no dataset, a closed one or no rows, the editors are emptied and disabled.
    const bool rad = fDataSet && fDataSet->Active() && fDataSet->RecordCount() > 0;
    fViser = true;
    for (const TRad& r : fRader) {
        TOracleField* felt = rad ? fDataSet->FindField(r.Felt) : nullptr;
        r.Edit->setText(felt ? felt->AsString() : QString());
        r.Edit->setCursorPosition(0);
        r.Edit->setModified(false);
        r.Edit->setEnabled(rad);
    }
    fViser = false;
}

void TQivFeltSkjema::Endret(const TRad& ARad)
{
    // Cleared first, so that a second editingFinished during the write does not store the same
    // text again.
    ARad.Edit->setModified(false);
    if (!fDataSet || !fDataSet->Active() || fDataSet->RecordCount() == 0)
        return;
    // Taken before the row goes into editing, which shows the row's values again.
    const QString tekst = ARad.Edit->text();
    if (fDataSet->State() != dsEdit && fDataSet->State() != dsInsert)
        fDataSet->Edit();
    fDataSet->FieldByName(ARad.Felt)->SetAsString(tekst);
    VisVerdier();
}
