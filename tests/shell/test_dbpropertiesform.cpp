// The property form of the list directories, offscreen: it changes name, group and mode, and
// refuses a bad change.
#include "ListTestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace {

// Drives the property form of a list directory through its widgets, from the request that
// EditProperties raises to the row that Seen reads back. The answer handler queues a step and
// shows the form; the step finds fields by object name, edits them and presses a button, and the
// form's result goes back to EditProperties. One pass saves a change, the next has an empty name
// refused.
class ExplorerDB : public ListsClientTest {};

TEST_F(ExplorerDB, ThePropertyFormChangesAndRefuses)
{
    TQivDBSelectionDirectoryObject* dir = Dir(QStringLiteral("Gjenstandar"));
    const auto edit = [](const std::function<void(QDialog*)>& AStep) {
        return [AStep](TQivDBPropertiesRequest& r) {
            // The step is queued before ShowForm because it has to run while the form is open: it
            // is the step that closes the form, so one placed after the call would come too late.
            QTimer::singleShot(0, [AStep] {
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (auto* form = qobject_cast<QDialog*>(w); form && form->objectName() == QStringLiteral("frmQivDBProperties"))
                        AStep(form);
            });
            return r.ShowForm();
        };
    };
    user->AnswerForm<TQivDBPropertiesRequest>(edit([](QDialog* form) {
        if (!qEnvironmentVariableIsEmpty("KOLVANE_TEST_PICTURES"))
            form->grab().save(qEnvironmentVariable("KOLVANE_TEST_PICTURES") + QStringLiteral("/eigenskapar.png"));
        form->findChild<QLineEdit*>(QStringLiteral("EditName"))->setText(QStringLiteral("Gjenstandar 2025"));
        auto* group = form->findChild<QComboBox*>(QStringLiteral("BoxGroup"));
        group->setCurrentIndex(group->findText(QStringLiteral("Alle tilsette")));
        form->findChild<QComboBox*>(QStringLiteral("BoxMode"))->setCurrentIndex(1);
        form->findChild<QPushButton*>(QStringLiteral("ButtonOK"))->click();
    }));
    dir->EditProperties();
    EXPECT_EQ(Seen(QStringLiteral("select namn || '|' || gruppe_id || '|' || modus from lister__katalog where katalog_id = :id"),
                   dir->DirectoryId()),
              QStringList{QStringLiteral("Gjenstandar 2025|1|1")});
    // an empty name: a warning, the form stays, and cancelling writes nothing
    user->AnswerForm<TQivDBPropertiesRequest>(edit([](QDialog* form) {
        form->findChild<QLineEdit*>(QStringLiteral("EditName"))->setText(QString());
        // The mode is changed along with the empty name, so that the mode 1 read at the end shows
        // that no part of the refused change was written.
        form->findChild<QComboBox*>(QStringLiteral("BoxMode"))->setCurrentIndex(2);
        form->findChild<QPushButton*>(QStringLiteral("ButtonOK"))->click();
        EXPECT_TRUE(form->isVisible());
        // The refused OK leaves the form open, so Cancel has to end it before EditProperties can
        // return.
        form->findChild<QPushButton*>(QStringLiteral("ButtonCancel"))->click();
    }));
    dir->EditProperties();
    EXPECT_TRUE(messages().contains(QStringLiteral("Navnet kan ikke være tomt")));
    EXPECT_EQ(Seen(QStringLiteral("select namn || '|' || modus from lister__katalog where katalog_id = :id"), dir->DirectoryId()),
              QStringList{QStringLiteral("Gjenstandar 2025|1")});
}

} // namespace
