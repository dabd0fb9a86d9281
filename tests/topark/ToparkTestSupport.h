/*
 * Gives tests a way to run record updates with no database and a way to run against a real one.
 * Without a server, the code under test reads and writes fields through TMemoryRecord, while its
 * package calls end up as lines of text in TRecordingTopark::Calls, in the order made, ready to be
 * compared with a list. With a server, Services logs on a session to work in, Stored checks the
 * result through a separate logon, and ArchiveArguments starts the program as the same user that
 * Services takes by default.
 */
#pragma once
// What the archive's tests share: a package that records its calls instead of making them, and a
// row held in memory, so that the record updates can be driven without a server.
#include "topark/QIV_OraclePackage_Topark.h"
#include "topark/U_ToparkRecordUpdates.h"

#include <QMap>
#include <QStringList>

namespace ToparkTest {

// A null shows as the word null, while an empty text that is not null leaves nothing between the
// commas, so an expected line can tell the two apart.
inline QString Arg(const QVariant& AValue)
{
    return AValue.isNull() ? QStringLiteral("null") : AValue.toString();
}

// Records each call as "Method(a, b, ...)"; in/out keys come back as NewId when given null.
class TRecordingTopark : public TTopark {
public:
    QStringList Calls;
    // NewLogiskDokument and NewSakIDokument hand this out whatever key they were given; the other
    // in/out parameters come back as passed. Two inserts get the same key unless the test changes
    // it in between.
    QVariant NewId = 4711;

    // Log("RemoveAvsender", {7, 12}) adds "RemoveAvsender(7, 12)". Texts are not quoted, so a
    // comma inside a value looks like one between arguments.
    void Log(const char* AMethod, std::initializer_list<QVariant> AArgs)
    {
        QStringList args;
        for (const QVariant& a : AArgs)
            args << Arg(a);
        Calls << QString::fromLatin1(AMethod) + u'(' + args.join(QStringLiteral(", ")) + u')';
    }
    void NewFysiskDokument(const QVariant& a, const QVariant& b, const QVariant& c, const QVariant& d, const QVariant& e,
                           const QVariant& f, const QVariant& g, const QVariant& h, const QVariant& i) override
    {
        Log("NewFysiskDokument", {a, b, c, d, e, f, g, h, i});
    }
    void UpdateFysiskDokument(const QVariant& a, const QVariant& b, const QVariant& c, const QVariant& d,
                              const QVariant& e, const QVariant& f, const QVariant& g, const QVariant& h,
                              const QVariant& i) override
    {
        Log("UpdateFysiskDokument", {a, b, c, d, e, f, g, h, i});
    }
    void RemoveFysiskDokumentC(const QVariant& a) override { Log("RemoveFysiskDokumentC", {a}); }
    void NewLogiskDokument(QVariant& AId, const QVariantList& AValues) override
    {
        // Logged before the key is replaced, so the line shows what the caller passed. Of the
        // list, positions 5 and 17 alone are recorded; value() gives an invalid variant past the
        // end, so a six-element list ending in Brev with a null key logs "NewLogiskDokument(null,
        // Brev, null)".
        Log("NewLogiskDokument", {AId, AValues.value(5), AValues.value(17)});
        AId = NewId;
    }
    void UpdateLogiskDokument(const QVariant& AId, const QVariantList& AValues) override
    {
        // The same two positions as for a new document; a change elsewhere in the list leaves no
        // trace in the log.
        Log("UpdateLogiskDokument", {AId, AValues.value(5), AValues.value(17)});
    }
    void RemoveLogiskDokumentC(const QVariant& a) override { Log("RemoveLogiskDokumentC", {a}); }
    // Takes its keys by reference but leaves them alone, so the caller goes on with its own
    // values.
    void NewAvsender(QVariant& a, QVariant& b) override { Log("NewAvsender", {a, b}); }
    void UpdateAvsender(const QVariant& a, const QVariant& b, const QVariant& c) override { Log("UpdateAvsender", {a, b, c}); }
    void RemoveAvsender(const QVariant& a, const QVariant& b) override { Log("RemoveAvsender", {a, b}); }
    void NewMottaker(QVariant& a, QVariant& b) override { Log("NewMottaker", {a, b}); }
    void UpdateMottaker(const QVariant& a, const QVariant& b, const QVariant& c) override { Log("UpdateMottaker", {a, b, c}); }
    void RemoveMottaker(const QVariant& a, const QVariant& b) override { Log("RemoveMottaker", {a, b}); }
    void NewJournalnrForDokument(const QVariant& a, const QVariant& b) override { Log("NewJournalnrForDokument", {a, b}); }
    void UpdateJournalnrForDokument(const QVariant& a, const QVariant& b, const QVariant& c) override
    {
        Log("UpdateJournalnrForDokument", {a, b, c});
    }
    void RemoveJournalnrForDok(const QVariant& a, const QVariant& b) override { Log("RemoveJournalnrForDok", {a, b}); }
    void NewSakIDokument(QVariant& a, const QVariant& b, const QVariant& c, const QVariant& d) override
    {
        // Must come before the assignment below, or the log would show the new key instead of the
        // one passed in.
        Log("NewSakIDokument", {a, b, c, d});
        a = NewId;
    }
    void UpdateSakIDokument(const QVariant& a, const QVariant& b, const QVariant& c, const QVariant& d) override
    {
        Log("UpdateSakIDokument", {a, b, c, d});
    }
    void RemoveSakIDokument(const QVariant& a) override { Log("RemoveSakIDokument", {a}); }
    void NewTemaForSakIDokument(const QVariant& a, QVariant& b) override { Log("NewTemaForSakIDokument", {a, b}); }
    void UpdateTemaForSakIDokument(const QVariant& a, const QVariant& b, const QVariant& c) override
    {
        Log("UpdateTemaForSakIDokument", {a, b, c});
    }
    void RemoveTemaForSakIDokument(const QVariant& a, const QVariant& b) override { Log("RemoveTemaForSakIDokument", {a, b}); }
    void NewStedForSakIDokument(QVariant& a, QVariant& b) override { Log("NewStedForSakIDokument", {a, b}); }
    void UpdateStedForSakIDokument(const QVariant& a, const QVariant& b, const QVariant& c) override
    {
        Log("UpdateStedForSakIDokument", {a, b, c});
    }
    void RemoveStedForSakIDokument(const QVariant& a, const QVariant& b) override { Log("RemoveStedForSakIDokument", {a, b}); }
    void NewMappeForSakIDokument(const QVariant& a, const QVariant& b) override { Log("NewMappeForSakIDokument", {a, b}); }
    void UpdateMappeForSakIDok(const QVariant& a, const QVariant& b, const QVariant& c) override
    {
        Log("UpdateMappeForSakIDok", {a, b, c});
    }
    void RemoveMappeForSakIDok(const QVariant& a, const QVariant& b) override { Log("RemoveMappeForSakIDok", {a, b}); }
    void NewArkivtypeISakIDokument(const QVariant& a, const QVariant& b, const QVariant& c) override
    {
        Log("NewArkivtypeISakIDokument", {a, b, c});
    }
    void UpdateArkivtypeSakDokument(const QVariant& a, const QVariant& b, const QVariant& c) override
    {
        Log("UpdateArkivtypeSakDokument", {a, b, c});
    }
    void RemoveArkivtypeSakDokument(const QVariant& a, const QVariant& b) override
    {
        Log("RemoveArkivtypeSakDokument", {a, b});
    }
};

// A row in memory: values as edited and as read; the ROWID lookups answer what they were asked.
class TMemoryRecord : public IToparkRecord {
public:
    // Both are keyed by upper-case field names. A test that fills the maps directly must use upper
    // case too, or the lookups miss and give an invalid variant. SetValue touches Values alone, so
    // Old keeps what the test put there.
    QMap<QString, QVariant> Values, Old;
    QVariant Value(const QString& AField) const override { return Values.value(AField.toUpper()); }
    QVariant OldValue(const QString& AField) const override { return Old.value(AField.toUpper()); }
    void SetValue(const QString& AField, const QVariant& AValue) override { Values[AField.toUpper()] = AValue; }
    QString RowIdByKey(const QString& ATable, const QString& AKey, int AValue) override
    {
        // Table sak, key id and value 3 give "sak:ID=3": the key is upper-cased, the table name
        // stays as passed. The answer spells out the question, so an expected call shows which
        // lookup supplied its ROWID.
        return QStringLiteral("%1:%2=%3").arg(ATable, AKey.toUpper()).arg(AValue);
    }
    QString RowIdByTwoKeys(const QString& ATable, const QString& AKey1, int AValue1, const QString& AKey2,
                           int AValue2) override
    {
        // Each arg() fills the lowest markers left, so the order of the chain decides where a
        // value lands: table t with a=1 and b=2 gives "t:A=1,B=2".
        return QStringLiteral("%1:%2=%3,%4=%5").arg(ATable, AKey1.toUpper()).arg(AValue1).arg(AKey2.toUpper()).arg(AValue2);
    }
    QString RowIdByKeyAndText(const QString& ATable, const QString& AKey1, int AValue1, const QString& AKey2,
                              const QString& AValue2) override
    {
        // The text stands in single quotes, which sets it apart from a number: id 5 and kode X in
        // table t give "t:ID=5,KODE='X'". Quotes inside the text are not doubled.
        return QStringLiteral("%1:%2=%3,%4='%5'").arg(ATable, AKey1.toUpper()).arg(AValue1).arg(AKey2.toUpper(), AValue2);
    }
};

} // namespace ToparkTest

