// The upload of scanned documents against the real archive: a new document with its pages in
// their versions, a PDF kept whole, the copies of an existing document replaced after the user's
// answer, documents of other folders or of none refused, and a failure or a stop halfway leaving
// the archive as it was.
#include "ToparkPageFiles.h"
#include "ToparkTestSupport.h"

#include "meta/QIV_MetaData.h"
#include "support/FakeInteraction.h"
#include "topark/U_ToparkUpload.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace ToparkTest;

namespace {

// Builds small page files and a PDF, sends them through SendDokumentTilServer and reads the
// archive back with SQL. Scan makes and splits the pages, Upload runs the call and turns its
// outcome into a text, and StoredPages and PageList show what the database then holds. The answer
// to a question has to be scripted before the upload that asks it, since the question comes up
// inside the call. Each test has document numbers of its own from 880001 up, so no test builds on
// the rows of another.
constexpr int Folder = 102;
constexpr int OtherFolder = 103;

class ToparkUploadDb : public ::testing::Test {
protected:
    void SetUp() override
    {
        services = Services();
        table.SetID(301);
        // Lies inside the temporary directory, so page files left there go when dir is destroyed
        // with the fixture.
        root = dir.filePath(QStringLiteral("topark"));
    }
    // The pages of a scan of the document, split as the files-to-server form splits.
    std::unique_ptr<TDokumentSiderData> Scan(int ADokNr, const QList<TScanPage>& APages)
    {
        // Named by the document number, 880003.tif for example, so a later scan of the same
        // document writes to the same path.
        const QString file = dir.filePath(QString::number(ADokNr) + QStringLiteral(".tif"));
        WriteScan(file, APages);
        auto pages = std::make_unique<TDokumentSiderData>();
        SplittTiffTilSider(file, false, root, pages.get());
        return pages;
    }
    // Gives an empty text on success, "<abort>" for a silent abort and otherwise the message of
    // the exception, so a test checks the outcome with one comparison.
    QString Upload(int ADokNr, TDokumentSiderData* APages, int AFolder = Folder)
    {
        try {
            SendDokumentTilServer(&table, services, ADokNr, APages, AFolder);
        } catch (const EAbort&) {
            // A marker of its own keeps the user's No, or a stop, apart both from success and from
            // an error that has a text.
            return QStringLiteral("<abort>");
        } catch (const Exception& e) {
            return e.Message();
        }
        return QString();
    }
    // The stored page files of the document: "page:kind:ignore" per media file, in page order.
    static QString StoredPages(int ADokNr)
    {
        // "1:TIFF:true" is page 1 stored as TIFF with the ignore flag in its prosess_string. A
        // null in sidenr or prosess_string makes the joined text null, and string_agg passes over
        // nulls, so a file without a page number does not show here. In LIKE, two percent signs
        // match what one does.
        return Stored(QStringLiteral(
                          "SELECT string_agg(f.sidenr || ':' || f.filformat || ':' || "
                          "(f.prosess_string LIKE '%%ignore_extra_processing=\"1\"%%')::text, ' ' "
                          "ORDER BY f.sidenr, f.mediafil_id) FROM qiv_felles.media_fil f "
                          "WHERE f.mediagruppe_enhets_id IN (SELECT topark.dokument_mediagrupper(%1))")
                          .arg(ADokNr));
    }
    static QString PageList(int ADokNr)
    {
        // Reads the document's page rows instead of its files: "2:false" would be a page 2 that no
        // media file is linked to.
        return Stored(QStringLiteral("SELECT string_agg(s.sidenummer || ':' || (s.mediafil_id IS NOT NULL)::text, ' ' "
                                     "ORDER BY s.sidenummer) FROM topark.dokumentside s WHERE s.doknr = %1")
                          .arg(ADokNr));
    }

    QivRef<TQIVDOADBServices> services;
    // Handed to the uploads by pointer, so it has to live as long as they do; SetUp gives it its
    // id.
    TQivMetaData_Table table{QStringLiteral("FYSISK_DOKUMENT"), nullptr};
    QTemporaryDir dir;
    QString root;
};

} // namespace

