// The photo card viewer as the photo archivist uses it, on the real server: the viewer the
// database names for the photo cards once the photo packages are linked, showing a card, keeping,
// throwing away or holding on to edits when the user leaves the card, a new card, a removed card.
#include "forms/FormsTestSupport.h"

#include "shell/QIVF_DMain.h"
#include "shell/QIVF_UViewerDefinitions.h"
#include "shell/widgets/U_FotoStaticViewers.h"
#include "shell/widgets/QIVP_StaticLinkQIVFellesMediagrupper.h"
#include "support/FakeInteraction.h"
#include "support/KolvaneTestDb.h"
#include "viewers/widgets/QIVV_FotoKort1.h"
#include "viewers/widgets/F_FotoFolkegruppeVelger.h"
#include "viewers/widgets/F_FotoStedVelger.h"
#include "viewers/widgets/F_NyGjenstand_Enkel.h"
#include "media/widgets/F_BildeInnlegging.h"
#include "basis/widgets/QIV_ExplorerViewer.h"
#include "forms/widgets/QIV_ExpressGrid.h"
#include "meta/QIV_MetaData.h"
#include "platform/oracle/OracleDataSet.h"

#include "forms/widgets/D_L1ExpressGridExport.h"

#include <QAction>
#include <QAbstractButton>
#include <QLabel>
#include <QDesktopServices>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <QComboBox>
#include <QDate>
#include <QLineEdit>
#include <QDragEnterEvent>
#include <QTabWidget>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolBar>
#include <gtest/gtest.h>

namespace {

// Takes the files or web addresses the program hands to the desktop instead of opening them.
class TUrlCatcher : public QObject {
    Q_OBJECT
public:
    // Qt calls the handler by the name "Open" through the meta-object, so Open must stay a slot
    // that takes a QUrl. A catcher covers a single scheme: the default takes local files, and a
    // test of web addresses passes "https".
    explicit TUrlCatcher(const QString& AScheme = QStringLiteral("file")) : fScheme(AScheme)
    {
        QDesktopServices::setUrlHandler(fScheme, this, "Open");
    }
    // The handler is registered for the whole process, so it is taken away with the object and
    // later tests do not inherit it.
    ~TUrlCatcher() override { QDesktopServices::unsetUrlHandler(fScheme); }
    // Kept in the order opened; the tests also use its size to show that nothing was opened.
    QList<QUrl> Opened;
public Q_SLOTS:
    void Open(const QUrl& AUrl) { Opened << AUrl; }

private:
    QString fScheme;
};

// Gives each test a photo card viewer on its own session with FOTO_SOLGRAN as the current schema.
// Tests act on the card through Kort and on the same session through Services, while AdminSelect
// looks from another session and so sees only what has been committed. Comparing the two views
// tells a pending edit from a stored one.
class FotokortViewer : public FormsTest {
protected:
    // The order counts: the packages are linked and registered before CreateViewer asks for a
    // viewer for table 101, and the session has its schema before the viewer gets to use it.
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
        // The browser carries the test's own session to the viewer. Statements run through
        // Services therefore share their pending changes with the card, which the tests of removal
        // and of links rely on.
        Viewer->SetBrowser(std::make_shared<TRecordingBrowser>(Services));
        Frame->resize(1000, 700);
        Frame->show();
        // Null when another viewer class was created for the table, which the first test reports
        // with a message of its own.
        Kort = qobject_cast<TQIVVFotoark1*>(Viewer->GetControl());
    }
    // The viewer reference goes first, then the widget, then the events still waiting, and only
    // then are the packages that supplied the viewer unlinked. Frame is a QPointer, so the delete
    // does nothing if the widget went with the viewer.
    void TearDown() override
    {
        Viewer.reset();
        delete Frame.data();
        Flush();
        QivStaticUnlinkFotoViewers();
        QivStaticUnlinkQIVFellesMediagrupper();
        FormsTest::TearDown();
    }
    // A new card, stored and shown.
    int NyttLagretKort()
    {
        // Goes through the same actions as the user, so the card is left shown with nothing
        // pending. The id is read last; 0 would mean that no card is shown.
        Kort->acNyttFotokort->trigger();
        Kort->acLagre->trigger();
        return Kort->GjeldendeFotoArkID();
    }
    // Reads the stored title from another session, so an edit not yet committed does not show
    // here. A null title comes back as '<null>', which keeps it apart from an empty one.
    static QString Tittel(int AKort)
    {
        return KolvaneTest::AdminSelect(
            QStringLiteral("select coalesce(tittel, '<null>') from foto_solgran.fotoark where fotoark_id = %1").arg(AKort));
    }
    // The user types into a line and leaves it.
    static void Skriv(QLineEdit* AEdit, const QString& ATekst)
    {
        // setText clears the modified flag and sends no editingFinished, so both are supplied by
        // hand; without them the card would not be told of an edit as it is when a user types and
        // leaves the line.
        AEdit->setText(ATekst);
        AEdit->setModified(true);
        Q_EMIT AEdit->editingFinished();
    }
    QivRef<IQivDBServices> Services;
    QivRef<IQIVObjectViewer> Viewer;
    // The viewer's widget, watched by a QPointer because it may be destroyed by others before
    // TearDown.
    QPointer<QWidget> Frame;
    // The same widget as Frame, seen as the photo card; not owned here.
    TQIVVFotoark1* Kort = nullptr;
    // Forste and Andre are cards 1 and 2 of foto_solgran, which the tests expect to find there
    // already.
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
    // The periods by their names in their order, the card's own chosen: what is chosen is stored
    // as the card's period.
    EXPECT_EQ(Kort->cbPeriode->itemText(1), KolvaneTest::AdminSelect(QStringLiteral(
                                                 "select navn from qiv_felles.periode order by rekkefolge limit 1")));
    EXPECT_EQ(Kort->cbPeriode->currentText(),
              KolvaneTest::AdminSelect(
                  QStringLiteral("select datering_periode from foto_solgran.fotoark where fotoark_id = %1").arg(Forste)));
    // Needed beside the comparison above: two empty texts would be equal too.
    EXPECT_FALSE(Kort->cbPeriode->currentText().isEmpty());
    EXPECT_FALSE(Kort->acLagre->isEnabled());
    QString id;
    Kort->GetObjectID(id);
    EXPECT_EQ(id, QString::number(Forste));

    ASSERT_TRUE(Kort->MiniBildeFrame());
    // The picture may arrive after VisObjekt has returned, so the test waits for the placeholder
    // to give way.
    EXPECT_TRUE(KolvaneTest::WaitUntil([&] { return !Kort->MiniBildeFrame()->ViserPlassholder(); }))
        << "the card's default picture";

