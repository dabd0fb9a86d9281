// The picture source: stored pictures read in pieces on a session of its own, web pictures from
// a server on the loopback whose answers the test holds back, a stop that ends a slow read at
// once, the cache, and TIFF files of several pages read through libtiff.
#include "basis/QIV_Graphics.h"
#include "basis/QIV_PictureSource.h"
#include "platform/common/QivTask.h"
#include "platform/oracle/OracleLob.h"
#include "platform/oracle/OracleQuery.h"
#include "platform/oracle/OracleSession.h"
#include "support/KolvaneTestDb.h"
#include "support/PictureServer.h"
#include "support/TiffFiles.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <optional>
#include <tiffio.h>

using KolvaneTest::TwoColours;
using KolvaneTest::WriteTiff;

using KolvaneTest::PngOf;
using KolvaneTest::TPictureServer;

namespace {

// Lets events run until the condition holds (at most a minute).
bool WaitUntil(const std::function<bool()>& ACondition, int AMsecs = 60000)
{
    QElapsedTimer t;
    t.start();
    while (!ACondition() && t.elapsed() < AMsecs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return ACondition();
}

class PictureSourceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto logon = KolvaneTest::MainUser();
        viewer.SetLogonUsername(logon.user);
        viewer.SetLogonPassword(logon.password);
        viewer.SetLogonDatabase(logon.database);
        viewer.LogOn();
        source.SetLogonOf(&viewer);
    }
    // Asks the source and waits for the answer.
    TQivPictureResult Fetch(const TQivPictureRequest& ARequest)
    {
        std::optional<TQivPictureResult> result;
        source.Request(ARequest, &source, [&](const TQivPictureResult& r) { result = r; });
        EXPECT_TRUE(WaitUntil([&] { return result.has_value(); }));
        return result.value_or(TQivPictureResult());
    }
    TQivPictureResult Fetch(const QString& AAddress) { return Fetch(TQivPictureRequest::FromAddress(AAddress)); }
    // Reads as the work of a task of its own (as the print does); the task is handed back.
    TQivTask ReadInTask(const TQivPictureRequest& ARequest, std::shared_ptr<TQivPictureResult> AResult)
    {
        return TQivTask::Start(nullptr, [this, ARequest, AResult](TQivTaskContext& ctx) { *AResult = source.Read(ARequest, ctx); });
    }

    TOracleSession viewer;
    TQivPictureSource source;
};

} // namespace

TEST_F(PictureSourceTest, StoredPicturesAreReadInPiecesOnTheSourcesOwnSession)
{
    // Converted by the database and read in pieces of 10000 bytes: exactly 20000 bytes take two
    // full pieces and a read of nothing.
    TQivPictureResult exact = Fetch(QStringLiteral("internal://x/images.cgi?sql=select decode(repeat('ab', 20000), 'hex')&datatype=BLOB"));
    EXPECT_EQ(exact.Error, QString());
    EXPECT_EQ(exact.Data, QByteArray(20000, char(0xab)));
    EXPECT_EQ(source.PieceReads(), 3);
    EXPECT_TRUE(exact.Image.isNull());
    EXPECT_FALSE(exact.DecodeError.isEmpty()) << "the bytes are no picture";

    // A BLOB held by the server, read through its locator in pieces, and decoded.
    const QByteArray png = PngOf(QColor(10, 200, 30), 300, 200);
    TOracleQuery insert;
    insert.SetSession(&viewer);
    insert.SetSQL(QStringLiteral("begin insert into kolvane.lob_locator_test (id, navn, data) values (:id, 'bilde', "
                                 "empty_blob()) returning data into :data; end;"));
    insert.DeclareVariable(QStringLiteral("id"), otInteger);
    insert.DeclareVariable(QStringLiteral("data"), otBLOB);
    insert.SetVariable(QStringLiteral("id"), 4711);
    TLOBLocator lob(&viewer, otBLOB);
    insert.SetComplexVariable(QStringLiteral("data"), &lob);
    insert.Execute();
    lob.Write(png);
    const TQivPictureRequest stored = TQivPictureRequest::FromQuery(
        QStringLiteral("select data from kolvane.lob_locator_test where id = :id"), QStringLiteral("id"), 4711,
        QStringLiteral("DATA"));
    // Not committed by the viewer: the source's own session does not see it.
    TQivPictureResult unseen = Fetch(stored);
    EXPECT_EQ(unseen.Error, QString());
    EXPECT_TRUE(unseen.Data.isEmpty());
    viewer.Commit();
    source.ClearCache();
    const int before = source.PieceReads();
    TQivPictureResult seen = Fetch(stored);
    EXPECT_EQ(seen.Error, QString());
    EXPECT_EQ(seen.Data, png);
    EXPECT_GE(source.PieceReads() - before, 1);
    EXPECT_EQ(seen.Image.size(), QSize(300, 200));
    EXPECT_EQ(seen.Image.pixelColor(5, 5), QColor(10, 200, 30));
    KolvaneTest::AdminExec(QStringLiteral("DELETE FROM kolvane.lob_locator_test WHERE id = 4711"));
}

