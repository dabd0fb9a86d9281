// The photo list against the demo database: what the list writes and reads of a card, and the
// import of a photo list row by row, stored or discarded as a whole.
#include "forms/FormsTestSupport.h"
#include "support/KolvaneTestDb.h"
#include "support/TimeLimits.h"
#include "support/UserConn.h"

#include "platform/oracle/OracleError.h"
#include "platform/oracle/OracleQuery.h"
#include "viewers/QIV_FotolisteImportKjoring.h"
#include "viewers/QIV_OraclePackage_FotolisteImport.h"
#include "viewers/QIV_OraclePackage_FotolisteSkriv.h"

#include <QDateTime>
#include <QMutex>

namespace {

// An import over the sheet on the viewer's session, of the photo cards of museum 1.
struct TImport {
    TImport(const TFotolisteArk& AArk, const QivRef<IQivDBServices>& AViewer) : Kjoring(AArk, Pakke, 1, 101)
    {
        AViewer->AssignConnectionTo(&Pakke);
    }
    TFotolisteImport Pakke;
    TFotolisteImportKjoring Kjoring;
};

class FotolisteDbTest : public FormsTest {
protected:
    QivRef<IQivDBServices> NewViewerServices() const { return NewServices(); }
    static QString Admin(const QString& ASQL) { return KolvaneTest::AdminSelect(ASQL); }
    // A card with photographs that name no photographer and carry no date, and one without any.
    int CardWithPhotos() const
    {
        return Admin(QStringLiteral("SELECT min(rad_id_beskrivelse) FROM qiv_felles.mediagruppe_eksterntobjekt "
                                    "WHERE tabell_id_beskrivelse = 101")).toInt();
    }
    // The card's list fields, and its photographs' photographer and dates, made empty.
    static void Toem(int AKort)
    {
        KolvaneTest::AdminExec(QStringLiteral("UPDATE foto_solgran.fotoark SET motivbeskrivelse = NULL, strukturnr = NULL, "
                                              "retning_sett_mot = NULL, rute = NULL, lokalitetsid = NULL WHERE fotoark_id = %1").arg(AKort));
        KolvaneTest::AdminExec(QStringLiteral("DELETE FROM qiv_felles.mediagruppe_person WHERE personrolle_id = 1 AND mediagruppe_enhets_id IN "
                                              "(SELECT fotoliste_les.enheter(101, %1))").arg(AKort));
        KolvaneTest::AdminExec(QStringLiteral("UPDATE qiv_felles.opptak SET opptaksdato = NULL WHERE opptaks_id IN (SELECT opptaks_id FROM "
                                              "qiv_felles.media_objekt WHERE mediagruppe_enhets_id IN (SELECT fotoliste_les.enheter(101, %1)))").arg(AKort));
    }
    // Three cards with photographs, emptied, named APrefiks and their id; answers the first.
    int TreKort(const QString& APrefiks) const
    {
        const int kort = CardWithPhotos();
        for (int k = kort; k <= kort + 2; ++k)
            Toem(k);
        KolvaneTest::AdminExec(QStringLiteral("UPDATE foto_solgran.fotoark SET filnavn = '%1' || fotoark_id "
                                              "WHERE fotoark_id IN (%2, %2 + 1, %2 + 2)").arg(APrefiks).arg(kort));
        return kort;
    }
    static QString Les(int AKort, const char* AFunksjon)
    {
        return Admin(QStringLiteral("SELECT fotoliste_les.%1(101, %2)").arg(QLatin1String(AFunksjon)).arg(AKort));
    }
    // Runs the import on the task runner, as its window does; stopped (as the user stops it) once
    // AStoppEtter rows are sent, when given. Answers the rows sent, in order. A run still going
    // after a minute waits for something: it fails, and ASlipp lets go of what it waits for.
    static QList<int> Kjor(TFotolisteImportKjoring& AKjoring, int AStoppEtter = -1, const std::function<void()>& ASlipp = {})
    {
        QList<int> sendt;
        QMutex laas;
        TQivTask task;
        {
            const QMutexLocker l(&laas);
            task = TQivTask::Start(nullptr, [&](TQivTaskContext& ctx) {
                AKjoring.Kjoer(ctx, [&](int ARad) {
                    const QMutexLocker l2(&laas);
                    sendt << ARad;
                    if (ARad == AStoppEtter)
                        task.Cancel();
                });
            });
        }
        if (!task.WaitFor(int(60000 * KolvaneTest::TimeFactor()))) {
            ADD_FAILURE() << "the import waits";
            if (ASlipp)
                ASlipp();
        }
        task.Wait();
        EXPECT_NE(task.Outcome().State, TQivTaskOutcome::tsFailed) << task.Outcome().Error.toStdString();
        return sendt;
    }
    // A card without photographs given one that has no media object, named by the file name.
    static int KortMedTomtFotografi(const QString& AFilnavn)
    {
        const int kort = Admin(QStringLiteral("SELECT max(fotoark_id) FROM foto_solgran.fotoark f "
                                              "WHERE fotoliste_les.har_fotografier(101, f.fotoark_id) = '0'")).toInt();
        const int enhet = Admin(QStringLiteral("SELECT nextval('qiv_felles.mediagruppe_enhet_seq')")).toInt();
        KolvaneTest::AdminExec(QStringLiteral("INSERT INTO qiv_felles.mediagruppe_enhet (mediagruppe_enhets_id, tittel) VALUES (%1, 'Uten fil')").arg(enhet));
        KolvaneTest::AdminExec(QStringLiteral("INSERT INTO qiv_felles.mediagruppe_eksterntobjekt (mediagruppe_enhets_id, tabell_id_beskrivelse, "
                                              "rad_id_beskrivelse, relasjon_id) VALUES (%1, 101, %2, 1)").arg(enhet).arg(kort));
        KolvaneTest::AdminExec(QStringLiteral("UPDATE foto_solgran.fotoark SET filnavn = '%1', motivbeskrivelse = NULL WHERE fotoark_id = %2")
                                   .arg(AFilnavn)
                                   .arg(kort));
        return kort;
    }
};

} // namespace

