// The saved lists in the database: the package lister__pakke and the list views, called as the
// client calls them (Oracle SQL through the layer and the bridge) by three users: the owner of
// most rows (KOLVANE, groups Alle tilsette and Fotoarkivet), the administrator
// (every group) and a user without groups (KOLVANE_NOROLE).
#include "meta/QueryTestSupport.h"
#include "platform/oracle/OracleError.h"
#include "platform/oracle/OracleQuery.h"
#include "platform/oracle/OracleSession.h"
#include "support/KolvaneTestDb.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QStringList>
#include <atomic>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

namespace {

// A bound argument: a value of the argument's type (a null of that type when empty).
struct Arg {
    // An invalid QVariant stands for null. It says nothing of the wanted type, so the type travels
    // beside it: Call declares the bind variable from the type before it sets the value.
    QVariant value;
    TOracleType type;
};
// The form with a number and the form without are different arguments to the package: I() is a
// typed null, while I(0) is a value it judges, as when a list's table is set to 0 or a directory
// is moved to parent 0.
Arg I(int v) { return {QVariant(v), otInteger}; }
Arg I() { return {QVariant(), otInteger}; }
// Null text is written S(), which leaves the variant invalid. S(QString()) would hold a QString
// value, and so is not the same argument.
Arg S(const QString& v) { return {QVariant(v), otString}; }
Arg S() { return {QVariant(), otString}; }

// Every row of the result has the same forelder_id, so the ordering leaves the rows of one parent
// in no fixed order. Tests that read this through DirNames therefore ask whether a name is
// contained, or expect a result of one name or none.
const QString kSelectDirs = QStringLiteral(
    "select katalog_id, forelder_id, namn, usr, gruppe_id, modus, ekspandert, katalogtype, oppretta, endra "
    "from lister__katalog where forelder_id = :directory_id order by forelder_id desc");
// Here the ordering is by the list's own id, highest first, so tests may compare whole results.
// Three shortcuts made one after the other come back with the last one made on top.
const QString kSelectLists = QStringLiteral(
    "select liste_id, katalog_id, namn, usr, gruppe_id, modus, tabell_id, sporring, kommentar, snarvegtype, "
    "snarveg_til_liste_id, snarveg_til_katalog_id, oppretta, endra, brukardata from lister__liste "
    "where katalog_id = :directory_id order by liste_id desc");
// The columns are those of kSelectLists, but the bind is liste_id instead of directory_id. The
// name given to Rows has to match the placeholder in the text.
const QString kSelectList = QStringLiteral(
    "select liste_id, katalog_id, namn, usr, gruppe_id, modus, tabell_id, sporring, kommentar, snarvegtype, "
    "snarveg_til_liste_id, snarveg_til_katalog_id, oppretta, endra, brukardata from lister__liste "
    "where liste_id = :liste_id order by liste_id desc");

// The fixture gives a test three logged-on users and short ways to call the package and read the
// views. Each session is its own transaction: what one user writes is seen by the others after his
// Commit, and a row he has changed stays locked until he commits or rolls back. As the sessions
// are mostly driven from one thread, a test that leaves such a row locked and then changes it from
// another session would wait for itself.
class ListsDb : public ::testing::Test {
protected:
    void SetUp() override
    {
        kari = Logon(QStringLiteral("kolvane"));
        admin = Logon(QStringLiteral("kolvane_admin"));
        gjest = Logon(QStringLiteral("kolvane_norole"));
    }

    // The session is owned by the vector and the caller gets a plain pointer. The pointer stays
    // good when more sessions are added, since growing the vector moves the unique_ptrs and not
    // the sessions. Tests use this to open a second session for the same user. A logon that throws
    // leaves nothing in the vector.
    TOracleSession* Logon(const QString& user)
    {
        const auto logon = KolvaneTest::User(user);
        auto s = std::make_unique<TOracleSession>();
        s->SetLogonUsername(logon.user);
        s->SetLogonPassword(logon.password);
        s->SetLogonDatabase(logon.database);
        s->LogOn();
        sessions.push_back(std::move(s));
        return sessions.back().get();
    }

    // "begin lister__pakke.<name>(:p1, ...); end;": a call with positional parameters. With
    // an out id the first parameter is an integer out variable, whose value is returned.
    QVariant Call(TOracleSession* s, const QString& name, const QVector<Arg>& args, bool outId = false)
    {
        TOracleQuery q;
        q.SetSession(s);
        QStringList params;
        int n = 0;
        // The out variable takes the place of the first parameter, so the arguments start at p2.
        // New with "liste_ny" and {I(dir), I(101)} runs "begin lister__pakke.liste_ny(:p1, :p2,
        // :p3); end;" with the directory in p2 and the table in p3; the new id is read from p1.
        // Without outId the same arguments would be p1 and p2.
        if (outId) {
            q.DeclareVariable(QStringLiteral("p1"), otInteger);
            params << QStringLiteral(":p1");
            n = 1;
        }
        // Arguments are bound by position, so their order in the braces must be the order of the
        // package's parameters. Parameters at the end may be left out: liste_ny is called with a
        // directory alone, with a directory and a table, and with all eleven arguments after the
        // id.
        for (const Arg& a : args) {
            const QString p = QStringLiteral("p%1").arg(++n);
            q.DeclareVariable(p, a.type);
            q.SetVariable(p, a.value);
            params << QLatin1Char(':') + p;
        }
        // Just the procedure name and the placeholders become part of the text; the values travel
        // as binds. That is what lets a test send a query of a megabyte, or a text with quotes in
        // it, as an argument.
        q.SetSQL(QStringLiteral("begin lister__pakke.%1(%2); end;").arg(name, params.join(QStringLiteral(", "))));
        q.Execute();
        // The out variable has its value after Execute. A call without an out id returns an
        // invalid QVariant, which callers ignore.
        return outId ? q.GetVariable(QStringLiteral("p1")) : QVariant();
    }
    // A null id would become 0 here. Nothing is committed: the new row belongs to the session's
    // open transaction until the test commits or rolls back.
    int New(TOracleSession* s, const QString& name, const QVector<Arg>& args)
    {
        return Call(s, name, args, true).toInt();
    }

    // A boolean function as the package component calls it: the result through sys.diutil.
    bool Writeable(TOracleSession* s, const QString& function, int id)
    {
        // A PL/SQL boolean is turned into an integer inside the block, so that an ordinary integer
        // variable can carry it. The result counts as true for 1 alone; a null or any other number
        // reads as false.
        TOracleQuery q;
        q.SetSession(s);
        q.SetSQL(QStringLiteral("begin :function_result := sys.diutil.bool_to_int(lister__pakke.%1(:p1)); end;").arg(function));
        q.DeclareVariable(QStringLiteral("function_result"), otInteger);
        q.DeclareVariable(QStringLiteral("p1"), otInteger);
        q.SetVariable(QStringLiteral("p1"), id);
        q.Execute();
        return q.GetVariable(QStringLiteral("function_result")).toInt() == 1;
    }
    // The caller picks the type the result is fetched as: the same function liste_katalog is read
    // once as text and once as an integer. The variant is handed back as it came, so a test can
    // tell a null result from an empty or zero one.
    QVariant Function(TOracleSession* s, const QString& function, int id, TOracleType resultType)
    {
        TOracleQuery q;
        q.SetSession(s);
        q.SetSQL(QStringLiteral("begin :function_result := lister__pakke.%1(:p1); end;").arg(function));
        q.DeclareVariable(QStringLiteral("function_result"), resultType);
        q.DeclareVariable(QStringLiteral("p1"), otInteger);
        q.SetVariable(QStringLiteral("p1"), id);
        q.Execute();
        return q.GetVariable(QStringLiteral("function_result"));
    }

    // The rows of a select with integer binds, each row as its columns joined with "|".
    QStringList Rows(TOracleSession* s, const QString& sql, const QVector<std::pair<QString, QVariant>>& binds = {},
                     const QStringList& columns = {})
    {
        TOracleQuery q;
        q.SetSession(s);
        q.SetSQL(sql);
        for (const auto& [name, value] : binds) {
            // The bind's type follows the C++ value: a QString becomes otString, a QDateTime
            // otDate, and anything else is declared as an integer. A value of another kind, such
            // as a double, would need a branch of its own.
            q.DeclareVariable(name, value.typeId() == QMetaType::QString ? otString
                                    : value.typeId() == QMetaType::QDateTime ? otDate : otInteger);
            q.SetVariable(name, value);
        }
        q.Execute();
        QStringList rows;
        // After Execute the query stands on its first row, or at Eof when there is none, so an
        // empty result gives an empty list.
        for (; !q.Eof(); q.Next()) {
            QStringList cols;
            // Without column names just the first column is taken, and a null in it gets no mark.
            // With names, a null is written as "<null>" so that it differs from an empty text in
            // the comparison.
            if (columns.isEmpty())
                cols << q.FieldAsString(0);
            for (const QString& c : columns)
                cols << (q.FieldIsNull(c) ? QStringLiteral("<null>") : q.FieldAsString(c));
            rows << cols.join(u'|');
        }
        return rows;
    }
    // The bind value is an int, so Rows declares it as an integer. What comes back is what this
    // user may see in the directory: a private directory of somebody else is simply absent.
    QStringList DirNames(TOracleSession* s, int parent)
    {
        return Rows(s, kSelectDirs, {{QStringLiteral("directory_id"), parent}}, {QStringLiteral("NAMN")});
    }
    QStringList ListNames(TOracleSession* s, int directory)
    {
        return Rows(s, kSelectLists, {{QStringLiteral("directory_id"), directory}}, {QStringLiteral("NAMN")});
    }

    // The Oracle error code a call fails with (0 when it does not fail); the message in `text`.
    int ErrorOf(const std::function<void()>& f, QString* text = nullptr)
    {
        // Only EOracleError is turned into a code; another exception goes on and fails the test.
        // On success `text` keeps what it held before, so it should be read just where an error
        // was expected. The transaction is not rolled back here: a refused call leaves the work
        // done before it in place, and tests go on in the same transaction.
        try {
            f();
        } catch (const EOracleError& e) {
            if (text)
                *text = e.Message();
            return e.ErrorCode();
        }
        return 0;
    }

    // Reads with the administrator's connection straight from the tables in the schema lister, so
    // it finds rows which the views hide from a user. It sees committed rows only, and gives 0
    // when the answer is no number, as when no row has the name asked for.
    static int Id(const QString& sql) { return KolvaneTest::AdminSelect(sql).toInt(); }
    // The name is pasted into the text between quotes, so it must not contain one, and it should
    // belong to a single directory for the answer to be certain.
    static int DirId(const QString& name)
    {
        return Id(QStringLiteral("SELECT katalog_id FROM lister.katalog WHERE namn = '%1'").arg(name));
    }
    // Shortcuts are rows of the same table and may have the same name as the list they point to.
    // The test on snarvegtype leaves them out, so that the id is that of the list itself.
    static int ListId(const QString& name)
    {
        return Id(QStringLiteral("SELECT liste_id FROM lister.liste WHERE namn = '%1' AND snarvegtype IS NULL").arg(name));
    }
    // A home directory is the user's directory with parent 0. The user name is compared as stored,
    // in capitals: "KOLVANE", not the logon name "kolvane".
    static int Home(const QString& user)
    {
        return Id(QStringLiteral("SELECT katalog_id FROM lister.katalog WHERE usr = '%1' AND forelder_id = 0").arg(user));
    }

    // A fresh directory of KOLVANE's in the home directory, committed.
    int NewKariDir(const QString& name)
    {
        // The directory is created with the standard name and renamed in a second call. It takes
        // group 2 and mode 0 from the home directory, and so starts out private. The commit lets
        // the other sessions and the administrator's connection meet it, and keeps it when the
        // test later rolls back.
        const int id = New(kari, QStringLiteral("katalog_ny"), {S(QStringLiteral("Ny katalog")), I(Home(QStringLiteral("KOLVANE")))});
        Call(kari, QStringLiteral("katalog_namn"), {I(id), S(name)});
        kari->Commit();
        return id;
    }

