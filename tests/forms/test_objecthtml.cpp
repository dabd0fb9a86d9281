// The object HTML view against the demo database: pages built by the schemas' presentation
// packages, pictures from the database in pieces and from a web server on the loopback that
// shows the page before they come, font settings and printing.
#include "forms/FormsTestSupport.h"

#include "basis/widgets/F_QIV_HTMLPrint.h"
#include "forms/widgets/Fra_ViewHTML.h"
#include "forms/widgets/QIV_ObjectHTML.h"
#include "shell/QIVF_DMain.h"
#include "shell/widgets/QIVF_Startup.h"
#include "shell/widgets/U_ViewFellesInit.h"
#include "support/FakeInteraction.h"
#include "support/KolvaneTestDb.h"
#include "support/PictureServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPrinter>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextDocument>

using KolvaneTest::PngOf;
using KolvaneTest::TPictureServer;

namespace {

// Lets events run until the condition holds (at most a minute).
bool WaitUntil(const std::function<bool()>& ACondition)
{
    // Measures elapsed time and not the clock, so a change of system time cannot stretch or cut
    // the wait.
    QElapsedTimer t;
    t.start();
    // Replies and timers are delivered on this thread, so the loop has to run events instead of
    // sleeping. Each turn handles events for about 10 ms before the condition is tried again.
    while (!ACondition() && t.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // The condition is tried once more after the loop, so one that came true in the last turn
    // still counts. On timeout the result is false, and callers must assert it.
    return ACondition();
}

// The pages of a PDF file Qt wrote.
int PdfPages(const QString& AFile)
{
    QFile file(AFile);
    // A missing file gives -1, which cannot be confused with a document of no pages.
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray pdf = file.readAll();
    // The last character class keeps the page tree node out of the count: "/Type /Page" followed
    // by a line break counts, "/Type /Pages" does not.
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page[^s]"));
    // Latin-1 maps each byte to one character, so binary streams in the file pass through without
    // decoding errors.
    return int(QString::fromLatin1(pdf).count(page));
}

class ObjectHTMLTest : public FormsTest {
protected:
    void SetUp() override
    {
        FormsTest::SetUp();
        // Font settings saved by an earlier run would change what the views start with, so the
        // group is removed before each test.
        QivUserRegistry()->remove(QivRegistryGroup(QivViewHTMLRegistryKey));
        Services = NewServices();
    }
    void TearDown() override
    {
        // The test's own reference to the services is released before the base class takes down
        // what it set up.
        Services.reset();
        FormsTest::TearDown();
    }
    // A component on the test's services, showing objects of the table.
    std::unique_ptr<TQivObjectViewHTML> Component(int ATableId)
    {
        // No object is set here, so the view has no page until the test calls SetObjectId or fills
        // the browser itself.
        auto component = std::make_unique<TQivObjectViewHTML>();
        component->SetMetaController(Controller());
        component->SetTableId(ATableId);
        component->SetDBServices(Services);
        return component;
    }
    QString ServerPage() const
    {
        // Reads the page text the database package left in a setting of the session. It must be
        // asked on the same services that built the page, and before another page is built on
        // them.
        return Services->SelectString(QStringLiteral("select current_setting('qiv_objectpresentation.side') from dual"),
                                      QString());
    }
    QivRef<IQivDBServices> Services;
};

} // namespace

TEST_F(ObjectHTMLTest, PageIsAssembledFromItsPieces)
{
    // A place with many photo cards: its page is longer than one piece.
    const QString page = QivGetObjectPresentationHTML(Services, Table(103), QStringLiteral("3"));
    EXPECT_GT(page.size(), 2000) << "several pieces";
    // Equality with the server's copy shows that the pieces were joined without a gap, an overlap
    // or a lost tail.
    EXPECT_EQ(page, ServerPage());
    EXPECT_TRUE(page.startsWith(QStringLiteral("<html>")));
    EXPECT_TRUE(page.endsWith(QStringLiteral("</html>")));
    EXPECT_TRUE(page.contains(QStringLiteral("Fotografier fra stedet")));

    // A page of one piece: the next piece is empty and ends it.
    const QString shortPage = QivGetObjectPresentationHTML(Services, Table(114), QStringLiteral("1"));
    EXPECT_GT(shortPage.size(), 0);
    // Under 2000 characters the whole page fits in the first piece, which tries the other way for
    // the reading loop to end.
    EXPECT_LT(shortPage.size(), 2000);
    EXPECT_EQ(shortPage, ServerPage());
    EXPECT_TRUE(shortPage.contains(QStringLiteral("Perioder")));
    // Reading never opens a transaction on the viewer's session.
    EXPECT_FALSE(Services->HasPendingChanges(nullptr, true));
}

TEST_F(ObjectHTMLTest, QuotesInValuesAndIdsReachTheDatabaseAsValues)
{
    // The doubled quote is SQL's way of writing one, so the stored name is Kari's "beste"
    // <ølbolle>. The change is not committed; the page sees it because it is built on the same
    // session.
    Services->ExecSQL(QStringLiteral("update foto_solgran.gjenstand set gjenstand = 'Kari''s \"beste\" <ølbolle>' "
                                     "where gjenstand_id = 7"));
    const QString page = QivGetObjectPresentationHTML(Services, Table(102), QStringLiteral("7"));
    // The quotes and angle brackets must arrive as entities, or the name would be read as markup.
    EXPECT_TRUE(page.contains(QStringLiteral("Kari&#39;s &quot;beste&quot; &lt;ølbolle&gt;"))) << page.toStdString();
    // An id that would change the statement if it were written into it is only an unknown id.
    const QString odd = QivGetObjectPresentationHTML(Services, Table(102), QStringLiteral("7' or '1'='1"));
    // The whole odd id comes back in the message, escaped, which shows that it was compared as one
    // value.
    EXPECT_TRUE(odd.contains(QStringLiteral("Fant ikke objektet 7&#39; or &#39;1&#39;=&#39;1"))) << odd.toStdString();
    // Takes back the uncommitted name, so the component below reads object 7 as it was before the
    // test.
    Services->Rollback();

    auto component = Component(102);
    component->SetObjectId(QStringLiteral("7"));
    EXPECT_TRUE(component->FrameBrowser()->toPlainText().contains(QStringLiteral("Skinnfell")));
}

// A card's page names its photographer and registrar, not their ids, and its flags read Ja or Nei.
TEST_F(ObjectHTMLTest, ReferencesShowWhatTheyReferToAndFlagsReadJaOrNei)
{
    // Picks the lowest card that has both references filled in, since an empty one would leave no
    // name to look for.
    const QString card = KolvaneTest::AdminSelect(QStringLiteral(
        "SELECT fotoark_id FROM foto_solgran.fotoark WHERE fotograf_id IS NOT NULL AND registrert_av IS NOT NULL "
        "ORDER BY fotoark_id LIMIT 1"));
    ASSERT_FALSE(card.isEmpty());
    // The condition is appended to each query below, so each of them must give the card table the
    // alias f.
    const QString where = QStringLiteral(" WHERE f.fotoark_id = ") + card;
    const QString photographer = KolvaneTest::AdminSelect(QStringLiteral(
        "SELECT p.navn FROM foto_solgran.fotoark f JOIN qiv_felles.person p ON p.person_id = f.fotograf_id") + where);
    const QString photographerId = KolvaneTest::AdminSelect(QStringLiteral("SELECT fotograf_id FROM foto_solgran.fotoark f") + where);
    const QString registrar = KolvaneTest::AdminSelect(QStringLiteral(
        "SELECT b.navn FROM foto_solgran.fotoark f JOIN foto_solgran.bruker b ON b.bruker_id = f.registrert_av") + where);
    const QString flag = KolvaneTest::AdminSelect(QStringLiteral("SELECT kan_webpubliseres FROM foto_solgran.fotoark f") + where);
    const QString page = QivGetObjectPresentationHTML(Services, Table(101), card);
    // The pattern starts at the closing bracket of the caption's cell, so attributes on that cell
    // do not matter. Both values are put in by one call, so a percent sign in the first is not
    // taken for a placeholder.
    auto row = [](const QString& ACaption, const QString& AValue) {
        return QStringLiteral(">%1</td><td>%2</td>").arg(ACaption, AValue);
    };
    EXPECT_TRUE(page.contains(row(QStringLiteral("Fotograf"), photographer))) << page.toStdString();
    // The id is looked for in the photographer's row alone, because the same digits may well stand
    // elsewhere on the page.
    EXPECT_FALSE(page.contains(row(QStringLiteral("Fotograf"), photographerId)));
    EXPECT_TRUE(page.contains(QStringLiteral("</td><td>") + registrar + QStringLiteral("</td>"))) << page.toStdString();
    // The expected word is derived from the stored flag: 1 reads Ja and other values read Nei.
    EXPECT_TRUE(page.contains(row(QStringLiteral("Webpubliseres"), flag == QStringLiteral("1") ? QStringLiteral("Ja")
                                                                                                : QStringLiteral("Nei"))))
        << page.toStdString();
}

TEST_F(ObjectHTMLTest, DatabasePictureIsReadInPiecesAndShown)
{
    auto component = Component(102);
    component->resize(900, 700);
    // Object 66 is an ale bowl: the photo cards that show it show the bowl.
    component->SetObjectId(QStringLiteral("66"));
    // Finds the size of the largest picture among the cards that show the object, as a check on
    // the test data before the reads are counted.
    const int bowl = Services->SelectInteger(
        QStringLiteral("select max(length((f.frimerkebilde).source.localdata)) from foto_solgran.fotoark f "
                       "join foto_solgran.gjenstand_paa_foto g on g.fotoark_id = f.fotoark_id where g.gjenstand_id = 66"), 0);
    // Above 20000 bytes a picture needs at least three reads of 10000: two full ones and the rest.
    ASSERT_GT(bowl, 20000);
    QTextDocument* document = component->FrameBrowser()->document();
    const QStringList names = QivDocumentImageNames(document);
    ASSERT_FALSE(names.isEmpty());
    EXPECT_TRUE(names.first().startsWith(QStringLiteral("internal://localhost/images.cgi?sql=select frimerkebilde")));
    // Pictures arrive through the event loop after SetObjectId has returned, so errors, reads and
    // sizes mean something only once nothing is pending.
    ASSERT_TRUE(WaitUntil([&] { return component->PicturesPending() == 0; }));
    EXPECT_EQ(component->PictureErrors(), QStringList());
    // Pieces of 10000 bytes: three for the first picture, and every picture of the page read.
    EXPECT_GE(component->PictureReads(), 3);
    // The finished picture is stored in the document under the same address the page uses, which
    // is where painting looks for it.
    const QImage shown = qvariant_cast<QImage>(document->resource(QTextDocument::ImageResource, QUrl(names.first())));
    EXPECT_EQ(shown.size(), QSize(400, 300));
    // The count is taken after loading and compared after a forced paint, so a read caused by
    // painting would show as a difference.
    const int reads = component->PictureReads();
    component->FrameBrowser()->grab();
    EXPECT_EQ(component->PictureReads(), reads) << "painting does not ask again";
    // Read on a session of the view's own: the viewer's session holds nothing of it.
    EXPECT_FALSE(Services->HasPendingChanges(nullptr, true));
    // The second argument makes an unknown setting give null instead of an error, and nvl turns
    // that into "tom". Getting "tom" back means the picture was not converted in this session.
    EXPECT_EQ(Services->SelectString(QStringLiteral("select nvl(current_setting('qiv_lobconvert.data', true), 'tom') from dual"),
                                     QString()),
              QStringLiteral("tom"));
}

TEST_F(ObjectHTMLTest, ThePageShowsWhileAPictureComes)
{
    TPictureServer server;
    server.Put(QStringLiteral("bilde.png"), PngOf(QColor(200, 30, 30), 40, 30));
    // The request is accepted but not answered until Release, which keeps the picture under way
    // for as long as the checks need.
    server.Hold(QStringLiteral("bilde.png"));
    auto component = Component(102);
    const QString url = server.Url(QStringLiteral("bilde.png"));
    QTextDocument* document = component->FrameBrowser()->document();
    // The picture is asked for as the page is painted; a grey place stands for it meanwhile.
    component->resize(400, 300);
    component->FrameBrowser()->setHtml(QStringLiteral("<p>Bilde:</p><img src=\"%1\" width=\"40\" height=\"30\">").arg(url));
    // Grabbing forces a paint, and the paint is what makes the document ask for its picture.
    component->FrameBrowser()->grab();
    ASSERT_TRUE(WaitUntil([&] { return server.Waiting() == 1; }));
    EXPECT_EQ(component->PicturesPending(), 1);
    EXPECT_EQ(qvariant_cast<QImage>(component->PictureFor(QUrl(url))).pixelColor(0, 0), QColor(0xee, 0xee, 0xee));
    EXPECT_TRUE(component->FrameBrowser()->toPlainText().contains(QStringLiteral("Bilde:")));
    server.Release(QStringLiteral("bilde.png"));
    ASSERT_TRUE(WaitUntil([&] { return component->PicturesPending() == 0; }));
    const QImage shown = qvariant_cast<QImage>(document->resource(QTextDocument::ImageResource, QUrl(url)));
    EXPECT_EQ(shown.pixelColor(5, 5), QColor(200, 30, 30));
    // The paint, the direct question and the finished load together cost one request.
    EXPECT_EQ(server.Requests, 1);

    // A picture that cannot be fetched shows as a crossed box, and the view says why.
    component->PictureFor(QUrl(server.Url(QStringLiteral("mangler.png"))));
    ASSERT_TRUE(WaitUntil([&] { return component->PicturesPending() == 0; }));
    ASSERT_EQ(component->PictureErrors().size(), 1);
    EXPECT_TRUE(component->PictureErrors().first().startsWith(QStringLiteral("Kunne ikke hente bildet")));

    // Another object: the picture still on its way is not wanted any more, and its fetch ends.
    server.Hold(QStringLiteral("sakte.png"));
    component->PictureFor(QUrl(server.Url(QStringLiteral("sakte.png"))));
    ASSERT_TRUE(WaitUntil([&] { return server.Waiting() == 1; }));
    component->SetObjectId(QStringLiteral("7"));
    // Checked before events run: changing object drops the old pictures from the count at once.
    EXPECT_EQ(component->PicturesPending(), 0);
    // Ending the fetch itself takes events on both sides, so the server and the picture source are
    // waited for.
    EXPECT_TRUE(WaitUntil([&] { return server.Waiting() == 0 && component->PictureSource()->Pending() == 0; }));
    EXPECT_TRUE(component->FrameBrowser()->toPlainText().contains(QStringLiteral("Skinnfell")));
}

TEST_F(ObjectHTMLTest, PrintsThePagesAsked)
{
    auto component = Component(102);
    QString html;
    // Enough paragraphs for at least four pages, so that pages 2 to 3 are a true part of the
    // document.
    for (int i = 1; i <= 300; ++i)
        html += QStringLiteral("<p>Linje %1 av siden som skal skrives ut.</p>").arg(i);
    component->FrameBrowser()->setHtml(html);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("utskrift.pdf"));
    int maxPage = 0;
    // The answer must be in place before Print, which asks for it. The request arrives with
    // MaxPage filled in, and the test keeps that to compare with later.
    user->AnswerForm<TQivPrintPagesRequest>([&](TQivPrintPagesRequest& r) {
        maxPage = r.MaxPage;
        r.Range = TQivPrintPagesRequest::prPageNums;
        r.FromPage = 2;
        r.ToPage = 3;
        r.OutputFileName = pdf;
        return true;
    });
    component->Print();
    EXPECT_GE(maxPage, 4);
    // The range includes both ends: 2 to 3 is two pages.
    EXPECT_EQ(PdfPages(pdf), 2);

