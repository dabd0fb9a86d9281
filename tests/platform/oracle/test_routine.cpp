// Package routines: the blocks their descriptions render, in each layout, and real calls of each
// kind on the server.
#include "platform/oracle/OracleError.h"
#include "platform/oracle/OracleQuery.h"
#include "platform/oracle/OracleRoutine.h"
#include "platform/oracle/OracleSession.h"
#include "support/KolvaneTestDb.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Checks TOracleRoutine from two sides. The RoutineBlock tests need no session: they build a
// description with chained calls and compare BlockText with the full expected text, which Lines
// joins with single newlines and none at the end. The RoutineCall tests run such descriptions
// against PostgreSQL routines created once for the suite, and compare the returned value and the
// parameter list after each call. Their cases share one session and one open transaction, so rows
// written by an early case are seen by later ones.
QString Lines(std::initializer_list<const char*> ALines)
{
    QStringList lines;
    for (const char* l : ALines)
        lines << QString::fromUtf8(l);
    return lines.join(QLatin1Char('\n'));
}

// Used both as a record result and as a record parameter below. The order of the fields decides
// the order of the assignments in the block and the numbers of their placeholders, so moving a
// field here changes both expected texts.
const QVector<TOracleRecordField> kAutoopplasting{
    {"FREMKALLINGSPROGRAM", otString}, {"RAW_EKSTENSJON", otString}, {"RAW_MAPPE", otString},
    {"FREMKALTE_MAPPE", otString},     {"OVERFOERTE_MAPPE", otString}, {"MEDIAKORT_TABELL_ID", otInteger},
    {"RELASJON_ID", otFloat},          {"PROCESS_STRING", otString}};

// The framework's wrappers: every parameter on a line of its own.
TEST(RoutineBlock, WrapperLayout)
{
    // In, in/out and out parameters render alike, as NAME => :NAME; the direction does not show in
    // the text. A record cannot be bound whole: it becomes a local variable, each field is filled
    // from its own :record_varN before the call, and the call then passes the local without a
    // colon. The record here is the first parameter and its only field gets number 2. A function
    // differs from a procedure only by the ":function_result :=" in front of the call.
    const struct {
        const char* what;
        TOracleRoutine routine;
        QString block;
    } cases[] = {
        {"a procedure of three parameters",
         TOracleRoutine(QStringLiteral("QIV_METADATA"), QStringLiteral("QIV_RAPPORT"), QStringLiteral("APPLY_STYLESHEET1"))
             .In(QStringLiteral("I_XML"), otCLOB)
             .In(QStringLiteral("I_STYLESHEETURL"), otString)
             .InOut(QStringLiteral("O_RESULT"), otCLOB),
         Lines({"begin", "  \"QIV_METADATA\".\"QIV_RAPPORT\".\"APPLY_STYLESHEET1\"(", "    I_XML => :I_XML,",
                "    I_STYLESHEETURL => :I_STYLESHEETURL,", "    O_RESULT => :O_RESULT);", "end;"})},
        {"a record parameter through declare",
         TOracleRoutine(QStringLiteral("QIV_METADATA"), QStringLiteral("QIV_RAPPORT"), QStringLiteral("APPLY_STYLESHEET2"))
             .Record(QStringLiteral("I_INPUTXMLDOMDOC"), QStringLiteral("dbms_xmldom.domdocument"), {{"ID", otString}})
             .In(QStringLiteral("I_STYLESHEETURL"), otString)
             .InOut(QStringLiteral("O_RESULT"), otCLOB),
         Lines({"declare", "  I_INPUTXMLDOMDOC dbms_xmldom.domdocument;", "begin", "  I_INPUTXMLDOMDOC.ID := :record_var2;",
                "  \"QIV_METADATA\".\"QIV_RAPPORT\".\"APPLY_STYLESHEET2\"(", "    I_INPUTXMLDOMDOC => I_INPUTXMLDOMDOC,",
                "    I_STYLESHEETURL => :I_STYLESHEETURL,", "    O_RESULT => :O_RESULT);", "end;"})},
        {"a function",
         TOracleRoutine(QStringLiteral("QIV_METADATA"), QStringLiteral("QIV_APPLICATION_INFO"), QStringLiteral("HAS_INFO"))
             .In(QStringLiteral("I_OBJECT_TYPE"), otFloat)
             .In(QStringLiteral("I_APPLICATION_ID"), otFloat)
             .In(QStringLiteral("I_PLATFORM_ID"), otFloat)
             .Returns(otFloat),
         Lines({"begin", "  :function_result := \"QIV_METADATA\".\"QIV_APPLICATION_INFO\".\"HAS_INFO\"(",
                "    I_OBJECT_TYPE => :I_OBJECT_TYPE,", "    I_APPLICATION_ID => :I_APPLICATION_ID,",
                "    I_PLATFORM_ID => :I_PLATFORM_ID);", "end;"})},
        {"one parameter stays on a line of its own",
         TOracleRoutine(QStringLiteral("QIV_METADATA"), QStringLiteral("METODER"), QStringLiteral("X")).In(QStringLiteral("A"), otFloat),
         Lines({"begin", "  \"QIV_METADATA\".\"METODER\".\"X\"(", "    A => :A);", "end;"})},
    };
    // The comparison is exact, so a changed space or line break in the rendering fails. EXPECT_EQ
    // lets the loop go on, and the case name tells which description differed.
    for (const auto& c : cases)
        EXPECT_EQ(c.routine.BlockText(), c.block) << c.what;
}

