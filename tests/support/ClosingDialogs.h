#pragma once
// A dialog closed as a user closes it, with the focus in one of its fields, while the edit
// actions follow the focus from a frame with windows inside, as the main window's do. The dialog
// is destroyed at once after it closed, as its caller does when the modal wait returns: the
// window system has not yet moved the activation away, and the focus goes with the field that
// held it while the dialog is being destroyed.
#include "basis/widgets/Qiv_Actions.h"
#include "support/TimeLimits.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextEdit>
#include <gtest/gtest.h>

#include <memory>

namespace KolvaneTest {

// A frame with a window inside and the six edit actions, as the main window keeps them.
class TEditActionsFrame {
public:
    TEditActionsFrame()
    {
        auto* area = new QMdiArea(&Window);
        Window.setCentralWidget(area);
        area->addSubWindow(new QLineEdit)->show();
        for (QAction* action : {static_cast<QAction*>(new TQivActionCopy(&Window)), static_cast<QAction*>(new TQivActionCut(&Window)),
                                static_cast<QAction*>(new TQivActionPaste(&Window)),
                                static_cast<QAction*>(new TQivActionSelectAll(&Window)),
                                static_cast<QAction*>(new TQivActionUndo(&Window)), static_cast<QAction*>(new TQivActionRedo(&Window))})
            Window.addAction(action);
        Window.resize(600, 400);
        Window.show();
    }
    QMainWindow Window;
};

// The fields of a dialog a user can put the focus in, in the order of the dialog's children.
inline QList<QWidget*> FocusableFields(QWidget* ADialog)
{
    QList<QWidget*> fields;
    for (QWidget* w : ADialog->findChildren<QWidget*>()) {
        const bool field = qobject_cast<QLineEdit*>(w) || qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QComboBox*>(w) ||
                           qobject_cast<QTextEdit*>(w) || qobject_cast<QPlainTextEdit*>(w) ||
                           qobject_cast<QAbstractItemView*>(w);
        // A spin box's or a combo box's own line edit is the box's.
        const bool inner = qobject_cast<QLineEdit*>(w) && (qobject_cast<QAbstractSpinBox*>(w->parentWidget()) ||
                                                           qobject_cast<QComboBox*>(w->parentWidget()));
        if (field && !inner && w->isVisibleTo(ADialog) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus))
            fields << w;
    }
    return fields;
}

// Shows the dialog over the frame, puts the focus in its field AField (counted as
// FocusableFields lists them, the last when there are fewer), closes it with AClose (a click as
// the keyboard gives it, which leaves the focus where it is) or, without one, with Escape, and
// destroys it before any event runs. Answers the name of the field that had the focus.
inline QString CloseWithFocusInAField(std::unique_ptr<QDialog> ADialog, QAbstractButton* AClose = nullptr, int AField = 0)
{
    TEditActionsFrame frame;
    ADialog->show();
    ADialog->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(ADialog.get()));
    const QList<QWidget*> fields = FocusableFields(ADialog.get());
    if (fields.isEmpty()) {
        ADD_FAILURE() << "no field to put the focus in: " << ADialog->objectName().toStdString();
        return QString();
    }
    QWidget* field = fields.value(qMin(AField, int(fields.size()) - 1));
    const QString name = field->objectName().isEmpty() ? QString::fromLatin1(field->metaObject()->className()) : field->objectName();
    field->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(WaitUntil([&] { return field->hasFocus(); })) << name.toStdString();
    // The actions have followed the focus into the dialog.
    QCoreApplication::processEvents();
    if (AClose)
        AClose->click();
    else
        QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_TRUE(ADialog->isHidden()) << name.toStdString();
    // The window system's word that the dialog is no longer active comes later than the caller's
    // delete (as under X11, where it comes through the window manager).
    QApplication::setActiveWindow(ADialog.get());
    ADialog.reset();
    // The actions follow the focus to where it went, once the event loop comes round.
    bool cameRound = false;
    QMetaObject::invokeMethod(&frame.Window, [&] { cameRound = true; }, Qt::QueuedConnection);
    EXPECT_TRUE(WaitUntil([&] { return cameRound; }));
    return name;
}

} // namespace KolvaneTest
