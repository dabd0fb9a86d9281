// The auto-upload as the user works it: the settings window over an auto-upload object (filled
// from the object, changed and stored only after OK, the media card type and relation chosen with
// "Endre...", the process string edited with "Rediger XML"), and the media group unit frame's
// "Autoopplasting" box that starts the folder listener on the frame's object.
#include "forms/FormsTestSupport.h"

#include "MediaTestSupport.h"
#include "basis/widgets/L1FileEx.h"
#include "basis/QIV_Logging.h"
#include "media/widgets/F_BildeInnlegging.h"
#include "media/widgets/F_BildeInnlegging_Forvalg.h"
#include "media/widgets/F_QivCaptureOneProperties.h"
#include "media/widgets/Fra_MediaGruppeEnhet_Enkel.h"
#include "meta/QIV_MetaData.h"
#include "support/FakeInteraction.h"
#include "support/TimeLimits.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

namespace T = QivAutoOpplastingText;

// What the upload status button shows: its picture (it has no caption), never a blank button.
bool ViserStatus(const QToolButton* AButton)
{
    return AButton->isVisible() && !AButton->icon().isNull() && AButton->toolButtonStyle() != Qt::ToolButtonTextOnly;
}
constexpr int kFotokort = 101;
constexpr int kGjenstand = 102; // objects on the photographs, a collection-object table

class AutoOpplastingWidgets : public FormsTest {
protected:
    void SetUp() override
    {
        FormsTest::SetUp();
        services = NewServices();
        static int run = 0;
        viewer = QStringLiteral("TInnstillinger%1_%2").arg(QCoreApplication::applicationPid()).arg(++run);
        ASSERT_TRUE(dir.isValid());
        for (const char* d : {"raw", "fremkalt", "overfoert"})
            ASSERT_TRUE(QDir(dir.path()).mkdir(QString::fromLatin1(d)));
    }
    void TearDown() override
    {
        delete frame;
        services.reset();
        Flush();
        FormsTest::TearDown();
    }
    QString Path(const QString& ASub) const { return dir.filePath(ASub); }
    // The unit frame on an object of the photographs, shown.
    std::shared_ptr<MediaTest::TVert> Ramme()
    {
        auto vert = std::make_shared<MediaTest::TVert>();
        vert->Id = KolvaneTest::AdminSelect(QStringLiteral("select min(gjenstand_id) from foto_solgran.gjenstand"));
        frame = new TfraMediaGruppeEnhet_Enkel(static_cast<QWidget*>(nullptr));
        frame->InitForSamlingsobjektViewer(services, Table(kGjenstand), vert.get());
        frame->VisMediaGrupper(vert->Id);
        frame->show();
        return vert;
    }
    std::shared_ptr<TQivMediaAutoOpplasting> Object(TQivMetaData_Table* ASamling, TQivMetaData_Table* AMediakort,
                                                    const QString& AViewer)
    {
        return std::make_shared<TQivMediaAutoOpplasting>(services, ASamling, AMediakort, AViewer);
    }
    // The settings as a fresh object reads them from the database.
    std::shared_ptr<TQivMediaAutoOpplasting> Stored(TQivMetaData_Table* ASamling, TQivMetaData_Table* AMediakort,
                                                    const QString& AViewer)
    {
        auto o = std::make_shared<TQivMediaAutoOpplasting>(NewServices(), ASamling, AMediakort, AViewer);
        o->LoadSettings();
        return o;
    }
    // Answers the next settings window with the script, shown over the object as EditSettings shows it.
    void NesteVindu(std::function<void(TfrmCaptureOneProperties&)> AScript)
    {
        user->AnswerForm<TQivCaptureOnePropertiesRequest>(
            [](TQivCaptureOnePropertiesRequest& r) { return r.ShowForm(); });
        user->AnswerForm<TQivDialogRequest<TfrmCaptureOneProperties>>(
            [AScript](TQivDialogRequest<TfrmCaptureOneProperties>& r) {
                AScript(*r.Dialog);
                return r.Dialog->result() == QDialog::Accepted;
            });
    }

    QivRef<IQivDBServices> services;
    QString viewer;
    QTemporaryDir dir;
    TScopedFakeInteraction user;
    TfraMediaGruppeEnhet_Enkel* frame = nullptr;
};

