// The stored file of a media file and the medium picture window against the demo's stored
// pictures: a JPEG and a TIFF of several pages open, through the picture source and on the caller's
// session; a media file without a stored picture and a stored file that is no picture show the
// fallback, never the picture before them; the picture asked for last is the one shown.
#include "media/MediaTestSupport.h"

#include "basis/QIV_Graphics.h"
#include "media/D_QivFelles_ImageLoader.h"
#include "media/widgets/F_QIVFelles_MediumBildeViser.h"
#include "platform/common/QivTask.h"
#include "platform/oracle/OracleLob.h"
#include "platform/oracle/OracleQuery.h"
#include "platform/oracle/OracleSession.h"

#include <QAction>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QRandomGenerator>
#include <QScrollArea>
#include <QScopeGuard>
#include <QScrollBar>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace {

// Shows the media file in the medium window and waits for it to come.
TfrmMediumBildeViser* Vis(const QivRef<IQivDBServices>& AServices, qint64 AId)
{
    TfrmMediumBildeViser* window = TfrmMediumBildeViser::VisMediaFilFoto(AServices, AId);
    EXPECT_TRUE(KolvaneTest::WaitUntil([window] { return !window->Loading(); })) << AId;
    return window;
}

// Bytes none of which are alike, for a stored file; the session of the services made one that
// any thread may use, as the program's main session is.
QByteArray RandomBytesOnASessionForThreads(const QivRef<IQivDBServices>& AServices, qsizetype ASize, quint32 ASeed)
{
    dynamic_cast<IQivOracleDOADBServices*>(AServices.get())->GetSession()->SetThreadSafe(true);
    QByteArray bytes(ASize, Qt::Uninitialized);
    QRandomGenerator(ASeed).fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
    return bytes;
}

// The bytes of a stored file whose copy is held up by a lock on the stored files' table until
// AHeld is let go. The file's length is asked first: the copy could not ask it while held.
void HeldUpCopy(const QivRef<IQivDBServices>& AServices, qint64 AId, qsizetype ASize,
                std::unique_ptr<KolvaneTest::TableLock>& AHeld, std::shared_ptr<TQivPictureBytes>& ABytes)
{
    std::shared_ptr<TLOBLocator> file = QivStoredFile(AServices, QivMediafilBilde(AId));
    ASSERT_TRUE(file);
    ASSERT_EQ(file->Size(), ASize);
    AHeld = std::make_unique<KolvaneTest::TableLock>(QStringLiteral("qiv_support.lagret_fil"));
    ABytes = QivStoredFileBytes(file);
}

} // namespace

TEST_F(MediaPictureTest, StoredJpegAndTiffComeWhole)
{
    const qint64 jpeg = DemoFile(QStringLiteral(".jpg"));
    const qint64 tiff = DemoFile(QStringLiteral(".tif"));
    ASSERT_GT(jpeg, 0);
    ASSERT_GT(tiff, 0);
    TQivPictureSource source;
    QivUsePictureLogonOf(&source, Services);
    const auto fetch = [&](qint64 AId) {
        std::optional<TQivPictureResult> result;
        source.Request(QivMediafilBilde(AId), &source, [&](const TQivPictureResult& r) { result = r; });
        EXPECT_TRUE(KolvaneTest::WaitUntil([&] { return result.has_value(); }));
        return result.value_or(TQivPictureResult());
    };

    for (const qint64 id : {jpeg, tiff}) {
        const QByteArray bytes = DemoBytes(id);
        const TQivPictureResult read = fetch(id);
        EXPECT_EQ(read.Data, bytes) << id;
        EXPECT_EQ(read.Image.size(), ReadSize(bytes)) << id;
        // On the caller's own session, in pieces into a file of its own.
        std::shared_ptr<TLOBLocator> file = QivStoredFile(Services, QivMediafilBilde(id));
        ASSERT_TRUE(file) << id;
        EXPECT_EQ(QivStoredFileBytes(std::move(file))->All(), bytes) << id;
    }

    // No such media file: nothing, and no error.
    const TQivPictureResult none = fetch(999999);
    EXPECT_TRUE(none.Error.isEmpty()) << none.Error.toStdString();
    EXPECT_TRUE(none.Data.isEmpty());
    EXPECT_TRUE(none.Image.isNull());
    EXPECT_FALSE(QivStoredFile(Services, QivMediafilBilde(999999)));
}