// The wrappers of the media, archive and photo packages: one parameter on the call line,
// booleans and records converted in the block.
TEST(RoutineBlock, CompactWrapperLayout)
{
    // Takes plain literals to keep the table short and fixes the layout to WrapperCompact. The
    // cases without a schema expect the call to start at the quoted package name.
    const auto compact = [](const char* schema, const char* package, const char* name) {
        return TOracleRoutine(QString::fromUtf8(schema), QString::fromUtf8(package), QString::fromUtf8(name),
                              TOracleCallLayout::WrapperCompact);
    };
    // The parameter count picks the shape: none gives no parentheses, one stays on the call line,
    // and from two on each gets its own line. Booleans pass through a declared local, converted by
    // int_to_bool before the call or by bool_to_int after it, so the placeholder itself carries an
    // integer. Record placeholders are numbered by position: as the fourth parameter the eight
    // fields take record_var5 to record_var12, while as the result they take record_var2 to
    // record_var9, even with three parameters ahead of them in the text.
    const struct {
        const char* what;
        TOracleRoutine routine;
        QString block;
    } cases[] = {
        {"no parameter: three lines, no parentheses",
         compact("QIV_FELLES", "MEDIA_SERVER_LES", "BILDEOPPLAST_FORMAT_RAW").Returns(otString),
         Lines({"begin", "  :function_result := \"QIV_FELLES\".\"MEDIA_SERVER_LES\".\"BILDEOPPLAST_FORMAT_RAW\";", "end;"})},
        {"one parameter on the call line, no schema",
         compact("", "TOPARK", "REMOVE_SAK_I_DOKUMENT").In(QStringLiteral("V_SAK_I_DOKUMENT_ID"), otFloat),
         Lines({"begin", "  \"TOPARK\".\"REMOVE_SAK_I_DOKUMENT\"(V_SAK_I_DOKUMENT_ID => :V_SAK_I_DOKUMENT_ID);", "end;"})},
        {"two parameters, each on its own line",
         compact("QIV_FELLES", "MEDIA_SERVER", "GET_DEST_PATH")
             .In(QStringLiteral("FORMAT_ID"), otFloat)
             .In(QStringLiteral("TABELL_ID"), otFloat)
             .Returns(otString),
         Lines({"begin", "  :function_result := \"QIV_FELLES\".\"MEDIA_SERVER\".\"GET_DEST_PATH\"(",
                "    FORMAT_ID => :FORMAT_ID,", "    TABELL_ID => :TABELL_ID);", "end;"})},
        {"a boolean result", compact("", "TOPARK", "GET_HAR_SKRIVETILGANG").Returns(otPLSQLBoolean),
         Lines({"declare", "  function_result boolean;", "begin", "  function_result := \"TOPARK\".\"GET_HAR_SKRIVETILGANG\";",
                "  :function_result := sys.diutil.bool_to_int(function_result);", "end;"})},
        {"a boolean argument",
         compact("QIV_FELLES", "MEDIA_SERVER_LES", "GET_MEDIAFIL_FILNAVN")
             .In(QStringLiteral("I_MEDIAFIL_ID"), otFloat)
             .In(QStringLiteral("I_REKURSIVT"), otPLSQLBoolean)
             .Returns(otString),
         Lines({"declare", "  I_REKURSIVT boolean;", "begin", "  I_REKURSIVT := sys.diutil.int_to_bool(:I_REKURSIVT);",
                "  :function_result := \"QIV_FELLES\".\"MEDIA_SERVER_LES\".\"GET_MEDIAFIL_FILNAVN\"(",
                "    I_MEDIAFIL_ID => :I_MEDIAFIL_ID,", "    I_REKURSIVT => I_REKURSIVT);", "end;"})},
        {"out parameters",
         compact("QIV_FELLES", "MEDIA_SERVER_LES", "FINN_EOBJEKT_MED_FILNAVN")
             .In(QStringLiteral("V_TABELL_ID"), otFloat)
             .In(QStringLiteral("V_FILNAVN"), otString)
             .Out(QStringLiteral("V_ANTALL"), otFloat)
             .Returns(otFloat),
         Lines({"begin", "  :function_result := \"QIV_FELLES\".\"MEDIA_SERVER_LES\".\"FINN_EOBJEKT_MED_FILNAVN\"(",
                "    V_TABELL_ID => :V_TABELL_ID,", "    V_FILNAVN => :V_FILNAVN,", "    V_ANTALL => :V_ANTALL);", "end;"})},
        {"a record result",
         compact("QIV_METADATA", "MEDIA_BASE", "GET_AUTOOPPLASTING_OPPSETT")
             .In(QStringLiteral("V_USR"), otString)
             .In(QStringLiteral("V_TABELL_ID"), otFloat)
             .In(QStringLiteral("V_VIEWER_ID"), otString)
             .ReturnsRecord(QStringLiteral("qiv_metadata.\"MEDIA_BASE\".autoopplasting_oppsett_t"), kAutoopplasting),
         Lines({"declare", "  function_result qiv_metadata.\"MEDIA_BASE\".autoopplasting_oppsett_t;", "begin",
                "  function_result := \"QIV_METADATA\".\"MEDIA_BASE\".\"GET_AUTOOPPLASTING_OPPSETT\"(", "    V_USR => :V_USR,",
                "    V_TABELL_ID => :V_TABELL_ID,", "    V_VIEWER_ID => :V_VIEWER_ID);",
                "  :record_var2 := function_result.FREMKALLINGSPROGRAM;", "  :record_var3 := function_result.RAW_EKSTENSJON;",
                "  :record_var4 := function_result.RAW_MAPPE;", "  :record_var5 := function_result.FREMKALTE_MAPPE;",
                "  :record_var6 := function_result.OVERFOERTE_MAPPE;", "  :record_var7 := function_result.MEDIAKORT_TABELL_ID;",
                "  :record_var8 := function_result.RELASJON_ID;", "  :record_var9 := function_result.PROCESS_STRING;", "end;"})},
        {"a record parameter after three others",
         compact("QIV_METADATA", "MEDIA_BASE", "SET_AUTOOPPLASTING_OPPSETT")
             .In(QStringLiteral("V_USR"), otString)
             .In(QStringLiteral("V_TABELL_ID"), otFloat)
             .In(QStringLiteral("V_VIEWER_ID"), otString)
             .Record(QStringLiteral("V_OPPSETT"), QStringLiteral("qiv_metadata.\"MEDIA_BASE\".autoopplasting_oppsett_t"),
                     kAutoopplasting),
         Lines({"declare", "  V_OPPSETT qiv_metadata.\"MEDIA_BASE\".autoopplasting_oppsett_t;", "begin",
                "  V_OPPSETT.FREMKALLINGSPROGRAM := :record_var5;", "  V_OPPSETT.RAW_EKSTENSJON := :record_var6;",
                "  V_OPPSETT.RAW_MAPPE := :record_var7;", "  V_OPPSETT.FREMKALTE_MAPPE := :record_var8;",
                "  V_OPPSETT.OVERFOERTE_MAPPE := :record_var9;", "  V_OPPSETT.MEDIAKORT_TABELL_ID := :record_var10;",
                "  V_OPPSETT.RELASJON_ID := :record_var11;", "  V_OPPSETT.PROCESS_STRING := :record_var12;",
                "  \"QIV_METADATA\".\"MEDIA_BASE\".\"SET_AUTOOPPLASTING_OPPSETT\"(", "    V_USR => :V_USR,",
                "    V_TABELL_ID => :V_TABELL_ID,", "    V_VIEWER_ID => :V_VIEWER_ID,", "    V_OPPSETT => V_OPPSETT);", "end;"})},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.routine.BlockText(), c.block) << c.what;
}

