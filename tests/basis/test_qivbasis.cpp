// The shared services: hideable messages and their memory, dialogs with free buttons, the
// hourglass, command-line switches, the control disabler, the drag cursor and the small texts.
#include "basis/QIV_Basis.h"
#include "basis/L1basis.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>

namespace {

// Runs AAction on the next modal dialog as soon as it is shown; a dialog that never comes
// leaves the flag unset.
// Runs AAction on the next modal dialog as soon as it is shown, within this driver's life.
struct ModalDriver {
    bool fSeen = false;
    QTimer fTimer;
    QElapsedTimer fStarted;
    void When(std::function<void(QWidget*)> AAction)
    {
        fStarted.start();
        QObject::connect(&fTimer, &QTimer::timeout, [this, AAction] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                fTimer.stop();
                fSeen = true;
                AAction(modal);
            } else if (fStarted.elapsed() > 5000) {
                fTimer.stop();
            }
        });
        fTimer.start(10);
    }
};

QPushButton* ButtonOf(QWidget* dialog, int index)
{
    return dialog->findChild<QPushButton*>(QStringLiteral("Button%1").arg(index));
}

// One key per test process, so that tests run side by side do not share hidden messages.
const QString kTestKey = QStringLiteral("\\Software\\QIV\\TestHiddenMessages%1").arg(QCoreApplication::applicationPid());

class HiddenMessages : public ::testing::Test {
protected:
    void SetUp() override { Wipe(); }
    void TearDown() override { Wipe(); }
    static void Wipe()
    {
        auto reg = QivUserRegistry();
        reg->remove(QivRegistryGroup(kTestKey));
        reg->sync();
    }
    static QStringList ValueNames()
    {
        auto reg = QivUserRegistry();
        reg->beginGroup(QivRegistryGroup(kTestKey));
        QStringList names = reg->childKeys();
        names.sort();
        return names;
    }
    // Shows the delete question, ticks "do not show again" when asked and presses a button.
    static int Ask(const QVariantList& args, int pressIndex, bool tick, bool* shown = nullptr,
                   const QString& caption = QStringLiteral("Slett objekt"))
    {
        ModalDriver driver;
        driver.When([&](QWidget* dlg) {
            if (tick)
                dlg->findChild<QCheckBox*>()->setChecked(true);
            QTest::mouseClick(ButtonOf(dlg, pressIndex), Qt::LeftButton);
        });
        const int result = QivShowHideableMessage(caption, mtConfirmation, QStringLiteral("Vil du slette objektet %s?"),
                                                  args, {QStringLiteral("&Slett"), QStringLiteral("&Avbryt")}, 0, 1,
                                                  kTestKey);
        if (shown)
            *shown = driver.fSeen;
        return result;
    }
};

} // namespace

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
    EXPECT_TRUE(ValueNames().isEmpty());
    Ask({QStringLiteral("A")}, 1, false, &shown);
    EXPECT_TRUE(shown);
}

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
        reg->setValue(QivRegistryGroup(kTestKey) + QStringLiteral("/Foo"), QStringLiteral("x"));
        reg->sync();
    }
    try {
        QivResetHiddenMessages(kTestKey);
        FAIL() << "a foreign value must stop the reset";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Ukjent registernøkkel [Foo]"));
    }
    EXPECT_EQ(ValueNames(), (QStringList{QStringLiteral("Foo"), QStringLiteral("Msg1")}));

    // A key that does not exist: nothing happens.
    EXPECT_NO_THROW(QivResetHiddenMessages(QStringLiteral("\\Software\\QIV\\DoesNotExist")));
}

TEST(QivBasis, MessageWithoutKeyHasNoCheckBoxAndIsFormatted)
{
    ModalDriver driver;
    QString text;
    bool hasCheck = true;
    bool hasImage = false;
    driver.When([&](QWidget* dlg) {
        text = dlg->findChild<QLabel*>(QStringLiteral("Label"))->text();
        hasCheck = dlg->findChild<QCheckBox*>() != nullptr;
        hasImage = dlg->findChild<QLabel*>(QStringLiteral("Image")) != nullptr;
        QTest::keyClick(dlg, Qt::Key_Escape);
    });
    const int result = QivShowHideableMessage(QStringLiteral("Info"), mtInformation, QStringLiteral("100%% av %d"),
                                              {42}, {QStringLiteral("&Ok"), QStringLiteral("&Avbryt")}, 0, 1, QString());
    EXPECT_EQ(result, 1); // Escape presses the cancel button
    EXPECT_EQ(text, QStringLiteral("100% av 42"));
    EXPECT_FALSE(hasCheck);
    EXPECT_TRUE(hasImage);
}