TEST_F(PictureSourceTest, AddressesThatGiveNoPictureOrAnError)
{
    struct Case {
        const char* url;
        const char* error; // empty: no picture and no error
    };
    const Case cases[] = {
        {"internal://x/images.cgi?sql=select null::bytea where 1 = 0&datatype=BLOB&w=10&h=10", ""},
        {"internal://x/bilde.cgi?sql=select 1", "Kan ikke håndtere skript [bilde.cgi], protokoll [internal]"},
        {"internal://x/images.cgi?sql=select 1&datatype=BLOB&w=10;drop&h=5", "Ugyldig bredde [10;drop]"},
        {"internal://x/images.cgi?sql=select 1&datatype=BLOB&w=10&h=2.5", "Ugyldig høyde [2.5]"},
        {"internal://x/images.cgi?sql=select 1&datatype=BLOB&w=-1", "Ugyldig bredde [-1]"},
        {"internal://x/images.cgi?sql=select 1&datatype=TEKST", "Ukjent datatype for bilde: TEKST"},
        // The query is read as one query: a second statement is a syntax error, nothing runs.
        {"internal://x/images.cgi?sql=select 'x'::bytea; delete from kolvane.lob_locator_test&datatype=BLOB", "syntax"},
        {"ftp://x/bilde.jpg", "Ukjent adresse"},
        {"file:///finnes/ikke/bilde.png", "Kan ikke lese filen /finnes/ikke/bilde.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        const TQivPictureResult result = Fetch(QString::fromUtf8(c.url));
        EXPECT_TRUE(result.Data.isEmpty());
        EXPECT_TRUE(result.Error.contains(QString::fromUtf8(c.error))) << result.Error.toStdString();
        EXPECT_EQ(result.Error.isEmpty(), QByteArray(c.error).isEmpty()) << result.Error.toStdString();
    }
    // Without a session to log on as, a database picture is an error, not a missing picture.
    TQivPictureSource alone;
    std::optional<TQivPictureResult> result;
    alone.Request(TQivPictureRequest::FromAddress(QStringLiteral("internal://x/images.cgi?sql=select 1")), &alone,
                  [&](const TQivPictureResult& r) { result = r; });
    ASSERT_TRUE(WaitUntil([&] { return result.has_value(); }));
    EXPECT_FALSE(result->Error.isEmpty());

    const TQivPictureAddress address =
        QivSplitPictureAddress(QStringLiteral("internal://host/images.cgi?sql=a=b&datatype=BLOB&w=&tom"));
    EXPECT_EQ(address.Protocol, QStringLiteral("internal"));
    EXPECT_EQ(address.Host, QStringLiteral("host"));
    EXPECT_EQ(address.ScriptName, QStringLiteral("images.cgi"));
    EXPECT_EQ(address.Value(QStringLiteral("sql")), QStringLiteral("a=b"));
    EXPECT_EQ(address.Parameters.size(), 4);
    EXPECT_EQ(address.Value(QStringLiteral("mimeout")), QString());
}

TEST_F(PictureSourceTest, WebPicturesComeOnceAndAreKeptInTheCache)
{
    TPictureServer server;
    const QByteArray png = PngOf(QColor(200, 30, 30), 40, 30);
    server.Put(QStringLiteral("bilde.png"), png);
    server.Hold(QStringLiteral("bilde.png"));
    // Two asking for the same picture while it comes: one request, both answered.
    std::optional<TQivPictureResult> first, second;
    QObject receiver;
    source.Request(TQivPictureRequest::FromAddress(server.Url(QStringLiteral("bilde.png"))), &receiver,
                   [&](const TQivPictureResult& r) { first = r; });
    source.Request(TQivPictureRequest::FromAddress(server.Url(QStringLiteral("bilde.png"))), &receiver,
                   [&](const TQivPictureResult& r) { second = r; });
    ASSERT_TRUE(WaitUntil([&] { return server.Waiting() == 1; }));
    EXPECT_FALSE(first.has_value()) << "the answer is held back";
    server.Release(QStringLiteral("bilde.png"));
    ASSERT_TRUE(WaitUntil([&] { return first.has_value() && second.has_value(); }));
    EXPECT_EQ(server.Requests, 1);
    EXPECT_EQ(first->Data, png);
    EXPECT_EQ(second->Image.pixelColor(5, 5), QColor(200, 30, 30)) << "decoded before it is handed over";

    // From the cache: answered at once, without the server.
    bool cached = false;
    source.Request(TQivPictureRequest::FromAddress(server.Url(QStringLiteral("bilde.png"))), &receiver,
                   [&](const TQivPictureResult& r) { cached = r.Data == png; });
    EXPECT_TRUE(cached);
    EXPECT_EQ(server.Requests, 1);
    // A cache smaller than the picture keeps nothing; a failure is never kept.
    source.SetCacheSize(100);
    EXPECT_FALSE(source.Cached(first->Key));
    EXPECT_EQ(source.CacheUsed(), 0);
    source.SetCacheSize(32 * 1024 * 1024);
    const TQivPictureResult missing = Fetch(server.Url(QStringLiteral("mangler.png")));
    EXPECT_TRUE(missing.Error.startsWith(QStringLiteral("Kunne ikke hente bildet"))) << missing.Error.toStdString();
    EXPECT_FALSE(source.Cached(missing.Key));

    // A receiver that is gone is not answered.
    auto gone = std::make_unique<QObject>();
    bool answered = false;
    server.Hold(QStringLiteral("igjen.png"));
    source.Request(TQivPictureRequest::FromAddress(server.Url(QStringLiteral("igjen.png"))), gone.get(),
                   [&](const TQivPictureResult&) { answered = true; });
    ASSERT_TRUE(WaitUntil([&] { return server.Waiting() == 1; }));
    gone.reset();
    server.Release(QStringLiteral("igjen.png"));
    ASSERT_TRUE(WaitUntil([&] { return source.Pending() == 0; }));
    EXPECT_FALSE(answered);
}

TEST_F(PictureSourceTest, StopEndsASlowReadAtOnce)
{
    // A web picture whose answer never comes: the stop closes the connection.
    TPictureServer server;
    server.Hold(QStringLiteral("sakte.png"));
    auto web = std::make_shared<TQivPictureResult>();
    TQivTask fetch = ReadInTask(TQivPictureRequest::FromAddress(server.Url(QStringLiteral("sakte.png"))), web);
    ASSERT_TRUE(WaitUntil([&] { return server.Waiting() == 1; }));
    QElapsedTimer clock;
    clock.start();
    fetch.Cancel();
    EXPECT_TRUE(fetch.WaitFor(5000));
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_TRUE(web->Stopped);
    EXPECT_TRUE(web->Error.isEmpty());
    EXPECT_TRUE(WaitUntil([&] { return server.Waiting() == 0; })) << "the connection is closed";

    // A database picture whose query takes long: the stop breaks it, and the session reads on.
    auto stored = std::make_shared<TQivPictureResult>();
    TQivTask slow = ReadInTask(TQivPictureRequest::FromAddress(QStringLiteral(
                                   "internal://x/images.cgi?sql=select pg_sleep(60)::text::bytea&datatype=BLOB")),
                               stored);
    ASSERT_TRUE(WaitUntil([] {
        return KolvaneTest::AdminSelect(QStringLiteral("select count(*) from pg_stat_activity where wait_event = 'PgSleep' "
                                                       "and datname = current_database()")) == QStringLiteral("1");
    }));
    clock.restart();
    slow.Cancel();
    EXPECT_TRUE(slow.WaitFor(15000));
    EXPECT_LT(clock.elapsed(), 15000);
    EXPECT_TRUE(stored->Stopped);
    const TQivPictureResult after = Fetch(QStringLiteral("internal://x/images.cgi?sql=select 'abc'::bytea&datatype=BLOB"));
    EXPECT_EQ(after.Error, QString());
    EXPECT_EQ(after.Data, QByteArray("abc"));

    // Requests stopped on their way answer nobody; the same picture asked again comes.
    bool answered = false;
    server.Hold(QStringLiteral("igjen.png"));
    server.Put(QStringLiteral("igjen.png"), PngOf(Qt::green, 4, 4));
    source.Request(TQivPictureRequest::FromAddress(server.Url(QStringLiteral("igjen.png"))), &source,
                   [&](const TQivPictureResult&) { answered = true; });
    ASSERT_TRUE(WaitUntil([&] { return server.Waiting() == 1; }));
    source.Stop();
    EXPECT_EQ(source.Pending(), 0);
    server.Release(QStringLiteral("igjen.png"));
    const TQivPictureResult again = Fetch(server.Url(QStringLiteral("igjen.png")));
    EXPECT_EQ(again.Image.size(), QSize(4, 4));
    EXPECT_FALSE(answered);
}

TEST_F(PictureSourceTest, TiffPagesAreReadThroughLibtiff)
{
    const QByteArray tiff = WriteTiff({{TwoColours(40, 30), false}, {TwoColours(64, 20, Qt::white, Qt::black), true}});
    ASSERT_TRUE(QivIsTiff(tiff));
    TQivTiffReader reader(tiff);
    ASSERT_EQ(reader.PageCount(), 2);
    const TQivTiffPageInfo colour = reader.PageInfo(0);
    EXPECT_EQ(colour.Size, QSize(40, 30));
    EXPECT_EQ(colour.BitsPerSample, 8);
    EXPECT_EQ(colour.SamplesPerPixel, 3);
    EXPECT_EQ(colour.Compression, COMPRESSION_LZW);
    EXPECT_DOUBLE_EQ(colour.XResolution, 300);
    const TQivTiffPageInfo scan = reader.PageInfo(1);
    EXPECT_EQ(scan.Size, QSize(64, 20));
    EXPECT_EQ(scan.BitsPerSample, 1);
    EXPECT_EQ(scan.Compression, COMPRESSION_CCITTFAX4);
    const QImage first = reader.ReadPage(0);
    EXPECT_EQ(first.pixelColor(3, 3), QColor(Qt::red));
    EXPECT_EQ(first.pixelColor(3, 25), QColor(Qt::blue));
    EXPECT_EQ(first.dotsPerMeterX(), qRound(300 / 0.0254));
    // Black and white, as scans are.
    const QImage second = QivDecodePicture(tiff, 1);
    EXPECT_EQ(second.size(), QSize(64, 20));
    EXPECT_EQ(second.pixelColor(10, 2), QColor(Qt::white));
    EXPECT_EQ(second.pixelColor(10, 17), QColor(Qt::black));
    try {
        reader.ReadPage(2);
        ADD_FAILURE() << "there is no third page";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("TIFF-bildet har ingen side 3: det har 2 sider"));
    }
    EXPECT_THROW(TQivTiffReader(tiff.left(tiff.size() / 3)).ReadPage(1), Exception);
    reader.SetMaxPixels(1000);
    EXPECT_THROW(reader.ReadPage(0), Exception) << "a page larger than allowed is refused";

    // A TIFF in a BLOB gives its first page; the source gives the page asked for.
    TQivPicture picture;
    EXPECT_TRUE(QivLoadPictureFromBlob(&tiff, &picture));
    EXPECT_EQ(picture.GraphicClass, gcTiff);
    EXPECT_EQ(picture.Graphic.size(), QSize(40, 30));
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("sider.tif")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(tiff);
    file.close();
    TQivPictureRequest page = TQivPictureRequest::FromAddress(QUrl::fromLocalFile(file.fileName()).toString());
    page.Page = 1;
    const TQivPictureResult fromFile = Fetch(page);
    EXPECT_EQ(fromFile.Error, QString());
    EXPECT_EQ(fromFile.Image.size(), QSize(64, 20));
    EXPECT_NE(page.Key(), TQivPictureRequest::FromAddress(page.Address).Key()) << "each page is kept apart";
}

