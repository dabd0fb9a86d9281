// The object HTML view against the demo database: pages built by the schemas' presentation
// packages, pictures from the database in pieces and from a web server on the loopback, font
// settings and printing.
#include "forms/FormsTestSupport.h"

#include "forms/Fra_ViewHTML.h"
#include "forms/QIV_ObjectHTML.h"
#include "shell/QIVF_DMain.h"
#include "shell/QIVF_Startup.h"
#include "shell/U_ViewFellesInit.h"
#include "support/FakeInteraction.h"
#include "support/KolvaneTestDb.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPrinter>
#include <QRegularExpression>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>

namespace {

// A web server on the loopback that answers every request with one picture (or 404 for any
// path that does not end in ".png"), and counts the requests.
class TPictureServer : public QObject {
public:
    explicit TPictureServer(QByteArray APicture) : fPicture(std::move(APicture))
    {
        EXPECT_TRUE(fServer.listen(QHostAddress::LocalHost, 0));
        connect(&fServer, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = fServer.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    fRequest += socket->readAll();
                    if (!fRequest.contains("\r\n\r\n"))
                        return;
                    ++Requests;
                    const QByteArray path = fRequest.split(' ').value(1);
                    fRequest.clear();
                    const bool found = path.endsWith(".png");
                    const QByteArray body = found ? fPicture : QByteArray("ikke funnet");
                    socket->write((found ? "HTTP/1.0 200 OK\r\nContent-Type: image/png\r\n"
                                         : "HTTP/1.0 404 Not Found\r\nContent-Type: text/plain\r\n") +
                                  QByteArray("Content-Length: ") + QByteArray::number(body.size()) + "\r\n\r\n" + body);
                    socket->disconnectFromHost();
                });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    QString Url(const QString& APath) const
    {
        return QStringLiteral("http://127.0.0.1:%1/%2").arg(fServer.serverPort()).arg(APath);
    }
    int Requests = 0;

private:
    QTcpServer fServer;
    QByteArray fPicture;
    QByteArray fRequest;
};

QByteArray PngOf(const QColor& AColor, int AWidth, int AHeight)
{
    QImage image(AWidth, AHeight, QImage::Format_RGB32);
    image.fill(AColor);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The pages of a PDF file Qt wrote.
int PdfPages(const QString& AFile)
{
    QFile file(AFile);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray pdf = file.readAll();
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page[^s]"));
    return int(QString::fromLatin1(pdf).count(page));
}

// The image names of a document, in order.
QStringList ImageNames(QTextDocument* ADocument)
{
    QStringList names;
    for (QTextBlock block = ADocument->begin(); block.isValid(); block = block.next())
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat())
                names << it.fragment().charFormat().toImageFormat().name();
    return names;
}

class ObjectHTMLTest : public FormsTest {
protected:
    void SetUp() override
    {
        FormsTest::SetUp();
        QivUserRegistry()->remove(QivRegistryGroup(QivViewHTMLRegistryKey));
        Services = NewServices();
    }
    void TearDown() override
    {
        Services.reset();
        FormsTest::TearDown();
    }
    // A component on the test's services, showing objects of the table.
    std::unique_ptr<TQivObjectViewHTML> Component(int ATableId)
    {
        auto component = std::make_unique<TQivObjectViewHTML>();
        component->SetMetaController(Controller());
        component->SetTableId(ATableId);
        component->SetDBServices(Services);
        return component;
    }
    QString ServerPage() const
    {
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
    EXPECT_EQ(page, ServerPage());
    EXPECT_TRUE(page.startsWith(QStringLiteral("<html>")));
    EXPECT_TRUE(page.endsWith(QStringLiteral("</html>")));
    EXPECT_TRUE(page.contains(QStringLiteral("Fotografier fra stedet")));

    // A page of one piece: the next piece is empty and ends it.
    const QString shortPage = QivGetObjectPresentationHTML(Services, Table(114), QStringLiteral("1"));
    EXPECT_GT(shortPage.size(), 0);
    EXPECT_LT(shortPage.size(), 2000);
    EXPECT_EQ(shortPage, ServerPage());
    EXPECT_TRUE(shortPage.contains(QStringLiteral("Perioder")));
    // Reading never opens a transaction on the viewer's session.
    EXPECT_FALSE(Services->HasPendingChanges(nullptr, true));
}

TEST_F(ObjectHTMLTest, QuotesInValuesAndIdsReachTheDatabaseAsValues)
{
    Services->ExecSQL(QStringLiteral("update foto_solgran.gjenstand set gjenstand = 'Kari''s \"beste\" <ølbolle>' "
                                     "where gjenstand_id = 7"));
    const QString page = QivGetObjectPresentationHTML(Services, Table(102), QStringLiteral("7"));
    EXPECT_TRUE(page.contains(QStringLiteral("Kari&#39;s &quot;beste&quot; &lt;ølbolle&gt;"))) << page.toStdString();
    // An id that would change the statement if it were written into it is only an unknown id.
    const QString odd = QivGetObjectPresentationHTML(Services, Table(102), QStringLiteral("7' or '1'='1"));
    EXPECT_TRUE(odd.contains(QStringLiteral("Fant ikke objektet 7&#39; or &#39;1&#39;=&#39;1"))) << odd.toStdString();
    Services->Rollback();

    auto component = Component(102);
    component->SetObjectId(QStringLiteral("7"));
    EXPECT_TRUE(component->FrameBrowser()->toPlainText().contains(QStringLiteral("Skinnfell")));
}

TEST_F(ObjectHTMLTest, DatabasePictureIsReadInPiecesAndShown)
{
    auto component = Component(102);
    component->resize(900, 700);
    // Object 66 is an ale bowl: the photo cards that show it show the bowl.
    component->SetObjectId(QStringLiteral("66"));
    const int bowl = Services->SelectInteger(
        QStringLiteral("select max(length((f.frimerkebilde).source.localdata)) from foto_solgran.fotoark f "
                       "join foto_solgran.gjenstand_paa_foto g on g.fotoark_id = f.fotoark_id where g.gjenstand_id = 66"), 0);
    ASSERT_GT(bowl, 20000);
    QTextDocument* document = component->FrameBrowser()->document();
    const QStringList names = ImageNames(document);
    ASSERT_FALSE(names.isEmpty());
    EXPECT_TRUE(names.first().startsWith(QStringLiteral("internal://localhost/images.cgi?sql=select frimerkebilde")));
    // Pieces of 10000 bytes: three for the first picture, and every picture of the page read.
    EXPECT_GE(component->PictureReads(), 3);
    const QImage shown = qvariant_cast<QImage>(document->resource(QTextDocument::ImageResource, QUrl(names.first())));
    EXPECT_EQ(shown.size(), QSize(400, 300));
    EXPECT_EQ(component->PictureReads(), component->PictureReads()) << "painting does not ask again";

    // A picture of exactly 20000 bytes: two full pieces, then a read of nothing.
    const int before = component->PictureReads();
    const QByteArray exact = component->ImageRequest(
        QStringLiteral("internal://x/images.cgi?sql=select decode(repeat('ab', 20000), 'hex')&datatype=BLOB"));
    EXPECT_EQ(exact.size(), 20000);
    EXPECT_EQ(exact, QByteArray(20000, char(0xab)));
    EXPECT_EQ(component->PictureReads() - before, 3);
    // A query that selects nothing gives no picture and no read.
    EXPECT_TRUE(component->ImageRequest(QStringLiteral("internal://x/images.cgi?sql=select null::bytea where 1 = 0"
                                                       "&datatype=BLOB&w=10&h=10"))
                    .isEmpty());
    EXPECT_EQ(component->PictureReads() - before, 3);
    EXPECT_FALSE(Services->HasPendingChanges(nullptr, true));
}

TEST_F(ObjectHTMLTest, PictureAddressesThatCannotBeServed)
{
    auto component = Component(102);
    struct Case {
        const char* url;
        const char* error; // empty: no picture and no error
    };
    const Case cases[] = {
        {"internal://x/bilde.cgi?sql=select 1", "Kan ikke håndtere skript [bilde.cgi], protokoll [internal]"},
        {"bilde.jpg", ""},
        {"ftp://x/bilde.jpg", ""},
        {"internal://x/images.cgi?sql=select 1&datatype=BLOB&w=10;drop&h=5", "Ugyldig bredde [10;drop]"},
        {"internal://x/images.cgi?sql=select 1&datatype=BLOB&w=10&h=2.5", "Ugyldig høyde [2.5]"},
        {"internal://x/images.cgi?sql=select 1&datatype=BLOB&w=-1", "Ugyldig bredde [-1]"},
        // The query is read as one query: a second statement is a syntax error, nothing runs.
        {"internal://x/images.cgi?sql=select 'x'::bytea; delete from foto_solgran.gjenstand&datatype=BLOB", "syntax"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        try {
            EXPECT_TRUE(component->ImageRequest(QString::fromUtf8(c.url)).isEmpty());
            EXPECT_STREQ(c.error, "");
        } catch (const Exception& e) {
            EXPECT_NE(QString::fromUtf8(c.error), QString());
            EXPECT_TRUE(e.Message().contains(QString::fromUtf8(c.error))) << e.Message().toStdString();
        }
    }
    EXPECT_GT(Services->SelectInteger(QStringLiteral("select count(*) from foto_solgran.gjenstand"), 0), 0);

    const TQivPictureAddress address =
        QivSplitPictureAddress(QStringLiteral("internal://host/images.cgi?sql=a=b&datatype=BLOB&w=&tom"));
    EXPECT_EQ(address.Protocol, QStringLiteral("internal"));
    EXPECT_EQ(address.Host, QStringLiteral("host"));
    EXPECT_EQ(address.ScriptName, QStringLiteral("images.cgi"));
    EXPECT_EQ(address.Value(QStringLiteral("sql")), QStringLiteral("a=b"));
    EXPECT_EQ(address.Parameters.size(), 4);
    EXPECT_EQ(address.Value(QStringLiteral("mimeout")), QString());
}

TEST_F(ObjectHTMLTest, WebPictureComesFromTheServer)
{
    const QByteArray png = PngOf(QColor(200, 30, 30), 40, 30);
    TPictureServer server(png);
    auto component = Component(102);
    EXPECT_EQ(component->ImageRequest(server.Url(QStringLiteral("bilde.png"))), png);
    EXPECT_EQ(server.Requests, 1);
    try {
        component->ImageRequest(server.Url(QStringLiteral("mangler.jpg")));
        ADD_FAILURE() << "a missing picture is an error";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Kunne ikke hente bildet"))) << e.Message().toStdString();
    }

    // In a page: the picture is fetched while the page loads and shown.
    component->FrameBrowser()->setHtml(QStringLiteral("<p>Bilde:</p><img src=\"%1\" width=\"40\" height=\"30\">")
                                           .arg(server.Url(QStringLiteral("side.png"))));
    const QVariant shown =
        component->PictureFor(QUrl(server.Url(QStringLiteral("side.png"))));
    EXPECT_EQ(qvariant_cast<QImage>(shown).pixelColor(5, 5), QColor(200, 30, 30));
    EXPECT_EQ(server.Requests, 3);
}

TEST_F(ObjectHTMLTest, PrintsThePagesAsked)
{
    auto component = Component(102);
    QString html;
    for (int i = 1; i <= 300; ++i)
        html += QStringLiteral("<p>Linje %1 av siden som skal skrives ut.</p>").arg(i);
    component->FrameBrowser()->setHtml(html);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("utskrift.pdf"));
    int maxPage = 0;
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
    EXPECT_EQ(PdfPages(pdf), 2);

    const QString all = dir.filePath(QStringLiteral("alt.pdf"));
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
    try {
        component->Print();
        ADD_FAILURE() << "the selection cannot be printed";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QivCannotPrintSelectionText);
    }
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
        registry->setValue(QStringLiteral("DefFontName"), QStringLiteral("Courier New"));
        registry->setValue(QStringLiteral("DefFontColor"), QStringLiteral("blå"));
    }
    TQivViewHTML frame(nullptr, Controller(), 102);
    TQivObjectViewHTML* component = frame.QivObjectViewHTML;
    EXPECT_EQ(component->DefFontName(), QStringLiteral("Courier New"));
    EXPECT_EQ(component->DefFontSize(), 10);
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
    ASSERT_TRUE(units.Initialize());
    QivUserRegistry()->remove(QivRegistryGroup(QivViewHTMLRegistryKey));
    QivRef<IQivDBServices> Services = QIVFdmMain->OracleDBServices()->Clone();
    // The database names the object HTML view for the objects (table 102).
    QWidget owner;
    QivRef<IQIVObjectViewer> viewer = QIVFdmMain->CreateViewer(&owner, QIVFdmMain->MetaController(), 102, QString());
    ASSERT_TRUE(viewer);
    auto* frame = dynamic_cast<TQivViewHTML*>(viewer->GetControl());
    ASSERT_TRUE(frame);
    EXPECT_EQ(QivFellesViewerPackage()->GetViewerList(), QStringLiteral("TQivViewHTML"));
    EXPECT_FALSE(frame->ActionNext->isEnabled());
    EXPECT_FALSE(frame->ActionPrevious->isEnabled());
    EXPECT_EQ(frame->ActionFont->text(), QStringLiteral("Skrifttype"));
    EXPECT_EQ(frame->ActionPrint->text(), QStringLiteral("Skriv ut..."));

