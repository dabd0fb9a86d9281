// The wrapper of the archive's package: the blocks it writes (the package named without a schema,
// a single parameter on the call line, booleans through diutil), and every routine the program
// calls run against the real package in one transaction: keys read back, empty texts as null,
// the server's errors passed on.
#include "ToparkTestSupport.h"

#include "platform/oracle/OracleError.h"

#include <QDateTime>
#include <gtest/gtest.h>

using namespace ToparkTest;

namespace {

// Joins the expected lines with a newline between them and none after the last. The comparisons
// take in the whole block, so a trailing newline or a changed indent in BlockText() fails the
// test.
QString Block(std::initializer_list<const char*> ALines)
{
    QStringList lines;
    for (const char* l : ALines)
        lines << QString::fromUtf8(l);
    return lines.join(u'\n');
}

// Looks a routine up by the wrapper's method name, such as "RemoveSakIDokument", and not by the
// package's own name. Only the block's text is built here, so the test needs no connection to a
// server.
QString BlockOf(const char* AMethod)
{
    return TTopark::Routines().Routine(QString::fromLatin1(AMethod)).BlockText();
}

} // namespace

TEST(ToparkPackage, BlocksNameThePackageWithoutSchema)
{
    // A procedure with one parameter keeps it on the call line. The value is passed by name to a
    // bind variable of the same name, so the order of the parameters in the package does not
    // matter to the block.
    EXPECT_EQ(BlockOf("RemoveSakIDokument"),
              Block({"begin", "  \"TOPARK\".\"REMOVE_SAK_I_DOKUMENT\"(V_SAK_I_DOKUMENT_ID => :V_SAK_I_DOKUMENT_ID);", "end;"}));
    // A function that returns a number needs no declaration: the result goes straight into the
    // bind :function_result.
    EXPECT_EQ(BlockOf("BeregnAntallSider"),
              Block({"begin", "  :function_result := \"TOPARK\".\"BEREGN_ANTALL_SIDER\"(V_DOKNR => :V_DOKNR);", "end;"}));
    // A PL/SQL boolean is kept in a local variable first, then handed out as an integer through
    // sys.diutil. The routine has no parameters, so the call has no parentheses either.
    EXPECT_EQ(BlockOf("GetHarSkrivetilgang"),
              Block({"declare", "  function_result boolean;", "begin",
                     "  function_result := \"TOPARK\".\"GET_HAR_SKRIVETILGANG\";",
                     "  :function_result := sys.diutil.bool_to_int(function_result);", "end;"}));
    // From several parameters on, each one stands on a line of its own with four spaces before it,
    // and the closing parenthesis follows the last one directly.
    EXPECT_EQ(BlockOf("UpdateAvsender"),
              Block({"begin", "  \"TOPARK\".\"UPDATE_AVSENDER\"(", "    V_JURIDISK_PERSON_ID => :V_JURIDISK_PERSON_ID,",
                     "    V_LOGISK_DOKUMENT => :V_LOGISK_DOKUMENT,",
                     "    V_NEW_JURIDISK_PERSON_ID => :V_NEW_JURIDISK_PERSON_ID);", "end;"}));
    // The logical document's nineteen values, the last under the package's short name.
    const TOracleRoutine& logisk = TTopark::Routines().Routine(QStringLiteral("NewLogiskDokument"));
    // ASSERT stops the test here on a wrong count, because first() and last() below must not be
    // called on an empty list.
    ASSERT_EQ(logisk.Params().size(), 19);
    EXPECT_EQ(logisk.Params().first().Direction, TOracleParamDirection::InOut);
    EXPECT_EQ(logisk.Params().last().Name, QStringLiteral("V_AVSENDERMOTTAK_ER_AVSKJERMET"));
    // The same leading parameter is InOut when the document is created, since the archive gives
    // the id back, and In when it is updated, since the caller must already have the id.
    EXPECT_EQ(TTopark::Routines().Routine(QStringLiteral("UpdateLogiskDokument")).Params().first().Direction,
              TOracleParamDirection::In);
    // The 40 routines the program calls, each under the routine's name.
    const QStringList methods = TTopark::Routines().Methods();
    // The number is fixed, so a routine added to or removed from the wrapper means a change here
    // too.
    EXPECT_EQ(methods.size(), 40);
    for (const QString& m : methods) {
        QString expected;
        for (const QChar c : m) {
            if (c.isUpper() && !expected.isEmpty())
                expected += u'_';
            expected += c.toUpper();
        }
        const QString routine = TTopark::Routines().Routine(m).Name();
        // A few routines' names are shortened in the package.
        if (routine != expected) {
            // A routine whose name does not follow from its method's by the rule above has to be
            // in this list, or the test fails and shows both names.
            EXPECT_TRUE(QStringList({QStringLiteral("KANSKJEAVSKJERMDOKUMENT"), QStringLiteral("NEW_ARKIVTYPE_I_SAK_I_DOKUMENT"),
                                     QStringLiteral("REMOVE_ARKIVTYPE_SAK_DOKUMENT"), QStringLiteral("REMOVE_DOKUMENTKOPIER_FOR_DOK"),
                                     QStringLiteral("REMOVE_FYSISK_DOKUMENT_C"), QStringLiteral("REMOVE_LOGISK_DOKUMENT_C"),
                                     QStringLiteral("UPDATE_ARKIVTYPE_SAK_DOKUMENT"), QStringLiteral("NEW_JOURNALNR_FOR_DOKUMENT"),
                                     QStringLiteral("UPDATE_JOURNALNR_FOR_DOKUMENT"), QStringLiteral("REMOVE_JOURNALNR_FOR_DOK")})
                            .contains(routine))
                << m.toStdString() << " calls " << routine.toStdString();
        }
    }
}

