// What the server refuses an ordinary user past the program: the archive's rows and the media of
// its documents without the archive role, and photographs on natural-history objects without the
// photo role. Plain SQL on sessions logged on as the users, the way psql would send it.
#include "support/KolvaneTestDb.h"
#include "support/UserConn.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

using KolvaneTest::UserConn;

QString Admin(const QString& sql) { return KolvaneTest::AdminSelect(sql); }

// A document of the demo with pages (media groups linked to it), and one without any.
constexpr int kDocumentWithPages = 10001;
constexpr int kDocumentWithoutPages = 10007;

QString DocumentMedia()
{
    return Admin(QStringLiteral(
        "SELECT (SELECT count(*) FROM qiv_felles.mediagruppe_eksterntobjekt WHERE tabell_id_beskrivelse = 301) || '/' || "
        "(SELECT count(*) FROM qiv_felles.media_fil f JOIN qiv_felles.mediagruppe_eksterntobjekt e USING (mediagruppe_enhets_id) "
        " WHERE e.tabell_id_beskrivelse = 301) || '/' || (SELECT count(*) FROM topark.dokumentside)"));
}

// A file written through the media server in the session's open transaction; its name.
QByteArray WrittenFile(UserConn& c, int table, const QByteArray& bytes)
{
    const QByteArray path = c.Value(QStringLiteral("SELECT media_server.get_dest_path(1, $1::text::numeric)"), {QByteArray::number(table)});
    c.Value(QStringLiteral("CALL media_server.write_to_file($1::bytea, $2)"), {bytes, path});
    return path;
}

const QByteArray kPdf("%PDF-1.4\n%%EOF\n");
const QByteArray kJpeg("\xff\xd8\xff\xe0", 4);

const QString kDocumentRegistration = QStringLiteral(
    "CALL media_server.load_dok_til_mediakort($1, 301, $2::text::numeric, NULL, NULL, 'side.pdf', NULL, NULL)");
const QString kObjectRegistration = QStringLiteral(
    "CALL media_server.load_image_til_samlingsobjekt($1, 101, 201, $2::text::numeric, NULL, 1, 1, NULL, 'objekt.jpg', "
    "NULL, NULL, NULL)");

// A reader of the archive changes none of its tables, registers and folder tree included, by no
// statement; the archive's user changes them as before.
TEST(ServerRights, AReaderChangesNoRowOfTheArchive)
{
    UserConn reader("KOLVANE_LESER"), archivist("KOLVANE");
    const QStringList tables = QString::fromUtf8(reader.Value(QStringLiteral(
        "SELECT string_agg(relname, ' ' ORDER BY relname) FROM pg_catalog.pg_class "
        "WHERE relnamespace = 'topark'::regnamespace AND relkind = 'r'"))).split(QLatin1Char(' '));
    ASSERT_GT(tables.size(), 20);
    const QString folders = Admin(QStringLiteral("SELECT string_agg(id || navn || coalesce(id_overmappe, 0), ',' ORDER BY id) FROM topark.mappe"));

    reader.Value(QStringLiteral("BEGIN"));
    for (const QString& table : tables) {
        SCOPED_TRACE(table.toStdString());
        const QString error = reader.Error(QStringLiteral("DELETE FROM topark.%1").arg(table));
        EXPECT_TRUE(error.startsWith(QStringLiteral("ORA-20702: Du har ikke skrivetilgang til Topark-arkivet"))) << error.toStdString();
    }
    const QString changes[] = {
        QStringLiteral("UPDATE topark.mappe SET navn = 'Omdøpt'"),
        QStringLiteral("UPDATE topark.mappe SET id_overmappe = (SELECT min(id) FROM topark.mappe) WHERE id <> (SELECT min(id) FROM topark.mappe)"),
        QStringLiteral("UPDATE topark.person SET navn = 'Ola'"),
        QStringLiteral("UPDATE topark.kommune SET navn = 'Ingen'"),
        QStringLiteral("UPDATE qiv_support.sak SET tittel = tittel"),
    };
    for (const QString& sql : changes) {
        SCOPED_TRACE(sql.toStdString());
        const QString error = reader.Error(sql);
        EXPECT_TRUE(error.startsWith(QStringLiteral("ORA-20702"))) << error.toStdString();
    }
    reader.Value(QStringLiteral("ROLLBACK"));
    EXPECT_EQ(Admin(QStringLiteral("SELECT string_agg(id || navn || coalesce(id_overmappe, 0), ',' ORDER BY id) FROM topark.mappe")),
              folders);

    archivist.Value(QStringLiteral("BEGIN"));
    EXPECT_EQ(archivist.Error(changes[0]).toStdString(), "");
    EXPECT_EQ(archivist.Error(QStringLiteral("UPDATE topark.person SET navn = navn")).toStdString(), "");
    archivist.Value(QStringLiteral("ROLLBACK"));
}