    // Owns the sessions; the three pointers below point into it and are good for as long as the
    // fixture lives.
    std::vector<std::unique_ptr<TOracleSession>> sessions;
    TOracleSession* kari = nullptr;
    TOracleSession* admin = nullptr;
    TOracleSession* gjest = nullptr;
};

// The list-open dialog walks from a directory to the top with this block.
QStringList PathOf(TOracleSession* s, int directory)
{
    TOracleQuery q;
    q.SetSession(s);
    // One block is executed once for each step, with a new DIRECTORY_ID and the parent read from
    // the step before. The names are declared in capitals though the text has them in small
    // letters; the layer matches them regardless of case.
    q.SetSQL(QStringLiteral("begin select namn, forelder_id into :name, :parent_id from lister__katalog "
                            "where katalog_id = :directory_id; end;"));
    q.DeclareVariable(QStringLiteral("DIRECTORY_ID"), otInteger);
    q.DeclareVariable(QStringLiteral("PARENT_ID"), otInteger);
    q.DeclareVariable(QStringLiteral("NAME"), otString);
    QStringList path;
    int id = directory;
    try {
        // The walk goes upwards and puts each name in front, so the path reads from the top down.
        // It ends at parent 0 or at a directory the user cannot see. There is no count of steps,
        // so it relies on the view giving a parent chain that comes to an end.
        while (id != 0) {
            q.SetVariable(QStringLiteral("DIRECTORY_ID"), id);
            q.Execute();
            path.prepend(q.GetVariable(QStringLiteral("NAME")).toString());
            id = q.GetVariable(QStringLiteral("PARENT_ID")).toInt();
        }
    } catch (const EOracleError& e) {
        // Both numbers mean that the select into found no row: 100 is the SQLCODE of NO_DATA_FOUND
        // and 1403 its ORA number. The names collected so far are then the path. Other errors are
        // real failures and go on to the test.
        if (e.ErrorCode() != 100 && e.ErrorCode() != 1403)
            throw;
    }
    return path;
}

// --- Directories ----------------------------------------------------------------------------------

TEST_F(ListsDb, DirectoriesAreCreatedRenamedMovedAndDeleted)
{
    const int home = Home(QStringLiteral("KOLVANE"));
    const int a = New(kari, QStringLiteral("katalog_ny"), {S(QStringLiteral("Ny katalog")), I(home)});
    // The rest of the test hangs on this id, so a failure here stops it instead of giving a row of
    // failures that follow from it.
    ASSERT_GT(a, 0);
    // the new row, as the directory node reads it back, with the home directory's group and mode
    EXPECT_EQ(Rows(kari, QStringLiteral("select namn, forelder_id, usr, gruppe_id, modus, ekspandert from lister__katalog "
                                        "where katalog_id = :id"),
                   {{QStringLiteral("id"), a}},
                   {QStringLiteral("NAMN"), QStringLiteral("FORELDER_ID"), QStringLiteral("USR"), QStringLiteral("GRUPPE_ID"),
                    QStringLiteral("MODUS"), QStringLiteral("EKSPANDERT")}),
              QStringList{QStringLiteral("Ny katalog|%1|KOLVANE|2|0|N").arg(home)});
    // not seen by another session of the same user before the commit, seen at once after it
    TOracleSession* kari2 = Logon(QStringLiteral("kolvane"));
    // The directory is renamed before the commit, so the second session meets it under the new
    // name alone.
    EXPECT_FALSE(DirNames(kari2, home).contains(QStringLiteral("Ny katalog")));
    Call(kari, QStringLiteral("katalog_namn"), {I(a), S(QStringLiteral("Julemarknad 2025"))});
    kari->Commit();
    EXPECT_TRUE(DirNames(kari2, home).contains(QStringLiteral("Julemarknad 2025")));

    const int b = New(kari, QStringLiteral("katalog_ny"), {S(QStringLiteral("Plakatar")), I(a)});
    // The tree is now home, a, b, c, each below the one before: "Julemarknad 2025", "Plakatar",
    // "Utkast".
    const int c = New(kari, QStringLiteral("katalog_ny"), {S(QStringLiteral("Utkast")), I(b)});
    // The package gives the path as ids from the directory upwards, joined with "#" and closed
    // with a 0 for the top. PathOf, tested next, gives names in the opposite direction.
    EXPECT_EQ(Function(kari, QStringLiteral("katalog_sti"), c, otString).toString(),
              QStringLiteral("%1#%2#%3#%4#0").arg(c).arg(b).arg(a).arg(home));
    EXPECT_EQ(PathOf(kari, c), (QStringList{QStringLiteral("Kolvane bruker"), QStringLiteral("Julemarknad 2025"),
                                            QStringLiteral("Plakatar"), QStringLiteral("Utkast")}));

    // moving: "Utkast" up to the home directory; never into itself or below itself
    Call(kari, QStringLiteral("katalog_forelder"), {I(c), I(home)});
    // b has lost its one child, and the same row is now found under the home directory. This move
    // matters again at the end: c is no longer below a when a is deleted.
    EXPECT_EQ(DirNames(kari, b), QStringList());
    EXPECT_TRUE(DirNames(kari, home).contains(QStringLiteral("Utkast")));
    // b lies below a, so the move would cut both off in a ring; it gives the same code, 20111, as
    // a move into itself. Parent 0 is refused for another reason: the top is a place where the
    // user may put nothing, which is 20103.
    EXPECT_EQ(ErrorOf([&] { Call(kari, QStringLiteral("katalog_forelder"), {I(a), I(b)}); }), 20111);
    EXPECT_EQ(ErrorOf([&] { Call(kari, QStringLiteral("katalog_forelder"), {I(a), I(a)}); }), 20111);
    EXPECT_EQ(ErrorOf([&] { Call(kari, QStringLiteral("katalog_forelder"), {I(a), I(0)}); }), 20103);

    // touching stamps the change time
    kari->Commit();
    // The update runs on another connection, so the session has to commit first: a lock it held on
    // the row would make this call wait. Moving the change time back a day lets a new stamp be
    // told from the old one without waiting for the clock.
    KolvaneTest::AdminExec(QStringLiteral("UPDATE lister.katalog SET endra = endra - interval '1 day' WHERE katalog_id = %1").arg(a));
    const QString changed = QStringLiteral("select count(*) from lister__katalog where katalog_id = :id and endra > sysdate - 1");
    // A moment after the update, endra lies a little more than a day back, so "endra > sysdate -
    // 1" counts 0. After katalog_modifisert it is the present time and the count is 1.
    EXPECT_EQ(Rows(kari, changed, {{QStringLiteral("id"), a}}), QStringList{QStringLiteral("0")});
    Call(kari, QStringLiteral("katalog_modifisert"), {I(a)});
    EXPECT_EQ(Rows(kari, changed, {{QStringLiteral("id"), a}}), QStringList{QStringLiteral("1")});

    // checked values
    QString text;
    // A name of blanks counts as empty, and the code 20112 stands for a value that cannot be
    // stored.
    EXPECT_EQ(ErrorOf([&] { Call(kari, QStringLiteral("katalog_namn"), {I(a), S(QStringLiteral("   "))}); }, &text), 20112);
    // The message begins with "ORA-20112: ", which is eleven characters: four for "ORA-", five
    // digits, a colon and a space. mid(11) leaves the package's own words.
    EXPECT_EQ(text.mid(11), QStringLiteral("Namnet kan ikkje vere tomt"));
    // Two different refusals: the top exists but is closed to new directories (20103), while
    // 987654 is no directory at all (20101).
    EXPECT_EQ(ErrorOf([&] { New(kari, QStringLiteral("katalog_ny"), {S(QStringLiteral("Topp")), I(0)}); }), 20103);
    EXPECT_EQ(ErrorOf([&] { New(kari, QStringLiteral("katalog_ny"), {S(QStringLiteral("X")), I(987654)}); }), 20101);

    // deleting takes everything below: directories, lists, members and shortcuts to them
    const int list = New(kari, QStringLiteral("liste_ny"), {I(b), I(101)});
    // The shortcut stands in the home directory, outside the tree to be deleted, and points to b
    // inside it. It shows that deleting a directory also removes shortcuts to it from elsewhere.
    // The eleven arguments are directory, table, name, owner, group, mode, query, comment,
    // shortcut type, target list and target directory.
    const int toB = New(kari, QStringLiteral("liste_ny"), {I(home), I(), S(), S(), I(), I(), S(), S(), S(QStringLiteral("KATALOG")), I(), I(b)});
    kari->Commit();
    EXPECT_EQ(Writeable(kari, QStringLiteral("katalog_skrivbar"), a), true);
    Call(kari, QStringLiteral("katalog_slett"), {I(a)});
    kari->Commit();
    EXPECT_FALSE(DirNames(kari2, home).contains(QStringLiteral("Julemarknad 2025")));
    // Counted in the tables and not through the views, where a row left behind could be hidden
    // from the user and pass for deleted.
    EXPECT_EQ(Id(QStringLiteral("SELECT count(*) FROM lister.katalog WHERE katalog_id IN (%1, %2)").arg(a).arg(b)), 0);
    EXPECT_EQ(Id(QStringLiteral("SELECT count(*) FROM lister.liste WHERE liste_id IN (%1, %2)").arg(list).arg(toB)), 0);
    EXPECT_TRUE(DirNames(kari, home).contains(QStringLiteral("Utkast")));
    // a home directory stays
    EXPECT_EQ(ErrorOf([&] { Call(kari, QStringLiteral("katalog_slett"), {I(home)}); }), 20114);
}

// --- Lists ----------------------------------------------------------------------------------------

TEST_F(ListsDb, ListsAreCreatedChangedMovedAndDeleted)
{
    const int dir = NewKariDir(QStringLiteral("Lister til test"));
    const int other = NewKariDir(QStringLiteral("Andre lister"));
    // A list made without a table may hold objects of several tables; one made with 101 is bound
    // to that table. Below, both show the name "Ny liste" and the group and mode of the directory,
    // which were not given.
    const int multi = New(kari, QStringLiteral("liste_ny"), {I(dir)});
    const int photos = New(kari, QStringLiteral("liste_ny"), {I(dir), I(101)});
    const QStringList columns{QStringLiteral("NAMN"), QStringLiteral("USR"), QStringLiteral("GRUPPE_ID"), QStringLiteral("MODUS"),
                              QStringLiteral("TABELL_ID"), QStringLiteral("SPORRING"), QStringLiteral("SNARVEGTYPE")};
    EXPECT_EQ(Rows(kari, kSelectList, {{QStringLiteral("liste_id"), multi}}, columns),
              QStringList{QStringLiteral("Ny liste|KOLVANE|2|0|<null>|<null>|<null>")});
    EXPECT_EQ(Rows(kari, kSelectList, {{QStringLiteral("liste_id"), photos}}, columns),
              QStringList{QStringLiteral("Ny liste|KOLVANE|2|0|101|<null>|<null>")});
    // 4711 is no known table, and the list is refused when it is made and not when objects are
    // added.
    EXPECT_EQ(ErrorOf([&] { New(kari, QStringLiteral("liste_ny"), {I(dir), I(4711)}); }), 20115);

    // the setters
    Call(kari, QStringLiteral("liste_namn"), {I(photos), S(QStringLiteral("Brudefølge"))});
    Call(kari, QStringLiteral("liste_kommentar"), {I(photos), S(QStringLiteral("Til årboka"))});
    Call(kari, QStringLiteral("liste_brukardata"), {I(photos), S(QStringLiteral("kolonner=3"))});
    // The query text is stored as it is given, and the table is set afterwards. The list has no
    // members yet, so its table may still be changed; ObjectsAreAddedAndRemoved shows the refusal
    // once it has some.
    Call(kari, QStringLiteral("liste_sporring"), {I(multi), S(QStringLiteral("select fotoark_id from foto_solgran.fotoark where fotoark_id < 4"))});
    Call(kari, QStringLiteral("liste_tabell"), {I(multi), I(101)});
    // the loader of a list (the list-open dialog's ReadFromDB)
    TOracleQuery read;
    read.SetSession(kari);
    read.SetSQL(QStringLiteral("begin select namn, katalog_id, usr, gruppe_id, modus, tabell_id, sporring, kommentar "
                               "into :namn, :katalog_id, :usr, :gruppe_id, :modus, :tabell_id, :sporring, :kommentar "
                               "from lister__liste where liste_id = :liste_id; end;"));
    // liste_id is the one variable that carries a value in; the others are filled by the select
    // into. They are declared in two groups because their types differ, and each must be declared
    // before Execute.
    for (const char* v : {"liste_id", "katalog_id", "gruppe_id", "modus", "tabell_id"})
        read.DeclareVariable(QLatin1String(v), otInteger);
    for (const char* v : {"namn", "usr", "sporring", "kommentar"})
        read.DeclareVariable(QLatin1String(v), otString);
    read.SetVariable(QStringLiteral("liste_id"), photos);
    read.Execute();
    EXPECT_EQ(read.GetVariable(QStringLiteral("namn")).toString(), QStringLiteral("Brudefølge"));
    EXPECT_EQ(read.GetVariable(QStringLiteral("katalog_id")).toInt(), dir);
    EXPECT_EQ(read.GetVariable(QStringLiteral("kommentar")).toString(), QStringLiteral("Til årboka"));
    EXPECT_TRUE(read.GetVariable(QStringLiteral("sporring")).isNull());
    EXPECT_EQ(Rows(kari, QStringLiteral("select brukardata from lister__liste where liste_id = :id"), {{QStringLiteral("id"), photos}}),
              QStringList{QStringLiteral("kolonner=3")});
    // an SQL list's text runs through the bridge as the list's object ids
    const QString sql = Rows(kari, QStringLiteral("select sporring from lister__liste where liste_id = :id"),
                             {{QStringLiteral("id"), multi}}).value(0);
    // (the text has no order: the rows come in the table's order, which the server may choose)
    QStringList ids = Rows(kari, sql);
    ids.sort();
    EXPECT_EQ(ids, (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}));

    // moving: the function form gives the directory
    Call(kari, QStringLiteral("liste_katalog"), {I(photos), I(other)});
    // liste_katalog has two forms: with a directory it moves the list, with the list's id alone it
    // tells where the list is.
    EXPECT_EQ(Function(kari, QStringLiteral("liste_katalog"), photos, otString).toString(), QString::number(other));
    EXPECT_EQ(ListNames(kari, other), QStringList{QStringLiteral("Brudefølge")});
    // A list cannot stand at the top, so 0 is refused as a place the user may not change. Asking
    // for the directory of a list that does not exist is no error: the answer reads as 0.
    EXPECT_EQ(ErrorOf([&] { Call(kari, QStringLiteral("liste_katalog"), {I(photos), I(0)}); }), 20103);
    EXPECT_EQ(Function(kari, QStringLiteral("liste_katalog"), 987654, otInteger).toInt(), 0);