// The window shows what the object holds; "Avbryt" after editing leaves the object and the
// database as they were; OK writes every control back (an extension typed with a dot loses it,
// the card type and relation chosen with "Endre...") and stores them.
TEST_F(AutoOpplastingWidgets, SettingsWindowChangesTheObjectOnlyAfterOk)
{
    auto o = Object(Table(kGjenstand), Table(kFotokort), viewer);
    o->SetCaptureOneFilename(Path(QStringLiteral("raw")) + QStringLiteral("/fremkaller"));
    o->SetRawPath(QStringLiteral("/foto/raw"));
    o->SetSamlingsobjektMediagruppeRelasjonID(2);
    NesteVindu([&](TfrmCaptureOneProperties& w) {
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Innstillinger"));
        EXPECT_EQ(w.txtRawPath->text(), QStringLiteral("/foto/raw"));
        EXPECT_TRUE(w.cboRawExtension->currentText().isEmpty()) << "the default is not shown";
        EXPECT_TRUE(w.grpMediakortRelasjon->isVisibleTo(&w));
        EXPECT_EQ(w.txtRelasjon->text(), o->GetRelasjonTekstFor(2));
        EXPECT_FALSE(w.txtRelasjon->text().isEmpty());
        EXPECT_EQ(w.txtMediakort->text(), o->GetMediakortTypeTekstFor(kFotokort));
        w.txtRawPath->setText(QStringLiteral("/annet"));
        w.cboRawExtension->setEditText(QStringLiteral("NEF"));
        w.btnAvbryt->click();
    });
    EXPECT_FALSE(o->EditSettings());
    EXPECT_EQ(o->GetRawPath(), QStringLiteral("/foto/raw"));
    EXPECT_TRUE(o->GetRawExtension().isEmpty());
    EXPECT_TRUE(Stored(Table(kGjenstand), nullptr, viewer)->GetRawPath().isEmpty()) << "nothing stored";

    NesteVindu([&](TfrmCaptureOneProperties& w) {
        // the program's browse starts in its folder
        user->AnswerForm<TQivVelgFilerRequest>([&](TQivVelgFilerRequest& r) {
            EXPECT_EQ(r.Folder, Path(QStringLiteral("raw")));
            r.Files = QStringList{QStringLiteral("/opt/fremkaller/fremkaller")};
            return true;
        });
        w.btnCaptureOneFilename->click();
        EXPECT_EQ(w.txtCaptureOneFilename->text(), QStringLiteral("/opt/fremkaller/fremkaller"));
        user->AnswerForm<TQivSelectDirectoryRequest>([&](TQivSelectDirectoryRequest& r) {
            EXPECT_TRUE(r.Folder.isEmpty());
            r.Folder = Path(QStringLiteral("fremkalt"));
            return true;
        });
        w.btnDevelopPath->click();
        EXPECT_EQ(w.txtDevelopPath->text(), Path(QStringLiteral("fremkalt")));
        w.txtTransferredPath->setText(Path(QStringLiteral("overfoert")));
        w.cboRawExtension->setEditText(QStringLiteral(".nef"));
        w.memXMLScript->setPlainText(QStringLiteral("<IMAGE/>"));
        // "Endre...": cancelled keeps the choice; confirmed takes the new one
        user->AnswerForm<TQivMediatypeForvalgRequest>([](TQivMediatypeForvalgRequest&) { return false; });
        w.btnEndre->click();
        EXPECT_EQ(w.RelasjonID(), 2);
        user->AnswerForm<TQivMediatypeForvalgRequest>([&](TQivMediatypeForvalgRequest& r) {
            EXPECT_EQ(r.SamlingsobjektTable, Table(kGjenstand));
            r.MediakortTable = Table(kFotokort);
            r.RelasjonID = 3;
            return true;
        });
        w.btnEndre->click();
        EXPECT_EQ(w.RelasjonID(), 3);
        EXPECT_EQ(w.txtRelasjon->text(), o->GetRelasjonTekstFor(3));
        w.btnOk->click();
    });
    EXPECT_TRUE(o->EditSettings());
    EXPECT_EQ(user->Unanswered(), 0);
    EXPECT_EQ(o->GetRawExtension(), QStringLiteral("nef"));
    const auto lest = Stored(Table(kGjenstand), nullptr, viewer);
    EXPECT_EQ(lest->GetCaptureOneFilename(), QStringLiteral("/opt/fremkaller/fremkaller"));
    EXPECT_EQ(lest->GetRawPath(), QStringLiteral("/foto/raw"));
    EXPECT_EQ(lest->GetDevelopPath(), Path(QStringLiteral("fremkalt")));
    EXPECT_EQ(lest->GetTransferredPath(), Path(QStringLiteral("overfoert")));
    EXPECT_EQ(lest->GetRawExtension(), QStringLiteral("nef"));
    EXPECT_EQ(lest->GetXMLScript(), QStringLiteral("<IMAGE/>"));
    EXPECT_EQ(lest->GetSamlingsobjektMediagruppeRelasjonID(), 3);
    EXPECT_EQ(lest->GetMediakortTabell(), Table(kFotokort));
}