// A reader neither removes nor changes the pages of an archive document (their media groups,
// files and links) nor gives a document media of his own; his photographs on photo cards go on
// as before, and the archive's user registers a document's pages.
TEST(ServerRights, AReaderChangesNoMediaOfAnArchiveDocument)
{
    UserConn reader("KOLVANE_LESER"), archivist("KOLVANE");
    const QString before = DocumentMedia();
    const QByteArray doc = QByteArray::number(kDocumentWithPages);
    const QString pageGroups = QStringLiteral(
        "(SELECT mediagruppe_enhets_id FROM qiv_felles.mediagruppe_eksterntobjekt WHERE tabell_id_beskrivelse = 301 "
        "AND rad_id_beskrivelse = %1)").arg(kDocumentWithPages);

    reader.Value(QStringLiteral("BEGIN"));
    const QString refused[] = {
        QStringLiteral("DELETE FROM qiv_felles.media_fil WHERE mediagruppe_enhets_id IN %1").arg(pageGroups),
        QStringLiteral("UPDATE qiv_felles.media_fil SET sidenr = 99 WHERE mediagruppe_enhets_id IN %1").arg(pageGroups),
        QStringLiteral("UPDATE qiv_felles.media_fil SET mediagruppe_enhets_id = NULL WHERE mediagruppe_enhets_id IN %1").arg(pageGroups),
        QStringLiteral("DELETE FROM qiv_felles.media_objekt WHERE mediagruppe_enhets_id IN %1").arg(pageGroups),
        QStringLiteral("DELETE FROM qiv_felles.mediagruppe_enhet WHERE mediagruppe_enhets_id IN %1").arg(pageGroups),
        QStringLiteral("UPDATE qiv_felles.v_upd_mediagruppe_eksterntobj SET tittel = 'x' WHERE tabell_id_beskrivelse = 301"),
        QStringLiteral("DELETE FROM qiv_felles.mediagruppe_eksterntobjekt WHERE tabell_id_beskrivelse = 301 AND rad_id_beskrivelse = %1")
            .arg(kDocumentWithPages + 1),
        QStringLiteral("UPDATE qiv_felles.mediagruppe_eksterntobjekt SET tabell_id_beskrivelse = 101 WHERE tabell_id_beskrivelse = 301"),
        QStringLiteral("INSERT INTO qiv_felles.mediagruppe_eksterntobjekt (mediagruppe_enhets_id, tabell_id_beskrivelse, rad_id_beskrivelse) "
                       "SELECT min(mediagruppe_enhets_id), 301, %1 FROM qiv_felles.mediagruppe_enhet").arg(kDocumentWithoutPages),
        QStringLiteral("CALL topark.remove_dokumentkopier_for_dok(%1)").arg(kDocumentWithPages),
    };
    for (const QString& sql : refused) {
        SCOPED_TRACE(sql.toStdString());
        const QString error = reader.Error(sql);
        EXPECT_TRUE(error.startsWith(QStringLiteral("ORA-20702"))) << error.toStdString();
    }
    // a page registered on a document with pages (into one of its groups) and on one without
    for (const int document : {kDocumentWithPages, kDocumentWithoutPages}) {
        SCOPED_TRACE(document);
        const QString error = reader.Error(kDocumentRegistration, {WrittenFile(reader, 301, kPdf), QByteArray::number(document)});
        EXPECT_TRUE(error.startsWith(QStringLiteral("ORA-20702"))) << error.toStdString();
    }
    EXPECT_EQ(reader.Error(QStringLiteral("CALL media_server.load_image_til_mediakort($1, 101, 60, NULL, NULL, 'foto.jpg', NULL, NULL)"),
                           {WrittenFile(reader, 101, kJpeg)}).toStdString(), "") << "a photograph on a photo card";
    reader.Value(QStringLiteral("COMMIT"));
    EXPECT_EQ(DocumentMedia(), before);

    archivist.Value(QStringLiteral("BEGIN"));
    EXPECT_EQ(archivist.Error(kDocumentRegistration, {WrittenFile(archivist, 301, kPdf), doc}).toStdString(), "");
    EXPECT_EQ(archivist.Error(QStringLiteral("UPDATE qiv_felles.media_fil SET sidenr = sidenr WHERE mediagruppe_enhets_id IN %1")
                                  .arg(pageGroups)).toStdString(), "");
    archivist.Value(QStringLiteral("ROLLBACK"));
}

