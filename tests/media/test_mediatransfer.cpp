// Files sent to the media server and registered through the media packages, against the real
// server: a file on a new media card read back byte for byte, raw files beside their developed
// files and in media groups, what a failed call leaves behind, and a call of each kind the
// wrappers make.
#include "MediaTestSupport.h"
#include "media/QIV_OraclePackage_MediaBase.h"
#include "media/QIV_OraclePackage_MediaServer.h"
#include "media/QIV_OraclePackage_MediaServerLes.h"
#include "media/QIV_PackageHolder.h"
#include "media/QIV_PhotoUploading_Imp.h"
#include "media/U_BildeInnlegging.h"
#include "platform/oracle/OracleError.h"
#include "platform/oracle/OracleLob.h"
#include "platform/oracle/OracleQuery.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

constexpr int kFotokort = 101; // the photo card, a media card table of photographs
constexpr int kDokumentkort = 112;

QByteArray Pattern(qint64 size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    quint32 x = 2463534242u + seed;
    for (qint64 i = 0; i < size; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        bytes[i] = char(x);
    }
    return bytes;
}

int Count(const char* ASql)
{
    return KolvaneTest::AdminSelect(QString::fromUtf8(ASql)).toInt();
}

class MediaTransfer : public ::testing::Test {
protected:
    void SetUp() override
    {
        services = MediaTest::Services();
        ASSERT_TRUE(dir.isValid());
    }
    void TearDown() override { services->Rollback(); }

    QString WriteFile(const QString& AName, const QByteArray& ABytes)
    {
        const QString path = dir.filePath(AName);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(ABytes);
        return path;
    }

    TMediaServer& Server() { return server.On(services); }

    // The bytes of a BFILE column of a media file, as a viewer reads them.
    QByteArray Stored(int AMediafilId, const char* AColumn)
    {
        TOracleQuery q;
        services->AssignConnectionTo(&q);
        q.SetSQL(QStringLiteral("select %1 from qiv_felles.media_fil where mediafil_id = :id").arg(QString::fromLatin1(AColumn)));
        q.DeclareVariable(QStringLiteral("id"), otInteger);
        q.SetVariable(QStringLiteral("id"), AMediafilId);
        q.Execute();
        if (q.Eof() || q.FieldIsNull(0))
            return QByteArray();
        return q.LOBField(0)->AsBytes();
    }

    QVariant Column(int AMediafilId, const char* AColumn)
    {
        return services->SelectVariant(
            QStringLiteral("select %1 from qiv_felles.media_fil where mediafil_id = %2").arg(QString::fromLatin1(AColumn)).arg(AMediafilId),
            QVariant());
    }

    // A developed file registered on a new photo card: the card's id and the media file's.
    std::pair<int, int> OnNewCard(const QString& APath, const QString& AProsess = QString())
    {
        const QString dest = Server().GetDestPath(1, kFotokort).toString();
        QivPhotoUploading_SendFileToServer(services, APath, dest);
        QVariant kort, fil;
        Server().LoadImageTilNyttMediakort(dest, kFotokort, QVariant(), 1, AProsess, QFileInfo(APath).fileName(), kort,
                                           fil);
        EXPECT_FALSE(kort.isNull());
        EXPECT_FALSE(fil.isNull());
        return {kort.toInt(), fil.toInt()};
    }

    QivRef<TQIVDOADBServices> services;
    TQivPackageHolder<TMediaServer> server;
    QTemporaryDir dir;
};

TEST_F(MediaTransfer, FiveMegabytesOnANewCardReadBackEqual)
{
    const int userObjects = Count("SELECT count(*) FROM pg_largeobject_metadata WHERE lomowner = '\"KOLVANE\"'::regrole");
    const QByteArray bytes = Pattern(5 * 1024 * 1024 + 17, 1);
    TFotoOppsettDataObjekt digital(true, services), analog(false, services);
    digital.SetOpptaksEnhet(QStringLiteral("Nikon D850"));
    digital.SetSamling(QStringLiteral("Berg & Sønn"));
    const QString prosess = QivOppsettProsessString(digital, analog);
    const auto [kort, fil] = OnNewCard(WriteFile(QStringLiteral("IMG_0042.tif"), bytes), prosess);
    EXPECT_TRUE(services->HasPendingChanges(nullptr, true)) << "the caller commits";
    services->Commit();

    EXPECT_EQ(Stored(fil, "bilde_bfile"), bytes);
    EXPECT_EQ(Column(fil, "opprinnelig_filnavn").toString(), QStringLiteral("IMG_0042.tif"));
    EXPECT_EQ(Column(fil, "prosess_string").toString(), prosess);
    // the temporary BLOB went with the call
    EXPECT_EQ(Count("SELECT count(*) FROM pg_largeobject_metadata WHERE lomowner = '\"KOLVANE\"'::regrole"), userObjects);

    // the card is found by the file's name, and the file's name by its id
    TMediaServerLes les;
    services->AssignConnectionTo(&les);
    QVariant antall = -1;
    EXPECT_EQ(les.FinnEobjektMedFilnavn(kFotokort, QStringLiteral("img_0042.CR2"), antall).toInt(), kort);
    EXPECT_EQ(antall.toInt(), 1);
    EXPECT_EQ(les.GetMediafilFilnavn(fil, true).toString(), QStringLiteral("IMG_0042.tif"));
    EXPECT_EQ(les.FinnEobjektMedFilnavn(kFotokort, QStringLiteral("finnes_ikke.tif"), antall).toInt(), 0);
    EXPECT_EQ(antall.toInt(), 0);
}

