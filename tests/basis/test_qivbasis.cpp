// The shared services: hideable messages and their memory, dialogs with free buttons, the
// hourglass, command-line switches, the control disabler, the drag cursor and the small texts.
#include "basis/QIV_Basis.h"
#include "basis/widgets/QIV_BasisWidgets.h"
#include "basis/L1basis.h"
#include "basis/QIV_Interaction.h"
#include "support/FakeInteraction.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <functional>

namespace {

// One key per test process, so that tests run side by side do not share hidden messages.
const QString kTestKey = QStringLiteral("\\Software\\QIV\\TestHiddenMessages%1").arg(QCoreApplication::applicationPid());

// Runs the hideable messages against the user's registry under the key of this process. The key is
// wiped before and after a test, so hidden messages neither leak from one test into the next nor
// stay behind with the user. Ask shows a message through a fake user, and ValueNames tells what
// was remembered from it.
class HiddenMessages : public ::testing::Test {
protected:
    void SetUp() override { Wipe(); }
    void TearDown() override { Wipe(); }
    static void Wipe()
    {
        auto reg = QivUserRegistry();
        reg->remove(QivRegistryGroup(kTestKey));
        // Writes the removal out, so that a registry object opened later finds the key gone.
        reg->sync();
    }
    static QStringList ValueNames()
    {
        auto reg = QivUserRegistry();
        reg->beginGroup(QivRegistryGroup(kTestKey));
        QStringList names = reg->childKeys();
        // Sorted, so that the expectations do not depend on the order in which the store lists its
        // values.
        names.sort();
        return names;
    }
    // Shows the delete question, ticks "do not show again" when asked and presses a button.
    static int Ask(const QVariantList& args, int pressIndex, bool tick, bool* shown = nullptr,
                   const QString& caption = QStringLiteral("Slett objekt"))
    {
        TScopedFakeInteraction user;
        user->AnswerIndex(pressIndex, tick);
        // The default button is 0 and the cancel button 1. A test that presses 1 can therefore
        // tell the pressed button from the default that a hidden message answers with.
        const int result = QivShowHideableMessage(caption, mtConfirmation, QStringLiteral("Vil du slette objektet %s?"),
                                                  args, {QStringLiteral("&Slett"), QStringLiteral("&Avbryt")}, 0, 1,
                                                  kTestKey);
        // An empty list here means that the message was hidden and the user was not asked. The
        // form and the check box can be examined only when something was shown.
        const QList<TQivMessageRequest> asked = user->Messages();
        if (shown)
            *shown = !asked.isEmpty();
        if (!asked.isEmpty()) {
            EXPECT_EQ(asked[0].Form, mfHideable);
            EXPECT_EQ(asked[0].CheckBox, QivDontShowAgainCaption);
        }
        return result;
    }
};

} // namespace

// The signature is what makes two messages the same one: caption, type, text, buttons, default
// index and cancel index, joined by "#". The text goes in with its %s unfilled, so a question
// about object A and one about object B share a signature. Without buttons their fields simply
// fall away, as in "C#0#T#2#-1".
TEST(QivBasis, HideableMessageSignatureHoldsEveryFieldButTheArguments)
{
    EXPECT_EQ(QivHideableMessageSignature(QStringLiteral("Slett objekt"), mtConfirmation,
                                          QStringLiteral("Vil du slette %s?"),
                                          {QStringLiteral("&Slett"), QStringLiteral("&Avbryt")}, 0, 1),
              QStringLiteral("Slett objekt#3#Vil du slette %s?#&Slett#&Avbryt#0#1"));
    EXPECT_EQ(QivHideableMessageSignature(QStringLiteral("C"), mtWarning, QStringLiteral("T"), {}, 2, -1),
              QStringLiteral("C#0#T#2#-1"));
}

TEST_F(HiddenMessages, TickedMessageIsHiddenAndAnswersTheDefaultNotThePressedButton)
{
    bool shown = false;
    // Ticking does not change the answer of this showing: the pressed button 1 comes back, and the
    // default takes over from the next call.
    EXPECT_EQ(Ask({QStringLiteral("A")}, 1, true, &shown), 1);
    EXPECT_TRUE(shown);
    EXPECT_EQ(ValueNames(), QStringList{QStringLiteral("Msg1")});

    // Other arguments do not make another message: still hidden, answering the default.
    EXPECT_EQ(Ask({QStringLiteral("B")}, 1, false, &shown), 0);
    EXPECT_FALSE(shown);

    // Another caption is another message.
    EXPECT_EQ(Ask({QStringLiteral("B")}, 1, false, &shown, QStringLiteral("Slett liste")), 1);
    EXPECT_TRUE(shown);
}

TEST_F(HiddenMessages, UntickedMessageShowsAgain)
{
    bool shown = false;
    EXPECT_EQ(Ask({QStringLiteral("A")}, 0, false, &shown), 0);
    EXPECT_TRUE(shown);
    // Without the tick nothing is written, whichever button was pressed.
    EXPECT_TRUE(ValueNames().isEmpty());
    Ask({QStringLiteral("A")}, 1, false, &shown);
    EXPECT_TRUE(shown);
}