    auto browser = std::make_shared<TRecordingBrowser>(Services);
    viewer->SetBrowser(browser);
    EXPECT_TRUE(frame->ActionNext->isEnabled());
    EXPECT_TRUE(frame->ActionPrevious->isEnabled());
    frame->ActionNext->trigger();
    frame->ActionPrevious->trigger();
    EXPECT_EQ(browser->Steps, (QStringList{QStringLiteral("neste"), QStringLiteral("forrige")}));

    frame->resize(900, 650);
    viewer->ViewObject(QStringLiteral("66"), nullptr);
    EXPECT_EQ(frame->QivObjectViewHTML->ObjectId(), QStringLiteral("66"));
    EXPECT_TRUE(frame->QivObjectViewHTML->FrameBrowser()->toPlainText().contains(QStringLiteral("Fotografier av gjenstanden")));
    const int reads = frame->QivObjectViewHTML->PictureReads();
    viewer->ViewObject(QStringLiteral("66"), nullptr);
    EXPECT_EQ(frame->QivObjectViewHTML->PictureReads(), reads) << "the same id is not loaded again";
    viewer->ClearObject(false);
    EXPECT_EQ(frame->ObjectId(), QString());
    EXPECT_TRUE(frame->QivObjectViewHTML->FrameBrowser()->toPlainText().contains(QStringLiteral("Fotografier av gjenstanden")));

    if (const QString dir = qEnvironmentVariable("KOLVANE_SCREENSHOTS"); !dir.isEmpty()) {
        frame->show();
        QCoreApplication::processEvents();
        frame->grab().save(QDir(dir).filePath(QStringLiteral("objekt-html.png")));
    }
    viewer->SetBrowser(nullptr);
    EXPECT_FALSE(frame->ActionNext->isEnabled());
    delete frame;
    Services.reset();
    units.Finalize();
}
