// Loading the metadata of a generated application of 500 tables with 30 fields each, against
// the same SELECT statements run through libpq in the same process as prepared statements.
#include "Bench.h"
#include "basis/L1DOA.h"
#include "basis/QIV_Interaction.h"
#include "meta/QIV_MetaData.h"
#include "platform/oracle/OracleSession.h"
#include "platform/oracle/QivSqlBridge.h"
#include "support/KolvaneTestDb.h"

#include <QElapsedTimer>
#include <libpq-fe.h>
#include <stdexcept>

namespace {

// The user of the benchmark: counts what the loading would tell, and answers nothing else.
class TCountingUser : public TInterfacedObject, public IQivInteraction {
public:
    // Picks the request's cancel index at once, so a message raised while loading is counted and
    // never waits for a person.
    TQivMessageAnswer ShowMessage(const TQivMessageRequest& ARequest) override
    {
        ++Count;
        return {ARequest.CancelIndex, false};
    }
    // The comma operator counts the call first and then yields false; the text passed by reference
    // is left as it came. The two overrides below work the same way.
    bool InputText(const QString&, const QString&, QString&, bool) override { return ++Count, false; }
    bool ChooseFromList(const QString&, const QString&, const QStringList&, int&) override { return ++Count, false; }
    bool ExecuteForm(TQivFormRequest&) override { return ++Count, false; }
    // Adds up over all eight loads and is read once after them, where any value but zero fails the
    // benchmark.
    int Count = 0;
};

// The loader's statements for application A, as the loader writes them.
QStringList LoaderStatements(int A)
{
    // The id is an int, so it can be joined into the SQL text without quoting, and the statements
    // need no parameters when they are prepared.
    const QString a = QString::number(A);
    // Used twice in the foreign key statement, so a key is read only when both the table it leaves
    // and the table it points to belong to the application.
    const QString s = QStringLiteral("(select TABELL_ID from MA_SKJEMA__TABELL_FOR_APPL where APPLIKASJON_ID=") + a
                      + QStringLiteral(")");
    // The position in this list becomes the number in the prepared name, from meta_0 to meta_5.
    // The interval and category statements carry no application id, so they read rows of other
    // applications too.
    return {
        QStringLiteral("SELECT TABELL_ID, NAVN, DISPLAY_NAVN, TABELL_TYPE, PRIMAER_NOKKEL_FELT, NORMALISERING, "
                       "DEFAULT_FELT_OPPSETT_ID, KATEGORI_ID, LISTE_QUERY, SKJEMA, SEKVENS, DEFAULT_SOEKE_OPPSETT_ID,  "
                       "SORTERINGSNR, OBJEKTVISER_FLAPP_TITTEL, BESKRIVELSE_KORT, PRIMAER_SOEKE_FELT FROM "
                       "MA_SKJEMA__TABELL WHERE TABELL_ID IN (SELECT TABELL_ID FROM MA_SKJEMA__TABELL_FOR_APPL WHERE "
                       "APPLIKASJON_ID = ")
            + a + QStringLiteral(") ORDER BY TABELL_ID"),
        QStringLiteral("SELECT f.FELT_ID, f.TABELL_ID, f.NAVN  FROM SKJEMA__FELT f WHERE f.tabell_id IN (SELECT "
                       "tabell_id FROM MA_SKJEMA__TABELL_FOR_APPL a WHERE a.applikasjon_id=")
            + a + QStringLiteral(") ORDER BY f.tabell_id, f.SORTERINGSNR, f.DISPLAY_NAVN"),
        QStringLiteral("SELECT * FROM SKJEMA__FREMMED_NOKKEL WHERE ((IGNORER<>'1' or IGNORER is null) and FRA_TABELL_ID in ")
            + s + QStringLiteral("  AND TIL_TABELL_ID IN ") + s + QStringLiteral(")"),
        QStringLiteral("select i.intervall_felt_id, i.fra_felt_id, i.til_felt_id, f.tabell_id from "
                       "QIV_METADATA.SKJEMA__INTERVALL_FELT i, QIV_METADATA.SKJEMA__FELT f where f.felt_id=i.intervall_felt_id"),
        QStringLiteral("SELECT * FROM MA_SKJEMA__TABELL_KATEGORI"),
        QStringLiteral("SELECT SKJEMA__BILDE_FELT.* FROM SKJEMA__BILDE_FELT,SKJEMA__FELT,MA_SKJEMA__TABELL_FOR_APPL "
                       "WHERE MA_SKJEMA__TABELL_FOR_APPL.APPLIKASJON_ID=")
            + a
            + QStringLiteral(" AND MA_SKJEMA__TABELL_FOR_APPL.TABELL_ID=SKJEMA__FELT.TABELL_ID"
                             " AND SKJEMA__FELT.FELT_ID = SKJEMA__BILDE_FELT.FELT_ID"),
    };
}

} // namespace

