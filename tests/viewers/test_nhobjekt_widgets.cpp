// The viewer of natural-history objects as a user of the natural-history application sees it:
// new objects one at a time and many at once, carrying subject area, collection and object type
// over from the object shown before; the tab "Foto" only for users with the photo role; deleting
// with the hideable question; the picture of the object from the web image service; the fields
// the object search shows.
#include "shell/ShellTestSupport.h"
#include "forms/FormsTestSupport.h"
#include "forms/SearchFormTestSupport.h"

#include "basis/widgets/F_QIV_HTMLPrint.h"
#include "basis/QIV_DOABasis.h"
#include "basis/QIV_Interaction.h"
#include "media/widgets/QIV_ImageView.h"
#include "media/widgets/Fra_MiniBilde.h"
#include "platform/common/QivException.h"
#include "shell/QIVF_DMain.h"
#include "shell/QIVF_UViewerDefinitions.h"
#include "shell/widgets/QIVP_StaticLinkQIV_NH_OBJEKT.h"
#include "support/FakeInteraction.h"
#include "support/KolvaneTestDb.h"
#include "support/PictureServer.h"
#include "viewers/widgets/QIVV_FrameQIV_NH_OBJEKT_VIEWER.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QGuiApplication>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <gtest/gtest.h>

namespace {

// Switches the session of the services it is given and hands the same reference back, so the call
// can stand inside the making of the browser in Koble. The services must also implement
// IQivOracleDBServices, as the result of Supports is used without a test for null.
QivRef<IQivDBServices> NHTjenester(const QivRef<IQivDBServices>& AServices)
{
    // The search form of the objects resolves the session's names in the collection's schema.
    Supports<IQivOracleDBServices>(AServices)->SetCurrentSchema(QStringLiteral("NH"));
    return AServices;
}

// Starts the program's main data module in the natural-history application, logged on as the
// arguments say, with the object viewer's package linked in.
void StartNaturhistorie(QStringList AArgumenter)
{
    // The last argument selects the application, so the list must not be empty. It is taken by
    // value, which leaves the caller's arguments as they were.
    AArgumenter.last() = QStringLiteral("2");
    // A failed ASSERT leaves just this helper and not the SetUp that called it. Both fixtures
    // therefore ask HasFatalFailure() right after the call, before they go on with a data module
    // that may not be there.
    ASSERT_TRUE(QivCreateMainDataModule(AArgumenter));
    ASSERT_TRUE(QIVFdmMain && QIVFdmMain->StartupError().isEmpty());
    // Linking comes before registering, so that the object viewer's package is among those
    // registered when a viewer or form is asked for. The TearDown of both fixtures takes the link
    // away again.
    QivStaticLinkQIV_NH_OBJEKT();
    QivRegisterLinkedPackages();
}

// Gives each test a freshly started program with the object viewer made and shown, but not yet
// connected to the database. A test calls Koble itself, because the session decides what the
// viewer offers, and then works through Viewer for showing objects and through Objekt for the
// buttons and fields.
class NHObjektWidgets : public MainDataModuleTest {
protected:
    void SetUp() override
    {
        MainDataModuleTest::SetUp();
        StartNaturhistorie(ProgramArguments());
        // Without this return a failed start would go on to QIVFdmMain, which may be null.
        if (HasFatalFailure())
            return;
        Viewer = QIVFdmMain->CreateViewer(QIVFdmMain, QIVFdmMain->MetaController(), 201, QString());
        ASSERT_TRUE(Viewer);
        Frame = Viewer->GetControl();
        // The cast gives null when the control is of another class, so the check below proves
        // which viewer was docked and not merely that there is one.
        Objekt = qobject_cast<TQIV_NH_OBJEKT_VIEWER*>(Frame.data());
        ASSERT_TRUE(Objekt) << "the object table docks the natural-history object viewer";
        Frame->resize(1000, 720);
        Frame->show();
    }
    // Connects the viewer by giving it a browser over the services, with the schema already
    // switched. The photo test calls it a second time with a session of another user, on a viewer
    // made anew.
    void Koble(const QivRef<IQivDBServices>& AServices)
    {
        Viewer->SetBrowser(std::make_shared<TRecordingBrowser>(NHTjenester(AServices)));
    }
    void TearDown() override
    {
        // SetUp may have stopped before there was a viewer, hence the test for null. The browser
        // is taken away while the viewer still lives, and then viewer and widget go in that order.
        if (Viewer)
            Viewer->SetBrowser(nullptr);
        Viewer.reset();
        // Deleting null does nothing, so this also holds when the widget is already gone: the
        // QPointer has become null by then.
        delete Frame.data();
        // No event loop runs between tests, so objects waiting after deleteLater() would stay
        // alive. Delivering their events here lets them go while the package is still linked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QivStaticUnlinkQIV_NH_OBJEKT();
        MainDataModuleTest::TearDown();
    }
    // The label of an object as it is printed: barcode id, number and name.
    static QString Etikett(const QString& AID)
    {
        // Builds the expected label in SQL, independently of the viewer, with chr(10) between its
        // three lines. A null joined with || makes the whole text null, so the object asked for
        // needs both a barcode id and a number. The name falls back from Norwegian to Latin to
        // empty, which keeps the third line in place.
        return Velg(QStringLiteral("select strekkodeid || chr(10) || objektnr || chr(10) || coalesce(navn_norsk, navn_latin, '') "
                                   "from nh.objekt where objektid = ") + AID);
    }
    static bool ErPdf(const QString& AFil)
    {
        // The five bytes are read only when the file opens, so a file never written counts as no
        // PDF.
        QFile f(AFil);
        return f.open(QIODevice::ReadOnly) && f.read(5) == "%PDF-";
    }
    // The pages of a PDF file.
    static int PdfSider(const QString& AFil)
    {
        QFile pdf(AFil);
        // A file that cannot be opened gives -1, which no expected page count matches, so it
        // cannot pass for a document without pages.
        if (!pdf.open(QIODevice::ReadOnly))
            return -1;
        // Counts the page objects by their type entry. The (?!s) leaves out "/Type /Pages", the
        // node of the page tree, which would otherwise add to the count. Latin-1 turns each byte
        // into one character, so binary content in the file does no harm to the search.
        return int(QString::fromLatin1(pdf.readAll()).count(QRegularExpression(QStringLiteral("/Type\\s*/Page(?!s)"))));
    }
    // The user prints the next print preview into the PDF file AFil; the messages told before
    // it showed are counted into AMeldingerFoer.
    static void SkrivUtFraForhaandsvisning(TScopedFakeInteraction& ABruker, const QString& AFil, qsizetype* AMeldingerFoer)
    {
        // The lambda below runs after this helper has returned and captures by value. A plain
        // pointer is copied instead of the scoped object, whose end belongs to the test.
        TFakeInteraction* bruker = &*ABruker;
        // This only lays the answer ready, so it must be called before the click that opens the
        // preview. AMeldingerFoer is written when the preview comes and has to live until then.
        // The printer is destroyed as the lambda returns, which finishes the file, so the test can
        // read the PDF once the click is done.
        ABruker->AnswerForm<TQivPrintPreviewRequest>([=](TQivPrintPreviewRequest& r) {
            *AMeldingerFoer = bruker->Messages().size();
            QPrinter skriver(QPrinter::HighResolution);
            skriver.setOutputFormat(QPrinter::PdfFormat);
            skriver.setOutputFileName(AFil);
            r.Paint(&skriver);
            return true;
        });
    }
    // Reads through the administrator's access and not through the session of the viewer, so the
    // expectations see what has been committed and not what still waits for Lagre.
    static QString Velg(const QString& ASql) { return KolvaneTest::AdminSelect(ASql); }
    // AHvor is set into the statement as it stands after "where", so it must be a complete
    // condition. Tests extend one by appending " and ...".
    static int Antall(const QString& AHvor)
    {
        return Velg(QStringLiteral("select count(*) from nh.objekt where ") + AHvor).toInt();
    }
    QivRef<IQIVObjectViewer> Viewer;
    // Becomes null by itself when the widget is deleted, whoever deletes it.
    QPointer<QWidget> Frame;
    // The same widget as Frame under its own class. This pointer does not follow a deletion, so a
    // test that makes the viewer anew must set it again.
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
    // The highest id before anything is created. The condition in nye then picks out exactly the
    // objects this test makes, provided new ids lie above it, which is checked on the first one.
    const int start = Velg(QStringLiteral("select coalesce(max(objektid), 0) from nh.objekt")).toInt();
    const QString nye = QStringLiteral("objektid > ") + QString::number(start);

