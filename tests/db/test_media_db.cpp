// The media server's database side against the real server: stored files written through the
// package and read back in pieces, what a rollback leaves, the names get_dest_path hands out, the
// read-only twin, and who may write a stored file. Plain SQL as the users send it, and the
// client's own block for write_to_file through the database layer.
#include "platform/oracle/OracleError.h"
#include "platform/oracle/OracleLob.h"
#include "platform/oracle/OracleQuery.h"
#include "platform/oracle/OracleSession.h"
#include "support/KolvaneTestDb.h"
#include "support/TimeLimits.h"
#include "support/UserConn.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <QMap>
#include <QSize>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace {

using KolvaneTest::UserConn;

QByteArray Pattern(int size, int seed)
{
    QByteArray b(size, '\0');
    quint32 x = 2463534242u + quint32(seed);
    for (int i = 0; i < size; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b[i] = char(x);
    }
    return b;
}

QString Admin(const QString& sql) { return KolvaneTest::AdminSelect(sql); }

int StoredFiles() { return Admin(QStringLiteral("SELECT count(*) FROM qiv_support.lagret_fil")).toInt(); }
int LargeObjects() { return Admin(QStringLiteral("SELECT count(*) FROM pg_largeobject_metadata")).toInt(); }

const QString kRegister = QStringLiteral(
    "CALL media_server.load_image_til_mediakort($1, 101, 60, NULL, "
    "'<IMAGE type=\"Digital_Foto\" rec_process=\"1\" er_digital_master=\"1\" subpath=\"orig\" default=\"1\"></IMAGE>', "
    "'C:\\foto\\IMG_0060.jpg', NULL, NULL)");

// The client's block for a file: a temporary BLOB, or a BLOB locator of the user's own, sent
// through the database layer to the name get_dest_path gave, then read back in pieces.
TEST(MediaServerDb, StoredFileRoundTripsItsBytesInPieces)
{
    TOracleSession session;
    const auto logon = KolvaneTest::MainUser();
    session.SetLogonUsername(logon.user);
    session.SetLogonPassword(logon.password);
    session.SetLogonDatabase(logon.database);
    session.LogOn();

    const QByteArray bytes = Pattern(3 * 1024 * 1024 + 17, 1);
    const auto destPath = [&] {
        TOracleQuery q;
        q.SetSession(&session);
        q.SetSQL(QStringLiteral("begin :p := qiv_felles.media_server.get_dest_path(1, 101); end;"));
        q.DeclareVariable(QStringLiteral("p"), otString);
        q.Execute();
        return q.GetVariable(QStringLiteral("p")).toString();
    };
    const auto write = [&](const QString& path, TLOBLocator* lob) {
        TOracleQuery q;
        q.SetSession(&session);
        q.SetSQL(QStringLiteral("begin qiv_felles.media_server.write_to_file(:blob, :filename); end;"));
        q.DeclareVariable(QStringLiteral("blob"), otBLOB);
        q.DeclareVariable(QStringLiteral("filename"), otString);
        q.SetVariable(QStringLiteral("filename"), path);
        q.SetComplexVariable(QStringLiteral("blob"), lob);
        q.Execute();
    };
    const auto readInPieces = [&](const QString& path) {
        TOracleQuery q;
        q.SetSession(&session);
        q.SetSQL(QStringLiteral("select qiv_support.bfile_read(bfilename('QIV_MEDIA', :f), :pos, :len) from dual"));
        q.DeclareVariable(QStringLiteral("f"), otString);
        q.DeclareVariable(QStringLiteral("pos"), otInteger);
        q.DeclareVariable(QStringLiteral("len"), otInteger);
        q.SetVariable(QStringLiteral("f"), path.mid(path.indexOf(QLatin1Char('/')) + 1));
        q.SetVariable(QStringLiteral("len"), 1000000);
        QByteArray back;
        int pieces = 0;
        for (;;) {
            q.SetVariable(QStringLiteral("pos"), int(back.size()));
            q.Execute();
            const QByteArray piece = q.LOBField(0)->AsBytes();
            if (piece.isEmpty())
                break;
            back += piece;
            ++pieces;
        }
        EXPECT_EQ(pieces, 4);
        return back;
    };

    // a temporary BLOB
    const QString first = destPath();
    auto temp = TLOBLocator::CreateTemporary(&session, otBLOB);
    temp->Write(bytes);
    write(first, temp.get());
    EXPECT_EQ(readInPieces(first), bytes);

    // a BLOB locator of the user's own, copied a piece at a time
    const QString second = destPath();
    TOracleQuery ins;
    ins.SetSession(&session);
    ins.SetSQL(QStringLiteral("begin insert into kolvane.lob_locator_test (id, navn, data) values (1, 'kilde', empty_blob()) "
                              "returning data into :data; end;"));
    TLOBLocator locator(&session, otBLOB);
    ins.DeclareVariable(QStringLiteral("data"), otBLOB);
    ins.SetComplexVariable(QStringLiteral("data"), &locator);
    ins.Execute();
    locator.Write(bytes.left(1000));
    locator.Write(bytes.mid(1000));
    write(second, &locator);
    EXPECT_EQ(readInPieces(second), bytes);
    locator.Seek(0);
    EXPECT_EQ(locator.AsBytes(), bytes) << "the row's BLOB stays as it was";

    // a temporary BLOB on the server, as the transfer sends a file: copied into the stored file,
    // which the user cannot write, and freeing it afterwards leaves the stored file whole
    const QString third = destPath();
    auto serverTemp = TLOBLocator::CreateTemporaryBlob(&session);
    serverTemp->Write(bytes);
    write(third, serverTemp.get());
    TOracleParam kept;
    kept.value = QByteArray::number(serverTemp->LocatorId());
    kept.isNull = false;
    serverTemp->FreeTemporary();
    EXPECT_EQ(readInPieces(third), bytes);
    EXPECT_THROW(session.ExecuteNative(QByteArrayLiteral("SELECT lo_put($1::oid, 0, '\\x00'::bytea)"), {kept}, true),
                 EOracleError);
    EXPECT_EQ(readInPieces(third), bytes);

    // registered on a card, the media file's BFILE reads the same bytes whole
    TOracleQuery reg;
    reg.SetSession(&session);
    reg.SetSQL(QStringLiteral("begin qiv_felles.media_server.load_image_til_mediakort(:tmp, 101, 60, null, null, "
                              "'IMG_0060.jpg', :mediafil_id, :resultat); end;"));
    reg.DeclareVariable(QStringLiteral("tmp"), otString);
    reg.DeclareVariable(QStringLiteral("mediafil_id"), otFloat);
    reg.DeclareVariable(QStringLiteral("resultat"), otFloat);
    reg.SetVariable(QStringLiteral("tmp"), first);
    reg.Execute();
    const int mediafil = reg.GetVariable(QStringLiteral("mediafil_id")).toInt();
    ASSERT_GT(mediafil, 0);
    TOracleQuery sel;
    sel.SetSession(&session);
    sel.SetSQL(QStringLiteral("select mediafil_id, bilde_bfile content from qiv_felles.media_fil mf where mediafil_id=:mediafil_ID"));
    sel.DeclareVariable(QStringLiteral("mediafil_ID"), otInteger);
    sel.SetVariable(QStringLiteral("mediafil_ID"), mediafil);
    sel.Execute();
    ASSERT_FALSE(sel.Eof());
    EXPECT_EQ(sel.LOBField(1)->AsBytes(), bytes);
    session.Rollback();
}