    const QString all = dir.filePath(QStringLiteral("alt.pdf"));
    // The range is left as the request brings it, which prints the whole document; its page count
    // must equal the MaxPage offered earlier.
    user->AnswerForm<TQivPrintPagesRequest>([&](TQivPrintPagesRequest& r) {
        r.OutputFileName = all;
        return true;
    });
    component->Print();
    EXPECT_EQ(PdfPages(all), maxPage);

    user->AnswerForm<TQivPrintPagesRequest>([&](TQivPrintPagesRequest& r) {
        r.Range = TQivPrintPagesRequest::prSelection;
        r.OutputFileName = dir.filePath(QStringLiteral("utvalg.pdf"));
        return true;
    });
    // Caught by hand and not with a throw macro, because the message is compared too.
    try {
        component->Print();
        ADD_FAILURE() << "the selection cannot be printed";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QivCannotPrintSelectionText);
    }
    // The refusal comes before any output is opened, so no empty file is left behind.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("utvalg.pdf"))));
    // Cancelled: nothing printed.
    user->AnswerForm<TQivPrintPagesRequest>([](TQivPrintPagesRequest&) { return false; });
    component->Print();
}

TEST_F(ObjectHTMLTest, FontSettingsKeepTheirDefaultsWhenMissing)
{
    {
        // Only a name, and a colour that is not a number.
        auto registry = QivUserRegistry();
        registry->beginGroup(QivRegistryGroup(QivViewHTMLRegistryKey));
        // Written before the frame exists, since the frame takes its font settings while it is
        // being built. Size is left out and the colour is unreadable, so each missing or bad value
        // has to fall back by itself without losing the name.
        registry->setValue(QStringLiteral("DefFontName"), QStringLiteral("Courier New"));
        registry->setValue(QStringLiteral("DefFontColor"), QStringLiteral("blå"));
    }
    TQivViewHTML frame(nullptr, Controller(), 102);
    TQivObjectViewHTML* component = frame.QivObjectViewHTML;
    EXPECT_EQ(component->DefFontName(), QStringLiteral("Courier New"));
    EXPECT_EQ(component->DefFontSize(), 10);
    // The fallback colour comes from the frame's own palette, so it is compared with that and not
    // with a fixed colour.
    EXPECT_EQ(component->DefFontColor(), frame.palette().color(QPalette::ButtonText));

    // A font chosen is applied and written.
    user->AnswerForm<TQivSelectFontRequest>([](TQivSelectFontRequest& r) {
        r.Font = QFont(QStringLiteral("Arial"), 14);
        r.Color = QColor(0, 0, 128);
        return true;
    });
    component->SelectFont();
    EXPECT_EQ(component->DefFontSize(), 14);
    EXPECT_EQ(component->DefFontColor(), QColor(0, 0, 128));
    // A second frame shares nothing with the first but the stored settings, so finding the new
    // font here shows that it was written and not just applied.
    TQivViewHTML again(nullptr, Controller(), 102);
    EXPECT_EQ(again.QivObjectViewHTML->DefFontSize(), 14);
    EXPECT_EQ(again.QivObjectViewHTML->DefFontColor(), QColor(0, 0, 128));
    EXPECT_EQ(again.QivObjectViewHTML->DefFontName(), QStringLiteral("Arial"));
}