// The file reaches the server through the media server's wrapper: its routine's block, the BLOB
// and the file name bound.
TEST_F(MediaTransfer, TheFileIsWrittenThroughTheMediaServerWrapper)
{
    const QByteArray bytes = Pattern(70 * 1024, 3);
    const auto log = std::make_shared<TOracleStatementLog>();
    services->GetSession()->SetStatementLog(log);
    const auto [kort, fil] = OnNewCard(WriteFile(QStringLiteral("IMG_0043.tif"), bytes));
    services->GetSession()->SetStatementLog(nullptr);
    const QString block = TMediaServer::Routines().Routine(QStringLiteral("WriteToFile")).BlockText();
    QList<TOracleLoggedStatement> writes;
    for (const TOracleLoggedStatement& s : log->Statements())
        if (s.sql.contains(QStringLiteral("write_to_file"), Qt::CaseInsensitive))
            writes << s;
    ASSERT_EQ(writes.size(), 1);
    EXPECT_EQ(writes[0].sql, block);
    EXPECT_EQ(writes[0].names, (QStringList{QStringLiteral("OBJECT"), QStringLiteral("FILENAME")}));
    EXPECT_TRUE(writes[0].values.value(1).toString().startsWith(QStringLiteral("QIV_MEDIA/"))) << writes[0].values.value(1).toString().toStdString();
    // a file of at most a piece goes whole as the value of the one call
    EXPECT_EQ(writes[0].values.value(0).toByteArray(), bytes);
    EXPECT_EQ(Stored(fil, "bilde_bfile"), bytes);
    EXPECT_GT(kort, 0);
}

// A larger file is written into a temporary BLOB, which the media server keeps as the stored file
// itself: nothing of it is left to free once committed.
TEST_F(MediaTransfer, ALargerFileIsATemporaryBlobTheServerKeeps)
{
    const QByteArray bytes = Pattern(TLOBLocator::PieceSize() * 2 + 999, 6);
    const auto log = std::make_shared<TOracleStatementLog>();
    services->GetSession()->SetStatementLog(log);
    const auto [kort, fil] = OnNewCard(WriteFile(QStringLiteral("IMG_0044.tif"), bytes));
    services->GetSession()->SetStatementLog(nullptr);
    QByteArray blob;
    for (const TOracleLoggedStatement& s : log->Statements())
        if (s.sql.contains(QStringLiteral("write_to_file"), Qt::CaseInsensitive))
            blob = s.values.value(0).toByteArray();
    ASSERT_FALSE(blob.isEmpty());
    const QString kept = QStringLiteral("SELECT count(*) FROM qiv_support.lagret_fil WHERE innhold = %1").arg(QString::fromLatin1(blob));
    services->Commit();
    EXPECT_EQ(KolvaneTest::AdminSelect(kept).toInt(), 1) << "the temporary BLOB is the stored file";
    EXPECT_EQ(Count("SELECT count(*) FROM qiv_support.blob_midlertidig"), 0);
    EXPECT_EQ(Stored(fil, "bilde_bfile"), bytes);
    EXPECT_GT(kort, 0);
}

TEST_F(MediaTransfer, RawFileBesideItsDevelopedFileAndInAMediaGroup)
{
    const auto [kort, fil] = OnNewCard(WriteFile(QStringLiteral("IMG_7.jpg"), Pattern(40000, 2)));
    const QByteArray raw = Pattern(300000, 3);
    QDir().mkpath(dir.filePath(QStringLiteral("raw")));
    const int rawFil =
        QivPhotoUploading_SetFileAsMediaSource(&Server(), services, WriteFile(QStringLiteral("raw/IMG_7.CR2"), raw), kFotokort, fil);
    EXPECT_EQ(Stored(rawFil, "annen_type"), raw);
    EXPECT_EQ(Column(rawFil, "opprinnelig_filnavn").toString(), QStringLiteral("IMG_7.CR2")) << "the name without folder";
    EXPECT_EQ(Column(fil, "kilde_mediafil_id").toInt(), rawFil);

    TMediaServerLes les;
    services->AssignConnectionTo(&les);
    QVariant antall;
    const int gruppe = les.MediagruppeForEobjekt(kFotokort, kort, antall).toInt();
    EXPECT_EQ(antall.toInt(), 1);
    const QByteArray raw2 = Pattern(1000, 4);
    const int groupFil =
        QivPhotoUploading_SetFileAsMediagroupSource(&Server(), services, WriteFile(QStringLiteral("IMG_7b.nef"), raw2), kFotokort, gruppe);
    EXPECT_EQ(Stored(groupFil, "annen_type"), raw2);
    EXPECT_EQ(Column(groupFil, "mediagruppe_enhets_id").toInt(), gruppe);
    // an empty file is sent as an empty BLOB
    const int empty =
        QivPhotoUploading_SetFileAsMediagroupSource(&Server(), services, WriteFile(QStringLiteral("tom.nef"), QByteArray()), kFotokort, gruppe);
    EXPECT_EQ(Column(empty, "innholdslengde").toInt(), 0);
}

