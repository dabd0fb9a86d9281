// The photo card viewer as the photo archivist uses it, on the real server: the viewer the
// database names for the photo cards once the photo packages are linked, showing a card, keeping,
// throwing away or holding on to edits when the user leaves the card, a new card, a removed card.
#include "forms/FormsTestSupport.h"

#include "shell/QIVF_DMain.h"
#include "shell/QIVF_UViewerDefinitions.h"
#include "shell/U_FotoStaticViewers.h"
#include "shell/QIVP_StaticLinkQIVFellesMediagrupper.h"
#include "support/FakeInteraction.h"
#include "support/KolvaneTestDb.h"
#include "viewers/QIVV_FotoKort1.h"
#include "platform/oracle/OracleDataSet.h"

#include "forms/D_L1ExpressGridExport.h"

#include <QAction>
#include <QDesktopServices>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <QComboBox>
#include <QDate>
#include <QLineEdit>
#include <gtest/gtest.h>

namespace {

// Takes the files the program hands to the desktop instead of opening them.
class TFilCatcher : public QObject {
    Q_OBJECT
public:
    TFilCatcher() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "Open"); }
    ~TFilCatcher() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    QList<QUrl> Opened;
public Q_SLOTS:
    void Open(const QUrl& AUrl) { Opened << AUrl; }
};

class FotokortViewer : public FormsTest {
protected:
    void SetUp() override
    {
        FormsTest::SetUp();
        QivStaticLinkFotoViewers();
        QivRegisterLinkedPackages();
        Services = NewServices();
        // As the photo card search does: the card table's schema names the session's tables.
        Supports<IQivOracleDBServices>(Services)->SetCurrentSchema(QStringLiteral("FOTO_SOLGRAN"));
        Viewer = QIVFdmMain->CreateViewer(QIVFdmMain, QIVFdmMain->MetaController(), 101, QString());
        ASSERT_TRUE(Viewer);
        Frame = Viewer->GetControl();
        Viewer->SetBrowser(std::make_shared<TRecordingBrowser>(Services));
        Frame->resize(1000, 700);
        Frame->show();
        Kort = qobject_cast<TQIVVFotoark1*>(Viewer->GetControl());
    }
    void TearDown() override
    {
        Viewer.reset();
        delete Frame.data();
        Flush();
        QivStaticUnlinkFotoViewers();
        QivStaticUnlinkQIVFellesMediagrupper();
        FormsTest::TearDown();
    }
    static QString Tittel(int AKort)
    {
        return KolvaneTest::AdminSelect(
            QStringLiteral("select coalesce(tittel, '<null>') from foto_solgran.fotoark where fotoark_id = %1").arg(AKort));
    }
    // The user types into a line and leaves it.
    static void Skriv(QLineEdit* AEdit, const QString& ATekst)
    {
        AEdit->setText(ATekst);
        AEdit->setModified(true);
        Q_EMIT AEdit->editingFinished();
    }
    QivRef<IQivDBServices> Services;
    QivRef<IQIVObjectViewer> Viewer;
    QPointer<QWidget> Frame;
    TQIVVFotoark1* Kort = nullptr;
    const int Forste = 1;
    const int Andre = 2;
};

} // namespace

TEST_F(FotokortViewer, TheDatabaseNamesItForThePhotoCardsAndItShowsACard)
{
    ASSERT_TRUE(Kort) << "the photo card viewer takes over from the plain media card viewer";
    Kort->VisObjekt(Forste);
    EXPECT_TRUE(Kort->ViserObjekt());
    EXPECT_EQ(Kort->GjeldendeFotoArkID(), Forste);
    EXPECT_EQ(Kort->edtFotokortID->text(), QString::number(Forste));
    EXPECT_EQ(Kort->edtTittel->text(), Tittel(Forste));
    EXPECT_GT(Kort->cbPeriode->count(), 1) << "the periods are listed";
    EXPECT_FALSE(Kort->acLagre->isEnabled());
    QString id;
    Kort->GetObjectID(id);
    EXPECT_EQ(id, QString::number(Forste));

    ASSERT_TRUE(Kort->MiniBildeFrame());
    EXPECT_FALSE(Kort->MiniBildeFrame()->ViserPlassholder()) << "the card's default picture";

    Viewer->ClearObject(false);
    EXPECT_TRUE(Kort->MiniBildeFrame()->ViserPlassholder());
    EXPECT_FALSE(Kort->ViserObjekt());
    EXPECT_EQ(Kort->GjeldendeFotoArkID(), 0);
    EXPECT_FALSE(Kort->acSlett->isEnabled());

    // A card that names no default picture shows the first photograph linked to it.
    KolvaneTest::AdminExec(QStringLiteral("update foto_solgran.fotoark set mediagruppe_enhets_id = null where fotoark_id = %1").arg(Andre));
    Kort->VisObjekt(Andre);
    EXPECT_FALSE(Kort->MiniBildeFrame()->ViserPlassholder());
}

