// The wrappers of the media packages: the block each routine renders, in the layout of the media
// wrappers, for every routine the program calls; out arguments and the holders.
#include "basis/QIV_DOABasis.h"
#include "media/QIV_OraclePackage_MediaBase.h"
#include "media/QIV_OraclePackage_MediaServer.h"
#include "media/QIV_OraclePackage_MediaServerLes.h"
#include "media/QIV_PackageHolder.h"
#include "platform/oracle/OracleSession.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <set>

namespace {

// Turns the wrapper name written in a table row into that class's routine table, so one loop can
// check three unrelated classes. The result is a reference to what the static Routines() hands
// out, so no wrapper object and no session are needed to read it.
const TQivPackageRoutines& RoutinesOf(const std::string& AClass)
{
    // The comparison is exact and case-sensitive, and the names must match the strings in kBlocks
    // and in the wrapper list of the completeness check.
    if (AClass == "TMediaServer")
        return TMediaServer::Routines();
    if (AClass == "TMediaServerLes")
        return TMediaServerLes::Routines();
    // The fallback takes any other name, not just "TMediaBase". A fourth wrapper class needs its
    // own branch above, otherwise its rows would be looked up among the TMediaBase routines.
    return TMediaBase::Routines();
}

// One expected rendering, matched to a routine by wrapper and method. The rows show how a block's
// shape follows from the signature: a function assigns to :function_result and a procedure does
// not; two or more arguments go on a line each, indented by four spaces; a single argument stays
// on the call line; with none the parentheses are left out, as in BildeopplastFormatRaw.
struct Block {
    // Class name as RoutinesOf knows it; also the key under which the test counts the row as
    // covered.
    const char* wrapper;
    // The wrapper's method name, not the database name: GetDestPath here stands for GET_DEST_PATH
    // in the block. It has to equal an entry of Methods() for the row to count in the completeness
    // check.
    const char* method;
    // The PL/SQL text, one entry per line, without line ends but with the leading spaces, which
    // are compared too. PL/SQL booleans and records go through a local variable in a declare
    // section: GetMediafilFilnavn fills I_REKURSIVT from its bind with int_to_bool, then passes
    // the local, hence no colon on the right of that argument. The list does not own its strings;
    // the arrays behind it last because kBlocks has static storage, so a Block built inside a
    // function must not outlive it.
    std::initializer_list<const char*> lines;
};

// Every routine, as the package expects its call.
const Block kBlocks[] = {
        {"TMediaServer", "GetDestPath", {"begin", "  :function_result := \"QIV_FELLES\".\"MEDIA_SERVER\".\"GET_DEST_PATH\"(", "    FORMAT_ID => :FORMAT_ID,", "    TABELL_ID => :TABELL_ID);", "end;"}},
        {"TMediaServer", "LoadImageTilMediakort", {"begin", "  :function_result := \"QIV_FELLES\".\"MEDIA_SERVER\".\"LOAD_IMAGE_TIL_MEDIAKORT\"(", "    V_TMP_LOCATION => :V_TMP_LOCATION,", "    V_MEDIAKORT_TABELL_ID => :V_MEDIAKORT_TABELL_ID,", "    V_MEDIAKORT_ID => :V_MEDIAKORT_ID,", "    V_RELASJON_ID => :V_RELASJON_ID,", "    V_PROSESS_STRING => :V_PROSESS_STRING,", "    V_ORIG_FILENAME => :V_ORIG_FILENAME,", "    V_MEDIAFIL_ID => :V_MEDIAFIL_ID);", "end;"}},
        {"TMediaServer", "LoadImageTilNyttMediakort", {"begin", "  :function_result := \"QIV_FELLES\".\"MEDIA_SERVER\".\"LOAD_IMAGE_TIL_NYTT_MEDIAKORT\"(", "    V_TMP_LOCATION => :V_TMP_LOCATION,", "    V_MEDIAKORT_TABELL_ID => :V_MEDIAKORT_TABELL_ID,", "    V_INIT_MEDIAKORT => :V_INIT_MEDIAKORT,", "    V_RELASJON_ID => :V_RELASJON_ID,", "    V_PROSESS_STRING => :V_PROSESS_STRING,", "    V_ORIG_FILENAME => :V_ORIG_FILENAME,", "    V_MEDIAKORT_ID => :V_MEDIAKORT_ID,", "    V_MEDIAFIL_ID => :V_MEDIAFIL_ID);", "end;"}},
        {"TMediaServer", "LoadImageTilSamlingsobjekt", {"begin", "  :function_result := \"QIV_FELLES\".\"MEDIA_SERVER\".\"LOAD_IMAGE_TIL_SAMLINGSOBJEKT\"(", "    V_TMP_LOCATION => :V_TMP_LOCATION,", "    V_MEDIAKORT_TABELL_ID => :V_MEDIAKORT_TABELL_ID,", "    V_SAMLINGSOBJEKT_TABELL_ID => :V_SAMLINGSOBJEKT_TABELL_ID,", "    V_SAMLINGSOBJEKT_ID => :V_SAMLINGSOBJEKT_ID,", "    V_INIT_MEDIAKORT => :V_INIT_MEDIAKORT,", "    V_RELASJON_MEDIAKORT_ID => :V_RELASJON_MEDIAKORT_ID,", "    V_RELASJON_SAMLINGSOBJEKT_ID => :V_RELASJON_SAMLINGSOBJEKT_ID,", "    V_PROSESS_STRING => :V_PROSESS_STRING,", "    V_ORIG_FILENAME => :V_ORIG_FILENAME,", "    V_MEDIAKORT_ID => :V_MEDIAKORT_ID,", "    V_MEDIAFIL_ID => :V_MEDIAFIL_ID);", "end;"}},
        {"TMediaServer", "LoadDokTilMediakort", {"begin", "  :function_result := \"QIV_FELLES\".\"MEDIA_SERVER\".\"LOAD_DOK_TIL_MEDIAKORT\"(", "    V_TMP_LOCATION => :V_TMP_LOCATION,", "    V_MEDIAKORT_TABELL_ID => :V_MEDIAKORT_TABELL_ID,", "    V_MEDIAKORT_ID => :V_MEDIAKORT_ID,", "    V_RELASJON_ID => :V_RELASJON_ID,", "    V_PROSESS_STRING => :V_PROSESS_STRING,", "    V_ORIG_FILENAME => :V_ORIG_FILENAME,", "    V_MEDIAFIL_ID => :V_MEDIAFIL_ID);", "end;"}},
        {"TMediaServer", "LoadDokTilNyttMediakort", {"begin", "  :function_result := \"QIV_FELLES\".\"MEDIA_SERVER\".\"LOAD_DOK_TIL_NYTT_MEDIAKORT\"(", "    V_TMP_LOCATION => :V_TMP_LOCATION,", "    V_MEDIAKORT_TABELL_ID => :V_MEDIAKORT_TABELL_ID,", "    V_INIT_MEDIAKORT => :V_INIT_MEDIAKORT,", "    V_RELASJON_ID => :V_RELASJON_ID,", "    V_PROSESS_STRING => :V_PROSESS_STRING,", "    V_ORIG_FILENAME => :V_ORIG_FILENAME,", "    V_MEDIAKORT_ID => :V_MEDIAKORT_ID,", "    V_MEDIAFIL_ID => :V_MEDIAFIL_ID);", "end;"}},
        {"TMediaServer", "LoadDokTilSamlingsobjekt", {"begin", "  :function_result := \"QIV_FELLES\".\"MEDIA_SERVER\".\"LOAD_DOK_TIL_SAMLINGSOBJEKT\"(", "    V_TMP_LOCATION => :V_TMP_LOCATION,", "    V_MEDIAKORT_TABELL_ID => :V_MEDIAKORT_TABELL_ID,", "    V_SAMLINGSOBJEKT_TABELL_ID => :V_SAMLINGSOBJEKT_TABELL_ID,", "    V_SAMLINGSOBJEKT_ID => :V_SAMLINGSOBJEKT_ID,", "    V_INIT_MEDIAKORT => :V_INIT_MEDIAKORT,", "    V_RELASJON_MEDIAKORT_ID => :V_RELASJON_MEDIAKORT_ID,", "    V_RELASJON_SAMLINGSOBJEKT_ID => :V_RELASJON_SAMLINGSOBJEKT_ID,", "    V_PROSESS_STRING => :V_PROSESS_STRING,", "    V_ORIG_FILENAME => :V_ORIG_FILENAME,", "    V_MEDIAKORT_ID => :V_MEDIAKORT_ID,", "    V_MEDIAFIL_ID => :V_MEDIAFIL_ID);", "end;"}},
        {"TMediaServer", "OpprettNyttKort", {"begin", "  :function_result := \"QIV_FELLES\".\"MEDIA_SERVER\".\"OPPRETT_NYTT_KORT\"(", "    V_TABELL_ID => :V_TABELL_ID,", "    V_INIT_KORT => :V_INIT_KORT,", "    V_ORIG_FILENAME => :V_ORIG_FILENAME);", "end;"}},
        {"TMediaServer", "SettOpprinneligFilnavn", {"begin", "  \"QIV_FELLES\".\"MEDIA_SERVER\".\"SETT_OPPRINNELIG_FILNAVN\"(", "    I_MEDIAFIL_ID => :I_MEDIAFIL_ID,", "    I_OPPRINNELIG_FILNAVN => :I_OPPRINNELIG_FILNAVN);", "end;"}},
        {"TMediaServer", "WriteToFile", {"begin", "  \"QIV_FELLES\".\"MEDIA_SERVER\".\"WRITE_TO_FILE\"(", "    OBJECT => :OBJECT,", "    FILENAME => :FILENAME);", "end;"}},
        {"TMediaServer", "SettFrimerkebilde", {"begin", "  \"QIV_FELLES\".\"MEDIA_SERVER\".\"SETT_FRIMERKEBILDE\"(", "    I_MEDIAFIL_ID => :I_MEDIAFIL_ID,", "    I_FULLPATH => :I_FULLPATH);", "end;"}},
        {"TMediaServer", "LagreFrimerkebilde", {"begin", "  \"QIV_FELLES\".\"MEDIA_SERVER\".\"LAGRE_FRIMERKEBILDE\"(", "    I_MEDIAFIL_ID => :I_MEDIAFIL_ID,", "    I_TABELL_ID => :I_TABELL_ID,", "    I_JPEG => :I_JPEG);", "end;"}},
        {"TMediaServer", "SetFileAsMediasrc", {"begin", "  :function_result := \"QIV_FELLES\".\"MEDIA_SERVER\".\"SET_FILE_AS_MEDIASRC\"(", "    FULLPATH => :FULLPATH,", "    MEDIAOBJEKT_ID => :MEDIAOBJEKT_ID,", "    V_FORMAT_ID => :V_FORMAT_ID,", "    V_TABELL_ID => :V_TABELL_ID);", "end;"}},
        {"TMediaServer", "SetFileAsMediasrcMg", {"begin", "  :function_result := \"QIV_FELLES\".\"MEDIA_SERVER\".\"SET_FILE_AS_MEDIASRC_MG\"(", "    FULLPATH => :FULLPATH,", "    V_MEDIAGRUPPE_ID => :V_MEDIAGRUPPE_ID,", "    V_FORMAT_ID => :V_FORMAT_ID,", "    V_TABELL_ID => :V_TABELL_ID);", "end;"}},
        {"TMediaServer", "AddMediagruppeTilEobjekt", {"begin", "  \"QIV_FELLES\".\"MEDIA_SERVER\".\"ADD_MEDIAGRUPPE_TIL_EOBJEKT\"(", "    V_TABELL_ID => :V_TABELL_ID,", "    V_RAD_ID => :V_RAD_ID,", "    V_MEDIAGRUPPE_ENHETS_ID => :V_MEDIAGRUPPE_ENHETS_ID,", "    V_RELASJON => :V_RELASJON);", "end;"}},
        {"TMediaServer", "FjernMediagruppeFraEobjekt", {"begin", "  \"QIV_FELLES\".\"MEDIA_SERVER\".\"FJERN_MEDIAGRUPPE_FRA_EOBJEKT\"(", "    V_MEDIAGRUPPE_ENHETS_ID => :V_MEDIAGRUPPE_ENHETS_ID,", "    V_TABELL_ID => :V_TABELL_ID,", "    RAD_ID => :RAD_ID);", "end;"}},
        {"TMediaServer", "SlettMediagruppe", {"begin", "  \"QIV_FELLES\".\"MEDIA_SERVER\".\"SLETT_MEDIAGRUPPE\"(", "    V_MEDIAGRUPPE_ENHETS_ID => :V_MEDIAGRUPPE_ENHETS_ID,", "    V_TABELL_ID => :V_TABELL_ID,", "    RAD_ID => :RAD_ID);", "end;"}},
        {"TMediaServer", "SetDefMediagruppeEobjekt", {"begin", "  \"QIV_FELLES\".\"MEDIA_SERVER\".\"SET_DEF_MEDIAGRUPPE_EOBJEKT\"(", "    V_MEDIAGRUPPE_ENHETS_ID => :V_MEDIAGRUPPE_ENHETS_ID,", "    V_TABELL_ID => :V_TABELL_ID,", "    RAD_ID => :RAD_ID);", "end;"}},
        {"TMediaServerLes", "FinnEobjektMedFilnavn", {"begin", "  :function_result := \"QIV_FELLES\".\"MEDIA_SERVER_LES\".\"FINN_EOBJEKT_MED_FILNAVN\"(", "    V_TABELL_ID => :V_TABELL_ID,", "    V_FILNAVN => :V_FILNAVN,", "    V_ANTALL => :V_ANTALL);", "end;"}},
        {"TMediaServerLes", "MediagruppeForEobjekt", {"begin", "  :function_result := \"QIV_FELLES\".\"MEDIA_SERVER_LES\".\"MEDIAGRUPPE_FOR_EOBJEKT\"(", "    I_TABELL_ID => :I_TABELL_ID,", "    I_RAD_ID => :I_RAD_ID,", "    O_ANTALL => :O_ANTALL);", "end;"}},
        {"TMediaBase", "GetMediakortRelasjonsId", {"begin", "  :function_result := \"QIV_METADATA\".\"MEDIA_BASE\".\"GET_MEDIAKORT_RELASJONS_ID\"(V_TABLE_ID => :V_TABLE_ID);", "end;"}},
        {"TMediaBase", "GetPersonuniversformgruppe", {"begin", "  :function_result := \"QIV_METADATA\".\"MEDIA_BASE\".\"GET_PERSONUNIVERSFORMGRUPPE\"(V_MEDIAGRUPPE_ENHETS_ID => :V_MEDIAGRUPPE_ENHETS_ID);", "end;"}},
        {"TMediaBase", "GetRelasjontekst", {"begin", "  :function_result := \"QIV_METADATA\".\"MEDIA_BASE\".\"GET_RELASJONTEKST\"(V_REL_ID => :V_REL_ID);", "end;"}},
        {"TMediaBase", "GetTabelltekst", {"begin", "  :function_result := \"QIV_METADATA\".\"MEDIA_BASE\".\"GET_TABELLTEKST\"(V_TABELL_ID => :V_TABELL_ID);", "end;"}},
        {"TMediaServer", "MediakortErDokumentkort",
         {"declare", "  function_result boolean;", "begin",
          "  function_result := \"QIV_FELLES\".\"MEDIA_SERVER\".\"MEDIAKORT_ER_DOKUMENTKORT\"(I_MEDIAKORT_TABELL_ID => :I_MEDIAKORT_TABELL_ID);",
          "  :function_result := sys.diutil.bool_to_int(function_result);", "end;"}},
        {"TMediaServerLes", "BildeopplastFormatFremkalte",
         {"begin", "  :function_result := \"QIV_FELLES\".\"MEDIA_SERVER_LES\".\"BILDEOPPLAST_FORMAT_FREMKALTE\";", "end;"}},
        {"TMediaServerLes", "BildeopplastFormatRaw",
         {"begin", "  :function_result := \"QIV_FELLES\".\"MEDIA_SERVER_LES\".\"BILDEOPPLAST_FORMAT_RAW\";", "end;"}},
        {"TMediaServerLes", "GetMediafilFilnavn",
         {"declare", "  I_REKURSIVT boolean;", "begin", "  I_REKURSIVT := sys.diutil.int_to_bool(:I_REKURSIVT);",
          "  :function_result := \"QIV_FELLES\".\"MEDIA_SERVER_LES\".\"GET_MEDIAFIL_FILNAVN\"(",
          "    I_MEDIAFIL_ID => :I_MEDIAFIL_ID,", "    I_REKURSIVT => I_REKURSIVT);", "end;"}},
        {"TMediaBase", "GetAutoopplastingOppsett",
         {"declare", "  function_result qiv_metadata.\"MEDIA_BASE\".autoopplasting_oppsett_t;", "begin",
          "  function_result := \"QIV_METADATA\".\"MEDIA_BASE\".\"GET_AUTOOPPLASTING_OPPSETT\"(", "    V_USR => :V_USR,",
          "    V_TABELL_ID => :V_TABELL_ID,", "    V_VIEWER_ID => :V_VIEWER_ID);",
          "  :record_var2 := function_result.FREMKALLINGSPROGRAM;", "  :record_var3 := function_result.RAW_EKSTENSJON;",
          "  :record_var4 := function_result.RAW_MAPPE;", "  :record_var5 := function_result.FREMKALTE_MAPPE;",
          "  :record_var6 := function_result.OVERFOERTE_MAPPE;", "  :record_var7 := function_result.MEDIAKORT_TABELL_ID;",
          "  :record_var8 := function_result.RELASJON_ID;", "  :record_var9 := function_result.PROCESS_STRING;", "end;"}},
        {"TMediaBase", "SetAutoopplastingOppsett",
         {"declare", "  V_OPPSETT qiv_metadata.\"MEDIA_BASE\".autoopplasting_oppsett_t;", "begin",
          "  V_OPPSETT.FREMKALLINGSPROGRAM := :record_var5;", "  V_OPPSETT.RAW_EKSTENSJON := :record_var6;",
          "  V_OPPSETT.RAW_MAPPE := :record_var7;", "  V_OPPSETT.FREMKALTE_MAPPE := :record_var8;",
          "  V_OPPSETT.OVERFOERTE_MAPPE := :record_var9;", "  V_OPPSETT.MEDIAKORT_TABELL_ID := :record_var10;",
          "  V_OPPSETT.RELASJON_ID := :record_var11;", "  V_OPPSETT.PROCESS_STRING := :record_var12;",
          "  \"QIV_METADATA\".\"MEDIA_BASE\".\"SET_AUTOOPPLASTING_OPPSETT\"(", "    V_USR => :V_USR,",
          "    V_TABELL_ID => :V_TABELL_ID,", "    V_VIEWER_ID => :V_VIEWER_ID,", "    V_OPPSETT => V_OPPSETT);", "end;"}},
};

// Checks in two directions. The first loop renders each row's routine and compares the text; the
// second walks the routines the wrappers declare and demands a row for each. Adding a routine to a
// wrapper therefore fails here until its block is written into kBlocks. Only text is compared, so
// no database is involved.
TEST(MediaPackages, EveryRoutineRendersThePackagesLayout)
{
    // Filled by the first loop and read by the second. Looking up a wrapper without rows through
    // operator[] gives an empty set, so its methods are reported one by one instead of the lookup
    // failing.
    std::map<std::string, std::set<QString>> covered;
    for (const Block& b : kBlocks) {
        // Built anew for each row, so that lines of the previous block do not carry over.
        QStringList lines;
        for (const char* l : b.lines)
            lines << QString::fromUtf8(l);
        // The lines are joined by a single newline with none at the end: GetMediakortRelasjonsId
        // has three lines and so two newlines. The match is exact, so a changed order of
        // arguments, indentation or record_var number fails. For the records these numbers run on
        // through the fields: 2 to 9 when the record is the result, 5 to 12 when it follows three
        // other arguments. EXPECT_EQ lets the loop go on, and the streamed names tell which
        // routine differs.
        EXPECT_EQ(RoutinesOf(b.wrapper).Routine(QString::fromLatin1(b.method)).BlockText(), lines.join(u'\n'))
            << b.wrapper << "." << b.method;
        // Recorded even when the comparison above failed, so a wrong block is reported as wrong
        // and not also as absent.
        covered[b.wrapper].insert(QString::fromLatin1(b.method));
    }
    // and the table holds every routine the wrappers call
    for (const char* wrapper : {"TMediaServer", "TMediaServerLes", "TMediaBase"})
        for (const QString& method : RoutinesOf(wrapper).Methods())
            EXPECT_TRUE(covered[wrapper].count(method)) << wrapper << "." << method.toStdString() << " has no block here";
}

// Ids pass as numbers, texts as strings, booleans as integers converted in the block; the record's
// fields have the kinds its bind variables are declared with.
TEST(MediaPackages, ParameterKinds)
{
    const TOracleRoutine& dest = TMediaServer::Routines().Routine(QStringLiteral("GetDestPath"));
    // Params() is indexed from 0 and does not count the function result, whose type is read
    // separately through ResultType(). The first argument in this routine's block is FORMAT_ID.
    EXPECT_EQ(dest.Params().at(0).Type, otFloat);
    EXPECT_EQ(dest.ResultType(), otString);
    const TOracleRoutine& filnavn = TMediaServerLes::Routines().Routine(QStringLiteral("GetMediafilFilnavn"));
    // Index 1 is the second argument, I_REKURSIVT in the block. This type goes with the
    // int_to_bool line there; a plain integer type would not tell that the package wants a
    // boolean.
    EXPECT_EQ(filnavn.Params().at(1).Type, otPLSQLBoolean);
    // Collects the kinds in the order of Fields(), so the single comparison below covers the
    // number of fields, their order and their types. The sixth and seventh are both numeric but
    // differ: otInteger, then otFloat.
    QVector<TOracleType> kinds;
    for (const TOracleRecordField& f : MediaBaseAutoopplastingOppsettT::Fields())
        kinds << f.Type;
    EXPECT_EQ(kinds, (QVector<TOracleType>{otString, otString, otString, otString, otString, otInteger, otFloat, otString}));

    MediaBaseAutoopplastingOppsettT a;
    // Values are given by position, in the field order of the record: the second, "cr2", is read
    // back as RawEkstensjon and the eighth as ProcessString. The eight values all differ, so a
    // shifted field would show.
    a.SetValues({QStringLiteral("C1.exe"), QStringLiteral("cr2"), QStringLiteral("r"), QStringLiteral("f"),
                 QStringLiteral("o"), 101, 1.0, QStringLiteral("<IMAGE/>")});
    MediaBaseAutoopplastingOppsettT b;
    // Copies into a record that was built separately and has had no values set by the test.
    b.Assign(a);
    // Equal lists alone would also result if both records were empty or shifted in the same way,
    // so two fields are then read by name, one near the start and the last one.
    EXPECT_EQ(b.Values(), a.Values());
    EXPECT_EQ(b.RawEkstensjon, QStringLiteral("cr2"));
    EXPECT_EQ(b.ProcessString, QStringLiteral("<IMAGE/>"));
}

// An out argument holds nothing after a call that failed, whatever it held before.
TEST(MediaPackages, OutArgumentsAreClearedOnEntry)
{
    TMediaServerLes les; // no session: the call fails
    // Starts with a valid value on purpose. With an empty variant the check after the call would
    // pass even if the wrapper never touched the argument.
    QVariant antall = 7;
    // The exception has to be an Exception or derived from it; another type fails the test. The
    // variant is passed by reference and inspected after the throw, so the clearing must come
    // before the step that fails.
    EXPECT_THROW(les.FinnEobjektMedFilnavn(101, QStringLiteral("IMG_1.tif"), antall), Exception);
    // Cleared means an invalid QVariant, not 0, so a caller can tell no answer from a count of
    // zero.
    EXPECT_FALSE(antall.isValid());
    TMediaServer server;
    // Two out arguments, the last two of the call, each with its own old value. Both are checked
    // afterwards, since a wrapper clearing only the first would leave fil at 2.
    QVariant kort = 1, fil = 2;
    EXPECT_THROW(server.LoadImageTilNyttMediakort(QStringLiteral("/x"), 101, QString(), 1, QString(), QStringLiteral("a.tif"),
                                                  kort, fil),
                 Exception);
    EXPECT_FALSE(kort.isValid());
    EXPECT_FALSE(fil.isValid());
}

// A holder makes its wrapper once and gives it the session of the services it is used with.
TEST(MediaPackages, HolderFollowsTheServices)
{
    // Neither session is opened; only their addresses matter here. They are declared before the
    // services that point to them, and locals are destroyed in reverse order, so they outlive both
    // services and the holder.
    TOracleSession first, second;
    const auto a = std::make_shared<TQIVDOADBServices>(&first, false);
    const auto b = std::make_shared<TQIVDOADBServices>(&second, false);
    TQivPackageHolder<TMediaServer> holder;
    // Keeps the address of the wrapper from the first call, to compare with what later calls
    // return.
    TMediaServer* made = &holder.On(a);
    // Has to run before the next On, which moves the same wrapper to the other session.
    EXPECT_EQ(made->Session(), &first);
    // Does two things: it shows that the same object comes back, and its call to On(b) is what
    // switches the session checked next. Removing this line would make the last expectation fail.
    EXPECT_EQ(&holder.On(b), made);
    // Read through the pointer from the first call: a reference taken earlier from On follows the
    // latest services, so code should call On again before use and not keep the wrapper across a
    // change of services.
    EXPECT_EQ(made->Session(), &second);
}

} // namespace