// A call that fails after the bytes were written leaves nothing once the caller rolls back: no
// row, no stored file, no large object; out arguments are unassigned.
TEST_F(MediaTransfer, FailedCallLeavesNothingAfterRollback)
{
    const int files = Count("SELECT count(*) FROM qiv_felles.media_fil");
    const int stored = Count("SELECT count(*) FROM qiv_support.lagret_fil");
    const int objects = Count("SELECT count(*) FROM pg_largeobject_metadata");
    const QString path = WriteFile(QStringLiteral("IMG_9.tif"), Pattern(200000, 5));
    const QString dest = Server().GetDestPath(1, kFotokort).toString();
    QivPhotoUploading_SendFileToServer(services, path, dest);
    QVariant fil = 12;
    EXPECT_THROW(Server().LoadImageTilMediakort(dest, kFotokort, -1, 1, QString(), QStringLiteral("IMG_9.tif"), fil),
                 EOracleError);
    EXPECT_FALSE(fil.isValid());
    // a name the server did not hand out is refused, and the temporary BLOB still goes
    EXPECT_THROW(QivPhotoUploading_SendFileToServer(services, path, QStringLiteral("QIV_MEDIA/t101/0000000001x")),
                 EOracleError);
    // a missing local file fails before anything reaches the server
    EXPECT_THROW(QivPhotoUploading_SendFileToServer(services, dir.filePath(QStringLiteral("finnes ikke.tif")), dest),
                 Exception);
    services->Rollback();
    EXPECT_EQ(Count("SELECT count(*) FROM qiv_felles.media_fil"), files);
    EXPECT_EQ(Count("SELECT count(*) FROM qiv_support.lagret_fil"), stored);
    EXPECT_EQ(Count("SELECT count(*) FROM pg_largeobject_metadata"), objects);
}

// One call of each kind the wrappers make, on the server: booleans both ways, a record result and
// a record parameter, functions without parameters.
TEST_F(MediaTransfer, EachKindOfCall)
{
    TMediaServer& s = Server();
    EXPECT_EQ(s.MediakortErDokumentkort(kDokumentkort), QVariant(true));
    EXPECT_EQ(s.MediakortErDokumentkort(kFotokort), QVariant(false));
    TMediaServerLes les;
    services->AssignConnectionTo(&les);
    EXPECT_TRUE(les.BildeopplastFormatFremkalte().toString().contains(QStringLiteral("tif")));
    EXPECT_TRUE(les.BildeopplastFormatRaw().toString().contains(QStringLiteral("cr2")));
    TMediaBase base;
    services->AssignConnectionTo(&base);
    EXPECT_EQ(base.GetMediakortRelasjonsId(kFotokort).toInt(), 1);
    EXPECT_EQ(base.GetRelasjontekst(1).toString(),
              KolvaneTest::AdminSelect(QStringLiteral("SELECT navn FROM qiv_felles.mediagruppe_relasjon WHERE id = 1")));
    EXPECT_FALSE(base.GetTabelltekst(kFotokort).toString().isEmpty());

    MediaBaseAutoopplastingOppsettT oppsett;
    oppsett.SetValues({QStringLiteral("C:\\Programmer\\Capture One\\CaptureOne.exe"), QStringLiteral("CR2"),
                       QStringLiteral("D:\\raw"), QStringLiteral("D:\\fremkalt"), QStringLiteral("D:\\overført"), kFotokort, 1,
                       QStringLiteral("<IMAGE type=\"Digital_Foto\"/>")});
    base.SetAutoopplastingOppsett(QStringLiteral("KOLVANE"), kFotokort, QStringLiteral("TQIVVFotoark1"), oppsett);
    const auto read = base.GetAutoopplastingOppsett(QStringLiteral("KOLVANE"), kFotokort, QStringLiteral("TQIVVFotoark1"));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->Fremkallingsprogram, oppsett.Fremkallingsprogram);
    EXPECT_EQ(read->OverfoerteMappe, oppsett.OverfoerteMappe);
    EXPECT_EQ(read->MediakortTabellId.toInt(), kFotokort);
    EXPECT_EQ(read->RelasjonId.toInt(), 1);
    EXPECT_EQ(read->ProcessString, oppsett.ProcessString);
    const auto none = base.GetAutoopplastingOppsett(QStringLiteral("KOLVANE"), kFotokort, QStringLiteral("AnnenViewer"));
    EXPECT_TRUE(none->Fremkallingsprogram.isNull());
}

} // namespace