#include "basis/QIV_DOABasis.h"
#include "platform/oracle/OracleSession.h"
#include "support/KolvaneTestDb.h"

namespace ToparkTest {

// Services over a logged-on session of the given user of the tests' database (the everyday user's
// by default), owning the session.
inline QivRef<TQIVDOADBServices> Services(const KolvaneTest::Logon& ALogon = KolvaneTest::MainUser())
{
    // Each call makes a new session, so two services from here have separate transactions. User,
    // password and database must be set before LogOn.
    auto* session = new TOracleSession;
    session->SetLogonUsername(ALogon.user);
    session->SetLogonPassword(ALogon.password);
    session->SetLogonDatabase(ALogon.database);
    session->LogOn();
    // The true hands the raw session over to the services; callers must not delete it.
    return std::make_shared<TQIVDOADBServices>(session, true);
}

// One value of the database as the superuser sees it (committed rows only).
inline QString Stored(const QString& ASql)
{
    // The value comes back as text; a test that wants a count converts it itself.
    return KolvaneTest::AdminSelect(ASql);
}

// The program's command line, logged on to the archive's application.
inline QStringList ArchiveArguments()
{
    const KolvaneTest::Logon logon = KolvaneTest::MainUser();
    // The first element takes the place of the program's name, and the logon is one argument of
    // the form user/password@database.
    return {QStringLiteral("kolvane"), QStringLiteral("-u"),
            logon.user + QLatin1Char('/') + logon.password + QLatin1Char('@') + logon.database, QStringLiteral("-a"),
            QStringLiteral("3")};
}

} // namespace ToparkTest