    // touch: the new change time as the node reads it
    kari->Commit();
    // The commit before this frees the row for the administrator's connection, as for directories.
    // The shift of a day makes the effect of the touch large enough to measure.
    KolvaneTest::AdminExec(QStringLiteral("UPDATE lister.liste SET endra = endra - interval '1 day' WHERE liste_id = %1").arg(photos));
    TOracleQuery touch;
    touch.SetSession(kari);
    touch.SetSQL(QStringLiteral("begin select endra into :endra from lister__liste where liste_id = :id; end;"));
    touch.DeclareVariable(QStringLiteral("ENDRA"), otDate);
    touch.DeclareVariable(QStringLiteral("ID"), otInteger);
    touch.SetVariable(QStringLiteral("ID"), photos);
    // The same query object is executed before and after the touch. The first time must be taken
    // out of the variable before the second Execute overwrites it.
    touch.Execute();
    const QDateTime before = touch.GetVariable(QStringLiteral("ENDRA")).toDateTime();
    Call(kari, QStringLiteral("liste_modifisert"), {I(photos)});
    touch.Execute();
    // The time was set back 24 hours, so the difference should be about 86400 seconds. The bound
    // of 82800 leaves an hour's slack and still cannot be met by a time that was not stamped anew.
    EXPECT_GT(before.secsTo(touch.GetVariable(QStringLiteral("ENDRA")).toDateTime()), 23 * 3600);

    Call(kari, QStringLiteral("liste_slett"), {I(photos)});
    kari->Commit();
    EXPECT_EQ(ListNames(kari, other), QStringList());
    // The list is gone, and a call on its id gives 20102, the code for a list the user cannot
    // find.
    EXPECT_EQ(ErrorOf([&] { Call(kari, QStringLiteral("liste_namn"), {I(photos), S(QStringLiteral("X"))}); }), 20102);
}

TEST_F(ListsDb, ObjectsAreAddedAndRemoved)
{
    const int dir = NewKariDir(QStringLiteral("Plukklister"));
    const int list = New(kari, QStringLiteral("liste_ny"), {I(dir), I(101)});
    // as the list adds objects: two PL/SQL tables of integers
    TOracleQuery add;
    add.SetSession(kari);
    add.SetSQL(QStringLiteral("begin lister__pakke.liste_sett_inn (:p_listId, :p_tableId, :p_addIDs, :p_addedIDs); end;"));
    add.DeclareVariable(QStringLiteral("p_listId"), otInteger);
    add.DeclareVariable(QStringLiteral("p_tableId"), otInteger);
    add.DeclareVariable(QStringLiteral("p_addIDs"), otInteger);
    add.DeclareVariable(QStringLiteral("p_addedIDs"), otInteger);
    // The two variables become tables of up to five integers, one going in and one coming out.
    // DimPLSQLTable comes after DeclareVariable, as it changes a variable that must already exist.
    add.DimPLSQLTable(QStringLiteral("p_addIDs"), 5);
    add.DimPLSQLTable(QStringLiteral("p_addedIDs"), 5);
    add.SetVariable(QStringLiteral("p_listId"), list);
    add.SetVariable(QStringLiteral("p_tableId"), 101);
    // The id 10 stands twice. It becomes one member and is reported once: the added ids are 30,
    // 10, 20 and 40, in the order in which they were given.
    add.SetVariable(QStringLiteral("p_addIDs"), QVariantList{30, 10, 20, 10, 40});
    add.Execute();
    kari->Commit();
    EXPECT_EQ(add.GetVariable(QStringLiteral("p_addedIDs")).toList(), (QVariantList{30LL, 10LL, 20LL, 40LL}));
    // only the ids that were not there come back
    add.SetVariable(QStringLiteral("p_addIDs"), QVariantList{20, 50, 10});
    // The list and table ids are still set from the first call, so just the ids are new. Three
    // values in a table of five are fine, and as 20 and 10 are already members, 50 comes back
    // alone.
    add.Execute();
    EXPECT_EQ(add.GetVariable(QStringLiteral("p_addedIDs")).toList(), (QVariantList{50LL}));
    // the ids pasted as numbers, as the list writes the call
    TOracleQuery pasted;
    pasted.SetSession(kari);
    // Here the list and table stand as literals in the text and only the tables are bound. Their
    // dimension is 1, as a single id is added.
    pasted.SetSQL(QStringLiteral("begin lister__pakke.liste_sett_inn (%1, 101, :p_addIDs, :p_addedIDs); end;").arg(list));
    pasted.DeclareVariable(QStringLiteral("p_addIDs"), otInteger);
    pasted.DeclareVariable(QStringLiteral("p_addedIDs"), otInteger);
    pasted.DimPLSQLTable(QStringLiteral("p_addIDs"), 1);
    pasted.DimPLSQLTable(QStringLiteral("p_addedIDs"), 1);
    pasted.SetVariable(QStringLiteral("p_addIDs"), QVariantList{60});
    pasted.Execute();
    EXPECT_EQ(pasted.GetVariable(QStringLiteral("p_addedIDs")).toList(), (QVariantList{60LL}));

    // the object-id SQL of a pick list, and the iterator's query
    const auto ids = [&] {
        // The select orders by number in the database, and the lambda reads the members afresh
        // whenever it is called, so that it serves both after adding and after removing.
        return Rows(kari, QStringLiteral("select objekt_id from lister__listedata where liste_id = :id order by objekt_id"),
                    {{QStringLiteral("id"), list}});
    };
    EXPECT_EQ(ids(), (QStringList{"10", "20", "30", "40", "50", "60"}));
    EXPECT_EQ(Rows(kari, QStringLiteral("select liste_id, tabell_id, objekt_id from lister__listedata where liste_id = :id "
                                        "and objekt_id = 10"),
                   {{QStringLiteral("id"), list}}, {QStringLiteral("TABELL_ID"), QStringLiteral("OBJEKT_ID")}),
              QStringList{QStringLiteral("101|10")});

    // removing, one id at a time as the list does
    TOracleQuery remove;
    remove.SetSession(kari);
    remove.SetSQL(QStringLiteral("begin lister__pakke.liste_ta_ut (:p_listId, :p_tableId, :p_objectId); end;"));
    for (const char* v : {"p_listId", "p_tableId", "p_objectId"})
        remove.DeclareVariable(QLatin1String(v), otInteger);
    remove.SetVariable(QStringLiteral("p_listId"), list);
    remove.SetVariable(QStringLiteral("p_tableId"), 101);
    // 999 is not a member. Removing it does nothing and raises no error, so the list need not look
    // first. After 20 and 50 are gone, 10, 30, 40 and 60 are left.
    for (int id : {20, 50, 999}) {
        remove.SetVariable(QStringLiteral("p_objectId"), id);
        remove.Execute();
    }
    kari->Commit();
    EXPECT_EQ(ids(), (QStringList{"10", "30", "40", "60"}));

    // objects of another table, and lists that are no pick lists, are refused
    QString text;
    EXPECT_EQ(ErrorOf([&] { Call(kari, QStringLiteral("liste_ta_ut"), {I(list), I(201), I(10)}); }, &text), 20117);
    EXPECT_EQ(text.mid(11), QStringLiteral("Objekta høyrer til tabell 201, men lista gjeld tabell 101"));
    // The list has members of table 101, and another table would make their ids mean other
    // objects, so the change is refused with 20120.
    EXPECT_EQ(ErrorOf([&] { Call(kari, QStringLiteral("liste_tabell"), {I(list), I(201)}); }), 20120);
    const int sqlList = New(kari, QStringLiteral("liste_ny"), {I(dir), I(101)});
    Call(kari, QStringLiteral("liste_sporring"), {I(sqlList), S(QStringLiteral("select fotoark_id from foto_solgran.fotoark"))});
    // A list with a query gets its objects by running it and has no stored members to take out:
    // 20116, the code for a list of the wrong kind.
    EXPECT_EQ(ErrorOf([&] { Call(kari, QStringLiteral("liste_ta_ut"), {I(sqlList), I(101), I(1)}); }), 20116);

    // lists of several tables (table null or 0) keep each object's table, and need one
    const int several = New(kari, QStringLiteral("liste_ny"), {I(dir)});
    // A table of 0 is to mean the same as no table. The loop below puts both lists through the
    // same steps to show it.
    const int zero = New(kari, QStringLiteral("liste_ny"), {I(dir)});
    Call(kari, QStringLiteral("liste_tabell"), {I(zero), I(0)});
    for (int l : {several, zero}) {
        add.SetVariable(QStringLiteral("p_listId"), l);
        // The id 7 is added twice, first as an object of table 201 and then of table 101. In a
        // list of several tables these are two members, so both tables are found afterwards.
        add.SetVariable(QStringLiteral("p_tableId"), 201);
        add.SetVariable(QStringLiteral("p_addIDs"), QVariantList{7});
        add.Execute();
        add.SetVariable(QStringLiteral("p_tableId"), 101);
        add.Execute();
        EXPECT_EQ(Rows(kari, QStringLiteral("select tabell_id from lister__listedata where liste_id = :id order by tabell_id"),
                       {{QStringLiteral("id"), l}}),
                  (QStringList{"101", "201"}));
        // With neither the list nor the call naming a table, the id would have no meaning. The
        // package refuses it with 20121 instead of storing it without one.
        add.SetVariable(QStringLiteral("p_tableId"), 0);
        EXPECT_EQ(ErrorOf([&] { add.Execute(); }), 20121);
    }
    // Drops the three lists made since the last commit. The pick list and its members were
    // committed before.
    kari->Rollback();
}

// What a list stores is bounded: a query of a megabyte is refused at once with the package's own
// message, whether it comes with a new list or later; so is a comment too long for its column.
TEST_F(ListsDb, ATextTooLongForAListIsRefusedQuicklyWithItsReason)
{
    const int dir = NewKariDir(QStringLiteral("Lange tekstar"));
    const int list = New(kari, QStringLiteral("liste_ny"), {I(dir), I(101)});
    kari->Commit();
    const QString select = QStringLiteral("select fotoark_id from foto_solgran.fotoark where fotoark_id in (");
    // Builds a text of exactly `size` characters: the opening part, digits, and the closing
    // parenthesis, which is the 1 taken off. The opening part has 65 characters, so query(100000)
    // has 99934 digits: 65 + 99934 + 1. The bound and one above it can thus be tested to the
    // character.
    const auto query = [&](int size) { return select + QString(size - select.size() - 1, u'1') + QStringLiteral(")"); };
    const QString megabyte = query(1024 * 1024);
    // The calls capture by reference, so the texts and the list they use must stay alive until the
    // loop has run them. The megabyte is built beforehand and not inside a timed call.
    const struct {
        const char* name;
        std::function<void()> call;
        const char* message; // null: accepted
    } cases[] = {
        {"a query of a megabyte", [&] { Call(kari, QStringLiteral("liste_sporring"), {I(list), S(megabyte)}); },
         "Spørringa kan ha høgst 100000 teikn"},
        {"a new list with it",
         [&] { New(kari, QStringLiteral("liste_ny"), {I(dir), I(101), S(QStringLiteral("Stor")), S(), I(), I(), S(megabyte), S(), S(), I(), I()}); },
         "Spørringa kan ha høgst 100000 teikn"},
        {"a query one character too long", [&] { Call(kari, QStringLiteral("liste_sporring"), {I(list), S(query(100001))}); },
         "Spørringa kan ha høgst 100000 teikn"},
        {"a query at the bound", [&] { Call(kari, QStringLiteral("liste_sporring"), {I(list), S(query(100000))}); }, nullptr},
        {"a new list with a long comment",
         [&] { New(kari, QStringLiteral("liste_ny"), {I(dir), I(101), S(QStringLiteral("Merka")), S(), I(), I(), S(), S(QString(4001, u'x')), S(), I(), I()}); },
         "Kommentaren kan ha høgst 4000 teikn"},
    };
    for (const auto& c : cases) {
        QElapsedTimer timer;
        timer.start();
        QString text;
        const int error = ErrorOf(c.call, &text);
        // The time is part of what is tested: a text this long must be turned down without being
        // worked through first. TimeFactor stretches the limit for slow runs.
        EXPECT_LT(timer.elapsed(), 2000 * KolvaneTest::TimeFactor()) << c.name;
        EXPECT_EQ(error, c.message ? 20112 : 0) << c.name;
        if (c.message) {
            EXPECT_EQ(text.mid(11), QString::fromUtf8(c.message)) << c.name;
        }
        // Each case starts from the committed state. The accepted query at the bound is dropped
        // here too, so that the next case does not build on it.
        kari->Rollback();
    }
    // Just the list committed at the start is left: the refused new lists left no row behind.
    EXPECT_EQ(Rows(kari, QStringLiteral("select count(*) from lister__liste where katalog_id = :id"), {{QStringLiteral("id"), dir}}),
              QStringList{QStringLiteral("1")});
}

// --- Rights ---------------------------------------------------------------------------------------

