// The viewer of natural-history objects as a user of the natural-history application sees it:
// new objects one at a time and many at once, carrying subject area, collection and object type
// over from the object shown before; the tab "Foto" only for users with the photo role; deleting
// with the hideable question; the picture of the object from the web image service.
#include "shell/ShellTestSupport.h"
#include "forms/FormsTestSupport.h"

#include "basis/QIV_DOABasis.h"
#include "basis/QIV_Interaction.h"
#include "media/F_QIVFelles_ImageViewer_V2.h"
#include "media/Fra_MiniBilde.h"
#include "shell/QIVF_DMain.h"
#include "shell/QIVF_UViewerDefinitions.h"
#include "shell/QIVP_StaticLinkQIV_NH_OBJEKT.h"
#include "support/FakeInteraction.h"
#include "support/KolvaneTestDb.h"
#include "support/PictureServer.h"
#include "viewers/QIVV_FrameQIV_NH_OBJEKT_VIEWER.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <gtest/gtest.h>

namespace {

QivRef<IQivDBServices> NHTjenester(const QivRef<IQivDBServices>& AServices)
{
    // The search form of the objects resolves the session's names in the collection's schema.
    Supports<IQivOracleDBServices>(AServices)->SetCurrentSchema(QStringLiteral("NH"));
    return AServices;
}

class NHObjektWidgets : public MainDataModuleTest {
protected:
    void SetUp() override
    {
        MainDataModuleTest::SetUp();
        QStringList argumenter = ProgramArguments();
        argumenter.last() = QStringLiteral("2");
        ASSERT_TRUE(QivCreateMainDataModule(argumenter));
        ASSERT_TRUE(QIVFdmMain);
        QivStaticLinkQIV_NH_OBJEKT();
        QivRegisterLinkedPackages();
        Viewer = QIVFdmMain->CreateViewer(QIVFdmMain, QIVFdmMain->MetaController(), 201, QString());
        ASSERT_TRUE(Viewer);
        Frame = Viewer->GetControl();
        Objekt = qobject_cast<TQIV_NH_OBJEKT_VIEWER*>(Frame.data());
        ASSERT_TRUE(Objekt) << "the object table docks the natural-history object viewer";
        Frame->resize(1000, 720);
        Frame->show();
    }
    void Koble(const QivRef<IQivDBServices>& AServices)
    {
        Viewer->SetBrowser(std::make_shared<TRecordingBrowser>(NHTjenester(AServices)));
    }
    void TearDown() override
    {
        if (Viewer)
            Viewer->SetBrowser(nullptr);
        Viewer.reset();
        delete Frame.data();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QivStaticUnlinkQIV_NH_OBJEKT();
        MainDataModuleTest::TearDown();
    }
    static QString Velg(const QString& ASql) { return KolvaneTest::AdminSelect(ASql); }
    static int Antall(const QString& AHvor)
    {
        return Velg(QStringLiteral("select count(*) from nh.objekt where ") + AHvor).toInt();
    }
    QivRef<IQIVObjectViewer> Viewer;
    QPointer<QWidget> Frame;
    TQIV_NH_OBJEKT_VIEWER* Objekt = nullptr;
};

} // namespace

