// Every modal window of the photo card viewers closed as a user closes it, with the focus in one
// of its fields, and destroyed at once as its caller does: the place and people-group pickers,
// the new object, the copy set-up editor, the photo-list import.
#include "forms/FormsTestSupport.h"

#include "support/ClosingDialogs.h"
#include "support/FakeInteraction.h"
#include "viewers/widgets/F_FotoFolkegruppeVelger.h"
#include "viewers/widgets/F_FotoStedVelger.h"
#include "viewers/widgets/F_KopieringsOppsett.h"
#include "viewers/widgets/F_NyGjenstand_Enkel.h"
#include "viewers/widgets/F_QIVFelles_FotoListeImport.h"

#include <QPushButton>
#include <gtest/gtest.h>

using KolvaneTest::CloseWithFocusInAField;

namespace {

class ClosingViewerDialogs : public FormsTest {
protected:
    void SetUp() override
    {
        FormsTest::SetUp();
        services = NewServices();
        // The photo card's session works in its photo schema.
        services->ExecSQL(QStringLiteral("alter session set current_schema = FOTO_SOLGRAN"));
    }
    void TearDown() override
    {
        services.reset();
        Flush();
        FormsTest::TearDown();
    }
    QivRef<IQivDBServices> services;
    TScopedFakeInteraction user;
};

} // namespace

TEST_F(ClosingViewerDialogs, PickersAndTheNewObjectClosedWithEscape)
{
    for (int field : {0, 2}) {
        CloseWithFocusInAField(std::make_unique<TfrmFotoStedVelger>(services, [](int) {}), nullptr, field);
        CloseWithFocusInAField(std::make_unique<TfrmFotoFolkegruppeVelger>(services, [](int) {}), nullptr, field);
        CloseWithFocusInAField(std::make_unique<TfrmNyGjenstand_Enkel>(), nullptr, field);
    }
}

TEST_F(ClosingViewerDialogs, CopySetUpEditorAndPhotoListImportClosed)
{
    for (int field : {0, 1})
        CloseWithFocusInAField(std::make_unique<TfrmKopiOppsett>(nullptr, 1, Controller(), NewServices(), 1), nullptr, field);

    const QList<QStringList> rader{{QStringLiteral("Filnavn"), QStringLiteral("Rute")},
                                   {QStringLiteral("bryllup_1910.tif"), QStringLiteral("R-1")}};
    for (bool escape : {true, false}) {
        auto import = std::make_unique<TfrmFotoListeImport>(TFotolisteArk(rader), services, 1, 101);
        QPushButton* avbryt = import->btnAvbryt;
        CloseWithFocusInAField(std::move(import), escape ? nullptr : avbryt);
    }
}