TEST_F(ListsDb, OwnerGroupAndModeDecideWhoSeesAndChanges)
{
    // KOLVANE's list in the group Fotoarkivet (2), of which the administrator is a member and the
    // user without roles is not.
    const int dir = NewKariDir(QStringLiteral("Rettar"));
    const int list = New(kari, QStringLiteral("liste_ny"), {I(dir), I(101)});
    Call(kari, QStringLiteral("liste_namn"), {I(list), S(QStringLiteral("Delt liste"))});
    kari->Commit();
    // What each mode grants to a member of the list's group and to somebody outside it. The owner
    // is not in the table, as he may change his list in each of the modes tried.
    struct Case {
        int mode;
        bool memberSees, memberWrites, otherSees, otherWrites;
    };
    // In mode 3 everybody reads but nobody except the owner writes, the group included. Mode 4
    // adds writing for the group, and mode 5 for everybody.
    const Case cases[] = {
        {0, false, false, false, false}, {1, true, false, false, false}, {2, true, true, false, false},
        {3, true, false, true, false},   {4, true, true, true, false},   {5, true, true, true, true},
    };
    const QString visible = QStringLiteral("select count(*) from lister__liste where liste_id = :id");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        Call(kari, QStringLiteral("liste_modus"), {I(list), I(c.mode)});
        // The others read in sessions of their own, so the new mode has to be committed before
        // they ask.
        kari->Commit();
        EXPECT_EQ(Rows(admin, visible, {{QStringLiteral("id"), list}}).value(0) == QLatin1String("1"), c.memberSees);
        EXPECT_EQ(Rows(gjest, visible, {{QStringLiteral("id"), list}}).value(0) == QLatin1String("1"), c.otherSees);
        EXPECT_EQ(Writeable(admin, QStringLiteral("liste_skrivbar"), list), c.memberWrites);
        EXPECT_EQ(Writeable(gjest, QStringLiteral("liste_skrivbar"), list), c.otherWrites);
        EXPECT_TRUE(Writeable(kari, QStringLiteral("liste_skrivbar"), list));
        // what the answers promise, the package keeps
        const int memberError = ErrorOf([&] { Call(admin, QStringLiteral("liste_kommentar"), {I(list), S(QStringLiteral("a"))}); });
        // The code follows from the two columns. With mode 1 the member sees the list but may not
        // change it: 20104. With mode 0 he does not see it and gets 20102, the same as for a list
        // that does not exist, so the answer does not give the list away.
        EXPECT_EQ(memberError, c.memberWrites ? 0 : c.memberSees ? 20104 : 20102);
        // Undoes the comment and frees the row. Otherwise KOLVANE's change of mode in the next
        // round would wait for a lock held by this same thread.
        admin->Rollback();
        // The object 1 is not in the list, so a permitted call changes nothing and what is left to
        // see is the right itself.
        const int otherError = ErrorOf([&] { Call(gjest, QStringLiteral("liste_ta_ut"), {I(list), I(101), I(1)}); });
        EXPECT_EQ(otherError, c.otherWrites ? 0 : c.otherSees ? 20104 : 20102);
        gjest->Rollback();
    }

    // a member who may change the list still cannot change owner, group or mode
    Call(kari, QStringLiteral("liste_modus"), {I(list), I(2)});
    kari->Commit();
    // Mode 2 lets a group member rename the list. The three calls after this show where his right
    // ends: owner, group and mode are the owner's to set, and each attempt gives 20105.
    Call(admin, QStringLiteral("liste_namn"), {I(list), S(QStringLiteral("Omdøypt av administrator"))});
    QString text;
    EXPECT_EQ(ErrorOf([&] { Call(admin, QStringLiteral("liste_modus"), {I(list), I(5)}); }, &text), 20105);
    EXPECT_EQ(text.mid(11), QStringLiteral("Berre eigaren kan endre eigar, gruppe, modus og type"));
    EXPECT_EQ(ErrorOf([&] { Call(admin, QStringLiteral("liste_gruppe"), {I(list), I(5)}); }), 20105);
    EXPECT_EQ(ErrorOf([&] { Call(admin, QStringLiteral("liste_eigar"), {I(list), S(QStringLiteral("KOLVANE_ADMIN"))}); }), 20105);
    admin->Commit();
    // the owner sets only groups he belongs to, known modes and known users
    EXPECT_EQ(ErrorOf([&] { Call(kari, QStringLiteral("liste_gruppe"), {I(list), I(3)}); }, &text), 20107);
    EXPECT_EQ(text.mid(11), QStringLiteral("Du er ikkje medlem av gruppa «Naturhistorie»"));
    EXPECT_EQ(ErrorOf([&] { Call(kari, QStringLiteral("liste_modus"), {I(list), I(9)}); }), 20108);
    EXPECT_EQ(ErrorOf([&] { Call(kari, QStringLiteral("liste_eigar"), {I(list), S(QStringLiteral("NOEN_ANDRE"))}); }), 20106);
    // The group must be set before the list is handed over: afterwards KOLVANE is no longer the
    // owner and could not set it. Group 1 is one he shares with the administrator, so with mode 2
    // he can still read the list below.
    Call(kari, QStringLiteral("liste_gruppe"), {I(list), I(1)});
    // handing the list over: the old owner is then only a member
    Call(kari, QStringLiteral("liste_eigar"), {I(list), S(QStringLiteral("kolvane_admin"))});
    kari->Commit();
    // The new owner was given in small letters and is stored in capitals, the form that the other
    // rows have.
    EXPECT_EQ(Rows(kari, QStringLiteral("select usr, namn from lister__liste where liste_id = :id"), {{QStringLiteral("id"), list}},
                   {QStringLiteral("USR"), QStringLiteral("NAMN")}),
              QStringList{QStringLiteral("KOLVANE_ADMIN|Omdøypt av administrator")});
    // He still sees the list as a member, hence 20105 and not 20102. When the administrator then
    // makes it private, the list disappears from his view altogether.
    EXPECT_EQ(ErrorOf([&] { Call(kari, QStringLiteral("liste_modus"), {I(list), I(0)}); }), 20105);
    Call(admin, QStringLiteral("liste_modus"), {I(list), I(0)});
    admin->Commit();
    EXPECT_EQ(Rows(kari, visible, {{QStringLiteral("id"), list}}), QStringList{QStringLiteral("0")});

    // directories: the same rules for content, group and category
    EXPECT_FALSE(Writeable(gjest, QStringLiteral("katalog_skrivbar"), dir));
    // The directory is private, so to the user without groups it does not exist: 20101. Once it
    // may be read by all, the same call gives 20103 below, since he now sees it but may not put
    // anything in it.
    EXPECT_EQ(ErrorOf([&] { New(gjest, QStringLiteral("liste_ny"), {I(dir)}); }), 20101);
    EXPECT_EQ(ErrorOf([&] { New(gjest, QStringLiteral("katalog_ny"), {S(QStringLiteral("Inntrengar")), I(dir)}); }), 20101);
    Call(kari, QStringLiteral("katalog_modus"), {I(dir), I(3)});
    kari->Commit();
    // Of all that lies in KOLVANE's home directory, the other user sees the one directory opened
    // to him. The home directory itself need not be visible for that.
    EXPECT_EQ(DirNames(gjest, Home(QStringLiteral("KOLVANE"))), QStringList{QStringLiteral("Rettar")});
    EXPECT_EQ(ErrorOf([&] { New(gjest, QStringLiteral("liste_ny"), {I(dir)}); }), 20103);
    // STANDARDNAVIGATOR is a known type which this user may not give, hence 20110; UKJEND is no
    // type at all, hence 20109.
    EXPECT_EQ(ErrorOf([&] { Call(kari, QStringLiteral("katalog_type"), {I(dir), S(QStringLiteral("STANDARDNAVIGATOR"))}); }), 20110);
    EXPECT_EQ(ErrorOf([&] { Call(kari, QStringLiteral("katalog_type"), {I(dir), S(QStringLiteral("UKJEND"))}); }), 20109);
    Call(kari, QStringLiteral("katalog_type"), {I(dir), S(QStringLiteral("NAVIGATOR"))});
    // A null takes the type away again, so an ordinary directory can be got back from a navigator.
    Call(kari, QStringLiteral("katalog_type"), {I(dir), S()});
    EXPECT_EQ(Rows(kari, QStringLiteral("select katalogtype from lister__katalog where katalog_id = :id"), {{QStringLiteral("id"), dir}},
                   {QStringLiteral("KATALOGTYPE")}),
              QStringList{QStringLiteral("<null>")});
    EXPECT_EQ(ErrorOf([&] { Call(gjest, QStringLiteral("katalog_namn"), {I(dir), S(QStringLiteral("Mitt"))}); }), 20103);
    // The administrator belongs to the group, but mode 3 gives the group no right to change the
    // directory. The answer is therefore 20103, before the question of ownership comes up.
    EXPECT_EQ(ErrorOf([&] { Call(admin, QStringLiteral("katalog_eigar"), {I(dir), S(QStringLiteral("KOLVANE_ADMIN"))}); }), 20103);
    EXPECT_EQ(ErrorOf([&] { Call(kari, QStringLiteral("katalog_gruppe"), {I(dir), I(3)}); }), 20107);
    Call(kari, QStringLiteral("katalog_gruppe"), {I(dir), I(1)});
    Call(kari, QStringLiteral("katalog_modus"), {I(dir), I(0)});
    kari->Commit();

    // the tables themselves are out of reach
    EXPECT_EQ(ErrorOf([&] { Rows(kari, QStringLiteral("select count(*) from lister.liste")); }), 1031);
    kari->Rollback();
    EXPECT_EQ(ErrorOf([&] {
                  Rows(kari, QStringLiteral("update lister__liste set usr = 'KOLVANE' where liste_id = :id"),
                       {{QStringLiteral("id"), list}});
              }),
              1031);
    kari->Rollback();
    EXPECT_EQ(ErrorOf([&] {
                  Rows(kari, QStringLiteral("insert into lister__listedata (liste_id, tabell_id, objekt_id) values (:id, 101, 1)"),
                       {{QStringLiteral("id"), list}});
              }),
              1031);
    kari->Rollback();
    // and stay so when a later grant opens the views
    KolvaneTest::AdminExec(QStringLiteral("GRANT INSERT, UPDATE, DELETE ON qiv_support.lister__liste TO \"KOLVANE\""));
    // With the privilege granted, the statement gets past the database's own check and is stopped
    // with 20123 instead. The list is "Bryllup", which KOLVANE may change through the package, so
    // it is the direct way that is refused and not his right to the list.
    EXPECT_EQ(ErrorOf([&] {
                  Rows(kari, QStringLiteral("update lister__liste set namn = 'X' where liste_id = :id"),
                       {{QStringLiteral("id"), ListId(QStringLiteral("Bryllup"))}});
              }),
              20123);
    kari->Rollback();
    // Takes the grant back, so that the views are closed again for what runs after this test.
    KolvaneTest::AdminExec(QStringLiteral("REVOKE INSERT, UPDATE, DELETE ON qiv_support.lister__liste FROM \"KOLVANE\""));
}

// What the user may not see stays unknown to him: a directory's path ends at the first parent he
// cannot see (the directory is one of his top directories then), and of the memberships of the
// groups he sees his own.
TEST_F(ListsDb, PathsAndMembershipsTellNothingOfWhatTheUserMayNotSee)
{
    // Fotoarkivet lies in the administrator's private home directory, and Bestillingar lies in
    // Fotoarkivet. KOLVANE sees the lower two through his group but not the home.
    const int foto = DirId(QStringLiteral("Fotoarkivet"));
    const int best = DirId(QStringLiteral("Bestillingar"));
    // For KOLVANE the path closes with 0 right after Fotoarkivet, just as if that directory stood
    // at the top. The administrator's path has one step more. Nothing in the shorter answer shows
    // that a parent was left out.
    EXPECT_EQ(Function(kari, QStringLiteral("katalog_sti"), best, otString).toString(), QStringLiteral("%1#%2#0").arg(best).arg(foto));
    EXPECT_EQ(Function(admin, QStringLiteral("katalog_sti"), best, otString).toString(),
              QStringLiteral("%1#%2#%3#0").arg(best).arg(foto).arg(Home(QStringLiteral("KOLVANE_ADMIN"))));
    EXPECT_TRUE(Rows(kari, QStringLiteral("select katalog_id from lister__rotkatalogar")).contains(QString::number(foto)));
    EXPECT_EQ(Rows(kari, QStringLiteral("select distinct usr from lister__brukar_gruppe")), QStringList{QStringLiteral("KOLVANE")});
    EXPECT_EQ(Rows(gjest, QStringLiteral("select count(*) from lister__brukar_gruppe")), QStringList{QStringLiteral("0")});
}