TEST(QivBasis, FormatHandlesTheUsualDirectives)
{
    EXPECT_EQ(QivFormat(QStringLiteral("%s og %d%%"), {QStringLiteral("a"), 5}), QStringLiteral("a og 5%"));
    EXPECT_EQ(QivFormat(QStringLiteral("[%5s|%-4d|%.3d|%x]"), {QStringLiteral("ab"), 7, 7, 255}),
              QStringLiteral("[   ab|7   |007|FF]"));
    EXPECT_EQ(QivFormat(QStringLiteral("%1:s %0:s"), {QStringLiteral("a"), QStringLiteral("b")}), QStringLiteral("b a"));
    EXPECT_EQ(QivFormat(QStringLiteral("%.2f"), {1.005 + 1}), QStringLiteral("2.00"));
    EXPECT_THROW(QivFormat(QStringLiteral("%s %s"), {QStringLiteral("a")}), Exception);
    EXPECT_THROW(QivFormat(QStringLiteral("50%"), {}), Exception);
}

TEST(QivBasis, AskWithButtonsLaysOutOneCentredRowAndAnswersTheIndex)
{
    const QStringList buttons{QStringLiteral("&Ja"), QStringLiteral("Lagre som ny versjon av kortet"),
                              QStringLiteral("&Avbryt")};
    ModalDriver driver;
    QList<QRect> geometry;
    int formWidth = 0;
    int clientHeight = 0;
    driver.When([&](QWidget* dlg) {
        for (int i = 0; i < 3; ++i)
            geometry << ButtonOf(dlg, i)->geometry();
        formWidth = dlg->width();
        clientHeight = dlg->height();
        QTest::mouseClick(ButtonOf(dlg, 1), Qt::LeftButton);
    });
    EXPECT_EQ(QivAskWithButtons(QStringLiteral("Lagre"), QStringLiteral("Lagre?"), buttons, 2), 1);
    ASSERT_EQ(geometry.size(), 3);
    const int w = geometry[0].width();
    const QFontMetrics fm(QApplication::font());
    EXPECT_EQ(w, qMax(60, fm.horizontalAdvance(buttons[1]) + 10)); // all as wide as the widest caption
    for (const QRect& r : geometry) {
        EXPECT_EQ(r.width(), w);
        EXPECT_EQ(r.top(), geometry[0].top());
    }
    EXPECT_EQ(geometry[1].left() - geometry[0].left(), w + 10);
    const int rowWidth = 3 * (w + 10);
    EXPECT_EQ(formWidth, qMax(rowWidth + 20, 200));
    EXPECT_EQ(geometry[0].left(), (formWidth - rowWidth) / 2);
    EXPECT_EQ(clientHeight, geometry[2].bottom() + 1 + 10);
}

TEST(QivBasis, AskWithButtonsKeepsASmallDialogAtLeast200WideAndEscapeIsTheCancelButton)
{
    ModalDriver driver;
    int formWidth = 0;
    bool wrapped = true;
    driver.When([&](QWidget* dlg) {
        formWidth = dlg->width();
        wrapped = dlg->findChild<QLabel*>(QStringLiteral("Label"))->wordWrap();
        QTest::keyClick(dlg, Qt::Key_Escape);
    });
    EXPECT_EQ(QivAskWithButtons(QStringLiteral("Spm"), QStringLiteral("OK?"), {QStringLiteral("Ja"), QStringLiteral("Nei")}, 1), 1);
    EXPECT_EQ(formWidth, 200);
    EXPECT_FALSE(wrapped);

    // A long text wraps into a label of (text width div label width + 3) lines.
    const QString longText = QString(QStringLiteral("Dette er en lang tekst. ")).repeated(20);
    ModalDriver driver2;
    int labelHeight = 0;
    int labelWidth = 0;
    driver2.When([&](QWidget* dlg) {
        auto* label = dlg->findChild<QLabel*>(QStringLiteral("Label"));
        wrapped = label->wordWrap();
        labelHeight = label->height();
        labelWidth = label->width();
        QTest::mouseClick(ButtonOf(dlg, 0), Qt::LeftButton);
    });
    EXPECT_EQ(QivAskWithButtons(QStringLiteral("Spm"), longText, {QStringLiteral("Ja")}, -1), 0);
    const QFontMetrics fm(QApplication::font());
    EXPECT_TRUE(wrapped);
    EXPECT_EQ(labelWidth, 180);
    EXPECT_EQ(labelHeight, (fm.horizontalAdvance(longText) / 180 + 3) * fm.height());
}