// The program as it starts: the common viewer package registered.
class ObjectHTMLProgramTest : public MainDataModuleTest {};

TEST_F(ObjectHTMLProgramTest, ViewerFrameOfTheCommonPackage)
{
    TQivUnitSequence units;
    QivAddProgramUnits(units, ProgramArguments());
    // The viewer's package is registered as the units start, so this has to succeed before a
    // viewer can be created by table.
    ASSERT_TRUE(units.Initialize());
    QivUserRegistry()->remove(QivRegistryGroup(QivViewHTMLRegistryKey));
    // A clone gives the test services of its own, apart from those of the main module.
    QivRef<IQivDBServices> Services = QIVFdmMain->OracleDBServices()->Clone();
    // The database names the object HTML view for the objects (table 102).
    QWidget owner;
    QivRef<IQIVObjectViewer> viewer = QIVFdmMain->CreateViewer(&owner, QIVFdmMain->MetaController(), 102, QString());
    ASSERT_TRUE(viewer);
    // The viewer is handed out as an interface; the cast checks that the frame behind it is the
    // HTML one and gives access to its actions.
    auto* frame = dynamic_cast<TQivViewHTML*>(viewer->GetControl());
    ASSERT_TRUE(frame);
    EXPECT_EQ(QivFellesViewerPackage()->GetViewerList(), QStringLiteral("TQivViewHTML"));
    EXPECT_FALSE(frame->ActionNext->isEnabled());
    EXPECT_FALSE(frame->ActionPrevious->isEnabled());
    EXPECT_EQ(frame->ActionFont->text(), QStringLiteral("Skrifttype"));
    EXPECT_EQ(frame->ActionPrint->text(), QStringLiteral("Skriv ut..."));

    // Stepping is passed on to a browser, and this one notes the steps it is asked for. It must be
    // set before the triggers below, as a disabled action ignores trigger.
    auto browser = std::make_shared<TRecordingBrowser>(Services);
    viewer->SetBrowser(browser);
    EXPECT_TRUE(frame->ActionNext->isEnabled());
    EXPECT_TRUE(frame->ActionPrevious->isEnabled());
    frame->ActionNext->trigger();
    frame->ActionPrevious->trigger();
    EXPECT_EQ(browser->Steps, (QStringList{QStringLiteral("neste"), QStringLiteral("forrige")}));

    frame->resize(900, 650);
    // The frame passes the id on to its HTML component, as the next check shows, and the page is
    // there when the call returns.
    viewer->ViewObject(QStringLiteral("66"), nullptr);
    EXPECT_EQ(frame->QivObjectViewHTML->ObjectId(), QStringLiteral("66"));
    EXPECT_TRUE(frame->QivObjectViewHTML->FrameBrowser()->toPlainText().contains(QStringLiteral("Fotografier av gjenstanden")));
    ASSERT_TRUE(WaitUntil([&] { return frame->QivObjectViewHTML->PicturesPending() == 0; }));
    // Taken once all pictures are in, so that a reload of the same object would raise the number.
    const int reads = frame->QivObjectViewHTML->PictureReads();
    viewer->ViewObject(QStringLiteral("66"), nullptr);
    EXPECT_EQ(frame->QivObjectViewHTML->PictureReads(), reads) << "the same id is not loaded again";
    viewer->ClearObject(false);
    // Clearing with false forgets the id but leaves the page on screen, as the next check shows.
    EXPECT_EQ(frame->ObjectId(), QString());
    EXPECT_TRUE(frame->QivObjectViewHTML->FrameBrowser()->toPlainText().contains(QStringLiteral("Fotografier av gjenstanden")));

    // Saves a picture when the variable names a directory; otherwise the frame is not shown at
    // all.
    if (const QString dir = qEnvironmentVariable("KOLVANE_SCREENSHOTS"); !dir.isEmpty()) {
        frame->show();
        QCoreApplication::processEvents();
        frame->grab().save(QDir(dir).filePath(QStringLiteral("objekt-html.png")));
    }
    viewer->SetBrowser(nullptr);
    // Without a browser there is nowhere to step to, so the action is disabled again.
    EXPECT_FALSE(frame->ActionNext->isEnabled());
    // Deleted by hand so that the frame is gone before the units are finalised; waiting for the
    // end of the scope would be too late.
    delete frame;
    // The cloned services are let go before Finalize, which comes last because the frame and the
    // services were made while the units were running.
    Services.reset();
    units.Finalize();
}
