/*
 * Chooses a customiser by museum and lets it adjust the photo card form through that form's
 * interface. The factory hands out shared objects, but they hold the form by plain pointer, so the
 * form must outlive them. Each museum's Customize runs the base version first and then makes its
 * own changes.
 */
#include "viewers/widgets/QIVV_FotoKortCustomizer.h"

#include "platform/oracle/OracleDataSet.h"
#include "viewers/widgets/QIV_FeltSkjema.h"

#include <QFormLayout>
#include <QLineEdit>

TQivFotoKortViewerCustomizer::TQivFotoKortViewerCustomizer(IQivFotoKortViewerForm* i_viewerForm) : fViewerForm(i_viewerForm)
{
    QIV_ASSERT(fViewerForm != nullptr);
}

void TQivFotoKortViewerCustomizer_Elvetun::Customize()
{
    TQivFotoKortViewerCustomizer::Customize();
    QIV_ASSERT(fViewerForm->FotokortSkjema().compare(fViewerForm->FotoMuseer().Skjema(kmElvetun), Qt::CaseInsensitive) == 0);
    // setRowVisible shows the edit together with its label. An edit whose parent has no form
    // layout is passed over.
    for (QLineEdit* edit : {fViewerForm->DatoFraEdit(), fViewerForm->DatoTilEdit()})
        if (auto* form = qobject_cast<QFormLayout*>(edit->parentWidget()->layout()))
            form->setRowVisible(edit, true);
}

void TQivFotoKortViewerCustomizer_Ospelid::Customize()
{
    TQivFotoKortViewerCustomizer::Customize();
    TOracleDataSet* ekstra = fViewerForm->OspelidEkstraDataset();
    QIV_ASSERT(ekstra != nullptr);
    // The card's id stays read-only each time the fields are made anew, with every card shown.
    const auto forrige = ekstra->AfterOpen;
    // The assignment replaces the handler already there, so that one is captured by value and run
    // first.
    ekstra->AfterOpen = [forrige](TOracleDataSet* ADataSet) {
        if (forrige)
            forrige(ADataSet);
        ADataSet->FieldByName(QStringLiteral("FOTOARK_ID"))->ReadOnly = true;
    };
    // Opened after the handler is set, or this first opening would miss it.
    ekstra->Open();
    fViewerForm->OspelidEkstraSkjema()->LagRaderForAlleFelt();
    fViewerForm->OspelidEkstraSkjema()->setVisible(true);
}

QivRef<IQivFotoKortViewerCustomizer> QivFotoKortViewerCustomizerFor(TKulturMuseum i_museum, IQivFotoKortViewerForm* i_viewerForm)
{
    switch (i_museum) {
    case kmElvetun:
        return std::make_shared<TQivFotoKortViewerCustomizer_Elvetun>(i_viewerForm);
    case kmOspelid:
        return std::make_shared<TQivFotoKortViewerCustomizer_Ospelid>(i_viewerForm);
    default:
        return std::make_shared<TQivFotoKortViewerCustomizer>(i_viewerForm);
    }
}
