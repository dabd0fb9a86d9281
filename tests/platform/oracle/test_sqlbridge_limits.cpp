// The bridge on texts the program never writes itself: deep nesting is refused with the bridge's
// own error, a megabyte of text goes through each pass in linear time, binds written right after
// a word keep apart from it, and names holding "#" reach the server quoted.
#include <gtest/gtest.h>

#include "platform/common/QivException.h"
#include "platform/oracle/OracleQuery.h"
#include "platform/oracle/OracleSession.h"
#include "platform/oracle/QivSqlBridge.h"
#include "support/KolvaneTestDb.h"
#include "support/TimeLimits.h"


namespace {

QString Repeat(const QString& piece, int times)
{
    QString s;
    s.reserve(piece.size() * times);
    for (int i = 0; i < times; ++i) s += piece;
    return s;
}

QString ErrorOf(const QString& sql)
{
    try {
        TQivSqlBridge::TranslateUncached(sql);
    } catch (const Exception& e) {
        return e.Message();
    }
    return QString();
}

} // namespace

TEST(SqlBridgeLimits, DeepNestingIsRefusedWithTheBridgesOwnError)
{
    const QString inner = QStringLiteral("select 1 from dual");
    const struct {
        const char* name;
        QString sql;
        const char* message;
    } cases[] = {
        {"balanced", Repeat(QStringLiteral("("), 30000) + inner + Repeat(QStringLiteral(")"), 30000), "dypere enn 256"},
        {"never closed", QStringLiteral("select ") + Repeat(QStringLiteral("("), 30000), "dypere enn 256"},
        {"closed too often", QStringLiteral("select 1") + Repeat(QStringLiteral(")"), 30000), "for mange høyreparenteser"},
        {"closed first", QStringLiteral("select )") + Repeat(QStringLiteral("("), 30000), "for mange høyreparenteser"},
        {"in a block", QStringLiteral("begin :x := ") + Repeat(QStringLiteral("("), 30000) + QStringLiteral("1") +
                            Repeat(QStringLiteral(")"), 30000) + QStringLiteral("; end;"),
         "dypere enn 256"},
        {"in a like pattern", QStringLiteral("select 1 from t where a like ") + Repeat(QStringLiteral("("), 30000),
         "dypere enn 256"},
    };
    for (const auto& c : cases) {
        const QString message = ErrorOf(c.sql);
        EXPECT_TRUE(message.startsWith(QStringLiteral("SQL-oversetting feilet: "))) << c.name << ": " << message.toStdString();
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.message))) << c.name << ": " << message.toStdString();
    }
    // as deep as allowed still translates
    const QString deepest = QStringLiteral("select ") + Repeat(QStringLiteral("("), 255) +
                            QStringLiteral("select 1 from dual") + Repeat(QStringLiteral(")"), 255) +
                            QStringLiteral(" from dual");
    EXPECT_EQ(TQivSqlBridge::TranslateUncached(deepest).text, deepest);
}

// A text or a quoted name left open is refused with the bridge's own words, also where its last
// quote is written twice (that is a quote inside it); closed, with quotes inside, it translates.
TEST(SqlBridgeLimits, AnOpenTextOrQuotedNameIsRefusedWithTheBridgesOwnError)
{
    const struct {
        const char* sql;
        const char* message;
    } open[] = {
        {"select 'abc from dual", "tekstkonstant uten avsluttende apostrof"},
        {"select 'it''", "tekstkonstant uten avsluttende apostrof"},
        {"select N'abc from dual", "tekstkonstant uten avsluttende apostrof"},
        {"select q'[abc] from dual", "tekstkonstant uten avsluttende apostrof"},
        {"select \"abc from dual", "navn i anførselstegn uten avslutning"},
        {"select 1 from \"a\"\"", "navn i anførselstegn uten avslutning"},
    };
    for (const auto& c : open)
        EXPECT_EQ(ErrorOf(QString::fromUtf8(c.sql)), QStringLiteral("SQL-oversetting feilet: ") + QString::fromUtf8(c.message))
            << c.sql;
    // A bind written inside a text is text.
    for (const char* closed : {"select 'it'':x' from dual", "select N'it'':x' from dual"}) {
        EXPECT_EQ(ErrorOf(QString::fromUtf8(closed)), QString()) << closed;
        EXPECT_EQ(TQivSqlBridge::TranslateUncached(QString::fromUtf8(closed)).binds, QStringList()) << closed;
    }
    const QList<TQivSqlNameUse> names = TQivSqlBridge::NameUses(QStringLiteral("select 1 from \"a\"\"b\""));
    ASSERT_EQ(names.size(), 1);
    EXPECT_EQ(names[0].parts, QStringList{QStringLiteral("a\"b")});
}