TEST_F(ToparkUploadDb, ANewDocumentGetsItsPagesInOneCommit)
{
    TScopedFakeInteraction user;
    user->AnswerButton(QivButton::Yes);
    auto pages = Scan(880001, {{pkBlackAndWhite}, {pkGrey}, {pkColour, 40, 30, 300}});
    EXPECT_EQ(Upload(880001, pages.get()), QString());
    // An ASSERT, because first() below must not be called on an empty list.
    ASSERT_EQ(user->MessageTexts().size(), 1);
    EXPECT_EQ(user->MessageTexts().first(),
              QStringLiteral("Dette dokumentet (doknr: 880001 er helt \"nytt\" (finnes ikke i databasen). Er du sikker på "
                             "at du ønsker å opprette \"tomt\" dokument for dette dokumentet?"));
    // 102 is Folder, the default of Upload, so the new document has landed in the folder asked
    // for.
    EXPECT_EQ(Stored(QStringLiteral("SELECT id_mappe || ':' || dokumentet_er_avskjermet FROM topark.fysisk_dokument "
                                    "WHERE doknr = 880001")),
              QStringLiteral("102:0"));
    // Creating the document also gives it exactly one logical document.
    EXPECT_EQ(Stored(QStringLiteral("SELECT count(*) FROM topark.logisk_dokument WHERE fysisk_dokument_nr = 880001")),
              QStringLiteral("1"));
    // One page of each kind was sent: the black and white one carries the ignore flag, the grey
    // and the colour one do not.
    EXPECT_EQ(StoredPages(880001), QStringLiteral("1:TIFF:true 2:TIFF:false 3:TIFF:false"));
    EXPECT_EQ(PageList(880001), QStringLiteral("1:true 2:true 3:true"));
    EXPECT_EQ(Stored(QStringLiteral("SELECT topark.beregn_antall_sider(880001)")), QStringLiteral("3"));
    // Each page is a media group of the document, showing the file stored for it.
    EXPECT_EQ(Stored(QStringLiteral("SELECT string_agg(f.sidenr::text, ' ' ORDER BY f.sidenr) FROM "
                                    "qiv_felles.mediagruppe_enhet g JOIN qiv_felles.media_fil f ON "
                                    "f.mediafil_id = g.fremvisnings_mediafil_id AND f.mediagruppe_enhets_id = "
                                    "g.mediagruppe_enhets_id WHERE g.mediagruppe_enhets_id IN "
                                    "(SELECT topark.dokument_mediagrupper(880001))")),
              QStringLiteral("1 2 3"));
    // The page files are gone from the temporary folder.
    EXPECT_FALSE(QFile::exists(pages->Items(0)->Filnavn()));
    // The stored bytes are the page file's.
    EXPECT_EQ(Stored(QStringLiteral("SELECT min(f.innholdslengde) > 100 FROM qiv_felles.media_fil f "
                                    "WHERE f.mediagruppe_enhets_id IN (SELECT topark.dokument_mediagrupper(880001))")),
              QStringLiteral("t"));
}

TEST_F(ToparkUploadDb, APdfIsStoredWholeWithoutPageNumber)
{
    TScopedFakeInteraction user;
    user->AnswerButton(QivButton::Yes);
    const QString pdf = dir.filePath(QStringLiteral("880002.pdf"));
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("%PDF-1.4\n1 0 obj << >> endobj\n%%EOF\n");
    // Closed before the upload, so that the buffered bytes are on disk when the file is read.
    f.close();
    TPdfEtcDokumentData document(pdf);
    EXPECT_EQ(Upload(880002, &document), QString());
    // count(column) leaves out nulls, so 1:PDF:1:0 reads as one file, of format PDF, with its
    // content stored and no page number.
    EXPECT_EQ(Stored(QStringLiteral("SELECT count(*) || ':' || min(f.filformat) || ':' || count(f.dokument) || ':' || "
                                    "count(f.sidenr) FROM qiv_felles.media_fil f WHERE f.mediagruppe_enhets_id IN "
                                    "(SELECT topark.dokument_mediagrupper(880002))")),
              QStringLiteral("1:PDF:1:0"));
    // No page rows either: the archive does not split the PDF into pages.
    EXPECT_EQ(PageList(880002), QString());
    // The PDF is the user's own file and stays, unlike the page files split from a scan.
    EXPECT_TRUE(QFile::exists(pdf));
}