// Numbers are reused from the bottom. "En" and "To" take Msg1 and Msg2; with Msg1 removed, "Tre"
// fills the gap instead of becoming Msg3. The stored value begins with the caption and "#", as the
// signature does, which shows whose message now has the number.
TEST_F(HiddenMessages, NewHiddenMessageTakesTheFirstFreeNumber)
{
    Ask({QStringLiteral("x")}, 0, true, nullptr, QStringLiteral("En"));
    Ask({QStringLiteral("x")}, 0, true, nullptr, QStringLiteral("To"));
    EXPECT_EQ(ValueNames(), (QStringList{QStringLiteral("Msg1"), QStringLiteral("Msg2")}));
    {
        auto reg = QivUserRegistry();
        reg->remove(QivRegistryGroup(kTestKey) + QStringLiteral("/Msg1"));
        reg->sync();
    }
    Ask({QStringLiteral("x")}, 0, true, nullptr, QStringLiteral("Tre"));
    auto reg = QivUserRegistry();
    EXPECT_TRUE(reg->value(QivRegistryGroup(kTestKey) + QStringLiteral("/Msg1")).toString().startsWith(QStringLiteral("Tre#")));
}

TEST_F(HiddenMessages, ResetShowsHiddenMessagesAgainButRefusesForeignValues)
{
    Ask({QStringLiteral("x")}, 0, true);
    QivResetHiddenMessages(kTestKey);
    EXPECT_TRUE(ValueNames().isEmpty());
    bool shown = false;
    Ask({QStringLiteral("x")}, 1, false, &shown);
    EXPECT_TRUE(shown);

    Ask({QStringLiteral("x")}, 0, true);
    {
        auto reg = QivUserRegistry();
        // A value not named like a hidden message, as if something else had been stored under the
        // key.
        reg->setValue(QivRegistryGroup(kTestKey) + QStringLiteral("/Foo"), QStringLiteral("x"));
        reg->sync();
    }
    try {
        QivResetHiddenMessages(kTestKey);
        FAIL() << "a foreign value must stop the reset";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Ukjent registernøkkel [Foo]"));
    }
    // The refusal comes before anything is deleted: Msg1 is still there beside the foreign value.
    EXPECT_EQ(ValueNames(), (QStringList{QStringLiteral("Foo"), QStringLiteral("Msg1")}));

    // A key that does not exist: nothing happens.
    EXPECT_NO_THROW(QivResetHiddenMessages(QStringLiteral("\\Software\\QIV\\DoesNotExist")));
}

TEST(QivBasis, MessageWithoutKeyHasNoCheckBoxAndIsFormatted)
{
    TScopedFakeInteraction user;
    user->AnswerClose();
    // The empty key means that the answer cannot be remembered, so no check box is offered. The
    // text still goes through the formatting, where "%%" becomes one percent sign and %d takes the
    // 42.
    const int result = QivShowHideableMessage(QStringLiteral("Info"), mtInformation, QStringLiteral("100%% av %d"),
                                              {42}, {QStringLiteral("&Ok"), QStringLiteral("&Avbryt")}, 0, 1, QString());
    EXPECT_EQ(result, 1); // closing presses the cancel button
    ASSERT_EQ(user->Messages().size(), 1);
    const TQivMessageRequest asked = user->Messages()[0];
    EXPECT_EQ(asked.Form, mfHideable);
    EXPECT_EQ(asked.Type, mtInformation);
    EXPECT_EQ(asked.Caption, QStringLiteral("Info"));
    EXPECT_EQ(asked.Text, QStringLiteral("100% av 42"));
    EXPECT_TRUE(asked.CheckBox.isEmpty());
    EXPECT_EQ(asked.DefaultIndex, 0);
    EXPECT_EQ(asked.CancelIndex, 1);
}

TEST(QivBasis, FormatHandlesTheUsualDirectives)
{
    EXPECT_EQ(QivFormat(QStringLiteral("%s og %d%%"), {QStringLiteral("a"), 5}), QStringLiteral("a og 5%"));
    // A width pads on the left, or on the right with a minus sign; a precision on a whole number
    // fills with zeros, so 7 becomes "007"; and hexadecimal digits are upper case, so 255 becomes
    // "FF".
    EXPECT_EQ(QivFormat(QStringLiteral("[%5s|%-4d|%.3d|%x]"), {QStringLiteral("ab"), 7, 7, 255}),
              QStringLiteral("[   ab|7   |007|FF]"));
    // A number and a colon choose the argument by its position, counted from 0, so a text can use
    // its arguments in another order than they are given.
    EXPECT_EQ(QivFormat(QStringLiteral("%1:s %0:s"), {QStringLiteral("a"), QStringLiteral("b")}), QStringLiteral("b a"));
    // 1.005 has no exact binary form and is stored slightly too low. The sum is about 2.00499...,
    // which rounds to 2.00 and not to 2.01.
    EXPECT_EQ(QivFormat(QStringLiteral("%.2f"), {1.005 + 1}), QStringLiteral("2.00"));
    // A directive with no argument left and a lone percent sign at the end both raise an exception
    // instead of giving a half-filled text.
    EXPECT_THROW(QivFormat(QStringLiteral("%s %s"), {QStringLiteral("a")}), Exception);
    EXPECT_THROW(QivFormat(QStringLiteral("50%"), {}), Exception);
}