// In this layout the whole block is one line, and names are written without quotes in the case
// they were given.
TEST(RoutineBlock, PositionalLayout)
{
    // No schema is passed, so the rendered call starts at the package name.
    const auto list = [](const char* name) {
        return TOracleRoutine(QString(), QStringLiteral("lister__pakke"), QString::fromUtf8(name), TOracleCallLayout::Positional);
    };
    // Placeholders are numbered over all parameters in the order they were added, whatever their
    // direction: the out parameter added first is :p1, and the two in parameters follow as :p2 and
    // :p3.
    EXPECT_EQ(list("liste_ny").Out(otInteger).In(otInteger).In(otInteger).BlockText(),
              QStringLiteral("begin lister__pakke.liste_ny(:p1, :p2, :p3); end;"));
    // A boolean result is converted around the call itself, so this layout needs no declare
    // section or local variable.
    EXPECT_EQ(list("liste_skrivbar").In(otInteger).Returns(otPLSQLBoolean).BlockText(),
              QStringLiteral("begin :function_result := sys.diutil.bool_to_int(lister__pakke.liste_skrivbar(:p1)); end;"));
    // The conversion wraps only the boolean's own placeholder, and the numbering runs on through
    // it: the text is :p1, the boolean is int_to_bool(:p2).
    EXPECT_EQ(TOracleRoutine(QString(), QStringLiteral("Pk_register"), QStringLiteral("writeAsBoolean"), TOracleCallLayout::Positional)
                  .In(otString)
                  .In(otPLSQLBoolean)
                  .BlockText(),
              QStringLiteral("begin Pk_register.writeAsBoolean(:p1, sys.diutil.int_to_bool(:p2)); end;"));
    // With a schema the name has three parts, and a routine without parameters gets no parentheses
    // here either.
    EXPECT_EQ(TOracleRoutine(QStringLiteral("qiv_metadata"), QStringLiteral("qiv_role_admin"),
                             QStringLiteral("enable_roles_for_meta_appl"), TOracleCallLayout::Positional)
                  .BlockText(),
              QStringLiteral("begin qiv_metadata.qiv_role_admin.enable_roles_for_meta_appl; end;"));
}

