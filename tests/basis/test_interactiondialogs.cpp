// The Qt dialogs of the user interaction, shown for real offscreen: the layouts computed at run
// time, the buttons and keys that answer them, and requests carried from other threads.
#include "basis/QIV_Basis.h"
#include "basis/widgets/QIV_InteractionDialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <functional>

namespace {

// Acts on the next dialog as soon as it is shown, from inside the dialog's own modal loop; a
// dialog the action leaves open is closed after it.
class TNextDialog : public QObject {
public:
    // Installed on the application object, the filter sees the events of GUI-thread objects before
    // they are delivered, so a dialog created deep inside the called code is reached without a
    // pointer to it. The instance must exist before the call that opens the dialog, since that
    // call returns only when the dialog has been answered.
    explicit TNextDialog(std::function<void(QDialog*)> AAct) : fAct(std::move(AAct)) { qApp->installEventFilter(this); }
    ~TNextDialog() override { qApp->removeEventFilter(this); }
    bool Seen() const { return fSeen; }

protected:
    bool eventFilter(QObject* AObject, QEvent* AEvent) override
    {
        // fSeen makes each instance act once. A test that opens a second dialog therefore creates
        // a second instance; the first one is still installed but lets the new dialog pass.
        if (!fSeen && AEvent->type() == QEvent::Show) {
            auto* dialog = qobject_cast<QDialog*>(AObject);
            if (dialog && dialog->isWindow()) {
                fSeen = true;
                // The pointer turns null if the dialog is destroyed before the queued call runs or
                // during the action, which is why it is tested both times below.
                QPointer<QDialog> shown(dialog);
                // Show is sent before the dialog's exec() has started its loop. Queuing the action
                // puts it off until that loop runs, when the layout is done and done() has a loop
                // to end.
                QMetaObject::invokeMethod(
                    this,
                    [this, shown] {
                        if (shown)
                            fAct(shown);
                        // A failed check must not leave the test waiting on an open dialog.
                        if (shown && shown->isVisible())
                            shown->done(QDialog::Rejected);
                    },
                    Qt::QueuedConnection);
            }
        }
        // The filter only watches: returning true would keep the event from its receiver.
        return false;
    }

private:
    std::function<void(QDialog*)> fAct;
    bool fSeen = false;
};

// Buttons are found by object name, numbered from 0 in the order of the caption list, so the same
// lookup serves the dialogs with free buttons and the message boxes. Null if there is no such
// button.
QPushButton* ButtonOf(QWidget* dialog, int index)
{
    return dialog->findChild<QPushButton*>(QStringLiteral("Button%1").arg(index));
}

// The Qt dialogs installed for the test, the scripted user of the test program put back after it.
class InteractionDialogs : public ::testing::Test {
protected:
    void SetUp() override { fPrevious = QivSetInteraction(std::make_shared<TQivDialogInteraction>()); }
    void TearDown() override { QivSetInteraction(fPrevious); }
    QivRef<IQivInteraction> fPrevious;
};

} // namespace

TEST_F(InteractionDialogs, FreeButtonsLieInOneCentredRowAndTheClickedOneIsAnswered)
{
    const QStringList buttons{QStringLiteral("&Ja"), QStringLiteral("Lagre som ny versjon av kortet"),
                              QStringLiteral("&Avbryt")};
    // Sizes are copied out while the dialog is open and compared after the call, when the dialog
    // itself may no longer exist.
    QList<QRect> geometry;
    int formWidth = 0;
    int clientHeight = 0;
    TNextDialog next([&](QDialog* dlg) {
        for (int i = 0; i < 3; ++i)
            geometry << ButtonOf(dlg, i)->geometry();
        formWidth = dlg->width();
        clientHeight = dlg->height();
        QTest::mouseClick(ButtonOf(dlg, 1), Qt::LeftButton);
    });
    // The cancel index is 2 and the click falls on button 1, so the answer 1 can come only from
    // the click.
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
    // Each button counts with a gap of 10 after it, the last one too. With w = 180 the row is 3 *
    // 190 = 570, the form 590, and the first button starts at (590 - 570) / 2 = 10.
    const int rowWidth = 3 * (w + 10);
    EXPECT_EQ(formWidth, qMax(rowWidth + 20, 200));
    EXPECT_EQ(geometry[0].left(), (formWidth - rowWidth) / 2);
    // QRect::bottom() is top + height - 1, so the 1 gives the edge just under the button and the
    // 10 is the margin below it.
    EXPECT_EQ(clientHeight, geometry[2].bottom() + 1 + 10);
}