// On a session that any thread may use, the bytes come back at once while a task of their own
// copies them: every byte is read where it is asked for, also before it has been copied; bytes
// dropped before their copy has ended leave the session as it was; a file that cannot be read
// says why to whoever waits for it.
TEST_F(MediaPictureTest, AStoredFileIsReadWhileItIsBeingCopied)
{
    // In five of the copy's pieces (1, 2, 4, 8 MiB and the rest).
    const QByteArray stored = RandomBytesOnASessionForThreads(Services, 17 * 1024 * 1024 + 321, 7);
    const qint64 id = StoredFile(990030, stored);
    TOracleSession* session = dynamic_cast<IQivOracleDOADBServices*>(Services.get())->GetSession();

    std::shared_ptr<TQivPictureBytes> bytes = QivStoredFileBytes(QivStoredFile(Services, QivMediafilBilde(id)));
    EXPECT_EQ(bytes->Size(), stored.size());
    const qint64 mib = 1024 * 1024;
    // From the start across the pieces' borders (as they come, mostly), then past the end.
    for (const auto& [at, count] : {std::pair<qint64, qint64>{5, 4096}, {mib - 1, 2}, {7 * mib - 10, 3 * mib},
                                    {15 * mib - 7, 20}, {stored.size() - 100, 1000}}) {
        QByteArray read(count, Qt::Uninitialized);
        read.resize(bytes->ReadAt(at, read.data(), count));
        EXPECT_EQ(read, stored.mid(at, count)) << at;
    }
    EXPECT_EQ(bytes->All(), stored);
    EXPECT_NO_THROW(bytes->CheckWhole());

    // Dropped at once: the copy stops, and the session answers as before.
    QivStoredFileBytes(QivStoredFile(Services, QivMediafilBilde(id))).reset();
    TOracleQuery query;
    query.SetSession(session);
    query.SetSQL(QStringLiteral("select count(*) from qiv_felles.media_fil where mediafil_id = :id"));
    query.DeclareVariable(QStringLiteral("id"), otInteger);
    query.SetVariable(QStringLiteral("id"), id);
    query.Execute();
    EXPECT_EQ(query.FieldAsInteger(0), 1);

    // The stored file goes after it was found: its bytes cannot be read, and the reader is told.
    std::shared_ptr<TLOBLocator> gone = QivStoredFile(Services, QivMediafilBilde(id));
    ASSERT_TRUE(gone);
    KolvaneTest::AdminExec(QStringLiteral("select lo_unlink(innhold) from qiv_support.lagret_fil "
                                          "where filename = 't101/%1'").arg(id));
    std::shared_ptr<TQivPictureBytes> lost = QivStoredFileBytes(std::move(gone));
    char last = 0;
    EXPECT_THROW(lost->ReadAt(stored.size() - 1, &last, 1), Exception);
    EXPECT_THROW(lost->CheckWhole(), Exception);
}

// A window that goes while its picture is still being copied (a search form closed, the picture
// window closed or shown another file) leaves the session the copy reads on until the copy has
// ended: the session never goes under the copy, and the window never waits for the copy.
TEST_F(MediaPictureTest, ASessionStaysUntilTheCopyReadingOnItHasEnded)
{
    const QByteArray stored = RandomBytesOnASessionForThreads(Services, 3 * 1024 * 1024 + 7, 17);
    const qint64 id = StoredFile(990033, stored);
    // A session of the window's own, as a search form has.
    QivRef<IQivDBServices> own = Services->Clone();
    QPointer<TOracleSession> session = dynamic_cast<IQivOracleDOADBServices*>(own.get())->GetSession();
    ASSERT_TRUE(session && session->ThreadSafe());
    std::unique_ptr<KolvaneTest::TableLock> held;
    std::shared_ptr<TQivPictureBytes> bytes;
    ASSERT_NO_FATAL_FAILURE(HeldUpCopy(own, id, stored.size(), held, bytes));
    // The copy has begun its first piece and waits for the table.
    ASSERT_TRUE(KolvaneTest::WaitUntil([&] { return held->Awaited(); }));

    // Should the window's going wait for the held-up copy after all, the lock goes after a while
    // and the test fails instead of hanging.
    std::mutex lock;
    std::condition_variable changed;
    bool gone = false;
    std::thread watchdog([&, held = std::move(held)]() mutable {
        std::unique_lock<std::mutex> l(lock);
        changed.wait_for(l, std::chrono::seconds(30), [&] { return gone; });
        held.reset();
    });
    const auto letGo = [&] {
        {
            std::lock_guard<std::mutex> l(lock);
            gone = true;
        }
        changed.notify_all();
        watchdog.join();
    };
    QElapsedTimer t;
    t.start();
    bytes.reset();
    own.reset();
    const qint64 goneAfter = t.elapsed();
    EXPECT_FALSE(session.isNull()) << "the session went while the copy read on it";
    letGo();
    EXPECT_LT(goneAfter, 10000) << "the window waited for the copy";
    // Once the copy has ended, the session goes too.
    EXPECT_TRUE(KolvaneTest::WaitUntil([&] { return session.isNull(); }));
}