    // Clearing must undo everything checked above: the picture, the card shown, its id, which
    // becomes 0, and the right to delete.
    Viewer->ClearObject(false);
    EXPECT_TRUE(Kort->MiniBildeFrame()->ViserPlassholder());
    EXPECT_FALSE(Kort->ViserObjekt());
    EXPECT_EQ(Kort->GjeldendeFotoArkID(), 0);
    EXPECT_FALSE(Kort->acSlett->isEnabled());

    // A card that names no default picture shows the first photograph linked to it.
    KolvaneTest::AdminExec(QStringLiteral("update foto_solgran.fotoark set mediagruppe_enhets_id = null where fotoark_id = %1").arg(Andre));
    TOracleSession* session = Kort->dsetFotoArk->Session();
    // The first card is shown again before the counter is read, so only the step from one card to
    // the next is measured, not what it takes to fill the viewer after it was cleared.
    Kort->VisObjekt(Forste);
    const quint64 before = session->RoundTrips();
    Kort->VisObjekt(Andre);
    // The card with its lists, the unit of its picture and its photographs; the picture's unit;
    // the current photograph's details and its file's (one by one they took seven).
    EXPECT_LE(session->RoundTrips() - before, 4u);
    EXPECT_TRUE(KolvaneTest::WaitUntil([&] { return !Kort->MiniBildeFrame()->ViserPlassholder(); }));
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
    // The order matters: No and Cancel must both leave the stored title as it was at the start,
    // and Yes replaces it. Were Yes earlier, the rows after it would be compared with a title that
    // is no longer stored.
    const Tilfelle tilfeller[] = {
        {QivButton::No, false, Andre},
        {QivButton::Cancel, false, Forste},
        {QivButton::Yes, true, Andre},
    };
    for (const Tilfelle& t : tilfeller) {
        SCOPED_TRACE(t.Svar.toStdString());
        TScopedFakeInteraction user;
        // Starts each round on the first card. No question may come up here, so the round before
        // must have left nothing pending.
        Kort->VisObjekt(Forste);
        Skriv(Kort->edtTittel, QStringLiteral("Ny tittel ") + t.Svar);
        EXPECT_TRUE(Kort->HasPendingUpdates());
        EXPECT_TRUE(Kort->acLagre->isEnabled());
        user->AnswerButton(t.Svar);
        // Staying on the card may reach the caller as EAbort. It is caught so that the checks
        // below run for all three answers.
        try {
            Kort->VisObjekt(Andre);
        } catch (const EAbort&) {
        }
        // The whole list is compared, so a second question or another message would fail the test
        // as well.
        EXPECT_EQ(user->MessageTexts(), QStringList{QivFotokortTekst::LagreEndringer});
        EXPECT_EQ(Tittel(Forste), t.Lagret ? QStringLiteral("Ny tittel ") + t.Svar : opprinnelig);
        EXPECT_EQ(Kort->GjeldendeFotoArkID(), t.VisesEtterpaa);
        if (t.VisesEtterpaa == Forste) {
            // Still there to be stored.
            EXPECT_TRUE(Kort->HasPendingUpdates());
            EXPECT_EQ(Kort->edtTittel->text(), QStringLiteral("Ny tittel ") + t.Svar);
            // After Cancel the edit is still pending. It is dropped here, or the next round's
            // VisObjekt would ask about it before its answer is laid ready.
            Services->CancelChanges(Kort);
        } else {
            EXPECT_FALSE(Kort->HasPendingUpdates());
        }
    }
}

TEST_F(FotokortViewer, WhatIsTypedIntoAMemoOrALineCountsBeforeTheUserLeavesIt)
{
    ASSERT_TRUE(Kort);
    TScopedFakeInteraction user;
    Kort->VisObjekt(Forste);
    // Key presses and focus need an active window; without one the focus checks below would fail
    // for reasons that have nothing to do with the card.
    Frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Frame));
    Kort->memMotivbeskrivelse->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(Kort->memMotivbeskrivelse));
    // The cursor goes to the end so that the keys are added to the text there is, which is what
    // the endsWith check below looks for.
    Kort->memMotivbeskrivelse->moveCursor(QTextCursor::End);
    QTest::keyClicks(Kort->memMotivbeskrivelse, QStringLiteral(" Skrevet"));
    EXPECT_TRUE(Kort->acLagre->isEnabled()) << "offered while he types";
    // "Neste" on the tool bar takes no focus: the memo's text is stored all the same.
    user->AnswerButton(QivButton::Yes);
    Kort->VisObjekt(Andre);
    EXPECT_EQ(user->MessageTexts(), QStringList{QivFotokortTekst::LagreEndringer});
    EXPECT_TRUE(KolvaneTest::AdminSelect(QStringLiteral("select motivbeskrivelse from foto_solgran.fotoark where fotoark_id = %1")
                                             .arg(Forste))
                    .endsWith(QStringLiteral(" Skrevet")));

    // A line the user is still in: its text is stored too, not lost.
    user->Clear();
    Kort->edtTittel->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(Kort->edtTittel));
    // The argument false moves the cursor without marking text, so the keys are appended and do
    // not replace the title.
    Kort->edtTittel->end(false);
    QTest::keyClicks(Kort->edtTittel, QStringLiteral(" i linjen"));
    user->AnswerButton(QivButton::Yes);
    // The focus is still in the line and editingFinished has not been sent, so the card must fetch
    // the text itself as it is left.
    Kort->VisObjekt(Forste);
    EXPECT_EQ(user->MessageTexts(), QStringList{QivFotokortTekst::LagreEndringer});
    EXPECT_TRUE(Tittel(Andre).endsWith(QStringLiteral(" i linjen"))) << Tittel(Andre).toStdString();
}

// A key typed into a memo makes the card pending at once ("Lagre Fotokort" lit by what the card
// holds, not by the memo); Tab goes on to the next field and the text stored has no tab in it.
TEST_F(FotokortViewer, AMemoEditIsPendingFromTheFirstKeyAndTabLeavesTheMemo)
{
    ASSERT_TRUE(Kort);
    // Known texts are stored before the card is shown, so the final result can be compared
    // exactly.
    KolvaneTest::AdminExec(QStringLiteral("update foto_solgran.fotoark set motivbeskrivelse = 'Motiv', "
                                          "utfyllende_info = 'Merknad' where fotoark_id = %1").arg(Forste));
    TScopedFakeInteraction user;
    Kort->VisObjekt(Forste);
    // The first page is brought forward before the memos are given the focus, since a widget on a
    // hidden page cannot hold it.
    Kort->pgcHoved->setCurrentIndex(0);
    Frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Frame));
    for (QPlainTextEdit* memo : {Kort->memMotivbeskrivelse, Kort->memInternMerknad}) {
        SCOPED_TRACE(memo->objectName().toStdString());
        memo->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(memo));
        memo->moveCursor(QTextCursor::End);
        QTest::keyClick(memo, Qt::Key_X);
        // The model is asked first and the action after it: the button should follow from what the
        // card holds.
        EXPECT_TRUE(Kort->Model()->Kit()->Pending()) << "the card holds the key";
        EXPECT_TRUE(Kort->acLagre->isEnabled());
        // A QPlainTextEdit takes Tab as text unless told otherwise, so both the focus and the text
        // are checked.
        QTest::keyClick(memo, Qt::Key_Tab);
        EXPECT_NE(QApplication::focusWidget(), static_cast<QWidget*>(memo)) << "Tab went on";
        EXPECT_FALSE(memo->toPlainText().contains(u'\t'));
    }
    Kort->acLagre->trigger();
    EXPECT_FALSE(Kort->acLagre->isEnabled());
    const QString lagret = KolvaneTest::AdminSelect(
        QStringLiteral("select motivbeskrivelse || '|' || utfyllende_info from foto_solgran.fotoark where fotoark_id = %1").arg(Forste));
    // Each memo got one plain X key, which types a small x: "Motiv" becomes "Motivx" and "Merknad"
    // becomes "Merknadx".
    EXPECT_EQ(lagret, QStringLiteral("Motivx|Merknadx"));
    EXPECT_TRUE(user->Messages().isEmpty()) << user->MessageTexts().join(u'|').toStdString();
}

