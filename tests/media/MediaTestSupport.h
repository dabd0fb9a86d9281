#pragma once
// What the media tests share: database services over a session of the everyday user.
#include "basis/QIV_DOABasis.h"
#include "media/QIV_PhotoUploading.h"
#include "platform/oracle/OracleSession.h"
#include "support/KolvaneTestDb.h"

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace MediaTest {

// A session of the tests' everyday user, logged on.
inline std::unique_ptr<TOracleSession> LoggedOn()
{
    auto session = std::make_unique<TOracleSession>();
    const auto logon = KolvaneTest::MainUser();
    session->SetLogonUsername(logon.user);
    session->SetLogonPassword(logon.password);
    session->SetLogonDatabase(logon.database);
    session->LogOn();
    return session;
}

// Services that own a logged-on session of their own.
inline QivRef<TQIVDOADBServices> Services()
{
    return std::make_shared<TQIVDOADBServices>(LoggedOn().release(), true);
}

// Services over a session that never logs on: anything that reaches for the database fails.
inline QivRef<TQIVDOADBServices> OfflineServices()
{
    return std::make_shared<TQIVDOADBServices>(new TOracleSession, true);
}

// Local files for a registration, in a folder of their own, with names of their own (a prefix per
// test), so that the rows a test registers are told from every other's.
class LocalFiles {
public:
    explicit LocalFiles(const char* ATag)
    {
        static int run = 0;
        prefix = QStringLiteral("%1%2_%3_").arg(QString::fromLatin1(ATag)).arg(QCoreApplication::applicationPid()).arg(++run);
        EXPECT_TRUE(dir.isValid());
    }
    QString Path(const QString& AName) const { return dir.filePath(prefix + AName); }
    QString Write(const QString& AName, const QByteArray& ABytes) const
    {
        QFile f(Path(AName));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(ABytes);
        return f.fileName();
    }
    // A small TIFF of one colour.
    QString Tiff(const QString& AName, QRgb AColor = qRgb(10, 120, 200)) const
    {
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(AColor);
        EXPECT_TRUE(image.save(Path(AName), "TIFF"));
        return Path(AName);
    }
    QTemporaryDir dir;
    QString prefix;
};

// The viewer a media frame or the auto-upload follows: one object open, or none; it counts the
// refreshes it is asked for.
class TVert : public TInterfacedObject, public IQivPhotoUploading_ExternalObjectViewer {
public:
    void RefreshObject() override { ++Refreshed; }
    bool HasObject() override { return !Id.isEmpty(); }
    void GetObjectID(QString& o_id) override { o_id = Id; }
    void SaveChanges() override {}
    QString Id;
    int Refreshed = 0;
};

} // namespace MediaTest

// What the tests of the picture windows share besides: services on the demo database, the demo's stored
// pictures, and media files of their own whose stored files hold given bytes.
#include "forms/FormsTestSupport.h"

#include "media/widgets/F_QIVFelles_ImageViewer_V2.h"
#include "media/widgets/F_QIVFelles_MediumBildeViser.h"
#include "support/KolvaneTestDb.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>


class MediaPictureTest : public FormsTest {
protected:
    void SetUp() override
    {
        FormsTest::SetUp();
        Services = NewServices();
    }
    void TearDown() override
    {
        if (auto* window = TfrmMediumBildeViser::Instance())
            window->close();
        if (auto* window = TfrmImageViewerV2::Instance())
            window->close();
        Flush();
        Services.reset();
        FormsTest::TearDown();
    }
    // The first demo media file whose original name ends so.
    static qint64 DemoFile(const QString& AEnding)
    {
        return KolvaneTest::AdminSelect(QStringLiteral("select min(mediafil_id) from qiv_felles.media_fil "
                                                       "where opprinnelig_filnavn like '%%1' and bilde_bfile is not null")
                                            .arg(AEnding))
            .toLongLong();
    }
    // A media file of its own whose stored picture holds these bytes.
    static qint64 StoredFile(qint64 AId, const QByteArray& ABytes)
    {
        const QString name = QStringLiteral("t101/%1").arg(AId);
        KolvaneTest::AdminExec(
            QStringLiteral("insert into qiv_support.lagret_fil (directory_name, filename, innhold, bytes) "
                           "values ('QIV_MEDIA', '%1', lo_from_bytea(0, decode('%2', 'hex')), %3)")
                .arg(name, QString::fromLatin1(ABytes.toHex()))
                .arg(ABytes.size()));
        KolvaneTest::AdminExec(
            QStringLiteral("insert into qiv_felles.media_fil (mediafil_id, mediagruppe_enhets_id, filnavn, bilde_bfile) "
                           "select %1, mediagruppe_enhets_id, 'QIV_MEDIA/%2', qiv_support.bfilename('QIV_MEDIA', '%2') "
                           "from qiv_felles.media_fil where mediafil_id = %3")
                .arg(AId)
                .arg(name)
                .arg(DemoFile(QStringLiteral(".jpg"))));
        return AId;
    }
    static QByteArray DemoBytes(qint64 AId)
    {
        return QByteArray::fromHex(KolvaneTest::AdminSelect(
                                       QStringLiteral("select encode(qiv_support.bfile_read(bilde_bfile), 'hex') "
                                                      "from qiv_felles.media_fil where mediafil_id = %1")
                                           .arg(AId))
                                       .toLatin1());
    }
    // A third of the demo's first JPEG.
    static QByteArray TruncatedJpeg()
    {
        const QByteArray jpeg = DemoBytes(DemoFile(QStringLiteral(".jpg")));
        return jpeg.left(jpeg.size() / 3);
    }
    // The demo's first TIFF whose first directory lies past the end of the file.
    static QByteArray BadDirectoryTiff()
    {
        QByteArray tiff = DemoBytes(DemoFile(QStringLiteral(".tif")));
        tiff[4] = char(0xff);
        tiff[5] = char(0xff);
        tiff[6] = char(0xff);
        tiff[7] = char(0x7f);
        return tiff;
    }
    // The size of a picture's bytes as the image reader sees them.
    static QSize ReadSize(QByteArray ABytes)
    {
        QBuffer buffer(&ABytes);
        return QImageReader(&buffer).size();
    }
    QivRef<IQivDBServices> Services;
};