// A dialog without buttons could never be closed: it is an internal error, and nothing is shown.
TEST(QivBasis, DialogsWithoutButtonsAreInternalErrors)
{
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
        ModalDriver driver;
        driver.When([](QWidget* dlg) {
            dlg->close();
            if (dlg->isVisible()) // the user could not have closed it: the test does
                static_cast<QDialog*>(dlg)->done(0);
        });
        try {
            c.call();
            ADD_FAILURE() << c.where << " answered without buttons";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), QivInternalErrorText(QStringLiteral("Dialogen \"Spm\" har ingen knapper og kan "
                                                                       "ikke lukkes."),
                                                        QString::fromLatin1(c.where)));
        }
        EXPECT_FALSE(driver.fSeen) << c.where << ": no dialog is shown";
    }
}

TEST(QivBasis, AskYesNoCancelCancelIsTheSilentAbort)
{
    auto answer = [](QMessageBox::StandardButton button) {
        ModalDriver driver;
        driver.When([button](QWidget* dlg) {
            if (button == QMessageBox::Cancel)
                QTest::keyClick(dlg, Qt::Key_Escape);
            else
                static_cast<QMessageBox*>(dlg)->button(button)->click();
        });
        return QivAskYesNoCancel(QStringLiteral("Lagre endringene?"));
    };
    EXPECT_TRUE(answer(QMessageBox::Yes));
    EXPECT_FALSE(answer(QMessageBox::No));
    EXPECT_THROW(answer(QMessageBox::Cancel), EAbort);
}