TEST_F(InteractionDialogs, SmallFreeButtonDialogIsAtLeast200WideAndEscapePressesTheCancelButton)
{
    int formWidth = 0;
    // Starts as the opposite of what is expected, so the check below also fails if the action
    // never ran.
    bool wrapped = true;
    TNextDialog next([&](QDialog* dlg) {
        formWidth = dlg->width();
        wrapped = dlg->findChild<QLabel*>(QStringLiteral("Label"))->wordWrap();
        QTest::keyClick(dlg, Qt::Key_Escape);
    });
    EXPECT_EQ(QivAskWithButtons(QStringLiteral("Spm"), QStringLiteral("OK?"), {QStringLiteral("Ja"), QStringLiteral("Nei")}, 1), 1);
    // Two buttons of the least width 60 need 2 * 70 + 20 = 160, which the minimum of 200
    // overrides.
    EXPECT_EQ(formWidth, 200);
    EXPECT_FALSE(wrapped);

    // A long text wraps into a label of (text width div label width + 3) lines.
    const QString longText = QString(QStringLiteral("Dette er en lang tekst. ")).repeated(20);
    int labelHeight = 0;
    int labelWidth = 0;
    TNextDialog next2([&](QDialog* dlg) {
        auto* label = dlg->findChild<QLabel*>(QStringLiteral("Label"));
        wrapped = label->wordWrap();
        labelHeight = label->height();
        labelWidth = label->width();
        QTest::mouseClick(ButtonOf(dlg, 0), Qt::LeftButton);
    });
    // The index -1 names no button, so this dialog has no cancel button and is ended by the click
    // on button 0.
    EXPECT_EQ(QivAskWithButtons(QStringLiteral("Spm"), longText, {QStringLiteral("Ja")}, -1), 0);
    const QFontMetrics fm(QApplication::font());
    EXPECT_TRUE(wrapped);
    EXPECT_EQ(labelWidth, 180);
    // The division drops the remainder: a text 2900 pixels wide gives 2900 / 180 = 16, and 16 + 3
    // = 19 lines of the font's height.
    EXPECT_EQ(labelHeight, (fm.horizontalAdvance(longText) / 180 + 3) * fm.height());
}

TEST_F(InteractionDialogs, WithoutACancelButtonNeitherEscapeNorClosingEndsTheDialog)
{
    bool stillOpen = false;
    TNextDialog next([&](QDialog* dlg) {
        QTest::keyClick(dlg, Qt::Key_Escape);
        dlg->close();
        // Read after both attempts and before the click, since the click ends the dialog and would
        // hide a difference.
        stillOpen = dlg->isVisible();
        QTest::mouseClick(ButtonOf(dlg, 1), Qt::LeftButton);
    });
    // The cancel index 7 lies outside the two captions. It must be taken as no cancel button at
    // all, not as an answer to give back.
    EXPECT_EQ(QivAskWithButtons(QStringLiteral("Spm"), QStringLiteral("Velg"), {QStringLiteral("En"), QStringLiteral("To")}, 7),
              1);
    EXPECT_TRUE(stillOpen);
}