    // This object becomes the previous one from which the values are taken, so it has to be shown
    // before ActionNew is triggered.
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
    // QLineEdit sends textEdited when a user types but not on setText(), so the signal is sent by
    // hand to let the viewer see the change as typing.
    emit norsk->textEdited(norsk->text());
    EXPECT_FALSE(Objekt->ActionNew->isEnabled()) << "a new object waits for Lagre";
    ASSERT_TRUE(Objekt->ActionCommit->isEnabled());
    Objekt->ActionCommit->trigger();
    // Packs the saved row into one text, with a dash for a subject area that is null. With
    // collection 3 and type 5 it reads "Blåveis/-/3/5/0": both were carried over, the missing
    // subject area stayed missing, and the object is not yet open for web publishing.
    EXPECT_EQ(Velg(QStringLiteral("select navn_norsk || '/' || coalesce(fagomrid::text, '-') || '/' || samlingid || '/' || "
                                  "objekttypeid || '/' || kan_webpubliseres from nh.objekt where objektid = ") + ny),
              QStringLiteral("Blåveis/-/%1/%2/0").arg(samling, type));

    // Many at once: up to 100, anything else creates none; the object shown stays.
    struct TTilfelle {
        QString Svar;
        int Laget;
        bool Melding;
    };
    // The limit is tried on both sides: 100 is accepted and 101 refused with a message. Text that
    // is no number and a negative number create nothing and say nothing.
    const TTilfelle tilfeller[] = {{QStringLiteral("2"), 2, false},   {QStringLiteral("100"), 100, false},
                                   {QStringLiteral("101"), 0, true},  {QStringLiteral("ti"), 0, false},
                                   {QStringLiteral("-3"), 0, false}};
    for (const TTilfelle& t : tilfeller) {
        SCOPED_TRACE(t.Svar.toStdString());
        const int for_ = Antall(nye);
        const qsizetype meldinger = bruker->Messages().size();
        bruker->AnswerText(t.Svar);
        // Only the number above the limit brings a message, so only then is an answer laid ready
        // for it. In the other rounds it would be left over for a later question.
        if (t.Melding)
            bruker->AnswerClose();
        Objekt->btnOpprettNye->click();
        // Creating many does not move the viewer: it still shows the object made one at a time,
        // which therefore stays the source of the values in every round.
        EXPECT_EQ(Objekt->GetObjectId(), ny);
        if (t.Laget > 0)
            Objekt->ActionCommit->trigger();
        // Counts what this round added, since the objects of earlier rounds remain in the table.
        EXPECT_EQ(Antall(nye) - for_, t.Laget);
        ASSERT_EQ(bruker->Messages().size() - meldinger, t.Melding ? 1 : 0);
        if (t.Melding) {
            EXPECT_EQ(bruker->Messages().last().Text, QStringLiteral("Kan ikke opprette mer enn 100 objekter"));
        }
    }
    // 1 object made singly, 2 from the first round and 100 from the second make 103, all with the
    // same collection and type and no subject area.
    EXPECT_EQ(Antall(nye + QStringLiteral(" and samlingid = ") + samling + QStringLiteral(" and objekttypeid = ") + type +
                     QStringLiteral(" and fagomrid is null")),
              103);
    // As many different numbers as objects: each object got its own, also those made in one go.
    EXPECT_EQ(Velg(QStringLiteral("select count(distinct objektnr) from nh.objekt where ") + nye), QStringLiteral("103"));

