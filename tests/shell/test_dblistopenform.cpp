// The window of the list-open dialog: it shows the dialog's path, directories, lists and list
// types, follows the changes of its items, and passes the user's choice back to the dialog.
#include "ListTestSupport.h"

#include "shell/widgets/QIV_DBListOpenForm.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

namespace {

class DBListOpenForm : public ListsClientTest {
protected:
    void SetUp() override
    {
        ListsClientTest::SetUp();
        TQivDBListOpenDialog::SetRememberedDirId(0);
        dialog = QIVFdmMain->QivDBListOpenDialog;
        dialog->SetActive(true);
        ASSERT_TRUE(dialog->Active());
    }
    static QStringList Rows(const QTreeWidget* AView)
    {
        QStringList names;
        for (int i = 0; i < AView->topLevelItemCount(); ++i)
            names << AView->topLevelItem(i)->text(0);
        return names;
    }
    TQivDBListOpenDialog* dialog = nullptr;
};

TEST_F(DBListOpenForm, PicksAListByItsName)
{
    TQivDBListOpenDialog::SetRememberedDirId(DirId(QStringLiteral("Utstilling «Bygdeliv»")));
    // the user selects a row, types the name of another list of the directory and presses "Opne"
    user->AnswerForm<TQivDBListOpenRequest>([](TQivDBListOpenRequest& r) {
        TQivDBListOpenForm form(r.Dialog);
        QTreeWidget* view = form.Content;
        EXPECT_EQ(form.Path->currentText(), QStringLiteral("Utstilling «Bygdeliv»"));
        view->setCurrentItem(view->topLevelItem(0));
        EXPECT_EQ(form.ListName->text(), view->topLevelItem(0)->text(0));
        form.ListName->setText(QStringLiteral("Seterliv"));
        form.OkBtn->click();
        return form.result() == QDialog::Accepted;
    });
    ASSERT_TRUE(dialog->Execute());
    ASSERT_TRUE(dialog->List());
    EXPECT_EQ(dialog->List()->GetName(), QStringLiteral("Seterliv"));

    // a name no list of the directory has: "Ukjend liste", and the window stays
    user->AnswerForm<TQivDBListOpenRequest>([](TQivDBListOpenRequest& r) {
        TQivDBListOpenForm form(r.Dialog);
        form.Content->setCurrentItem(form.Content->topLevelItem(0));
        form.ListName->setText(QStringLiteral("Finst ikkje"));
        form.OkBtn->click();
        EXPECT_NE(form.result(), QDialog::Accepted);
        return false;
    });
    user->AnswerButton(QivButton::OK);
    EXPECT_FALSE(dialog->Execute());
    EXPECT_TRUE(messages().contains(QivUnknownListText));
}

TEST_F(DBListOpenForm, ShowsTheDirectoryAndFollowsTheDialog)
{
    TQivDBListOpenDialog::SetRememberedDirId(Home(QStringLiteral("KOLVANE")));
    user->AnswerForm<TQivDBListOpenRequest>([](TQivDBListOpenRequest& r) {
        TQivDBListOpenForm form(r.Dialog);
        form.DetailBtn->click();
        form.show();
        form.resize(520, 360);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
        if (!qEnvironmentVariableIsEmpty("KOLVANE_TEST_PICTURES"))
            form.grab().save(qEnvironmentVariable("KOLVANE_TEST_PICTURES") + QStringLiteral("/listeopning.png"));
        EXPECT_FALSE(form.Content->isHeaderHidden());
        EXPECT_EQ(form.windowTitle(), QStringLiteral("Åpne liste"));
        EXPECT_EQ(form.ListType->count(), r.Dialog->ListTypes().size());
        EXPECT_EQ(form.ListType->currentText(), QStringLiteral("Alle lister"));
        // the rows are the dialog's items, with their columns
        QStringList shown;
        for (int i = 0; i < r.Dialog->Content()->ChildCount(); ++i)
            shown << r.Dialog->Content()->Child(i)->Text(0);
        EXPECT_EQ(Rows(form.Content), shown);
        for (int i = 0; i < form.Content->topLevelItemCount(); ++i) {
            TQivDBViewItem* item = form.ItemOf(form.Content->topLevelItem(i));
            EXPECT_EQ(form.Content->topLevelItem(i)->text(2), item->Text(2));
        }
        // a rename of a list shows in its row
        for (int i = 0; i < form.Content->topLevelItemCount(); ++i)
            if (TQivDBViewItem* item = form.ItemOf(form.Content->topLevelItem(i)); item->Keeper()) {
                const QivRef<IQivDBListInternal> internal = item->Keeper()->ListInternalInterface();
                internal->SetInitializing(true);
                internal->SetName(QStringLiteral("Nytt namn"));
                internal->SetInitializing(false);
                EXPECT_EQ(form.Content->topLevelItem(i)->text(0), QStringLiteral("Nytt namn"));
                break;
            }
        // a double click on a directory opens it: the path and the rows follow
        for (int i = 0; i < form.Content->topLevelItemCount(); ++i)
            if (TQivDBViewItem* item = form.ItemOf(form.Content->topLevelItem(i)); item->Directory()) {
                const QString name = item->Text(0);
                form.Content->setCurrentItem(form.Content->topLevelItem(i));
                Q_EMIT form.Content->itemDoubleClicked(form.Content->topLevelItem(i), 0);
                EXPECT_EQ(form.Path->currentText(), name);
                EXPECT_EQ(form.Path->count(), r.Dialog->Path().size());
                break;
            }
        QStringList after;
        for (int i = 0; i < r.Dialog->Content()->ChildCount(); ++i)
            after << r.Dialog->Content()->Child(i)->Text(0);
        EXPECT_EQ(Rows(form.Content), after);
        // up one level
        form.UpBtn->click();
        EXPECT_EQ(form.Path->count(), r.Dialog->Path().size());
        form.hide();
        return false;
    });
    EXPECT_FALSE(dialog->Execute());
}

} // namespace