TEST_F(FotokortViewer, LeavingAnEditedCardStoresDiscardsOrStaysAsTheUserAnswers)
{
    ASSERT_TRUE(Kort);
    const QString opprinnelig = Tittel(Forste);
    struct Tilfelle {
        QString Svar;
        bool Lagret;
        int VisesEtterpaa;
    };
    const Tilfelle tilfeller[] = {
        {QivButton::No, false, Andre},
        {QivButton::Cancel, false, Forste},
        {QivButton::Yes, true, Andre},
    };
    for (const Tilfelle& t : tilfeller) {
        SCOPED_TRACE(t.Svar.toStdString());
        TScopedFakeInteraction user;
        Kort->VisObjekt(Forste);
        Skriv(Kort->edtTittel, QStringLiteral("Ny tittel ") + t.Svar);
        EXPECT_TRUE(Kort->HasPendingUpdates());
        EXPECT_TRUE(Kort->acLagre->isEnabled());
        user->AnswerButton(t.Svar);
        try {
            Kort->VisObjekt(Andre);
        } catch (const EAbort&) {
        }
        EXPECT_EQ(user->MessageTexts(), QStringList{QivFotokortTekst::LagreEndringer});
        EXPECT_EQ(Tittel(Forste), t.Lagret ? QStringLiteral("Ny tittel ") + t.Svar : opprinnelig);
        EXPECT_EQ(Kort->GjeldendeFotoArkID(), t.VisesEtterpaa);
        if (t.VisesEtterpaa == Forste) {
            // Still there to be stored.
            EXPECT_TRUE(Kort->HasPendingUpdates());
            EXPECT_EQ(Kort->edtTittel->text(), QStringLiteral("Ny tittel ") + t.Svar);
            Services->CancelChanges(Kort);
        } else {
            EXPECT_FALSE(Kort->HasPendingUpdates());
        }
    }
}

TEST_F(FotokortViewer, AWrongDateIsRefusedWithAMessageAndTheCardKeepsItsDate)
{
    ASSERT_TRUE(Kort);
    TScopedFakeInteraction user;
    user->AcceptEverything();
    Kort->VisObjekt(Forste);
    const QString foer = Kort->edtDato->text();
    Skriv(Kort->edtDato, QStringLiteral("31.02.1950"));
    ASSERT_EQ(user->Messages().size(), 1);
    EXPECT_EQ(user->Messages().at(0).Text, QivFotokortTekst::UgyldigDato + QStringLiteral("31.02.1950"));
    EXPECT_EQ(Kort->edtDato->text(), foer);
    EXPECT_FALSE(Kort->HasPendingUpdates());

    Skriv(Kort->edtDato, QStringLiteral("17.05.1950"));
    EXPECT_EQ(Kort->dsetFotoArk->FieldByName(QStringLiteral("DATERING_DATO"))->AsDateTime().date(), QDate(1950, 5, 17));
    Kort->SaveUpdates();
    EXPECT_EQ(KolvaneTest::AdminSelect(QStringLiteral(
                  "select to_char(datering_dato, 'YYYY-MM-DD') from foto_solgran.fotoark where fotoark_id = %1").arg(Forste)),
              QStringLiteral("1950-05-17"));
}

