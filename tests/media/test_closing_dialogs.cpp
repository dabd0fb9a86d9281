// Every modal window of the media registration closed as a user closes it, with the focus in one
// of its fields, and destroyed at once as its caller does: "Avbryt" in "Bildeinnlegging" and
// "Dokumentinnlegging", "Avbryt" and OK in the auto-upload's "Innstillinger", the choice of card
// type and relation, the relation dialog.
#include "forms/FormsTestSupport.h"

#include "MediaTestSupport.h"
#include "media/widgets/F_BildeInnlegging.h"
#include "media/widgets/F_BildeInnlegging_Forvalg.h"
#include "media/widgets/F_DokumentInnlegging.h"
#include "media/widgets/F_QIVFelles_MediagruppeRelasjonDialog.h"
#include "media/widgets/F_QivCaptureOneProperties.h"
#include "media/QIV_MediaFrames.h"
#include "media/QIV_PhotoUploading_Imp.h"
#include "support/ClosingDialogs.h"
#include "support/FakeInteraction.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using KolvaneTest::CloseWithFocusInAField;

// Builds each window on real services, takes the button that is to close it, and hands both to
// CloseWithFocusInAField, which becomes the window's owner. The fixture supplies fresh services
// for each test and gives them back before the base class tears down, while the scoped fake
// interaction lives as long as the fixture. The tests differ in the number of the focused field
// and in the closing button, which may be null.
class ClosingMediaDialogs : public FormsTest {
protected:
    void SetUp() override
    {
        FormsTest::SetUp();
        services = NewServices();
    }
    void TearDown() override
    {
        // The fixture's own reference goes first, so that the flush and the base teardown run
        // without it.
        services.reset();
        Flush();
        FormsTest::TearDown();
    }
    QivRef<IQivDBServices> services;
    TScopedFakeInteraction user;
};

TEST_F(ClosingMediaDialogs, RegistrationWindowsClosedWithAvbryt)
{
    MediaTest::LocalFiles files{"L"};
    // The window is built anew for each field, since the helper takes ownership and nothing is
    // left to use a second time.
    for (int field : {0, 3}) {
        auto bilder = std::make_unique<TfrmBildeInnlegging>(nullptr, services);
        bilder->Open(101, 0, QString(), 0);
        bilder->SetFilnavn({files.Tiff(QStringLiteral("a.tif")), files.Tiff(QStringLiteral("b.tif"))});
        // Read before the move: the order in which arguments are evaluated is not fixed, so
        // reaching through the pointer inside the call could find it already emptied.
        QPushButton* avbryt = bilder->btnAvbryt;
        CloseWithFocusInAField(std::move(bilder), avbryt, field);
    }
    auto dokumenter = std::make_unique<TfrmDokumentInnlegging>(nullptr, services);
    dokumenter->Open(112, 0, QString(), 0);
    QPushButton* avbryt = dokumenter->btnAvbryt;
    CloseWithFocusInAField(std::move(dokumenter), avbryt);
}

TEST_F(ClosingMediaDialogs, SettingsOfTheAutoUploadClosedWithOkAndAvbryt)
{
    QTemporaryDir dir;
    for (bool ok : {true, false}) {
        // A new upload object for each round, so what OK does to the settings in the first cannot
        // colour the Avbryt round.
        auto o = std::make_shared<TQivMediaAutoOpplasting>(services, Table(102), Table(101), QStringLiteral("TLukking"));
        o->SetRawPath(dir.path());
        auto settings = std::make_unique<TfrmCaptureOneProperties>(nullptr, o);
        QPushButton* button = ok ? settings->btnOk : settings->btnAvbryt;
        CloseWithFocusInAField(std::move(settings), button, ok ? 1 : 0);
    }
}

TEST_F(ClosingMediaDialogs, ChoicesOfCardTypeAndRelationClosedWithEscape)
{
    // No button is passed here, unlike in the other tests.
    CloseWithFocusInAField(std::make_unique<TfrmBildeInnlegging_Forvalg>(nullptr, services, Table(102)), nullptr, 1);

    QivRef<IQivMediagruppeRelasjoner> relasjoner;
    QivPhotoUploading_ForgetMediagruppeRoller();
    QivPhotoUploading_GetMediagruppeRoller(NewServices(), relasjoner);
    auto valg = std::make_shared<TQivMediagruppeRelasjonValg>(relasjoner, 2);
    // The choice is brought to its first showing before the dialog is built on it; both the test
    // and the dialog are handed the same shared object.
    valg->ForsteVisning();
    auto relasjon = std::make_unique<TfrmMediagruppeRelasjonDialog>(nullptr, valg);
    QPushButton* avbryt = relasjon->btnAvbryt;
    CloseWithFocusInAField(std::move(relasjon), avbryt);
}

} // namespace
