// The query builder on a generated five-level table tree of about 200 nodes: building the SQL
// with 20 constraints and a 30-field layout, the XML round trip of that query, and the bridge
// translation of the statement, against the time the server takes to plan it (EXPLAIN).
#include "Bench.h"
#include "meta/QIV_MetaData.h"
#include "meta/QIV_MetaData_FieldLayout.h"
#include "meta/QIV_QuerySystem_Imp.h"
#include "platform/oracle/QivSqlBridge.h"
#include "support/KolvaneTestDb.h"

#include <QElapsedTimer>
#include <libpq-fe.h>

namespace {

// Levels of generated tables: R -> A1..A5 -> B1..B4 -> C1..C3 -> D1..D2, every table with an id
// and ten data columns; each table of a level has a key column to each table of the next.
struct Generated {
    // Holds the model for as long as root is used, since root is a bare pointer to a table created
    // through it.
    QivRef<TQIVMetaData> model;
    TQivMetaData_Table* root = nullptr;
    QString ddl;
};

// Works in two passes, because a foreign key needs both its tables to exist: first the 15 tables
// with their DDL, then the 43 keys between neighbouring levels. One node for each path down from R
// gives 1 + 5 + 20 + 60 + 120 = 206.
Generated Generate()
{
    Generated g;
    g.model = TQIVMetaData::Create();
    const QList<QStringList> levels = {{"R"},
                                       {"A1", "A2", "A3", "A4", "A5"},
                                       {"B1", "B2", "B3", "B4"},
                                       {"C1", "C2", "C3"},
                                       {"D1", "D2"}};
    // The counters run across the whole model, not per table, so no ID repeats. The first pass
    // uses field IDs 1 to 165 (15 tables of 11 fields), and the key columns carry on from 166.
    int tableID = 0, fieldID = 0, keyID = 0;
    QHash<QString, TQivMetaData_Table*> tables;
    for (int l = 0; l < levels.size(); ++l)
        for (const QString& name : levels[l]) {
            auto* t = g.model->CreateTable(QStringLiteral("KOLVANE.BQ_") + name);
            t->SetID(++tableID);
            t->CreateField(QStringLiteral("ID"))->SetID(++fieldID);
            t->PrimaryKey()->AddFieldName(QStringLiteral("ID"));
            QStringList columns{QStringLiteral("id integer PRIMARY KEY")};
            for (int c = 1; c <= 10; ++c) {
                t->CreateField(QStringLiteral("F%1").arg(c))->SetID(++fieldID);
                columns << QStringLiteral("f%1 varchar(100)").arg(c);
            }
            // The DDL gets its key columns here, while the metadata gets the matching fields in
            // the second pass. The last level has no next one and so gets none.
            if (l + 1 < levels.size())
                for (const QString& next : levels[l + 1])
                    columns << QStringLiteral("ref_%1 integer").arg(next.toLower());
            t->SetFieldsFullyRead();
            tables[name] = t;
            // The grant is needed because the tables are created over the admin connection but
            // planned as user KOLVANE.
            g.ddl += QStringLiteral("CREATE TABLE kolvane.bq_%1 (%2, rowid bigint GENERATED ALWAYS AS IDENTITY UNIQUE);"
                                    "GRANT SELECT ON kolvane.bq_%1 TO \"KOLVANE\";")
                         .arg(name.toLower(), columns.join(QStringLiteral(", ")));
        }
    for (int l = 0; l + 1 < levels.size(); ++l)
        for (const QString& from : levels[l])
            for (const QString& to : levels[l + 1]) {
                // The name must match the ref_ column in the DDL apart from case, as PostgreSQL
                // folds unquoted names to lower case.
                auto* f = tables[from]->CreateField(QStringLiteral("REF_") + to);
                f->SetID(++fieldID);
                auto* k = new TQivMetaData_ForeignKey(from + u'_' + to, g.model.get());
                k->Setup(++keyID, tables[from], tables[to], false);
                k->FieldPairs()->Add(f, tables[to]->FieldByName(QStringLiteral("ID")));
                g.model->AddForeignKey(k);
            }
    // Runs once all the keys have been added.
    g.model->BuildRelations();
    g.root = tables[QStringLiteral("R")];
    return g;
}

} // namespace