TEST_F(FotolisteDbTest, TheListWritesTheCardAndItsPhotographsOnTheViewersSession)
{
    EXPECT_EQ(TFotolisteSkriv::Routines().Routine(QStringLiteral("MaybeUpdateFotografOgDato")).BlockText(),
              QStringLiteral("begin\n  \"QIV_FELLES\".\"FOTOLISTE_SKRIV\".\"MAYBE_UPDATE_FOTOGRAF_OG_DATO\"(\n"
                             "    I_TABELL_ID => :I_TABELL_ID,\n    I_FOTOKORT_ID => :I_FOTOKORT_ID,\n"
                             "    I_FOTOGRAF_ID => :I_FOTOGRAF_ID,\n    I_OPPTAKSDATO => :I_OPPTAKSDATO);\nend;"));
    const int kort = CardWithPhotos();
    ASSERT_GT(kort, 0);
    Toem(kort);
    EXPECT_EQ(Les(kort, "har_fotografier"), QStringLiteral("1"));
    EXPECT_EQ(Les(999999, "har_fotografier"), QStringLiteral("0"));
    EXPECT_TRUE(Les(kort, "fotograf_id").isEmpty());
    const int person = Admin(QStringLiteral("SELECT min(person_id) FROM qiv_felles.person")).toInt();

    const QivRef<IQivDBServices> viewer = NewViewerServices();
    TFotolisteSkriv pakke;
    viewer->AssignConnectionTo(&pakke);
    pakke.FotokortUpdate(101, kort, QStringLiteral("ny.tif"), QStringLiteral("Nytt motiv"), QVariant(), QStringLiteral("Nord"),
                         QStringLiteral("R1"), QStringLiteral("L-7"));
    pakke.MaybeUpdateFotografOgDato(101, kort, person, QDateTime(QDate(1950, 6, 1), QTime(0, 0)));
    // A null leaves what is there; a second photographer does not replace the first.
    pakke.MaybeUpdateFotografOgDato(101, kort, QVariant(), QVariant());
    pakke.MaybeUpdateFotografOgDato(101, kort, person + 1, QVariant());
    EXPECT_TRUE(viewer->HasPendingChanges(nullptr, true));
    // Nothing shows elsewhere before the viewer stores.
    EXPECT_NE(Admin(QStringLiteral("SELECT filnavn FROM foto_solgran.fotoark WHERE fotoark_id = %1").arg(kort)), QStringLiteral("ny.tif"));
    viewer->Commit();
    EXPECT_EQ(Admin(QStringLiteral("SELECT filnavn || '|' || motivbeskrivelse || '|' || coalesce(strukturnr, '-') || '|' || retning_sett_mot "
                                   "|| '|' || rute || '|' || lokalitetsid FROM foto_solgran.fotoark WHERE fotoark_id = %1").arg(kort)),
              QStringLiteral("ny.tif|Nytt motiv|-|Nord|R1|L-7"));
    EXPECT_EQ(Les(kort, "fotograf_id"), QString::number(person));
    EXPECT_EQ(Les(kort, "fotograferingsdato"), QStringLiteral("1950-06-01 00:00:00"));

    // A card that is not there, or a table that holds no photo cards: the server's words.
    for (const auto& [tabell, id, kode] : {std::tuple{101, 999999, 20651}, std::tuple{112, kort, 20650}}) {
        try {
            pakke.FotokortUpdate(tabell, id, QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant());
            ADD_FAILURE() << tabell << " " << id;
        } catch (const EOracleError& e) {
            EXPECT_EQ(e.ErrorCode(), kode) << e.what();
        }
    }
    viewer->Rollback();
}