// Real calls on the server, one of each kind, in each layout.
class RoutineCall : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The order of the statements matters. Dropping person_t with CASCADE also drops the
        // routines that use it, so the type is created again before lag_person and eldre. The
        // grants on all functions and procedures come last because they reach only those that
        // exist at that moment. In med_ut, a function with out parameters is written as a
        // procedure whose last INOUT parameter is called function_result; the MED_UT case relies
        // on that name and place.
        KolvaneTest::AdminExec(QStringLiteral(
            "CREATE TABLE IF NOT EXISTS kolvane.rutine_logg (id integer, navn text);"
            "GRANT SELECT, INSERT, DELETE ON kolvane.rutine_logg TO \"KOLVANE\";"
            "CREATE SCHEMA IF NOT EXISTS rutinetest; GRANT USAGE ON SCHEMA rutinetest TO PUBLIC;"
            "DROP TYPE IF EXISTS rutinetest.person_t CASCADE;"
            "CREATE TYPE rutinetest.person_t AS (navn text, alder integer);"
            "CREATE OR REPLACE PROCEDURE rutinetest.lagre(p_id integer, p_navn text) LANGUAGE sql AS"
            "  $$ INSERT INTO kolvane.rutine_logg VALUES (p_id, p_navn) $$;"
            "CREATE OR REPLACE FUNCTION rutinetest.dobbel(p_tall numeric) RETURNS numeric LANGUAGE sql AS $$ SELECT p_tall * 2 $$;"
            "CREATE OR REPLACE FUNCTION rutinetest.antall() RETURNS integer LANGUAGE sql AS"
            "  $$ SELECT count(*)::integer FROM kolvane.rutine_logg $$;"
            "CREATE OR REPLACE PROCEDURE rutinetest.neste(INOUT p_teller integer, p_steg integer, INOUT p_tekst text)"
            "  LANGUAGE plpgsql AS $$ BEGIN p_teller := coalesce(p_teller, 0) + p_steg; p_tekst := 'nr ' || p_teller; END $$;"
            "CREATE OR REPLACE FUNCTION rutinetest.er_positiv(p_tall integer) RETURNS boolean LANGUAGE sql AS $$ SELECT p_tall > 0 $$;"
            "CREATE OR REPLACE PROCEDURE rutinetest.snu(p_flagg boolean, INOUT p_ut boolean) LANGUAGE plpgsql AS"
            "  $$ BEGIN p_ut := NOT p_flagg; END $$;"
            "CREATE OR REPLACE FUNCTION rutinetest.lag_person(p_navn text, p_alder integer) RETURNS rutinetest.person_t"
            "  LANGUAGE sql AS $$ SELECT ROW(p_navn, p_alder)::rutinetest.person_t $$;"
            "CREATE OR REPLACE PROCEDURE rutinetest.eldre(INOUT p_person rutinetest.person_t, p_aar integer)"
            "  LANGUAGE plpgsql AS $$ BEGIN p_person.alder := p_person.alder + p_aar; END $$;"
            "CREATE OR REPLACE PROCEDURE rutinetest.med_ut(p_inn integer, INOUT p_ut integer, INOUT function_result text)"
            "  LANGUAGE plpgsql AS $$ BEGIN p_ut := p_inn * 10; function_result := 'verdi ' || p_inn; END $$;"
            "CREATE OR REPLACE PROCEDURE rutinetest.tabell(p_inn integer[], INOUT p_ut integer[]) LANGUAGE plpgsql AS"
            "  $$ BEGIN p_ut := array(SELECT x + 1 FROM unnest(p_inn) x); END $$;"
            "GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA rutinetest TO PUBLIC;"
            "GRANT EXECUTE ON ALL PROCEDURES IN SCHEMA rutinetest TO PUBLIC;"));
    }

    void SetUp() override
    {
        // The log table outlives a test run, and the row counts below are exact: the ANTALL case
        // expects one row and the final check expects none. Both need an empty table at the start.
        KolvaneTest::AdminExec(QStringLiteral("DELETE FROM kolvane.rutine_logg;"));
        auto logon = KolvaneTest::MainUser();
        session.SetLogonUsername(logon.user);
        session.SetLogonPassword(logon.password);
        session.SetLogonDatabase(logon.database);
        session.LogOn();
    }

    // Each test gets a new fixture object and so a session of its own; open work is not shared
    // between tests.
    TOracleSession session;
};