// A file whose registration fails after its bytes were written, and a registered file, leave
// neither a row nor a stored file nor a large object once the caller rolls back.
TEST(MediaServerDb, RollbackLeavesNoRowAndNoStoredFile)
{
    UserConn c("KOLVANE");
    const int files = StoredFiles(), objects = LargeObjects();
    const QString mediaFiles = Admin(QStringLiteral("SELECT count(*) FROM qiv_felles.media_fil"));
    const QString groups = Admin(QStringLiteral("SELECT count(*) FROM qiv_felles.mediagruppe_enhet"));
    for (const bool registrationFails : {true, false}) {
        SCOPED_TRACE(registrationFails ? "the registration fails" : "registered");
        c.Value(QStringLiteral("BEGIN"));
        const QByteArray path = c.Value(QStringLiteral("SELECT media_server.get_dest_path(1, 101)"));
        c.Value(QStringLiteral("CALL media_server.write_to_file($1::bytea, $2)"), {Pattern(200000, 2), path});
        if (registrationFails) {
            const QString error = c.Error(QStringLiteral("CALL media_server.load_image_til_mediakort($1, 101, 60, NULL, "
                                                         "'<IMAGE type=\"Analog\"/>', 'a.jpg', NULL, NULL)"),
                                          {path});
            EXPECT_TRUE(error.startsWith(QStringLiteral("ORA-20612: Ukjent type i prosess-strengen"))) << error.toStdString();
        } else {
            c.Value(kRegister, {path});
        }
        c.Value(QStringLiteral("ROLLBACK"));
        EXPECT_EQ(StoredFiles(), files);
        EXPECT_EQ(LargeObjects(), objects);
        EXPECT_EQ(Admin(QStringLiteral("SELECT count(*) FROM qiv_felles.media_fil")), mediaFiles);
        EXPECT_EQ(Admin(QStringLiteral("SELECT count(*) FROM qiv_felles.mediagruppe_enhet")), groups);
    }
    // Committed, and then the media group deleted: the stored file goes with its media file.
    c.Value(QStringLiteral("BEGIN"));
    const QByteArray path = c.Value(QStringLiteral("SELECT media_server.get_dest_path(1, 101)"));
    c.Value(QStringLiteral("CALL media_server.write_to_file($1::bytea, $2)"), {QByteArray("\xff\xd8\xff", 3), path});
    c.Value(kRegister, {path});
    c.Value(QStringLiteral("COMMIT"));
    EXPECT_EQ(StoredFiles(), files + 1);
    const QByteArray group = c.Value(QStringLiteral("SELECT mediagruppe_enhets_id FROM foto_solgran.fotoark WHERE fotoark_id = 60"));
    c.Value(QStringLiteral("CALL media_server.slett_mediagruppe($1::text::numeric, 101, 60)"), {group});
    EXPECT_EQ(StoredFiles(), files);
    EXPECT_EQ(LargeObjects(), objects);
}

// write_to_file writes exactly where get_dest_path said, and nowhere else: not a name it did
// not hand out, not one handed to another user, not one written already.
TEST(MediaServerDb, GetDestPathAndWriteToFileAgree)
{
    UserConn c("KOLVANE"), other("KOLVANE_ADMIN");
    c.Value(QStringLiteral("BEGIN"));
    const QByteArray path = c.Value(QStringLiteral("SELECT media_server.get_dest_path(1, 101)"));
    const QByteArray topark = c.Value(QStringLiteral("SELECT media_server.get_dest_path(NULL, 301)"));
    EXPECT_TRUE(path.startsWith("QIV_MEDIA/t101/")) << path.constData();
    EXPECT_TRUE(topark.startsWith("QIV_MEDIA/t301/")) << topark.constData();
    EXPECT_NE(path, c.Value(QStringLiteral("SELECT media_server.get_dest_path(1, 101)")));

    const QByteArray bytes = Pattern(5000, 3);
    c.Value(QStringLiteral("CALL media_server.write_to_file($1::bytea, $2)"), {bytes, path});
    c.Value(kRegister, {path});
    EXPECT_EQ(c.Value(QStringLiteral("SELECT (bilde_bfile).filename FROM qiv_felles.media_fil "
                                     "WHERE (bilde_bfile).filename = substr($1, 11)"),
                      {path}),
              path.mid(10));
    EXPECT_EQ(c.Value(QStringLiteral("SELECT qiv_support.bfile_read(bilde_bfile) FROM qiv_felles.media_fil "
                                     "WHERE 'QIV_MEDIA/' || (bilde_bfile).filename = $1"),
                      {path}, true),
              bytes);

    const struct {
        const char* what;
        QByteArray name;
        const char* error;
    } refused[] = {
        {"written already", path, "ORA-20603"},
        {"a name never handed out", "QIV_MEDIA/t101/9999999999", "ORA-20602"},
        {"a name outside the media store", "QIV_MEDIA/../etc/passwd", "ORA-20601"},
        {"a disk path", "/var/lib/postgresql/x", "ORA-20601"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.what);
        const QString error = c.Error(QStringLiteral("CALL media_server.write_to_file($1::bytea, $2)"), {bytes, r.name});
        EXPECT_TRUE(error.startsWith(QString::fromUtf8(r.error))) << error.toStdString();
    }
    // a name handed to another user, and registering a file twice
    EXPECT_TRUE(c.Error(kRegister, {path}).startsWith(QStringLiteral("ORA-20605")));
    c.Value(QStringLiteral("COMMIT"));
    other.Value(QStringLiteral("BEGIN"));
    const QString stolen = other.Error(QStringLiteral("CALL media_server.write_to_file($1::bytea, $2)"), {bytes, topark});
    EXPECT_TRUE(stolen.startsWith(QStringLiteral("ORA-20602"))) << stolen.toStdString();
    other.Value(QStringLiteral("ROLLBACK"));
}