// A large page is decoded a band of whole strips at a time, top first, into the one picture; the
// caller sees each band and can stop the decoding between them.
TEST(PictureDecoding, LargeTiffPagesComeInBandsThatCanBeStopped)
{
    const QByteArray tiff = WriteTiff({{TwoColours(20000, 600), false}});
    QList<int> bands;
    const QImage whole = QivDecodePicture(tiff, 0, [&](const QImage& APicture, int ARowsDone) {
        EXPECT_EQ(APicture.size(), QSize(20000, 600));
        // The rows of the band are there already.
        EXPECT_EQ(APicture.pixelColor(7, ARowsDone - 1), QColor(ARowsDone - 1 < 300 ? Qt::red : Qt::blue));
        bands << ARowsDone;
    });
    // About 4 MB of rows a band, in whole strips of 8 rows: 216 rows.
    EXPECT_EQ(bands, QList<int>({216, 432, 600}));
    EXPECT_EQ(whole.pixelColor(19999, 0), QColor(Qt::red));
    EXPECT_EQ(whole.pixelColor(0, 599), QColor(Qt::blue));
    EXPECT_EQ(whole, TQivTiffReader(tiff).ReadPage(0));

    int seen = 0;
    EXPECT_THROW(QivDecodePicture(tiff, 0,
                                  [&](const QImage&, int) {
                                      ++seen;
                                      throw EAbort(QStringLiteral("stoppet"));
                                  }),
                 EAbort);
    EXPECT_EQ(seen, 1) << "nothing is decoded after the stop";
}

