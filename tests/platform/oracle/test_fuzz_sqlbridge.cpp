// Fuzzing the SQL bridge: any text is translated or refused with the bridge's own error.
#include "platform/oracle/QivSqlBridge.h"
#include "support/Fuzz.h"

namespace {

// Appends the piece the given number of times, so the length is the piece's length times the
// count: the 44-character "select a ... union all " taken 10000 times gives 440000 characters. A
// count of zero or less skips the loop and gives an empty string.
QString Repeat(const QString& piece, int times)
{
    QString s;
    for (int i = 0; i < times; ++i) s += piece;
    return s;
}

// Decodes each literal as UTF-8 into one entry, in the order given. Adjacent literals with no
// comma between them are joined by the language before they get here, which is how a long
// statement spans source lines; a comma forgotten between two entries would silently merge them.
std::vector<QString> Texts(std::initializer_list<const char*> texts)
{
    std::vector<QString> v;
    for (const char* t : texts) v.push_back(QString::fromUtf8(t));
    return v;
}

} // namespace

// A plain test with no fixture: it opens no session and hands the text straight to the translator.
TEST(FuzzSqlBridge, AnyTextIsTranslatedOrRefused)
{
    // Whole statements that mix features on purpose. The first has :Id and :ID differing only in
    // case; the second has colons inside a literal, a line comment and a block comment beside the
    // real :a.
    const std::vector<QString> corpus = Texts({
        "select a from t where a = :Id and b = :navn and c = :ID",
        "select ':x', \"Navn\", \"USER\" from \"QIV_FELLES\".\"FELLES_INFO\" -- :z\n where a = :a /* :b */",
        "begin :function_result := \"QIV_FELLES\".\"MEDIA_SERVER\".\"GET_DEST_PATH\"(I_ID => :I_ID); end;",
        "select q'[it's]', s.t.c, pkg.f(1), qiv_role_admin.get_enabled_roles from s.t",
        "insert into t (id, x) values (test_seq.NextVal, s.seq2.currval)",
        "select sysdate, SYSTIMESTAMP, uid, user, t.sysdate from t where rownum <= 10",
        "select a from t where rownum < 5 union all select b from u where rownum = 1 order by 1",
        "select f.navn, b.navn from br_forelder f, br_barn b, br_barnebarn bb where f.id = b.forelder_id(+) "
        "and b.type(+) = 'A' and b.id = bb.barn_id(+) and f.id in (select id from x) order by f.id",
        "select * from (select a from t), (select b from u) where exists (select 1 from v where v.a = 1)",
        "select a from t where a like 'x%' || b escape '\\' and c not like case when d then 'y' end",
        "declare v number; r t%rowtype; begin select a into v from t where id = :id; for x in (select 1 from dual) "
        "loop pkg.p(v); end loop; if v like 'a%' then null; elsif v > 1 then raise_application_error(-20001, 'x'); "
        "end if; commit; end;",
        "update app__app_versjonar set ktrl#les_rolle = :les_rolle where rowid = :row_id",
        "select case when a = 1 then:x else:y end from t where b in(:z)",
        "alter session set current_schema = \"Foto\"",
        "alter session set nls_date_format = 'DD.MM.YYYY'",
        "select T.IMAGE.SOURCE.localData, count(*) over () from QIV_METADATA.QIV__IMAGE T group by 1 having 1=1",
        "with x as (select 1 a from dual) select a from x minus select 2 from dual",
        "begin delete from t where a = :a; delete from u where b = :b; end;\n/",
        "select sysdate - 1/24, a / (b + 1), :x / - case when c then 2 end, f(a) / g(b) / 2.5 from t",
    });
    const std::vector<QString> dictionary = Texts({
        "(", ")", "(+)", "((", "))", "'", "''", "\"", ":", ":x", ":=", "::", ";", ",", ".", "..", "/*", "*/", "--",
        "\n", " ", "q'[", "]'", "q'", "select ", " from ", " where ", " and ", " or ", " rownum ", " <= ", " < 3",
        " like ", " escape ", " union ", " all ", " intersect ", " minus ", " group by ", " distinct ", "count(",
        " case ", " when ", " then ", " else ", " end ", " end;", "begin ", "declare ", " into ", " for update",
        " join ", " on ", " nextval", ".currval", "#", "$", "a#b", "1e", "1.5e+3", "date '", "sysdate", "%rowtype",
        "with ", " as ", "over (", "between ", "alter session set current_schema = ", "nls_", "/", " / 2", "/-"});
    // Deep nesting, long chains and text that ends too early. In the division entry each "(1/" is
    // closed by a "2)/", so with two of each it would begin (1/(1/2)/2)/ before the run of "a / -
    // "; the two counts must stay equal for the brackets to balance. In the entry starting "select
    // 'a" every added pair is an escaped quote, so the literal never ends.
    const std::vector<QString> crafted{
        Repeat(QStringLiteral("("), 30000) + QStringLiteral("select 1 from dual") + Repeat(QStringLiteral(")"), 30000),
        QStringLiteral("select ") + Repeat(QStringLiteral("("), 100000),
        QStringLiteral("select 1") + Repeat(QStringLiteral(")"), 100000),
        QStringLiteral("begin :x := ") + Repeat(QStringLiteral("("), 30000),
        QStringLiteral("select a from t where ") + Repeat(QStringLiteral("a like 'x%' or "), 20000) + QStringLiteral("1=1"),
        Repeat(QStringLiteral("select a from t where rownum <= 1 union all "), 10000) + QStringLiteral("select 1 from t"),
        QStringLiteral("select * from ") + Repeat(QStringLiteral("(select a from t), "), 10000) + QStringLiteral("t"),
        QStringLiteral("select 1 from a, b where ") + Repeat(QStringLiteral("a.x(+) + "), 20000) + QStringLiteral("b.y = 1"),
        QStringLiteral("select ") + Repeat(QStringLiteral(":b, "), 50000) + QStringLiteral("1 from dual"),
        QStringLiteral("select ") + Repeat(QStringLiteral("(1/"), 200) + Repeat(QStringLiteral("2)/"), 200)
            + Repeat(QStringLiteral("a / - "), 50000) + QStringLiteral("3 from dual"),
        QStringLiteral("select a from t where ") + Repeat(QStringLiteral("case when "), 20000) + QStringLiteral("1"),
        QStringLiteral("/*") + Repeat(QStringLiteral("x"), 100000),
        QStringLiteral("q'") + Repeat(QStringLiteral("["), 100000),
        QStringLiteral("select 'a") + Repeat(QStringLiteral("''"), 100000),
        Repeat(QStringLiteral("a."), 50000) + QStringLiteral("nextval"),
        QString(),
        QStringLiteral(";;;"),
    };
    // The translated text is dropped, so a wrong translation does not show here; what counts is
    // how the call ends. The lambda catches nothing, so an exception from the bridge passes on to
    // Run.
    KolvaneFuzz::Run<QString>(corpus, dictionary, crafted,
                              [](const QString& sql) { TQivSqlBridge::TranslateUncached(sql); });
}