TEST(QivBasis, AskWithButtonsAsksForTheFreeButtonsAndAnswersTheIndex)
{
    TScopedFakeInteraction user;
    user->AnswerButton(QStringLiteral("Lagre som ny versjon av kortet"));
    const QStringList buttons{QStringLiteral("&Ja"), QStringLiteral("Lagre som ny versjon av kortet"),
                              QStringLiteral("&Avbryt")};
    // The answer is the position in the button list: the second button gives 1. Closing the dialog
    // gives the cancel index, here 2.
    EXPECT_EQ(QivAskWithButtons(QStringLiteral("Lagre"), QStringLiteral("Lagre?"), buttons, 2), 1);
    user->AnswerClose();
    EXPECT_EQ(QivAskWithButtons(QStringLiteral("Lagre"), QStringLiteral("Lagre?"), buttons, 2), 2);
    // A cancel index outside the buttons means no cancel button.
    user->AnswerIndex(0);
    EXPECT_EQ(QivAskWithButtons(QStringLiteral("Spm"), QStringLiteral("OK?"), {QStringLiteral("Ja")}, 5), 0);
    const QList<TQivMessageRequest> asked = user->Messages();
    ASSERT_EQ(asked.size(), 3);
    EXPECT_EQ(asked[0].Form, mfButtons);
    EXPECT_EQ(asked[0].Caption, QStringLiteral("Lagre"));
    EXPECT_EQ(asked[0].Buttons, buttons);
    // This dialog takes no default button from its caller, so the request carries -1, the same
    // value that stands for no cancel button in the third request.
    EXPECT_EQ(asked[0].DefaultIndex, -1);
    EXPECT_EQ(asked[0].CancelIndex, 2);
    EXPECT_EQ(asked[2].CancelIndex, -1);
}

// A dialog without buttons could never be closed: it is an internal error, and nothing is shown.
TEST(QivBasis, DialogsWithoutButtonsAreInternalErrors)
{
    // The two dialogs take different parameters, so each call is wrapped to look alike and can be
    // checked by the same loop. The name is the function expected at the end of the error text.
    struct Case {
        const char* where;
        std::function<int()> call;
    };
    const Case cases[] = {
        {"QivAskWithButtons", [] { return QivAskWithButtons(QStringLiteral("Spm"), QStringLiteral("OK?"), {}, -1); }},
        {"QivShowHideableMessage",
         [] {
             return QivShowHideableMessage(QStringLiteral("Spm"), mtConfirmation, QStringLiteral("OK?"), {}, {}, 0, -1,
                                           QString());
         }},
    };
    for (const Case& c : cases) {
        // A new fake user for each case, so that the check for no messages concerns this call
        // alone.
        TScopedFakeInteraction user;
        try {
            c.call();
            ADD_FAILURE() << c.where << " answered without buttons";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), QivInternalErrorText(QStringLiteral("Dialogen \"Spm\" har ingen knapper og kan "
                                                                       "ikke lukkes."),
                                                        QString::fromLatin1(c.where)));
        }
        EXPECT_TRUE(user->Messages().isEmpty()) << c.where << ": nothing is shown";
    }
}

TEST(QivBasis, AskYesNoCancelCancelIsTheSilentAbort)
{
    TScopedFakeInteraction user;
    // Queues the user's reply and then asks. An empty text stands for closing the dialog without
    // pressing a button.
    auto answer = [&](const QString& button) {
        if (button.isEmpty())
            user->AnswerClose();
        else
            user->AnswerButton(button);
        return QivAskYesNoCancel(QStringLiteral("Lagre endringene?"));
    };
    EXPECT_TRUE(answer(QivButton::Yes));
    EXPECT_FALSE(answer(QivButton::No));
    // Cancel and closing both leave through EAbort instead of a return value, so a caller has only
    // yes and no to handle and its work stops by itself otherwise.
    EXPECT_THROW(answer(QivButton::Cancel), EAbort);
    EXPECT_THROW(answer(QString()), EAbort);
    // Gives an empty request when nothing was asked, so the checks below fail with a message
    // instead of reading outside the list.
    const TQivMessageRequest asked = user->Messages().value(0);
    EXPECT_EQ(asked.Type, mtConfirmation);
    EXPECT_EQ(asked.Text, QStringLiteral("Lagre endringene?"));
    EXPECT_EQ(asked.Buttons, (QStringList{QivButton::Yes, QivButton::No, QivButton::Cancel}));
}