// "Rediger XML" edits the memo's process string for the chosen card type: "Avbryt" there keeps
// the memo; without a card type the user is told to choose one first.
TEST_F(AutoOpplastingWidgets, EditXmlWorksOnTheMemo)
{
    auto o = Object(Table(kGjenstand), Table(kFotokort), viewer);
    TfrmCaptureOneProperties w(nullptr, o);
    user->AnswerForm<TQivDialogRequest<TfrmMediaInnlegging>>([](TQivDialogRequest<TfrmMediaInnlegging>& r) {
        r.Dialog->txtSamling->setText(QStringLiteral("Forkastet"));
        r.Dialog->reject();
        return false;
    });
    w.btnRedigerXML->click();
    EXPECT_TRUE(w.memXMLScript->toPlainText().isEmpty());
    user->AnswerForm<TQivDialogRequest<TfrmMediaInnlegging>>([](TQivDialogRequest<TfrmMediaInnlegging>& r) {
        r.Dialog->txtSamling->setText(QStringLiteral("Høstfotografering"));
        r.Dialog->btnOK->click();
        return true;
    });
    w.btnRedigerXML->click();
    EXPECT_TRUE(w.memXMLScript->toPlainText().startsWith(QStringLiteral("<IMAGE")));
    EXPECT_TRUE(w.memXMLScript->toPlainText().contains(QStringLiteral("Høstfotografering")));
    EXPECT_TRUE(o->GetXMLScript().isEmpty()) << "the object changes only with OK";
    // the edited string goes in again as it stands
    const QString redigert = w.memXMLScript->toPlainText();
    user->AnswerForm<TQivDialogRequest<TfrmMediaInnlegging>>([](TQivDialogRequest<TfrmMediaInnlegging>& r) {
        EXPECT_EQ(r.Dialog->txtSamling->text(), QStringLiteral("Høstfotografering"));
        r.Dialog->reject();
        return false;
    });
    w.btnRedigerXML->click();
    EXPECT_EQ(w.memXMLScript->toPlainText(), redigert);

    auto uten = Object(Table(kGjenstand), nullptr, viewer);
    TfrmCaptureOneProperties u(nullptr, uten);
    EXPECT_TRUE(u.txtMediakort->text().isEmpty());
    user->AcceptEverything();
    u.btnRedigerXML->click();
    ASSERT_EQ(user->MessageTexts().size(), 1);
    EXPECT_TRUE(user->MessageTexts().first().contains(QStringLiteral("\"Endre...\""))) << user->MessageTexts().first().toStdString();
    EXPECT_EQ(user->Unanswered(), 0);
}

// For a media card viewer the relation group is hidden; OK keeps the media card table that came
// in and the relation as it was.
TEST_F(AutoOpplastingWidgets, MediaCardViewerHasNoRelationGroup)
{
    auto o = Object(nullptr, Table(kFotokort), viewer);
    o->SetSamlingsobjektMediagruppeRelasjonID(4);
    NesteVindu([&](TfrmCaptureOneProperties& w) {
        EXPECT_FALSE(w.grpMediakortRelasjon->isVisibleTo(&w));
        w.txtRawPath->setText(QStringLiteral("/kort/raw"));
        w.btnOk->click();
    });
    EXPECT_TRUE(o->EditSettings());
    EXPECT_EQ(o->GetMediakortTabell(), Table(kFotokort));
    EXPECT_EQ(o->GetSamlingsobjektMediagruppeRelasjonID(), 4);
    EXPECT_EQ(Stored(nullptr, Table(kFotokort), viewer)->GetRawPath(), QStringLiteral("/kort/raw"));
}