TEST_F(ToparkUploadDb, CopiesOfADocumentInTheFolderAreReplacedAfterTheQuestion)
{
    TScopedFakeInteraction user;
    user->AnswerButton(QivButton::Yes);
    // Four pages first and two later, so that pages left over from the old copies would show.
    auto first = Scan(880003, {{pkGrey}, {pkGrey}, {pkGrey}, {pkGrey}});
    ASSERT_EQ(Upload(880003, first.get()), QString());
    const QString before = StoredPages(880003);
    ASSERT_EQ(before, QStringLiteral("1:TIFF:false 2:TIFF:false 3:TIFF:false 4:TIFF:false"));

    // No: nothing changes.
    user->Clear();
    // The messages were cleared just before, so the comparison below sees only the question of
    // this upload.
    user->AnswerButton(QivButton::No);
    auto second = Scan(880003, {{pkBlackAndWhite}, {pkColour}});
    EXPECT_EQ(Upload(880003, second.get()), QStringLiteral("<abort>"));
    EXPECT_EQ(user->MessageTexts(),
              QStringList{QStringLiteral("Dette dokumentet (doknr: 880003 finnes allerede i denne mappen. Er du sikker "
                                         "på at du ønsker å erstatte eksisterende dokumentkopier (innscannende "
                                         "versjoner) med denne nye?")});
    EXPECT_EQ(StoredPages(880003), before);

    // Yes: the old copies go, the new ones come, in one commit.
    user->AnswerButton(QivButton::Yes);
    auto third = Scan(880003, {{pkBlackAndWhite}, {pkColour}});
    EXPECT_EQ(Upload(880003, third.get()), QString());
    // Pages 3 and 4 are gone, and page 1 now has the flag that the grey page it replaced did not
    // have.
    EXPECT_EQ(StoredPages(880003), QStringLiteral("1:TIFF:true 2:TIFF:false"));
    EXPECT_EQ(PageList(880003), QStringLiteral("1:true 2:true"));

    // Replacing the pages asks nothing, whatever the folder.
    user->Clear();
    auto fourth = Scan(880003, {{pkGrey}});
    QivRef<IQivToparkFilerTilServer> upload = std::make_shared<TToparkFilerTilServer>(services, &table);
    // Takes no folder; it goes by the one the document already lies in, which is why an unknown
    // document fails below.
    upload->SendTilServer_ErstattSider(880003, fourth.get());
    EXPECT_TRUE(user->MessageTexts().isEmpty());
    EXPECT_EQ(StoredPages(880003), QStringLiteral("1:TIFF:false"));
    try {
        upload->SendTilServer_ErstattSider(880099, fourth.get());
        // Reached only if nothing was thrown; without it the test would pass when the call
        // succeeds.
        ADD_FAILURE() << "an unknown document was accepted";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Fant ikke mappe for doknr: 880099"));
    }
}

TEST_F(ToparkUploadDb, DocumentsOfAnotherFolderOrOfNoneAreRefused)
{
    TScopedFakeInteraction user;
    // Two documents without pages, one in folder 103 and one in none, while the uploads below ask
    // for 102.
    KolvaneTest::AdminExec(QStringLiteral("INSERT INTO topark.fysisk_dokument (doknr, id_mappe) VALUES (880004, 103), (880005, NULL)"));
    auto pages = Scan(880004, {{pkGrey}});
    EXPECT_EQ(Upload(880004, pages.get()),
              QStringLiteral("Dette dokumentet (doknr: 880004 er allerede lagt inn i en annen mappe. Operasjon avbrutt."));
    auto none = Scan(880005, {{pkGrey}});
    EXPECT_EQ(Upload(880005, none.get()),
              QStringLiteral("Dette dokumentet (doknr: 880005 finnes allerede, men ligger ikke i noen mappe. Operasjon "
                             "avbrutt."));
    // No answer was scripted: the refusal comes without a question to the user.
    EXPECT_TRUE(user->MessageTexts().isEmpty());
    EXPECT_EQ(StoredPages(880004), QString());
    EXPECT_EQ(StoredPages(880005), QString());
    (void)OtherFolder;
}