TEST(QivBasis, HourglassStaysExactlyAsLongAsATokenIsHeld)
{
    TQivWaitManager* manager = QivWaitManager();
    // The manager is shared by the whole process. A token left held elsewhere would make every
    // count below wrong, so the test ends here in that case.
    ASSERT_EQ(manager->WaitLevel(), 0);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    {
        IQivWait outer = manager->Wait();
        EXPECT_EQ(manager->WaitLevel(), 1);
        ASSERT_NE(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        {
            // The level counts references, not calls of Wait: outer, inner and copy make 3. Moving
            // leaves it at 3, releasing inner gives 2, and the end of the block drops moved and
            // gives 1. The emptied copy must not count down a second time.
            IQivWait inner = manager->Wait();
            IQivWait copy = inner; // a copied reference counts once more
            EXPECT_EQ(manager->WaitLevel(), 3);
            IQivWait moved = std::move(copy); // moving hands the same reference on
            EXPECT_EQ(manager->WaitLevel(), 3);
            inner.Release();
            EXPECT_EQ(manager->WaitLevel(), 2);
        }
        EXPECT_EQ(manager->WaitLevel(), 1);
        EXPECT_NE(QApplication::overrideCursor(), nullptr);

        // Needed when something must be shown in the middle of a wait. Since the level is kept,
        // the token still has to be released in the usual way afterwards.
        outer.UnexpectedTurnOff(); // default cursor at once, the level stays
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(manager->WaitLevel(), 1);

        // Taking a new token brings the hourglass back. The level goes to 2 here, and the
        // assignment takes one reference off and adds one, so it ends at 2 again.
        IQivWait other = manager->Wait();
        other = outer; // assignment releases the old reference, counts the new
        EXPECT_EQ(manager->WaitLevel(), 2);
        EXPECT_NE(QApplication::overrideCursor(), nullptr);
    }
    EXPECT_EQ(manager->WaitLevel(), 0);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QivScreenCursorValue(), crDefault);
}

TEST(QivBasis, UnbalancedTurnOffIsAnAssertion)
{
    // A manager of its own, so that the failed call cannot disturb the count of the shared one.
    TQivWaitManager manager;
    try {
        manager.TurnOff();
        FAIL();
    } catch (const EAssertionFailed& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("unbalanced On Off")));
    }
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(QivBasis, HourglassStaysWhileATokenOfEitherLibraryIsHeld)
{
    // A query of the basic library (with its own token) inside a long operation of the
    // framework must not take the hourglass away from the operation, nor the other way round.
    ASSERT_EQ(QivWaitManager()->WaitLevel(), 0);
    ASSERT_EQ(L1WaitCursor()->WaitLevel(), 0);
    {
        IQivWait operation = QivWaitManager()->Wait();
        {
            // Taken and released inside the operation's wait. The release must only count down,
            // since the operation's token is still held.
            IL1Wait query = L1WaitCursor()->SpawnWait();
        }
        EXPECT_EQ(QivScreenCursorValue(), crHourGlass);
        ASSERT_NE(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    }
    EXPECT_EQ(QivScreenCursorValue(), crDefault);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    {
        IL1Wait query = L1WaitCursor()->SpawnWait();
        IL1Wait copy = query;
        EXPECT_EQ(L1WaitCursor()->WaitLevel(), 2);
        // The returned token is not kept, so it is released at the end of this statement. The
        // level goes from 2 to 3 and back, and the hourglass stays.
        QivWaitManager()->Wait(); // taken and released at once
        EXPECT_EQ(QivScreenCursorValue(), crHourGlass);
        // The copy still holds the hourglass after this; it goes only when the copy leaves the
        // block.
        query.Release();
        EXPECT_EQ(QivScreenCursorValue(), crHourGlass);
    }
    EXPECT_EQ(L1WaitCursor()->WaitLevel(), 0);
    EXPECT_EQ(QivScreenCursorValue(), crDefault);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// The basic library's hourglass is the framework's one manager; a precondition that fails shows
// its text in an error box and raises it.
TEST(QivBasis, L1HourglassIsTheFrameworksAndAFailedPreconditionIsShownAndRaised)
{
    // Both names give the same object, so tokens taken through either of them are counted
    // together.
    EXPECT_EQ(L1WaitCursor(), QivWaitManager());
    TScopedFakeInteraction user;
    user->AnswerButton(QivButton::OK);
    const QString expected = QStringLiteral("Precondition violated in: TL1Example.Step\r\n\r\n"
                                            "The following condition was not satisfied:\r\nunbalanced On Off\r\n"
                                            "(Too many offs)\r\n\r\nThis is most likely a bug!\r\n\r\n"
                                            "Contact support if this event is utterly surprising!");
    // A condition that holds must neither show nor raise anything; the fake user would have
    // recorded a message.
    L1Precondition(true, QStringLiteral("TL1Example.Step"), QStringLiteral("never shown"));
    EXPECT_TRUE(user->Messages().isEmpty());
    try {
        // The condition's own line break is kept in the text, and the box and the exception carry
        // the same words.
        L1Precondition(false, QStringLiteral("TL1Example.Step"), QStringLiteral("unbalanced On Off\r\n(Too many offs)"));
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), expected);
    }
    ASSERT_EQ(user->Messages().size(), 1);
    EXPECT_EQ(user->Messages()[0].Type, mtError);
    EXPECT_EQ(user->Messages()[0].Text, expected);
}