    // Without the tick nothing goes along; a cancelled question creates nothing.
    Objekt->chkKopierFraForrige->setChecked(false);
    // One object is asked for and accepted, then five are typed in but cancelled by the false. The
    // single commit afterwards takes the total from 103 to 104, so nothing of the cancelled five
    // was waiting in the session.
    bruker->AnswerText(QStringLiteral("1"));
    Objekt->btnOpprettNye->click();
    bruker->AnswerText(QStringLiteral("5"), false);
    Objekt->btnOpprettNye->click();
    Objekt->ActionCommit->trigger();
    EXPECT_EQ(Antall(nye), 104);
    EXPECT_EQ(Antall(nye + QStringLiteral(" and samlingid is null and objekttypeid is null")), 1);
    // A picture of the viewer is saved only when the environment names a folder for it. No
    // expectation depends on it.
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
    // A user with the role is connected, but no object is shown yet, so there is no label to
    // print.
    EXPECT_FALSE(Objekt->btnSkrivUtStrekkode->isEnabled());

    // The second user gets a viewer built from the start, so nothing made for the first one, such
    // as the media frame, can be left in it. The old one is taken down in the order TearDown uses,
    // and Objekt is set again because its widget is gone.
    Viewer->SetBrowser(nullptr);
    Viewer.reset();
    delete Frame.data();
    Viewer = QIVFdmMain->CreateViewer(QIVFdmMain, QIVFdmMain->MetaController(), 201, QString());
    Frame = Viewer->GetControl();
    Objekt = qobject_cast<TQIV_NH_OBJEKT_VIEWER*>(Frame.data());
    ASSERT_TRUE(Objekt);
    const KolvaneTest::Logon uten = KolvaneTest::User(QStringLiteral("KOLVANE_NOROLE"));
    // A session apart from the one of the main data module, for a user without the photo role.
    // Name, password and database must be set before LogOn(), which uses them.
    auto* sesjon = new TOracleSession;
    sesjon->SetLogonUsername(uten.user);
    sesjon->SetLogonPassword(uten.password);
    sesjon->SetLogonDatabase(uten.database);
    sesjon->LogOn();
    Koble(std::make_shared<TQIVDOADBServices>(sesjon, true));
    EXPECT_FALSE(Objekt->FotoOpplasting());
    EXPECT_FALSE(Objekt->pgcHoved->isTabEnabled(1));
    // The tab keeps its place and caption for this user and is merely disabled.
    EXPECT_EQ(Objekt->pgcHoved->tabText(1), QStringLiteral("Foto"));
    EXPECT_FALSE(Objekt->FFotoFrame) << "no media frame is made without the role";
}

TEST_F(NHObjektWidgets, DeletingAsksUnlessTheQuestionIsHidden)
{
    TScopedFakeInteraction bruker;
    Koble(QIVFdmMain->OracleDBServices()->Clone());
    // The choice to hide the question outlives the viewer. It is reset first so that an earlier
    // choice cannot suppress the question expected here, and again at the end so that later tests
    // are asked.
    QivResetHiddenMessages(QivHiddenMessagesKey);
    const QString id = Velg(QStringLiteral("select max(objektid) from nh.objekt"));
    // Both ids are read before anything is deleted: the highest for the deletions with the
    // question, the next for the one without.
    const QString neste = Velg(QStringLiteral("select max(objektid) from nh.objekt where objektid < ") + id);
    Viewer->ViewObject(id, nullptr);
    ASSERT_TRUE(Objekt->ActionDelete->isEnabled());
    // Answers are given by the button's full text, with the ampersand that marks its shortcut key.
    bruker->AnswerButton(QStringLiteral("&Avbryt"));
    Objekt->ActionDelete->trigger();
    // After "Avbryt" there is nothing to save, which shows that the object was not marked as
    // deleted.
    EXPECT_FALSE(Objekt->ActionCommit->isEnabled());
    ASSERT_EQ(bruker->Messages().size(), 1);
    EXPECT_EQ(bruker->Messages().at(0).Caption, QStringLiteral("Slett objekt"));
    EXPECT_EQ(bruker->Messages().at(0).Text, QStringLiteral("Vil du slette objektet?"));
    // "Angre" brings a deleted object back.
    bruker->AnswerButton(QStringLiteral("&Slett"));
    Objekt->ActionDelete->trigger();
    // The deletion still waits in the session: no object is shown that could be deleted, but Lagre
    // has not been pressed, so "Angre" can bring it back.
    EXPECT_FALSE(Objekt->ActionDelete->isEnabled());
    Objekt->ActionRollback->trigger();
    EXPECT_TRUE(Objekt->ActionDelete->isEnabled());
    // Hidden: from then on the object goes at once.
    bruker->AnswerButton(QStringLiteral("&Slett"), true);
    Objekt->ActionDelete->trigger();
    Objekt->ActionCommit->trigger();
    EXPECT_EQ(Antall(QStringLiteral("objektid = ") + id), 0);
    Viewer->ViewObject(neste, nullptr);
    // No answer is laid ready this time, because no question is expected.
    Objekt->ActionDelete->trigger();
    Objekt->ActionCommit->trigger();
    EXPECT_EQ(Antall(QStringLiteral("objektid = ") + neste), 0);
    // The three are the cancelled question, the one undone afterwards and the one answered with
    // the tick. The deletion of the second object added none.
    EXPECT_EQ(bruker->Messages().size(), 3) << "the hidden question is not asked again";
    QivResetHiddenMessages(QivHiddenMessagesKey);
}

// Shown again (as after a photograph registered on it), the viewer keeps its object.
TEST_F(NHObjektWidgets, RefreshingKeepsTheObjectShown)
{
    TScopedFakeInteraction bruker;
    Koble(QIVFdmMain->OracleDBServices()->Clone());
    const QString id = Velg(QStringLiteral("select min(objektid) from nh.objekt"));
    Viewer->ViewObject(id, nullptr);
    // Takes no id, so the viewer has to remember the object by itself while it reads it again.
    Objekt->RefreshObject();
    EXPECT_EQ(Objekt->GetObjectId(), id);
    EXPECT_TRUE(Objekt->ActionDelete->isEnabled());
}

TEST_F(NHObjektWidgets, LoadingThePictureAsksTheWebImageServiceForTheMediaGroupUnit)
{
    TScopedFakeInteraction bruker;
    KolvaneTest::TPictureServer tjeneste;
    // Leads the viewer to the test's own picture server. An empty path gives the base address, to
    // which the viewer adds the script and its query.
    qputenv("KOLVANE_WEB_TJENESTE", tjeneste.Url(QString()).toUtf8());
    Koble(QIVFdmMain->OracleDBServices()->Clone());
    // An object without a media group unit is still asked for, with -1 as its id. The server
    // therefore gets its picture under exactly that address.
    const QString uten = Velg(QStringLiteral("select min(objektid) from nh.objekt where mediagruppe_enhets_id is null"));
    tjeneste.Put(QStringLiteral("felles/bilder/web_hent_bilde.php?id=-1&type=jpeg"),
                 KolvaneTest::PngOf(Qt::darkGreen, 64, 48));
    Viewer->ViewObject(uten, nullptr);
    // Showing an object does not fetch its picture; that waits for the button.
    EXPECT_TRUE(Objekt->FImageEnView->Image().isNull());
    Objekt->btnLastBilde->click();
    EXPECT_TRUE(Objekt->BildeAdresse().endsWith(QStringLiteral("/felles/bilder/web_hent_bilde.php?id=-1&type=jpeg")))
        << Objekt->BildeAdresse().toStdString();
    // The click only sends the request, and the picture arrives later through the event loop.
    // BildeAdresse() can be checked at once, the image only after waiting.
    ASSERT_TRUE(KolvaneTest::WaitUntil([&] { return !Objekt->FImageEnView->Image().isNull(); }));
    EXPECT_EQ(Objekt->FImageEnView->Image().size(), QSize(64, 48));
    // A picture the service does not have is said so.
    KolvaneTest::AdminExec(QStringLiteral("update nh.objekt set mediagruppe_enhets_id = 424242 where objektid = ") + uten);
    // The column was changed behind the viewer's back, so the object is shown again to read the
    // new unit. The picture is cleared by this although the id is the same.
    Viewer->ViewObject(uten, nullptr);
    EXPECT_TRUE(Objekt->FImageEnView->Image().isNull()) << "another object clears the picture";
    bruker->AcceptEverything();
    // Nothing was put on the server for 424242, so the request fails and the viewer reports it.
    Objekt->btnLastBilde->click();
    EXPECT_TRUE(Objekt->BildeAdresse().contains(QStringLiteral("id=424242&type=jpeg")));
    ASSERT_TRUE(KolvaneTest::WaitUntil([&] { return !bruker->Messages().isEmpty(); }));
    EXPECT_TRUE(bruker->Messages().last().Text.contains(QStringLiteral("Kunne ikke hente bildet")))
        << bruker->Messages().last().Text.toStdString();
    // The environment belongs to the whole process, so the address would otherwise reach the tests
    // that follow, when this server no longer exists.
    qunsetenv("KOLVANE_WEB_TJENESTE");
}

TEST_F(NHObjektWidgets, TheLabelOfTheObjectShownIsPrintedFromThePreview)
{
    TScopedFakeInteraction bruker;
    Koble(QIVFdmMain->OracleDBServices()->Clone());
    const QString id = Velg(QStringLiteral("select min(objektid) from nh.objekt where strekkodeid is not null"));
    Viewer->ViewObject(id, nullptr);
    ASSERT_TRUE(Objekt->btnSkrivUtStrekkode->isEnabled());
    QTemporaryDir mappe;
    const QString fil = mappe.filePath(QStringLiteral("etikett.pdf"));
    // Stands in for the user who prints from the preview. Without this answer the click would show
    // a form that nobody closes with a print, and no PDF would be written.
    bruker->AnswerForm<TQivPrintPreviewRequest>([&](TQivPrintPreviewRequest& r) {
        QPrinter skriver(QPrinter::HighResolution);
        skriver.setOutputFormat(QPrinter::PdfFormat);
        skriver.setOutputFileName(fil);
        r.Paint(&skriver);
        return true;
    });
    Objekt->btnSkrivUtStrekkode->click();
    // Together with the empty message list this shows that the preview really was opened and that
    // the label was printed without a word.
    EXPECT_EQ(bruker->Unanswered(), 0);
    EXPECT_TRUE(bruker->Messages().isEmpty());
    EXPECT_TRUE(ErPdf(fil));
    EXPECT_EQ(Objekt->fSisteStrekkode, Etikett(id));

    // An object without a barcode id is labelled with its id; with no object shown there is no label.
    KolvaneTest::AdminExec(QStringLiteral("update nh.objekt set strekkodeid = null where objektid = ") + id);
    // Called directly with the id, after the change in the database and without showing the object
    // again, so the label must come from the row as it is now.
    Objekt->SkrivUtStrekkode(id.toLongLong(), false);
    EXPECT_TRUE(Objekt->fSisteStrekkode.startsWith(id + QLatin1Char('\n')));
    Viewer->ViewObject(QString(), nullptr);
    EXPECT_FALSE(Objekt->btnSkrivUtStrekkode->isEnabled());
    // The button is disabled, so the method is called directly. It must also clear the last label,
    // or the text of the earlier object would still stand there.
    Objekt->SkrivUtStrekkodeForGjenstand();
    EXPECT_TRUE(Objekt->fSisteStrekkode.isEmpty());
}

// "Lag strekkoder for gjenstander": the labels on a sheet of the layout in the print preview, from
// which the user prints them, and their lines laid out on the clipboard.
TEST_F(NHObjektWidgets, TheBarcodeListIsPrintedAndLaidOutOnTheClipboard)
{
    TScopedFakeInteraction bruker;
    bruker->AcceptEverything();
    Koble(QIVFdmMain->OracleDBServices()->Clone());
    QTemporaryDir mappe;
    const QString fil = mappe.filePath(QStringLiteral("etiketter.pdf"));
    ASSERT_TRUE(Objekt->btnStrekkoderGjenstander->isEnabled());
    const QString fra = Velg(QStringLiteral("select min(objektid) from nh.objekt where strekkodeid is not null"));
    // Takes the fifth id counted from fra, not fra + 4, so that gaps in the ids do not change the
    // number of labels.
    const QString til = Velg(QStringLiteral("select max(objektid) from (select objektid from nh.objekt where objektid >= ") +
                             fra + QStringLiteral(" order by objektid limit 5) t"));
    const QStringList ider = Velg(QStringLiteral("select string_agg(objektid::text, ',' order by objektid) from nh.objekt "
                                                 "where objektid between ") + fra + QStringLiteral(" and ") + til)
                                 .split(QLatin1Char(','));
    // The layout worked out below needs exactly five labels: two full bands and one half-filled.
    ASSERT_EQ(ider.size(), 5);
    QStringList linjer;
    for (const QString& id : ider)
        linjer << Etikett(id).split(QLatin1Char('\n'));
    // Two labels across, three lines each: the labels run down a column of the band first.
    QStringList forventet;
    for (int k = 0; k < 9; ++k)
        forventet << linjer.value((k / 3) * 6 + k % 3) + QLatin1Char('\t') + linjer.value((k / 3) * 6 + k % 3 + 3);
    Objekt->edtFraID->setText(fra);
    Objekt->edtTilID->setText(til);
    Objekt->edtKolonner->setText(QStringLiteral("2"));
    // Stays at -1 if the preview never opens, so a missing preview cannot be taken for one that
    // came before the messages.
    qsizetype meldingerFoer = -1;
    SkrivUtFraForhaandsvisning(bruker, fil, &meldingerFoer);
    Objekt->btnStrekkoderGjenstander->click();
    EXPECT_EQ(bruker->Unanswered(), 0) << "the labels are shown in the print preview";
    EXPECT_EQ(meldingerFoer, 0) << "the preview comes first";
    ASSERT_EQ(bruker->Messages().size(), 1);
    EXPECT_EQ(bruker->Messages().last().Text, QStringLiteral("Liste av strekkoder generert og kopiert til utklipstavlen"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), forventet.join(QLatin1Char('\n')));
    EXPECT_TRUE(ErPdf(fil));
    EXPECT_EQ(PdfSider(fil), 1) << "two labels across, three rows of them on one page";
    // The labels are made in the order of the ids, so the last one kept is that of the upper
    // bound.
    EXPECT_EQ(Objekt->fSisteStrekkode, Etikett(til));

    // Bad entries are refused before anything is printed or copied.
    struct TTilfelle {
        QString Fra, Til, Kolonner, Rader, Melding;
    };
    // Each row spoils a single entry and names the message for it: range reversed, below 1, not a
    // number, no columns, and an empty field, which counts as not a whole number.
    const TTilfelle tilfeller[] = {
        {fra, QString::number(fra.toInt() - 1), QStringLiteral("3"), QStringLiteral("3"),
         QStringLiteral("\"Til ID\" kan ikke være mindre enn \"Fra ID\".")},
        {QStringLiteral("0"), fra, QStringLiteral("3"), QStringLiteral("3"), QStringLiteral("\"Fra ID\" må være 1 eller mer.")},
        {QStringLiteral("en"), fra, QStringLiteral("3"), QStringLiteral("3"), QStringLiteral("\"Fra ID\" må være et helt tall.")},
        {fra, til, QStringLiteral("0"), QStringLiteral("3"), QStringLiteral("\"Kolonner\" må være 1 eller mer.")},
        {fra, til, QStringLiteral("3"), QString(), QStringLiteral("\"Rader pr etikett\" må være et helt tall.")},
    };
    // The number of previews so far and a marker text on the clipboard show after the loop that no
    // refused entry got as far as either.
    const qsizetype skjemaer = bruker->Forms().size();
    QGuiApplication::clipboard()->setText(QStringLiteral("urørt"));
    for (const TTilfelle& t : tilfeller) {
        SCOPED_TRACE(t.Melding.toStdString());
        Objekt->edtFraID->setText(t.Fra);
        Objekt->edtTilID->setText(t.Til);
        Objekt->edtKolonner->setText(t.Kolonner);
        Objekt->edtRader->setText(t.Rader);
        const qsizetype for_ = bruker->Messages().size();
        Objekt->btnStrekkoderGjenstander->click();
        // Exactly one message for each round: the first wrong entry ends the work, and no success
        // message follows.
        ASSERT_EQ(bruker->Messages().size(), for_ + 1);
        EXPECT_TRUE(bruker->Messages().last().Text.contains(t.Melding)) << bruker->Messages().last().Text.toStdString();
    }
    EXPECT_EQ(bruker->Forms().size(), skjemaer) << "no preview";
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("urørt"));
}