TEST_F(InteractionDialogs, HideableMessageShowsIconTextAndCheckBoxAndHidesWhatWasTicked)
{
    // The process id keeps test programs running at the same time from sharing hidden messages.
    // Ids are reused, so the key is also cleared before the first question.
    const QString key =
        QStringLiteral("\\Software\\QIV\\TestDialogHiddenMessages%1").arg(QCoreApplication::applicationPid());
    QivUserRegistry()->remove(QivRegistryGroup(key));
    QString text, checkCaption;
    bool hasImage = false;
    int labelLeft = 0, formWidth = 0;
    TNextDialog next([&](QDialog* dlg) {
        text = dlg->findChild<QLabel*>(QStringLiteral("Label"))->text();
        labelLeft = dlg->findChild<QLabel*>(QStringLiteral("Label"))->x();
        hasImage = dlg->findChild<QLabel*>(QStringLiteral("Image")) != nullptr;
        formWidth = dlg->width();
        auto* check = dlg->findChild<QCheckBox*>(QStringLiteral("CheckBox"));
        // An ASSERT inside the lambda leaves only the lambda. The helper then closes the dialog
        // and the test goes on to its own checks.
        ASSERT_TRUE(check);
        checkCaption = check->text();
        check->setChecked(true);
        QTest::keyClick(dlg, Qt::Key_Escape); // the cancel button
    });
    // Both questions must carry the same key, as the second is to find what the first one stored.
    // The 3 fills the %d of the text, 0 is the default button and 1 the cancel button.
    auto ask = [&] {
        return QivShowHideableMessage(QStringLiteral("Slett"), mtWarning, QStringLiteral("Slette %d bilder?"), {3},
                                      {QStringLiteral("&Slett"), QStringLiteral("&Avbryt")}, 0, 1, key);
    };
    // The tick counts even though the dialog was answered with its cancel button.
    EXPECT_EQ(ask(), 1);
    EXPECT_EQ(text, QStringLiteral("Slette 3 bilder?"));
    EXPECT_TRUE(hasImage);
    EXPECT_EQ(labelLeft, 60);
    EXPECT_EQ(formWidth, 450);
    EXPECT_EQ(checkCaption, QStringLiteral("&Ikke vis denne meldingen igjen"));
    // Hidden from now on: the default at once, and no dialog.
    TNextDialog none([](QDialog* dlg) { dlg->done(0); });
    // The answer is the default index 0, not the 1 given when the box was ticked: the choice to
    // hide is remembered, the earlier answer is not.
    EXPECT_EQ(ask(), 0);
    EXPECT_FALSE(none.Seen());
    // The setting is stored in the user's registry and would outlive the test program.
    QivUserRegistry()->remove(QivRegistryGroup(key));
}

TEST_F(InteractionDialogs, MessageBoxKeepsTheButtonOrderAndEscapeAnswersTheCancelIndex)
{
    QStringList captions;
    QString title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    TNextDialog next([&](QDialog* dlg) {
        auto* box = qobject_cast<QMessageBox*>(dlg);
        ASSERT_TRUE(box);
        for (int i = 0; i < 3; ++i)
            captions << ButtonOf(box, i)->text();
        title = box->windowTitle();
        icon = box->icon();
        EXPECT_EQ(box->defaultButton(), ButtonOf(box, 0));
        QTest::keyClick(box, Qt::Key_Escape);
    });
    // Cancel comes back as EAbort, not as a value, so the boolean result only has to tell Yes from
    // No.
    EXPECT_THROW(QivAskYesNoCancel(QStringLiteral("Lagre endringene?")), EAbort);
    EXPECT_EQ(captions, (QStringList{QivButton::Yes, QivButton::No, QivButton::Cancel}));
    EXPECT_EQ(title, QApplication::applicationDisplayName());
    EXPECT_EQ(icon, QMessageBox::Question);

    // Button 1 is No, which returns false without an exception.
    TNextDialog next2([](QDialog* dlg) { QTest::mouseClick(ButtonOf(dlg, 1), Qt::LeftButton); });
    EXPECT_FALSE(QivAskYesNoCancel(QStringLiteral("Lagre endringene?")));
}