// Both tests work in a transaction that is left uncommitted. TearDown() rolls it back, and
// GoogleTest also calls it when an ASSERT has ended a test early, so half-made rows do not stay
// behind.
class ToparkPackageDb : public ::testing::Test {
protected:
    void SetUp() override
    {
        services = Services();
        // The wrapper works on the services' connection, which is why Select() can read the rows
        // its routines have written but not committed.
        services->AssignConnectionTo(&pakke);
    }
    void TearDown() override { services->Rollback(); }
    QString Select(const QString& ASql) { return services->SelectString(ASql, QStringLiteral("<ingen>")); }
    QivRef<TQIVDOADBServices> services;
    TTopark pakke;
};

TEST_F(ToparkPackageDb, EveryRoutineRunsAgainstTheArchive)
{
    EXPECT_EQ(pakke.GetHarSkrivetilgang(), QVariant(true));

    // A document in a folder, its pages, its logical document and everything hanging on that.
    pakke.NewFysiskDokument(99001, 2, 101, 1, QStringLiteral(""), QDateTime(QDate(1962, 5, 3), QTime()), 1, 2, QStringLiteral("0"));
    // The coalesce would show a stored null as the text 'null', so the answer 0 means that the
    // column's default was used.
    EXPECT_EQ(Select(QStringLiteral("select coalesce(registrert, 'null') from topark.fysisk_dokument where doknr = 99001")),
              QStringLiteral("0")) << "an empty text reaches the archive as null (and takes its default)";
    // There are no rows in dokumentside yet, so the 2 comes from the count given when the document
    // was made. The update below clears that count, and the answer becomes null.
    EXPECT_EQ(pakke.BeregnAntallSider(99001).toInt(), 2);
    pakke.UpdateFysiskDokument(99001, QVariant(), 101, 1, QStringLiteral("1"), QVariant(), 1, 2, QStringLiteral("0"));
    EXPECT_TRUE(pakke.BeregnAntallSider(99001).isNull()) << "no pages and no count";
    pakke.MoveFysiskDokument(99001, 102);
    EXPECT_EQ(Select(QStringLiteral("select id_mappe from topark.fysisk_dokument where doknr = 99001")), QStringLiteral("102"));

    QVariant logisk; // the archive gives the id
    // One value for each parameter after the id, which is passed apart: index 17 here is therefore
    // the routine's nineteenth parameter. Positions left untouched hold invalid variants. The
    // indexes depend on the order of LogiskDokumentParams().
    QVariantList values(TTopark::LogiskDokumentParams().size());
    values[4] = 99001;                // V_FYSISK_DOKUMENT_NR
    values[10] = QStringLiteral("");  // V_MERKNAD
    values[17] = QStringLiteral("1"); // V_AVSENDERMOTTAK_ER_AVSKJERMET
    pakke.NewLogiskDokument(logisk, values);
    // The id is pasted into queries and given to most calls below, so the test cannot go on
    // without it.
    ASSERT_FALSE(logisk.isNull());
    EXPECT_EQ(Select(QStringLiteral("select coalesce(merknad, 'null') from topark.logisk_dokument where id = ") + logisk.toString()),
              QStringLiteral("null"));
    values[10] = QStringLiteral("Brev om tak");
    pakke.UpdateLogiskDokument(logisk, values);
    pakke.Kanskjeavskjermdokument(99001);
    EXPECT_EQ(Select(QStringLiteral("select dokumentet_er_avskjermet from topark.fysisk_dokument where doknr = 99001")),
              QStringLiteral("1"));
    // This second logical document is not removed by its own id. It is still there when the
    // physical document is removed at the end, where the count of logical documents must be 0.
    pakke.NewEmptyLogiskDokument(99001);

    QVariant person; // a new legal person: the id comes back
    // One empty text and one null text are sent, and the two columns read below must both be null.
    pakke.NewJuridiskPerson(person, QStringLiteral(""), QString(), QStringLiteral("Kari Nordmann"), QStringLiteral("Lærer"));
    ASSERT_FALSE(person.isNull());
    EXPECT_EQ(Select(QStringLiteral("select coalesce(adresse, 'null') || coalesce(er_institutt, 'null') from topark.juridisk_person where id = ") +
                     person.toString()),
              QStringLiteral("nullnull"));
    // In/out parameters may be written back to, so the calls get copies and logisk itself keeps
    // its id for the rest of the test.
    QVariant avsenderPerson = 1, avsenderDok = logisk, mottakerPerson = 2, mottakerDok = logisk;
    pakke.NewAvsender(avsenderPerson, avsenderDok);
    EXPECT_EQ(avsenderPerson.toInt(), 1) << "an in/out value the archive keeps comes back as given";
    // The update changes part of the row's key: the sender is now person and no longer 1. The
    // removals further down must name the new keys, here person, 3 for the recipient and 1962/0043
    // for the journal number.
    pakke.UpdateAvsender(1, logisk, person);
    pakke.NewMottaker(mottakerPerson, mottakerDok);
    pakke.UpdateMottaker(2, logisk, 3);
    pakke.NewJournalnrForDokument(logisk, QStringLiteral("1962/0042"));
    pakke.UpdateJournalnrForDokument(logisk, QStringLiteral("1962/0042"), QStringLiteral("1962/0043"));

    QVariant sak;
    pakke.NewSak(sak, QVariant());
    ASSERT_FALSE(sak.isNull());
    QVariant sakIDok;
    pakke.NewSakIDokument(sakIDok, 2, logisk, sak);
    ASSERT_FALSE(sakIDok.isNull()) << "the link's id comes back";
    pakke.UpdateSakIDokument(sakIDok, 3, logisk, sak);
    QVariant temaSak = sakIDok;
    pakke.NewTemaForSakIDokument(QStringLiteral("Tak"), temaSak);
    pakke.UpdateTemaForSakIDokument(QStringLiteral("Tak"), sakIDok, QStringLiteral("Tak og takrenner"));
    QVariant sted = 7, stedSak = sakIDok;
    pakke.NewStedForSakIDokument(sted, stedSak);
    pakke.UpdateStedForSakIDokument(7, sakIDok, 8);
    pakke.NewMappeForSakIDokument(103, sakIDok);
    pakke.UpdateMappeForSakIDok(103, sakIDok, 104);
    pakke.NewArkivtypeISakIDokument(1, sakIDok, 2);
    pakke.UpdateArkivtypeSakDokument(1, sakIDok, 5);
    // One query checks four updates. The inner joins give a row only if the theme, place, folder
    // and archive type all hold their new values for this link, so a single update that missed its
    // row makes the count 0.
    EXPECT_EQ(Select(QStringLiteral("select count(*) from topark.tema_for_sak_i_dokument t join topark.sted_for_sak_i_dokument s using (sak_i_dokument_id) "
                                    "join topark.mappe_for_sak_i_dokument m using (sak_i_dokument_id) join topark.arkivtype_i_sak_i_dokument a using (sak_i_dokument_id) "
                                    "where sak_i_dokument_id = ") + sakIDok.toString() +
                     QStringLiteral(" and t.beskrivelse = 'Tak og takrenner' and s.id_sted = 8 and m.id_mappe = 104 and a.antall = 5")),
              QStringLiteral("1"));

    // The removals go from the rows that refer to the link, to the link itself, and then on to the
    // logical document. They use the updated keys, folder 104 and place 8.
    pakke.RemoveArkivtypeSakDokument(1, sakIDok);
    pakke.RemoveMappeForSakIDok(104, sakIDok);
    pakke.RemoveStedForSakIDokument(8, sakIDok);
    pakke.RemoveTemaForSakIDokument(sakIDok, QStringLiteral("Tak og takrenner"));
    pakke.RemoveSakIDokument(sakIDok);
    pakke.RemoveJournalnrForDok(logisk, QStringLiteral("1962/0043"));
    pakke.RemoveMottaker(3, logisk);
    pakke.RemoveAvsender(person, logisk);
    pakke.RemoveLogiskDokumentC(logisk);

    // Pages: numbered, one removed, all removed; then the document with the rest.
    services->ExecSQL(QStringLiteral("insert into topark.dokumentside (doknr, sidenummer, mediagruppe_enhets_id, mediafil_id) "
                                     "values (99001, 1, 501, 601), (99001, 2, 502, 602)"));
    pakke.SetSidenummer(602, 3);
    // The document's own count was cleared earlier, so this 2 comes from the page rows. The pages
    // are now numbered 1 and 3, which shows that rows are counted and the highest number is not
    // used.
    EXPECT_EQ(pakke.BeregnAntallSider(99001).toInt(), 2);
    // A page is removed by its mediagruppe_enhets_id, here 501, whereas SetSidenummer() above
    // finds its page by the mediafil_id, 602.
    pakke.RemoveDokumentSide(99001, 501);
    EXPECT_EQ(pakke.BeregnAntallSider(99001).toInt(), 1);
    pakke.RemoveDokumentkopierForDok(99001);
    pakke.RemoveFysiskDokumentC(99001);
    EXPECT_EQ(Select(QStringLiteral("select count(*) from topark.logisk_dokument where fysisk_dokument_nr = 99001")),
              QStringLiteral("0"));
    EXPECT_EQ(Stored(QStringLiteral("select count(*) from topark.sak where id = ") + sak.toString()), QStringLiteral("0"))
        << "nothing is committed";
}

TEST_F(ToparkPackageDb, ServerErrorsPassUnchanged)
{
    // The error is caught by hand because both its code and its text are checked. FAIL() leaves
    // the test at once, and TearDown() still rolls back.
    try {
        pakke.UpdateAvsender(1, 999999, 2);
        FAIL() << "a sender that does not exist";
    } catch (const EOracleError& e) {
        // The code comes without Oracle's minus sign: ORA-20701, in the range kept for errors an
        // application raises itself, is 20701 here.
        EXPECT_EQ(e.ErrorCode(), 20701);
        EXPECT_TRUE(e.Message().contains(QStringLiteral("finnes ikke"))) << e.Message().toStdString();
    }
    // Clears whatever the failed call may have left, so that the calls below start in a new
    // transaction.
    services->Rollback();
    // A journal number holding an apostrophe is a value like any other.
    pakke.NewJournalnrForDokument(3, QStringLiteral("O'Hara/12"));
    pakke.RemoveJournalnrForDok(3, QStringLiteral("O'Hara/12"));
}