TEST(QivBasis, CommandLineSwitchValue)
{
    // A switch's value is the argument after it, unless that one begins with a switch character
    // itself. "-u -a 3" therefore gives nothing for u and "3" for a, and "-p /sti" gives nothing,
    // since "/" is a switch character too. A plain "u" is no switch, and a switch at the end has
    // no value. Missing switch and missing value both give an empty text.
    struct Case {
        QStringList args;
        QString sw;
        bool ignoreCase;
        QString expected;
    };
    const QString prog = QStringLiteral("kolvane");
    const QList<Case> cases{
        {{prog, "-u", "bruker/passord@db"}, "u", true, "bruker/passord@db"},
        {{prog, "/U", "bruker/passord@db"}, "u", true, "bruker/passord@db"},
        {{prog, "/U", "bruker/passord@db"}, "u", false, ""},
        {{prog, "-u", "-a", "3"}, "u", true, ""},
        {{prog, "-u", "-a", "3"}, "a", true, "3"},
        {{prog, "-a", "en tekst med blanke"}, "a", true, "en tekst med blanke"},
        {{prog, "-p", "/sti"}, "p", true, ""},
        {{prog, "-x", "1", "-u", "b"}, "u", true, "b"},
        {{prog, "-u"}, "u", true, ""},
        {{prog, "u", "b"}, "u", true, ""},
        {{prog}, "u", true, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QivGetCmdLineSwitchValue(c.args, c.sw, QStringLiteral("-/"), c.ignoreCase), c.expected)
            << c.args.join(u' ').toStdString() << " switch " << c.sw.toStdString();
}

TEST(QivBasis, ErrorTexts)
{
    try {
        QivRaiseInternalError(QStringLiteral("Feil"), QStringLiteral("TQivX.Y"));
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Intern feil: \r\n\r\nFeil\r\n\r\nVennligst kontakt support dersom dette er "
                                              "uventet.\r\nProblemet oppstod i: TQivX.Y"));
    }
    // With no place given, the closing line that names it is left out.
    EXPECT_FALSE(QivInternalErrorText(QStringLiteral("F"), QString()).contains(QStringLiteral("Problemet")));
    try {
        QivAbort();
        ADD_FAILURE() << "QivAbort returned";
    } catch (const EAbort& e) {
        // EAbort carries a text even though it is meant as a silent stop, so anything that does
        // show it has something to say.
        EXPECT_EQ(e.Message(), QStringLiteral("Operasjon avbrutt."));
    }
    try {
        QivRaiseNotImplemented(QStringLiteral("Eksport"));
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Beklager, denne funksjonen er ikke implementert ennå:\r\n\r\nEksport")));
    }
}

// Qt disables whatever lies inside a disabled widget, so the kept button works only if toolbar and
// form stay enabled too. The disabler must therefore go into the toolbar and take the search
// button alone, while it can take the grid as a whole, with the edit field following its parent.
TEST(QivBasis, ControlDisablerLeavesTheKeptControlAndItsParentsAndRestoresOnlyWhatItDisabled)
{
    QWidget form;
    auto* toolbar = new QWidget(&form);
    auto* stop = new QPushButton(QStringLiteral("Stopp"), toolbar);
    auto* search = new QPushButton(QStringLiteral("Søk"), toolbar);
    auto* grid = new QWidget(&form);
    auto* save = new QPushButton(QStringLiteral("Lagre"), &form);
    // Must stay disabled after ReEnableControls. Turning everything on would open a control that
    // the form had closed for reasons of its own.
    save->setEnabled(false); // disabled before the search
    auto* edit = new QLineEdit(grid);

    auto disabler = std::make_shared<TQIVControlDisabler>(&form, stop);
    EXPECT_TRUE(stop->isEnabled());
    EXPECT_TRUE(toolbar->isEnabled());
    EXPECT_TRUE(form.isEnabled());
    EXPECT_FALSE(search->isEnabled());
    EXPECT_FALSE(grid->isEnabled());
    EXPECT_FALSE(edit->isEnabled());
    EXPECT_FALSE(save->isEnabled());

    disabler->ReEnableControls();
    EXPECT_TRUE(search->isEnabled());
    EXPECT_TRUE(grid->isEnabled());
    EXPECT_TRUE(edit->isEnabled());
    EXPECT_FALSE(save->isEnabled());

    EXPECT_THROW(TQIVControlDisabler(nullptr, stop), EAssertionFailed);
}