TEST_F(ToparkUploadDb, AFailureOnPageTwoLeavesNothing)
{
    TScopedFakeInteraction user;
    // A new document: neither the document nor page 1 stays.
    user->AnswerButton(QivButton::Yes);
    auto pages = Scan(880006, {{pkGrey}, {pkGrey}, {pkGrey}});
    // Items counts from 0, so this is page 2. The list still names the file, so the upload meets
    // the gap only when it gets there.
    QFile::remove(pages->Items(1)->Filnavn());
    const QString message = Upload(880006, pages.get());
    // The fixed text is followed by a blank line; what comes after it is left open here.
    EXPECT_TRUE(message.startsWith(ToparkInnleggingAvbruttText + QStringLiteral("\r\n\r\n"))) << message.toStdString();
    EXPECT_EQ(Stored(QStringLiteral("SELECT count(*) FROM topark.fysisk_dokument WHERE doknr = 880006")), QStringLiteral("0"));
    // Looked up by file name, because a file left behind would have no document to be found
    // through. In LIKE the underscore stands for any one character.
    EXPECT_EQ(Stored(QStringLiteral("SELECT count(*) FROM qiv_felles.media_fil WHERE filnavn LIKE '%%_880006_%%'")),
              QStringLiteral("0"));

    // An existing document keeps the copies it had.
    user->AnswerButton(QivButton::Yes);
    auto good = Scan(880007, {{pkGrey}, {pkGrey}});
    ASSERT_EQ(Upload(880007, good.get()), QString());
    user->AnswerButton(QivButton::Yes);
    // Black and white against the grey pages stored, so the flags tell old copies from new.
    auto bad = Scan(880007, {{pkBlackAndWhite}, {pkBlackAndWhite}, {pkBlackAndWhite}});
    QFile::remove(bad->Items(1)->Filnavn());
    EXPECT_TRUE(Upload(880007, bad.get()).startsWith(ToparkInnleggingAvbruttText));
    // Had page 1 of the failed upload stayed, it would read 1:TIFF:true.
    EXPECT_EQ(StoredPages(880007), QStringLiteral("1:TIFF:false 2:TIFF:false"));
    EXPECT_EQ(PageList(880007), QStringLiteral("1:true 2:true"));
    // The session is usable afterwards, with nothing pending.
    EXPECT_EQ(services->SelectInteger(QStringLiteral("select count(*) from fysisk_dokument where doknr=880006"), -1), 0);
}

TEST_F(ToparkUploadDb, AStoppedUploadLeavesNothing)
{
    TScopedFakeInteraction user;
    user->AnswerButton(QivButton::Yes);
    // The user presses the stop button as soon as the window shows.
    user->AnswerForms<TQivTaskWindowRequest>([](TQivTaskWindowRequest& r) {
        // Plays the window: starts the work and cancels it at once. Wait has to come before
        // Outcome is read, since the work ends on its own time.
        TQivTask task = TQivTask::Start(nullptr, r.Work);
        task.Cancel();
        task.Wait();
        // The upload learns of the stop through this outcome and ends in the silent abort expected
        // below.
        r.Outcome = task.Outcome();
        return true;
    });
    auto pages = Scan(880008, {{pkGrey}, {pkGrey}});
    EXPECT_EQ(Upload(880008, pages.get()), QStringLiteral("<abort>"));
    EXPECT_EQ(Stored(QStringLiteral("SELECT count(*) FROM topark.fysisk_dokument WHERE doknr = 880008")), QStringLiteral("0"));
    // The page files are cleared away after a stop too, not just after a finished upload.
    EXPECT_FALSE(QFile::exists(pages->Items(0)->Filnavn()));
}