// Each stage feeds the next: the last built statement is the reference for the XML round trip,
// then the input of the translation, whose text the server finally plans.
KOLVANE_BENCH(query_builder)
{
    Generated g = Generate();
    auto builder = std::make_shared<TQivQueryBuilder>(g.model, g.root);
    auto nodes = builder->GetAllNodes();
    // 30 layout fields and 20 constraints spread over the tree.
    auto layout = std::make_shared<TQivMetaData_FieldLayout>(g.model);
    layout->SetRootNode(builder->GetRootNode());
    for (int i = 0; i < 30; ++i) {
        // 7 and 30 share no factor, so the 30 fields land on 30 different nodes (0, 7, 14, 21, 28,
        // 5, ...). The tree must have at least 30 nodes.
        auto node = nodes->GetItem((i * 7) % 30); // a search names a corner of the tree

        auto e = layout->GetFields()->Add();
        e->SetTableNode(node);
        e->SetField(node->GetTable()->FieldByName(QStringLiteral("F%1").arg(i % 10 + 1)));
    }
    builder->SetFieldLayout(layout);
    builder->SetUseOuterJoins(true);
    builder->SetOrdering(orPrimaryKey);
    std::vector<QivRef<IQivNodeField>> fields;
    QStringList values;
    for (int i = 0; i < 20; ++i) {
        // Gives 20 different nodes (3, 14, 25, 6, ...), all among the 30 that carry layout fields.
        auto node = nodes->GetItem((i * 11 + 3) % 30);
        fields.push_back(std::make_shared<TQivNodeField>(
            node, node->GetTable()->FieldByName(i % 4 == 0 ? QStringLiteral("ID") : QStringLiteral("F%1").arg(i % 10 + 1))));
        // Must stay in step with fields, as build pairs them by index. Every fourth value is a
        // range on ID, such as 4..104; the others are texts with quote characters inside.
        values << (i % 4 == 0 ? QStringLiteral("%1..%2").arg(i).arg(i + 100) : QStringLiteral("Verdi '%1'").arg(i));
    }
    // The node fields are made once outside, so a call covers parsing the 20 texts into
    // constraints and generating the SQL.
    auto build = [&]() {
        builder->SetState(qsCustomizingQuery);
        auto list = builder->GetQueryConstraints();
        for (size_t i = 0; i < fields.size(); ++i)
            list->Add(list->CreateConstraintFromText(fields[i], values[int(i)]));
        return builder->GetSQL();
    };

    const int n = 10000;
    QString sql;
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < n; ++i)
        sql = build();
    // Nanoseconds to microseconds per build: 5 s for the whole loop would be 500 us.
    const double buildUs = t.nsecsElapsed() / 1000.0 / n;


    const int m = 1000;
    QString back;
    t.restart();
    for (int i = 0; i < m; ++i) {
        // Written, then read back onto the same tree (the layout names that tree's nodes).
        builder->LoadFromXML(builder->GetXML());
        back = builder->GetSQL();
    }
    // Includes one GetSQL a round besides writing and reading the XML.
    const double xmlUs = t.nsecsElapsed() / 1000.0 / m;
    // Only the last round is compared, but each round starts from what the previous one loaded.
    if (back != sql)
        throw std::runtime_error("the XML round trip gave another statement");

    t.restart();
    QString pg;
    // The same statement goes in every time, so a cached answer would hide the cost of
    // translating.
    for (int i = 0; i < m; ++i)
        pg = TQivSqlBridge::TranslateUncached(sql).text;
    const double translateUs = t.nsecsElapsed() / 1000.0 / m;

    // Nothing before this point needs the tables on the server; EXPLAIN does, as the planner must
    // find them.
    KolvaneTest::AdminExec(g.ddl);
    const auto logon = KolvaneTest::MainUser();
    // The database string has the form host:port/name, and is taken apart at the slash and then at
    // the colon.
    const QString host = logon.database.section(QLatin1Char('/'), 0, 0);
    const QString conninfo = QStringLiteral("host=%1 port=%2 dbname=%3 user=KOLVANE password=%4")
                                 .arg(host.section(QLatin1Char(':'), 0, 0), host.section(QLatin1Char(':'), 1),
                                      logon.database.section(QLatin1Char('/'), 1), logon.password);
    PGconn* c = PQconnectdb(conninfo.toUtf8().constData());
    if (PQstatus(c) != CONNECTION_OK)
        throw std::runtime_error(PQerrorMessage(c));
    // Plain EXPLAIN plans the statement without running it. The time still includes parsing and
    // the trip to the server.
    const QByteArray explain = "EXPLAIN " + pg.toUtf8();
    const int e = 20;
    t.restart();
    for (int i = 0; i < e; ++i) {
        PGresult* r = PQexec(c, explain.constData());
        if (PQresultStatus(r) != PGRES_TUPLES_OK) {
            // Copied before PQclear, which frees the result's own message text.
            const std::string message = PQresultErrorMessage(r);
            PQclear(r);
            PQfinish(c);
            throw std::runtime_error(message);
        }
        PQclear(r);
    }
    const double planUs = t.nsecsElapsed() / 1000.0 / e;
    PQfinish(c);

    // The table count is the commas in the FROM clause plus one, so it relies on commas standing
    // only between tables.
    out << QStringLiteral("   tree of %1 nodes, %2 tables in FROM, %3 characters of SQL\n")
               .arg(nodes->Count())
               .arg(builder->GetSQLClause_From().count(u',') + 1)
               .arg(sql.size());
    out << QStringLiteral("   build %1 us, XML round trip %2 us, bridge translation %3 us, server planning (EXPLAIN) %4 us\n")
               .arg(buildUs, 0, 'f', 1)
               .arg(xmlUs, 0, 'f', 1)
               .arg(translateUs, 0, 'f', 1)
               .arg(planUs, 0, 'f', 1);
    // The XML round trip is left out of the ratio: 300 us of building and 200 us of translation
    // against 1000 us of planning give 0.50.
    out << QStringLiteral("   build + translation = %1 of planning (aim: below 1)\n")
               .arg((buildUs + translateUs) / planUs, 0, 'f', 2);
}