TEST_F(FotolisteDbTest, ImportSortsEveryRowAndIsStoredOrDiscardedAsAWhole)
{
    const int kort = TreKort(QStringLiteral("import_"));
    KolvaneTest::AdminExec(QStringLiteral("UPDATE foto_solgran.fotoark SET filnavn = 'to_like.tif' WHERE fotoark_id IN (%1 + 3, %1 + 4)").arg(kort));
    KolvaneTest::AdminExec(QStringLiteral("UPDATE foto_solgran.fotoark SET strukturnr = 'S-gammel' WHERE fotoark_id = %1 + 2").arg(kort));
    const QString a = QStringLiteral("import_%1").arg(kort), b = QStringLiteral("import_%1").arg(kort + 1),
                  c = QStringLiteral("import_%1").arg(kort + 2);
    const TFotolisteArk ark({
        {QStringLiteral("Filnavn"), QStringLiteral("Motiv"), QStringLiteral("Strukturnr/Objektnr"), QStringLiteral("Fotograf"),
         QStringLiteral("Opptaksdato")},
        {a, QStringLiteral("Kirken fra sør"), QStringLiteral("S-1"), QStringLiteral("Ny Fotograf Testesen"), QStringLiteral("17.05.1950")},
        {QStringLiteral("finnes_ikke.tif"), QStringLiteral("x")},
        {QStringLiteral("to_like.tif"), QStringLiteral("x")},
        {b, QStringLiteral("Dato som ikke er en dato"), QString(), QString(), QStringLiteral("31.02.1950")},
        // too long for the column: the server refuses this row alone
        {b, QString(200, QLatin1Char('x')), QString(200, QLatin1Char('y'))},
        {c, QStringLiteral("Bryggen"), QStringLiteral("S-ny"), QString(), QStringLiteral("45000")},
    });
    const QivRef<IQivDBServices> viewer = NewViewerServices();
    TFotolisteImport pakke;
    viewer->AssignConnectionTo(&pakke);
    TFotolisteImportKjoring kjoring(ark, pakke, 1, 101);
    EXPECT_EQ(Kjor(kjoring), (QList<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(kjoring.Endret(), 2);
    EXPECT_EQ(kjoring.Hint(), 1);
    EXPECT_EQ(kjoring.Problemer(), 4);
    ASSERT_EQ(kjoring.Meldinger().size(), 5);
    EXPECT_EQ(kjoring.Meldinger()[0], QStringLiteral("Problem: Filnavn finnes_ikke.tif - Ukjent filnavn"));
    EXPECT_EQ(kjoring.Meldinger()[1], QStringLiteral("Problem: Filnavn to_like.tif - Filnavnet ikke entydig"));
    EXPECT_EQ(kjoring.Meldinger()[2], QStringLiteral("Problem: Filnavn %1 - Opptaksdatoen kan ikke leses: 31.02.1950").arg(b));
    EXPECT_TRUE(kjoring.Meldinger()[3].startsWith(QStringLiteral("Problem: Filnavn %1 - ").arg(b))) << kjoring.Meldinger()[3].toStdString();
    EXPECT_EQ(kjoring.Meldinger()[4], QStringLiteral("Hint: Filnavn %1 - Har allerede verdier på noen av de samme feltene").arg(c));
    // The rows before and after the failed one stay in the open transaction.
    QivRef<IQivDBServices> same = viewer;
    EXPECT_EQ(same->SelectInteger(QStringLiteral("select count(*) from foto_solgran.fotoark where motivbeskrivelse in ('Kirken fra sør', 'Bryggen')"), -1), 2);
    EXPECT_EQ(same->SelectInteger(QStringLiteral("select count(*) from foto_solgran.fotoark where fotoark_id = %1 and motivbeskrivelse is null").arg(kort + 1), -1), 1);
    EXPECT_EQ(Admin(QStringLiteral("SELECT count(*) FROM foto_solgran.fotoark WHERE motivbeskrivelse = 'Kirken fra sør'")), QStringLiteral("0"));

    // Cancelled: nothing of the run is kept.
    viewer->Rollback();
    EXPECT_EQ(Admin(QStringLiteral("SELECT count(*) FROM qiv_felles.person WHERE navn = 'Ny Fotograf Testesen'")), QStringLiteral("0"));

    // Stored: a run stopped after two rows keeps those two when the user saves.
    TFotolisteImportKjoring stoppet(ark, pakke, 1, 101);
    EXPECT_EQ(Kjor(stoppet, 2), (QList<int>{1, 2}));
    EXPECT_TRUE(stoppet.Stoppet());
    EXPECT_EQ(stoppet.Endret(), 1);
    EXPECT_EQ(stoppet.Problemer(), 1);
    viewer->Commit();
    EXPECT_EQ(Admin(QStringLiteral("SELECT motivbeskrivelse || '|' || strukturnr || '|' || fotoliste_les.fotograferingsdato(101, fotoark_id) "
                                   "FROM foto_solgran.fotoark WHERE fotoark_id = %1").arg(kort)),
              QStringLiteral("Kirken fra sør|S-1|1950-05-17 00:00:00"));
    EXPECT_EQ(Admin(QStringLiteral("SELECT p.navn FROM qiv_felles.person p WHERE p.person_id = fotoliste_les.fotograf_id(101, %1)").arg(kort)),
              QStringLiteral("Ny Fotograf Testesen"));
    EXPECT_EQ(Admin(QStringLiteral("SELECT count(*) FROM foto_solgran.fotoark WHERE motivbeskrivelse = 'Bryggen'")), QStringLiteral("0"));
}

TEST_F(FotolisteDbTest, ARunWithoutProblemsSaysSo)
{
    const int kort = CardWithPhotos();
    Toem(kort);
    KolvaneTest::AdminExec(QStringLiteral("UPDATE foto_solgran.fotoark SET filnavn = 'uten_feil.tif' WHERE fotoark_id = %1").arg(kort));
    const TFotolisteArk ark({{QStringLiteral("Filnavn"), QStringLiteral("Rute")}, {QStringLiteral("uten_feil.tif"), QStringLiteral("R9")}});
    const QivRef<IQivDBServices> viewer = NewViewerServices();
    TImport import(ark, viewer);
    TFotolisteImportKjoring& kjoring = import.Kjoring;
    Kjor(kjoring);
    EXPECT_EQ(kjoring.Meldinger(), QStringList{QivFotolisteTekst::IngenFeil});
    EXPECT_EQ(kjoring.Endret(), 1);
    viewer->Rollback();
}

TEST_F(FotolisteDbTest, APhotographerOrDateForACardWithoutPhotographsIsAProblemNotAChange)
{
    const int kort = Admin(QStringLiteral("SELECT min(fotoark_id) FROM foto_solgran.fotoark f WHERE fotoliste_les.har_fotografier(101, f.fotoark_id) = '0'")).toInt();
    ASSERT_GT(kort, 0);
    KolvaneTest::AdminExec(QStringLiteral("UPDATE foto_solgran.fotoark SET filnavn = 'uten_foto.tif', motivbeskrivelse = NULL WHERE fotoark_id = %1").arg(kort));
    const TFotolisteArk ark({
        {QStringLiteral("Filnavn"), QStringLiteral("Motiv"), QStringLiteral("Fotograf"), QStringLiteral("Opptaksdato")},
        {QStringLiteral("uten_foto.tif"), QStringLiteral("Motiv med fotograf"), QStringLiteral("Ola Fotograf"), QString()},
        {QStringLiteral("uten_foto.tif"), QStringLiteral("Motiv med dato"), QString(), QStringLiteral("01.06.1950")},
        {QStringLiteral("uten_foto.tif"), QStringLiteral("Bare motiv")},
    });
    const QivRef<IQivDBServices> viewer = NewViewerServices();
    TImport import(ark, viewer);
    TFotolisteImportKjoring& kjoring = import.Kjoring;
    Kjor(kjoring);
    EXPECT_EQ(kjoring.Endret(), 1);
    EXPECT_EQ(kjoring.Problemer(), 2);
    ASSERT_EQ(kjoring.Meldinger().size(), 2);
    for (const QString& melding : kjoring.Meldinger())
        EXPECT_TRUE(melding.startsWith(QStringLiteral("Problem: Filnavn uten_foto.tif - ")) &&
                    melding.contains(QStringLiteral("ingen fotografier")))
            << melding.toStdString();
    // Only the row that could be stored whole is in the open transaction, and no person was made.
    EXPECT_EQ(viewer->SelectString(QStringLiteral("select motivbeskrivelse from foto_solgran.fotoark where fotoark_id = %1").arg(kort), QString()),
              QStringLiteral("Bare motiv"));
    EXPECT_EQ(viewer->SelectInteger(QStringLiteral("select count(*) from qiv_felles.person where navn = 'Ola Fotograf'"), -1), 0);
    viewer->Rollback();
}

// A sheet given back as it was exported changes nothing: only the rows in which the package changed
// something are counted as changed; a photographer the photographs already have another of is a
// hint, not a change.
TEST_F(FotolisteDbTest, OnlyWhatThePackageChangedIsCounted)
{
    const int kort = TreKort(QStringLiteral("telling_"));
    KolvaneTest::AdminExec(QStringLiteral("UPDATE foto_solgran.fotoark SET motivbeskrivelse = 'Som før' "
                                          "WHERE fotoark_id IN (%1, %1 + 1, %1 + 2)").arg(kort));
    const int fotograf = Admin(QStringLiteral("SELECT min(person_id) FROM qiv_felles.person WHERE museums_id = 1")).toInt();
    KolvaneTest::AdminExec(QStringLiteral("CALL fotoliste_skriv.maybe_update_fotograf_og_dato(101, %1, %2, NULL)").arg(kort + 2).arg(fotograf));
    const QString a = QStringLiteral("telling_%1").arg(kort), b = QStringLiteral("telling_%1").arg(kort + 1),
                  c = QStringLiteral("telling_%1").arg(kort + 2);
    const TFotolisteArk ark({
        {QStringLiteral("Filnavn"), QStringLiteral("Motiv"), QStringLiteral("Rute"), QStringLiteral("Fotograf")},
        {a, QStringLiteral("Som før")},                              // as stored: nothing to change
        {b, QStringLiteral("Som før"), QStringLiteral("R-ny")},      // a new route
        {a, QString(), QString()},                                   // nothing given
        {c, QStringLiteral("Som før"), QString(), QStringLiteral("Annen Fotograf Telling")}, // kept: a hint
    });
    const QivRef<IQivDBServices> viewer = NewViewerServices();
    TImport import(ark, viewer);
    TFotolisteImportKjoring& kjoring = import.Kjoring;
    Kjor(kjoring);
    EXPECT_EQ(kjoring.Endret(), 1);
    EXPECT_EQ(kjoring.Hint(), 1);
    EXPECT_EQ(kjoring.Problemer(), 0);
    EXPECT_EQ(kjoring.Meldinger(), QStringList{QStringLiteral("Hint: Filnavn %1 - Har allerede verdier på noen av de samme feltene").arg(c)});
    EXPECT_EQ(viewer->SelectString(QStringLiteral("select coalesce(rute, '-') from foto_solgran.fotoark where fotoark_id = %1").arg(kort + 1), QString()),
              QStringLiteral("R-ny"));
    EXPECT_EQ(viewer->SelectInteger(QStringLiteral("select fotoliste_les.fotograf_id(101, %1)").arg(kort + 2), -1), fotograf);
    viewer->Rollback();
}

// A recording date for a card whose photographs have no media object has nowhere to be kept: it is
// refused with the server's words, in the list as in the import, and never dropped in silence.
TEST_F(FotolisteDbTest, ADateForPhotographsWithoutMediaObjectsIsRefused)
{
    const int kort = KortMedTomtFotografi(QStringLiteral("uten_mediaobjekt.tif"));
    ASSERT_EQ(Les(kort, "har_fotografier"), QStringLiteral("1"));
    const QivRef<IQivDBServices> viewer = NewViewerServices();
    TFotolisteSkriv skriv;
    viewer->AssignConnectionTo(&skriv);
    try {
        skriv.MaybeUpdateFotografOgDato(101, kort, QVariant(), QDateTime(QDate(1950, 6, 1), QTime(0, 0)));
        ADD_FAILURE() << "the date was taken";
    } catch (const EOracleError& e) {
        EXPECT_EQ(e.ErrorCode(), 20653) << e.what();
        EXPECT_TRUE(e.Message().contains(QStringLiteral("ingen mediaobjekter"))) << e.what();
    }
    // the photographer alone is still kept on such photographs
    const int person = Admin(QStringLiteral("SELECT min(person_id) FROM qiv_felles.person")).toInt();
    skriv.MaybeUpdateFotografOgDato(101, kort, person, QVariant());
    EXPECT_EQ(viewer->SelectInteger(QStringLiteral("select fotoliste_les.fotograf_id(101, %1)").arg(kort), -1), person);
    viewer->Rollback();

    const TFotolisteArk ark({
        {QStringLiteral("Filnavn"), QStringLiteral("Motiv"), QStringLiteral("Opptaksdato")},
        {QStringLiteral("uten_mediaobjekt.tif"), QStringLiteral("Motiv med dato"), QStringLiteral("01.06.1950")},
    });
    TImport import(ark, viewer);
    TFotolisteImportKjoring& kjoring = import.Kjoring;
    Kjor(kjoring);
    EXPECT_EQ(kjoring.Endret(), 0);
    EXPECT_EQ(kjoring.Problemer(), 1);
    ASSERT_EQ(kjoring.Meldinger().size(), 1);
    // the list is read by the user: the server's words without its code
    EXPECT_EQ(kjoring.Meldinger().first(), QStringLiteral("Problem: Filnavn uten_mediaobjekt.tif - Fotografiene på "
                                                          "fotokortet har ingen mediaobjekter, så opptaksdatoen kan "
                                                          "ikke lagres"));
    EXPECT_TRUE(viewer->SelectString(QStringLiteral("select motivbeskrivelse from foto_solgran.fotoark where fotoark_id = %1").arg(kort), QString())
                    .isEmpty());
    viewer->Rollback();
}

// A list written back as the list shows it changes nothing: the one date the list shows of a card
// whose digital copy has no recording date (while the analog photograph has one) is not copied to
// the copy, nor is the photographer shown copied to a photograph of the card that names none. Only
// the cell the user changed is stored.
TEST_F(FotolisteDbTest, AListGivenBackAsItShowsChangesOnlyWhatTheUserChanged)
{
    // Card 9 gets a second photograph, which names no photographer.
    const int enhet = Admin(QStringLiteral("SELECT nextval('qiv_felles.mediagruppe_enhet_seq')")).toInt();
    KolvaneTest::AdminExec(QStringLiteral("INSERT INTO qiv_felles.mediagruppe_enhet (mediagruppe_enhets_id, tittel) VALUES (%1, 'Uten fotograf')").arg(enhet));
    KolvaneTest::AdminExec(QStringLiteral("INSERT INTO qiv_felles.mediagruppe_eksterntobjekt (mediagruppe_enhets_id, tabell_id_beskrivelse, "
                                          "rad_id_beskrivelse, relasjon_id) VALUES (%1, 101, 9, 1)").arg(enhet));
    const QString udaterte = QStringLiteral(
        "SELECT count(*) FROM qiv_felles.media_objekt m LEFT JOIN qiv_felles.opptak o ON o.opptaks_id = m.opptaks_id "
        "WHERE o.opptaksdato IS NULL AND m.mediagruppe_enhets_id IN (SELECT fotoliste_les.enheter(101, k) FROM generate_series(6, 12) k)");
    const QString fotografer = QStringLiteral(
        "SELECT count(*) FROM qiv_felles.mediagruppe_person WHERE personrolle_id = 1 AND mediagruppe_enhets_id IN "
        "(SELECT fotoliste_les.enheter(101, k) FROM generate_series(6, 12) k)");
    const QString foer = Admin(udaterte), fotograferFoer = Admin(fotografer);
    ASSERT_GT(foer.toInt(), 0);
    ASSERT_NE(Admin(QStringLiteral("SELECT fotoliste_les.fotograferingsdato(101, 6)")), QString());

    // The cards 6 to 12 as the list shows them, in the columns of a list saved as a workbook.
    QList<QStringList> rader{{QStringLiteral("Filnavn"), QStringLiteral("Motiv"), QStringLiteral("Strukturnr/Objektnr"),
                              QStringLiteral("Sett mot"), QStringLiteral("Rute"), QStringLiteral("LokalitetsID"),
                              QStringLiteral("Fotograf"), QStringLiteral("Opptaksdato")}};
    for (int k = 6; k <= 12; ++k) {
        QStringList rad;
        for (const char* kolonne : {"filnavn", "motivbeskrivelse", "strukturnr", "retning_sett_mot", "rute", "lokalitetsid"})
            rad << Admin(QStringLiteral("SELECT %1 FROM foto_solgran.fotoark WHERE fotoark_id = %2").arg(QLatin1String(kolonne)).arg(k));
        rad << Admin(QStringLiteral("SELECT navn FROM qiv_felles.person WHERE person_id = fotoliste_les.fotograf_id(101, %1)").arg(k))
            << Admin(QStringLiteral("SELECT to_char(fotoliste_les.fotograferingsdato(101, %1), 'DD.MM.YYYY')").arg(k));
        rader << rad;
    }
    ASSERT_FALSE(rader[4][6].isEmpty()); // card 9's photographer
    const QivRef<IQivDBServices> viewer = NewViewerServices();
    {
        const TFotolisteArk ark(rader);
        TImport import(ark, viewer);
        Kjor(import.Kjoring);
        EXPECT_EQ(import.Kjoring.Endret(), 0);
        EXPECT_EQ(import.Kjoring.Hint(), 0);
        EXPECT_EQ(import.Kjoring.Problemer(), 0) << import.Kjoring.Meldinger().join(u'|').toStdString();
        EXPECT_EQ(viewer->SelectString(udaterte, QString()), foer);
        EXPECT_EQ(viewer->SelectString(fotografer, QString()), fotograferFoer);
        viewer->Rollback();
    }

    // One motif changed: that card alone (a hint as well, as it had another).
    rader[2][1] = QStringLiteral("Endret motiv");
    const TFotolisteArk endret(rader);
    TImport import(endret, viewer);
    Kjor(import.Kjoring);
    EXPECT_EQ(import.Kjoring.Endret(), 1);
    EXPECT_EQ(import.Kjoring.Problemer(), 0);
    EXPECT_EQ(viewer->SelectString(QStringLiteral("select motivbeskrivelse from foto_solgran.fotoark where fotoark_id = 7"), QString()),
              QStringLiteral("Endret motiv"));
    EXPECT_EQ(viewer->SelectString(udaterte, QString()), foer);
    viewer->Rollback();
    KolvaneTest::AdminExec(QStringLiteral("DELETE FROM qiv_felles.mediagruppe_eksterntobjekt WHERE mediagruppe_enhets_id = %1").arg(enhet));
}

// A card another session holds never stops the import: the row is a problem that names the card
// and who holds it (another user, or the user himself in another window), and the run goes on. A
// row whose cells match its card writes nothing, so a held card is no problem for it. A stop ends
// the run before the next row, and the end says how many rows were never tried.
TEST_F(FotolisteDbTest, ACardHeldElsewhereIsNamedAndTheImportGoesOn)
{
    const int kort = TreKort(QStringLiteral("holdt_"));
    const int fjerde = kort + 3;
    Toem(fjerde);
    KolvaneTest::AdminExec(QStringLiteral("UPDATE foto_solgran.fotoark SET filnavn = 'holdt_' || fotoark_id, motivbeskrivelse = 'Som før' "
                                          "WHERE fotoark_id = %1").arg(fjerde));
    const auto navn = [](int AKort) { return QStringLiteral("holdt_%1").arg(AKort); };
    // Another window of the same user edits the second card and has not saved; another user holds
    // the third and the fourth.
    KolvaneTest::UserConn vindu("KOLVANE"), annen("KOLVANE_ADMIN");
    vindu.Value(QStringLiteral("BEGIN"));
    vindu.Value(QStringLiteral("UPDATE foto_solgran.fotoark SET motivbeskrivelse = 'Ulagret' WHERE fotoark_id = %1").arg(kort + 1));
    annen.Value(QStringLiteral("BEGIN"));
    annen.Value(QStringLiteral("SELECT count(*) FROM (SELECT 1 FROM foto_solgran.fotoark WHERE fotoark_id IN (%1, %2) FOR UPDATE) x")
                    .arg(kort + 2)
                    .arg(fjerde));
    const auto slipp = [&] {
        vindu.Value(QStringLiteral("ROLLBACK"));
        annen.Value(QStringLiteral("ROLLBACK"));
    };
    const TFotolisteArk ark({{QStringLiteral("Filnavn"), QStringLiteral("Motiv")},
                             {navn(kort), QStringLiteral("Ny A")},
                             {navn(kort + 1), QStringLiteral("Ny B")},
                             {navn(kort + 2), QStringLiteral("Ny C")},
                             {navn(fjerde), QStringLiteral("Som før")}});
    const QivRef<IQivDBServices> viewer = NewViewerServices();
    {
        TImport import(ark, viewer);
        EXPECT_EQ(Kjor(import.Kjoring, -1, slipp), (QList<int>{1, 2, 3, 4}));
        EXPECT_FALSE(import.Kjoring.Stoppet());
        EXPECT_EQ(import.Kjoring.IkkeForsoekt(), 0);
        EXPECT_EQ(import.Kjoring.Endret(), 1);
        EXPECT_EQ(import.Kjoring.Problemer(), 2);
        EXPECT_EQ(import.Kjoring.Meldinger(),
                  (QStringList{QStringLiteral("Problem: Filnavn %1 - Fotokort %2 er i bruk i et annet av vinduene dine, og ble ikke endret")
                                   .arg(navn(kort + 1))
                                   .arg(kort + 1),
                               QStringLiteral("Problem: Filnavn %1 - Fotokort %2 er i bruk av KOLVANE_ADMIN, og ble ikke endret")
                                   .arg(navn(kort + 2))
                                   .arg(kort + 2)}));
        EXPECT_EQ(viewer->SelectString(QStringLiteral("select motivbeskrivelse from foto_solgran.fotoark where fotoark_id = %1").arg(kort),
                                       QString()),
                  QStringLiteral("Ny A"));
        viewer->Rollback();
    }
    {
        // Stopped after the first row: the held rows are never reached, and the end says so.
        TImport import(ark, viewer);
        EXPECT_EQ(Kjor(import.Kjoring, 1, slipp), (QList<int>{1}));
        EXPECT_TRUE(import.Kjoring.Stoppet());
        EXPECT_EQ(import.Kjoring.IkkeForsoekt(), 3);
        EXPECT_EQ(import.Kjoring.Meldinger(), QStringList{QStringLiteral("Importen ble stoppet: 3 av 4 rader ble ikke forsøkt.")});
        viewer->Rollback();
    }
    // The other window's edit is still its own.
    EXPECT_EQ(vindu.Value(QStringLiteral("SELECT motivbeskrivelse FROM foto_solgran.fotoark WHERE fotoark_id = %1").arg(kort + 1)),
              QByteArray("Ulagret"));
    slipp();
}

// A workbook carries what its rows held when they were exported: a cell changes its card only where
// the user changed it since, and a value the card got after the export (a saved edit, an earlier
// import) is kept, the card named as a problem. The user's own changes over values he saw are no
// hints.
TEST_F(FotolisteDbTest, AnOlderWorkbookNeverSetsBackALaterEdit)
{
    const int kort = TreKort(QStringLiteral("eldre_"));
    const int fjerde = kort + 3;
    Toem(fjerde);
    KolvaneTest::AdminExec(QStringLiteral("UPDATE foto_solgran.fotoark SET filnavn = 'eldre_' || fotoark_id WHERE fotoark_id = %1").arg(fjerde));
    const auto navn = [](int AKort) { return QStringLiteral("eldre_%1").arg(AKort); };
    for (int k = kort; k <= fjerde; ++k)
        KolvaneTest::AdminExec(QStringLiteral("UPDATE foto_solgran.fotoark SET motivbeskrivelse = 'Motiv %1', strukturnr = 'S-%1' "
                                              "WHERE fotoark_id = %1").arg(k));
    const QStringList overskrift{QStringLiteral("Filnavn"), QStringLiteral("Motiv"), QStringLiteral("Strukturnr/Objektnr")};
    QList<QStringList> eksportert{overskrift};
    for (int k = kort; k <= fjerde; ++k)
        eksportert << QStringList{navn(k), QStringLiteral("Motiv %1").arg(k), QStringLiteral("S-%1").arg(k)};
    // Saved after the export: the second card's motif, the third card's and the fourth card's
    // structure number.
    KolvaneTest::AdminExec(QStringLiteral("UPDATE foto_solgran.fotoark SET motivbeskrivelse = 'Lagret etterpå' WHERE fotoark_id = %1").arg(kort + 1));
    KolvaneTest::AdminExec(QStringLiteral("UPDATE foto_solgran.fotoark SET strukturnr = 'S-etterpå' WHERE fotoark_id IN (%1, %2)")
                               .arg(kort + 2)
                               .arg(fjerde));
    // The user changed the first card's motif, left the second as exported, changed the third
    // card's structure number over the later one, and the fourth card's motif.
    QList<QStringList> rader = eksportert;
    rader[1][1] = QStringLiteral("Brukerens motiv");
    rader[3][2] = QStringLiteral("S-brukeren");
    rader[4][1] = QStringLiteral("Fjerde motiv");
    TFotolisteArk ark(rader);
    ark.SettEksportert(eksportert);
    const QivRef<IQivDBServices> viewer = NewViewerServices();
    TImport import(ark, viewer);
    Kjor(import.Kjoring);
    const auto kortet = [&](int AKort) {
        return viewer->SelectString(
            QStringLiteral("select motivbeskrivelse || '|' || strukturnr from foto_solgran.fotoark where fotoark_id = %1").arg(AKort), QString());
    };
    EXPECT_EQ(kortet(kort), QStringLiteral("Brukerens motiv|S-%1").arg(kort));
    EXPECT_EQ(kortet(kort + 1), QStringLiteral("Lagret etterpå|S-%1").arg(kort + 1));
    EXPECT_EQ(kortet(kort + 2), QStringLiteral("Motiv %1|S-etterpå").arg(kort + 2));
    EXPECT_EQ(kortet(fjerde), QStringLiteral("Fjerde motiv|S-etterpå"));
    EXPECT_EQ(import.Kjoring.Endret(), 2);
    EXPECT_EQ(import.Kjoring.Hint(), 0);
    EXPECT_EQ(import.Kjoring.Problemer(), 3);
    const QString endret = QStringLiteral(" - Fotokortet er endret etter at lista ble eksportert, og kortets verdier er beholdt");
    EXPECT_EQ(import.Kjoring.Meldinger(), (QStringList{QStringLiteral("Problem: Filnavn ") + navn(kort + 1) + endret,
                                                       QStringLiteral("Problem: Filnavn ") + navn(kort + 2) + endret,
                                                       QStringLiteral("Problem: Filnavn ") + navn(fjerde) + endret}));
    viewer->Rollback();
}
