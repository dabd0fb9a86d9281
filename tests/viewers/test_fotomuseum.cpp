// The museum of a photo schema as the site's table names it, compared in upper case; a schema that
// is nobody's gives the unknown museum and a warning that names it as it stands.
#include "viewers/QIV_FotoMuseum.h"

#include <gtest/gtest.h>

namespace {

TQivFotoMuseer Museer()
{
    TQivFotoMuseer museer;
    museer.SetSkjema(kmSolgran, QStringLiteral("FOTO_SOLGRAN"));
    museer.SetSkjema(kmElvetun, QStringLiteral("foto_elvetun"));
    museer.SetSkjema(kmDalsnor, QStringLiteral(" FOTO_DALSNOR "));
    museer.SetSkjema(kmOspelid, QStringLiteral("FOTO_OSPELID"));
    museer.SetSkjema(kmFjellro, QStringLiteral("FOTO_FJELLRO"));
    return museer;
}

} // namespace

TEST(FotoMuseum, EachSchemaGivesItsMuseumWhateverItsCase)
{
    const TQivFotoMuseer museer = Museer();
    const struct {
        const char* Skjema;
        TKulturMuseum Museum;
    } tilfeller[] = {
        {"FOTO_SOLGRAN", kmSolgran}, {"Foto_Elvetun", kmElvetun}, {"foto_dalsnor", kmDalsnor},
        {"FOTO_OSPELID", kmOspelid}, {"foto_FJELLRO", kmFjellro},
    };
    for (const auto& t : tilfeller) {
        SCOPED_TRACE(t.Skjema);
        QString advarsel;
        EXPECT_EQ(museer.MuseumForSkjema(QString::fromLatin1(t.Skjema), &advarsel), t.Museum);
        EXPECT_TRUE(advarsel.isEmpty());
    }
    EXPECT_EQ(museer.Skjema(kmElvetun), QStringLiteral("FOTO_ELVETUN")) << "kept in upper case";
    EXPECT_EQ(museer.Skjema(kmUkjent), QString());
}

TEST(FotoMuseum, AnUnknownSchemaIsWarnedAboutAsItStands)
{
    const TQivFotoMuseer museer = Museer();
    QString advarsel;
    EXPECT_EQ(museer.MuseumForSkjema(QStringLiteral("Foto_Annet"), &advarsel), kmUkjent);
    EXPECT_EQ(advarsel, QStringLiteral("Ukjent skjemanavn: Foto_Annet i TQIVVFotoark1 vieweren."));

    // A site that names no schema for a museum: an empty schema name is nobody's.
    TQivFotoMuseer tom;
    advarsel.clear();
    EXPECT_EQ(tom.MuseumForSkjema(QString(), &advarsel), kmUkjent);
    EXPECT_EQ(advarsel, QStringLiteral("Ukjent skjemanavn:  i TQIVVFotoark1 vieweren."));
    EXPECT_EQ(tom.MuseumForSkjema(QStringLiteral("FOTO_SOLGRAN")), kmUkjent);
}

TEST(FotoMuseum, TheSitesKeysNameTheMuseumsInOrder)
{
    const QStringList noekler{QStringLiteral("SOLGRAN"), QStringLiteral("ELVETUN"), QStringLiteral("DALSNOR"),
                              QStringLiteral("OSPELID"), QStringLiteral("FJELLRO"), QString()};
    for (int m = kmSolgran; m <= kmUkjent; ++m)
        EXPECT_EQ(TQivFotoMuseer::Noekkel(TKulturMuseum(m)), noekler.at(m));
}