TEST_F(ListsDb, ADirectoryIsDeletedOnlyWithEverythingTheUserMayChange)
{
    // a directory in the group directory Fotoarkivet, which the group may change
    const int foto = DirId(QStringLiteral("Fotoarkivet"));
    // The new directory belongs to the one who made it, but takes group 2 and mode 2 from
    // Fotoarkivet. The group may therefore change it, and this is what lets the administrator put
    // a list in it.
    const int dir = New(kari, QStringLiteral("katalog_ny"), {S(QStringLiteral("Felles arbeid")), I(foto)});
    kari->Commit();
    EXPECT_EQ(Rows(kari, QStringLiteral("select usr, gruppe_id, modus from lister__katalog where katalog_id = :id"),
                   {{QStringLiteral("id"), dir}}, {QStringLiteral("USR"), QStringLiteral("GRUPPE_ID"), QStringLiteral("MODUS")}),
              QStringList{QStringLiteral("KOLVANE|2|2")});
    // the administrator keeps a private list in it
    const int secret = New(admin, QStringLiteral("liste_ny"), {I(dir), I(101)});
    Call(admin, QStringLiteral("liste_modus"), {I(secret), I(0)});
    // Committed, so that KOLVANE's deletion meets the list. He is shown an empty directory, and
    // still it may not be deleted.
    admin->Commit();
    EXPECT_EQ(ListNames(kari, dir), QStringList());
    QString text;
    // The deletion looks at all rows below the directory, also those the user cannot see. The
    // message names the directory he asked for and says nothing of the list that stands in the
    // way.
    EXPECT_EQ(ErrorOf([&] { Call(kari, QStringLiteral("katalog_slett"), {I(dir)}); }, &text), 20113);
    EXPECT_EQ(text.mid(11), QStringLiteral("Katalogen «Felles arbeid» inneheld noko du ikkje har rett til å slette"));
    kari->Rollback();
    EXPECT_EQ(Id(QStringLiteral("SELECT count(*) FROM lister.liste WHERE liste_id = %1").arg(secret)), 1);
    // the administrator, member of the group, may delete it all
    Call(admin, QStringLiteral("katalog_slett"), {I(dir)});
    admin->Commit();
    EXPECT_EQ(Id(QStringLiteral("SELECT count(*) FROM lister.katalog WHERE katalog_id = %1").arg(dir)), 0);
}

// A directory deleted while another session puts something into it or below it: that session
// waits for the deletion, then finds the directory gone and says so. Nothing is left in a
// directory that is no more.
TEST_F(ListsDb, WhatIsPutIntoADirectoryBeingDeletedFailsCleanly)
{
    // Adds up two counts: lists whose directory is gone and directories whose parent is gone.
    // Parent or directory 0 is the top and has no row, so it is left out. The sum is to be 0 after
    // each case.
    const QString orphans = QStringLiteral(
        "SELECT (SELECT count(*) FROM lister.liste l WHERE l.katalog_id <> 0 AND NOT EXISTS "
        "(SELECT 1 FROM lister.katalog k WHERE k.katalog_id = l.katalog_id)) + (SELECT count(*) FROM lister.katalog c "
        "WHERE c.forelder_id <> 0 AND NOT EXISTS (SELECT 1 FROM lister.katalog k WHERE k.katalog_id = c.forelder_id))");
    // The list and the directory that two of the cases try to move. They stand in a directory that
    // is not deleted, and are expected there unchanged at the end.
    const int elsewhere = NewKariDir(QStringLiteral("Anna stad"));
    const int list = New(kari, QStringLiteral("liste_ny"), {I(elsewhere), I(101)});
    const int directory = New(kari, QStringLiteral("katalog_ny"), {S(QStringLiteral("Flyttast")), I(elsewhere)});
    kari->Commit();
    // `put` is run by the second session with the id it should put something into: the directory
    // deleted, or the one below it when `below` is set. The lower one matters because it goes only
    // as a consequence of deleting its parent.
    const struct {
        const char* name;
        bool below; // into the directory below the one deleted
        std::function<void(TOracleSession*, int)> put;
    } cases[] = {
        {"a new list", false, [&](TOracleSession* s, int d) { New(s, QStringLiteral("liste_ny"), {I(d), I(101)}); }},
        {"a new directory", false, [&](TOracleSession* s, int d) { New(s, QStringLiteral("katalog_ny"), {S(QStringLiteral("Ny")), I(d)}); }},
        {"a new list below", true, [&](TOracleSession* s, int d) { New(s, QStringLiteral("liste_ny"), {I(d), I(101)}); }},
        {"a list moved below", true, [&](TOracleSession* s, int d) { Call(s, QStringLiteral("liste_katalog"), {I(list), I(d)}); }},
        {"a directory moved below", true,
         [&](TOracleSession* s, int d) { Call(s, QStringLiteral("katalog_forelder"), {I(directory), I(d)}); }},
    };
    for (const auto& c : cases) {
        // A fresh pair of directories for each case, since the one before was really deleted. They
        // are committed, so that the second session can find them when it looks up its target.
        const int deleted = NewKariDir(QStringLiteral("Vert sletta"));
        const int below = New(kari, QStringLiteral("katalog_ny"), {S(QStringLiteral("Under")), I(deleted)});
        kari->Commit();
        const int target = c.below ? below : deleted;
        // deleted, not yet committed
        Call(kari, QStringLiteral("katalog_slett"), {I(deleted)});
        // pid and done are atomic because this thread reads them while the other runs. error and
        // text are plain, as they are read after join.
        std::atomic<int> pid{0};
        std::atomic<bool> done{false};
        int error = -1;
        QString text;
        // The second user action needs a thread of its own, as it is meant to stand still inside a
        // database call until this thread commits. It also opens its own session, so that no
        // session is used by two threads.
        std::thread other([&] {
            const auto logon = KolvaneTest::User(QStringLiteral("kolvane"));
            TOracleSession s;
            s.SetLogonUsername(logon.user);
            s.SetLogonPassword(logon.password);
            s.SetLogonDatabase(logon.database);
            s.LogOn();
            // Behind the bridge, SESSIONID is matched below with the pid in pg_stat_activity. That
            // lets the main thread see from outside what this session is waiting for. Until it is
            // set, pid is 0 and matches no server process.
            pid = Rows(&s, QStringLiteral("select sys_context('USERENV', 'SESSIONID') from dual")).value(0).toInt();
            error = ErrorOf(
                [&] {
                    c.put(&s, target);
                    s.Commit();
                },
                &text);
            // Ends the transaction after the refusal, before `done` tells the main thread that
            // there is nothing left to wait for.
            s.Rollback();
            done = true;
        });
        // until the other session waits for the deletion's lock (or has done without)
        QElapsedTimer waited;
        waited.start();
        // Waits until the other session really stands at a lock, so that the commit below falls in
        // the middle of its call and not before it. The loop also ends when the other has finished
        // without waiting, and after a minute at the latest, so that a failure does not hang the
        // run.
        while (!done && waited.elapsed() < 60000
               && KolvaneTest::AdminSelect(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE pid = %1 AND "
                                                          "wait_event_type = 'Lock'").arg(pid.load())) != QLatin1String("1"))
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // The commit must come before join: the other thread waits for this transaction's lock,
        // and joining first would leave both waiting for each other.
        kari->Commit();
        other.join();
        // The waiting call looks again after it gets the lock, and reports the directory as not
        // existing, with the id it was given. It neither succeeds nor fails with an error about
        // keys from the database.
        EXPECT_EQ(error, 20101) << c.name;
        EXPECT_EQ(text.mid(11), QStringLiteral("Katalogen finst ikkje: %1").arg(target)) << c.name;
        EXPECT_EQ(KolvaneTest::AdminSelect(orphans), QStringLiteral("0")) << c.name;
    }
    // The failed moves left both where they were. "Ny liste" is the standard name, as the list was
    // never renamed.
    EXPECT_EQ(ListNames(kari, elsewhere), QStringList{QStringLiteral("Ny liste")});
    EXPECT_EQ(DirNames(kari, elsewhere), QStringList{QStringLiteral("Flyttast")});
}

// --- Shortcuts and the navigator -----------------------------------------------------------------

TEST_F(ListsDb, ShortcutsToAListADirectoryAndASearchForm)
{
    const int dir = NewKariDir(QStringLiteral("Snarvegar"));
    const int target = ListId(QStringLiteral("Seterliv"));
    const int targetDir = DirId(QStringLiteral("Registrering"));
    // the full form, as a shortcut is created: no group, mode, query or comment; a name or none
    const auto shortcut = [&](const Arg& table, const Arg& name, const QString& type, const Arg& list, const Arg& directory) {
        // The order of the arguments is that of the full form of liste_ny. The group, mode, query
        // and comment are null; the owner is named, and has to be the user himself, as the refusal
        // with 20119 further down shows.
        return New(kari, QStringLiteral("liste_ny"),
                   {I(dir), table, name, S(QStringLiteral("KOLVANE")), I(), I(), S(), S(), S(type), list, directory});
    };
    // Three kinds, three ways to point: LISTE by a target list, KATALOG by a target directory, and
    // SOKJESKJEMA by the table alone, with no target.
    const int toList = shortcut(I(), S(), QStringLiteral("LISTE"), I(target), I());
    const int toDir = shortcut(I(), S(QStringLiteral("Registrering")), QStringLiteral("KATALOG"), I(), I(targetDir));
    const int toForm = shortcut(I(101), S(QStringLiteral("Fotokort")), QStringLiteral("SOKJESKJEMA"), I(), I());
    kari->Commit();
    const QStringList columns{QStringLiteral("NAMN"), QStringLiteral("TABELL_ID"), QStringLiteral("SNARVEGTYPE"),
                              QStringLiteral("SNARVEG_TIL_LISTE_ID"), QStringLiteral("SNARVEG_TIL_KATALOG_ID"),
                              QStringLiteral("GRUPPE_ID"), QStringLiteral("MODUS")};
    // Highest id first, so the three come in the reverse of the order they were made. Group 2 and
    // mode 0 were not given and come from the directory.
    EXPECT_EQ(Rows(kari, kSelectLists, {{QStringLiteral("directory_id"), dir}}, columns),
              (QStringList{QStringLiteral("Fotokort|101|SOKJESKJEMA|<null>|<null>|2|0"),
                           QStringLiteral("Registrering|<null>|KATALOG|<null>|%1|2|0").arg(targetDir),
                           QStringLiteral("<null>|<null>|LISTE|%1|<null>|2|0").arg(target)}));
    // no name is NULL, not an empty text
    EXPECT_EQ(Id(QStringLiteral("SELECT count(*) FROM lister.liste WHERE liste_id = %1 AND namn IS NULL").arg(toList)), 1);
    // A shortcut may be without a name, and setting it to null again is accepted, unlike the blank
    // name of a directory, which is refused.
    Call(kari, QStringLiteral("liste_namn"), {I(toList), S()});
    EXPECT_EQ(ErrorOf([&] { Call(kari, QStringLiteral("liste_sporring"), {I(toDir), S(QStringLiteral("select 1 from dual"))}); }),
              20116);
    // The table is what a search form's shortcut points to. Taking it away would leave the
    // shortcut without a target, so the answer is the same, 20118, as when one is created without
    // it.
    EXPECT_EQ(ErrorOf([&] { Call(kari, QStringLiteral("liste_tabell"), {I(toForm), I()}); }), 20118);
    // shortcuts of an unknown kind, without a target, or to what does not exist are refused
    EXPECT_EQ(ErrorOf([&] { shortcut(I(), S(), QStringLiteral("RAPPORT"), I(), I()); }), 20118);
    EXPECT_EQ(ErrorOf([&] { shortcut(I(), S(), QStringLiteral("SOKJESKJEMA"), I(), I()); }), 20118);
    EXPECT_EQ(ErrorOf([&] { shortcut(I(), S(), QStringLiteral("LISTE"), I(987654), I()); }), 20118);
    EXPECT_EQ(ErrorOf([&] { New(kari, QStringLiteral("liste_ny"),
                                {I(dir), I(), S(), S(QStringLiteral("KOLVANE_ADMIN")), I(), I(), S(), S(), S(QStringLiteral("LISTE")),
                                 I(target), I()}); }),
              20119);
    // Drops the change of name since the last commit. The three shortcuts were committed and stay
    // for the last check.
    kari->Rollback();
    // a shortcut goes with what it points to
    const int temp = New(kari, QStringLiteral("liste_ny"), {I(dir), I(101)});
    const int toTemp = shortcut(I(), S(QStringLiteral("Mellombels")), QStringLiteral("LISTE"), I(temp), I());
    // Only the list is deleted by the call; the shortcut to it must go along, or it would point to
    // nothing. The shortcut to the directory is not concerned and is still there.
    Call(kari, QStringLiteral("liste_slett"), {I(temp)});
    kari->Commit();
    EXPECT_EQ(Id(QStringLiteral("SELECT count(*) FROM lister.liste WHERE liste_id = %1").arg(toTemp)), 0);
    EXPECT_EQ(Id(QStringLiteral("SELECT count(*) FROM lister.liste WHERE liste_id = %1").arg(toDir)), 1);
}