// Photographs go on natural-history objects, and come off them, only for the users with the
// photo role, by the registration and straight into the tables alike; the objects themselves
// stay every user's to edit.
TEST(ServerRights, NaturalHistoryPhotographsNeedThePhotoRole)
{
    UserConn reader("KOLVANE_LESER"), photographer("KOLVANE");
    const QString links = QStringLiteral("SELECT count(*) FROM qiv_felles.mediagruppe_eksterntobjekt WHERE tabell_id_beskrivelse = 201");
    const QString before = Admin(links);
    const QByteArray object = Admin(QStringLiteral("SELECT min(objektid) FROM nh.objekt WHERE mediagruppe_enhets_id IS NOT NULL")).toUtf8();
    ASSERT_FALSE(object.isEmpty());

    reader.Value(QStringLiteral("BEGIN"));
    const QString error = reader.Error(kObjectRegistration, {WrittenFile(reader, 101, kJpeg), object});
    EXPECT_TRUE(error.startsWith(QStringLiteral("ORA-20621: Du har ikke rett til å endre bildene til naturhistoriske objekter")))
        << error.toStdString();
    const QString refused[] = {
        QStringLiteral("INSERT INTO qiv_felles.mediagruppe_eksterntobjekt (mediagruppe_enhets_id, tabell_id_beskrivelse, rad_id_beskrivelse) "
                       "SELECT min(mediagruppe_enhets_id), 201, %1 FROM qiv_felles.mediagruppe_enhet").arg(QString::fromUtf8(object)),
        QStringLiteral("DELETE FROM qiv_felles.mediagruppe_eksterntobjekt WHERE tabell_id_beskrivelse = 201"),
        QStringLiteral("UPDATE nh.objekt SET mediagruppe_enhets_id = NULL WHERE objektid = %1").arg(QString::fromUtf8(object)),
    };
    for (const QString& sql : refused) {
        SCOPED_TRACE(sql.toStdString());
        const QString refusal = reader.Error(sql);
        EXPECT_TRUE(refusal.startsWith(QStringLiteral("ORA-20621"))) << refusal.toStdString();
    }
    EXPECT_EQ(reader.Error(QStringLiteral("UPDATE nh.objekt SET beskrivelse = beskrivelse, mediagruppe_enhets_id = mediagruppe_enhets_id "
                                          "WHERE objektid = %1").arg(QString::fromUtf8(object))).toStdString(), "") << "the object itself";
    reader.Value(QStringLiteral("COMMIT"));
    EXPECT_EQ(Admin(links), before);

    photographer.Value(QStringLiteral("BEGIN"));
    EXPECT_EQ(photographer.Error(kObjectRegistration, {WrittenFile(photographer, 101, kJpeg), object}).toStdString(), "");
    EXPECT_EQ(photographer.Value(links).toInt(), before.toInt() + 1);
    photographer.Value(QStringLiteral("ROLLBACK"));
}

} // namespace