TEST_F(FotokortViewer, AUserAddedWhileCardsAreShownIsListedOnTheCardThatNamesItAndAfterOppfrisk)
{
    ASSERT_TRUE(Kort);
    Kort->VisObjekt(Forste);
    // Counted before the new users exist, for the sum below.
    const int brukere = Kort->cbRegistrertAv->count();
    // Added from another session, so the lists already on the card know nothing of them. The next
    // card names 901; no card is made to name 902, which can only turn up if the whole list is
    // read again.
    KolvaneTest::AdminExec(QStringLiteral("insert into foto_solgran.bruker (bruker_id, navn) values (901, 'Ny registrator'), "
                                          "(902, 'Ny korrekturleser')"));
    KolvaneTest::AdminExec(QStringLiteral("update foto_solgran.fotoark set registrert_av = 901 where fotoark_id = %1").arg(Andre));
    Kort->VisObjekt(Andre);
    EXPECT_EQ(Kort->cbRegistrertAv->currentText(), QStringLiteral("Ny registrator"));
    // The user must be found at 1 or later, so neither item 0 nor the -1 of a failed search will
    // do.
    EXPECT_GE(Kort->cbKorrAv->findText(QStringLiteral("Ny korrekturleser")), 1) << "both lists read again";
    // The number from the other box serves here because both list the same users: the former count
    // plus 901 and 902.
    EXPECT_EQ(Kort->cbKorrAv->count(), brukere + 2);
    // This time the shown card does not name the new user, so only acOppfrisk can bring the name
    // in. The card shown and its chosen user must come through the refresh unchanged.
    KolvaneTest::AdminExec(QStringLiteral("insert into foto_solgran.bruker (bruker_id, navn) values (903, 'Enda en')"));
    Kort->acOppfrisk->trigger();
    EXPECT_EQ(Kort->GjeldendeFotoArkID(), Andre);
    EXPECT_GE(Kort->cbRegistrertAv->findText(QStringLiteral("Enda en")), 1);
    EXPECT_EQ(Kort->cbRegistrertAv->currentText(), QStringLiteral("Ny registrator"));
}

TEST_F(FotokortViewer, AWrongDateIsRefusedWithAMessageAndTheCardKeepsItsDate)
{
    ASSERT_TRUE(Kort);
    TScopedFakeInteraction user;
    user->AcceptEverything();
    Kort->VisObjekt(Forste);
    const QString foer = Kort->edtDato->text();
    // Well formed but not in the calendar, so a check of the pattern alone would let it through.
    Skriv(Kort->edtDato, QStringLiteral("31.02.1950"));
    // Must hold before the next line reads the first message.
    ASSERT_EQ(user->Messages().size(), 1);
    EXPECT_EQ(user->Messages().at(0).Text, QivFotokortTekst::UgyldigDato + QStringLiteral("31.02.1950"));
    EXPECT_EQ(Kort->edtDato->text(), foer);
    EXPECT_FALSE(Kort->HasPendingUpdates());

    Skriv(Kort->edtDato, QStringLiteral("17.05.1950"));
    // The field is checked before anything is stored, which shows that the text was read with the
    // day first; the 17 cannot be a month.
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
    // The highest id so far; the new card must come above it.
    const int foer = KolvaneTest::AdminSelect(QStringLiteral("select max(fotoark_id) from foto_solgran.fotoark")).toInt();
    Kort->acNyttFotokort->trigger();
    EXPECT_TRUE(user->Messages().isEmpty()) << user->MessageTexts().join(QLatin1Char('|')).toStdString();
    const int ny = Kort->GjeldendeFotoArkID();
    EXPECT_GT(ny, foer);
    // Another session can see the row before the user has pressed acLagre, so making the card
    // stores it at once together with the user who made it. What is still pending after that is
    // checked further down.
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
    // Both sides are cut to the date, and the answer comes back as text: "t" for true.
    EXPECT_EQ(KolvaneTest::AdminSelect(QStringLiteral(
                  "select registrert_dato::date = current_date from foto_solgran.fotoark where fotoark_id = %1").arg(ny)),
              QStringLiteral("t"));
}

