// What the user reads of a failure: a refusal of the application's own (ORA-20000 to ORA-20999),
// and any other error of the server's, shows its words without the code, wherever the message
// comes from, while the debug window still gets the code and the exception keeps it for the code
// that asks for it.
#include "FakeDebugWindow.h"
#include "basis/QIV_Interaction.h"
#include "platform/oracle/OracleError.h"
#include "platform/oracle/OracleQuery.h"
#include "platform/oracle/OracleSession.h"
#include "support/FakeInteraction.h"
#include "support/KolvaneTestDb.h"

#include <gtest/gtest.h>

namespace {

// Runs a statement as the everyday user; a failure comes as the layer raises it.
void RunOnServer(const QString& ASql)
{
    const KolvaneTest::Logon logon = KolvaneTest::MainUser();
    TOracleSession session;
    session.SetLogonUsername(logon.user);
    session.SetLogonPassword(logon.password);
    session.SetLogonDatabase(logon.database);
    session.LogOn();
    TOracleQuery query;
    query.SetSession(&session);
    query.SetSQL(ASql);
    query.Execute();
}

const QString kRefusal = QStringLiteral("Fotografiene på fotokortet har ingen mediaobjekter, så opptaksdatoen kan ikke lagres");

// The server's refusal reaches the command's error message as its words alone; the exception the
// command raised still says ORA-20653, and so does the debug window.
TEST(UserMessages, ARefusalOfTheServerIsShownWithoutItsCodeAndTracedWithIt)
{
    TScopedProgramDebugWindow trace;
    ASSERT_TRUE(trace.Connected());

    TScopedFakeInteraction user;
    user->AcceptEverything();
    const QString refuse =
        QStringLiteral("SELECT qiv_support.raise_application_error(-20653, '%1')").arg(kRefusal);
    QString raised;
    QivRunCommand([&] {
        try {
            RunOnServer(refuse);
        } catch (const EOracleError& e) {
            raised = e.Message();
            throw;
        }
    });
    EXPECT_EQ(raised, QStringLiteral("ORA-20653: ") + kRefusal) << "the exception keeps the code for its callers";
    EXPECT_EQ(user->MessageTexts(), QStringList{kRefusal});
    EXPECT_EQ(user->Messages().value(0).Type, mtError);
    EXPECT_TRUE(trace.WaitForLine(QStringLiteral("Warning|Melding til brukeren: ORA-20653: ") + kRefusal))
        << trace.Window().Received().join(QLatin1Char('\n')).toStdString();

    // Any other error of the server too: the user reads its sentence, the trace gets its code.
    user->Clear();
    QivRunCommand([] { RunOnServer(QStringLiteral("SELECT * FROM finnes_ikke_tabell")); });
    ASSERT_EQ(user->MessageTexts().size(), 1);
    const QString shown = user->MessageTexts().first();
    EXPECT_FALSE(shown.contains(QStringLiteral("ORA-"))) << shown.toStdString();
    EXPECT_FALSE(shown.trimmed().isEmpty());
    EXPECT_TRUE(trace.WaitForLine(QStringLiteral("Warning|Melding til brukeren: ORA-00942: ") + shown))
        << trace.Window().Received().join(QLatin1Char('\n')).toStdString();
}

// Whatever shows the message, and wherever in it the server's code stands, the code is left out,
// the application's own refusals and the server's other errors alike; a code without words stays.
TEST(UserMessages, TheCodeIsLeftOutWhereverTheRefusalStandsInTheText)
{
    struct Case {
        const char* name;
        QString text, shown;
    };
    const Case cases[] = {
        {"alone", QStringLiteral("ORA-20030: Bare en administrator kan endre standardoppsettet"),
         QStringLiteral("Bare en administrator kan endre standardoppsettet")},
        {"after the command's own words",
         QStringLiteral("Klarte ikke utføre operasjonen fordi: \r\n\r\nORA-20001: Fant ikke fotokort med ID=9"),
         QStringLiteral("Klarte ikke utføre operasjonen fordi: \r\n\r\nFant ikke fotokort med ID=9")},
        {"the ends of the range", QStringLiteral("ORA-20000: a\nORA-20999: b"), QStringLiteral("a\nb")},
        {"the layer's own codes", QStringLiteral("ORA-01031: insufficient privilege"), QStringLiteral("insufficient privilege")},
        {"a list's SQL the server refuses",
         QStringLiteral("ORA-00904: function kolvane.finnes_ikke(integer) does not exist"),
         QStringLiteral("function kolvane.finnes_ikke(integer) does not exist")},
        {"beyond the range", QStringLiteral("ORA-21000: x"), QStringLiteral("x")},
        {"a code without words", QStringLiteral("ORA-01013:"), QStringLiteral("ORA-01013:")},
        {"no error at all", QStringLiteral("Lagret"), QStringLiteral("Lagret")},
    };
    TScopedFakeInteraction user;
    user->AcceptEverything();
    for (const Case& c : cases) {
        user->Clear();
        QivError(c.text);
        EXPECT_EQ(user->MessageTexts(), QStringList{c.shown}) << c.name;
    }
    // The questions too: the text of a message with buttons of its own.
    user->Clear();
    QivAskYesNo(QStringLiteral("ORA-20614: Ukjent person. Vil du prøve igjen?"));
    EXPECT_EQ(user->MessageTexts(), QStringList{QStringLiteral("Ukjent person. Vil du prøve igjen?")});
}

} // namespace