TEST_F(RoutineCall, EachKindOnTheServer)
{
    // The package name stands for the PostgreSQL schema rutinetest created above. These names are
    // rendered in upper case and in quotes, yet they must reach routines whose names are stored in
    // lower case.
    const auto wrapper = [](const char* name, TOracleCallLayout layout = TOracleCallLayout::Wrapper) {
        return TOracleRoutine(QStringLiteral("KOLVANE"), QStringLiteral("RUTINETEST"), QString::fromUtf8(name), layout);
    };
    // The same server routines, named in lower case and without the leading schema, so that both
    // ways of writing a name are run.
    const auto positional = [](const char* name) {
        return TOracleRoutine(QString(), QStringLiteral("rutinetest"), QString::fromUtf8(name), TOracleCallLayout::Positional);
    };
    // A record result comes back as a list of values in the order of these fields, so Kari and 40
    // are expected as {"Kari", 40}.
    const TOracleRoutine person = wrapper("LAG_PERSON", TOracleCallLayout::WrapperCompact)
                                      .In(QStringLiteral("P_NAVN"), otString)
                                      .In(QStringLiteral("P_ALDER"), otInteger)
                                      .ReturnsRecord(QStringLiteral("rutinetest.person_t"), {{"NAVN", otString}, {"ALDER", otInteger}});
    // args holds what the caller passes, params what every parameter holds afterwards. Trailing
    // out parameters may be left out of args: NESTE gets {4, 3} for three parameters and gives {7,
    // 3, "nr 7"}, since 4 + 3 = 7 and the step is unchanged. With a null counter and step 2,
    // coalesce starts from 0 and gives 2. The out table, by contrast, is passed as an empty list.
    // The order of the cases counts: ANTALL sees the single row of the first LAGRE, so a case that
    // inserts must not be moved ahead of it.
    const struct {
        const char* what;
        TOracleRoutine routine;
        QVector<TOracleArg> args;
        QVariant result;
        QVariantList params;
    } cases[] = {
        {"a procedure", wrapper("LAGRE").In(QStringLiteral("P_ID"), otInteger).In(QStringLiteral("P_NAVN"), otString),
         {1, QStringLiteral("Ola")}, QVariant(), {1, QStringLiteral("Ola")}},
        {"a function", wrapper("DOBBEL", TOracleCallLayout::WrapperCompact).In(QStringLiteral("P_TALL"), otFloat).Returns(otFloat),
         {2.5}, 5.0, {2.5}},
        {"a null stays null", wrapper("DOBBEL").In(QStringLiteral("P_TALL"), otFloat).Returns(otFloat), {QVariant()},
         QVariant(), {QVariant()}},
        {"a function without parameters", wrapper("ANTALL", TOracleCallLayout::WrapperCompact).Returns(otInteger), {}, 1LL, {}},
        {"out and in/out parameters",
         wrapper("NESTE").InOut(QStringLiteral("P_TELLER"), otInteger).In(QStringLiteral("P_STEG"), otInteger).Out(QStringLiteral("P_TEKST"), otString),
         {4, 3}, QVariant(), {7LL, 3, QStringLiteral("nr 7")}},
        {"a null in/out parameter", wrapper("NESTE").InOut(QStringLiteral("P_TELLER"), otInteger).In(QStringLiteral("P_STEG"), otInteger).Out(QStringLiteral("P_TEKST"), otString),
         {QVariant(), 2}, QVariant(), {2LL, 2, QStringLiteral("nr 2")}},
        {"a boolean result", wrapper("ER_POSITIV").In(QStringLiteral("P_TALL"), otInteger).Returns(otPLSQLBoolean), {5}, true, {5}},
        {"a null boolean result", wrapper("ER_POSITIV").In(QStringLiteral("P_TALL"), otInteger).Returns(otPLSQLBoolean),
         {QVariant()}, QVariant(), {QVariant()}},
        {"a boolean in and out",
         wrapper("SNU").In(QStringLiteral("P_FLAGG"), otPLSQLBoolean).Out(QStringLiteral("P_UT"), otPLSQLBoolean), {true},
         QVariant(), {true, false}},
        {"a null boolean in stays null",
         wrapper("SNU").In(QStringLiteral("P_FLAGG"), otPLSQLBoolean).Out(QStringLiteral("P_UT"), otPLSQLBoolean),
         {QVariant()}, QVariant(), {QVariant(), QVariant()}},
        {"a record result", person, {QStringLiteral("Kari"), 40}, QVariantList{QStringLiteral("Kari"), 40LL},
         {QStringLiteral("Kari"), 40}},
        {"a record in/out parameter through declare",
         wrapper("ELDRE")
             .Record(QStringLiteral("P_PERSON"), QStringLiteral("rutinetest.person_t"), {{"NAVN", otString}, {"ALDER", otInteger}},
                     TOracleParamDirection::InOut)
             .In(QStringLiteral("P_AAR"), otInteger),
         {QVariantList{QStringLiteral("Per"), 30}, 5}, QVariant(), {QVariantList{QStringLiteral("Per"), 35LL}, 5}},
        {"a function with out parameters (a procedure whose last parameter carries the value)",
         wrapper("MED_UT", TOracleCallLayout::WrapperCompact)
             .In(QStringLiteral("P_INN"), otInteger)
             .Out(QStringLiteral("P_UT"), otInteger)
             .Returns(otString),
         {4}, QStringLiteral("verdi 4"), {4, 40LL}},
        {"by position", positional("lagre").In(otInteger).In(otString), {2, QStringLiteral("Kari")}, QVariant(),
         {2, QStringLiteral("Kari")}},
        {"a boolean function by position", positional("er_positiv").In(otInteger).Returns(otPLSQLBoolean), {-1}, false, {-1}},
        {"a PL/SQL table by position",
         positional("tabell").Table(QStringLiteral("p_inn"), otInteger, TOracleParamDirection::In).Table(QStringLiteral("p_ut"), otInteger, TOracleParamDirection::Out),
         {QVariantList{1, 2}, QVariantList{}}, QVariant(), {QVariantList{1, 2}, QVariantList{2LL, 3LL}}},
    };
    for (const auto& c : cases) {
        // Adds the case name to failures of both comparisons below, which would otherwise look the
        // same for each case.
        SCOPED_TRACE(c.what);
        // Nothing commits or rolls back between the calls, which is why ANTALL can count a row
        // that LAGRE has just inserted.
        const TOracleCallResult r = c.routine.Call(&session, c.args);
        EXPECT_EQ(r.Result, c.result);
        EXPECT_EQ(r.Params, c.params);
    }
    // The calls wrote and left the transaction to the caller.
    EXPECT_TRUE(session.InTransaction());
    // Takes back the two inserted rows, Ola from the wrapper call and Kari from the call by
    // position.
    session.Rollback();
    // Read through the admin helper and not through the test's session. Had any Call committed on
    // its own, rows would remain after the rollback and the count would not be 0.
    EXPECT_EQ(KolvaneTest::AdminSelect(QStringLiteral("SELECT count(*) FROM kolvane.rutine_logg")).toInt(), 0);
}