// Each text is about a megabyte and stresses one pass that used to go over the text once per
// item (a LIKE, a SELECT of a UNION with ROWNUM, a derived table, a bind, a nested group).
TEST(SqlBridgeLimits, AMegabyteOfTextTakesSecondsNotMinutesInEachPass)
{
    const int n = 20000;
    QString nestedGroups;
    for (int i = 0; i < 2000; ++i)
        nestedGroups += Repeat(QStringLiteral("("), 250) + QStringLiteral("a = 1") + Repeat(QStringLiteral(")"), 250) +
                        QStringLiteral(" and ");
    QString binds;
    for (int i = 0; i < 60000; ++i) binds += QStringLiteral(":bind%1, ").arg(i);
    const struct {
        const char* name;
        QString sql;
    } cases[] = {
        {"like", QStringLiteral("select a from t where ") + Repeat(QStringLiteral("a like 'x%y' || b || 'z' or "), 3 * n / 2) +
                     QStringLiteral("1 = 1")},
        {"like in a block", QStringLiteral("begin if ") + Repeat(QStringLiteral("a like case when b then 'x%' end or "), n) +
                                QStringLiteral("1 = 1 then null; end if; end;")},
        {"union with rownum", Repeat(QStringLiteral("select a, b from t where c = 1 and rownum <= 1 union all "), n) +
                                  QStringLiteral("select a, b from t")},
        {"derived tables", QStringLiteral("select * from ") + Repeat(QStringLiteral("(select a, b from t where c = 1), "), n) +
                               QStringLiteral("t")},
        {"outer joins", QStringLiteral("select * from ") + Repeat(QStringLiteral("tabell_med_navn x, "), n / 2) +
                            QStringLiteral("t where ") + Repeat(QStringLiteral("t.id = x.id(+) and x.id(+) = 1 and "), n / 2) +
                            QStringLiteral("t.a = 1")},
        {"binds", QStringLiteral("select ") + binds + QStringLiteral("1 from dual")},
        {"divisions", QStringLiteral("select ") + Repeat(QStringLiteral("a / (b / - f(d) over ()) / "), n) +
                          QStringLiteral("2 from dual")},
        {"nested groups", QStringLiteral("select a from t where ") + nestedGroups + QStringLiteral("1 = 1")},
    };
    for (const auto& c : cases) {
        ASSERT_GT(c.sql.size(), 500000) << c.name;
        const KolvaneTest::CpuStopwatch timer;
        try {
            TQivSqlBridge::TranslateUncached(c.sql);
        } catch (const Exception& e) {
            // a refusal is as good as a translation here, as long as it comes quickly
            EXPECT_TRUE(e.Message().startsWith(QStringLiteral("SQL-oversetting feilet: "))) << c.name;
        }
        // a pass that goes over the text once per item took most of a minute here; a linear one
        // takes about a second of the thread's time, more on a machine whose cores are shared
        EXPECT_LT(timer.ElapsedMs(), 8000 * KolvaneTest::TimeFactor()) << c.name;
    }
}