// The read-only twin reads in a transaction that may not write, where the writing package fails;
// it has no routine that writes, and none of its functions may.
TEST(MediaServerDb, ReadOnlyTwinRefusesWrites)
{
    UserConn c("KOLVANE");
    c.Value(QStringLiteral("BEGIN TRANSACTION READ ONLY"));
    EXPECT_EQ(c.Value(QStringLiteral("SELECT media_server_les.bildeopplast_format_raw()")), QByteArray("cr2,nef,dng,arw,orf,raw"));
    EXPECT_FALSE(c.Value(QStringLiteral("SELECT media_server_les.bildeopplast_format_fremkalte()")).isEmpty());
    EXPECT_EQ(c.Error(QStringLiteral("CALL media_server_les.finn_eobjekt_med_filnavn(101, 'SM_F0000007.jpg', NULL, NULL)")), QString());
    EXPECT_EQ(c.Error(QStringLiteral("CALL media_server_les.mediagruppe_for_eobjekt(101, 7, NULL, NULL)")), QString());
    EXPECT_EQ(c.Error(QStringLiteral("SELECT media_server_les.get_mediafil_filnavn(1, true)")), QString());
    EXPECT_TRUE(c.Error(QStringLiteral("SELECT media_server.get_dest_path(1, 101)")).contains(QStringLiteral("read-only")));
    c.Value(QStringLiteral("ROLLBACK"));
    EXPECT_TRUE(c.Error(QStringLiteral("CALL media_server_les.write_to_file('x'::bytea, 'QIV_MEDIA/t101/1')"))
                    .contains(QStringLiteral("does not exist")));
    EXPECT_EQ(Admin(QStringLiteral("SELECT count(*) FROM pg_proc WHERE pronamespace = 'media_server_les'::regnamespace "
                                   "AND prokind = 'f' AND provolatile = 'v'")),
              QStringLiteral("0"));
}

// What the client sends the package (the IMAGE process string, the initial values of a new card)
// is read as written, escaped characters included, and bad input is refused with a Norwegian
// message of the package's own, never half stored.
TEST(MediaServerDb, ProcessStringsAndInitialValuesAreReadSafely)
{
    UserConn c("KOLVANE");
    c.Value(QStringLiteral("BEGIN"));
    const QByteArray path = c.Value(QStringLiteral("SELECT media_server.get_dest_path(1, 101)"));
    c.Value(QStringLiteral("CALL media_server.write_to_file($1::bytea, $2)"), {QByteArray("\xff\xd8\xff\xe0", 4), path});
    const QString load = QStringLiteral("CALL media_server.load_image_til_mediakort($1, 101, 61, NULL, $2, 'a.jpg', NULL, NULL)");
    const struct {
        const char* process;
        const char* error;
    } processStrings[] = {
        {"<IMAGE", "ORA-20611: Prosess-strengen er ikke gyldig XML"},
        {"<FOTO type=\"Digital_Foto\"/>", "ORA-20611: Prosess-strengen har ikke noe IMAGE-element."},
        {"<IMAGE type=\"Analog\"/>", "ORA-20612: Ukjent type i prosess-strengen: \"Analog\""},
        {"<IMAGE type=\"Digital_Foto\" dato=\"31.02.2003\"/>", "ORA-20613: Ugyldig dato i prosess-strengen: \"31.02.2003\""},
        {"<IMAGE type=\"Digital_Foto\" person_id=\"1; drop table x\"/>", "ORA-20614: Ukjent person"},
        {"<IMAGE type=\"Digital_Foto\" person_id=\"999999\"/>", "ORA-20614: Ukjent person"},
        {"<IMAGE type=\"Digital_Foto\" person_id=\"1001\" rolle_id=\"77\"/>", "ORA-20614: Ukjent personrolle"},
    };
    for (const auto& p : processStrings) {
        SCOPED_TRACE(p.process);
        const QString error = c.Error(load, {path, QByteArray(p.process)});
        EXPECT_TRUE(error.startsWith(QString::fromUtf8(p.error))) << error.toStdString();
    }
    const QString files = Admin(QStringLiteral("SELECT count(*) FROM qiv_felles.media_fil"));

    const QString tittel = Admin(QStringLiteral("SELECT felt_id FROM qiv_metadata.skjema__felt WHERE tabell_id = 101 AND navn = 'TITTEL'"));
    const QString fotograf = Admin(QStringLiteral("SELECT felt_id FROM qiv_metadata.skjema__felt WHERE tabell_id = 101 AND navn = 'FOTOGRAF_ID'"));
    const auto init = [&](const QString& field, const QString& value) {
        return QStringLiteral("<SearchTreeLayout><DataModel><Node ID=\"1\" TableID=\"101\"></Node></DataModel><CustomSearchLayout>"
                              "<Group><Field ID=\"%1\" NodeID=\"1\">%2</Field></Group></CustomSearchLayout></SearchTreeLayout>")
            .arg(field, value).toUtf8();
    };
    const QString newCard = QStringLiteral("SELECT media_server.opprett_nytt_kort($1::text::numeric, $2, NULL)");
    const struct {
        const char* what;
        QByteArray table, xml;
        const char* error;
    } initial[] = {
        {"not XML", "101", "<SearchTreeLayout>", "ORA-20608: Startverdiene for nytt kort er ikke gyldig XML"},
        {"a number that is none", "101", init(fotograf, QStringLiteral("abc")), "ORA-20619: Startverdien \"abc\" passer ikke i feltet FOTOGRAF_ID"},
        {"a person that is not there", "101", init(fotograf, QStringLiteral("99999")), "ORA-20619: Nytt kort i FOTO_SOLGRAN.FOTOARK kunne ikke lagres"},
        {"a title too long", "101", init(tittel, QString(401, QLatin1Char('x'))), "ORA-20619: Nytt kort i FOTO_SOLGRAN.FOTOARK kunne ikke lagres"},
        {"a table that is not there", "999", QByteArray(), "ORA-20606: Ukjent tabell-id: 999"},
    };
    for (const auto& i : initial) {
        SCOPED_TRACE(i.what);
        const QString error = c.Error(newCard, {i.table, i.xml});
        EXPECT_TRUE(error.startsWith(QString::fromUtf8(i.error))) << error.toStdString();
    }

    // Escaped characters come back as the user typed them.
    c.Value(load, {path, QByteArray("<IMAGE type=\"Digital_Foto\" samling=\"Berg &amp; S\xc3\xb8nn &lt;1&gt;\" "
                                    "person_id=\"1001\" rolle_id=\"1\" dato=\"1.2.2003\" default=\"1\"></IMAGE>")});
    EXPECT_EQ(c.Value(QStringLiteral("SELECT o.samlings_id || '|' || p.opptaksdato::date FROM qiv_felles.media_fil f "
                                     "JOIN qiv_felles.media_objekt o USING (media_objekt_id) JOIN qiv_felles.opptak p USING (opptaks_id) "
                                     "WHERE 'QIV_MEDIA/' || (f.bilde_bfile).filename = $1"),
                      {path}),
              QStringLiteral("Berg & Sønn <1>|2003-02-01").toUtf8());
    const QByteArray card = c.Value(newCard, {"101", init(tittel, QStringLiteral("Berg &amp; Sønn &lt;"))});
    EXPECT_EQ(c.Value(QStringLiteral("SELECT tittel FROM foto_solgran.fotoark WHERE fotoark_id = $1::text::integer"), {card}),
              QStringLiteral("Berg & Sønn <").toUtf8());
    EXPECT_EQ(Admin(QStringLiteral("SELECT count(*) FROM qiv_felles.media_fil")), files) << "nothing of the refused calls stayed";
    c.Value(QStringLiteral("ROLLBACK"));
}