// "Lag strekkoder for magasin": after the question, a label for every storage place that carries
// a barcode, in the order of the place paths, shown in the print preview before anything is
// printed, and laid out on the clipboard; "Avbryt" to the question shows and prints nothing.
TEST_F(NHObjektWidgets, TheStoragePlacesGetTheirLabels)
{
    TScopedFakeInteraction bruker;
    Koble(QIVFdmMain->OracleDBServices()->Clone());
    QTemporaryDir mappe;
    const QString fil = mappe.filePath(QStringLiteral("magasin.pdf"));
    ASSERT_TRUE(Objekt->btnStrekkoderMagasin->isEnabled());
    QGuiApplication::clipboard()->setText(QStringLiteral("urørt"));
    bruker->AnswerClose(); // "Avbryt"
    // Answered with "Avbryt", so neither a preview is opened nor the marker on the clipboard
    // replaced.
    Objekt->btnStrekkoderMagasin->click();
    ASSERT_EQ(bruker->Messages().size(), 1);
    EXPECT_EQ(bruker->Messages().last().Text, QStringLiteral("Vil du skrive ut strekkoder for hele magasinet?"));
    EXPECT_TRUE(bruker->Forms().isEmpty());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("urørt"));

    // Comes only after the cancelled round, because from here on the question is to be answered
    // with yes.
    bruker->AcceptEverything();
    Objekt->edtKolonner->setText(QStringLiteral("1"));
    qsizetype meldingerFoer = -1;
    SkrivUtFraForhaandsvisning(bruker, fil, &meldingerFoer);
    Objekt->btnStrekkoderMagasin->click();
    EXPECT_EQ(bruker->Unanswered(), 0) << "the labels are shown in the print preview";
    // The two are the cancelled question from above and the one just accepted. The message about
    // the clipboard would be the third.
    EXPECT_EQ(meldingerFoer, 2) << "the preview comes after the question and before the clipboard's message";
    ASSERT_FALSE(bruker->Messages().isEmpty());
    EXPECT_EQ(bruker->Messages().last().Text, QStringLiteral("Liste av magasinstrekkoder generert og kopiert til utklipstavlen"));
    // Three lines a label: the id of the place, its path and the description of its type. They are
    // joined in the order of the paths, so a magazine stands right before its own cabinets.
    const QStringList steder = Velg(QStringLiteral("select string_agg(t.stedid || chr(10) || hendelser.beregnstedstiforsted(t.stedid) "
                                                   "|| chr(10) || st.beskrivelse, chr(10) order by hendelser.beregnstedstiforsted(t.stedid)) "
                                                   "from nh.sted t join nh.stedstype st on st.stedstype = t.stedstype "
                                                   "where st.kan_ha_strekkode = 1"))
                                   .split(QLatin1Char('\n'));
    // 4 magazines and 4 * 30 cabinets are 124 labels, with three lines each 372 entries.
    ASSERT_EQ(steder.size(), 124 * 3) << "four magazines with thirty cabinets each";
    EXPECT_EQ(steder.mid(0, 3), (QStringList{QStringLiteral("1000"), QStringLiteral("Magasin 1"), QStringLiteral("Magasin")}));
    EXPECT_EQ(steder.mid(3, 3),
              (QStringList{QStringLiteral("1001"), QStringLiteral("Magasin 1, skap 1"), QStringLiteral("Skap")}));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), steder.join(QLatin1Char('\n'))) << "one label across, three lines each";
    // Read now, because the second printing below writes into the same file.
    const int enIBredden = PdfSider(fil);
    EXPECT_GT(enIBredden, 1);
    // 124 / 5 is 24 in whole numbers, so 24 pages is the most that is accepted.
    EXPECT_LE(enIBredden, 124 / 5) << "one label across, at least five of them down a page";
    EXPECT_EQ(Objekt->fSisteStrekkode, steder.mid(steder.size() - 3).join(QLatin1Char('\n')));

    // Three across, three lines each: the sheet has a third of the rows, and the list three labels a row.
    Objekt->edtKolonner->setText(QStringLiteral("3"));
    Objekt->edtRader->setText(QStringLiteral("3"));
    SkrivUtFraForhaandsvisning(bruker, fil, &meldingerFoer);
    Objekt->btnStrekkoderMagasin->click();
    EXPECT_EQ(bruker->Unanswered(), 0);
    // The first line of the clipboard holds the first lines of three labels side by side. Each
    // label takes three entries of steder, so these are at 0, 3 and 6.
    EXPECT_EQ(QGuiApplication::clipboard()->text().section(QLatin1Char('\n'), 0, 0),
              QStringList({steder[0], steder[3], steder[6]}).join(QLatin1Char('\t')));
    const int treIBredden = PdfSider(fil);
    EXPECT_GE(treIBredden, 1);
    // A third of the pages, rounded up: 20 pages with one label across allow (20 + 2) / 3 = 7 with
    // three.
    EXPECT_LE(treIBredden, (enIBredden + 2) / 3) << "three labels a row, the rows as high as before";
}