// Generates the application, then times the loader and libpq in turn on connections of their own.
// The results count only if the loaded model has exactly the generated numbers of tables, fields
// and keys.
KOLVANE_BENCH(metadata_load)
{
    // The INSERT texts below write 900 out themselves; only the table and field counts are filled
    // in through arg(). Another id has to be changed in both places.
    const int app = 900;
    const int tables = 500;
    const int fieldsPerTable = 30;
    // Field ids are the table id times 100 plus the field number, so table 100001 has 10000101 to
    // 10000130, and ids stay distinct only below 100 fields per table. Keys start at the second
    // table and point to the one before, which gives 499 keys for 500 tables. The space after each
    // modulo sign matters: without it, arg() would take the sign and the digits after it for a
    // place marker.
    KolvaneTest::AdminExec(QStringLiteral(
        "INSERT INTO qiv_metadata.skjema__applikasjon (applikasjon_id, navn) VALUES (900, 'Ytelse');"
        "INSERT INTO qiv_metadata.skjema__tabell_kategori (kategori_id, navn, super_kategori_id)"
        "  SELECT 90000 + g, 'Ytelse ' || g, CASE WHEN g = 0 THEN 0 ELSE 90000 END FROM generate_series(0, 9) g;"
        "INSERT INTO qiv_metadata.skjema__tabell (tabell_id, navn, display_navn, tabell_type, primaer_nokkel_felt,"
        "    kategori_id, sorteringsnr)"
        "  SELECT 100000 + g, 'YTELSE.TABELL_' || g, 'Tabell ' || g, 1, 'FELT_1', 90000 + g % 10, (g % 7)::text"
        "    FROM generate_series(1, %1) g;"
        "INSERT INTO qiv_metadata.skjema__tabell_for_appl (applikasjon_id, tabell_id)"
        "  SELECT 900, 100000 + g FROM generate_series(1, %1) g;"
        "INSERT INTO qiv_metadata.skjema__felt (felt_id, tabell_id, navn, display_navn, data_type, data_lengde,"
        "    ignorer, er_obligatorisk, bokstav_type, default_soeke_type, popup_type, sorteringsnr)"
        "  SELECT (100000 + g) * 100 + k, 100000 + g, 'FELT_' || k, 'Felt ' || k,"
        "    CASE WHEN k % 3 = 0 THEN 'NUMBER' ELSE 'VARCHAR2' END, 100, '0', '0', 0, 0, 0, k"
        "    FROM generate_series(1, %1) g, generate_series(1, %2) k;"
        "INSERT INTO qiv_metadata.skjema__fremmed_nokkel (nokkel_id, navn, fra_tabell_id, til_tabell_id, bruk_invers,"
        "    felt_par, ignorer)"
        "  SELECT 100000 + g, 'YTELSE_NOKKEL_' || g, 100000 + g, 100000 + g - 1, '0', 'FELT_2#FELT_1', '0'"
        "    FROM generate_series(2, %1) g;")
                                  .arg(tables)
                                  .arg(fieldsPerTable));

    auto logon = KolvaneTest::MainUser();
    auto* session = new TOracleSession;
    session->SetLogonUsername(logon.user);
    session->SetLogonPassword(logon.password);
    session->SetLogonDatabase(logon.database);
    session->LogOn();
    auto connection = std::make_shared<TQIVDatabaseConnection>(session, true);
    auto reporter = std::make_shared<TCountingUser>();
    // Kept so that the user set before the benchmark can be put back after the last run.
    const QivRef<IQivInteraction> previousUser = QivSetInteraction(reporter);
    // The statements of this unit only: the units hooked into loading are measured by their own.
    for (auto kind : {mekOperations, mekGraphicSymbols, mekTreeViewNodeTypes, mekReports})
        QivRegisterMetaDataExtension(kind, nullptr);

    // The same statements through libpq in this process, prepared once on the connection as a
    // program that loads its metadata again would keep them, every value read as text.
    QVector<QByteArray> statements;
    // The loader's texts are in Oracle's dialect, so they go through the layer's own translation
    // before libpq can prepare them. This happens outside the timed part.
    for (const QString& sql : LoaderStatements(app))
        statements << TQivSqlBridge::Translate(sql).text.toUtf8();
    PGconn* c = BenchLibpqConnect();
    // On the wanted status the result stays with the caller, who must clear it. Otherwise the
    // message is copied out before PQclear frees it, and the connection is closed as well, so c
    // must not be used after a throw.
    const auto check = [c](PGresult* r, ExecStatusType AWanted) {
        if (PQresultStatus(r) == AWanted)
            return;
        const std::string error = PQresultErrorMessage(r);
        PQclear(r);
        PQfinish(c);
        throw std::runtime_error(error);
    };
    for (int i = 0; i < statements.size(); ++i) {
        // The name is built in the same way when the statement is executed, and the two must
        // agree.
        PGresult* r = PQprepare(c, QByteArray("meta_" + QByteArray::number(i)).constData(), statements[i].constData(), 0,
                                nullptr);
        check(r, PGRES_COMMAND_OK);
        PQclear(r);
    }
    const auto libpqLoad = [&] {
        qint64 sum = 0;
        for (int i = 0; i < statements.size(); ++i) {
            // The last argument, 0, asks for the values in text format.
            PGresult* r = PQexecPrepared(c, QByteArray("meta_" + QByteArray::number(i)).constData(), 0, nullptr, nullptr,
                                         nullptr, 0);
            check(r, PGRES_TUPLES_OK);
            sum += BenchReadAsText(r);
            PQclear(r);
        }
        return sum;
    };

    // One warm-up of each, which gives the peak memory (the memory given back before it would
    // cost the timed runs their page faults), then the best of seven, taken in turn.
    qint64 loadNs = -1, libpqNs = -1;
    long loadKiB = 0, libpqKiB = 0;
    int tableCount = 0, fieldCount = 0, keyCount = 0;
    // Run 0 is the warm-up, and runs 1 to 7 compete for the best time.
    for (int run = 0; run < 8; ++run) {
        if (run == 0)
            BenchResetPeakRss();
        // Taken after the reset, so that the peak read later minus this base is what the load
        // itself added.
        long base = BenchCurrentRssKiB();
        QElapsedTimer t;
        t.start();
        {
            // The model lives only in this block, so it goes out of scope before libpq's turn is
            // measured.
            auto model = TQIVMetaData::Create();
            model->BuildFromDatabaseConnection(connection, app);
            // Read before the counting below and before the model goes out of scope, so neither is
            // part of the load time.
            const qint64 ns = t.nsecsElapsed();
            // The starting value -1 means that no time has been taken yet, so run 1 is always
            // accepted.
            if (run > 0 && (loadNs < 0 || ns < loadNs))
                loadNs = ns;
            // Overwritten in every run; the check after the loop therefore sees the model of the
            // last run.
            tableCount = model->GetTableCount();
            keyCount = model->GetForeignKeyCount();
            fieldCount = 0;
            for (int i = 0; i < tableCount; ++i)
                fieldCount += model->GetTable(i)->FieldCount();
            // Read while the model is still alive.
            if (run == 0)
                loadKiB = BenchPeakRssKiB() - base;
        }
        // Without a second reset the loader's peak would be counted as libpq's.
        if (run == 0)
            BenchResetPeakRss();
        base = BenchCurrentRssKiB();
        t.restart();
        libpqLoad();
        const qint64 ns = t.nsecsElapsed();
        if (run > 0 && (libpqNs < 0 || ns < libpqNs))
            libpqNs = ns;
        if (run == 0)
            libpqKiB = BenchPeakRssKiB() - base;
    }
    // Put back before the check below, which may throw.
    QivSetInteraction(previousUser);
    // Expects 500 tables, 500 * 30 = 15,000 fields and 499 keys, and that the loader had nothing
    // to tell the user. A load that skipped something would otherwise look fast.
    if (tableCount != tables || fieldCount != tables * fieldsPerTable || keyCount != tables - 1 || reporter->Count)
        throw std::runtime_error("the generated application did not load as generated");
    PQfinish(c);
    // Times are kept in nanoseconds, and dividing by 1e6 gives milliseconds. A ratio above 1 means
    // that the loader took longer than libpq.
    out << QStringLiteral("   metadata of %1 tables x %2 fields, %3 keys: load %4 ms, libpq with prepared statements "
                          "%5 ms, ratio %6 (aim: at most 1.5); peak memory +%7 KiB, libpq's +%8 KiB\n")
               .arg(tables)
               .arg(fieldsPerTable)
               .arg(keyCount)
               .arg(loadNs / 1e6, 0, 'f', 1)
               .arg(libpqNs / 1e6, 0, 'f', 1)
               .arg(double(loadNs) / double(libpqNs), 0, 'f', 2)
               .arg(loadKiB)
               .arg(libpqKiB);
}
