// The progress dialog: its layout, and the input it takes only when the polling loop touches it.
#include "shell/QIV_ProgressDialog.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

TEST(ProgressDialog, ButtonLayoutFollowsItsCaption)
{
    TQivProgressDialog d;
    QDialog* form = d.DialogForm();
    EXPECT_EQ(d.Width(), 400);
    EXPECT_FALSE(d.Visible());
    EXPECT_TRUE(d.CancelEnabled());
    EXPECT_EQ(d.CancelCaption(), QStringLiteral("&Cancel"));
    EXPECT_EQ(d.Button()->width(), 75);
    EXPECT_EQ(d.Button()->x(), (form->width() - 75) / 2);
    EXPECT_EQ(form->height(), d.Button()->geometry().bottom() + 1 + 20);
    EXPECT_EQ(d.Label()->geometry(), QRect(10, 10, 380, d.Label()->height()));
    EXPECT_EQ(d.ProgressBar()->y(), d.Label()->geometry().bottom() + 1 + 10);

    d.SetCancelCaption(QStringLiteral("Avbryt nedlastinga av programfila no"));
    const int width = d.Button()->width();
    EXPECT_GT(width, 75);
    EXPECT_EQ(d.Button()->x(), (form->width() - width) / 2);

    d.SetCancelEnabled(false);
    EXPECT_FALSE(d.CancelEnabled());
    EXPECT_EQ(form->height(), d.ProgressBar()->geometry().bottom() + 1 + 20);

    d.SetMax(1000);
    d.SetPosition(10);
    d.SetStep(25);
    d.StepIt();
    d.StepBy(5);
    EXPECT_EQ(d.Position(), 40);
    d.SetPosition(5000);
    EXPECT_EQ(d.Position(), 1000);
}

// Escape waiting for the dialog cancels when the loop next touches a property; while the cancel
// button is hidden nothing is taken at all. While it is shown no other window takes input.
TEST(ProgressDialog, CancelIsSeenWhenThePollingLoopTouchesIt)
{
    TQivProgressDialog d;
    int cancels = 0;
    d.OnCancel = [&](TQivProgressDialog* ASender) {
        EXPECT_EQ(ASender, &d);
        ++cancels;
    };
    d.SetCaption(QStringLiteral("Oppgraderer [kolvane]"));
    d.SetMessage(QStringLiteral("Oppgraderer programfil (0 kb av 100 kb er lagret)"));
    d.SetVisible(true);
    EXPECT_EQ(QApplication::activeModalWidget(), d.DialogForm());

    QCoreApplication::postEvent(d.DialogForm(), new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    EXPECT_EQ(cancels, 0);
    d.Position();
    EXPECT_EQ(cancels, 1);

    // A press on the button that is let go outside it does not cancel.
    QTest::mousePress(d.Button(), Qt::LeftButton);
    QTest::mouseRelease(d.Button(), Qt::LeftButton, {}, QPoint(-5, -5));
    d.Position();
    EXPECT_EQ(cancels, 1);
    QTest::mouseClick(d.Button(), Qt::LeftButton);
    d.Position();
    EXPECT_EQ(cancels, 2);

    d.SetCancelEnabled(false);
    QCoreApplication::postEvent(d.DialogForm(), new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    d.Position();
    d.SetMessage(QStringLiteral("mer"));
    EXPECT_EQ(cancels, 2);
    d.SetVisible(false);
    EXPECT_FALSE(d.Visible());
    QCoreApplication::processEvents();
}

} // namespace