// The printed sheet follows the layout: "Kolonner" labels a row, in the order of the list, each its
// bar code over "Rader pr etikett" lines; the last row is filled with empty cells.
TEST(NHObjektStrekkoder, TheSheetHasTheLabelsAcrossAndTheirLinesDown)
{
    QStringList etiketter;
    // arg() replaces all places marked %1, so the first label reads 101, NH-1, Art 1. Seven labels
    // over three columns need three rows, whose nine cells leave two empty.
    for (int i = 1; i <= 7; ++i)
        etiketter << QStringLiteral("10%1\nNH-%1\nArt %1").arg(i);
    etiketter[4] = QStringLiteral("105\nNH-5"); // a label of two lines keeps the room of the third
    const QString html = QivNHObjekt_EtikettArkHtml(etiketter, 3, 3);
    QTextDocument dokument;
    dokument.setHtml(html);
    QTextTable* ark = nullptr;
    // A table is a kind of frame in QTextDocument, so the first child frame that can be cast to
    // one is the sheet.
    for (QTextFrame* f : dokument.rootFrame()->childFrames())
        if (!ark)
            ark = qobject_cast<QTextTable*>(f);
    ASSERT_TRUE(ark);
    EXPECT_EQ(ark->columns(), 3);
    EXPECT_EQ(ark->rows(), 3);
    // Selects from the first to the last position in a cell, which gives all its paragraphs and
    // not just the first.
    auto tekst = [&](int r, int c) {
        QTextCursor markert = ark->cellAt(r, c).firstCursorPosition();
        markert.setPosition(ark->cellAt(r, c).lastCursorPosition().position(), QTextCursor::KeepAnchor);
        return markert.selectedText();
    };
    // Cell i lies in row i / 3 and column i % 3, so the labels run across first: the fourth stands
    // at the start of the second row. Cells 7 and 8 are those left over.
    for (int i = 0; i < 9; ++i) {
        SCOPED_TRACE(i);
        if (i < 7)
            EXPECT_TRUE(tekst(i / 3, i % 3).contains(QStringLiteral("NH-%1").arg(i + 1))) << tekst(i / 3, i % 3).toStdString();
        else
            EXPECT_TRUE(tekst(i / 3, i % 3).trimmed().isEmpty());
    }
    // every label three lines high: the two-line label is filled up
    const QStringList celler = html.split(QStringLiteral("<td valign=\"top\"")).mid(1);
    ASSERT_EQ(celler.size(), 9);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(celler[i].count(QStringLiteral("<p ")), 3) << i;
    // a label of more lines than the layout keeps them all
    EXPECT_TRUE(QivNHObjekt_EtikettArkHtml({QStringLiteral("1\na\nb\nc")}, 1, 2).contains(QStringLiteral(">c</p>")));
    EXPECT_THROW(QivNHObjekt_EtikettArkHtml(etiketter, 0, 3), Exception);
    // The first line of a label is what the bar code is made from. Digits such as 101 are accepted
    // there, while "NH-1" is refused with an exception.
    EXPECT_THROW(QivNHObjekt_EtikettArkHtml({QStringLiteral("NH-1")}, 3, 3), Exception);
}