// With a delay, the named controls refuse the user's input at once and go grey only when the
// delay has passed; what lies beside them is left alone, and everything is as before afterwards.
TEST(QivBasis, ControlDisablerWithADelayRefusesInputAtOnceAndGreysLater)
{
    QWidget form;
    auto* layout = new QVBoxLayout(&form);
    auto* grid = new QWidget(&form);
    auto* edit = new QLineEdit(grid);
    auto* stop = new QPushButton(QStringLiteral("Stopp"), &form);
    layout->addWidget(grid);
    layout->addWidget(stop);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    int stops = 0;
    QObject::connect(stop, &QPushButton::clicked, [&] { ++stops; });

    // A minute's delay does not run out during the test, so what is seen here is the time before
    // the greying: the grid still looks enabled, yet the click and the keys do not reach the edit
    // field.
    auto slow = std::make_shared<TQIVControlDisabler>(QList<QWidget*>{grid}, 60000);
    QTest::mouseClick(edit, Qt::LeftButton);
    QTest::keyClicks(edit, QStringLiteral("abc"));
    EXPECT_TRUE(edit->text().isEmpty());
    EXPECT_TRUE(grid->isEnabled()) << "nothing greys before the delay";
    // The stop button lies beside the grid and is not in the list, so the user can still press it.
    QTest::mouseClick(stop, Qt::LeftButton);
    EXPECT_EQ(stops, 1);
    slow->ReEnableControls();
    // The same keys now arrive, which shows that the refusal ended with ReEnableControls although
    // the delay had not passed.
    QTest::keyClicks(edit, QStringLiteral("abc"));
    EXPECT_EQ(edit->text(), QStringLiteral("abc"));

    auto quick = std::make_shared<TQIVControlDisabler>(QList<QWidget*>{grid}, 20);
    QElapsedTimer waited;
    waited.start();
    // Events must be allowed to run for the greying to happen. The loop ends as soon as the grid
    // is grey, or after ten seconds, when the check below fails.
    while (grid->isEnabled() && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_FALSE(grid->isEnabled());
    EXPECT_FALSE(edit->isEnabled());
    EXPECT_TRUE(stop->isEnabled());
    quick->ReEnableControls();
    EXPECT_TRUE(edit->isEnabled());
    QTest::keyClicks(edit, QStringLiteral("d"));
    // The "d" is added to the "abc" from before: input works again after the greying too, and the
    // field's text was left alone.
    EXPECT_EQ(edit->text(), QStringLiteral("abcd"));
}

namespace {

// Answers with a modifier set by the test instead of the keys held down, so that the cursor choice
// can be checked without a keyboard.
class FixedModifierDrag : public TQivDragControlObject {
public:
    using TQivDragControlObject::TQivDragControlObject;
    TQivDragModifier fKeys = dmShift;
    TQivDragModifier GetModifier() const override { return fKeys; }
};

} // namespace

TEST(QivBasis, DragCursorFollowsTheModifierOnlyWhereTheTargetAcceptsIt)
{
    QWidget source;
    QWidget target;
    // Not deleted by the test: the new object makes itself the current one, and the class frees it
    // when another takes its place or FreeCurrent is called.
    auto* drag = new FixedModifierDrag(&source);
    EXPECT_EQ(TQivDragControlObject::Current(), drag);
    // Two different numbers, so that the answer tells which modifier the cursor was chosen for.
    drag->SetShiftCursor(201);
    drag->SetControlCursor(202);
    drag->SetActivateModifier(true);

    // A target that does not accept modifiers shows the plain drag cursor whatever the keys.
    EXPECT_EQ(drag->GetDragCursor(true, 1, 1), crDrag);
    // Has to be called anew before each cursor query, as a target would do while the drag moves
    // over it. The answer is then 201 once, and the plain cursor the next time.
    drag->AcceptModifier(&target);
    EXPECT_EQ(drag->GetDragCursor(true, 1, 1), 201);
    EXPECT_EQ(drag->StoredModifier(), dmShift);
    // The declaration is used up by the query.
    EXPECT_EQ(drag->GetDragCursor(true, 1, 1), crDrag);
    // A place that does not accept the drop gives the no-drop cursor.
    EXPECT_EQ(drag->GetDragCursor(false, 1, 1), crNoDrop);

    // An event that does not allow the change keeps the stored modifier.
    QList<TQivDragModifier> asked;
    drag->OnChangeModifier = [&](TQivDragControlObject*, QObject*, int, int, TQivDragModifier m, bool& modify) {
        asked << m;
        // Refuses the control key and allows the others. With control held the query falls back to
        // the plain cursor; with shift it goes through and gives 201.
        modify = (m != dmControl);
    };
    drag->fKeys = dmControl;
    drag->AcceptModifier(&target);
    EXPECT_EQ(drag->GetDragCursor(true, 1, 1), crDrag);
    EXPECT_EQ(drag->StoredModifier(), dmUnknown);
    // The Modifier property reads the keys held now, whatever the cursor query adopted.
    EXPECT_EQ(drag->Modifier(), dmControl);
    drag->fKeys = dmShift;
    drag->AcceptModifier(&target);
    EXPECT_EQ(drag->GetDragCursor(true, 1, 1), 201);
    // The handler was asked once for each of the two queries made after AcceptModifier, with the
    // modifier that was held at the time.
    EXPECT_EQ(asked, (QList<TQivDragModifier>{dmControl, dmShift}));

    // A new drag object frees the previous one.
    QPointer<QObject> old(drag);
    auto* next = new TQivDragControlObject(&source);
    EXPECT_TRUE(old.isNull());
    EXPECT_EQ(TQivDragControlObject::Current(), next);
    TQivDragControlObject::FreeCurrent();
    EXPECT_EQ(TQivDragControlObject::Current(), nullptr);
}

TEST(QivBasis, TempFileNames)
{
    const QString temp = QivGetTempPath();
    // The path ends with a separator, so a caller can put a file name straight after it.
    EXPECT_TRUE(temp.endsWith(QDir::separator()));
    EXPECT_TRUE(QDir(temp).exists());

    QTemporaryDir dir;
    // Without creating the file, the call only works out a name: the prefix is cut to its first
    // three letters and a number is added, so "qivtest" gives "qiv1.tmp".
    const QString fixed = QivGetTempFileName(dir.path(), QStringLiteral("qivtest"), false);
    EXPECT_EQ(fixed, QDir(dir.path()).filePath(QStringLiteral("qiv1.tmp")));
    EXPECT_FALSE(QFile::exists(fixed));
    // Here the file is created, which takes the name, so the second call with the same prefix must
    // find another.
    const QString a = QivGetTempFileName(dir.path(), QStringLiteral("qiv"), true);
    const QString b = QivGetTempFileName(dir.path(), QStringLiteral("qiv"), true);
    EXPECT_NE(a, b);
    EXPECT_TRUE(QFile::exists(a));
    EXPECT_TRUE(QFile::exists(b));
    EXPECT_THROW(QivGetTempFileName(dir.path() + QStringLiteral("/mangler"), QStringLiteral("q"), true), Exception);
}

namespace {

// Counts the requests for the next object and gives a fixed answer, so that a test can see whether
// an action got as far as the browser.
class TestBrowser : public TInterfacedObject, public IQIVObjectViewerBrowser {
public:
    bool fAnswer = false;
    int fNextCalls = 0;
    bool GotoNextObject(bool) override { ++fNextCalls; return fAnswer; }
    bool GotoPreviousObject(bool) override { return fAnswer; }
    void BrowseObjects(const QStringList&) override {}
    QivRef<IQivDBServices> GetDBServices() override { return nullptr; }
};

// A widget that is also an object viewer, so that controls can be placed inside it and the viewer
// found from them. The Goto methods pass the call on to the browser and need one to be set first.
class TestViewer : public QWidget, public IQIVObjectViewer {
public:
    QivRef<IQIVObjectViewerBrowser> fBrowser;
    void ViewObject(const QString&, const QivRef<IQIVObjectViewerArgument>&) override {}
    void ClearObject(bool) override {}
    void ParentWindowClosing(TCloseAction&) override {}
    QWidget* GetControl() override { return this; }
    QivRef<IQIVObjectViewerBrowser> GetBrowser() override { return fBrowser; }
    void SetBrowser(const QivRef<IQIVObjectViewerBrowser>& b) override { fBrowser = b; }
    bool GotoNextObject() override { return fBrowser->GotoNextObject(false); }
    bool GotoPreviousObject() override { return fBrowser->GotoPreviousObject(false); }
};

// The file dialogs take the filters as the program writes them ("TIFF Bitmap (TIF)|*.tif") and
// show them in Qt's form; a filter already in Qt's form is left alone.
TEST(FileFilters, TheProgramsFiltersInQtsForm)
{
    // The program writes pairs of caption and masks divided by "|". Qt wants the masks in brackets
    // after the caption, divided by spaces, with ";;" between the filters. Masks that the caption
    // already shows in brackets are not added twice: "Pakker (*.bpl)|*.bpl" becomes "Pakker
    // (*.bpl)". An empty mask means all files, so "Alle|" becomes "Alle (*)".
    const std::pair<const char*, const char*> cases[] = {
        {"TIFF Bitmap (TIF)|*.tif", "TIFF Bitmap (TIF) (*.tif)"},
        {"Bildeopplastingsdata|*.QIV_Settings", "Bildeopplastingsdata (*.QIV_Settings)"},
        {"Pakker (*.bpl)|*.bpl|Programfiler (*.exe)|*.exe", "Pakker (*.bpl);;Programfiler (*.exe)"},
        {"Raw (*.raw;*.cr2;*.cr)|*.raw;*.cr2;*.cr|Alle (*.*)|*.*", "Raw (*.raw *.cr2 *.cr);;Alle (*.*)"},
        {"Bildefiler|*.png;*.jpg", "Bildefiler (*.png *.jpg)"},
        {"Alle|", "Alle (*)"},
        {"HTML (*.html *.htm)", "HTML (*.html *.htm)"},
        {"Excel-regneark (*.xlsx);;Alle filer (*)", "Excel-regneark (*.xlsx);;Alle filer (*)"},
    };
    for (const auto& [filter, qt] : cases)
        EXPECT_EQ(QivQtFileFilter(QString::fromUtf8(filter)), QString::fromUtf8(qt)) << filter;
}

} // namespace

TEST(QivBasis, ViewerActionsWorkOnTheViewerAroundTheTarget)
{
    TestViewer viewer;
    auto* edit = new QLineEdit(&viewer);
    QWidget outside;
    TQivObjectViewerActionNextObject next;
    EXPECT_EQ(next.shortcut(), QKeySequence(Qt::ALT | Qt::Key_Down));
    // The edit field lies inside the viewer, but without a browser there is nothing to move
    // through, so the action does not take the target.
    EXPECT_FALSE(next.HandlesTarget(edit)); // no browser yet
    EXPECT_FALSE(next.HandlesTarget(&outside));
    auto browser = std::make_shared<TestBrowser>();
    viewer.SetBrowser(browser);
    EXPECT_TRUE(next.HandlesTarget(edit));
    // The call goes from the action through the viewer to the browser, which counts it even though
    // it answers that there was no move.
    next.ExecuteTarget(edit);
    EXPECT_EQ(browser->fNextCalls, 1);
    // The viewer lives on the stack, so the shared pointer gets a deleter that does nothing. The
    // name is "QWidget" because TestViewer has no Q_OBJECT and so reports the class name of its
    // base.
    EXPECT_EQ(QivObjectViewerClassName(std::shared_ptr<IQIVObjectViewer>(&viewer, [](IQIVObjectViewer*) {})),
              QStringLiteral("QWidget"));
}

// A request whose form a widgets library registers is shown by that form, found by the request's
// own kind; a kind without a form is an internal error, not a silent refusal.
TEST(QivBasis, RegisteredFormsAreFoundByTheRequestsKind)
{
    // Both requests have the same base and the same ShowForm, so their own type is all that can
    // tell them apart when the form is looked up.
    struct TRegisteredRequest : TQivFormRequest {
        bool ShowForm() override { return QivShowRegisteredForm(*this); }
        QString Answer;
    };
    struct TUnregisteredRequest : TQivFormRequest {
        bool ShowForm() override { return QivShowRegisteredForm(*this); }
    };
    // The form captures nothing from this test, so it can stay registered after the test is over.
    // It works on the caller's request itself, which is how the answer gets back.
    QivRegisterForm<TRegisteredRequest>([](TRegisteredRequest& ARequest) {
        ARequest.Answer = QStringLiteral("vist");
        return true;
    });
    TRegisteredRequest registered;
    EXPECT_TRUE(registered.ShowForm());
    EXPECT_EQ(registered.Answer, QStringLiteral("vist"));
    TUnregisteredRequest unregistered;
    try {
        unregistered.ShowForm();
        ADD_FAILURE() << "no internal error";
    } catch (const Exception& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("Ingen skjema for"))) << e.what();
    }
}