TEST_F(FotokortViewer, ARemovedCardTakesItsOwnEditsAlongAndAsksAboutTheRest)
{
    ASSERT_TRUE(Kort);
    TScopedFakeInteraction user;
    const int ny = NyttLagretKort();
    ASSERT_GT(ny, 0);

    // The card's own edit: not asked about, never written.
    Skriv(Kort->edtTittel, QStringLiteral("Borte"));
    // A single answer is laid ready and a single message expected: the question about deleting.
    // The unsaved title of the same card must not bring up one of its own.
    user->AnswerButton(QivButton::Yes);
    Kort->acSlett->trigger();
    EXPECT_EQ(user->MessageTexts(), QStringList{QivFotokortTekst::SlettSpoersmaal});
    EXPECT_EQ(KolvaneTest::AdminSelect(QStringLiteral("select count(*) from foto_solgran.fotoark where fotoark_id = %1").arg(ny)),
              QStringLiteral("0"));
    EXPECT_FALSE(Kort->ViserObjekt());
    EXPECT_FALSE(Kort->HasPendingUpdates());

    // Something else pending on the session: asked about first; No throws it away.
    const int andre = NyttLagretKort();
    // Forgets the messages of the first removal, so that the lists compared below hold only this
    // one's.
    user->Clear();
    const QString foer = Tittel(Forste);
    // Changes another card on the viewer's own session without committing. The table needs no
    // schema name because SetUp made FOTO_SOLGRAN the current one.
    Services->ExecSQL(QStringLiteral("update fotoark set tittel = 'Uønsket' where fotoark_id = %1").arg(Forste), false);
    // The answers are used in the order given: Yes to deleting the card, then No to storing what
    // else is pending.
    user->AnswerButton(QivButton::Yes);
    user->AnswerButton(QivButton::No);
    Kort->acSlett->trigger();
    EXPECT_EQ(user->MessageTexts(), (QStringList{QivFotokortTekst::SlettSpoersmaal, QivFotokortTekst::LagreEndringer}));
    // No undoes the edit of the other card but not the removal, which the next check finds carried
    // out.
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
    // Given without a suffix on purpose; the report is looked for under the name with .html added.
    const QString fil = mappe.filePath(QStringLiteral("fotokort"));
    TScopedFakeInteraction user;
    TUrlCatcher desktop;
    Kort->VisObjekt(Forste);
    // The callback stands in for the file dialog: it fills in the name and returns true to accept.
    // The second time it returns false, as when the user cancels.
    user->AnswerForm<TQivSaveFileRequest>([&](TQivSaveFileRequest& r) {
        r.FileName = fil;
        return true;
    });
    Kort->acRapportTilFil->trigger();
    EXPECT_TRUE(user->Messages().isEmpty()) << user->MessageTexts().join(QLatin1Char('|')).toStdString();
    QFile rapport(fil + QStringLiteral(".html"));
    ASSERT_TRUE(rapport.open(QIODevice::ReadOnly)) << "the html suffix is added";
    const QString html = QString::fromUtf8(rapport.readAll());
    // The title is escaped before it is looked for, since characters such as & and < are written
    // differently in html.
    EXPECT_TRUE(html.contains(Tittel(Forste).toHtmlEscaped())) << html.left(400).toStdString();
    ASSERT_EQ(desktop.Opened.size(), 1);
    EXPECT_EQ(desktop.Opened.at(0).toLocalFile(), fil + QStringLiteral(".html"));

    // Cancelled: nothing written, nothing opened.
    user->AnswerForm<TQivSaveFileRequest>([](TQivSaveFileRequest&) { return false; });
    Kort->acRapportTilFil->trigger();
    // Still the one file from the first report, so the cancelled one has opened nothing.
    EXPECT_EQ(desktop.Opened.size(), 1);
}


// --- The card's links -----------------------------------------------------------------------------

namespace {

// What the user's own session sees of the card's links, and what is stored (another session).
QString Lenker(const QivRef<IQivDBServices>& AServices, const QString& ATabell, int AKort)
{
    // The table has no schema name, so the session's current schema decides, and links not yet
    // committed are counted too.
    return AServices->SelectString(
        QStringLiteral("select count(*) from %1 where fotoark_id = %2").arg(ATabell).arg(AKort), QString());
}
// Counts only committed links, and names foto_solgran outright because it does not run on the
// viewer's session. The count is text: compare it as text or turn it into a number first.
QString LagredeLenker(const QString& ATabell, int AKort)
{
    return KolvaneTest::AdminSelect(
        QStringLiteral("select count(*) from foto_solgran.%1 where fotoark_id = %2").arg(ATabell).arg(AKort));
}

// The navigator button of a link list.
QAction* Navigatorknapp(TQivGrid* AGrid, const QString& AHint)
{
    // findChildren also goes down into nested widgets, so the toolbar's own parent is compared as
    // well; otherwise a button with the same text on another list's navigator could be returned.
    for (QToolBar* bar : AGrid->parentWidget()->findChildren<QToolBar*>())
        for (QAction* a : bar->actions())
            if (a->text() == AHint && bar->parentWidget() == AGrid->parentWidget())
                return a;
    // Null when no such button stands beside the grid; the caller must check before it triggers.
    return nullptr;
}

} // namespace

TEST_F(FotokortViewer, TheCardShowsItsObjectsPlacesGroupsAndValuesAndHidesTheOlderFields)
{
    ASSERT_TRUE(Kort);
    // A card with an object pointing at a published photo card.
    const int kort = 20;
    // The link may be there already, in which case the insert does nothing.
    KolvaneTest::AdminExec(QStringLiteral("insert into foto_solgran.gjenstand_paa_foto (fotoark_id, gjenstand_id) values (%1, 1) "
                                          "on conflict do nothing").arg(kort));
    Kort->VisObjekt(kort);
    const struct {
        TOracleDataSet* DataSet;
        QString Tabell;
    } lister[] = {{Kort->dsetGjenstandPaaFoto, QStringLiteral("gjenstand_paa_foto")},
                  {Kort->dsetSteder, QStringLiteral("fotoark_sted")},
                  {Kort->dsetFolkegruppe, QStringLiteral("fotoark_folkegruppe")}};
    for (const auto& l : lister) {
        SCOPED_TRACE(l.Tabell.toStdString());
        ASSERT_TRUE(l.DataSet->Active());
        l.DataSet->Last();
        EXPECT_EQ(QString::number(l.DataSet->RecordCount()), LagredeLenker(l.Tabell, kort));
        // The lists must not be empty, since two counts of 0 would agree and prove nothing.
        EXPECT_GT(l.DataSet->RecordCount(), 0);
    }
    EXPECT_EQ(QString::number(Kort->dsetFotokortVerdi->RecordCount()),
              KolvaneTest::AdminSelect(QStringLiteral("select count(*) from foto_solgran.fotokort_verdi where fotokort_id = %1").arg(kort)));
    QStringList baser;
    for (Kort->dsetGjenstandPaaFoto->First(); !Kort->dsetGjenstandPaaFoto->Eof(); Kort->dsetGjenstandPaaFoto->Next())
        baser << Kort->dsetGjenstandPaaFoto->FieldByName(QStringLiteral("GJENSTANDSBASE"))->AsString();
    EXPECT_TRUE(baser.contains(QStringLiteral("Fotokort (web)"))) << baser.join(u'|').toStdString();
    // The name is empty for an object of this database, while the object linked above shows
    // "Fotokort (web)"; both kinds must stand in the same list.
    EXPECT_TRUE(baser.contains(QString())) << "an object of this database names none";
    EXPECT_FALSE(Kort->dsetGjenstandPaaFoto->FieldByName(QStringLiteral("MUSEUMSNR"))->Required);
    const TfraFotokortKlassifikasjon& side = *Kort->Klassifikasjon;
    EXPECT_FALSE(side.pgcLenker->isTabVisible(side.pgcLenker->indexOf(side.tsUtdatertFelt)));
    EXPECT_EQ(side.pgcLenker->tabText(side.pgcLenker->currentIndex()), QStringLiteral("Steder"));
    // Opening the lists and stepping through their rows must not count as an edit, or the user
    // would be asked to store a card he has only looked at.
    EXPECT_FALSE(Kort->HasPendingUpdates()) << "showing links is no edit";

    Viewer->ClearObject(false);
    for (const auto& l : lister)
        EXPECT_TRUE(!l.DataSet->Active() || l.DataSet->IsEmpty()) << l.Tabell.toStdString();
}