// The demo's media are files that viewers open: every picture of the photo cards decodes at the
// size its media file states (the multi-page TIFF with all its pages), the raw files are TIFF-based
// DNG files, and the letters of the document cards are whole PDF files.
TEST(MediaServerDb, DemoMediaAreFilesViewersOpen)
{
    UserConn c("KOLVANE");
    const QString files = QStringLiteral(
        "SELECT string_agg(mediafil_id || ':' || filformat || ':' || coalesce(bredde, 0) || ':' || coalesce(hoyde, 0), ',' "
        "ORDER BY mediafil_id) FROM qiv_felles.media_fil WHERE registrert_av = 'KOLVANE_ADMIN'");
    const QStringList list = QString::fromUtf8(c.Value(files)).split(QLatin1Char(','), Qt::SkipEmptyParts);
    QMap<QString, int> kinds;
    int pages = 0;
    for (const QString& entry : list) {
        const QStringList f = entry.split(QLatin1Char(':'));
        SCOPED_TRACE(entry.toStdString());
        ++kinds[f[1]];
        const QByteArray bytes = c.Value(QStringLiteral("SELECT qiv_support.bfile_read(coalesce(bilde_bfile, annen_type, dokument)) "
                                                        "FROM qiv_felles.media_fil WHERE mediafil_id = $1::text::integer"),
                                         {f[0].toUtf8()}, true);
        if (f[1] == QLatin1String("JPEG") || f[1] == QLatin1String("TIFF")) {
            QBuffer buffer;
            buffer.setData(bytes);
            QImageReader reader(&buffer, f[1].toLower().toUtf8());
            pages = qMax(pages, reader.imageCount());
            EXPECT_EQ(reader.size(), QSize(f[2].toInt(), f[3].toInt()));
            EXPECT_FALSE(reader.read().isNull()) << reader.errorString().toStdString();
        } else if (f[1] == QLatin1String("RAW")) {
            EXPECT_TRUE(bytes.startsWith(QByteArray("II*\0", 4)));
            EXPECT_TRUE(bytes.contains(QByteArray("Kolvane Demokamera")));
        } else {
            ASSERT_EQ(f[1], QStringLiteral("PDF"));
            EXPECT_TRUE(bytes.startsWith("%PDF-1."));
            EXPECT_TRUE(bytes.endsWith("%%EOF\n"));
            const int startxref = bytes.lastIndexOf("startxref\n");
            ASSERT_GT(startxref, 0);
            const int xref = bytes.mid(startxref + 10).split('\n').first().toInt();
            EXPECT_TRUE(bytes.mid(xref).startsWith("xref\n"));
        }
    }
    EXPECT_GT(kinds.value(QStringLiteral("JPEG")), 0);
    EXPECT_GT(kinds.value(QStringLiteral("TIFF")), 0);
    EXPECT_GT(kinds.value(QStringLiteral("RAW")), 0);
    EXPECT_GT(kinds.value(QStringLiteral("PDF")), 0);
    EXPECT_EQ(pages, 3) << "the multi-page TIFF";
}

// Nobody writes a stored file but the package: not the table, not the large object, not the
// package's inner routines; a user without the media role may not even ask for a name, nor read.
// The auto-upload settings, too, are each user's own, reached through the package alone.
TEST(MediaServerDb, OnlyThePackageWritesStoredFiles)
{
    UserConn c("KOLVANE");
    c.Value(QStringLiteral("BEGIN"));
    const QByteArray path = c.Value(QStringLiteral("SELECT media_server.get_dest_path(1, 101)"));
    c.Value(QStringLiteral("CALL media_server.write_to_file($1::bytea, $2)"), {QByteArray("ekte"), path});
    c.Value(QStringLiteral("COMMIT"));
    const QString lo = Admin(QStringLiteral("SELECT innhold FROM qiv_support.lagret_fil WHERE 'QIV_MEDIA/' || filename = '%1'")
                                 .arg(QString::fromUtf8(path)));
    ASSERT_FALSE(lo.isEmpty());

    const struct {
        const char* what;
        QString sql;
        const char* error;
    } refused[] = {
        {"the table", QStringLiteral("UPDATE qiv_support.lagret_fil SET bytes = 0"), "permission denied"},
        {"a new row", QStringLiteral("INSERT INTO qiv_support.lagret_fil (directory_name, filename) VALUES ('QIV_MEDIA', 't1/1')"),
         "permission denied"},
        {"the large object", QStringLiteral("SELECT lo_put(%1, 0, 'falsk')").arg(lo), "permission denied"},
        {"unlinking it", QStringLiteral("SELECT lo_unlink(%1)").arg(lo), "must be owner"},
        {"reading it past the package", QStringLiteral("SELECT lo_get(%1)").arg(lo), "permission denied"},
        {"an inner routine", QStringLiteral("SELECT media_server.reservert_fil('%1')").arg(QString::fromUtf8(path)),
         "permission denied"},
        {"the auto-upload settings past the package", QStringLiteral("SELECT * FROM qiv_metadata.mb__autoopplasting_oppsett"),
         "permission denied"},
        {"another user's auto-upload settings",
         QStringLiteral("SELECT media_base.get_autoopplasting_oppsett('KOLVANE_ADMIN', 101, 'TQIVVFotoark1')"), "ORA-20617"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.what);
        const QString error = c.Error(r.sql);
        EXPECT_TRUE(error.contains(QString::fromUtf8(r.error))) << error.toStdString();
    }
    EXPECT_EQ(c.Value(QStringLiteral("SELECT qiv_support.bfile_read(qiv_support.bfilename('QIV_MEDIA', substr($1, 11)))"), {path}, true),
              QByteArray("ekte"));

    UserConn norole("KOLVANE_NOROLE");
    EXPECT_TRUE(norole.Error(QStringLiteral("SELECT media_server.get_dest_path(1, 101)")).contains(QStringLiteral("permission denied")));
    EXPECT_TRUE(norole.Error(QStringLiteral("SELECT qiv_support.bfile_read(qiv_support.bfilename('QIV_MEDIA', substr($1, 11)))"), {path})
                    .startsWith(QStringLiteral("ORA-22286")));
}