TEST(SqlBridgeLimits, BindsRightAfterAWordStayApartFromIt)
{
    const struct {
        const char* oracle;
        const char* expected;
    } cases[] = {
        {"select case when a = 1 then:x else:y end from t where b in(:z) and c =:z",
         "select case when a = 1 then $1 else $2 end from t where b in($3) and c =$3"},
        {"select a from t where b = 1 and:x = 2", "select a from t where b = 1 and $1 = 2"},
        {"begin select a into:x from t where b =:y; end;",
         "begin select a into STRICT qivb_x from t where b =qivb_y; end;"},
        {"begin if:x = 1 then:y := 2; else:y := 3; end if; end;",
         "begin if qivb_x = 1 then qivb_y := 2; else qivb_y := 3; end if; end;"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TQivSqlBridge::TranslateUncached(QString::fromUtf8(c.oracle)).text.toStdString(),
                  std::string(c.expected));
}

TEST(SqlBridgeLimits, NamesWithHashAreQuoted)
{
    const struct {
        const char* oracle;
        const char* expected;
    } cases[] = {
        {"select app_id, versjon, ktrl#les_rolle, rowid from app__app_versjonar where app_id = upper(:app_id)",
         "select app_id, versjon, \"ktrl#les_rolle\", rowid from app__app_versjonar where app_id = upper($1)"},
        {"select t3.pakke_id, t3.KTRL#LES_ROLLE from app__pakke_versjonar t3",
         "select t3.pakke_id, t3.\"ktrl#les_rolle\" from app__pakke_versjonar t3"},
        {"update app__app_versjonar set ktrl#les_rolle = :les_rolle where rowid = :row_id",
         "update app__app_versjonar set \"ktrl#les_rolle\" = $1 where rowid = $2"},
        // "$" stands in PostgreSQL's names as it is
        {"select a$b, \"KTRL#LES_ROLLE\" from s.t$x", "select a$b, \"ktrl#les_rolle\" from s.t$x"},
        {"begin select ktrl#les_rolle into:r from t; end;",
         "begin select \"ktrl#les_rolle\" into STRICT qivb_r from t; end;"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TQivSqlBridge::TranslateUncached(QString::fromUtf8(c.oracle)).text.toStdString(),
                  std::string(c.expected));
}

// The same statements on the server: a SELECT no longer computes an XOR, an UPDATE no longer fails.
TEST(SqlBridgeLimits, HashNamesAndGluedBindsRunOnTheServer)
{
    KolvaneTest::AdminExec(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS kolvane.br_versjonar (app_id varchar(30), versjon integer, \"ktrl#les_rolle\" varchar(30),"
        "  rowid bigint GENERATED ALWAYS AS IDENTITY UNIQUE);"
        "DELETE FROM kolvane.br_versjonar;"
        "INSERT INTO kolvane.br_versjonar (app_id, versjon, \"ktrl#les_rolle\") VALUES ('KOLVANE', 1, 'QIV_BRUKER');"
        "GRANT SELECT, UPDATE ON kolvane.br_versjonar TO \"KOLVANE\";"));
    const auto logon = KolvaneTest::MainUser();
    TOracleSession session;
    session.SetLogonUsername(logon.user);
    session.SetLogonPassword(logon.password);
    session.SetLogonDatabase(logon.database);
    session.LogOn();

    TOracleQuery update;
    update.SetSession(&session);
    update.SetSQL(QStringLiteral("update br_versjonar set ktrl#les_rolle = :les_rolle where app_id = upper(:app_id)"));
    update.DeclareVariable(QStringLiteral("les_rolle"), otString);
    update.DeclareVariable(QStringLiteral("app_id"), otString);
    update.SetVariable(QStringLiteral("les_rolle"), QStringLiteral("QIV_ADMIN"));
    update.SetVariable(QStringLiteral("app_id"), QStringLiteral("kolvane"));
    update.Execute();
    EXPECT_EQ(update.RowsProcessed(), 1);
    session.Commit();

    TOracleQuery select;
    select.SetSession(&session);
    select.SetSQL(QStringLiteral("select ktrl#les_rolle, case when versjon = 1 then:a else:b end svar from br_versjonar"));
    select.DeclareVariable(QStringLiteral("a"), otString);
    select.DeclareVariable(QStringLiteral("b"), otString);
    select.SetVariable(QStringLiteral("a"), QStringLiteral("en"));
    select.SetVariable(QStringLiteral("b"), QStringLiteral("annen"));
    select.Execute();
    ASSERT_FALSE(select.Eof());
    EXPECT_EQ(select.FieldAsString(QStringLiteral("KTRL#LES_ROLLE")), QStringLiteral("QIV_ADMIN"));
    EXPECT_EQ(select.FieldAsString(QStringLiteral("SVAR")), QStringLiteral("en"));
}