TEST(QivBasis, HourglassStaysExactlyAsLongAsATokenIsHeld)
{
    TQivWaitManager* manager = QivWaitManager();
    ASSERT_EQ(manager->WaitLevel(), 0);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    {
        IQivWait outer = manager->Wait();
        EXPECT_EQ(manager->WaitLevel(), 1);
        ASSERT_NE(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        {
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

        outer.UnexpectedTurnOff(); // default cursor at once, the level stays
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(manager->WaitLevel(), 1);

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
        QivWaitManager()->Wait(); // taken and released at once
        EXPECT_EQ(QivScreenCursorValue(), crHourGlass);
        query.Release();
        EXPECT_EQ(QivScreenCursorValue(), crHourGlass);
    }
    EXPECT_EQ(L1WaitCursor()->WaitLevel(), 0);
    EXPECT_EQ(QivScreenCursorValue(), crDefault);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(QivBasis, UnbalancedL1TurnOffShowsThePreconditionAndRaises)
{
    TL1WaitCursor cursor;
    QString shown;
    ModalDriver driver;
    driver.When([&](QWidget* dlg) {
        if (auto* box = qobject_cast<QMessageBox*>(dlg)) {
            shown = box->text();
            box->button(QMessageBox::Ok)->click();
        }
    });
    const QString expected = QStringLiteral("Precondition violated in: TL1WaitCursor.TurnOff\r\n\r\n"
                                            "The following condition was not satisfied:\r\nunbalanced On Off\r\n"
                                            "(Too many offs)\r\n\r\nThis is most likely a bug!\r\n\r\n"
                                            "Contact support if this event is utterly surprising!");
    try {
        cursor.TurnOff();
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), expected);
    }
    EXPECT_TRUE(driver.fSeen);
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(cursor.WaitLevel(), -1); // the level stays decremented
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(QivBasis, CommandLineSwitchValue)
{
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
    EXPECT_FALSE(QivInternalErrorText(QStringLiteral("F"), QString()).contains(QStringLiteral("Problemet")));
    try {
        QivAbort();
        ADD_FAILURE() << "QivAbort returned";
    } catch (const EAbort& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Operasjon avbrutt."));
    }
    try {
        QivRaiseNotImplemented(QStringLiteral("Eksport"));
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Beklager, denne funksjonen er ikke implementert ennå:\r\n\r\nEksport")));
    }
}

TEST(QivBasis, ControlDisablerLeavesTheKeptControlAndItsParentsAndRestoresOnlyWhatItDisabled)
{
    QWidget form;
    auto* toolbar = new QWidget(&form);
    auto* stop = new QPushButton(QStringLiteral("Stopp"), toolbar);
    auto* search = new QPushButton(QStringLiteral("Søk"), toolbar);
    auto* grid = new QWidget(&form);
    auto* save = new QPushButton(QStringLiteral("Lagre"), &form);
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

namespace {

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
    auto* drag = new FixedModifierDrag(&source);
    EXPECT_EQ(TQivDragControlObject::Current(), drag);
    drag->SetShiftCursor(201);
    drag->SetControlCursor(202);
    drag->SetActivateModifier(true);

    // A target that does not accept modifiers shows the plain drag cursor whatever the keys.
    EXPECT_EQ(drag->GetDragCursor(true, 1, 1), crDrag);
    drag->AcceptModifier(&target);
    EXPECT_EQ(drag->GetDragCursor(true, 1, 1), 201);
    EXPECT_EQ(drag->StoredModifier(), dmShift);
    // The declaration is used up by the query.
    EXPECT_EQ(drag->GetDragCursor(true, 1, 1), crDrag);
    EXPECT_EQ(drag->GetDragCursor(false, 1, 1), crNoDrop);

    // An event that does not allow the change keeps the stored modifier.
    QList<TQivDragModifier> asked;
    drag->OnChangeModifier = [&](TQivDragControlObject*, QObject*, int, int, TQivDragModifier m, bool& modify) {
        asked << m;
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
    EXPECT_TRUE(temp.endsWith(QDir::separator()));
    EXPECT_TRUE(QDir(temp).exists());

    QTemporaryDir dir;
    const QString fixed = QivGetTempFileName(dir.path(), QStringLiteral("qivtest"), false);
    EXPECT_EQ(fixed, QDir(dir.path()).filePath(QStringLiteral("qiv1.tmp")));
    EXPECT_FALSE(QFile::exists(fixed));
    const QString a = QivGetTempFileName(dir.path(), QStringLiteral("qiv"), true);
    const QString b = QivGetTempFileName(dir.path(), QStringLiteral("qiv"), true);
    EXPECT_NE(a, b);
    EXPECT_TRUE(QFile::exists(a));
    EXPECT_TRUE(QFile::exists(b));
    EXPECT_THROW(QivGetTempFileName(dir.path() + QStringLiteral("/mangler"), QStringLiteral("q"), true), Exception);
}

namespace {

class TestBrowser : public TInterfacedObject, public IQIVObjectViewerBrowser {
public:
    bool fAnswer = false;
    int fNextCalls = 0;
    bool GotoNextObject(bool) override { ++fNextCalls; return fAnswer; }
    bool GotoPreviousObject(bool) override { return fAnswer; }
    void BrowseObjects(const QStringList&) override {}
    QivRef<IQivDBServices> GetDBServices() override { return nullptr; }
};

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

} // namespace

TEST(QivBasis, ViewerActionsWorkOnTheViewerAroundTheTarget)
{
    TestViewer viewer;
    auto* edit = new QLineEdit(&viewer);
    QWidget outside;
    TQivObjectViewerActionNextObject next;
    EXPECT_EQ(next.shortcut(), QKeySequence(Qt::ALT | Qt::Key_Down));
    EXPECT_FALSE(next.HandlesTarget(edit)); // no browser yet
    EXPECT_FALSE(next.HandlesTarget(&outside));
    auto browser = std::make_shared<TestBrowser>();
    viewer.SetBrowser(browser);
    EXPECT_TRUE(next.HandlesTarget(edit));
    next.ExecuteTarget(edit);
    EXPECT_EQ(browser->fNextCalls, 1);
    EXPECT_EQ(QivObjectViewerClassName(std::shared_ptr<IQIVObjectViewer>(&viewer, [](IQIVObjectViewer*) {})),
              QStringLiteral("QWidget"));
}

TEST(L1Basis, TwinsAndTextsOfTheBasicLibrary)
{
    try {
        L1RaiseInternalError(QStringLiteral("Feil"), QStringLiteral("TL1X.Y"));
        ADD_FAILURE();
    } catch (const Exception& e) {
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
    QPointer<QObject> first(list->first());
    L1FreeListWithItems(list);
    EXPECT_EQ(list, nullptr);
    EXPECT_TRUE(first.isNull());
    L1FreeListWithItems(list);

    QString shown;
    ModalDriver driver;
    driver.When([&](QWidget* dlg) {
        if (auto* box = qobject_cast<QMessageBox*>(dlg)) {
            shown = box->text();
            box->button(QMessageBox::Ok)->click();
        }
    });
    EXPECT_FALSE(L1ShowNotImplemented(QStringLiteral("Eksport")));
    EXPECT_EQ(shown, QivNotImplementedText(QStringLiteral("Eksport")));
    EXPECT_EQ(shown, QStringLiteral("Beklager, denne funksjonen er ikke implementert ennå:\r\n\r\nEksport\r\n\r\n"
                                    "Dersom det ser ut som om vi har glemt denne funksjonen fullstendig, kontakt support!"));
}