// An upload reads no table that another user controls: neither a temporary table of another
// session nor a table of his own that he holds locked stops or holds it.
TEST(MediaServerDb, OtherUsersTablesNeitherStopNorHoldAnUpload)
{
    UserConn reader("KOLVANE_LESER"), holder("KOLVANE"), uploader("KOLVANE_ADMIN");
    reader.Value(QStringLiteral("CREATE TEMP TABLE t (b qiv_support.blob)"));
    reader.Value(QStringLiteral("INSERT INTO t VALUES (lo_create(0)::qiv_support.blob)"));
    holder.Value(QStringLiteral("CREATE TABLE kolvane.holdt (b qiv_support.blob)"));
    holder.Value(QStringLiteral("INSERT INTO kolvane.holdt VALUES (lo_create(0)::qiv_support.blob)"));
    holder.Value(QStringLiteral("BEGIN"));
    holder.Value(QStringLiteral("LOCK TABLE kolvane.holdt IN ACCESS EXCLUSIVE MODE"));

    // waiting for the lock would be a fault: the upload gives up on it rather than hang the test
    uploader.Value(QStringLiteral("SET lock_timeout = '10s'"));
    uploader.Value(QStringLiteral("BEGIN"));
    const QByteArray bytes = Pattern(70000, 4);
    const QByteArray blob = uploader.Value(QStringLiteral("SELECT lo_from_bytea(0, $1)"), {bytes});
    const QByteArray path = uploader.Value(QStringLiteral("SELECT media_server.get_dest_path(1, 101)"));
    EXPECT_EQ(uploader.Error(QStringLiteral("CALL media_server.write_to_file($1::text::oid::qiv_support.blob, $2)"), {blob, path}).toStdString(), "");
    EXPECT_EQ(uploader.Value(QStringLiteral("SELECT qiv_support.bfile_read(qiv_support.bfilename('QIV_MEDIA', substr($1, 11)))"),
                             {path}, true),
              bytes);
    uploader.Value(QStringLiteral("ROLLBACK"));

    holder.Value(QStringLiteral("ROLLBACK"));
    holder.Value(QStringLiteral("DROP TABLE kolvane.holdt"));
}

// The stored file is what was written and registered, whatever the writer does afterwards with a
// descriptor he opened on his BLOB before he sent it.
TEST(MediaServerDb, AStoredFileCannotBeRewrittenThroughAnEarlierDescriptor)
{
    UserConn c("KOLVANE");
    const QByteArray jpeg = QByteArray("\xff\xd8\xff\xe0", 4) + Pattern(60, 5);
    c.Value(QStringLiteral("BEGIN"));
    const QByteArray blob = c.Value(QStringLiteral("SELECT lo_create(0)"));
    const QByteArray fd = c.Value(QStringLiteral("SELECT lo_open($1::text::oid, 131072)"), {blob});
    c.Value(QStringLiteral("SELECT lowrite($1::text::integer, $2)"), {fd, jpeg});
    const QByteArray path = c.Value(QStringLiteral("SELECT media_server.get_dest_path(1, 101)"));
    c.Value(QStringLiteral("CALL media_server.write_to_file($1::text::oid::qiv_support.blob, $2)"), {blob, path});
    c.Value(kRegister, {path});
    // the descriptor writes the user's own BLOB still, and no more than that
    c.Value(QStringLiteral("SELECT lo_lseek($1::text::integer, 0, 0)"), {fd});
    EXPECT_EQ(c.Error(QStringLiteral("SELECT lowrite($1::text::integer, $2)"), {fd, QByteArray("%PDF-1.4 falsk innhold")}).toStdString(), "");
    c.Value(QStringLiteral("COMMIT"));

    EXPECT_EQ(c.Value(QStringLiteral("SELECT qiv_support.bfile_read(qiv_support.bfilename('QIV_MEDIA', substr($1, 11)))"), {path}, true),
              jpeg);
    EXPECT_EQ(c.Value(QStringLiteral("SELECT filformat || ' ' || innholdslengde FROM qiv_felles.media_fil "
                                     "WHERE 'QIV_MEDIA/' || (bilde_bfile).filename = $1"),
                      {path}),
              QByteArray("JPEG 64"));
    c.Value(QStringLiteral("SELECT lo_unlink($1::text::oid)"), {blob});
}

// A temporary BLOB becomes the stored file as it is, without a copy: the one descriptor that
// reached it is closed by write_to_file, so neither the writer's client nor plain SQL writes the
// file after the server has taken and checked it; another user cannot hand it in; and one left
// behind in a committed transaction goes with the session's next.
TEST(MediaServerDb, ATemporaryBlobBecomesTheStoredFileAndNothingWritesItAfterwards)
{
    const QByteArray jpeg = QByteArray("\xff\xd8\xff\xe0", 4) + Pattern(300000, 6);
    UserConn c("KOLVANE"), other("KOLVANE_ADMIN");
    const int objects = LargeObjects();
    c.Value(QStringLiteral("BEGIN"));
    const QByteArray blob = c.Value(QStringLiteral("SELECT blob FROM qiv_support.blob_temporary()"));
    const QByteArray fd = c.Value(QStringLiteral("SELECT qiv_support.blob_temporary_fd($1::text::oid)"), {blob});
    ASSERT_FALSE(fd.isEmpty());
    c.Value(QStringLiteral("SELECT lowrite($1::text::integer, $2)"), {fd, jpeg});
    // nobody else reaches it: not by its number, not through the other's own sessions
    EXPECT_TRUE(c.Error(QStringLiteral("SELECT lo_open($1::text::oid, 131072)"), {blob}).contains(QStringLiteral("permission denied")));
    other.Value(QStringLiteral("BEGIN"));
    EXPECT_EQ(other.Value(QStringLiteral("SELECT coalesce(qiv_support.blob_temporary_fd($1::text::oid), -1)"), {blob}),
              QByteArray("-1"));
    const QByteArray otherPath = other.Value(QStringLiteral("SELECT media_server.get_dest_path(1, 101)"));
    EXPECT_TRUE(other.Error(QStringLiteral("CALL media_server.write_to_file($1::text::oid::qiv_support.blob, $2)"), {blob, otherPath})
                    .startsWith(QStringLiteral("ORA-20501")));
    other.Value(QStringLiteral("ROLLBACK"));

    const QByteArray path = c.Value(QStringLiteral("SELECT media_server.get_dest_path(1, 101)"));
    const QString count = QStringLiteral("SELECT count(*) FROM pg_largeobject_metadata");
    const QByteArray before = c.Value(count);
    c.Value(QStringLiteral("CALL media_server.write_to_file($1::text::oid::qiv_support.blob, $2)"), {blob, path});
    EXPECT_EQ(c.Value(count), before) << "the temporary BLOB itself, not a copy";
    EXPECT_EQ(c.Value(QStringLiteral("SELECT bytes FROM media_server.skrevet_fil($1)"), {path}), QByteArray::number(jpeg.size()));
    EXPECT_FALSE(c.Error(QStringLiteral("SELECT lowrite($1::text::integer, 'falsk')"), {fd}).isEmpty()) << "its descriptor is closed";
    c.Value(QStringLiteral("ROLLBACK"));
    c.Value(QStringLiteral("BEGIN"));
    EXPECT_FALSE(c.Error(QStringLiteral("SELECT lo_put($1::text::oid, 0, 'falsk')"), {blob}).isEmpty());
    c.Value(QStringLiteral("ROLLBACK"));
    EXPECT_EQ(LargeObjects(), objects) << "the rollback took it along";

    // written and registered, then committed: the stored file is what was written
    c.Value(QStringLiteral("BEGIN"));
    const QByteArray blob2 = c.Value(QStringLiteral("SELECT blob FROM qiv_support.blob_temporary()"));
    const QByteArray fd2 = c.Value(QStringLiteral("SELECT qiv_support.blob_temporary_fd($1::text::oid)"), {blob2});
    c.Value(QStringLiteral("SELECT lowrite($1::text::integer, $2)"), {fd2, jpeg});
    const QByteArray path2 = c.Value(QStringLiteral("SELECT media_server.get_dest_path(1, 101)"));
    c.Value(QStringLiteral("CALL media_server.write_to_file($1::text::oid::qiv_support.blob, $2)"), {blob2, path2});
    c.Value(kRegister, {path2});
    c.Value(QStringLiteral("SELECT qiv_support.blob_free_temporary($1::text::oid)"), {blob2}); // kept: nothing
    c.Value(QStringLiteral("COMMIT"));
    EXPECT_EQ(c.Value(QStringLiteral("SELECT qiv_support.bfile_read(qiv_support.bfilename('QIV_MEDIA', substr($1, 11)))"), {path2}, true),
              jpeg);
    EXPECT_EQ(LargeObjects(), objects + 1);

    // one left behind by a committed transaction goes when the session makes its next
    c.Value(QStringLiteral("BEGIN"));
    c.Value(QStringLiteral("SELECT blob FROM qiv_support.blob_temporary()"));
    c.Value(QStringLiteral("COMMIT"));
    EXPECT_EQ(LargeObjects(), objects + 2);
    c.Value(QStringLiteral("BEGIN"));
    const QByteArray blob3 = c.Value(QStringLiteral("SELECT blob FROM qiv_support.blob_temporary()"));
    c.Value(QStringLiteral("SELECT qiv_support.blob_free_temporary($1::text::oid)"), {blob3});
    c.Value(QStringLiteral("COMMIT"));
    EXPECT_EQ(LargeObjects(), objects + 1);
    KolvaneTest::AdminExec(QStringLiteral("DELETE FROM qiv_felles.media_fil WHERE 'QIV_MEDIA/' || (bilde_bfile).filename = '%1'")
              .arg(QString::fromUtf8(path2)));
}