// A JPEG cut short is no picture (the decoder would show it with its lower part grey), and no
// damage to a stored JPEG or TIFF brings the decoder down: each try decodes or says why.
TEST(PictureDecoding, CutOrDamagedPicturesAreRefusedWithoutACrash)
{
    QByteArray jpeg;
    {
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(TwoColours(120, 80).save(&buffer, "JPEG"));
    }
    EXPECT_EQ(QivDecodePicture(jpeg).size(), QSize(120, 80));
    try {
        QivDecodePicture(jpeg.left(jpeg.size() * 2 / 3));
        ADD_FAILURE() << "a cut JPEG was taken";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Bildet kan ikke leses: JPEG-filen er ufullstendig"));
    }
    const QByteArray tiff = WriteTiff({{TwoColours(40, 30), false}, {TwoColours(64, 20, Qt::white, Qt::black), true}});

    quint32 x = 2463534242u;
    auto next = [&x] {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return x;
    };
    QElapsedTimer clock;
    clock.start();
    int tries = 0;
    while (clock.elapsed() < 2000) {
        QByteArray data = (tries % 2 ? tiff : jpeg);
        if (next() % 3 == 0)
            data.truncate(int(next() % data.size()));
        for (int flips = int(next() % 8); flips > 0 && !data.isEmpty(); --flips)
            data[int(next() % data.size())] = char(next());
        try {
            QivDecodePicture(data, int(next() % 3));
        } catch (const Exception&) {
            // said why: fine
        }
        ++tries;
    }
    EXPECT_GT(tries, 50);
}