// The frame on a collection object: the box starts the listener on the stored settings, which
// takes a dropped pair onto the object; incomplete settings show their reason and leave it off; the box
// off stops it; "Logg..." shows the log. A media card frame's box stays disabled.
TEST_F(AutoOpplastingWidgets, UnitFrameBoxStartsTheListenerOnTheObject)
{
    // the settings of the frame's viewer (a host that is no viewer stores under the frame's name)
    auto oppsett = Object(Table(kGjenstand), Table(kFotokort), QStringLiteral("TfraMediaGruppeEnhet_Enkel"));
    oppsett->SetRawPath(Path(QStringLiteral("raw")));
    oppsett->SetDevelopPath(Path(QStringLiteral("fremkalt")));
    oppsett->SetTransferredPath(Path(QStringLiteral("overfoert")));
    oppsett->SetRawExtension(QStringLiteral("CR2"));
    oppsett->SetSamlingsobjektMediagruppeRelasjonID(2);
    oppsett->SaveSettings();

    const auto vert = Ramme();
    EXPECT_TRUE(frame->chkAutoopplasting->isEnabled());
    EXPECT_FALSE(frame->btnInstillinger->isVisible());
    EXPECT_EQ(frame->PhotoDevelopDirectoryListener(), nullptr);

    // Ctrl with the click opens the settings and leaves the box off
    NesteVindu([](TfrmCaptureOneProperties& w) { w.btnAvbryt->click(); });
    QTest::mouseClick(frame->chkAutoopplasting, Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(user->Unanswered(), 0);
    EXPECT_FALSE(frame->chkAutoopplasting->isChecked());
    EXPECT_FALSE(frame->AutoOpplastingAktivert());
    EXPECT_EQ(frame->PhotoDevelopDirectoryListener(), nullptr);

    QTest::mouseClick(frame->chkAutoopplasting, Qt::LeftButton);
    EXPECT_TRUE(frame->AutoOpplastingAktivert());
    EXPECT_TRUE(frame->btnInstillinger->isVisible());
    EXPECT_TRUE(frame->btnLogg->isVisible());
    ASSERT_NE(frame->PhotoDevelopDirectoryListener(), nullptr);
    EXPECT_TRUE(frame->btnStatus->toolTip().isEmpty());
    EXPECT_TRUE(ViserStatus(frame->btnStatus));

    const QString navn = QStringLiteral("ramme%1").arg(QCoreApplication::applicationPid());
    QFile raw(QDir(Path(QStringLiteral("raw"))).filePath(navn + QStringLiteral(".CR2")));
    ASSERT_TRUE(raw.open(QIODevice::WriteOnly));
    raw.write("raw");
    raw.close();
    ASSERT_TRUE(QImage(30, 20, QImage::Format_RGB32).save(QDir(Path(QStringLiteral("fremkalt"))).filePath(navn + QStringLiteral(".tif")), "TIFF"));
    const QString overfoert = QDir(Path(QStringLiteral("overfoert"))).filePath(navn + QStringLiteral(".tif"));
    ASSERT_TRUE(KolvaneTest::WaitUntil([&] { return vert->Refreshed == 1; }, 30000));
    EXPECT_TRUE(QFile::exists(overfoert));
    EXPECT_EQ(KolvaneTest::AdminSelect(QStringLiteral("select count(*) from qiv_felles.media_fil where opprinnelig_filnavn = '%1.tif'").arg(navn)),
              QStringLiteral("1"));

    user->AnswerForm<TQivLogViewerRequest>([](TQivLogViewerRequest& r) {
        QStringList lines;
        r.Logging->CopyLinesTo(lines);
        EXPECT_TRUE(lines.filter(T::FerdigOverfoert).size() == 1) << lines.join(u'\n').toStdString();
        return true;
    });
    frame->btnLogg->click();

    // the box off: no listener, the auto-upload's buttons hidden
    frame->chkAutoopplasting->click();
    EXPECT_EQ(frame->PhotoDevelopDirectoryListener(), nullptr);
    EXPECT_FALSE(frame->btnLogg->isVisible());

    // settings made incomplete in the window: on again, the reason shows and nothing listens
    frame->chkAutoopplasting->click();
    NesteVindu([](TfrmCaptureOneProperties& w) {
        w.txtTransferredPath->clear();
        w.btnOk->click();
    });
    user->AnswerClose();
    frame->btnInstillinger->click();
    EXPECT_FALSE(frame->AutoOpplastingAktivert());
    EXPECT_FALSE(frame->chkAutoopplasting->isChecked());
    EXPECT_EQ(frame->PhotoDevelopDirectoryListener(), nullptr);
    EXPECT_EQ(frame->btnStatus->toolTip(), T::ManglerMapper);
    EXPECT_TRUE(ViserStatus(frame->btnStatus));
    EXPECT_EQ(user->MessageTexts().last(), T::KanIkkeSlaasPaa.arg(T::ManglerMapper));
    // the developer program is not set
    user->AcceptEverything();
    frame->btnFremkalling->click();
    EXPECT_EQ(user->MessageTexts().filter(T::ManglerProgram).size(), 1);
    EXPECT_EQ(user->Unanswered(), 0);

    // a media card frame cannot upload automatically
    auto* kort = new TfraMediaGruppeEnhet_Enkel(static_cast<QWidget*>(nullptr));
    kort->InitForMediakortViewer(services, Table(kFotokort), vert.get());
    EXPECT_FALSE(kort->chkAutoopplasting->isEnabled());
    delete kort;
}

// Switched on with settings that do not hold, the user is told what is missing, and the log says
// it too; the box goes off again, as nothing listens, with "Instillinger" at hand and the box where
// it was, so that the next click reaches it; once the missing piece is given there, the
// auto-upload starts and the box is on.
TEST_F(AutoOpplastingWidgets, SwitchedOnWithoutSettingsTheUserIsToldAndTheBoxShowsItOff)
{
    auto oppsett = Object(Table(kGjenstand), Table(kFotokort), QStringLiteral("TfraMediaGruppeEnhet_Enkel"));
    oppsett->SetRawPath(Path(QStringLiteral("raw")));
    oppsett->SetDevelopPath(Path(QStringLiteral("fremkalt")));
    oppsett->SetSamlingsobjektMediagruppeRelasjonID(2);
    oppsett->SaveSettings();

    const auto vert = Ramme();
    // where the user clicks the box
    const QPoint boksen = frame->chkAutoopplasting->mapTo(frame, QPoint(6, frame->chkAutoopplasting->height() / 2));
    ASSERT_EQ(frame->childAt(boksen), frame->chkAutoopplasting);
    user->AnswerClose();
    QTest::mouseClick(frame->chkAutoopplasting, Qt::LeftButton);
    ASSERT_EQ(user->MessageTexts().size(), 1);
    EXPECT_EQ(user->MessageTexts().first(), T::KanIkkeSlaasPaa.arg(T::ManglerMapper));
    EXPECT_FALSE(frame->chkAutoopplasting->isChecked());
    EXPECT_FALSE(frame->AutoOpplastingAktivert());
    EXPECT_TRUE(frame->btnInstillinger->isVisible());
    EXPECT_EQ(frame->btnStatus->toolTip(), T::ManglerMapper);
    EXPECT_EQ(frame->PhotoDevelopDirectoryListener(), nullptr);
    QivRef<IQivLogging> logg;
    frame->MediaAutoOpplastingsobjekt()->GetLogging(logg);
    QStringList lines;
    logg->CopyLinesTo(lines);
    EXPECT_EQ(lines.filter(T::ManglerMapper).size(), 1) << lines.join(u'\n').toStdString();
    // The box stays where it was clicked, "Instillinger" beside it or not: a second click there
    // is a click on the box again.
    QCoreApplication::processEvents();
    EXPECT_EQ(frame->childAt(boksen), frame->chkAutoopplasting);
    user->AnswerClose();
    QWidget* der = frame->childAt(boksen);
    ASSERT_TRUE(der);
    QTest::mouseClick(der, Qt::LeftButton, {}, der->mapFrom(frame, boksen));
    EXPECT_EQ(user->MessageTexts().size(), 2) << "refused again, the settings being as they were";
    QCoreApplication::processEvents();
    EXPECT_EQ(frame->childAt(boksen), frame->chkAutoopplasting);

    // "Avbryt" in the settings leaves it off; the missing folder given there starts it
    NesteVindu([](TfrmCaptureOneProperties& w) { w.btnAvbryt->click(); });
    frame->btnInstillinger->click();
    EXPECT_FALSE(frame->chkAutoopplasting->isChecked());
    EXPECT_EQ(frame->PhotoDevelopDirectoryListener(), nullptr);
    NesteVindu([this](TfrmCaptureOneProperties& w) {
        w.txtTransferredPath->setText(Path(QStringLiteral("overfoert")));
        w.btnOk->click();
    });
    frame->btnInstillinger->click();
    EXPECT_EQ(user->Unanswered(), 0);
    EXPECT_EQ(user->MessageTexts().size(), 2);
    EXPECT_TRUE(frame->chkAutoopplasting->isChecked());
    EXPECT_TRUE(frame->AutoOpplastingAktivert());
    EXPECT_NE(frame->PhotoDevelopDirectoryListener(), nullptr);
    EXPECT_TRUE(frame->btnStatus->toolTip().isEmpty());

    // off by the user: the buttons of the auto-upload go with it
    frame->chkAutoopplasting->click();
    EXPECT_FALSE(frame->chkAutoopplasting->isChecked());
    EXPECT_EQ(frame->PhotoDevelopDirectoryListener(), nullptr);
    EXPECT_FALSE(frame->btnInstillinger->isVisible());
}

// In the natural-history application the media card type and relation chosen with "Endre..." in
// the window "Velg" are the ones stored, and the stored settings give that card type back.
TEST_F(AutoOpplastingWidgets, TheCardTypeChosenForANaturalHistoryObjectIsStored)
{
    const QivRef<TQIVMetaData> naturhistorie = TQIVMetaData::Create();
    naturhistorie->BuildFromDBServices(services, 2);
    TQivMetaData_Table* objekt = naturhistorie->FindTableByID(201);
    ASSERT_TRUE(objekt);
    auto o = Object(objekt, nullptr, viewer);
    int relasjon = 0;
    NesteVindu([&](TfrmCaptureOneProperties& w) {
        EXPECT_TRUE(w.txtMediakort->text().isEmpty());
        // the window of the choice as the user works it: the photographs, the first relation, Ok
        user->AnswerForm<TQivMediatypeForvalgRequest>([](TQivMediatypeForvalgRequest& r) {
            QTimer::singleShot(0, [] {
                auto* velg = qobject_cast<TfrmBildeInnlegging_Forvalg*>(QApplication::activeModalWidget());
                ASSERT_TRUE(velg);
                const auto typer = velg->grdMediaobjekttype->findItems(QStringLiteral("Fotografi"), Qt::MatchExactly);
                ASSERT_EQ(typer.size(), 1);
                velg->grdMediaobjekttype->setCurrentItem(typer.first());
                velg->btnOk->click();
            });
            return r.ShowForm();
        });
        w.btnEndre->click();
        EXPECT_EQ(w.MediakortTabell(), naturhistorie->FindTableByID(kFotokort));
        relasjon = w.RelasjonID();
        EXPECT_GT(relasjon, 0);
        EXPECT_EQ(w.txtMediakort->text(), o->GetMediakortTypeTekstFor(kFotokort));
        w.btnOk->click();
    });
    EXPECT_TRUE(o->EditSettings());
    EXPECT_EQ(user->Unanswered(), 0);
    EXPECT_TRUE(user->MessageTexts().isEmpty()) << user->MessageTexts().join(u'\n').toStdString();
    EXPECT_EQ(KolvaneTest::AdminSelect(QStringLiteral("select mediakort_tabell_id || '/' || relasjon_id from "
                                                      "qiv_metadata.mb__autoopplasting_oppsett where viewer_id = '%1'")
                                           .arg(viewer)),
              QStringLiteral("101/%1").arg(relasjon));
    const auto lest = Stored(objekt, nullptr, viewer);
    EXPECT_EQ(lest->GetMediakortTabellId(), kFotokort);
    EXPECT_EQ(lest->GetSamlingsobjektMediagruppeRelasjonID(), relasjon);
}

// A media card type whose table the application does not know is refused with a message, not
// taken as no choice at all.
TEST_F(AutoOpplastingWidgets, ACardTypeOutsideTheApplicationIsRefusedWithAMessage)
{
    user->AnswerForm<TQivMediatypeForvalgRequest>([](TQivMediatypeForvalgRequest& r) {
        r.MediakortTabellId = 999;
        r.RelasjonID = 1;
        return true;
    });
    TQivMetaData_Table* mediakort = nullptr;
    int relasjon = 0;
    try {
        QivVelgMediatype(services, Table(kGjenstand), mediakort, relasjon);
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QivMediakortUtenforApplikasjonTekst(999));
    }
    EXPECT_EQ(mediakort, nullptr);
    EXPECT_EQ(relasjon, 0);
}

} // namespace
