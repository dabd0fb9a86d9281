// The SQL bridge: Oracle text in, PostgreSQL text out; then the translated texts run on the server.
#include <gtest/gtest.h>

#include "platform/oracle/QivSqlBridge.h"
#include "platform/common/QivException.h"
#include "support/KolvaneTestDb.h"

#include <QStringList>
#include <QThread>
#include <libpq-fe.h>

#include <atomic>
#include <unistd.h>
#include <memory>
#include <vector>

using Kind = TQivBridgeStatement::Kind;

namespace {

// One row of a translation table. The Oracle text and the expected PostgreSQL text are UTF-8 and
// are compared exactly, so spacing, letter case and comments in the expected text count. The rows
// are read by the Translation test and, for the LIKE rows, also by OnServer.LikeCasesRun.
struct Case {
    // Becomes the last part of the test's name. GoogleTest accepts just letters, digits and
    // underscores there and refuses duplicates within one instantiation, so a new row needs a name
    // of its own in that form.
    const char* name;
    const char* oracle;
    const char* expected;
    Kind kind;
    // Bind names in upper case, in the order they first appear, with a repeated name listed once.
    // The position gives the parameter number in a query: ":Id, :navn, :ID" gives {"ID", "NAVN"},
    // so ID is $1 in both places and NAVN is $2.
    QStringList binds;
};

// GoogleTest finds this through argument-dependent lookup, so it has to stay in the namespace of
// Case. Without it a failing row would be reported as a dump of the struct's bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Holds no state. The three instantiations below (SqlBridge, Like and Division) feed their tables
// through the one test body that follows.
class Translation : public ::testing::TestWithParam<Case> {};

// Goes through TranslateUncached, so a row tests the translation itself and cannot be answered by
// a text kept from an earlier test.
TEST_P(Translation, GivesTheExpectedText)
{
    const Case& c = GetParam();
    const TQivBridgeStatement st = TQivSqlBridge::TranslateUncached(QString::fromUtf8(c.oracle));
    EXPECT_EQ(st.text.toStdString(), std::string(c.expected));
    // The cast to int makes a mismatch print as two plain numbers.
    EXPECT_EQ(int(st.kind), int(c.kind));
    EXPECT_EQ(st.binds, c.binds);
}

// Binds become $1, $2 in queries and DML, but qivb_ names in blocks, which run as function bodies
// with named parameters. ROWNUM conditions leave the WHERE clause and become LIMIT: "rownum < 5"
// gives LIMIT 4, "rownum <= 10" gives LIMIT 10. Conditions marked (+) move to the ON of a LEFT
// JOIN and the others stay in WHERE. The joined tables are reordered so that a table follows the
// one it depends on: "from c, b, a" with b hanging on a and c on b starts from a. Names in
// literals and comments are left alone.
const Case kCases[] = {
    // bind variables
    {"binds", "select a from t where a = :Id and b = :navn and c = :ID",
     "select a from t where a = $1 and b = $2 and c = $1", Kind::Query, {"ID", "NAVN"}},
    {"binds_not_in_literals_names_comments",
     "select ':x', \":y\" from t -- :z\n where a = :a /* :b */ and b::text = 'q'",
     "select ':x', \":y\" from t -- :z\n where a = $1 /* :b */ and b::text = 'q'", Kind::Query, {"A"}},
    {"assignment_is_not_a_bind", "begin :x := 1; end;", "begin qivb_x := 1; end;", Kind::Block, {"X"}},
    {"q_quote", "select q'[it's]' from dual", "select 'it''s' from dual", Kind::Query, {}},
    // quoted names
    {"quoted_upper_folded", "select \"NAVN\" from \"QIV_FELLES\".\"FELLES_INFO\"",
     "select navn from qiv_felles.felles_info", Kind::Query, {}},
    {"quoted_mixed_stays", "select \"Navn\", \"USER\", \"A B\" from t",
     "select \"Navn\", \"user\", \"a b\" from t", Kind::Query, {}},
    {"name_with_hash_quoted", "update app__app_versjonar set ktrl#les_rolle = :les_rolle where rowid = :row_id",
     "update app__app_versjonar set \"ktrl#les_rolle\" = $1 where rowid = $2", Kind::Dml, {"LES_ROLLE", "ROW_ID"}},
    // package routines
    {"three_part_routine",
     "begin :function_result := \"QIV_FELLES\".\"MEDIA_SERVER\".\"GET_DEST_PATH\"(I_ID => :I_ID); end;",
     "begin IF EXISTS (SELECT FROM pg_catalog.pg_proc p JOIN pg_catalog.pg_namespace s ON s.oid = p.pronamespace "
     "WHERE s.nspname = 'media_server' AND p.proname = 'get_dest_path' AND p.prokind = 'p') THEN "
     "CALL media_server.get_dest_path(I_ID => qivb_i_id, function_result => qivb_function_result); "
     "ELSE qivb_function_result := media_server.get_dest_path(I_ID => qivb_i_id); END IF; end;", Kind::Block,
     {"FUNCTION_RESULT", "I_ID"}},
    // an Oracle function with out parameters is a procedure whose last INOUT parameter carries the
    // value; a call by position, or an expression around the call, stays as it is
    {"function_value_by_position_or_in_an_expression",
     "begin :a := pkg.f(:x); :b := pkg.f(X => :x) + 1; :c := f(X => :x); end;",
     "begin qivb_a := pkg.f(qivb_x); qivb_b := pkg.f(X => qivb_x) + 1; qivb_c := f(X => qivb_x); end;", Kind::Block,
     {"A", "X", "B", "C"}},
    {"two_part_and_three_part_column", "select s.t.c, pkg.f(1) from s.t",
     "select s.t.c, pkg.f(1) from s.t", Kind::Query, {}},
    {"no_arg_routine", "select qiv_role_admin.get_enabled_roles from dual",
     "select qiv_role_admin.get_enabled_roles() from dual", Kind::Query, {}},
    {"no_arg_routine_three_part", "select QIV_METADATA.QIV_ROLE_ADMIN.GET_ENABLED_ROLES from dual",
     "select QIV_ROLE_ADMIN.GET_ENABLED_ROLES() from dual", Kind::Query, {}},
    // dictionary views named with their owner, as rights checks name them
    {"sys_views", "select role from SYS.SESSION_ROLES where role = upper('DEVELOPER') and exists (select 1 from \"SYS\".\"DUAL\")",
     "select role from qiv_support.session_roles where role = upper('DEVELOPER') and exists (select 1 from oracle.dual)",
     Kind::Query, {}},
    {"sys_other_names_stay", "select sys.x, \"Sys\".session_roles, sys.dual(1) from t",
     "select sys.x, \"Sys\".session_roles, sys.dual(1) from t", Kind::Query, {}},
    {"object_attributes", "select Name, T.IMAGE.SOURCE.localData lobColumn from QIV_METADATA.QIV__IMAGE T",
     "select Name, ((T.IMAGE).SOURCE).localData lobColumn from QIV_METADATA.QIV__IMAGE T", Kind::Query, {}},
    // sequences
    {"sequences", "insert into t (id, x) values (test_seq.NextVal, s.seq2.currval)",
     "insert into t (id, x) values (nextval('test_seq'), currval('s.seq2'))", Kind::Dml, {}},
    {"quoted_sequence", "select \"KOLVANE\".\"TEST_SEQ\".NEXTVAL from dual",
     "select nextval('kolvane.test_seq') from dual", Kind::Query, {}},
    // pseudo-columns
    {"pseudo_columns", "select sysdate, SYSTIMESTAMP, uid, user, t.sysdate, sysdate(1) from t",
     "select oracle.sysdate(), current_timestamp, qiv_support.uid(), user, t.sysdate, sysdate(1) from t",
     Kind::Query, {}},
    {"rownum_le", "select a from t where b = :b and rownum <= 10",
     "select a from t where b = $1 LIMIT 10", Kind::Query, {"B"}},
    {"rownum_lt_only", "select a from t where rownum < 5 order by a",
     "select a from t order by a LIMIT 4", Kind::Query, {}},
    {"rownum_eq_bind", "select a from t where rownum <= :n and a > 0",
     "select a from t where a > 0 LIMIT $1", Kind::Query, {"N"}},
    {"rownum_nested", "select * from (select a from t where rownum = 1) x",
     "select * from (select a from t LIMIT 1) x", Kind::Query, {}},
    // schema
    {"set_schema", "ALTER  SESSION\n set CURRENT_SCHEMA=QIV_FELLES", "", Kind::SetSchema, {}},
    // kinds
    {"trailing_semicolon", "delete from t where id = :id;", "delete from t where id = $1", Kind::Dml, {"ID"}},
    {"commit_force_is_other", "commit force '22.57.53'", "commit force '22.57.53'", Kind::Other, {}},
    {"lock_is_other", "lock table t in exclusive mode", "lock table t in exclusive mode", Kind::Other, {}},
    {"minus", "select a from t minus select a from u", "select a from t EXCEPT select a from u", Kind::Query, {}},
    {"hints_and_comments", "select /*+ first_rows */ a -- x\n from t",
     "select /*+ first_rows */ a -- x\n from t", Kind::Query, {}},
    {"derived_without_alias", "select * from (select a from t), (select b from u) where 1 = 1",
     "select * from (select a from t) qiv_dt1, (select b from u) qiv_dt2 where 1 = 1", Kind::Query, {}},
    // outer joins
    {"outer_join_simple", "SELECT a.id, b.navn FROM s.a a, s.b b WHERE a.id=b.a_id(+)",
     "SELECT a.id, b.navn FROM s.a a LEFT JOIN s.b b ON a.id=b.a_id", Kind::Query, {}},
    {"outer_join_with_other_conditions",
     "select a.id from a, b, c where a.id = b.a_id (+) and a.c_id = c.id and c.x = :x order by a.id",
     "select a.id from a CROSS JOIN c LEFT JOIN b ON a.id = b.a_id where a.c_id = c.id AND c.x = $1 order by a.id",
     Kind::Query, {"X"}},
    {"outer_join_two_columns_and_constant",
     "select a.id from a, b where a.k1=b.k1(+) and b.type(+) = 'X' and a.k2=b.k2(+) and b.n is null",
     "select a.id from a LEFT JOIN b ON a.k1=b.k1 AND b.type = 'X' AND a.k2=b.k2 where b.n is null",
     Kind::Query, {}},
    {"outer_join_chain", "select 1 from c, b, a where b.id(+) = a.b_id and c.id(+) = b.c_id",
     "select 1 from a LEFT JOIN b ON b.id = a.b_id LEFT JOIN c ON c.id = b.c_id", Kind::Query, {}},
    {"outer_join_in_subquery",
     "select x.id from x where x.id in (select a.id from a, b where a.id = b.id(+) and b.id is null)",
     "select x.id from x where x.id in (select a.id from a LEFT JOIN b ON a.id = b.id where b.id is null)",
     Kind::Query, {}},
    {"outer_join_unaliased_tables", "select 1 from s.a, s.b where a.id = s.b.id(+)",
     "select 1 from s.a LEFT JOIN s.b ON a.id = s.b.id", Kind::Query, {}},
    {"outer_join_keeps_line_comments",
     "select 1 from a, b -- tabeller\n where a.id = b.id(+) -- kobling\n and a.x = 1 -- filter\n and a.y = 2",
     "select 1 from a LEFT JOIN b -- tabeller\n ON a.id = b.id -- kobling\n where a.x = 1 -- filter\n AND a.y = 2",
     Kind::Query, {}},
    {"outer_join_in_exists_correlated",
     "select a.id from a where exists (select 1 from b, c where b.a_id = a.id and b.id = c.b_id(+) and c.id is null)",
     "select a.id from a where exists (select 1 from b LEFT JOIN c ON b.id = c.b_id where b.a_id = a.id AND c.id is null)",
     Kind::Query, {}},
    {"outer_join_to_derived_table",
     "select a.id from a, (select b_id, count(*) n from b group by b_id) x where a.id = x.b_id(+)",
     "select a.id from a LEFT JOIN (select b_id, count(*) n from b group by b_id) x ON a.id = x.b_id",
     Kind::Query, {}},
    {"outer_join_in_union_with_rownum",
     "select a.id from a, b where a.id = b.id(+) and rownum <= 3 union all select 1 from dual",
     "(select a.id from a LEFT JOIN b ON a.id = b.id LIMIT 3) union all select 1 from dual", Kind::Query, {}},
    // blocks
    {"block_call_and_types",
     "declare\n  v number(10,2);\n  n pls_integer;\n  s varchar2(20);\n  c clob;\nbegin\n"
     "  pkg.proc(a => :a);\n  pkg.noargs;\n  v := pkg.f(1);\n  null;\n"
     "  raise_application_error(-20001, 'feil');\nend;\n/\n",
     "declare\n  v numeric(10,2);\n  n integer;\n  s varchar(20);\n  c text;\nbegin\n"
     "  CALL pkg.proc(a => qivb_a);\n  CALL pkg.noargs();\n  v := pkg.f(1);\n  null;\n"
     "  PERFORM raise_application_error(-20001, 'feil');\nend;",
     Kind::Block, {"A"}},
    {"block_control_structures",
     "begin if :x > 0 then p.a(1); else p.b(2); end if; for r in (select 1 from dual) loop p.c; end loop;"
     " :y := case when :x > 0 then p.f(1) else 0 end; exception when others then p.log('x'); raise; end;",
     "begin if qivb_x > 0 then CALL p.a(1); else CALL p.b(2); end if; for r in (select 1 from dual) loop CALL p.c(); end loop;"
     " qivb_y := case when qivb_x > 0 then p.f(1) else 0 end; exception when others then CALL p.log('x'); raise; end;",
     Kind::Block, {"X", "Y"}},
    {"block_select_into_wants_one_row",
     "begin select navn into :n from t where id = (select max(id) from u); if :n is null then "
     "select count(*) into strict :c from t; end if; for r in (select a into x from t) loop null; end loop; "
     "insert into t (a) values (1) returning a into :c; end;",
     "begin select navn into STRICT qivb_n from t where id = (select max(id) from u); if qivb_n is null then "
     "select count(*) into strict qivb_c from t; end if; for r in (select a into x from t) loop null; end loop; "
     "insert into t (a) values (1) returning a into qivb_c; end;",
     Kind::Block, {"N", "C"}},
    {"block_boolean_result",
     "declare\n  function_result boolean;\nbegin\n  function_result := \"QIV_FELLES\".\"P\".\"F\"(I => sys.diutil.int_to_bool(:I));\n"
     "  :function_result := sys.diutil.bool_to_int(function_result);\nend;",
     "declare\n  function_result boolean;\nbegin\n  function_result := p.f(I => diutil.int_to_bool(qivb_i));\n"
     "  qivb_function_result := diutil.bool_to_int(function_result);\nend;",
     Kind::Block, {"I", "FUNCTION_RESULT"}},
    {"block_routines_without_arguments",
     "declare\n  function_result qiv_metadata.\"MEDIA_BASE\".autoopplasting_oppsett_t;\n  n qiv_felles.t.c%type;\n"
     "begin\n  :a := \"TOPARK\".\"F\";\n  :b := \"QIV_FELLES\".\"P\".\"G\";\n  \"QIV_FELLES\".\"P\".\"PROC\";\n"
     "  :c := function_result.RAW_MAPPE;\nend;",
     "declare\n  function_result media_base.autoopplasting_oppsett_t;\n  n qiv_felles.t.c%type;\n"
     "begin\n  qivb_a := topark.f();\n  qivb_b := p.g();\n  CALL p.proc();\n"
     "  qivb_c := function_result.RAW_MAPPE;\nend;",
     Kind::Block, {"A", "B", "C"}},
};

// The prefix and the row's name make up the full test name, for example
// SqlBridge/Translation.GivesTheExpectedText/rownum_le, which can be given to --gtest_filter to
// run a single row.
INSTANTIATE_TEST_SUITE_P(SqlBridge, Translation, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

// LIKE: Oracle has no escape character unless the condition names one, PostgreSQL takes the
// backslash unless told otherwise. Each of these also runs on the server (OnServer.LikeCasesRun).
const Case kLikeCases[] = {
    {"like_literal", "select navn from br_forelder where navn like 'C:\\foto%' order by 1",
     "select navn from br_forelder where navn like 'C:\\foto%' ESCAPE '' order by 1", Kind::Query, {}},
    {"not_like_any_case", "select 1 from dual where 'abc\\' Not LiKe 'abc\\'",
     "select 1 from dual where 'abc\\' Not LiKe 'abc\\' ESCAPE ''", Kind::Query, {}},
    {"like_own_escape_kept",
     "select navn from br_forelder where navn like 'P\\%' escape '\\' or navn like 'K%' -- x\n ESCAPE '!'",
     "select navn from br_forelder where navn like 'P\\%' escape '\\' or navn like 'K%' -- x\n ESCAPE '!'",
     Kind::Query, {}},
    {"like_bind", "select id from br_forelder where navn like :p and id > 0",
     "select id from br_forelder where navn like $1 ESCAPE '' and id > 0", Kind::Query, {"P"}},
    {"like_call_and_chain", "select id from br_forelder where upper(navn) like upper(:p) || '%' || - 1 || qiv_charutil.fold('x')",
     "select id from br_forelder where upper(navn) like upper($1) || '%' || - 1 || qiv_charutil.fold('x') ESCAPE ''", Kind::Query, {"P"}},
    {"like_qualified_name_then_comment",
     "select b.id from br_forelder f, br_barn b where b.navn like f.navn /* navn */ and b.id > 0",
     "select b.id from br_forelder f, br_barn b where b.navn like f.navn ESCAPE '' /* navn */ and b.id > 0",
     Kind::Query, {}},
    {"like_subquery_pattern",
     "select navn from br_forelder where substr(qiv_charutil.reverse(navn), 1, 200) like "
     "(select substr(qiv_charutil.reverse('%er'), 1, 200) from dual)",
     "select navn from br_forelder where substr(qiv_charutil.reverse(navn), 1, 200) like "
     "(select substr(qiv_charutil.reverse('%er'), 1, 200) from dual) ESCAPE ''",
     Kind::Query, {}},
    {"like_nested_in_pattern",
     "select navn from br_forelder where navn like (select max(navn) from br_barn where navn like 'L%')",
     "select navn from br_forelder where navn like (select max(navn) from br_barn where navn like 'L%' ESCAPE '') ESCAPE ''",
     Kind::Query, {}},
    {"like_case_pattern",
     "select id from br_forelder where navn like case when id > 1 then :p else '%' end and id > 0",
     "select id from br_forelder where navn like case when id > 1 then $1 else '%' end ESCAPE '' and id > 0",
     Kind::Query, {"P"}},
    {"like_in_outer_join",
     "select f.id from br_forelder f, br_barn b where f.id = b.forelder_id(+) and b.navn(+) like 'L%'",
     "select f.id from br_forelder f LEFT JOIN br_barn b ON f.id = b.forelder_id AND b.navn like 'L%' ESCAPE ''",
     Kind::Query, {}},
    {"like_only_outside_literals_names_comments",
     "select 'a like b' \"Like\" from dual -- like 'c'\n where 1 = 1 /* like 'd' */",
     "select 'a like b' \"Like\" from dual -- like 'c'\n where 1 = 1 /* like 'd' */", Kind::Query, {}},
    {"like_in_block",
     "begin if :s like 'abc\\' then :r := 'ja'; end if; select max(navn) into :r from br_forelder "
     "where navn not like :s || '%'; end;",
     "begin if qivb_s like 'abc\\' ESCAPE '' then qivb_r := 'ja'; end if; select max(navn) into STRICT qivb_r from br_forelder "
     "where navn not like qivb_s || '%' ESCAPE ''; end;",
     Kind::Block, {"S", "R"}},
};

// These rows are compared as text here and executed by OnServer.LikeCasesRun, so a new row may use
// just tables and functions that exist on the test server, such as br_forelder and br_barn, and
// binds that can take a text value. ESCAPE '' goes after the whole pattern expression, past
// concatenations, calls, subqueries and CASE, but before a comment that follows it.
INSTANTIATE_TEST_SUITE_P(Like, Translation, ::testing::ValuesIn(kLikeCases),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

// Division: Oracle's numbers divide exactly, PostgreSQL divides integers as integers. Each of these
// also runs on the server, giving its answer there (OnServer.DivisionCasesRun).
struct DivisionCase {
    // The same kind of row as in the other tables. DivisionTranslations takes this part out for
    // the text comparison, while DivisionCasesRun uses its Oracle text together with the two lists
    // below.
    Case translation;
    // One value for each bind, in the order of translation.binds. For a block the list also covers
    // binds that are just written to, which get a null QString.
    QStringList values; // of the binds
    // One string for each row, columns joined by "|" and SQL null written as "null". The
    // comparison is on text, so the trailing zeros PostgreSQL prints for a numeric quotient belong
    // to the answer: 7/2 is "3.5000000000000000".
    QStringList rows;   // the server's answer
};

// Casting the divisor is enough, since one numeric operand makes PostgreSQL divide as numeric. The
// cast binds tighter than a division or a minus sign, so "7 / -2::numeric" is 7 divided by the
// negated numeric 2. It must stand after the complete divisor: behind the closing parenthesis of a
// call, behind END of a CASE, and behind OVER (...) or WITHIN GROUP (...). A divisor written with
// a decimal point or exponent gets no cast. In the block, 7/2 is 3.5 in the numeric bind but is
// rounded to 4 when assigned to the integer variable.
const DivisionCase kDivisionCases[] = {
    {{"division_of_literals", "select 7/2, 7 / -2, 1/24*24 - 1 < 0.001 from dual",
      "select 7/2::numeric, 7 / -2::numeric, 1/24::numeric*24 - 1 < 0.001 from dual", Kind::Query, {}},
     {}, {"3.5000000000000000|-3.5000000000000000|t"}},
    {{"an_hour_ago",
      "select to_char(to_date('2020-01-01 12:00', 'YYYY-MM-DD HH24:MI') - 1/24, 'YYYY-MM-DD HH24:MI'), "
      "case when sysdate - 1/24 < sysdate then 'ja' end from dual",
      "select to_char(to_date('2020-01-01 12:00', 'YYYY-MM-DD HH24:MI') - 1/24::numeric, 'YYYY-MM-DD HH24:MI'), "
      "case when oracle.sysdate() - 1/24::numeric < oracle.sysdate() then 'ja' end from dual", Kind::Query, {}},
     {}, {"2020-01-01 11:00|ja"}},
    {{"column_by_whole_number", "select id / 2, navn from br_forelder where id = 3",
      "select id / 2::numeric, navn from br_forelder where id = 3", Kind::Query, {}},
     {}, {"1.5000000000000000|Ola"}},
    {{"column_by_expression_call_and_case",
      "select id / (id + 1), id / abs(-2), 10 / - case when id > 0 then 4 end from br_forelder where id = 3",
      "select id / (id + 1)::numeric, id / abs(-2)::numeric, 10 / - case when id > 0 then 4 end::numeric "
      "from br_forelder where id = 3", Kind::Query, {}},
     {}, {"0.75000000000000000000|1.5000000000000000|-2.5000000000000000"}},
    {{"analytic_divisor",
      "select id, count(*) over () / count(*) over (partition by barn_type) from br_forelder order by id",
      "select id, count(*) over () / count(*) over (partition by barn_type)::numeric from br_forelder order by id",
      Kind::Query, {}},
     {}, {"1|1.5000000000000000", "2|3.0000000000000000", "3|1.5000000000000000"}},
    {{"ordered_set_divisor", "select 3 / percentile_disc(0.5) within group (order by id) from br_forelder",
      "select 3 / percentile_disc(0.5) within group (order by id)::numeric from br_forelder", Kind::Query, {}},
     {}, {"1.5000000000000000"}},
    {{"binds_divided", "select :a / :b from dual", "select $1 / $2::numeric from dual", Kind::Query, {"A", "B"}},
     {"7", "2"}, {"3.5000000000000000"}},
    {{"decimal_divisor_stays", "select 7/2.0, 7/2e0 from dual", "select 7/2.0, 7/2e0 from dual", Kind::Query, {}},
     {}, {"3.5000000000000000|3.5000000000000000"}},
    {{"division_in_literals_and_comments_untouched", "select '7/2' /* 7/2 */ from dual -- 1/24\n",
      "select '7/2' /* 7/2 */ from dual -- 1/24", Kind::Query, {}},
     {}, {"7/2"}},
    {{"division_by_outer_joined_column",
      "select f.id, b.id from br_forelder f, br_barn b where f.id = b.forelder_id(+) and 12 / b.id(+) > 1 "
      "order by f.id, b.id",
      "select f.id, b.id from br_forelder f LEFT JOIN br_barn b ON f.id = b.forelder_id AND 12 / b.id::numeric > 1 "
      "order by f.id, b.id", Kind::Query, {}},
     {}, {"1|10", "1|11", "2|null", "3|null"}},
    {{"division_in_block", "declare\n  i pls_integer := 7;\nbegin\n  :r := i / 2;\n  i := i / 2;\n  :h := i;\nend;",
      "declare\n  i integer := 7;\nbegin\n  qivb_r := i / 2::numeric;\n  i := i / 2::numeric;\n  qivb_h := i;\nend;",
      Kind::Block, {"R", "H"}},
     {QString(), QString()}, {"3.5000000000000000|4"}},
};

// Copies out the translation part of the rows, because the Translation test takes Case and knows
// nothing of values and answers. The vector is returned by value and ValuesIn copies from it, so
// the temporary may go away after the call.
std::vector<Case> DivisionTranslations()
{
    std::vector<Case> v;
    for (const DivisionCase& c : kDivisionCases) v.push_back(c.translation);
    return v;
}

// The text half of the division tests, which needs no server. A row that fails here and in
// OnServer.DivisionCasesRun has a changed translation, while one that fails just there has a text
// the server answers differently.
INSTANTIATE_TEST_SUITE_P(Division, Translation, ::testing::ValuesIn(DivisionTranslations()),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

// The schema comes back in the spelling PostgreSQL stores. Oracle folds unquoted names to upper
// case and PostgreSQL to lower case, so a name that is entirely upper case is lowered.
TEST(SqlBridge, SetSchemaNamesTheSchema)
{
    EXPECT_EQ(TQivSqlBridge::TranslateUncached(QStringLiteral("alter session set current_schema = QIV_FELLES")).schema,
              QStringLiteral("qiv_felles"));
    // "KOLVANE" in quotes is the same Oracle schema as kolvane without them, so it is folded as
    // well.
    EXPECT_EQ(TQivSqlBridge::TranslateUncached(QStringLiteral("alter session set current_schema=\"KOLVANE\"")).schema,
              QStringLiteral("kolvane"));
    // A quoted name with mixed case is a different name from its folded form and has to keep its
    // letters.
    EXPECT_EQ(TQivSqlBridge::TranslateUncached(QStringLiteral("alter session set current_schema = \"Blandet\"")).schema,
              QStringLiteral("Blandet"));
    // A closing semicolon and a comment may follow the name. Other trailing text means the
    // statement is not a schema change: for "qiv_felles; drop table t", reporting SetSchema would
    // silently discard the second statement.
    EXPECT_EQ(TQivSqlBridge::TranslateUncached(QStringLiteral("alter session set current_schema = topark; -- arkiv")).schema,
              QStringLiteral("topark"));
    // a text that is more than a schema name is not cut down to its first word
    for (const char* sql : {"alter session set current_schema = qiv_felles.x",
                            "alter session set current_schema = qiv_felles; drop table t"})
        EXPECT_NE(TQivSqlBridge::TranslateUncached(QString::fromLatin1(sql)).kind, Kind::SetSchema) << sql;
}

// Language and date format settings are replaced by a query that succeeds and returns no rows, so
// a caller can run the result like other queries without changing the server session.
TEST(SqlBridge, SessionLanguageSettingsAreHarmless)
{
    for (const char* sql : {"alter session set nls_language = NORWEGIAN", "ALTER SESSION SET NLS_LANGUAGE=ENGLISH",
                            "alter session set nls_date_format = 'DD.MM.YYYY'"}) {
        // The kind, the read-only flag and the text are checked together, since the replacement
        // has to look like an ordinary read-only query in all three.
        const auto st = TQivSqlBridge::TranslateUncached(QString::fromLatin1(sql));
        EXPECT_EQ(st.kind, Kind::Query) << sql;
        EXPECT_TRUE(st.readOnly) << sql;
        EXPECT_EQ(st.text, QStringLiteral("SELECT NULL WHERE false")) << sql;
    }
    // Other session settings are not swallowed.
    EXPECT_EQ(TQivSqlBridge::TranslateUncached(QStringLiteral("alter session set current_schema = X")).kind,
              Kind::SetSchema);
}

// The statement kind and the read-only flag are separate answers. A statement can be a Query and
// still not be read-only.
TEST(SqlBridge, ReadOnlyOnlyForPlainQueries)
{
    EXPECT_TRUE(TQivSqlBridge::TranslateUncached(QStringLiteral("select 1 from dual")).readOnly);
    // The statement starts with WITH and not SELECT, so the classification cannot rest on the
    // first word being SELECT.
    EXPECT_TRUE(TQivSqlBridge::TranslateUncached(QStringLiteral("with x as (select 1 a from dual) select a from x")).readOnly);
    // Here the first token is a parenthesis, and the SELECT behind it has to be recognised for
    // both the kind and the flag.
    const auto paren = TQivSqlBridge::TranslateUncached(QStringLiteral("(select 1 from dual)"));
    EXPECT_EQ(paren.kind, Kind::Query);
    EXPECT_TRUE(paren.readOnly);
    // FOR UPDATE returns rows, so it stays a Query, but it locks them, and PostgreSQL refuses it
    // in a read-only transaction. The flag therefore has to be false.
    const auto forUpdate = TQivSqlBridge::TranslateUncached(QStringLiteral("select a from t where id = 1 for update nowait"));
    EXPECT_EQ(forUpdate.kind, Kind::Query);
    EXPECT_FALSE(forUpdate.readOnly);
    EXPECT_FALSE(TQivSqlBridge::TranslateUncached(QStringLiteral("update t set a = 1")).readOnly);
}

TEST(SqlBridge, BindParamName)
{
    // Takes the upper-case name as it stands in binds and gives the name the translated block
    // uses. The prefix keeps a bind apart from a local variable of the same name, as in a block
    // that has both function_result and :function_result.
    EXPECT_EQ(TQivSqlBridge::BindParamName(QStringLiteral("FUNCTION_RESULT")), QStringLiteral("qivb_function_result"));
}

// Shows that a registration changes later translations and drops just the cached texts it affects.
// The order matters: the texts must be in the cache without parentheses before the routine is
// registered.
TEST(SqlBridge, RegisteredNoArgRoutine)
{
    const QString sql = QStringLiteral("select qiv_x.egen_rutine from dual");
    // With three parts the unregistered name stays whole, since it could also be schema, table and
    // column. Once registered, it loses the schema and gains the parentheses.
    const QString withSchema = QStringLiteral("select s.QIV_X.Egen_Rutine r from dual");
    // Names the package's qualifier qiv_x but not the routine. Dropping cached texts by the
    // qualifier alone would remove this one too, and the pointer comparison below would show it.
    const QString other = QStringLiteral("select t.egen_kolonne from qiv_x.t t");
    // Two rounds are needed because a text translated once is not kept. The second round stores
    // it, so the stale forms really are in the cache when the registration comes.
    for (int twice = 0; twice < 2; ++twice) { // cached from the second translation on
        EXPECT_EQ(TQivSqlBridge::Translate(sql).text, sql);
        EXPECT_EQ(TQivSqlBridge::Translate(withSchema).text, withSchema);
        TQivSqlBridge::Translate(other);
    }
    // The third translation of this text, so it is served from the cache. Holding the result also
    // keeps its buffer alive, so a newly made text could not end up at the same address by chance.
    const TQivBridgeStatement before = TQivSqlBridge::Translate(other);
    // Registered in upper case, while the texts write the name in lower and mixed case. The match
    // ignores case, and the texts keep the spelling they had.
    TQivSqlBridge::RegisterNoArgRoutine(QStringLiteral("QIV_X.EGEN_RUTINE"));
    // the cache forgets the translations that name the routine
    EXPECT_EQ(TQivSqlBridge::Translate(sql).text, QStringLiteral("select qiv_x.egen_rutine() from dual"));
    EXPECT_EQ(TQivSqlBridge::Translate(withSchema).text, QStringLiteral("select QIV_X.Egen_Rutine() r from dual"));
    // and keeps the others: a cached translation is handed out as the same shared text
    const TQivBridgeStatement after = TQivSqlBridge::Translate(other);
    // Equal text alone would also hold after a new translation. The address comparison that
    // follows is what proves the entry survived, since copies of a QString share one buffer.
    EXPECT_EQ(after.text, before.text);
    EXPECT_EQ(after.text.constData(), before.text.constData()) << "translated anew: the cache was cleared";
    // a name registered again changes nothing
    TQivSqlBridge::Translate(sql);
    // The text has been translated twice since the registration removed its old entry, so by now
    // it is in the cache, and this copy holds the cached buffer for comparison.
    const TQivBridgeStatement cached = TQivSqlBridge::Translate(sql);
    // The same routine in lower case. It is recognised as known already, so the cache entry must
    // be left in place and the next translation must return the same buffer.
    TQivSqlBridge::RegisterNoArgRoutine(QStringLiteral("qiv_x.egen_rutine"));
    EXPECT_EQ(TQivSqlBridge::Translate(sql).text.constData(), cached.text.constData());
}

TEST(SqlBridge, ATextTranslatedOnceIsNotKept)
{
    // A search with its values written into the text is translated once: caching it would only
    // fill the cache. A text that comes again is kept from then on.
    const QString sql = QStringLiteral("select id from t where navn = 'Søk som kommer %1 gang'").arg(::getpid());
    // The three results are held in variables so that their buffers stay allocated. The address
    // comparisons below rely on this: a freed buffer could be reused and make two separate
    // translations look like one.
    const TQivBridgeStatement first = TQivSqlBridge::Translate(sql);
    const TQivBridgeStatement second = TQivSqlBridge::Translate(sql);
    const TQivBridgeStatement third = TQivSqlBridge::Translate(sql);
    // The content has to be the same whether or not the cache is involved. Just the addresses may
    // differ.
    EXPECT_EQ(first.text, second.text);
    // Different buffers show that the second call translated again.
    EXPECT_NE(first.text.constData(), second.text.constData()) << "the first translation was kept";
    // The same buffer shows that the third call was answered from what the second one stored.
    EXPECT_EQ(second.text.constData(), third.text.constData()) << "the second translation was not kept";
}

TEST(SqlBridge, RoutinesRegisteredWhileOtherThreadsTranslateAreNeverMissed)
{
    // Threads translate texts naming routines while the routines are registered one by one: once
    // a registration has returned, every translation of a text naming it has the parentheses.
    constexpr int kRoutines = 200;
    // Routines with a number below this have finished registering. It is raised after
    // RegisterNoArgRoutine has returned, which is what lets a reader count a missing "()" as an
    // error.
    std::atomic<int> registered{0};
    std::atomic<bool> stop{false};
    // Counts translations without parentheses for routines that were already registered. The
    // threads add to this counter, and the main thread asserts on it once they have ended.
    std::atomic<int> stale{0};
    auto text = [](int i) { return QStringLiteral("select qiv_y.rutine_%1 from dual").arg(i); };
    std::vector<std::unique_ptr<QThread>> threads;
    for (int t = 0; t < 3; ++t) {
        // The lambda captures locals by reference, so the threads must have ended before this
        // function returns. The wait loop further down makes sure of that.
        threads.emplace_back(QThread::create([&] {
            while (!stop) {
                // Read once, before the translations. With done = 10, routines 0 to 9 must have
                // their parentheses, whatever the main thread registers in the meantime.
                const int done = registered.load();
                for (int i = 0; i < done; ++i)
                    if (!TQivSqlBridge::Translate(text(i)).text.contains(QLatin1String("()")))
                        ++stale;
                // Translates up to three names past the registered ones, for example 10, 11 and 12
                // when done is 10. This puts texts without parentheses into the cache just as
                // their registration arrives. The results are ignored, since both forms are right
                // at that moment.
                for (int i = done; i < kRoutines && i < done + 3; ++i)
                    TQivSqlBridge::Translate(text(i)); // cached before its registration
            }
        }));
        threads.back()->start();
    }
    for (int i = 0; i < kRoutines; ++i) {
        TQivSqlBridge::RegisterNoArgRoutine(QStringLiteral("qiv_y.rutine_%1").arg(i));
        // Stored after the registration and not before. In the opposite order a thread could read
        // the new count while the routine was still unknown and report a false error.
        registered = i + 1;
        // Gives the translating threads a chance to run between registrations, so the two
        // activities overlap.
        QThread::yieldCurrentThread();
    }
    // Ends the thread loops. Each thread finishes the round it is in, so the waits come before the
    // counter is read.
    stop = true;
    for (auto& t : threads)
        t->wait();
    EXPECT_EQ(stale.load(), 0);
    // A last pass with no other thread running. It catches a stale text that was put back into the
    // cache during the race and would otherwise be served from then on.
    for (int i = 0; i < kRoutines; ++i)
        EXPECT_EQ(TQivSqlBridge::Translate(text(i)).text, QStringLiteral("select qiv_y.rutine_%1() from dual").arg(i));
}

TEST(SqlBridge, TransactionControlInItsOracleForms)
{
    using C = TQivBridgeStatement::Control;
    // A statement that is not transaction control has control None and an empty savepoint. The
    // savepoint keeps the spelling of the text: "SP#1" is not lowered. In "rollback to savepoint"
    // with nothing after it, the last word is the savepoint's name, because the keyword is
    // optional there.
    const struct {
        // Read as UTF-8, since one of the rows has a Norwegian letter in its comment.
        const char* oracle;
        C control;
        const char* savepoint;
    } cases[] = {
        {"commit", C::Commit, ""},
        {"COMMIT WORK;", C::Commit, ""},
        {"commit comment 'nattjobb' write nowait batch", C::Commit, ""},
        {"commit /* lagre */ work -- nå\n", C::Commit, ""},
        {"commit write wait", C::Commit, ""},
        {"Rollback", C::Rollback, ""},
        {"rollback work;", C::Rollback, ""},
        {"savepoint foer_endring", C::Savepoint, "foer_endring"},
        {"SAVEPOINT SP#1;", C::Savepoint, "SP#1"},
        {"rollback to savepoint foer_endring", C::RollbackToSavepoint, "foer_endring"},
        {"ROLLBACK WORK TO SP1", C::RollbackToSavepoint, "SP1"},
        {"rollback to savepoint", C::RollbackToSavepoint, "savepoint"},
        // not transaction control, or not in a form the layer takes on itself
        {"commit force '22.57.53'", C::None, ""},
        {"rollback work force '22.57.53'", C::None, ""},
        {"commit comment", C::None, ""},
        {"savepoint", C::None, ""},
        {"savepoint \"Navn\"", C::None, ""},
        {"rollback to", C::None, ""},
        {"savepoint a b", C::None, ""},
        {"commit; commit", C::None, ""},
        {"committed", C::None, ""},
        {"select commit from dual", C::None, ""},
        {"begin commit; end;", C::None, ""},
    };
    for (const auto& c : cases) {
        const TQivBridgeStatement st = TQivSqlBridge::TranslateUncached(QString::fromUtf8(c.oracle));
        EXPECT_EQ(int(st.control), int(c.control)) << c.oracle;
        // Kind and control have to agree in both directions, so a caller may test either one.
        // "commit force" therefore has control None and a kind other than TransactionControl.
        EXPECT_EQ(st.kind == Kind::TransactionControl, c.control != C::None) << c.oracle;
        EXPECT_EQ(st.savepoint.toStdString(), std::string(c.savepoint)) << c.oracle;
    }
}

// A text that cannot be translated faithfully must raise an error and not yield a near match.
TEST(SqlBridge, FaultyTextThrows)
{
    // After the unbalanced quotes and parentheses come outer joins with no equivalent: (+) beside
    // OR, a circle where a, b and c each depend on another, both sides marked, and (+) outside a
    // query. The ROWNUM rows are refused because LIMIT acts on the finished result: "select
    // count(*) ... rownum <= 1" turned into LIMIT 1 would count the whole table and then keep that
    // single row.
    const char* bad[] = {
        "select 'abc from dual",
        "select \"abc from dual",
        "select (1 from dual",
        "select 1) from dual",
        "select 1 from a, b where a.id = b.id(+) or a.x = 1",
        "select 1 from a, b, c where a.id = b.id(+) and b.id = c.id(+) and c.id = a.id(+)",
        "select 1 from a, b where a.id(+) = b.id(+)",
        "update t set a = 1 where t.id = u.id(+)",
        // ROWNUM picks rows before they are counted, grouped or made distinct
        "select count(*) from t where a = 1 and rownum <= 1",
        "select distinct a from t where rownum <= 5",
        "select a, max(b) from t where rownum < 5 group by a",
        "select a, count(*) over () from t where rownum <= 3",
        "/* unterminated",
    };
    for (const char* sql : bad) {
        // A try block is used in place of EXPECT_THROW because the message is checked as well.
        try {
            TQivSqlBridge::TranslateUncached(QString::fromUtf8(sql));
            // Records a failure without ending the test, so the remaining texts are still tried.
            ADD_FAILURE() << "no error for: " << sql;
        } catch (const Exception& e) {
            // The fixed prefix marks the error as coming from the translation. The text after it
            // is left open, so details may change without touching this test.
            EXPECT_TRUE(e.Message().startsWith(QStringLiteral("SQL-oversetting feilet: "))) << e.what();
        }
    }
}

// Four threads read and fill the cache at the same time, and the shared text must come back
// unchanged.
TEST(SqlBridge, CacheIsSharedBetweenThreads)
{
    const QString sql = QStringLiteral("select a from t where b = :b and c = :c");
    // Taken without the cache, so the threads are compared with a result that the cache had no
    // part in.
    const TQivBridgeStatement expected = TQivSqlBridge::TranslateUncached(sql);
    std::atomic<int> wrong{0};
    std::vector<std::unique_ptr<QThread>> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back(QThread::create([&] {
            for (int i = 0; i < 500; ++i) {
                // Odd rounds ask for the shared text. Even rounds append a digit from 0 to 6,
                // which turns the last bind into :c0 to :c6 and gives seven further texts, so
                // entries are added while others are being read.
                const auto st = TQivSqlBridge::Translate(i % 2 ? sql : sql + QString::number(i % 7));
                // Counted in an atomic and asserted once after the threads have ended.
                if (i % 2 && (st.text != expected.text || st.binds != expected.binds)) ++wrong;
            }
        }));
        threads.back()->start();
    }
    for (auto& t : threads) t->wait();
    EXPECT_EQ(wrong.load(), 0);
}

// ---------------------------------------------------------------------------------------------
// On the server

class OnServer : public ::testing::Test {
protected:
    // Runs once before the first OnServer test. The rows are chosen for the join tests: Per (1)
    // has two children, Kari (2) has one, Ola (3) has none, and just Lise (10) has a child of her
    // own. Changing a row changes expected answers throughout the class, including the division
    // rows that count parents or list children.
    static void SetUpTestSuite()
    {
        // Plain CREATE TABLE, so the tables must not exist beforehand. They are made by the
        // administrator and not by the user the tests log on as, hence the GRANT to "KOLVANE".
        KolvaneTest::AdminExec(QStringLiteral(
            "CREATE TABLE kolvane.br_forelder (id integer PRIMARY KEY, navn varchar(40), barn_type varchar(10));"
            "CREATE TABLE kolvane.br_barn (id integer PRIMARY KEY, forelder_id integer, type varchar(10), navn varchar(40));"
            "CREATE TABLE kolvane.br_barnebarn (id integer PRIMARY KEY, barn_id integer, navn varchar(40));"
            "INSERT INTO kolvane.br_forelder VALUES (1, 'Per', 'A'), (2, 'Kari', 'B'), (3, 'Ola', 'A');"
            "INSERT INTO kolvane.br_barn VALUES (10, 1, 'A', 'Lise'), (11, 1, 'B', 'Jon'), (12, 2, 'A', 'Ida');"
            "INSERT INTO kolvane.br_barnebarn VALUES (100, 10, 'Mia');"
            "GRANT SELECT ON kolvane.br_forelder, kolvane.br_barn, kolvane.br_barnebarn TO \"KOLVANE\";"));
    }
    // Opens a new connection for each test, so temporary functions and sequence state do not carry
    // over from one to the next.
    void SetUp() override
    {
        const auto logon = KolvaneTest::MainUser();
        // Takes the port out of a string of the form host:port/name: first what follows the colon,
        // then what comes before the slash.
        const QString port = KolvaneTest::Database().section(u':', 1).section(u'/', 0, 0);
        // The role name is in upper case and a connection string is not folded, hence toUpper. The
        // order of search_path matters: pg_catalog would be searched first if it were left out, so
        // naming it last lets functions in qiv_support and oracle win over built-in ones with the
        // same name and arguments.
        const QString conninfo = QStringLiteral("host=127.0.0.1 port=%1 dbname='%2' user='%3' password='%4' "
                                                "options='-c search_path=kolvane,qiv_support,oracle,pg_catalog'")
                                     .arg(port, KolvaneTest::DatabaseName(), logon.user.toUpper(), logon.password);
        // libpq hands back a connection object even when the logon fails, which is why the status
        // is tested. The assertion then skips the test body, but TearDown still runs and releases
        // the object.
        fConn = PQconnectdb(conninfo.toUtf8().constData());
        ASSERT_EQ(PQstatus(fConn), CONNECTION_OK) << PQerrorMessage(fConn);
        // Discards server notices, such as the one from DROP FUNCTION IF EXISTS when there is
        // nothing to drop. Errors are not affected, since they arrive in the result.
        PQsetNoticeProcessor(fConn, [](void*, const char*) {}, nullptr);
    }
    // Closing the session also removes what the test created in pg_temp.
    void TearDown() override { PQfinish(fConn); }

    // Runs a translated statement; rows as "v1|v2" lines. A null QString passes SQL null.
    QStringList Rows(const QString& oracle, const QStringList& values = {})
    {
        // Values are matched by position with the translation's binds, so a name used twice in the
        // text takes one value.
        const TQivBridgeStatement st = TQivSqlBridge::TranslateUncached(oracle);
        return RunPg(st.text, values);
    }
    // Sends a text as it is, with no translation. PQexecParams takes a single command for each
    // call, which is why RunBlock drops, creates and calls in separate steps.
    QStringList RunPg(const QString& sql, const QStringList& values = {})
    {
        // The params list just points into these byte arrays, so they have to live until
        // PQexecParams has returned.
        std::vector<QByteArray> utf8;
        std::vector<const char*> params;
        for (const QString& v : values) utf8.push_back(v.toUtf8());
        // A null QString is sent as SQL null, while an empty but non-null QString is sent as an
        // empty string.
        for (int i = 0; i < values.size(); ++i) params.push_back(values[i].isNull() ? nullptr : utf8[i].constData());
        // No parameter types are given, so the server infers them from the statement. Values and
        // results travel as text.
        PGresult* r = PQexecParams(fConn, sql.toUtf8().constData(), int(params.size()), nullptr,
                                   params.empty() ? nullptr : params.data(), nullptr, nullptr, 0);
        QStringList rows;
        const auto status = PQresultStatus(r);
        // A server error becomes a test failure and an empty list. Callers that ignore the rows,
        // such as LikeCasesRun, rely on that to notice a statement the server refuses. A command
        // without a result set also gives an empty list, but no failure.
        if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
            ADD_FAILURE() << sql.toStdString() << ": " << PQresultErrorMessage(r);
        } else {
            // SQL null is written as the word null, so a text column holding that word would look
            // the same in the result.
            for (int i = 0; i < PQntuples(r); ++i) {
                QStringList cols;
                for (int c = 0; c < PQnfields(r); ++c)
                    cols << (PQgetisnull(r, i, c) ? QStringLiteral("null") : QString::fromUtf8(PQgetvalue(r, i, c)));
                rows << cols.join(u'|');
            }
        }
        // Reached on success and on error alike, because the error branch does not return early.
        PQclear(r);
        return rows;
    }
    // Creates pg_temp.t with the given parameters around the translated block, calls it.
    QStringList RunBlock(const QString& oracle, const QString& params, const QStringList& values)
    {
        // A plpgsql block cannot take $1 from outside, so its binds become parameters of a
        // temporary function. The caller declares them under their qivb_ names and gives the
        // values in the order of those declarations.
        const TQivBridgeStatement st = TQivSqlBridge::TranslateUncached(oracle);
        EXPECT_EQ(st.kind, Kind::Block);
        // A test may run several blocks, and CREATE FUNCTION without OR REPLACE would fail on the
        // second. Replacing would not do either, since PostgreSQL does not let a replacement
        // change the result type, and that follows from the INOUT parameters.
        RunPg(QStringLiteral("DROP FUNCTION IF EXISTS pg_temp.t"));
        // The $q$ quoting lets the block keep its own single quotes. Both values go into one arg
        // call, so a marker such as %1 inside the block text is not taken for a place to fill in.
        RunPg(QStringLiteral("CREATE FUNCTION pg_temp.t(%1) AS $q$%2$q$ LANGUAGE plpgsql").arg(params, st.text));
        QStringList args;
        // Builds "$1,$2,..." with one entry for each value. INOUT parameters are also inputs, so a
        // bind that is just written to needs an entry as well, normally null.
        for (int i = 0; i < values.size(); ++i) args << QStringLiteral("$%1").arg(i + 1);
        // The INOUT parameters come back as the columns of one row, in the order they were
        // declared.
        return RunPg(QStringLiteral("SELECT * FROM pg_temp.t(%1)").arg(args.join(u',')), values);
    }

    // Owned by the fixture: opened in SetUp and closed in TearDown. It is the logon of the
    // ordinary user, while AdminExec is used where objects have to be created.
    PGconn* fConn = nullptr;
};

TEST_F(OnServer, OuterJoinKeepsParentsWithoutChildren)
{
    // The same query without (+) serves as the control: Ola has no child and is left out.
    const QString inner = QStringLiteral(
        "select f.id, b.navn from br_forelder f, br_barn b where f.id = b.forelder_id order by f.id, b.navn");
    // With (+) on the child's column Ola appears with a null name, and the other three rows are
    // unchanged.
    const QString outer = QStringLiteral(
        "select f.id, b.navn from br_forelder f, br_barn b where f.id = b.forelder_id(+) order by f.id, b.navn");
    EXPECT_EQ(Rows(inner), QStringList({"1|Jon", "1|Lise", "2|Ida"}));
    EXPECT_EQ(Rows(outer), QStringList({"1|Jon", "1|Lise", "2|Ida", "3|null"}));
}

// A marked condition belongs in ON. With type 'A', Per keeps Lise and loses Jon, and Ola stays
// with null; in WHERE the same condition would remove Ola. With 'B', neither Kari, whose child is
// of type A, nor Ola finds a match, so "b.id is null" picks 2 and 3. In the last query Kari is of
// type B and her child of type A, so she is shown with null.
TEST_F(OnServer, OuterJoinWithConstantSideAndFilter)
{
    // the constant condition limits the children joined, not the parents shown
    EXPECT_EQ(Rows(QStringLiteral("select f.id, b.navn from br_forelder f, br_barn b "
                                  "where f.id = b.forelder_id(+) and b.type(+) = :t order by f.id"),
                   {QStringLiteral("A")}),
              QStringList({"1|Lise", "2|Ida", "3|null"}));
    // a condition on the child without (+) keeps Oracle's meaning: parents without a child of type B
    EXPECT_EQ(Rows(QStringLiteral("select f.id from br_forelder f, br_barn b "
                                  "where f.id = b.forelder_id(+) and b.type(+) = 'B' and b.id is null order by f.id")),
              QStringList({"2", "3"}));
    // a join to the parent's own column
    EXPECT_EQ(Rows(QStringLiteral("select f.id, b.navn from br_forelder f, br_barn b "
                                  "where f.id = b.forelder_id(+) and f.barn_type = b.type(+) order by f.id")),
              QStringList({"1|Lise", "2|null", "3|null"}));
}

TEST_F(OnServer, OuterJoinChainAndSubquery)
{
    // The tables are listed from grandchild to parent, the reverse of the order the joins need.
    // Jon and Ida have no children and Ola has no child at all, so the nulls start at different
    // depths.
    EXPECT_EQ(Rows(QStringLiteral("select f.id, b.navn, bb.navn from br_barnebarn bb, br_barn b, br_forelder f "
                                  "where f.id = b.forelder_id(+) and b.id = bb.barn_id(+) order by f.id, b.navn")),
              QStringList({"1|Jon|null", "1|Lise|Mia", "2|Ida|null", "3|null|null"}));
    // The join is translated inside the subquery, where Ola is the one parent without a child.
    EXPECT_EQ(Rows(QStringLiteral("select navn from br_forelder where id in "
                                  "(select f.id from br_forelder f, br_barn b where f.id = b.forelder_id(+) and b.id is null)")),
              QStringList({"Ola"}));
    // count(b.id) skips nulls, so Ola gets 0. The LIMIT belongs to the outer query and does not
    // reach into the grouped one.
    EXPECT_EQ(Rows(QStringLiteral("select x.id, x.antall from (select f.id, count(b.id) antall from br_forelder f, br_barn b "
                                  "where f.id = b.forelder_id(+) group by f.id) x where rownum <= 5 order by x.id")),
              QStringList({"1|2", "2|1", "3|0"}));
    // Neither derived table has an alias, and the translation gives them one each. Three parents
    // times three children make 9.
    EXPECT_EQ(Rows(QStringLiteral("select count(*) from (select id from br_forelder), (select id from br_barn)")),
              QStringList({"9"}));
    // The inner join refers to f of the outer query. Per qualifies through Jon and Kari through
    // Ida, both without children, while Ola has no child to start from.
    EXPECT_EQ(Rows(QStringLiteral("select navn from br_forelder f where exists (select 1 from br_barn b, br_barnebarn bb "
                                  "where b.forelder_id = f.id and b.id = bb.barn_id(+) and bb.id is null) order by navn")),
              QStringList({"Kari", "Per"}));
    // The first branch is put in parentheses with its LIMIT, since PostgreSQL does not accept
    // LIMIT directly before UNION. The limit of 3 must not count the row from the second branch.
    EXPECT_EQ(Rows(QStringLiteral("select f.id from br_forelder f, br_barn b where f.id = b.forelder_id(+) "
                                  "and b.id is null and rownum <= 3 union all select 0 from dual")),
              QStringList({"3", "0"}));
}

TEST_F(OnServer, NamesSequencesAndPseudoColumns)
{
    EXPECT_EQ(Rows(QStringLiteral("select \"TEKST\" from \"QIV_FELLES\".\"FELLES_INFO\" where \"ID\" = :id"), {"1"}),
              QStringList({"Felles skjema"}));
    // currval fails in a session that has not yet called nextval, and this connection is new, so
    // the answer also depends on NEXTVAL being evaluated first.
    const QStringList seq = Rows(QStringLiteral("select \"KOLVANE\".\"TEST_SEQ\".NEXTVAL, test_seq.currval from dual"));
    ASSERT_EQ(seq.size(), 1);
    // Compares the two columns with each other, because the number itself depends on earlier use
    // of the sequence.
    EXPECT_EQ(seq.first().section(u'|', 0, 0), seq.first().section(u'|', 1, 1));
    // The CASE reduces values that change with time to one fixed answer: the user's name if the
    // dates are set and uid is positive, otherwise null.
    EXPECT_EQ(Rows(QStringLiteral("select case when sysdate is not null and systimestamp is not null "
                                  "and uid > 0 then user end from dual")),
              QStringList({"KOLVANE"}));
    EXPECT_EQ(Rows(QStringLiteral("select 1 from dual minus select 2 from dual")), QStringList({"1"}));
}

TEST_F(OnServer, BindsOnlyOutsideLiteralsNamesAndComments)
{
    // one parameter for the name used twice; the colons in the literal, the quoted alias and the
    // comments stay text
    const QString sql = QStringLiteral("select ':x' lit, navn \":y\" /* :z */ from br_forelder -- :w\n"
                                       " where id = :Id and :ID > 0 order by 1");
    // :Id and :ID are one bind, so one value is enough. If a colon in the literal, the alias or a
    // comment were counted, the list would be longer and the call below would lack values.
    EXPECT_EQ(TQivSqlBridge::TranslateUncached(sql).binds, QStringList({"ID"}));
    EXPECT_EQ(Rows(sql, {"2"}), QStringList({":x|Kari"}));
}

TEST_F(OnServer, RoutinesWithAndWithoutArguments)
{
    // The br_pakke schema is also created by the two block tests that need it, so each uses IF NOT
    // EXISTS and the tests can run in either order or alone.
    KolvaneTest::AdminExec(QStringLiteral(
        "CREATE SCHEMA IF NOT EXISTS br_pakke; GRANT USAGE ON SCHEMA br_pakke TO \"KOLVANE\";"
        "CREATE OR REPLACE FUNCTION br_pakke.ganger_to(i integer) RETURNS integer LANGUAGE sql AS $$ SELECT i * 2 $$;"));
    // a routine of no arguments, written without parentheses, with and without its schema
    const QStringList roles = Rows(QStringLiteral("select qiv_role_admin.get_enabled_roles from dual"));
    // Asserted and not just expected, since first() on an empty list is undefined.
    ASSERT_EQ(roles.size(), 1);
    EXPECT_TRUE(roles.first().contains(QStringLiteral("QIV_BRUKER"))) << roles.first().toStdString();
    // The package is a schema of its own in PostgreSQL, so the owner in front of it is dropped.
    // The answer has to match the two-part form.
    EXPECT_EQ(Rows(QStringLiteral("select QIV_METADATA.QIV_ROLE_ADMIN.GET_ENABLED_ROLES from dual")), roles);
    // a package routine named with its schema, in quotes
    EXPECT_EQ(Rows(QStringLiteral("select \"KOLVANE\".\"BR_PAKKE\".\"GANGER_TO\"(I => :i) from dual"), {"21"}),
              QStringList({"42"}));
}

TEST_F(OnServer, HintsAndCommentsPassThrough)
{
    // The line break that ends the "--" comment must survive the translation. Without it the rest
    // of the query, including the WHERE clause, would be part of the comment.
    EXPECT_EQ(Rows(QStringLiteral("select /*+ first_rows(1) */ navn -- første kolonne\n"
                                  "  from br_forelder /* foreldrene */ where id = 2")),
              QStringList({"Kari"}));
}

TEST_F(OnServer, RecordVariablesInABlock)
{
    // CREATE TYPE has no IF NOT EXISTS, hence the to_regtype test. The type has to exist before
    // the function that returns it. In the block below, :I_ID is used twice but is one parameter,
    // and parent 3 gives "3|Ola|A|Ola": the id, two fields of the record and the name read into
    // the %rowtype variable.
    KolvaneTest::AdminExec(QStringLiteral(
        "CREATE SCHEMA IF NOT EXISTS br_pakke; GRANT USAGE ON SCHEMA br_pakke TO \"KOLVANE\";"
        "DO $$ BEGIN IF to_regtype('br_pakke.forelder_t') IS NULL THEN "
        "  CREATE TYPE br_pakke.forelder_t AS (navn varchar(40), barn_type varchar(10)); END IF; END $$;"
        "CREATE OR REPLACE FUNCTION br_pakke.hent(i_id integer) RETURNS br_pakke.forelder_t LANGUAGE sql AS"
        "  $$ SELECT navn, barn_type FROM kolvane.br_forelder WHERE id = i_id $$;"));
    // a package record type named with its schema, filled by a call and copied field by field
    EXPECT_EQ(RunBlock(QStringLiteral("declare\n  function_result kolvane.\"BR_PAKKE\".forelder_t;\n"
                                      "  r br_forelder%rowtype;\nbegin\n"
                                      "  function_result := \"KOLVANE\".\"BR_PAKKE\".\"HENT\"(I_ID => :I_ID);\n"
                                      "  :record_var2 := function_result.NAVN;\n"
                                      "  :record_var3 := function_result.BARN_TYPE;\n"
                                      "  select * into r from br_forelder where id = :I_ID;\n"
                                      "  :record_var4 := r.navn;\nend;"),
                       QStringLiteral("INOUT qivb_i_id integer, INOUT qivb_record_var2 text, "
                                      "INOUT qivb_record_var3 text, INOUT qivb_record_var4 text"),
                       {"3", QString(), QString(), QString()}),
              QStringList({"3|Ola|A|Ola"}));
}

TEST_F(OnServer, BlocksCompileAndRun)
{
    // Traced: i starts at 2 but is overwritten with 1, the count of rows in dual, so x is 10 + 1 +
    // 1.5. The variable n keeps two decimals, which gives 12.50. In the next block 1 becomes true,
    // is negated and returns as 0, while the flag itself comes back unchanged as 1.
    EXPECT_EQ(RunBlock(QStringLiteral("declare\n  n number(10,2) := 1.5;\n  i pls_integer := 2;\n  s varchar2(10);\n"
                                      "  c clob;\n  b blob;\nbegin\n  select count(*) into i from dual;\n"
                                      "  :x := :x + i + n;\nend;\n/"),
                       QStringLiteral("INOUT qivb_x numeric"), {"10"}),
              QStringList({"12.50"}));
    // the archive's boolean wrapper: a local function_result beside the bind :function_result
    EXPECT_EQ(RunBlock(QStringLiteral("declare\n  function_result boolean;\n  I_FLAGG boolean;\nbegin\n"
                                      "  I_FLAGG := sys.diutil.int_to_bool(:I_FLAGG);\n  function_result := not I_FLAGG;\n"
                                      "  :function_result := sys.diutil.bool_to_int(function_result);\nend;"),
                       QStringLiteral("INOUT qivb_i_flagg integer, INOUT qivb_function_result integer"), {"1", QString()}),
              QStringList({"1|0"}));
    // raise_application_error reaches the caller as ORA-20001
    const TQivBridgeStatement st = TQivSqlBridge::TranslateUncached(
        QStringLiteral("begin if :x > 0 then raise_application_error(-20001, 'For stor'); end if; end;"));
    // Made by hand under its own name and not through RunBlock, because RunBlock would report the
    // expected error as a test failure.
    RunPg(QStringLiteral("CREATE FUNCTION pg_temp.r(INOUT qivb_x integer) AS $q$%1$q$ LANGUAGE plpgsql").arg(st.text));
    // 5 is above zero, so the block raises. PQexec is called directly here so that the failed
    // result can be examined.
    PGresult* r = PQexec(fConn, "SELECT * FROM pg_temp.r(5)");
    EXPECT_EQ(PQresultStatus(r), PGRES_FATAL_ERROR);
    EXPECT_NE(std::string(PQresultErrorMessage(r)).find("ORA-20001: For stor"), std::string::npos);
    PQclear(r);
    // The same function with 0 skips the raise and hands its parameter back, which shows that the
    // error came from the condition.
    EXPECT_EQ(RunPg(QStringLiteral("SELECT * FROM pg_temp.r(0)")), QStringList({"0"}));
}

TEST_F(OnServer, BlockCallsAProcedure)
{
    // DOBLE changes its INOUT argument and INGENTING takes none, which covers a call with a value
    // coming back and a call written without parentheses.
    KolvaneTest::AdminExec(QStringLiteral(
        "CREATE SCHEMA IF NOT EXISTS br_pakke; GRANT USAGE ON SCHEMA br_pakke TO \"KOLVANE\";"
        "CREATE OR REPLACE PROCEDURE br_pakke.doble(INOUT v integer) LANGUAGE plpgsql AS $$ BEGIN v := v * 2; END $$;"
        "CREATE OR REPLACE PROCEDURE br_pakke.ingenting() LANGUAGE plpgsql AS $$ BEGIN NULL; END $$;"));
    // 21 is copied into the local v, doubled by the procedure, which writes the result back into
    // v, and then copied out as 42.
    EXPECT_EQ(RunBlock(QStringLiteral("declare\n  v pls_integer;\nbegin\n  v := :x;\n"
                                      "  \"KOLVANE\".\"BR_PAKKE\".\"DOBLE\"(V => v);\n  br_pakke.ingenting;\n  :x := v;\nend;"),
                       QStringLiteral("INOUT qivb_x integer"), {"21"}),
              QStringList({"42"}));
}

TEST_F(OnServer, LikeCasesRun)
{
    // Tests that the server accepts the translated texts. The rows found are ignored, and a
    // refused statement shows up as a failure from RunPg.
    for (const Case& c : kLikeCases) {
        SCOPED_TRACE(c.name);
        QStringList values;
        // The same short text for each bind will do, as the answers are not compared.
        for (qsizetype i = 0; i < c.binds.size(); ++i) values << QStringLiteral("K");
        if (c.kind == Kind::Block) {
            QStringList params;
            // One INOUT text parameter for each bind, in the order of binds, so that the
            // declarations line up with the values.
            for (const QString& b : c.binds) params << QStringLiteral("INOUT ") + TQivSqlBridge::BindParamName(b) + QStringLiteral(" text");
            RunBlock(QString::fromUtf8(c.oracle), params.join(u','), values);
        } else {
            Rows(QString::fromUtf8(c.oracle), values);
        }
    }
}

TEST_F(OnServer, DivisionCasesRun)
{
    // Examples from the three parents: two are of type A and one of type B, so 3 divided by the
    // size of the group gives 1.5, 3 and 1.5. The middle id is 2, so the ordered-set row gives 3/2
    // = 1.5.
    for (const DivisionCase& c : kDivisionCases) {
        SCOPED_TRACE(c.translation.name);
        const QString oracle = QString::fromUtf8(c.translation.oracle);
        if (c.translation.kind == Kind::Block) {
            QStringList params;
            // Declared numeric and not integer, since an integer parameter would round away the
            // fraction the test is after.
            for (const QString& b : c.translation.binds)
                params << QStringLiteral("INOUT ") + TQivSqlBridge::BindParamName(b) + QStringLiteral(" numeric");
            EXPECT_EQ(RunBlock(oracle, params.join(u','), c.values), c.rows);
        } else {
            EXPECT_EQ(Rows(oracle, c.values), c.rows);
        }
    }
}

TEST_F(OnServer, LikeMatchesBackslashesAsOracleDoes)
{
    // After the C++ escapes are resolved, the stored texts are C:\foto\a.jpg, C:foto, abc\, abc
    // and a%b: two with a backslash, near matches without one, and one with a real percent sign.
    KolvaneTest::AdminExec(QStringLiteral(
        "CREATE TABLE kolvane.br_sti (id integer PRIMARY KEY, sti varchar(40));"
        "INSERT INTO kolvane.br_sti VALUES (1, 'C:\\foto\\a.jpg'), (2, 'C:foto'), (3, 'abc\\'), (4, 'abc'), (5, 'a%b');"
        "GRANT SELECT ON kolvane.br_sti TO \"KOLVANE\";"));
    // Appends the ORDER BY so that the lists can be compared directly. Each condition passes
    // through the translation by way of Rows.
    const auto ids = [&](const QString& condition, const QStringList& values = {}) {
        return Rows(QStringLiteral("select id from br_sti where ") + condition + QStringLiteral(" order by id"), values);
    };
    // without ESCAPE a backslash is a plain character
    EXPECT_EQ(ids(QStringLiteral("sti like 'C:\\foto%'")), QStringList({"1"}));
    // The pattern ends in a backslash. With PostgreSQL's default escape this is an error, because
    // nothing follows the escape character.
    EXPECT_EQ(ids(QStringLiteral("sti LIKE 'abc\\'")), QStringList({"3"}));
    // The same pattern as a bound value, which shows that the translation of the condition matters
    // and not the way the pattern is supplied.
    EXPECT_EQ(ids(QStringLiteral("sti like :p"), {QStringLiteral("abc\\")}), QStringList({"3"}));
    // The pattern means "contains a backslash", which holds for rows 1 and 3, so NOT LIKE leaves
    // 2, 4 and 5.
    EXPECT_EQ(ids(QStringLiteral("sti not like '%\\%'")), QStringList({"2", "4", "5"}));
    // The pattern is built from a call and a concatenation and becomes C:\% in upper case. ESCAPE
    // '' has to cover the whole expression.
    EXPECT_EQ(ids(QStringLiteral("upper(sti) like upper(:p) || '%'"), {QStringLiteral("c:\\")}), QStringList({"1"}));
    // with ESCAPE '\' the backslash escapes, as the string search writes it
    EXPECT_EQ(ids(QStringLiteral("sti like 'C:\\\\foto%' ESCAPE '\\'")), QStringList({"1"}));
    EXPECT_EQ(ids(QStringLiteral("sti like 'abc\\\\' escape '\\'")), QStringList({"3"}));
    // The escaped percent sign is a plain character here and matches a%b in row 5.
    EXPECT_EQ(ids(QStringLiteral("sti like 'a\\%b' escape '\\'")), QStringList({"5"}));
    // inside a block, in a condition and in a query
    EXPECT_EQ(RunBlock(QStringLiteral("begin if :s like 'abc\\' then select count(*) into :n from br_sti "
                                      "where sti like 'C:\\%'; end if; end;"),
                       QStringLiteral("INOUT qivb_s text, INOUT qivb_n integer"), {QStringLiteral("abc\\"), QString()}),
              QStringList({"abc\\|1"}));
}

} // namespace

// The names a query uses, each with the part it plays: what a check of another user's SQL reads.
TEST(NameUses, EachNameWithThePartItPlays)
{
    using U = TQivSqlNameUse::Kind;
    // One query with many kinds of name side by side. CAST itself is not listed, but its type is.
    // A column marked (+) is still a reference and not a call. The field in "(f).z" hangs on an
    // expression and not on a name, so it is reported as "other", and so is "$", since binds are
    // written with a colon. The name inside the closing comment must not appear.
    const QList<TQivSqlNameUse> uses = TQivSqlBridge::NameUses(QStringLiteral(
        "select f.fotoark_id, count(*) n from foto_solgran.fotoark f join lister__listedata l on l.objekt_id = f.fotoark_id, "
        "\"KOLVANE\".\"T\" where f.tittel::varchar2 = cast(x as date) and y = date '2001-01-01' and f.sted_id(+) = 1 "
        "and s.p(1) and (f).z = 2 and f.* is not null and w = $1 -- kommentar(a)\n"));
    QStringList seen;
    for (const TQivSqlNameUse& u : uses) {
        const char* kind = u.kind == U::Reference ? "ref" : u.kind == U::Table ? "table" : u.kind == U::Alias ? "alias"
                         : u.kind == U::TableAlias ? "talias" : u.kind == U::QueryName ? "query"
                         : u.kind == U::Call    ? "call" : u.kind == U::Type ? "type" : "other";
        // Prints the parts and the text next to each other: the parts are folded and free of
        // quotes (kolvane|t), while the text keeps the spelling of the query ("KOLVANE"."T").
        seen << QStringLiteral("%1 %2 %3").arg(QLatin1String(kind), u.parts.join(u'|'), u.text);
    }
    EXPECT_EQ(seen, (QStringList{
                        "ref f|fotoark_id f.fotoark_id", "call count count", "alias n n",
                        "table foto_solgran|fotoark foto_solgran.fotoark", "talias f f", "table lister__listedata lister__listedata",
                        "talias l l", "ref l|objekt_id l.objekt_id", "ref f|fotoark_id f.fotoark_id",
                        "table kolvane|t \"KOLVANE\".\"T\"", "ref f|tittel f.tittel", "type varchar2 varchar2", "ref x x",
                        "type date date", "ref y y", "type date date", "ref f|sted_id f.sted_id", "call s|p s.p",
                        "ref f f", "other  .z", "ref f|* f.*", "ref w w", "other  $"}))
        << seen.join(u'\n').toStdString();
    // text that does not read as SQL is refused as the translation refuses it
    EXPECT_THROW(TQivSqlBridge::NameUses(QStringLiteral("select (1 from dual")), Exception);
}

namespace {

// The uses of a query as "kind parts" (relation marked by "@"), and the text it was read as.
QStringList Uses(const QString& sql, QString* text = nullptr)
{
    using U = TQivSqlNameUse::Kind;
    // Uses come back in the order NameUses gives them, so the expected lists below test order as
    // well as content.
    QStringList seen;
    for (const TQivSqlNameUse& u : TQivSqlBridge::NameUses(sql, text)) {
        const char* kind = u.kind == U::Reference ? "ref" : u.kind == U::Table ? "table" : u.kind == U::Alias ? "alias"
                         : u.kind == U::TableAlias ? "talias" : u.kind == U::QueryName ? "query"
                         : u.kind == U::Call    ? "call" : u.kind == U::Type ? "type" : "other";
        // A use without parts, as with the "other" entries, is shown by its text. The "@" marks a
        // qualified name whose qualifier is a relation readable at that point.
        seen << QStringLiteral("%1 %2%3").arg(QLatin1String(kind), u.parts.isEmpty() ? u.text : u.parts.join(u'|'),
                                              u.relation ? QStringLiteral("@") : QString());
    }
    return seen;
}

} // namespace

// What a check reads as no code never reaches the server: the text read has every comment as a
// blank, whatever the server would have made of it (a "--" comment it ends at a carriage return,
// a "/*" comment it nests, a quote inside one).
TEST(NameUses, TheTextReadHoldsNoComment)
{
    QString text;
    // Oracle ends this comment at the line feed, while PostgreSQL also ends it at the carriage
    // return and would run the call behind it. The text read has one blank in place of the comment
    // and keeps the line feed.
    Uses(QStringLiteral("select a from t where b > 0 --\r or dbms_pipe.send_message('x') = 0\nand 1 = 1"), &text);
    EXPECT_EQ(text, QStringLiteral("select a from t where b > 0  \nand 1 = 1"));
    Uses(QStringLiteral("select a from t /* /* */ where ' */ or pg_sleep(1) is null --' = 'x'"), &text);
    EXPECT_EQ(text, QStringLiteral("select a from t   where ' */ or pg_sleep(1) is null --' = 'x'"));
    // The comment is the only thing separating two words here, so it has to be replaced by a blank
    // and not just cut out.
    Uses(QStringLiteral("select a/*x*/from t"), &text);
    EXPECT_EQ(text, QStringLiteral("select a from t"));
    // and where the server would end the comment elsewhere, the check says so
    EXPECT_EQ(Uses(QStringLiteral("select a from t --\r x\n")), (QStringList{"other --", "ref a", "table t"}));
    // The nested opening is reported as "other", ahead of the names, so a caller can refuse the
    // text even though the comment has been taken out.
    EXPECT_EQ(Uses(QStringLiteral("select a from t /* /* */")), (QStringList{"other /*", "ref a", "table t"}));
    // A carriage return directly before the line feed is an ordinary line ending. Both readings
    // end the comment there, so nothing is reported.
    EXPECT_EQ(Uses(QStringLiteral("select a -- x\r\nfrom t /* x */")), (QStringList{"ref a", "table t"}));
    // each name knows where it stands in the text read
    const QList<TQivSqlNameUse> placed = TQivSqlBridge::NameUses(QStringLiteral("select a /* x */ from s . \"T\" t"), &text);
    // Asserted before the list is indexed. Positions count in the text handed back and not in the
    // one passed in, which differ here because of the comment.
    ASSERT_EQ(placed.size(), 3);
    // The stretch runs from the first part to the last and takes in the blanks around the dot and
    // the quotes.
    EXPECT_EQ(text.mid(placed[1].at, placed[1].length), QStringLiteral("s . \"T\""));
    EXPECT_EQ(text.mid(placed[2].at, placed[2].length), QStringLiteral("t"));
    // N'...' is an ordinary text constant, in the text read and in the translation
    EXPECT_EQ(Uses(QStringLiteral("select a from t where b = N'x''y' or c = n'z'"), &text),
              (QStringList{"ref a", "table t", "ref b", "ref c"}));
    // The N prefix is gone, while the doubled quote inside the constant stays as it was.
    EXPECT_EQ(text, QStringLiteral("select a from t where b = 'x''y' or c = 'z'"));
    EXPECT_EQ(TQivSqlBridge::TranslateUncached(QStringLiteral("select N'æ' from dual")).text,
              QStringLiteral("select 'æ' from dual"));
}

// What the server could read otherwise than the check is no name it can pass.
TEST(NameUses, WhatTheServerCouldReadOtherwiseIsOther)
{
    // Hides the Case of the translation tests inside this test. The length check after the loop
    // rests on PostgreSQL keeping 63 bytes of an identifier: a name of 64 letters would be cut to
    // a different name, so it is reported as "other".
    struct Case {
        const char* sql;
        QStringList uses;
    };
    // Scope decides the last group. In "with x as (select a from x)" the inner x is a real table,
    // since a CTE that is not recursive does not see itself, and the outer x is the query. A
    // derived table cannot see its neighbour t, and the second branch of a UNION cannot see the
    // alias x of the first, so those references lack the "@". In the correlated EXISTS the outer t
    // is visible, and its reference has the mark.
    const Case cases[] = {
        // characters outside the plain ones of SQL: the server reads them as part of a name
        {"select a from t where b\u00a0= 1", {"other U+00A0", "ref a", "table t", "ref b"}},
        {"select a from t where b = 1\vor c = 1", {"other U+000B", "ref a", "table t", "ref b", "ref c"}},
        {"select Å from t", {"other U+00C5", "ref å", "table t"}},
        {"select å from t where b = 'Å' and \"Ø\" = 1", {"ref å", "table t", "ref b", "ref ø"}},
        // a grammar word before a parenthesis where the grammar takes none is a call to the server
        {"select a from t where prior(1) = 1", {"ref a", "table t", "call prior"}},
        {"select by(1) from t", {"call by", "table t"}},
        {"select over(1) from t", {"call over", "table t"}},
        {"select a from t where b in (1) and like(1) = 1", {"ref a", "table t", "ref b", "call like"}},
        {"select count(*) over (partition by a order by (b)) from t where c like ('x')",
         {"call count", "ref a", "ref b", "table t", "ref c"}},
        // a grammar word where a table is expected, and a quoted dotted name
        {"select a from first", {"ref a", "other first"}},
        {"select a from t, lateral (select 1 from dual) x", {"ref a", "table t", "call lateral", "table dual", "talias x"}},
        {"select a from \"s.t\"", {"ref a", "table s.t"}},
        // a CTE's own names, where they stand for their query
        {"with x (c) as (select a from t) select x.c from x", {"query x", "alias c", "ref a", "table t", "ref x|c@", "query x"}},
        {"with x as (select a from x) select a from x", {"query x", "ref a", "table x", "ref a", "query x"}},
        // a qualifier is a table only where the table is read
        {"select t.a from t where exists (select 1 from u where u.b = t.a)",
         {"ref t|a@", "table t", "table u", "ref u|b@", "ref t|a@"}},
        {"select d.a from t, (select t.a from u) d", {"ref d|a@", "table t", "ref t|a", "table u", "talias d"}},
        {"select a from t x union select x.a from u", {"ref a", "table t", "talias x", "ref x|a", "table u"}},
        {"select 1 pg_sleep from t x", {"alias pg_sleep", "table t", "talias x"}},
    };
    // The query is added to a failure message because these rows have no names of their own.
    for (const Case& c : cases)
        EXPECT_EQ(Uses(QString::fromUtf8(c.sql)), c.uses) << c.sql;
    // a name the server would cut short
    EXPECT_EQ(Uses(QStringLiteral("select %1 from t").arg(QString(64, u'a'))).first(),
              QStringLiteral("other ") + QString(64, u'a'));
}