TEST_F(FotokortViewer, ObjectsDroppedFromAnObjectFormAreLinkedWithTheCardAndStoredWithIt)
{
    ASSERT_TRUE(Kort);
    TScopedFakeInteraction user;
    const int kort = 21;
    const QString foer = LagredeLenker(QStringLiteral("gjenstand_paa_foto"), kort);
    // The program keeps one drag object at a time (a new one frees the one before).
    const auto drag = [this](int ATabell, const QStringList& AIder) {
        // The ids are filled in through the reference that ObjectIDs() returns, and a null source
        // is enough, as the card looks at the table and the ids.
        auto* d = new TQivTableObjectsDragObject(nullptr, Table(ATabell));
        d->ObjectIDs() = AIder;
        return d;
    };
    const QStringList to{QStringLiteral("150"), QStringLiteral("151")};

    // No card shown: refused before anything is dropped.
    EXPECT_FALSE(Kort->Klassifikasjon->GjenstandSlippAksepteres(drag(102, to)));
    Kort->VisObjekt(kort);
    EXPECT_TRUE(Kort->Klassifikasjon->GjenstandSlippAksepteres(drag(102, to)));
    EXPECT_FALSE(Kort->Klassifikasjon->GjenstandSlippAksepteres(drag(101, {QStringLiteral("5")})))
        << "only objects of a table named Gjenstand";
    EXPECT_FALSE(Kort->Klassifikasjon->GjenstandSlippAksepteres(nullptr));
    // Made after the refused ones because a new drag object frees the one before. The pointer can
    // be used until the next call of drag, which comes with object 152 further down.
    auto* gjenstander = drag(102, to);

    // Cancel: nothing linked.
    user->AnswerButton(QivButton::Cancel);
    // Cancel comes out as EAbort, so a caller of SlippGjenstander must be ready for it; the card
    // is left with nothing pending.
    EXPECT_THROW(Kort->Klassifikasjon->SlippGjenstander(gjenstander), EAbort);
    EXPECT_FALSE(Kort->HasPendingUpdates());

    user->AnswerButton(QivButton::Yes);
    Kort->Klassifikasjon->SlippGjenstander(gjenstander);
    EXPECT_EQ(user->MessageTexts().last(), QivFotokortTekst::LeggTilGjenstander(2));
    // The two sessions are compared: the viewer's own sees both new links, while the other still
    // sees the former number, so nothing has been committed.
    EXPECT_EQ(Lenker(Services, QStringLiteral("gjenstand_paa_foto"), kort).toInt(), foer.toInt() + 2);
    EXPECT_EQ(LagredeLenker(QStringLiteral("gjenstand_paa_foto"), kort), foer) << "nothing committed";
    Kort->dsetGjenstandPaaFoto->Last();
    EXPECT_EQ(Kort->dsetGjenstandPaaFoto->RecordCount(), foer.toInt() + 2) << "the list shows them";
    EXPECT_TRUE(Kort->HasPendingUpdates());
    EXPECT_TRUE(Kort->acLagre->isEnabled());

    // Leaving the card and answering No throws them away; Yes stores them.
    user->AnswerButton(QivButton::No);
    // The No laid ready above answers the question about leaving the card, and the viewer's own
    // session is then back at the former number of links.
    Kort->VisObjekt(Andre);
    EXPECT_EQ(Lenker(Services, QStringLiteral("gjenstand_paa_foto"), kort), foer);
    Kort->VisObjekt(kort);
    auto* en = drag(102, {QStringLiteral("152")});
    user->AnswerButton(QivButton::Yes);
    Kort->Klassifikasjon->SlippGjenstander(en);
    EXPECT_EQ(user->MessageTexts().last(), QivFotokortTekst::LeggTilEnGjenstand);
    Kort->acLagre->trigger();
    // One more than at the start, not three: objects 150 and 151 were thrown away and only 152 was
    // stored.
    EXPECT_EQ(LagredeLenker(QStringLiteral("gjenstand_paa_foto"), kort).toInt(), foer.toInt() + 1);

    // A link that is there already: the database's refusal, nothing else changed.
    user->AnswerButton(QivButton::Yes);
    // The same drag object is dropped again, so object 152 is already linked to the card when the
    // second link is tried.
    EXPECT_ANY_THROW(Kort->Klassifikasjon->SlippGjenstander(en));
    // Ends the transaction in which the insert was refused, so it is not left open on the session
    // when the viewer is taken down.
    Services->Rollback();
}

