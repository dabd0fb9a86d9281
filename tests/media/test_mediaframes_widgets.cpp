// The media frames as the user sees them: the plain media card viewer that the database names for
// photo cards, docked with a browser, showing a card's stamp picture and its units; and the
// relation dialog's check box held while a non-standard relation is selected.
#include "forms/FormsTestSupport.h"

#include "media/F_QIVFelles_MediagruppeRelasjonDialog.h"
#include "media/Fra_MediakortViewer.h"
#include "media/QIVV_Felles_MediagrupperInit.h"
#include "media/QIV_PhotoUploading_Imp.h"
#include "forms/QIV_ExpressGrid.h"
#include "shell/QIVF_DMain.h"
#include "shell/QIVF_UViewerDefinitions.h"
#include "shell/QIVP_StaticLinkQIVFellesMediagrupper.h"
#include "support/KolvaneTestDb.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

class MediaFrameWidgets : public FormsTest {
protected:
    void TearDown() override
    {
        delete Frame.data();
        Flush();
        QivStaticUnlinkQIVFellesMediagrupper();
        FormsTest::TearDown();
    }
    QPointer<QWidget> Frame;
};

} // namespace

TEST_F(MediaFrameWidgets, APhotoCardShowsItsPictureAndUnitsInThePlainViewer)
{
    QivStaticLinkQIVFellesMediagrupper();
    QivRegisterLinkedPackages();
    QivRef<IQIVObjectViewer> viewer = QIVFdmMain->CreateViewer(QIVFdmMain, QIVFdmMain->MetaController(), 101, QString());
    ASSERT_TRUE(viewer);
    Frame = viewer->GetControl();
    auto* frame = qobject_cast<TQivMediakortViewer*>(viewer->GetControl());
    ASSERT_TRUE(frame) << viewer->GetControl()->metaObject()->className();
    auto browser = std::make_shared<TRecordingBrowser>(NewServices());
    viewer->SetBrowser(browser);
    const QString card = KolvaneTest::AdminSelect(QStringLiteral(
        "select min(rad_id_beskrivelse) from qiv_felles.mediagruppe_eksterntobjekt where tabell_id_beskrivelse = 101"));
    viewer->ViewObject(card, nullptr);
    frame->resize(900, 640);
    frame->show();
    EXPECT_FALSE(frame->lblTittel->text().isEmpty());
    ASSERT_TRUE(frame->MiniBildeFrame());
    EXPECT_FALSE(frame->MiniBildeFrame()->ViserPlassholder()) << "the card's stamp picture";
    TfraMediaGruppeEnhet_Enkel* units = frame->fraMediagrupper;
    EXPECT_TRUE(units->lblException->text().isEmpty()) << units->lblException->text().toStdString();
    EXPECT_GT(units->Enheter()->MediagruppeListe()->RecordCount(), 0);
    EXPECT_TRUE(units->btnSettDefault->isEnabled());
    EXPECT_TRUE(units->btnNyttFoto->isEnabled());
    EXPECT_FALSE(units->chkAutoopplasting->isEnabled()) << "no auto-upload wired";
    QString id;
    frame->GetObjectID(id);
    EXPECT_EQ(id, card);
    // an object without units: the placeholder and an empty list
    viewer->ViewObject(QString(), nullptr);
    EXPECT_TRUE(frame->MiniBildeFrame()->ViserPlassholder());
    EXPECT_EQ(units->Enheter()->MediagruppeListe()->RecordCount(), 0);
    EXPECT_FALSE(units->btnNyttFoto->isEnabled());
    viewer->ViewObject(card, nullptr);
    if (const QByteArray dir = qgetenv("KOLVANE_SCREENSHOT_DIR"); !dir.isEmpty())
        frame->grab().save(QDir(QString::fromLocal8Bit(dir)).filePath(QStringLiteral("mediakort.png")));
    viewer->SetBrowser(nullptr);
}

TEST_F(MediaFrameWidgets, TheRelationDialogHoldsTheBoxForANonStandardRelation)
{
    QivRef<IQivMediagruppeRelasjoner> relasjoner;
    QivPhotoUploading_ForgetMediagruppeRoller();
    QivPhotoUploading_GetMediagruppeRoller(NewServices(), relasjoner);
    auto valg = std::make_shared<TQivMediagruppeRelasjonValg>(relasjoner, 2);
    valg->ForsteVisning();
    TfrmMediagruppeRelasjonDialog dialog(nullptr, valg);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Velg relasjon"));
    EXPECT_TRUE(dialog.chkVisAlle->isChecked());
    EXPECT_EQ(dialog.ListView->topLevelItemCount(), 3);
    dialog.chkVisAlle->click();
    EXPECT_TRUE(dialog.chkVisAlle->isChecked()) << "the selected relation would vanish";
    dialog.ListView->setCurrentItem(dialog.ListView->topLevelItem(0));
    dialog.chkVisAlle->click();
    EXPECT_FALSE(dialog.chkVisAlle->isChecked());
    EXPECT_EQ(dialog.ListView->topLevelItemCount(), 1);
    EXPECT_EQ(dialog.MediagruppeRelasjonID(), 1);
}