// A server error passes unchanged, and the query keeps no locator of the caller's.
TEST_F(RoutineCall, ErrorsPassAndLocatorsAreLetGo)
{
    // The query belongs to the test, not to Call, so that its variables can still be counted after
    // the call has failed.
    TOracleQuery q;
    q.SetSession(&session);
    // The description is well formed and only the routine is absent on the server, so the error
    // comes from running the block. Without a layout argument the description uses the layout with
    // one parameter per line.
    const TOracleRoutine missing = TOracleRoutine(QString(), QStringLiteral("RUTINETEST"), QStringLiteral("FINNES_IKKE")).In(QStringLiteral("P"), otCLOB);
    // The argument is the address of this locator, which stays owned by the test. Being declared
    // after q, it is destroyed before q, so a variable left behind in the query would point to a
    // locator that no longer exists.
    TLOBLocator lob(&session, otCLOB);
    EXPECT_THROW(missing.Call(q, {&lob}), EOracleError);
    // The variables must be gone although Call left by an exception; clearing them only after a
    // successful run would fail here.
    EXPECT_EQ(q.VariableCount(), 0);
    // Two values for one parameter is a mistake of the caller and raises EAssertionFailed, a
    // different type from the EOracleError that the server's refusal gives above.
    EXPECT_THROW(missing.Call(q, {1, 2}), EAssertionFailed) << "more arguments than parameters";
}

} // namespace