TEST_F(InteractionDialogs, AMessageStandsAboveAWindowKeptOnTop)
{
    QWidget splash(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    splash.resize(200, 100);
    splash.show();
    bool onTop = false;
    TNextDialog next([&](QDialog* dlg) {
        // The flag is read while the message is open. Without it the message could lie behind the
        // splash window and block the program unseen.
        onTop = dlg->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        dlg->accept();
    });
    QivWarn(QStringLiteral("Databasen svarer ikke."));
    EXPECT_TRUE(next.Seen());
    EXPECT_TRUE(onTop);

    // With the splash hidden the next message must be an ordinary window again. onTop is still
    // true from the first message, so it can turn false only if the second one was shown and
    // lacked the flag.
    splash.hide();
    TNextDialog next2([&](QDialog* dlg) {
        onTop = dlg->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        dlg->accept();
    });
    QivWarn(QStringLiteral("Databasen svarer ikke."));
    EXPECT_FALSE(onTop);
}

TEST_F(InteractionDialogs, ARequestFromAWorkerThreadIsAnsweredOnTheGuiThread)
{
    QThread* shownOn = nullptr;
    TNextDialog next([&](QDialog* dlg) {
        shownOn = QThread::currentThread();
        QTest::mouseClick(ButtonOf(dlg, 1), Qt::LeftButton);
    });
    // -2 is no button index, so a 1 proves that the worker got its answer. Atomic because the
    // worker writes it and the GUI thread reads it.
    std::atomic<int> answer{-2};
    std::unique_ptr<QThread> worker(QThread::create([&answer] {
        answer = QivAskWithButtons(QStringLiteral("Tråd"), QStringLiteral("Fortsette?"),
                                   {QStringLiteral("&Stopp"), QStringLiteral("&Fortsett")}, 1);
    }));
    // The GUI thread has to run an event loop here, since the dialog is shown on it. Waiting for
    // the worker directly would leave both threads waiting for each other.
    QEventLoop loop;
    // Connected before start(), so that a quick worker cannot finish unnoticed. The loop lives in
    // the GUI thread, so quit is queued to it.
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(30000, &loop, &QEventLoop::quit); // a guard only: the test fails if it fires
    worker->start();
    loop.exec();
    // finished is emitted shortly before the thread has really ended; wait() covers the rest.
    ASSERT_TRUE(worker->wait(1000));
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(shownOn, qApp->thread());
}

TEST_F(InteractionDialogs, TextInputHidesAPasswordAndListChoiceAnswersThePosition)
{
    QLineEdit::EchoMode echo = QLineEdit::Normal;
    QString proposed;
    TNextDialog next([&](QDialog* dlg) {
        auto* edit = dlg->findChild<QLineEdit*>();
        ASSERT_TRUE(edit);
        echo = edit->echoMode();
        proposed = edit->text();
        edit->setText(QStringLiteral("hemmelig"));
        dlg->accept();
    });
    // value goes both ways: its text is proposed in the edit, and the accepted text replaces it.
    QString value = QStringLiteral("forslag");
    EXPECT_TRUE(QivInteraction().InputText(QStringLiteral("Passord"), QStringLiteral("Nytt passord:"), value, true));
    EXPECT_EQ(echo, QLineEdit::Password);
    EXPECT_EQ(proposed, QStringLiteral("forslag"));
    EXPECT_EQ(value, QStringLiteral("hemmelig"));

    TNextDialog cancel([](QDialog* dlg) { QTest::keyClick(dlg, Qt::Key_Escape); });
    EXPECT_FALSE(QivInteraction().InputText(QStringLiteral("Navn"), QStringLiteral("Navn:"), value, false));
    // A cancelled input leaves the caller's text as it was.
    EXPECT_EQ(value, QStringLiteral("hemmelig"));

    // Two entries read the same: the position chosen is answered, not the first with that text.
    int shownIndex = -1;
    TNextDialog choose([&](QDialog* dlg) {
        auto* combo = dlg->findChild<QComboBox*>();
        ASSERT_TRUE(combo);
        shownIndex = combo->currentIndex();
        combo->setCurrentIndex(2);
        dlg->accept();
    });
    // Goes in as the position to preselect and comes out as the one chosen. Looking up the text
    // "Arkiv" would have answered 1.
    int index = 0;
    EXPECT_TRUE(QivInteraction().ChooseFromList(QStringLiteral("Velg"), QStringLiteral("Samling:"),
                                                {QStringLiteral("Foto"), QStringLiteral("Arkiv"), QStringLiteral("Arkiv")},
                                                index));
    EXPECT_EQ(shownIndex, 0);
    EXPECT_EQ(index, 2);
}

// A window of its own that is no dialog is modal while it is shown: hiding, closing or freeing
// it ends the wait, and its modality is set back after.
TEST_F(InteractionDialogs, AModalWindowIsWaitedForUntilItIsHiddenClosedOrFreed)
{
    // deleteLater() is used because the window may not be deleted inside a call running on it; the
    // deletion follows from the event loop.
    const std::function<void(QWidget*)> ends[] = {
        [](QWidget* w) { w->hide(); },
        [](QWidget* w) { w->close(); },
        [](QWidget* w) { w->deleteLater(); },
    };
    for (const auto& end : ends) {
        // Becomes null when the third way frees the window, which skips the checks that need it.
        // After the other two the window still exists and is deleted here.
        QPointer<QWidget> window = new QWidget;
        bool modal = false;
        // The zero timer fires only once QivShowModalWindow runs its event loop, so the state is
        // read while the window is being waited for.
        QTimer::singleShot(0, window, [&] {
            modal = window->isVisible() && QApplication::activeModalWidget() == window;
            end(window);
        });
        QivShowModalWindow(window);
        EXPECT_TRUE(modal);
        if (window) {
            EXPECT_FALSE(window->isVisible());
            EXPECT_EQ(window->windowModality(), Qt::NonModal);
            delete window.data();
        }
    }
}