TEST(NHObjektStrekkoder, TheListFillsTheLastBandWithEmptyCells)
{
    const QStringList linjer = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"),
                                QStringLiteral("e")};
    // A band holds 2 * 2 = 4 lines and is filled column by column, so a and b stand left of c and
    // d. The fifth line opens a second band, which is written out in full: "e" with an empty
    // neighbour, then a row of two empty cells.
    EXPECT_EQ(QivNHObjekt_StrekkodeListe(linjer, 2, 2),
              (QStringList{QStringLiteral("a\tc"), QStringLiteral("b\td"), QStringLiteral("e\t"), QStringLiteral("\t")}));
    // With one column and five lines a label there is a single full band, and the list comes out
    // unchanged.
    EXPECT_EQ(QivNHObjekt_StrekkodeListe(linjer, 1, 5), linjer);
    // No labels give no rows at all, not a band of empty cells.
    EXPECT_TRUE(QivNHObjekt_StrekkodeListe({}, 3, 3).isEmpty());
    EXPECT_THROW(QivNHObjekt_EtikettHtml(QStringLiteral("NH-1\nx")), Exception);
    // Names go into HTML, so an ampersand in them must be escaped to appear as it was written.
    EXPECT_TRUE(QivNHObjekt_EtikettHtml(QStringLiteral("0700001\nNH-1\nBjørk & bær")).contains(QStringLiteral("Bjørk &amp; bær")));
}