TEST_F(FotokortViewer, TheObjectSearchFindsWhatWasTypedAndLinksThePickOrANewObject)
{
    ASSERT_TRUE(Kort);
    TScopedFakeInteraction user;
    KolvaneTest::AdminExec(QStringLiteral(
        "insert into foto_solgran.gjenstand (gjenstand_id, museumsnr, unr, gjenstand) values "
        "(90001, 'SM.O''1', null, 'Kiste med apostrof'), (90002, 'SM.50%', null, 'Prosent'), (90003, 'SM.50X', null, 'Ikke') "
        "on conflict do nothing"));
    // A card of its own for this test; the links counted below are those of card 22.
    const int kort = 22;
    Kort->VisObjekt(kort);
    TQivSearchDialog* dialog = Kort->Klassifikasjon->gjenstandSearchDialog;
    // Runs one search from the card's own action and returns the museum numbers found. With AVelg
    // the first row is picked and the dialog accepted; without it, or when nothing is found, the
    // dialog is cancelled.
    const auto soek = [&](const QString& ATekst, bool AVelg) {
        QStringList funnet;
        // Only laid ready here; it runs when the trigger below opens the dialog, so funnet is
        // filled by the time it is returned.
        user->AnswerForm<TQivDialogRequest<TQivSearchDialogForm>>([&](TQivDialogRequest<TQivSearchDialogForm>& r) {
            EXPECT_TRUE(dialog->SearchText().isEmpty()) << "each search starts empty";
            dialog->SetSearchText(ATekst);
            dialog->SearchAction()->trigger();
            TOracleDataSet* ds = dialog->DataSet();
            for (ds->First(); !ds->Eof(); ds->Next())
                funnet << ds->FieldByName(QStringLiteral("MUSEUMSNR"))->AsString();
            if (!AVelg || funnet.isEmpty())
                return false;
            // The user clicks the first row.
            QTreeView* view = dialog->Grid()->View();
            const QModelIndex forste = view->model()->index(0, 0);
            // Both the current row and the selection are set, as a click does, since setting the
            // result by hand bypasses the view's own mouse handling.
            view->setCurrentIndex(forste);
            view->selectionModel()->select(forste, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            r.Dialog->setResult(QivSearchDialogResult::Ok);
            return true;
        });
        Kort->Klassifikasjon->acLeggTilGjenstand->trigger();
        return funnet;
    };
    // As a wildcard, % would also have found SM.50X, which was stored for this purpose.
    EXPECT_EQ(soek(QStringLiteral("50%"), false), QStringList{QStringLiteral("SM.50%")}) << "% is no wildcard";
    // A small o finds the capital in SM.O'1, and the apostrophe passes through as an ordinary
    // character.
    EXPECT_EQ(soek(QStringLiteral("o'1"), true), QStringList{QStringLiteral("SM.O'1")});
    EXPECT_TRUE(user->Messages().isEmpty()) << user->MessageTexts().join(u'|').toStdString();
    // Asked on the viewer's own session, because the link is still pending there.
    EXPECT_EQ(Services->SelectString(QStringLiteral("select count(*) from gjenstand_paa_foto where fotoark_id = %1 and "
                                                    "gjenstand_id = 90001").arg(kort), QString()),
              QStringLiteral("1"));
    bool vises = false;
    for (Kort->dsetGjenstandPaaFoto->First(); !Kort->dsetGjenstandPaaFoto->Eof(); Kort->dsetGjenstandPaaFoto->Next())
        vises = vises || Kort->dsetGjenstandPaaFoto->FieldByName(QStringLiteral("GJENSTAND_ID"))->AsInteger() == 90001;
    // The link must also turn up in the list without the card being shown again.
    EXPECT_TRUE(vises);

    // "Ny Gjenstand": the museum number as typed; cancelled, the search stays open.
    TQivSearchDialogCustomButton* ny = dialog->CustomButtons().Item(0);
    EXPECT_EQ(ny->ButtonName(), QStringLiteral("NyGjenstand"));
    dialog->SetSearchText(QStringLiteral("SM.D'Or"));
    user->AnswerForm<TQivDialogRequest<TfrmNyGjenstand_Enkel>>([](TQivDialogRequest<TfrmNyGjenstand_Enkel>&) { return false; });
    // Starts as daOk so that the daNone checked below can only have been set by the handler.
    TQivSearchDialogAction handling = daOk;
    dialog->OnCustomButtonClick(dialog, ny, handling);
    EXPECT_EQ(handling, daNone);
    user->AnswerForm<TQivDialogRequest<TfrmNyGjenstand_Enkel>>([](TQivDialogRequest<TfrmNyGjenstand_Enkel>& r) {
        // The new object takes over what was typed in the search, apostrophe and all.
        EXPECT_EQ(r.Dialog->txtMuseumsnr->text(), QStringLiteral("SM.D'Or"));
        r.Dialog->txtGjenstand->setText(QStringLiteral("Vevstol 'gammel'"));
        return true;
    });
    handling = daOk;
    dialog->OnCustomButtonClick(dialog, ny, handling);
    // The search ends with Cancel although an object was made: the handler has linked the new
    // object itself, as the next check shows, so there is no row in the grid to pick.
    EXPECT_EQ(ny->ModalResult(), QivSearchDialogResult::Cancel);
    EXPECT_EQ(Services->SelectString(QStringLiteral("select g.gjenstand from gjenstand g join gjenstand_paa_foto p on "
                                                    "p.gjenstand_id = g.gjenstand_id where p.fotoark_id = %1 and "
                                                    "g.museumsnr = 'SM.D''Or'").arg(kort), QString()),
              QStringLiteral("Vevstol 'gammel'"));
    EXPECT_EQ(LagredeLenker(QStringLiteral("gjenstand_paa_foto"), kort),
              KolvaneTest::AdminSelect(QStringLiteral("select count(*) from foto_solgran.gjenstand_paa_foto where fotoark_id = %1").arg(kort)));
    EXPECT_TRUE(Kort->HasPendingUpdates());
    Kort->SaveUpdates();
    // Finds both objects after storing, the one picked and the one made, by their museum numbers:
    // two links.
    EXPECT_EQ(KolvaneTest::AdminSelect(QStringLiteral("select count(*) from foto_solgran.gjenstand_paa_foto p join "
                                                      "foto_solgran.gjenstand g using (gjenstand_id) where p.fotoark_id = %1 "
                                                      "and g.museumsnr in ('SM.O''1', 'SM.D''Or')").arg(kort)),
              QStringLiteral("2"));
}

TEST_F(FotokortViewer, PlacesAndGroupsComeThroughThePickersAndGoThroughTheLists)
{
    ASSERT_TRUE(Kort);
    TScopedFakeInteraction user;
    const int kort = 23;
    Kort->VisObjekt(kort);
    // The numbers of links before the test; each check below counts from them.
    const QString steder = LagredeLenker(QStringLiteral("fotoark_sted"), kort);
    const QString grupper = LagredeLenker(QStringLiteral("fotoark_folkegruppe"), kort);
    int sted = 0;
    user->AnswerForm<TQivDialogRequest<TfrmFotoStedVelger>>([&](TQivDialogRequest<TfrmFotoStedVelger>& r) {
        r.Dialog->UtforSok();
        // A place the card does not have yet.
        for (int rad = 0; rad < r.Dialog->Dataset()->RecordCount() && sted == 0; ++rad) {
            // Rows are numbered from 0 here, and VelgRad further down takes the same number.
            r.Dialog->Dataset()->SetRecNo(rad);
            const int id = int(r.Dialog->Dataset()->FieldByName(QStringLiteral("STED_ID"))->AsInteger());
            // The viewer's own session is asked, so a link still pending counts as taken. The loop
            // ends at the first free place because sted is then no longer 0.
            if (Services->SelectInteger(QStringLiteral("select count(*) from fotoark_sted where fotoark_id = %1 and sted_id = %2")
                                            .arg(kort).arg(id), 0) == 0) {
                sted = id;
                r.Dialog->VelgRad(rad);
            }
        }
        return true;
    });
    Kort->Klassifikasjon->acLeggTilSted->trigger();
    // The callback accepts even when it has found no free place, so this is what catches that
    // case.
    ASSERT_GT(sted, 0);
    int gruppe = 0;
    user->AnswerForm<TQivDialogRequest<TfrmFotoFolkegruppeVelger>>([&](TQivDialogRequest<TfrmFotoFolkegruppeVelger>& r) {
        r.Dialog->UtforSok();
        // The same way of choosing as for the places: the first group the card is not linked to
        // yet.
        for (int rad = 0; rad < r.Dialog->Dataset()->RecordCount() && gruppe == 0; ++rad) {
            r.Dialog->Dataset()->SetRecNo(rad);
            const int id = int(r.Dialog->Dataset()->FieldByName(QStringLiteral("FOLKEGRUPPE_ID"))->AsInteger());
            if (Services->SelectInteger(QStringLiteral("select count(*) from fotoark_folkegruppe where fotoark_id = %1 and "
                                                       "folkegruppe_id = %2").arg(kort).arg(id), 0) == 0) {
                gruppe = id;
                r.Dialog->VelgRad(rad);
            }
        }
        return true;
    });
    Kort->Klassifikasjon->acLeggTilFolkegruppe->trigger();
    ASSERT_GT(gruppe, 0);
    EXPECT_TRUE(user->Messages().isEmpty()) << user->MessageTexts().join(u'|').toStdString();
    EXPECT_EQ(Kort->dsetSteder->RecordCount(), steder.toInt() + 1);
    EXPECT_EQ(Kort->dsetFolkegruppe->RecordCount(), grupper.toInt() + 1);
    EXPECT_EQ(LagredeLenker(QStringLiteral("fotoark_sted"), kort), steder) << "nothing committed";
    // One press stores the place and the group together; until then the other session saw neither.
    Kort->acLagre->trigger();
    EXPECT_EQ(LagredeLenker(QStringLiteral("fotoark_sted"), kort).toInt(), steder.toInt() + 1);
    EXPECT_EQ(LagredeLenker(QStringLiteral("fotoark_folkegruppe"), kort).toInt(), grupper.toInt() + 1);

    // Removed through the list's navigator: gone from the list, stored with the card.
    QAction* slett = Navigatorknapp(Kort->Klassifikasjon->grdSteder, QStringLiteral("Slett raden"));
    ASSERT_TRUE(slett);
    // Makes a row current, as the navigator deletes the row the list stands on. It need not be the
    // place added above: only the number of links is compared afterwards.
    Kort->dsetSteder->First();
    slett->trigger();
    EXPECT_TRUE(user->Messages().isEmpty()) << user->MessageTexts().join(u'|').toStdString();
    EXPECT_EQ(Kort->dsetSteder->RecordCount(), steder.toInt());
    EXPECT_TRUE(Kort->HasPendingUpdates());
    // The list is one shorter, but the stored links still include the removed one until
    // SaveUpdates.
    EXPECT_EQ(LagredeLenker(QStringLiteral("fotoark_sted"), kort).toInt(), steder.toInt() + 1);
    Kort->SaveUpdates();
    EXPECT_EQ(LagredeLenker(QStringLiteral("fotoark_sted"), kort), steder);
}

TEST_F(FotokortViewer, VisPaaWebOpensTheObjectsAddressOrSaysWhyNot)
{
    ASSERT_TRUE(Kort);
    TScopedFakeInteraction user;
    user->AcceptEverything();
    TUrlCatcher web(QStringLiteral("https"));
    const int kort = 24;
    // Committed before the card is shown, so it opens with an empty list and the first message is
    // the one for no objects at all.
    KolvaneTest::AdminExec(QStringLiteral("delete from foto_solgran.gjenstand_paa_foto where fotoark_id = %1").arg(kort));
    Kort->VisObjekt(kort);
    Kort->Klassifikasjon->acVisPaaWeb->trigger();
    ASSERT_EQ(user->Messages().size(), 1);
    EXPECT_EQ(user->Messages().last().Text, QivFotokortTekst::IngenGjenstander);
    // An empty Melding means that an address is expected instead of a message. That case comes
    // last, because the ones before it check that nothing has been opened yet.
    const struct {
        int Gjenstand;
        QString Melding;
    } tilfeller[] = {{10, QivFotokortTekst::IkkeEksternGjenstand}, {3, QivFotokortTekst::IngenWeblink}, {1, QString()}};
    for (const auto& t : tilfeller) {
        SCOPED_TRACE(t.Gjenstand);
        user->Clear();
        // Leaves the card with only the object linked next, so there is no doubt which one the
        // action will take.
        Services->ExecSQL(QStringLiteral("delete from gjenstand_paa_foto where fotoark_id = %1").arg(kort), false);
        Kort->Klassifikasjon->KnyttGjenstand(t.Gjenstand);
        // Stands on the one row there is before the action is used on it.
        Kort->dsetGjenstandPaaFoto->First();
        Kort->Klassifikasjon->acVisPaaWeb->trigger();
        if (t.Melding.isEmpty()) {
            EXPECT_TRUE(user->Messages().isEmpty()) << user->MessageTexts().join(u'|').toStdString();
            ASSERT_EQ(web.Opened.size(), 1);
            EXPECT_TRUE(web.Opened.at(0).toString().startsWith(QStringLiteral("https://foto.solgran-museum.no/fotokort/")));
        } else {
            ASSERT_EQ(user->Messages().size(), 1);
            EXPECT_EQ(user->Messages().last().Text, t.Melding);
            EXPECT_TRUE(web.Opened.isEmpty());
        }
    }
    // The links swapped in the loop were never committed; this throws them away, so the viewer
    // goes down with nothing pending.
    Services->Rollback();
}

TEST_F(FotokortViewer, TheObjectListTakesADragOnlyWhileACardIsShown)
{
    ASSERT_TRUE(Kort);
    // An item view gets its drag events on the viewport, so that is where they must be sent.
    QWidget* liste = Kort->Klassifikasjon->grdGjenstander->View()->viewport();
    // Tells whether the list would take a drag of one object from the given table. A new drag
    // object is made for each call, which frees the one before.
    const auto tas = [&](int ATabell) {
        auto* d = new TQivTableObjectsDragObject(nullptr, Table(ATabell));
        d->ObjectIDs() << QStringLiteral("7");
        TQivDragMimeData data(d);
        QDragEnterEvent e(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        // Cleared first so that a true answer can only come from the list's own handling.
        e.setAccepted(false);
        QCoreApplication::sendEvent(liste, &e);
        return e.isAccepted();
    };
    Viewer->ClearObject(false);
    EXPECT_FALSE(tas(102)) << "no card to link to";
    Kort->VisObjekt(Forste);
    EXPECT_TRUE(tas(102));
    EXPECT_FALSE(tas(101));

    // Dropped: linked once the user says yes.
    TScopedFakeInteraction user;
    auto* d = new TQivTableObjectsDragObject(nullptr, Table(102));
    d->ObjectIDs() << QStringLiteral("77");
    TQivDragMimeData data(d);
    user->AnswerButton(QivButton::Yes);
    QDropEvent slipp(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // Delivered at once, not queued, so the question has been asked and answered when the call
    // returns.
    QCoreApplication::sendEvent(liste, &slipp);
    EXPECT_EQ(user->MessageTexts(), QStringList{QivFotokortTekst::LeggTilEnGjenstand});
    EXPECT_EQ(Services->SelectString(QStringLiteral("select count(*) from gjenstand_paa_foto where fotoark_id = %1 and "
                                                    "gjenstand_id = 77").arg(Forste), QString()),
              QStringLiteral("1"));
    // The dropped link was never committed, so card 1 keeps its former links for whatever runs
    // next.
    Services->Rollback();
}

TEST_F(FotokortViewer, ARemovedCardWithPendingLinksAsksAboutThemAndNeverWritesToItsRow)
{
    ASSERT_TRUE(Kort);
    TScopedFakeInteraction user;
    const int ny = NyttLagretKort();
    ASSERT_GT(ny, 0);
    auto* d = new TQivTableObjectsDragObject(nullptr, Table(102));
    d->ObjectIDs() << QStringLiteral("40");
    user->AnswerButton(QivButton::Yes);
    // Leaves a link pending, and the next line adds an edit of the card itself. Only the link is
    // something to ask about when the card is deleted, so the two must be told apart.
    Kort->Klassifikasjon->SlippGjenstander(d);
    Skriv(Kort->edtTittel, QStringLiteral("Skal ikke lagres"));
    // Delete: yes; store the other edits (the link) first: yes.
    user->Clear();
    user->AnswerButton(QivButton::Yes);
    user->AnswerButton(QivButton::Yes);
    Kort->acSlett->trigger();
    EXPECT_EQ(user->MessageTexts(), (QStringList{QivFotokortTekst::SlettSpoersmaal, QivFotokortTekst::LagreEndringer}));
    EXPECT_EQ(KolvaneTest::AdminSelect(QStringLiteral("select count(*) from foto_solgran.fotoark where fotoark_id = %1").arg(ny)),
              QStringLiteral("0"));
    // The link was stored on the second Yes, but must not outlive the card it belongs to.
    EXPECT_EQ(LagredeLenker(QStringLiteral("gjenstand_paa_foto"), ny), QStringLiteral("0")) << "gone with the card";
    EXPECT_FALSE(Kort->ViserObjekt());
    EXPECT_FALSE(Kort->HasPendingUpdates());
    // The list may be closed or open without rows; either way it shows no link of the removed
    // card.
    EXPECT_FALSE(Kort->dsetGjenstandPaaFoto->Active() && !Kort->dsetGjenstandPaaFoto->IsEmpty());
}

TEST_F(FotokortViewer, NyeFotokortOpensThePhotographRegistrationForNewCardsOfTheTable)
{
    ASSERT_TRUE(Kort);
    TScopedFakeInteraction user;
    bool spurt = false;
    user->AnswerForm<TQivDialogRequest<TfrmMediaInnlegging>>([&](TQivDialogRequest<TfrmMediaInnlegging>& r) {
        spurt = true;
        EXPECT_TRUE(dynamic_cast<TfrmBildeInnlegging*>(r.Dialog)) << "photographs, not documents";
        // Cancels the registration, so the test makes no cards.
        return false;
    });
    Kort->acNyeFotokort->trigger();
    // Proves that the form was opened at all; otherwise the check inside the callback would not
    // have run and the test would pass on nothing.
    EXPECT_TRUE(spurt);
    EXPECT_TRUE(user->Messages().isEmpty()) << user->MessageTexts().join(u'|').toStdString();
}

#include "test_fotokort_widgets.moc"

TEST_F(FotokortViewer, TheTypedValuesNameTheirType)
{
    ASSERT_TRUE(Kort);
    const int kort = 16;
    // Adds a value of type 4, which the card should show by the type's name: the row becomes
    // "Falmet=Tilstand" below.
    KolvaneTest::AdminExec(QStringLiteral("insert into foto_solgran.fotokort_verdi (fotokort_verdi_id, fotokort_id, verditype_id, verdi) "
                                          "values (900016, %1, 4, 'Falmet')").arg(kort));
    Kort->VisObjekt(kort);
    ASSERT_TRUE(Kort->dsetFotokortVerdi->Active());
    TQivGrid* grid = Kort->Klassifikasjon->grdVerdier;
    // Columns are found by field name, so the test does not depend on their order in the grid.
    const int type = grid->ColumnIndexOfField(QStringLiteral("VERDITYPE_ID"));
    const int verdi = grid->ColumnIndexOfField(QStringLiteral("VERDI"));
    QStringList vist;
    for (int r = 0; r < grid->Model()->rowCount(); ++r)
        vist << grid->Model()->index(r, verdi).data().toString() + QLatin1Char('=') + grid->Model()->index(r, type).data().toString();
    // Sorted because the select orders its rows as well; the order of the rows in the grid is not
    // what is tested.
    vist.sort();
    EXPECT_EQ(vist.join(u'|'),
              KolvaneTest::AdminSelect(QStringLiteral("select string_agg(v.verdi || '=' || t.navn, '|' order by v.verdi || '=' || t.navn) "
                                                      "from foto_solgran.fotokort_verdi v join foto_solgran.verditype t using "
                                                      "(verditype_id) where v.fotokort_id = %1").arg(kort)));
    EXPECT_TRUE(vist.contains(QStringLiteral("Falmet=Tilstand"))) << vist.join(u'|').toStdString();
    // The value the row holds is still the type's id.
    for (int r = 0; r < grid->Model()->rowCount(); ++r)
        EXPECT_GT(grid->Model()->index(r, type).data(QivGridRole::Value).toInt(), 0);
}

// Laid out as narrow as the card goes (a window on a screen scaled by 150 % gives it little room),
// the card shows its labels and values whole: the users' names in their boxes too, which are
// filled after the card was first laid out.
TEST_F(FotokortViewer, AtItsLeastWidthTheCardShowsItsLabelsAndValuesWhole)
{
    Kort->VisObjekt(Forste);
    ASSERT_FALSE(Kort->cbRegistrertAv->currentText().isEmpty());
    // Laid out again as the values came.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    Frame->resize(Frame->minimumSizeHint().width(), 700);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // Delivering the layout events may change the least width. The measurements below only count
    // if the frame is still exactly at it.
    ASSERT_EQ(Frame->width(), Frame->minimumSizeHint().width());
    QStringList cut;
    int seen = 0;
    for (QWidget* w : Frame->findChildren<QWidget*>()) {
        QString text;
        if (const auto* label = qobject_cast<QLabel*>(w))
            text = label->text();
        else if (const auto* button = qobject_cast<QAbstractButton*>(w))
            text = button->text();
        else if (const auto* box = qobject_cast<QComboBox*>(w))
            text = box->currentText();
        // Widgets on hidden pages have no settled size, and those without text have nothing that
        // can be cut.
        if (!w->isVisible() || text.isEmpty())
            continue;
        ++seen;
        // Narrower than its size hint means that the text does not fit. The text is noted with
        // both widths, so the failure message names each one.
        if (w->width() < w->sizeHint().width())
            cut << QStringLiteral("%1 (%2 of %3)").arg(text).arg(w->width()).arg(w->sizeHint().width());
    }
    // Guards against a card that shows next to nothing, where an empty list of cut texts would
    // prove little.
    EXPECT_GT(seen, 20);
    EXPECT_TRUE(cut.isEmpty()) << cut.join(QStringLiteral(", ")).toStdString();
}