// A shortcut to what the user may not see is refused as one to what does not exist: the answer
// tells nothing of another user's private lists and directories.
TEST_F(ListsDb, AShortcutToAnotherUsersPrivateListIsRefusedAsOneToNothing)
{
    const int dir = NewKariDir(QStringLiteral("Snarvegar til andre"));
    // A 0 in `list` or `directory` means that no such target is given, and is turned into a null
    // argument further down. Each refused case of something hidden stands beside one of something
    // that does not exist.
    const struct {
        const char* name;
        const char* type;
        int list, directory;
        bool refused;
    } cases[] = {
        {"a list that does not exist", "LISTE", 987654, 0, true},
        {"the administrator's private list", "LISTE", ListId(QStringLiteral("Kladd")), 0, true},
        {"a directory that does not exist", "KATALOG", 0, 987654, true},
        {"the administrator's private home", "KATALOG", 0, Home(QStringLiteral("KOLVANE_ADMIN")), true},
        {"a list of the group", "LISTE", ListId(QStringLiteral("Bilete frå Lom")), 0, false},
        {"a directory of the group", "KATALOG", 0, DirId(QStringLiteral("Fotoarkivet")), false},
    };
    for (const auto& c : cases) {
        QString text;
        const int error = ErrorOf(
            [&] {
                New(kari, QStringLiteral("liste_ny"),
                    {I(dir), I(), S(), S(), I(), I(), S(), S(), S(QString::fromLatin1(c.type)), c.list ? I(c.list) : I(),
                     c.directory ? I(c.directory) : I()});
            },
            &text);
        EXPECT_EQ(error, c.refused ? 20118 : 0) << c.name;
        if (c.refused) {
            // The text is compared as well as the code: if a hidden target gave other words than a
            // missing one, the difference would tell the user that it is there.
            EXPECT_EQ(text.mid(11), QStringLiteral("Snarvegen peiker ikkje på noko som finst")) << c.name;
        }
        kari->Rollback();
    }
}

// The navigator receives the shortcuts of the standard navigators it lacks. The query is the
// list's own, with the target and the table compared null-safe and the previous groups bound.
class StandardNavigator : public ListsDb {
protected:
    // The two switches choose the form of the query. Without loadAll it has two more placeholders,
    // navigator_changed and prev_groups, and the caller must declare them in just that case.
    QString CopyQuery(bool loadAll, bool nullSafe)
    {
        QString sql = QStringLiteral(
            "select t1.namn namn, t1.tabell_id tabell_id, t1.snarvegtype snarvegtype, t1.snarveg_til_liste_id liste_id, "
            "t1.snarveg_til_katalog_id katalog_id from lister__liste t1, lister__katalog t2 "
            "where t1.katalog_id = t2.katalog_id and t2.katalogtype = 'STANDARDNAVIGATOR' and t1.snarvegtype is not null ");
        // A shortcut is taken when it changed after the navigator, or when its group is not among
        // the previous ones. The commas on both sides make the search exact: with groups "1,2" it
        // looks in ",1,2,". ",3," gives 0, so group 3 is new, while ",2," is found at 3. Group 1
        // is not mistaken for a part of 11. With no groups recorded, the second condition is off.
        if (!loadAll)
            sql += QStringLiteral("and (t1.endra > :navigator_changed or (:prev_groups is not null and "
                                  "instr(',' || :prev_groups || ',', ',' || t1.gruppe_id || ',') = 0)) ");
        sql += QStringLiteral("and not exists (select liste_id from lister__liste t3 where t3.katalog_id = :navigator and ");
        // In SQL null = null is not true. With the plain comparison a shortcut without a table
        // would not be recognised in the navigator, and would be given again each time.
        sql += nullSafe ? QStringLiteral("(t3.tabell_id = t1.tabell_id or (t3.tabell_id is null and t1.tabell_id is null)) and ")
                        : QStringLiteral("t3.tabell_id = t1.tabell_id and ");
        // The targets are compared null-safe in both forms. The ordering is by the same four
        // columns that tell shortcuts apart, so that equal ones stand next to each other; Append
        // relies on this to skip repeats.
        sql += QStringLiteral(
            "t3.snarvegtype = t1.snarvegtype and "
            "(t3.snarveg_til_liste_id = t1.snarveg_til_liste_id or "
            "(t3.snarveg_til_liste_id is null and t1.snarveg_til_liste_id is null)) and "
            "(t3.snarveg_til_katalog_id = t1.snarveg_til_katalog_id or "
            "(t3.snarveg_til_katalog_id is null and t1.snarveg_til_katalog_id is null))) "
            "order by t1.tabell_id, t1.snarvegtype, t1.snarveg_til_liste_id, t1.snarveg_til_katalog_id");
        return sql;
    }

    // Copies what the query gives (a row equal to the one before is skipped) and records the
    // user's groups in the settings register; returns the names copied.
    QStringList Append(TOracleSession* s, int navigator, bool loadAll, bool nullSafe = true)
    {
        TOracleQuery q;
        q.SetSession(s);
        q.SetSQL(CopyQuery(loadAll, nullSafe));
        q.DeclareVariable(QStringLiteral("navigator"), otInteger);
        q.SetVariable(QStringLiteral("navigator"), navigator);
        // These two are declared only when the text has them. Both are read before anything is
        // copied, and so describe the state the last copying left behind.
        if (!loadAll) {
            q.DeclareVariable(QStringLiteral("navigator_changed"), otDate);
            q.SetVariable(QStringLiteral("navigator_changed"), ChangedOf(s, navigator));
            q.DeclareVariable(QStringLiteral("prev_groups"), otString);
            q.SetVariable(QStringLiteral("prev_groups"), Register(s));
        }
        q.Execute();
        QStringList copied;
        QString previous;
        for (; !q.Eof(); q.Next()) {
            const QString key = QStringList{q.FieldAsString(QStringLiteral("TABELL_ID")), q.FieldAsString(QStringLiteral("SNARVEGTYPE")),
                                            q.FieldAsString(QStringLiteral("LISTE_ID")), q.FieldAsString(QStringLiteral("KATALOG_ID"))}
                                    .join(u'|');
            // Two standard shortcuts in different directories or groups may point to the same
            // thing. Both come in the result, as neither was in the navigator when the query ran,
            // and comparing with the row before is enough because of the ordering.
            if (key == previous)
                continue;
            previous = key;
            // A null column must go on as a null argument. Read as a number alone it would become
            // 0, which is another value to the package than no table or no target.
            const auto id = [&](const char* column) {
                return q.FieldIsNull(QLatin1String(column)) ? I() : I(int(q.FieldAsInteger(QLatin1String(column))));
            };
            // The copy belongs to the user himself, so his name is given in capitals. Group and
            // mode are left null, and the copy does not carry over those of the standard shortcut.
            New(s, QStringLiteral("liste_ny"),
                {I(navigator), id("TABELL_ID"), S(q.FieldAsString(QStringLiteral("NAMN"))), S(s->LogonUsername().toUpper()), I(), I(),
                 S(), S(), S(q.FieldAsString(QStringLiteral("SNARVEGTYPE"))), id("LISTE_ID"), id("KATALOG_ID")});
            copied << q.FieldAsString(QStringLiteral("NAMN"));
        }
        TOracleQuery reg;
        reg.SetSession(s);
        reg.SetSQL(QStringLiteral("begin pk_register.writeasstring(:p1, :p2); end;"));
        reg.DeclareVariable(QStringLiteral("p1"), otString);
        reg.DeclareVariable(QStringLiteral("p2"), otString);
        reg.SetVariable(QStringLiteral("p1"), QStringLiteral("qivexplorerdbnavigatorprevgroups"));
        // The groups are stored as numbers with commas between and no spaces, the form that the
        // search in CopyQuery needs. They are written after the copying: written earlier, they
        // would make a new group look old to a later run if this one failed halfway.
        reg.SetVariable(QStringLiteral("p2"), Rows(s, QStringLiteral("select gruppe_id from lister__brukar_gruppe where usr = user "
                                                                    "order by gruppe_id")).join(u','));
        reg.Execute();
        // The copied shortcuts and the recorded groups are committed together, so one cannot be
        // kept without the other.
        s->Commit();
        return copied;
    }
    // Kept as a variant and bound again as a date by Append, so the time does not pass through a
    // text form where something might be rounded off.
    QVariant ChangedOf(TOracleSession* s, int directory)
    {
        TOracleQuery q;
        q.SetSession(s);
        q.SetSQL(QStringLiteral("begin select endra into :endra from lister__katalog where katalog_id = :id; end;"));
        q.DeclareVariable(QStringLiteral("endra"), otDate);
        q.DeclareVariable(QStringLiteral("id"), otInteger);
        q.SetVariable(QStringLiteral("id"), directory);
        q.Execute();
        return q.GetVariable(QStringLiteral("endra"));
    }
    // Reads the same key that Append writes. The register belongs to the session's user, so each
    // user has his own record of groups.
    QString Register(TOracleSession* s)
    {
        TOracleQuery q;
        q.SetSession(s);
        q.SetSQL(QStringLiteral("begin :function_result := pk_register.readasstring(:p1); end;"));
        q.DeclareVariable(QStringLiteral("function_result"), otString);
        q.DeclareVariable(QStringLiteral("p1"), otString);
        q.SetVariable(QStringLiteral("p1"), QStringLiteral("qivexplorerdbnavigatorprevgroups"));
        q.Execute();
        return q.GetVariable(QStringLiteral("function_result")).toString();
    }
};

TEST_F(StandardNavigator, IsCopiedOnceAndAgainOnlyForWhatChanged)
{
    // the administrator has no navigator yet: it is made in his home directory
    EXPECT_EQ(Rows(admin, QStringLiteral("select katalog_id from lister__katalog where katalogtype = 'NAVIGATOR' and usr = user")),
              QStringList());
    const QStringList homes = Rows(admin, QStringLiteral("select katalog_id from lister__rotkatalogar where usr = user"));
    // last() on an empty list is not allowed, so the test has to stop here if the administrator
    // has no top directory.
    ASSERT_FALSE(homes.isEmpty());
    EXPECT_EQ(homes.last().toInt(), Home(QStringLiteral("KOLVANE_ADMIN")));
    const int navigator = New(admin, QStringLiteral("katalog_ny"), {S(QStringLiteral("Ny katalog")), I(homes.last().toInt())});
    Call(admin, QStringLiteral("katalog_namn"), {I(navigator), S(QStringLiteral("Navigator"))});
    // The type is what makes the directory a navigator to the queries; the name "Navigator" alone
    // would not.
    Call(admin, QStringLiteral("katalog_type"), {I(navigator), S(QStringLiteral("NAVIGATOR"))});
    admin->Commit();
    // all ten standard shortcuts (the administrator is in every group), the three without a table included
    const QStringList all = Append(admin, navigator, true);
    EXPECT_EQ(all.size(), 10) << all.join(u',').toStdString();
    // The groups are recorded in rising order, which makes the text the same from run to run.
    EXPECT_EQ(Register(admin), QStringLiteral("1,2,3,4,5"));
    // again: nothing
    EXPECT_EQ(Append(admin, navigator, false), QStringList());
    // Even with everything asked for there is nothing to copy, as the not exists part finds each
    // shortcut already in the navigator.
    EXPECT_EQ(Append(admin, navigator, true), QStringList());
    // compared as the list writes it (tables not null-safe), the shortcuts without a table come again
    admin->Rollback();
    TOracleQuery literal;
    literal.SetSession(admin);
    // loadAll leaves out the change time and the groups, so the navigator is the one variable to
    // bind. The rows are just read and not copied, and the navigator stays as it was.
    literal.SetSQL(CopyQuery(true, false));
    literal.DeclareVariable(QStringLiteral("navigator"), otInteger);
    literal.SetVariable(QStringLiteral("navigator"), navigator);
    literal.Execute();
    QStringList again;
    for (; !literal.Eof(); literal.Next())
        again << literal.FieldAsString(QStringLiteral("NAMN"));
    EXPECT_EQ(again, (QStringList{QStringLiteral("Fotoarkivet"), QStringLiteral("Felles for alle"),
                                  QStringLiteral("Nyregistrerte fotokort")}));

    // a new standard shortcut, made after the navigator last changed, comes once
    const int std = DirId(QStringLiteral("Standardnavigator"));
    New(admin, QStringLiteral("liste_ny"),
        {I(std), I(113), S(QStringLiteral("Mediagrupper")), S(), I(1), I(1), S(), S(), S(QStringLiteral("SOKJESKJEMA")), I(), I()});
    admin->Commit();
    // The comparison is "later than", so a shortcut made at nearly the same time as the
    // navigator's last change might not count. Setting the navigator back an hour puts the new
    // shortcut clearly after it.
    KolvaneTest::AdminExec(QStringLiteral("UPDATE lister.katalog SET endra = endra - interval '1 hour' WHERE katalog_id = %1").arg(navigator));
    EXPECT_EQ(Append(admin, navigator, false), QStringList{QStringLiteral("Mediagrupper")});
    EXPECT_EQ(Append(admin, navigator, false), QStringList());
    // a shortcut the user deleted from the navigator stays away until the standard one changes
    const int own = Id(QStringLiteral("SELECT liste_id FROM lister.liste WHERE katalog_id = %1 AND namn = 'Saker'").arg(navigator));
    Call(admin, QStringLiteral("liste_slett"), {I(own)});
    admin->Commit();
    // The deleted shortcut is missing from the navigator, yet it is not brought back: the standard
    // one has not changed since the navigator did, and its group is already recorded. Asking with
    // loadAll would have copied it again.
    EXPECT_EQ(Append(admin, navigator, false), QStringList());
    // Removes by name both the standard shortcut and the administrator's copy of it.
    KolvaneTest::AdminExec(QStringLiteral("DELETE FROM lister.liste WHERE namn = 'Mediagrupper'"));
}