// A task that waited for a piece takes its place in the pool again without holding up the tasks
// that read meanwhile: with every place taken by tasks that go on to read, and one task woken by
// the end of the copy, all of them end.
TEST_F(MediaPictureTest, TasksReadingAFileBeingCopiedNeverHoldEachOtherUp)
{
    const QByteArray stored = RandomBytesOnASessionForThreads(Services, 3 * 1024 * 1024 + 5, 11);
    std::unique_ptr<KolvaneTest::TableLock> held;
    std::shared_ptr<TQivPictureBytes> bytes;
    ASSERT_NO_FATAL_FAILURE(HeldUpCopy(Services, StoredFile(990031, stored), stored.size(), held, bytes));

    // One task waits for the last byte; then every place of the pool is taken by tasks that wait
    // for a word to read the first one (they start only once the first task has given its place).
    char last = 0;
    TQivTask waiter = TQivTask::Start(nullptr, [&](TQivTaskContext&) { bytes->ReadAt(stored.size() - 1, &last, 1); });
    std::mutex lock;
    std::condition_variable changed;
    int started = 0;
    bool go = false;
    QList<TQivTask> others;
    QByteArray firsts(QivTaskComputeSlots(), '\0');
    for (int i = 0; i < QivTaskComputeSlots(); ++i)
        others << TQivTask::Start(nullptr, [&, i](TQivTaskContext&) {
            std::unique_lock<std::mutex> l(lock);
            ++started;
            changed.notify_all();
            changed.wait(l, [&] { return go; });
            l.unlock();
            bytes->ReadAt(0, firsts.data() + i, 1);
        });
    // However the test ends, the tasks go before what they use.
    const auto release = qScopeGuard([&] {
        {
            std::lock_guard<std::mutex> l(lock);
            go = true;
        }
        changed.notify_all();
        bytes->Stop();
        for (const TQivTask& other : std::as_const(others))
            other.Wait();
        waiter.Wait();
    });
    {
        std::unique_lock<std::mutex> l(lock);
        ASSERT_TRUE(changed.wait_for(l, std::chrono::seconds(60), [&] { return started == QivTaskComputeSlots(); }));
    }
    // The copy goes on and ends, and wakes the first task while no place is free.
    held.reset();
    TQivTask whole = TQivTask::Start(nullptr, [&](TQivTaskContext&) { bytes->CheckWhole(); }, {},
                                     {.Kind = tkWaiting, .Caption = QString()});
    ASSERT_TRUE(whole.WaitFor(60000)) << "the copy's end is not seen";
    {
        std::lock_guard<std::mutex> l(lock);
        go = true;
    }
    changed.notify_all();
    for (const TQivTask& other : std::as_const(others))
        ASSERT_TRUE(other.WaitFor(60000));
    ASSERT_TRUE(waiter.WaitFor(60000));
    EXPECT_EQ(last, stored.back());
    EXPECT_EQ(firsts, QByteArray(QivTaskComputeSlots(), stored.front()));
}

// Bytes stopped while their copy is held up: a read that waits for bytes not copied yet ends at
// once as stopped, and the copy stops before its next piece.
TEST_F(MediaPictureTest, AStopEndsTheCopyAndTheReadsThatWaitForIt)
{
    const QByteArray stored = RandomBytesOnASessionForThreads(Services, 2 * 1024 * 1024, 13);
    std::unique_ptr<KolvaneTest::TableLock> held;
    std::shared_ptr<TQivPictureBytes> bytes;
    ASSERT_NO_FATAL_FAILURE(HeldUpCopy(Services, StoredFile(990032, stored), stored.size(), held, bytes));
    char last = 0;
    TQivTask reader = TQivTask::Start(nullptr, [&](TQivTaskContext&) { bytes->ReadAt(stored.size() - 1, &last, 1); });
    // However the test ends, the read goes before what it uses.
    const auto release = qScopeGuard([&] {
        bytes->Stop();
        held.reset();
        reader.Wait();
    });
    // The copy has begun its first piece and waits for the table.
    ASSERT_TRUE(KolvaneTest::WaitUntil([&] { return held->Awaited(); }));
    bytes->Stop();
    ASSERT_TRUE(reader.WaitFor(60000)) << "the read waits on";
    EXPECT_EQ(reader.Outcome().State, TQivTaskOutcome::tsAborted);
    // Let go, the copy reads the piece it began and stops before the next.
    held.reset();
    EXPECT_THROW(bytes->CheckWhole(), EAbort);
}