TEST(PictureDecoding, DamagedTiffFilesAreRefusedNeverShownAsSound)
{
    const QByteArray three = WriteTiff({{TwoColours(40, 30), false}, {TwoColours(64, 20), true}, {TwoColours(9, 9), false}});
    const quint32 third = KolvaneTest::TiffDirectoryOffset(three, 2);
    ASSERT_GT(third, 0u);
    const struct {
        const char* what;
        QByteArray data;
        QString start;
    } cases[] = {
        {"a large black-and-white page of a few garbage bytes", KolvaneTest::GarbageGroup4Tiff(5000, 5000, 64),
         QStringLiteral("TIFF-bildet kan ikke leses: side 1 er skadet (")},
        {"three pages cut in the third page's directory", three.left(third + 2 + 12 * 2),
         QStringLiteral("TIFF-bildet kan ikke leses: listen over sidene er skadet")},
        {"more pages than the program handles", KolvaneTest::ManyPagesTiff(QivTiffMaxPages + 1),
         QStringLiteral("TIFF-bildet kan ikke leses: filen har 100001 sider, flere enn programmet håndterer (høyst 100000)")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            const QImage image = QivDecodePicture(c.data);
            ADD_FAILURE() << "shown as a picture of " << image.width() << " x " << image.height();
        } catch (const Exception& e) {
            EXPECT_TRUE(e.Message().startsWith(c.start)) << e.what();
        }
    }
    // The sound file and the most pages the program handles are read.
    EXPECT_EQ(TQivTiffReader(three).PageCount(), 3);
    EXPECT_EQ(QivDecodePicture(three, 2).size(), QSize(9, 9));
    TQivTiffReader most(KolvaneTest::ManyPagesTiff(QivTiffMaxPages));
    EXPECT_EQ(most.PageCount(), QivTiffMaxPages);
    EXPECT_EQ(most.ReadPage(QivTiffMaxPages - 1).size(), QSize(1, 1));
}