namespace {

// The search form of the natural-history objects as a curator of application 2 opens it.
class NHObjektSok : public SearchFormTest {
protected:
    void SetUp() override
    {
        // Calls the SetUp of MainDataModuleTest and not the one of SearchFormTest, since the
        // program is started here as the natural-history application. The browsing that the search
        // form works with is then installed by hand.
        MainDataModuleTest::SetUp();
        StartNaturhistorie(ProgramArguments());
        if (HasFatalFailure())
            return;
        QivInstallStandardBrowseImplementation();
    }
    void TearDown() override
    {
        SearchFormTest::TearDown();
        QivStaticUnlinkQIV_NH_OBJEKT();
    }
};

} // namespace

// The result of the object search shows what a curator finds an object by: its number and
// names, subject area, collection and object type by name, where it was found and where it is
// kept, each column wide enough for its caption.
TEST_F(NHObjektSok, TheResultShowsTheFieldsACuratorSearchesBy)
{
    // Remembers the subject area so that it can be put back at the end. It is cleared before the
    // form is opened, so the search already finds the object without one.
    const QString fagomr = KolvaneTest::AdminSelect(QStringLiteral("select fagomrid from nh.objekt where objektid = 2"));
    KolvaneTest::AdminExec(QStringLiteral("update nh.objekt set fagomrid = null where objektid = 2"));
    TfrmObjektRedigering* form = Open(201);
    ASSERT_TRUE(form);
    Search(form);
    ASSERT_GT(Rows(form), 2);
    TQivGrid* grid = form->Grid1;
    QStringList captions;
    for (int i = 0; i < grid->ColumnCount(); ++i)
        captions << grid->Column(i).Caption;
    // (the key the form keeps for each row stands after them)
    EXPECT_EQ(captions.mid(0, 9), (QStringList{QStringLiteral("Objektnr"), QStringLiteral("Navn, norsk"), QStringLiteral("Navn, latin"),
                                     QStringLiteral("Fagområde"), QStringLiteral("Samling"), QStringLiteral("Objekttype"),
                                     QStringLiteral("Funnsted"), QStringLiteral("Funndato"), QStringLiteral("Plassering")}));
    // The second bound keeps the loop inside the grid when a column is missing, as the EXPECT
    // above does not end the test.
    for (int i = 0; i < 9 && i < grid->ColumnCount(); ++i)
        EXPECT_GT(grid->Column(i).Width, grid->fontMetrics().horizontalAdvance(grid->Column(i).Caption))
            << grid->Column(i).Caption.toStdString();

    // The first objects as the registers name them; one without a subject area is listed all the same.
    QStringList shown;
    for (int row = 0; row < 3; ++row) {
        QStringList cells;
        // The first six columns are those compared with the registers below. They show names where
        // the object itself holds ids.
        for (int i = 0; i < 6; ++i)
            cells << grid->Model()->data(grid->Model()->index(row, i)).toString();
        shown << cells.join(u'|');
    }
    // concat_ws leaves out nulls together with their separator, so the missing subject area is
    // turned into an empty text to keep its place. Object 2 then reads
    // number|norsk|latin||samling|type. The left joins keep an object in the list even when a
    // register has no entry for it.
    const QString expected = KolvaneTest::AdminSelect(QStringLiteral(
        "select string_agg(concat_ws('|', o.objektnr, o.navn_norsk, o.navn_latin, coalesce(f.fagomr, ''), s.samling, "
        "t.objekttype), chr(10) order by o.objektid) from (select * from nh.objekt order by objektid limit 3) o "
        "left join nh.fagomr f on f.fagomrid = o.fagomrid left join nh.samling s on s.samlingid = o.samlingid "
        "left join nh.objekttype t on t.objekttypeid = o.objekttypeid"));
    EXPECT_EQ(shown.join(u'\n'), expected);
    EXPECT_TRUE(shown.value(1).contains(QStringLiteral("||"))) << "the object without a subject area";
    // An empty text means that there was no subject area to begin with, so null is written back.
    KolvaneTest::AdminExec(QStringLiteral("update nh.objekt set fagomrid = %1 where objektid = 2")
                               .arg(fagomr.isEmpty() ? QStringLiteral("null") : fagomr));
}