TEST_F(NHObjektWidgets, NewObjectsOneAndManyCarryTheValuesOfThePreviousObject)
{
    TScopedFakeInteraction bruker;
    Koble(QIVFdmMain->OracleDBServices()->Clone());
    // The previous object has no subject area: only object type and collection go along.
    const QString forrige = Velg(QStringLiteral(
        "select min(objektid) from nh.objekt where samlingid is not null and objekttypeid is not null"));
    KolvaneTest::AdminExec(QStringLiteral("update nh.objekt set fagomrid = null where objektid = ") + forrige);
    const QString samling = Velg(QStringLiteral("select samlingid from nh.objekt where objektid = ") + forrige);
    const QString type = Velg(QStringLiteral("select objekttypeid from nh.objekt where objektid = ") + forrige);
    const int start = Velg(QStringLiteral("select coalesce(max(objektid), 0) from nh.objekt")).toInt();
    const QString nye = QStringLiteral("objektid > ") + QString::number(start);

    Viewer->ViewObject(forrige, nullptr);
    EXPECT_EQ(static_cast<QComboBox*>(Objekt->Kontroll(QStringLiteral("SAMLINGID")))->currentData().toString(), samling);
    EXPECT_EQ(Objekt->ActionRollback->text(), QStringLiteral("Angre"));
    EXPECT_EQ(Objekt->chkKopierFraForrige->toolTip(),
              QStringLiteral("Setter verdier for fagområde, samling og objekttype ved oppretting av nytt objekt"));
    Objekt->chkKopierFraForrige->setChecked(true);
    ASSERT_TRUE(Objekt->ActionNew->isEnabled());
    Objekt->ActionNew->trigger();
    const QString ny = Objekt->GetObjectId();
    EXPECT_GT(ny.toInt(), start);
    EXPECT_FALSE(static_cast<QLineEdit*>(Objekt->Kontroll(QStringLiteral("OBJEKTNR")))->text().isEmpty());
    auto* norsk = static_cast<QLineEdit*>(Objekt->Kontroll(QStringLiteral("NAVN_NORSK")));
    norsk->setText(QStringLiteral("Blåveis"));
    emit norsk->textEdited(norsk->text());
    EXPECT_FALSE(Objekt->ActionNew->isEnabled()) << "a new object waits for Lagre";
    ASSERT_TRUE(Objekt->ActionCommit->isEnabled());
    Objekt->ActionCommit->trigger();
    EXPECT_EQ(Velg(QStringLiteral("select navn_norsk || '/' || coalesce(fagomrid::text, '-') || '/' || samlingid || '/' || "
                                  "objekttypeid || '/' || kan_webpubliseres from nh.objekt where objektid = ") + ny),
              QStringLiteral("Blåveis/-/%1/%2/0").arg(samling, type));

    // Many at once: up to 100, anything else creates none; the object shown stays.
    struct TTilfelle {
        QString Svar;
        int Laget;
        bool Melding;
    };
    const TTilfelle tilfeller[] = {{QStringLiteral("2"), 2, false},   {QStringLiteral("100"), 100, false},
                                   {QStringLiteral("101"), 0, true},  {QStringLiteral("ti"), 0, false},
                                   {QStringLiteral("-3"), 0, false}};
    for (const TTilfelle& t : tilfeller) {
        SCOPED_TRACE(t.Svar.toStdString());
        const int for_ = Antall(nye);
        const qsizetype meldinger = bruker->Messages().size();
        bruker->AnswerText(t.Svar);
        if (t.Melding)
            bruker->AnswerClose();
        Objekt->btnOpprettNye->click();
        EXPECT_EQ(Objekt->GetObjectId(), ny);
        if (t.Laget > 0)
            Objekt->ActionCommit->trigger();
        EXPECT_EQ(Antall(nye) - for_, t.Laget);
        ASSERT_EQ(bruker->Messages().size() - meldinger, t.Melding ? 1 : 0);
        if (t.Melding) {
            EXPECT_EQ(bruker->Messages().last().Text, QStringLiteral("Kan ikke opprette mer enn 100 objekter"));
        }
    }
    EXPECT_EQ(Antall(nye + QStringLiteral(" and samlingid = ") + samling + QStringLiteral(" and objekttypeid = ") + type +
                     QStringLiteral(" and fagomrid is null")),
              103);
    EXPECT_EQ(Velg(QStringLiteral("select count(distinct objektnr) from nh.objekt where ") + nye), QStringLiteral("103"));

    // Without the tick nothing goes along; a cancelled question creates nothing.
    Objekt->chkKopierFraForrige->setChecked(false);
    bruker->AnswerText(QStringLiteral("1"));
    Objekt->btnOpprettNye->click();
    bruker->AnswerText(QStringLiteral("5"), false);
    Objekt->btnOpprettNye->click();
    Objekt->ActionCommit->trigger();
    EXPECT_EQ(Antall(nye), 104);
    EXPECT_EQ(Antall(nye + QStringLiteral(" and samlingid is null and objekttypeid is null")), 1);
    if (const QByteArray dir = qgetenv("KOLVANE_SCREENSHOT_DIR"); !dir.isEmpty())
        Frame->grab().save(QDir(QString::fromLocal8Bit(dir)).filePath(QStringLiteral("nhobjekt.png")));
}

TEST_F(NHObjektWidgets, ThePhotoTabNeedsThePhotoRole)
{
    TScopedFakeInteraction bruker;
    bruker->AcceptEverything();
    Koble(QIVFdmMain->OracleDBServices()->Clone());
    EXPECT_TRUE(Objekt->FotoOpplasting());
    EXPECT_TRUE(Objekt->pgcHoved->isTabEnabled(1));
    ASSERT_TRUE(Objekt->FFotoFrame);
    EXPECT_TRUE(Objekt->FfraMinibilde);
    EXPECT_FALSE(Objekt->btnSkrivUtStrekkode->isEnabled());

    Viewer->SetBrowser(nullptr);
    Viewer.reset();
    delete Frame.data();
    Viewer = QIVFdmMain->CreateViewer(QIVFdmMain, QIVFdmMain->MetaController(), 201, QString());
    Frame = Viewer->GetControl();
    Objekt = qobject_cast<TQIV_NH_OBJEKT_VIEWER*>(Frame.data());
    ASSERT_TRUE(Objekt);
    const KolvaneTest::Logon uten = KolvaneTest::User(QStringLiteral("KOLVANE_NOROLE"));
    auto* sesjon = new TOracleSession;
    sesjon->SetLogonUsername(uten.user);
    sesjon->SetLogonPassword(uten.password);
    sesjon->SetLogonDatabase(uten.database);
    sesjon->LogOn();
    Koble(std::make_shared<TQIVDOADBServices>(sesjon, true));
    EXPECT_FALSE(Objekt->FotoOpplasting());
    EXPECT_FALSE(Objekt->pgcHoved->isTabEnabled(1));
    EXPECT_EQ(Objekt->pgcHoved->tabText(1), QStringLiteral("Foto"));
    EXPECT_FALSE(Objekt->FFotoFrame) << "no media frame is made without the role";
}