TEST(L1Basis, TwinsAndTextsOfTheBasicLibrary)
{
    try {
        L1RaiseInternalError(QStringLiteral("Feil"), QStringLiteral("TL1X.Y"));
        ADD_FAILURE();
    } catch (const Exception& e) {
        // The basic library must give word for word the same text as the framework.
        EXPECT_EQ(e.Message(), QivInternalErrorText(QStringLiteral("Feil"), QStringLiteral("TL1X.Y")));
    }
    try {
        L1RaiseAbstractMethod(QStringLiteral("TQivNode"), QStringLiteral("GetCaption"));
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("The following class is not completely implemented: TQivNode\r\n\r\n"
                                              "The following method must be overriden to make the class function as "
                                              "expected:\r\nGetCaption\r\n\r\nThis is a bug!\r\n\r\nContact support!"));
    }

    // Only the number 1 or the exact text "1" counts as one. Text is not trimmed and must match as
    // a whole, so " 1" and "11" do not, and neither do the two kinds of missing value.
    struct Case {
        QVariant value;
        bool one;
    };
    const Case cases[] = {{QVariant(), false}, {QVariant::fromValue(nullptr), false}, {QStringLiteral("1"), true},
                          {1, true},           {QStringLiteral("0"), false},       {QStringLiteral(" 1"), false},
                          {QStringLiteral("11"), false}};
    for (const Case& c : cases)
        EXPECT_EQ(L1VarEqualsOne(c.value), c.one) << c.value.toString().toStdString();
    EXPECT_EQ(L1IfThenStr(true, QStringLiteral("ja"), QStringLiteral("nei")), QStringLiteral("ja"));
    EXPECT_EQ(L1IfThenStr(false, QStringLiteral("ja"), QStringLiteral("nei")), QStringLiteral("nei"));

    // Lists whose items are owned: everything is freed, and nothing happens for null.
    QList<QObject*>* list = new QList<QObject*>{new QObject, new QObject};
    // Becomes null when the object is deleted, which shows that the items themselves are freed and
    // not just the list.
    QPointer<QObject> first(list->first());
    L1FreeListWithItems(list);
    EXPECT_EQ(list, nullptr);
    EXPECT_TRUE(first.isNull());
    // The first call set the caller's pointer to null, so calling again is allowed and does
    // nothing.
    L1FreeListWithItems(list);

    TScopedFakeInteraction user;
    user->AnswerButton(QivButton::OK);
    // Shows the text as information and answers false instead of raising, unlike
    // QivRaiseNotImplemented, so the caller carries on.
    EXPECT_FALSE(L1ShowNotImplemented(QStringLiteral("Eksport")));
    ASSERT_EQ(user->MessageTexts().size(), 1);
    const QString shown = user->MessageTexts()[0];
    EXPECT_EQ(user->Messages()[0].Type, mtInformation);
    EXPECT_EQ(shown, QivNotImplementedText(QStringLiteral("Eksport")));
    EXPECT_EQ(shown, QStringLiteral("Beklager, denne funksjonen er ikke implementert ennå:\r\n\r\nEksport\r\n\r\n"
                                    "Dersom det ser ut som om vi har glemt denne funksjonen fullstendig, kontakt support!"));
}