TEST_F(FotokortViewer, ANewCardIsMadeByTheUserAndShownUnsavedWithTodaysDate)
{
    ASSERT_TRUE(Kort);
    TScopedFakeInteraction user;
    const int foer = KolvaneTest::AdminSelect(QStringLiteral("select max(fotoark_id) from foto_solgran.fotoark")).toInt();
    Kort->acNyttFotokort->trigger();
    EXPECT_TRUE(user->Messages().isEmpty()) << user->MessageTexts().join(QLatin1Char('|')).toStdString();
    const int ny = Kort->GjeldendeFotoArkID();
    EXPECT_GT(ny, foer);
    EXPECT_EQ(KolvaneTest::AdminSelect(QStringLiteral("select b.navn from foto_solgran.fotoark f join foto_solgran.bruker b "
                                                      "on b.bruker_id = f.registrert_av where f.fotoark_id = %1").arg(ny)),
              QStringLiteral("Kolvane bruker"))
        << "stored with the card";
    EXPECT_EQ(Kort->cbRegistrertAv->currentText(), QStringLiteral("Kolvane bruker"));
    EXPECT_EQ(Kort->edtRegistrertDato->text(), QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")));
    EXPECT_TRUE(Kort->HasPendingUpdates());
    EXPECT_TRUE(Kort->acLagre->isEnabled());
    Kort->acLagre->trigger();
    EXPECT_FALSE(Kort->HasPendingUpdates());
    EXPECT_EQ(KolvaneTest::AdminSelect(QStringLiteral(
                  "select registrert_dato::date = current_date from foto_solgran.fotoark where fotoark_id = %1").arg(ny)),
              QStringLiteral("t"));
}

TEST_F(FotokortViewer, ARemovedCardTakesItsOwnEditsAlongAndAsksAboutTheRest)
{
    ASSERT_TRUE(Kort);
    TScopedFakeInteraction user;
    Kort->acNyttFotokort->trigger();
    Kort->acLagre->trigger();
    const int ny = Kort->GjeldendeFotoArkID();
    ASSERT_GT(ny, 0);

    // The card's own edit: not asked about, never written.
    Skriv(Kort->edtTittel, QStringLiteral("Borte"));
    user->AnswerButton(QivButton::Yes);
    Kort->acSlett->trigger();
    EXPECT_EQ(user->MessageTexts(), QStringList{QivFotokortTekst::SlettSpoersmaal});
    EXPECT_EQ(KolvaneTest::AdminSelect(QStringLiteral("select count(*) from foto_solgran.fotoark where fotoark_id = %1").arg(ny)),
              QStringLiteral("0"));
    EXPECT_FALSE(Kort->ViserObjekt());
    EXPECT_FALSE(Kort->HasPendingUpdates());

    // Something else pending on the session: asked about first; No throws it away.
    Kort->acNyttFotokort->trigger();
    Kort->acLagre->trigger();
    const int andre = Kort->GjeldendeFotoArkID();
    user->Clear();
    const QString foer = Tittel(Forste);
    Services->ExecSQL(QStringLiteral("update fotoark set tittel = 'Uønsket' where fotoark_id = %1").arg(Forste), false);
    user->AnswerButton(QivButton::Yes);
    user->AnswerButton(QivButton::No);
    Kort->acSlett->trigger();
    EXPECT_EQ(user->MessageTexts(), (QStringList{QivFotokortTekst::SlettSpoersmaal, QivFotokortTekst::LagreEndringer}));
    EXPECT_EQ(Tittel(Forste), foer);
    EXPECT_EQ(KolvaneTest::AdminSelect(QStringLiteral("select count(*) from foto_solgran.fotoark where fotoark_id = %1").arg(andre)),
              QStringLiteral("0"));

    // No to the question: the card stays.
    Kort->VisObjekt(Forste);
    user->Clear();
    user->AnswerButton(QivButton::No);
    Kort->acSlett->trigger();
    EXPECT_EQ(Kort->GjeldendeFotoArkID(), Forste);
}

TEST_F(FotokortViewer, TheReportIsSavedToTheFileTheUserNamesAndOpened)
{
    ASSERT_TRUE(Kort);
    QTemporaryDir mappe;
    const QString fil = mappe.filePath(QStringLiteral("fotokort"));
    TScopedFakeInteraction user;
    TFilCatcher desktop;
    Kort->VisObjekt(Forste);
    user->AnswerForm<TQivSaveFileRequest>([&](TQivSaveFileRequest& r) {
        r.FileName = fil;
        return true;
    });
    Kort->acRapportTilFil->trigger();
    EXPECT_TRUE(user->Messages().isEmpty()) << user->MessageTexts().join(QLatin1Char('|')).toStdString();
    QFile rapport(fil + QStringLiteral(".html"));
    ASSERT_TRUE(rapport.open(QIODevice::ReadOnly)) << "the html suffix is added";
    const QString html = QString::fromUtf8(rapport.readAll());
    EXPECT_TRUE(html.contains(Tittel(Forste).toHtmlEscaped())) << html.left(400).toStdString();
    ASSERT_EQ(desktop.Opened.size(), 1);
    EXPECT_EQ(desktop.Opened.at(0).toLocalFile(), fil + QStringLiteral(".html"));

    // Cancelled: nothing written, nothing opened.
    user->AnswerForm<TQivSaveFileRequest>([](TQivSaveFileRequest&) { return false; });
    Kort->acRapportTilFil->trigger();
    EXPECT_EQ(desktop.Opened.size(), 1);
}

#include "test_fotokort_widgets.moc"