TEST_F(StandardNavigator, AUserInANewGroupGetsThatGroupsShortcuts)
{
    // KOLVANE's navigator got the shortcuts of the groups 1 and 2 when the demo was made
    const int navigator = Id(QStringLiteral("SELECT katalog_id FROM lister.katalog WHERE katalogtype = 'NAVIGATOR' AND usr = 'KOLVANE'"));
    // The starting point: the record says groups 1 and 2, and the first run finds nothing to copy.
    EXPECT_EQ(Register(kari), QStringLiteral("1,2"));
    EXPECT_EQ(ListNames(kari, navigator).size(), 7);
    EXPECT_EQ(Append(kari, navigator, false), QStringList());
    // joining the group Naturhistorie: its shortcut is older than the navigator, and still comes
    KolvaneTest::AdminExec(QStringLiteral("INSERT INTO lister.brukar_gruppe (usr, gruppe_id) VALUES ('KOLVANE', 3)"));
    // The shortcut is older than the navigator, so its change time would not bring it. It comes
    // because ",3," is not found in ",1,2,", the groups recorded last time. After the run the
    // record says "1,2,3", and the next run is empty.
    EXPECT_EQ(Append(kari, navigator, false), QStringList{QStringLiteral("Naturhistoriske objekt")});
    EXPECT_EQ(Register(kari), QStringLiteral("1,2,3"));
    EXPECT_EQ(Append(kari, navigator, false), QStringList());
    KolvaneTest::AdminExec(QStringLiteral("DELETE FROM lister.brukar_gruppe WHERE usr = 'KOLVANE' AND gruppe_id = 3"));
}

// The navigator is the user's whichever application he opens, so the standard shortcuts each demo
// user's groups bring must all open in his application: a search form of one of its tables, a
// list of one of them, or a directory (which opens anywhere). Every demo logon has a home
// directory, where his navigator is made at his first logon.
TEST_F(StandardNavigator, EachDemoUsersShortcutsOpenInHisApplication)
{
    // A user and the number of the application he opens. Two of them share application 3 but have
    // groups of their own, so both are tried.
    const struct {
        const char* Bruker;
        int Applikasjon;
    } brukarar[] = {{"KOLVANE", 1}, {"KOLVANE_NH", 2}, {"KOLVANE_ARKIV", 3}, {"KOLVANE_LESER", 3}};
    for (const auto& b : brukarar) {
        SCOPED_TRACE(b.Bruker);
        const QString usr = QString::fromLatin1(b.Bruker);
        EXPECT_EQ(Id(QStringLiteral("SELECT count(*) FROM lister.katalog WHERE usr = '%1' AND forelder_id = 0").arg(usr)), 1)
            << "a home directory";
        // The table is that of the shortcut itself for a search form, or else that of the list it
        // points to. Where both are null, as for a directory, there is nothing to check and the
        // row is left out. The answer is the names of the shortcuts that fall outside, so a
        // failure tells which they are.
        const QString utanfor = KolvaneTest::AdminSelect(
            QStringLiteral("SELECT string_agg(DISTINCT s.namn, ',') FROM lister.liste s "
                           "JOIN lister.katalog k ON k.katalog_id = s.katalog_id AND k.katalogtype = 'STANDARDNAVIGATOR' "
                           "LEFT JOIN lister.liste l ON l.liste_id = s.snarveg_til_liste_id "
                           "WHERE s.gruppe_id IN (SELECT gruppe_id FROM lister.brukar_gruppe WHERE usr = '%1') "
                           "AND coalesce(s.tabell_id, l.tabell_id) IS NOT NULL "
                           "AND coalesce(s.tabell_id, l.tabell_id) NOT IN "
                           "(SELECT tabell_id FROM qiv_metadata.skjema__tabell_for_appl WHERE applikasjon_id = %2)")
                .arg(usr)
                .arg(b.Applikasjon));
        EXPECT_EQ(utanfor, QString()) << "shortcuts that do not open in application " << b.Applikasjon;
        // The opposite check: without it, a user whose groups bring no shortcuts at all would pass
        // the one above. The text has %2 before %1, but arg fills the lowest number first, so the
        // user comes first here as well.
        EXPECT_GT(Id(QStringLiteral("SELECT count(*) FROM lister.liste s JOIN lister.katalog k ON k.katalog_id = s.katalog_id "
                                    "AND k.katalogtype = 'STANDARDNAVIGATOR' WHERE s.tabell_id IN "
                                    "(SELECT tabell_id FROM qiv_metadata.skjema__tabell_for_appl WHERE applikasjon_id = %2) "
                                    "AND s.gruppe_id IN (SELECT gruppe_id FROM lister.brukar_gruppe WHERE usr = '%1')")
                         .arg(usr)
                         .arg(b.Applikasjon)),
                  0)
            << "a search form of his application";
    }
}

// --- Old data: a directory that is its own parent -------------------------------------------------

TEST_F(ListsDb, ADirectoryThatIsItsOwnParentStandsAtTheTop)
{
    // old data, loaded in one transaction (the ring's rows point at each other)
    KolvaneTest::AdminExec(QStringLiteral(
        "SET CONSTRAINTS ALL DEFERRED;"
        "INSERT INTO lister.katalog (katalog_id, forelder_id, namn, usr, gruppe_id, modus) VALUES (900, 900, 'Gamal import', 'KOLVANE', 2, 0);"
        "INSERT INTO lister.katalog (katalog_id, forelder_id, namn, usr, gruppe_id, modus) VALUES (901, 900, 'Under', 'KOLVANE', 2, 0);"
        "INSERT INTO lister.katalog (katalog_id, forelder_id, namn, usr, gruppe_id, modus) VALUES (902, 903, 'Ring A', 'KOLVANE', 2, 0);"
        "INSERT INTO lister.katalog (katalog_id, forelder_id, namn, usr, gruppe_id, modus) VALUES (903, 902, 'Ring B', 'KOLVANE', 2, 0);"));
    // never its own child, whichever directory query asks
    EXPECT_EQ(DirNames(kari, 900), QStringList{QStringLiteral("Under")});
    // The same question written with an explicit condition against the directory being its own
    // child. Both forms have to give the one real child.
    EXPECT_EQ(Rows(kari, QStringLiteral("select katalog_id, namn from lister__katalog where forelder_id = :directory_id "
                                        "and katalog_id <> forelder_id"),
                   {{QStringLiteral("directory_id"), 900}}, {QStringLiteral("NAMN")}),
              QStringList{QStringLiteral("Under")});
    // it stands at the top, reachable, and the paths end
    EXPECT_TRUE(DirNames(kari, 0).contains(QStringLiteral("Gamal import")));
    // Directory 900 is its own parent in the table, so a plain search for parent 0 would not find
    // it. The views have to place it at the top, or its owner could not reach it or what lies
    // below.
    EXPECT_TRUE(Rows(kari, QStringLiteral("select namn from lister__rotkatalogar")).contains(QStringLiteral("Gamal import")));
    // The path stops when it would come to a directory again: 901 goes to 900 and ends there, and
    // 902 goes to 903, whose parent 902 has already been passed. Both are closed with the usual 0.
    EXPECT_EQ(Function(kari, QStringLiteral("katalog_sti"), 901, otString).toString(), QStringLiteral("901#900#0"));
    EXPECT_EQ(Function(kari, QStringLiteral("katalog_sti"), 902, otString).toString(), QStringLiteral("902#903#0"));
    // PathOf has no protection against rings of its own. That it ends here shows that the view
    // gives 900 the parent 0.
    EXPECT_EQ(PathOf(kari, 901), (QStringList{QStringLiteral("Gamal import"), QStringLiteral("Under")}));
    // the package makes no such row
    EXPECT_EQ(ErrorOf([&] { Call(kari, QStringLiteral("katalog_forelder"), {I(901), I(901)}); }), 20111);
    const int dir = NewKariDir(QStringLiteral("Flytt hit"));
    // A directory in such old data can still be moved out to a sound place, and is then gone from
    // its old parent.
    Call(kari, QStringLiteral("katalog_forelder"), {I(901), I(dir)});
    kari->Commit();
    EXPECT_EQ(DirNames(kari, 900), QStringList());
    // All four go in one statement, as the two in the ring point at each other and neither could
    // go first. 901 is taken along from its new place.
    KolvaneTest::AdminExec(QStringLiteral("DELETE FROM lister.katalog WHERE katalog_id IN (900, 901, 902, 903)"));
}

// --- Reports in the directories ------------------------------------------------------------------

TEST_F(ListsDb, ReportsAreMovedAndDeletedWithinTheRights)
{
    const int foto = DirId(QStringLiteral("Fotoarkivet"));
    // The view names its columns differently from the lists' views, and the text renames them. The
    // order is by name backwards, so FOTOLISTE comes before FOTOKORT.
    const QString loader = QStringLiteral(
        "select item_id rapport_id, folder_id katalog_id, item_name namn, skjema_navn, tabell_navn, usr, modus, gruppe_id "
        "from rapporter__rapport where folder_id = :directory_id order by item_name desc");
    EXPECT_EQ(Rows(kari, loader, {{QStringLiteral("directory_id"), foto}},
                   {QStringLiteral("NAMN"), QStringLiteral("SKJEMA_NAVN"), QStringLiteral("TABELL_NAVN")}),
              (QStringList{QStringLiteral("FOTOLISTE|FOTO_SOLGRAN|FOTOARK"), QStringLiteral("FOTOKORT|FOTO_SOLGRAN|FOTOARK")}));
    EXPECT_EQ(Rows(gjest, loader, {{QStringLiteral("directory_id"), foto}}), QStringList());
    const int report = Id(QStringLiteral("SELECT item_id FROM lister.rapport WHERE item_name = 'FOTOLISTE'"));
    const int dir = NewKariDir(QStringLiteral("Rapportar"));
    // Gives the number of rows changed and not their content. A negative folder means that the
    // statement has no folder_id to bind, as with the deletion; 0 is bound as a real value, the
    // top.
    const auto rows = [&](TOracleSession* s, const QString& sql, int folder) {
        TOracleQuery q;
        q.SetSession(s);
        q.SetSQL(sql);
        q.DeclareVariable(QStringLiteral("item_id"), otInteger);
        q.SetVariable(QStringLiteral("item_id"), report);
        if (folder >= 0) {
            q.DeclareVariable(QStringLiteral("folder_id"), otInteger);
            q.SetVariable(QStringLiteral("folder_id"), folder);
        }
        q.Execute();
        return q.RowsProcessed();
    };
    const QString move = QStringLiteral("update rapporter__rapport set folder_id = :folder_id where item_id = :item_id");
    const QString remove = QStringLiteral("delete from rapporter__rapport where item_id = :item_id");
    // To the user without groups the report does not exist, so the update finds no row. That is no
    // error, just a count of 0.
    EXPECT_EQ(rows(gjest, move, dir), 0);
    EXPECT_EQ(rows(kari, move, dir), 1);
    kari->Commit();
    EXPECT_EQ(Rows(kari, loader, {{QStringLiteral("directory_id"), dir}}, {QStringLiteral("NAMN")}),
              QStringList{QStringLiteral("FOTOLISTE")});
    // The view accepts updates, but the target directory is judged as it is for lists: the top is
    // closed, with the same code 20103.
    EXPECT_EQ(ErrorOf([&] { rows(kari, move, 0); }), 20103);
    kari->Rollback();
    // everybody reads the report, only the group changes it
    KolvaneTest::AdminExec(QStringLiteral("UPDATE lister.rapport SET modus = 3 WHERE item_id = %1").arg(report));
    // In mode 3 KOLVANE sees the report, so the deletion finds its row and has to be refused
    // aloud, with 20122. Compare the count of 0 above for a report that is not seen.
    EXPECT_EQ(ErrorOf([&] { rows(kari, remove, -1); }), 20122);
    kari->Rollback();
    KolvaneTest::AdminExec(QStringLiteral("UPDATE lister.rapport SET modus = 4 WHERE item_id = %1").arg(report));
    // Mode 4 lets the group change the report while all others read it, and the same statement now
    // goes through.
    EXPECT_EQ(rows(kari, remove, -1), 1);
    kari->Commit();
    EXPECT_EQ(Rows(kari, loader, {{QStringLiteral("directory_id"), dir}}), QStringList());
}

// --- Merged objects -------------------------------------------------------------------------------