TEST_F(NHObjektWidgets, DeletingAsksUnlessTheQuestionIsHidden)
{
    TScopedFakeInteraction bruker;
    Koble(QIVFdmMain->OracleDBServices()->Clone());
    QivResetHiddenMessages(QivHiddenMessagesKey);
    const QString id = Velg(QStringLiteral("select max(objektid) from nh.objekt"));
    const QString neste = Velg(QStringLiteral("select max(objektid) from nh.objekt where objektid < ") + id);
    Viewer->ViewObject(id, nullptr);
    ASSERT_TRUE(Objekt->ActionDelete->isEnabled());
    bruker->AnswerButton(QStringLiteral("&Avbryt"));
    Objekt->ActionDelete->trigger();
    EXPECT_FALSE(Objekt->ActionCommit->isEnabled());
    ASSERT_EQ(bruker->Messages().size(), 1);
    EXPECT_EQ(bruker->Messages().at(0).Caption, QStringLiteral("Slett objekt"));
    EXPECT_EQ(bruker->Messages().at(0).Text, QStringLiteral("Vil du slette objektet?"));
    // "Angre" brings a deleted object back.
    bruker->AnswerButton(QStringLiteral("&Slett"));
    Objekt->ActionDelete->trigger();
    EXPECT_FALSE(Objekt->ActionDelete->isEnabled());
    Objekt->ActionRollback->trigger();
    EXPECT_TRUE(Objekt->ActionDelete->isEnabled());
    // Hidden: from then on the object goes at once.
    bruker->AnswerButton(QStringLiteral("&Slett"), true);
    Objekt->ActionDelete->trigger();
    Objekt->ActionCommit->trigger();
    EXPECT_EQ(Antall(QStringLiteral("objektid = ") + id), 0);
    Viewer->ViewObject(neste, nullptr);
    Objekt->ActionDelete->trigger();
    Objekt->ActionCommit->trigger();
    EXPECT_EQ(Antall(QStringLiteral("objektid = ") + neste), 0);
    EXPECT_EQ(bruker->Messages().size(), 3) << "the hidden question is not asked again";
    QivResetHiddenMessages(QivHiddenMessagesKey);
}

TEST_F(NHObjektWidgets, LoadingThePictureAsksTheWebImageServiceForTheMediaGroupUnit)
{
    TScopedFakeInteraction bruker;
    KolvaneTest::TPictureServer tjeneste;
    qputenv("KOLVANE_WEB_TJENESTE", tjeneste.Url(QString()).toUtf8());
    Koble(QIVFdmMain->OracleDBServices()->Clone());
    const QString uten = Velg(QStringLiteral("select min(objektid) from nh.objekt where mediagruppe_enhets_id is null"));
    tjeneste.Put(QStringLiteral("felles/bilder/web_hent_bilde.php?id=-1&type=jpeg"),
                 KolvaneTest::PngOf(Qt::darkGreen, 64, 48));
    Viewer->ViewObject(uten, nullptr);
    EXPECT_TRUE(Objekt->FImageEnView->Image().isNull());
    Objekt->btnLastBilde->click();
    EXPECT_TRUE(Objekt->BildeAdresse().endsWith(QStringLiteral("/felles/bilder/web_hent_bilde.php?id=-1&type=jpeg")))
        << Objekt->BildeAdresse().toStdString();
    ASSERT_TRUE(KolvaneTest::WaitUntil([&] { return !Objekt->FImageEnView->Image().isNull(); }));
    EXPECT_EQ(Objekt->FImageEnView->Image().size(), QSize(64, 48));
    // A picture the service does not have is said so.
    KolvaneTest::AdminExec(QStringLiteral("update nh.objekt set mediagruppe_enhets_id = 424242 where objektid = ") + uten);
    Viewer->ViewObject(uten, nullptr);
    EXPECT_TRUE(Objekt->FImageEnView->Image().isNull()) << "another object clears the picture";
    bruker->AcceptEverything();
    Objekt->btnLastBilde->click();
    EXPECT_TRUE(Objekt->BildeAdresse().contains(QStringLiteral("id=424242&type=jpeg")));
    ASSERT_TRUE(KolvaneTest::WaitUntil([&] { return !bruker->Messages().isEmpty(); }));
    EXPECT_TRUE(bruker->Messages().last().Text.contains(QStringLiteral("Kunne ikke hente bildet")))
        << bruker->Messages().last().Text.toStdString();
    qunsetenv("KOLVANE_WEB_TJENESTE");
}