TEST_F(MediaPictureTest, MediumWindowShowsThePictureAndTheFallbackForEmptyOrBrokenFiles)
{
    const qint64 jpeg = DemoFile(QStringLiteral(".jpg"));
    const qint64 tiff = DemoFile(QStringLiteral(".tif"));
    const qint64 empty = StoredFile(990001, QByteArray());
    const qint64 truncated = StoredFile(990002, TruncatedJpeg());
    const qint64 brokenTiff = StoredFile(990003, BadDirectoryTiff());

    TfrmMediumBildeViser* window = Vis(Services, jpeg);
    ASSERT_TRUE(window);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Medium bilde"));
    EXPECT_FALSE(window->ShowsFallback());
    EXPECT_EQ(window->Picture().size(), ReadSize(DemoBytes(jpeg)));

    // Another file reuses the window.
    EXPECT_EQ(Vis(Services, tiff), window);
    EXPECT_FALSE(window->ShowsFallback());
    EXPECT_EQ(window->Picture().size(), QSize(480, 320));

    // No stored picture, a truncated JPEG, a TIFF with a bad directory: the fallback each time,
    // never the picture shown before.
    for (const qint64 id : {empty, truncated, brokenTiff}) {
        Vis(Services, tiff);
        ASSERT_FALSE(window->ShowsFallback());
        Vis(Services, id);
        EXPECT_TRUE(window->ShowsFallback()) << id;
        EXPECT_EQ(window->Picture(), TfrmMediumBildeViser::UnknownImage()) << id;
    }

    // Two files asked for one after the other: the window answers at once, reads them off the GUI
    // thread and shows only the last one.
    const qint64 first = StoredFile(990005, TruncatedJpeg());
    const qint64 last = StoredFile(990004, DemoBytes(tiff));
    TfrmMediumBildeViser::VisMediaFilFoto(Services, first);
    TfrmMediumBildeViser::VisMediaFilFoto(Services, last);
    EXPECT_TRUE(window->Loading()) << "nothing is read on the GUI thread";
    ASSERT_TRUE(KolvaneTest::WaitUntil([&] { return !window->Loading(); }));
    EXPECT_FALSE(window->ShowsFallback());
    EXPECT_EQ(window->Picture().size(), QSize(480, 320));
}

TEST_F(MediaPictureTest, MediumWindowCentresASmallPictureAndScrollsALargeOne)
{
    const qint64 tiff = DemoFile(QStringLiteral(".tif"));
    TfrmMediumBildeViser* window = Vis(Services, tiff);
    window->resize(800, 600);
    QSize box = window->ScrollBox1->viewport()->size();
    ASSERT_GT(box.width(), 480);
    EXPECT_EQ(window->image->geometry(),
              QRect((box.width() - 480) / 2, (box.height() - 320) / 2, 480, 320));
    // Smaller than the picture: it sits at the top left and the box scrolls.
    window->resize(300, 200);
    EXPECT_EQ(window->image->geometry(), QRect(0, 0, 480, 320));
    EXPECT_GT(window->ScrollBox1->horizontalScrollBar()->maximum(), 0);
    // Wider, not taller: centred across only.
    window->resize(900, 200);
    box = window->ScrollBox1->viewport()->size();
    EXPECT_EQ(window->image->geometry().left(), (box.width() - 480) / 2);
    EXPECT_EQ(window->image->geometry().top(), 0);

    // The "Foto" menu's one item only says that it is not there yet.
    ASSERT_EQ(window->MenuFoto->title(), QStringLiteral("Foto"));
    ASSERT_EQ(window->MenuFoto->actions().size(), 1);
    EXPECT_EQ(window->MenuFoto->actions().first()->text(), QStringLiteral("Tilbake til registreringsskjemaet"));
    window->MenuFoto->actions().first()->trigger();
    EXPECT_EQ(messages(), QStringList{QivMediumBildeNotSupportedText});

    // Closing frees the window; the next call makes a new one.
    window->close();
    Flush();
    EXPECT_EQ(TfrmMediumBildeViser::Instance(), nullptr);
}