// Merging objects moves them in the saved lists the merging user may change, and in no others:
// another user's private list, and a list he may only read, keep their members as they were.
TEST_F(ListsDb, AMergeMovesListMembersOnlyWhereTheUserMayChangeTheList)
{
    // the places 4 and 5 in four lists of places: the administrator's private one, one of the group
    // Fotoarkivet that KOLVANE may change, one the group may only read, and one of his own (which
    // has 3 too)
    const auto newList = [](int directory, const char* name, const char* owner, int mode, const char* members) {
        // Written straight into the tables, because three of the four lists belong to the
        // administrator and need a given mode. All get group 2 and table 103. The two texts are
        // put in with one arg call, so a percent sign in the first is not taken for a placeholder.
        const int id = Id(QStringLiteral("INSERT INTO lister.liste (katalog_id, namn, usr, gruppe_id, modus, tabell_id) "
                                         "VALUES (%1, '%2', '%3', 2, %4, 103) RETURNING liste_id")
                              .arg(directory)
                              .arg(QString::fromUtf8(name), QString::fromLatin1(owner))
                              .arg(mode));
        // unnest makes one row of each number, so "4,5" in the braces becomes two members.
        KolvaneTest::AdminExec(QStringLiteral("INSERT INTO lister.listedata (liste_id, tabell_id, objekt_id) "
                                              "SELECT %1, 103, unnest('{%2}'::integer[])").arg(id).arg(QString::fromLatin1(members)));
        return id;
    };
    const int foto = DirId(QStringLiteral("Fotoarkivet"));
    // `before` holds until the merge has been carried out and `after` from then on. In "his own"
    // the place 3 is already a member: 4 and 5 both become 3, and one row is left instead of
    // three.
    const struct {
        const char* name;
        int list;
        const char* before;
        const char* after;
    } lists[] = {
        {"private", newList(Home(QStringLiteral("KOLVANE_ADMIN")), "Stader: privat", "KOLVANE_ADMIN", 0, "4,5"), "4,5", "4,5"},
        {"the group may change", newList(foto, "Stader: gruppa endrar", "KOLVANE_ADMIN", 2, "4,5"), "4,5", "3"},
        {"the group may read", newList(foto, "Stader: gruppa les", "KOLVANE_ADMIN", 1, "4,5"), "4,5", "4,5"},
        {"his own", newList(Home(QStringLiteral("KOLVANE")), "Stader: eigne", "KOLVANE", 0, "3,4,5"), "3,4,5", "3"},
    };
    // The members are joined in the order of their ids, so the text can be compared with "3,4,5"
    // directly. They are read with the administrator's connection, as KOLVANE cannot see the
    // private list.
    const auto members = [](int list) {
        return KolvaneTest::AdminSelect(
            QStringLiteral("SELECT string_agg(objekt_id::text, ',' ORDER BY objekt_id) FROM lister.listedata WHERE liste_id = %1").arg(list));
    };
    const QString move = QStringLiteral("select metoder.flytt_objektreferanser('%1', 103, string_to_array('4,5', ','), '3') from dual");
    // The order matters: the two refused calls come first, while the lists are still untouched,
    // and the merge that changes them comes last.
    const struct {
        const char* name;
        TOracleSession* session;
        QString sql;
        int error;
        bool moved;
    } calls[] = {
        // the ids of places, said to be of the photo cards KOLVANE may delete
        {"another table's ids", kari, move.arg(QStringLiteral("foto_solgran.fotoark")), 20001, false},
        {"without the right to delete", gjest, move.arg(QStringLiteral("foto_solgran.sted")), 1031, false},
        {"the merge", kari, QStringLiteral("begin metoder.merge_entities('FOTO_SOLGRAN', 103, '4#5#', '3'); end;"), 0, true},
    };
    for (const auto& c : calls) {
        EXPECT_EQ(ErrorOf([&] {
                      TOracleQuery q;
                      q.SetSession(c.session);
                      q.SetSQL(c.sql);
                      q.Execute();
                  }),
                  c.error)
            << c.name;
        // Commits after a refused call too, so that anything it had changed before failing would
        // become visible to the check that follows.
        c.session->Commit();
        for (const auto& l : lists)
            EXPECT_EQ(members(l.list), QString::fromLatin1(c.moved ? l.after : l.before)) << c.name << ": " << l.name;
    }
    // The four lists share the beginning of their names so that they can be removed together.
    KolvaneTest::AdminExec(QStringLiteral("DELETE FROM lister.liste WHERE namn LIKE 'Stader: %'"));
}

// --- Forms of the calls --------------------------------------------------------------------------

TEST_F(ListsDb, BooleanResultsLookupListsAndNullArguments)
{
    const int own = ListId(QStringLiteral("Bryllup"));
    // the PL/SQL boolean read directly, and through sys.diutil
    EXPECT_EQ(Function(kari, QStringLiteral("liste_skrivbar"), own, otPLSQLBoolean).toBool(), true);
    // otPLSQLBoolean fetches the boolean without the detour through an integer. The two ways are
    // to give the same answers.
    EXPECT_EQ(Function(gjest, QStringLiteral("liste_skrivbar"), own, otPLSQLBoolean).toBool(), false);
    EXPECT_TRUE(Writeable(kari, QStringLiteral("liste_skrivbar"), own));
    // Directory 0 is the top and may not be changed; the function answers false instead of raising
    // an error. The standard navigator is visible to KOLVANE, but not his to change.
    EXPECT_FALSE(Writeable(kari, QStringLiteral("katalog_skrivbar"), 0));
    EXPECT_FALSE(Writeable(kari, QStringLiteral("katalog_skrivbar"), DirId(QStringLiteral("Standardnavigator"))));
    // For a directory he cannot see, there is no path at all: the result is null, and not a path
    // with just the closing 0.
    EXPECT_EQ(Function(kari, QStringLiteral("katalog_sti"), Home(QStringLiteral("KOLVANE_ADMIN")), otString), QVariant());
    // nulls written into the call
    TOracleQuery q;
    q.SetSession(kari);
    // A null in the text has no type, unlike a bound one, so the package's procedure has to be
    // found from the number of its parameters: the id, the directory and ten more.
    q.SetSQL(QStringLiteral("begin lister__pakke.liste_ny(:id, :dir, null, 'Skrive inn', null, null, null, null, null, "
                            "null, null, null); end;"));
    q.DeclareVariable(QStringLiteral("id"), otInteger);
    q.DeclareVariable(QStringLiteral("dir"), otInteger);
    q.SetVariable(QStringLiteral("dir"), Home(QStringLiteral("KOLVANE")));
    q.Execute();
    EXPECT_GT(q.GetVariable(QStringLiteral("id")).toInt(), 0);
    kari->Rollback();

    // the choices of the property dialogs
    EXPECT_EQ(Rows(kari, QStringLiteral("select usr, namn from lister__brukarar order by namn"), {}, {QStringLiteral("USR")}).size(), 9);
    // The dialog offers the groups the user may choose for a list: joined with his own
    // memberships, two are left for KOLVANE.
    EXPECT_EQ(Rows(kari, QStringLiteral("select t1.gruppe_id, gruppe from lister__grupper t1, lister__brukar_gruppe t2 "
                                        "where t1.gruppe_id = t2.gruppe_id and usr = user order by gruppe"),
                   {}, {QStringLiteral("GRUPPE")}),
              (QStringList{QStringLiteral("Alle tilsette"), QStringLiteral("Fotoarkivet")}));
    // The position in the list is the number of the mode, from 0 to 5. The names agree with the
    // rights tried in OwnerGroupAndModeDecideWhoSeesAndChanges.
    EXPECT_EQ(Rows(kari, QStringLiteral("select modus_id, modus from lister__modus order by modus_id"), {}, {QStringLiteral("MODUS")}),
              (QStringList{QStringLiteral("Privat"), QStringLiteral("Gruppa kan lese"), QStringLiteral("Gruppa kan endre"),
                           QStringLiteral("Alle kan lese"), QStringLiteral("Alle kan lese, gruppa kan endre"),
                           QStringLiteral("Alle kan endre")}));
    EXPECT_EQ(Rows(kari, QStringLiteral("select katalogtype from lister__katalogtyper order by katalogtype")),
              (QStringList{QStringLiteral("NAVIGATOR"), QStringLiteral("SIST_AKSESSERT"), QStringLiteral("STANDARDNAVIGATOR")}));
}

// --- The demo museum ------------------------------------------------------------------------------

TEST_F(ListsDb, DemoUsersHaveTheirDirectoriesAndListsOfRealObjects)
{
    // KOLVANE: home, navigator and recently used, the group directories of his groups
    EXPECT_EQ(Rows(kari, QStringLiteral("select namn from lister__rotkatalogar where usr = user")),
              QStringList{QStringLiteral("Kolvane bruker")});
    // A home directory has parent 0 and so comes last when the parents are ordered downwards; the
    // group directories come before it, by name.
    EXPECT_EQ(Rows(kari, QStringLiteral("select namn from lister__rotkatalogar order by forelder_id desc, namn")),
              (QStringList{QStringLiteral("Felles for alle"), QStringLiteral("Fotoarkivet"), QStringLiteral("Standardnavigator"),
                           QStringLiteral("Kolvane bruker")}));
    EXPECT_EQ(Rows(kari, QStringLiteral("select namn from lister__katalog where katalogtype = 'NAVIGATOR' and usr = user")),
              QStringList{QStringLiteral("Navigator")});
    EXPECT_EQ(ListNames(kari, DirId(QStringLiteral("Sist brukt"))).size(), 3);
    EXPECT_EQ(Rows(gjest, QStringLiteral("select namn from lister__rotkatalogar order by forelder_id desc, namn")),
              (QStringList{QStringLiteral("Felles for alle"), QStringLiteral("Standardnavigator"), QStringLiteral("Gjest uten roller")}));
    // a few dozen pick lists; every member is a row of its table
    EXPECT_GE(Id(QStringLiteral("SELECT count(*) FROM lister.liste l WHERE snarvegtype IS NULL AND sporring IS NULL "
                                "AND EXISTS (SELECT 1 FROM lister.listedata d WHERE d.liste_id = l.liste_id)")),
              30);
    // Each kind of object is looked up in its own table. "ELSE false" makes a member of a table
    // not named here count as missing, so a new table in the demo lists needs a branch in this
    // text.
    EXPECT_EQ(Id(QStringLiteral(
                  "SELECT count(*) FROM lister.listedata d WHERE NOT CASE d.tabell_id "
                  "WHEN 101 THEN EXISTS (SELECT 1 FROM foto_solgran.fotoark WHERE fotoark_id = d.objekt_id) "
                  "WHEN 102 THEN EXISTS (SELECT 1 FROM foto_solgran.gjenstand WHERE gjenstand_id = d.objekt_id) "
                  "WHEN 112 THEN EXISTS (SELECT 1 FROM foto_solgran.dokumentkort WHERE dokumentkort_id = d.objekt_id) "
                  "WHEN 201 THEN EXISTS (SELECT 1 FROM nh.objekt WHERE objektid = d.objekt_id) "
                  "WHEN 301 THEN EXISTS (SELECT 1 FROM topark.fysisk_dokument WHERE doknr = d.objekt_id) "
                  "WHEN 303 THEN EXISTS (SELECT 1 FROM topark.sak WHERE id = d.objekt_id) ELSE false END")),
              0);
    // the stored query opens into SQL that finds photo cards; the SQL list runs as it stands
    const QString query = Rows(kari, QStringLiteral("select sporring from lister__liste where namn = 'Stavkyrkjer før 1950'")).value(0);
    // The stored query is XML and not SQL. The test stops here if it is something else, as the
    // conversion below expects this form.
    ASSERT_TRUE(query.trimmed().toUpper().startsWith(QStringLiteral("<QUERY>")));
    const QString sql = QivQueryXMLToSQL(QueryTest::Model(1), 101, query).Text();
    EXPECT_GT(QueryTest::RowCount(sql), 0);
    const QString war = Rows(kari, QStringLiteral("select sporring from lister__liste where namn = 'Krigsåra 1940-1945'")).value(0);
    EXPECT_TRUE(war.startsWith(QStringLiteral("select ")));
    // The other kind of stored query needs no conversion: it is sent through KOLVANE's session
    // just as it was read.
    EXPECT_GT(Rows(kari, war).size(), 0);
}

// A plain test without the fixture: it needs a database of its own and one user, and not the three
// sessions on the demo data.
TEST(ListsGenerator, MakesAUserWithTenThousandListsInFiveHundredDirectories)
{
    QFile f(QStringLiteral(KOLVANE_SOURCE_DIR "/db/generate_lists.sql"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The script runs in a new database, so its ten thousand lists do not disturb the counts and
    // names that the other tests expect.
    const QString db = KolvaneTest::NewDatabase(QStringLiteral("lister"));
    KolvaneTest::AdminExec(QString::fromUtf8(f.readAll()), db);
    TOracleSession s;
    s.SetLogonUsername(QStringLiteral("kolvane_yting"));
    s.SetLogonPassword(QStringLiteral("kolvane"));
    // The logon wants host, port and database in one text. The port is that of the test server,
    // taken from the environment.
    s.SetLogonDatabase(QStringLiteral("127.0.0.1:%1/%2").arg(QString::fromUtf8(qgetenv("KOLVANE_TEST_PGPORT")), db));
    s.LogOn();
    // Reads the first field of the first row without asking for Eof, so it is meant for queries
    // that give a row, such as the counts here.
    const auto one = [&](const QString& sql) {
        TOracleQuery q;
        q.SetSession(&s);
        q.SetSQL(sql);
        q.Execute();
        return q.FieldAsString(0);
    };
    EXPECT_EQ(one(QStringLiteral("select count(*) from lister__liste where usr = user")), QStringLiteral("10000"));
    EXPECT_EQ(one(QStringLiteral("select count(*) from lister__katalog where usr = user and forelder_id <> 0")), QStringLiteral("500"));
    // One directory holds a thousand of the lists, which gives a single large directory beside the
    // many small ones.
    EXPECT_EQ(one(QStringLiteral("select count(*) from lister__liste l, lister__katalog k where l.katalog_id = k.katalog_id "
                                 "and k.namn = 'Tusen lister'")),
              QStringLiteral("1000"));
    EXPECT_EQ(one(QStringLiteral("select namn from lister__rotkatalogar where usr = user")), QStringLiteral("Ytingsmåling"));
}

} // namespace