// The first step of every upload never waits for another user: a session that is removing the
// rows an ended session left behind (and holds them until its transaction ends) leaves the next
// caller to make his temporary BLOB at once; what it holds goes at a later clean-up.
TEST(MediaServerDb, NoOpenTransactionHoldsUpAnotherUsersTemporaryBlob)
{
    QByteArray gonePid;
    {
        UserConn gone("KOLVANE_LESER");
        gonePid = gone.Value(QStringLiteral("SELECT pg_backend_pid()"));
        gone.Value(QStringLiteral("BEGIN"));
        gone.Value(QStringLiteral("SELECT 1 FROM qiv_support.blob_temporary()"));
        gone.Value(QStringLiteral("COMMIT"));
    }
    ASSERT_TRUE(KolvaneTest::WaitUntil([&] {
        return Admin(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE pid = %1").arg(QString::fromUtf8(gonePid))) == QLatin1String("0");
    })) << "the session that left a row behind has ended";
    const QString leftBehind = QStringLiteral("SELECT count(*) FROM qiv_support.blob_midlertidig WHERE pid = %1").arg(QString::fromUtf8(gonePid));
    ASSERT_EQ(Admin(leftBehind), QStringLiteral("1"));

    UserConn holder("KOLVANE_LESER");
    holder.Value(QStringLiteral("BEGIN"));
    holder.Value(QStringLiteral("SELECT 1 FROM qiv_support.blob_temporary()"));

    for (const char* user : {"KOLVANE", "KOLVANE_NH"}) {
        UserConn uploader(user);
        // waiting for the holder would be the fault: the call gives up rather than hang the test
        uploader.Value(QStringLiteral("SET lock_timeout = '5s'"));
        uploader.Value(QStringLiteral("BEGIN"));
        EXPECT_EQ(uploader.Error(QStringLiteral("SELECT 1 FROM qiv_support.blob_temporary()")).toStdString(), "") << user;
        uploader.Value(QStringLiteral("ROLLBACK"));
    }
    holder.Value(QStringLiteral("COMMIT"));
    EXPECT_EQ(Admin(leftBehind), QStringLiteral("0")) << "the holder's clean-up took the row when it committed";
}

// write_to_file closes the descriptor recorded with a temporary BLOB. A client that closes that
// descriptor itself lets the server give its number to the next temporary BLOB of the
// transaction: the hand-over of the first then closes nothing of the next, and takes the first
// as it was written.
TEST(MediaServerDb, AHandOverClosesOnlyItsOwnBlobsDescriptor)
{
    const QByteArray jpeg = QByteArray("\xff\xd8\xff\xe0", 4) + Pattern(5000, 7);
    UserConn c("KOLVANE");
    c.Value(QStringLiteral("BEGIN"));
    const QString fdOf = QStringLiteral("SELECT qiv_support.blob_temporary_fd($1::text::oid)");
    const QByteArray first = c.Value(QStringLiteral("SELECT blob FROM qiv_support.blob_temporary()"));
    const QByteArray firstFd = c.Value(fdOf, {first});
    const QByteArray second = c.Value(QStringLiteral("SELECT blob FROM qiv_support.blob_temporary()"));
    const QByteArray secondFd = c.Value(fdOf, {second});
    c.Value(QStringLiteral("SELECT lowrite($1::text::integer, $2)"), {firstFd, jpeg});
    c.Value(QStringLiteral("SELECT lo_close($1::text::integer)"), {firstFd});
    const QByteArray third = c.Value(QStringLiteral("SELECT blob FROM qiv_support.blob_temporary()"));
    const QByteArray thirdFd = c.Value(fdOf, {third});
    ASSERT_EQ(thirdFd, firstFd) << "the server hands out the number the client closed";
    EXPECT_EQ(c.Value(QStringLiteral("SELECT coalesce(qiv_support.blob_temporary_fd($1::text::oid), -1)"), {first}), QByteArray("-1"))
        << "the first BLOB is reached by no descriptor any more";

    const QByteArray path = c.Value(QStringLiteral("SELECT media_server.get_dest_path(1, 101)"));
    EXPECT_EQ(c.Error(QStringLiteral("CALL media_server.write_to_file($1::text::oid::qiv_support.blob, $2)"), {first, path}).toStdString(), "");
    EXPECT_EQ(c.Value(QStringLiteral("SELECT bytes FROM media_server.skrevet_fil($1)"), {path}), QByteArray::number(jpeg.size()));
    // the third's descriptor is open still, and its BLOB is handed over with what was written
    EXPECT_EQ(c.Error(QStringLiteral("SELECT lowrite($1::text::integer, $2)"), {thirdFd, jpeg.left(100)}).toStdString(), "");
    const QByteArray path3 = c.Value(QStringLiteral("SELECT media_server.get_dest_path(1, 101)"));
    c.Value(QStringLiteral("CALL media_server.write_to_file($1::text::oid::qiv_support.blob, $2)"), {third, path3});
    EXPECT_EQ(c.Value(QStringLiteral("SELECT bytes FROM media_server.skrevet_fil($1)"), {path3}), QByteArray("100"));
    // the second's is untouched by both
    EXPECT_EQ(c.Error(QStringLiteral("SELECT lowrite($1::text::integer, $2)"), {secondFd, jpeg}).toStdString(), "");
    const QByteArray path2 = c.Value(QStringLiteral("SELECT media_server.get_dest_path(1, 101)"));
    c.Value(QStringLiteral("CALL media_server.write_to_file($1::text::oid::qiv_support.blob, $2)"), {second, path2});
    EXPECT_EQ(c.Value(QStringLiteral("SELECT bytes FROM media_server.skrevet_fil($1)"), {path2}), QByteArray::number(jpeg.size()));
    c.Value(QStringLiteral("ROLLBACK"));
}

// A long transaction sees the sessions as they were when it first looked: it takes a session that
// logged on later for ended, removes what that one left behind and holds it. That session's next
// temporary BLOB, given the descriptor number of the row held, is made at once all the same.
TEST(MediaServerDb, ALongTransactionHoldsUpNoTemporaryBlobOfASessionThatCameLater)
{
    const QString fdOf = QStringLiteral("SELECT qiv_support.blob_temporary_fd($1::text::oid)");
    UserConn longTx("KOLVANE_LESER");
    longTx.Value(QStringLiteral("BEGIN"));
    longTx.Value(QStringLiteral("SELECT count(*) FROM pg_stat_activity")); // its view of the sessions from now on

    UserConn late("KOLVANE");
    const QByteArray latePid = late.Value(QStringLiteral("SELECT pg_backend_pid()"));
    late.Value(QStringLiteral("BEGIN"));
    const QByteArray leftBehind = late.Value(QStringLiteral("SELECT blob FROM qiv_support.blob_temporary()"));
    const QByteArray fd = late.Value(fdOf, {leftBehind});
    late.Value(QStringLiteral("COMMIT"));

    longTx.Value(QStringLiteral("SELECT 1 FROM qiv_support.blob_temporary()"));
    ASSERT_EQ(Admin(QStringLiteral("SELECT count(*) FROM (SELECT 1 FROM qiv_support.blob_midlertidig WHERE pid = %1 "
                                   "FOR UPDATE SKIP LOCKED) s")
                        .arg(QString::fromUtf8(latePid))),
              QStringLiteral("0"))
        << "the long transaction took the later session for ended and holds what it left behind";

    // waiting for the long transaction would be the fault: the call gives up rather than hang the test
    late.Value(QStringLiteral("SET lock_timeout = '5s'"));
    late.Value(QStringLiteral("BEGIN"));
    QByteArray blob;
    try {
        blob = late.Value(QStringLiteral("SELECT blob FROM qiv_support.blob_temporary()"));
    } catch (const std::exception& e) {
        ADD_FAILURE() << e.what();
    }
    if (!blob.isEmpty()) {
        EXPECT_EQ(late.Value(fdOf, {blob}), fd) << "the number of the row held";
        EXPECT_EQ(late.Error(QStringLiteral("SELECT lowrite($1::text::integer, 'innhold')"), {fd}).toStdString(), "");
    }
    late.Value(QStringLiteral("ROLLBACK"));
    longTx.Value(QStringLiteral("COMMIT"));
}

// A temporary BLOB's descriptor can close without a hand-over: the client closes it, or a
// hand-over closes it and is rolled back to a savepoint (which brings the registry's row back).
// The server then gives its number to the next descriptor of the session: the user's own
// (lo_open, bfile_open) or the next temporary BLOB's. The hand-over of the first BLOB takes it as
// it was written, and leaves that descriptor open where it stood.
TEST(MediaServerDb, AHandOverTakesItsBlobAsWrittenAndLeavesADescriptorThatTookItsNumber)
{
    const QByteArray jpeg = QByteArray("\xff\xd8\xff\xe0", 4) + Pattern(20000, 8);
    UserConn c("KOLVANE");
    const auto valueOrError = [&](const QString& sql, const QVector<QByteArray>& params) {
        try {
            return c.Value(sql, params).toStdString();
        } catch (const std::exception& e) {
            return std::string(e.what());
        }
    };
    const QString handOver = QStringLiteral("CALL media_server.write_to_file($1::text::oid::qiv_support.blob, $2)");
    const struct {
        const char* name;
        bool rolledBackHandOver;
    } closers[] = {
        {"the client closes it", false},
        {"a hand-over rolled back to a savepoint", true},
    };
    const struct {
        const char* name;
        QString sql;
    } openers[] = {
        {"lo_open", QStringLiteral("SELECT lo_open(lo_create(0), 393216)")},
        {"bfile_open", QStringLiteral("SELECT fd FROM qiv_support.bfile_open(qiv_support.bfilename('QIV_MEDIA', substr($1, 11)))")},
        {"a temporary BLOB", QStringLiteral("SELECT fd FROM qiv_support.blob_temporary()")},
    };
    for (const auto& closer : closers) {
        for (const auto& opener : openers) {
            SCOPED_TRACE(std::string(closer.name) + ", then " + opener.name);
            c.Value(QStringLiteral("BEGIN"));
            const QByteArray stored = c.Value(QStringLiteral("SELECT media_server.get_dest_path(1, 101)"));
            c.Value(QStringLiteral("CALL media_server.write_to_file($1::bytea, $2)"), {Pattern(5000, 9), stored});
            const QByteArray blob = c.Value(QStringLiteral("SELECT blob FROM qiv_support.blob_temporary()"));
            const QByteArray fd = c.Value(QStringLiteral("SELECT qiv_support.blob_temporary_fd($1::text::oid)"), {blob});
            c.Value(QStringLiteral("SELECT lowrite($1::text::integer, $2)"), {fd, jpeg});
            const QByteArray path = c.Value(QStringLiteral("SELECT media_server.get_dest_path(1, 101)"));
            if (closer.rolledBackHandOver) {
                c.Value(QStringLiteral("SAVEPOINT s"));
                c.Value(handOver, {blob, path});
                c.Value(QStringLiteral("ROLLBACK TO SAVEPOINT s"));
            } else {
                c.Value(QStringLiteral("SELECT lo_close($1::text::integer)"), {fd});
            }
            const QByteArray taken = opener.sql.contains(QLatin1String("$1")) ? c.Value(opener.sql, {stored}) : c.Value(opener.sql);
            ASSERT_EQ(taken, fd) << "the server hands out the number again";
            c.Value(QStringLiteral("SELECT lo_lseek($1::text::integer, 3, 0)"), {taken});

            EXPECT_EQ(c.Error(handOver, {blob, path}).toStdString(), "");
            EXPECT_EQ(valueOrError(QStringLiteral("SELECT bytes FROM media_server.skrevet_fil($1)"), {path}),
                      std::to_string(jpeg.size()));
            EXPECT_EQ(valueOrError(QStringLiteral("SELECT lo_tell($1::text::integer)"), {taken}), "3")
                << "the descriptor that took the number is open where it stood";
            c.Value(QStringLiteral("ROLLBACK"));
        }
    }
}

// A file stored by the user, over the size the client reads in one answer, read through bfile_open
// in a transaction that is read-only, as a viewer's read-only session reads it.
TEST(MediaServerDb, AStoredFileOpensInAReadOnlyTransaction)
{
    UserConn writer("KOLVANE"), reader("KOLVANE");
    const QByteArray bytes = Pattern(3 * 1024 * 1024 / 2 + 5, 10);
    writer.Value(QStringLiteral("BEGIN"));
    const QByteArray path = writer.Value(QStringLiteral("SELECT media_server.get_dest_path(1, 101)"));
    writer.Value(QStringLiteral("CALL media_server.write_to_file($1::bytea, $2)"), {bytes, path});
    writer.Value(QStringLiteral("COMMIT"));

    for (const QStringList& begin : {QStringList{QStringLiteral("BEGIN READ ONLY")},
                                     QStringList{QStringLiteral("BEGIN"), QStringLiteral("SET TRANSACTION READ ONLY")}}) {
        SCOPED_TRACE(begin.join(QStringLiteral("; ")).toStdString());
        for (const QString& sql : begin)
            reader.Value(sql);
        const QString open = reader.Error(QStringLiteral("SELECT fd FROM qiv_support.bfile_open(qiv_support.bfilename('QIV_MEDIA', substr($1, 11)))"),
                                          {path});
        EXPECT_EQ(open.toStdString(), "");
        if (open.isEmpty()) {
            const QByteArray fd = reader.Value(QStringLiteral("SELECT fd FROM qiv_support.bfile_open(qiv_support.bfilename('QIV_MEDIA', substr($1, 11)))"),
                                               {path});
            QByteArray back;
            for (;;) {
                const QByteArray piece = reader.Value(QStringLiteral("SELECT loread($1::text::integer, 1000000)"), {fd}, true);
                if (piece.isEmpty())
                    break;
                back += piece;
            }
            EXPECT_EQ(back.size(), bytes.size());
            EXPECT_TRUE(back == bytes);
        }
        reader.Value(QStringLiteral("ROLLBACK"));
    }
}

// A registration that gives a card's media group its first stamp picture, or the card its first
// group, never waits for somebody who holds the card: an unsaved edit of it, or a
// "select ... for update". The card shows its group and stamp picture when the holder commits
// what he wrote on it, and otherwise once any later registration has come round.
TEST(MediaServerDb, ARegistrationNeverWaitsForWhoeverHoldsTheCard)
{
    UserConn uploader("KOLVANE"), holder("KOLVANE_ADMIN");
    const QByteArray jpeg = QByteArray("\xff\xd8\xff\xe0", 4) + Pattern(2000, 11);
    const auto register_ = [&](const char* card) {
        const QByteArray path = uploader.Value(QStringLiteral("SELECT media_server.get_dest_path(1, 101)"));
        uploader.Value(QStringLiteral("CALL media_server.write_to_file($1::bytea, $2)"), {jpeg, path});
        return uploader.Value(QStringLiteral(
                                  "CALL media_server.load_image_til_mediakort($1, 101, $2::text::numeric, NULL, "
                                  "'<IMAGE type=\"Digital_Foto\" rec_process=\"1\" er_digital_master=\"1\" subpath=\"orig\" "
                                  "default=\"1\"></IMAGE>', 'C:\\foto\\kort.jpg', NULL, NULL)"),
                              {path, QByteArray(card)});
    };
    const auto stamp = [&](const QByteArray& mediafil) {
        return uploader.Error(QStringLiteral("CALL media_server.lagre_frimerkebilde($1::text::numeric, 101, $2::bytea)"),
                              {mediafil, jpeg});
    };
    // "t" once the card has a group of its own that has a stamp picture, and shows that picture
    const auto shows = [&](const char* card) {
        return Admin(QStringLiteral("SELECT g.frimerkebilde_bfile IS NOT NULL AND k.frimerkebilde_bfile = g.frimerkebilde_bfile "
                                    "FROM foto_solgran.fotoark k JOIN qiv_felles.mediagruppe_enhet g USING (mediagruppe_enhets_id) "
                                    "WHERE k.fotoark_id = %1")
                         .arg(QLatin1String(card)));
    };
    uploader.Value(QStringLiteral("SET lock_timeout = '5s'"));
    ASSERT_EQ(Admin(QStringLiteral("SELECT count(*) FROM foto_solgran.fotoark WHERE fotoark_id IN (71, 72, 73) "
                                   "AND mediagruppe_enhets_id IS NULL")),
              QStringLiteral("3"));

    // card 71 has a group with a picture but no stamp picture; its holder's edit is unsaved
    const QByteArray first = register_("71");
    holder.Value(QStringLiteral("BEGIN"));
    holder.Value(QStringLiteral("UPDATE foto_solgran.fotoark SET motivbeskrivelse = 'Endret i fotolisten' WHERE fotoark_id = 71"));
    uploader.Value(QStringLiteral("BEGIN"));
    EXPECT_EQ(stamp(first).toStdString(), "");
    uploader.Value(QStringLiteral("COMMIT"));
    holder.Value(QStringLiteral("COMMIT"));
    EXPECT_EQ(shows("71"), QStringLiteral("t"));
    EXPECT_EQ(Admin(QStringLiteral("SELECT motivbeskrivelse FROM foto_solgran.fotoark WHERE fotoark_id = 71")),
              QStringLiteral("Endret i fotolisten"));

    // card 72, without any media, is held with "select ... for update" and let go unchanged
    holder.Value(QStringLiteral("BEGIN"));
    holder.Value(QStringLiteral("SELECT fotoark_id FROM foto_solgran.fotoark WHERE fotoark_id = 72 FOR UPDATE"));
    uploader.Value(QStringLiteral("BEGIN"));
    QByteArray second;
    try {
        second = register_("72");
    } catch (const std::runtime_error& e) {
        ADD_FAILURE() << e.what();
    }
    if (!second.isEmpty()) {
        EXPECT_EQ(stamp(second).toStdString(), "");
    }
    uploader.Value(QStringLiteral("COMMIT"));
    holder.Value(QStringLiteral("ROLLBACK"));
    // the next registration, on another card, comes round to it
    uploader.Value(QStringLiteral("BEGIN"));
    EXPECT_EQ(stamp(register_("73")).toStdString(), "");
    uploader.Value(QStringLiteral("COMMIT"));
    EXPECT_EQ(shows("72"), QStringLiteral("t"));
    EXPECT_EQ(shows("73"), QStringLiteral("t"));
    EXPECT_EQ(Admin(QStringLiteral("SELECT count(*) FROM media_server.frimerkebilde_utsatt")), QStringLiteral("0"));
}

} // namespace
