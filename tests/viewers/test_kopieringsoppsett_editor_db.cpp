// The copy set-up editor: marks from a set-up, saving on the editor's own session while the card's
// session keeps its open transaction, the question when leaving changed marks, and new set-ups.
#include "forms/FormsTestSupport.h"
#include "support/KolvaneTestDb.h"

#include "platform/oracle/OracleDataSet.h"
#include "viewers/widgets/F_KopieringsOppsett.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTreeWidget>

namespace {

class CopySetUpEditorTest : public FormsTest {
protected:
    static bool Message(const QString& AText, const std::function<void()>& AStep)
    {
        try {
            AStep();
        } catch (const Exception& e) {
            return e.Message().contains(AText);
        }
        return false;
    }
    QString Stored(int AId) const
    {
        return KolvaneTest::AdminSelect(
            QStringLiteral("SELECT kopi_oppsett_innhold FROM qiv_metadata.kopi_oppsett__oppsett WHERE kopi_oppsett_id = %1").arg(AId));
    }
};

} // namespace

TEST_F(CopySetUpEditorTest, SavesOnItsOwnSessionAndKeepsTheCardsTransactionOpen)
{
    // The card's session holds an edit not yet saved.
    QivRef<IQivDBServices> card = NewServices();
    card->ExecSQL(QStringLiteral("UPDATE foto_solgran.fotoark SET tittel = 'Ulagret' WHERE fotoark_id = 5"));

    TfrmKopiOppsett editor(nullptr, 1, Controller(), card, 1);
    EXPECT_EQ(editor.windowTitle(), QStringLiteral("Kopieringsoppsett"));
    EXPECT_NE(BackendPid(editor.DBServices()), BackendPid(card));
    // The marks of set-up 1.
    ASSERT_NE(editor.Node(QStringLiteral("FOTOARK.FILMNR")), nullptr);
    EXPECT_TRUE(editor.IsNodeIncluded(editor.Node(QStringLiteral("FOTOARK.FILMNR"))));
    EXPECT_FALSE(editor.IsNodeIncluded(editor.Node(QStringLiteral("FOTOARK.EMNEORD"))));
    EXPECT_FALSE(editor.IsNodeIncluded(editor.Node(QStringLiteral("FOTOARK_STED.STED_ID"))));

    editor.SetNodeIncluded(editor.Node(QStringLiteral("FOTOARK.FILMNR")), false);
    editor.SetNodeIncluded(editor.Node(QStringLiteral("FOTOARK_STED.STED_ID")), true);
    EXPECT_TRUE(editor.IncludeInfoModified());
    editor.LagreOppsett();
    const QString saved = QStringLiteral("<oppsett>\r\n   <tabell navn=\"FOTOARK\" skjema=\"FOTO_SOLGRAN\">\r\n"
                                         "      <felt navn=\"DATERING_DATO\"/>\r\n      <felt navn=\"DATERING\"/>\r\n"
                                         "      <felt navn=\"FOTOGRAF_ID\"/>\r\n   </tabell>\r\n"
                                         "   <tabell navn=\"FOTOARK_STED\" skjema=\"FOTO_SOLGRAN\">\r\n"
                                         "      <felt navn=\"STED_ID\"/>\r\n   </tabell>\r\n</oppsett>\r\n");
    EXPECT_EQ(Stored(1).replace(u'\n', QStringLiteral("\r\n")).replace(QStringLiteral("\r\r\n"), QStringLiteral("\r\n")), saved);
    EXPECT_EQ(editor.Memo()->toPlainText().remove(u'\r'), QString(saved).remove(u'\r'));
    // Saving again writes the same text.
    editor.LagreOppsett();
    EXPECT_EQ(Stored(1).remove(u'\r'), QString(saved).remove(u'\r'));

    // The card's edit is still its own, not committed by the editor.
    EXPECT_NE(KolvaneTest::AdminSelect(QStringLiteral("SELECT tittel FROM foto_solgran.fotoark WHERE fotoark_id = 5")),
              QStringLiteral("Ulagret"));
    EXPECT_EQ(card->SelectString(QStringLiteral("SELECT tittel FROM foto_solgran.fotoark WHERE fotoark_id = 5"), QString()),
              QStringLiteral("Ulagret"));
    card->Rollback();
}

TEST_F(CopySetUpEditorTest, LeavingChangedMarksAsksAsClosingDoes)
{
    TfrmKopiOppsett editor(nullptr, 1, Controller(), Controller()->DBServices(), 2);
    const QString before2 = Stored(2);
    ASSERT_GE(editor.Dataset()->RecordCount(), 2);
    const int other = editor.Grid()->currentIndex().row() == 0 ? 1 : 0;
    editor.SetNodeIncluded(editor.Node(QStringLiteral("FOTOARK.EMNEORD")), true);

    // Cancel: the user stays on the set-up with the marks.
    user->AcceptEverything(false);
    user->AnswerButton(QivButton::Cancel);
    EXPECT_FALSE(editor.GaTilRad(other));
    EXPECT_TRUE(editor.IncludeInfoModified());
    // No: the marks go, nothing is saved.
    user->AnswerButton(QivButton::No);
    EXPECT_TRUE(editor.GaTilRad(other));
    EXPECT_FALSE(editor.IncludeInfoModified());
    EXPECT_EQ(Stored(2), before2);
    // Yes on closing: saved.
    editor.SetNodeIncluded(editor.Node(QStringLiteral("FOTOARK.RUTE")), true);
    user->AnswerButton(QivButton::Yes);
    editor.reject();
    EXPECT_TRUE(Stored(1).contains(QStringLiteral("<felt navn=\"RUTE\"/>")));
    const QStringList asked = messages();
    EXPECT_EQ(asked.count(QStringLiteral("Lagre endringer foretatt på oppsettet?")), 3) << asked.join(u'|').toStdString();

    // A table node unticked, answered No, leaves its fields ticked.
    TfrmKopiOppsett again(nullptr, 1, Controller(), Controller()->DBServices(), 1);
    QTreeWidgetItem* table = again.Node(QStringLiteral("FOTO_SOLGRAN.FOTOARK"));
    ASSERT_NE(table, nullptr);
    user->AnswerButton(QivButton::Yes);
    again.SetNodeIncluded(table, true);
    EXPECT_TRUE(again.IsNodeIncluded(again.Node(QStringLiteral("FOTOARK.EMNEORD"))));
    user->AnswerButton(QivButton::No);
    again.SetNodeIncluded(table, false);
    EXPECT_TRUE(again.IsNodeIncluded(again.Node(QStringLiteral("FOTOARK.EMNEORD"))));
    user->AcceptEverything();
}

TEST_F(CopySetUpEditorTest, NewSetUpsAreSavedAtOnce)
{
    TfrmKopiOppsett editor(nullptr, 2, Controller(), Controller()->DBServices(), 0);
    EXPECT_EQ(editor.Tree()->topLevelItemCount(), editor.Tree()->topLevelItemCount());
    // The flat type: fields only, no table nodes.
    for (int i = 0; i < editor.Tree()->topLevelItemCount(); ++i)
        EXPECT_EQ(editor.Tree()->topLevelItem(i)->childCount(), 0);
    user->AnswerText(QStringLiteral("Mitt oppsett"));
    editor.NyttOppsett();
    const QString id = KolvaneTest::AdminSelect(
        QStringLiteral("SELECT kopi_oppsett_id FROM qiv_metadata.kopi_oppsett__oppsett WHERE navn = 'Mitt oppsett' AND type_id = 2"));
    ASSERT_FALSE(id.isEmpty());
    editor.SetNodeIncluded(editor.Node(QStringLiteral("FOTOARK_FOLKEGRUPPE.FOLKEGRUPPE_ID")), true);
    editor.LagreOppsett();
    EXPECT_TRUE(Stored(id.toInt()).contains(QStringLiteral("<tabell navn=\"FOTOARK_FOLKEGRUPPE\" skjema=\"FOTO_SOLGRAN\">")));
    // The name and description are saved as they are typed.
    editor.NavnEdit()->setText(QStringLiteral("Mitt eget oppsett"));
    editor.BeskrivelseEdit()->setText(QStringLiteral("Bare folkegrupper"));
    editor.LagreNavnOgBeskrivelse();
    EXPECT_EQ(KolvaneTest::AdminSelect(QStringLiteral("SELECT navn || '/' || beskrivelse FROM qiv_metadata.kopi_oppsett__oppsett "
                                                      "WHERE kopi_oppsett_id = ") + id),
              QStringLiteral("Mitt eget oppsett/Bare folkegrupper"));
    editor.NavnEdit()->clear();
    EXPECT_THROW(editor.LagreNavnOgBeskrivelse(), Exception);
    EXPECT_EQ(editor.NavnEdit()->text(), QStringLiteral("Mitt eget oppsett"));
    // No ticked field: only the two lines.
    editor.SetNodeIncluded(editor.Node(QStringLiteral("FOTOARK_FOLKEGRUPPE.FOLKEGRUPPE_ID")), false);
    editor.LagreOppsett();
    EXPECT_EQ(Stored(id.toInt()).remove(u'\r'), QStringLiteral("<oppsett>\n</oppsett>\n"));
}

// The chooser of a viewer: the set-ups of the type by name, the one chosen kept across the editor
// when it is still there, and nothing read without a choice.
TEST_F(CopySetUpEditorTest, ChooserFollowsTheSetUpsOfItsType)
{
    QComboBox box;
    QivRef<IQivDBServices> card = NewServices();
    EXPECT_TRUE(Message(QStringLiteral("Ukjent kopi-oppsettstype: Finnes ikke"), [&] {
        TQivKopieringsoppsett_Combobox none(QStringLiteral("Finnes ikke"), &box, card, Controller());
    }));
    KolvaneTest::AdminExec(QStringLiteral("INSERT INTO qiv_metadata.kopi_oppsett__type (type_id, navn, vis_utflatet) "
                                          "VALUES (3, 'Tom type', '0') ON CONFLICT DO NOTHING"));
    {
        auto empty = std::make_shared<TQivKopieringsoppsett_Combobox>(QStringLiteral("tom type"), &box, card, Controller());
        EXPECT_EQ(box.count(), 1);
        EXPECT_EQ(box.itemText(0), QStringLiteral("..blank.."));
        EXPECT_FALSE(empty->HasSelectedOppsett());
        empty->ReadFromDatasets();
    }

    auto chooser = std::make_shared<TQivKopieringsoppsett_Combobox>(QStringLiteral("Fotokort"), &box, card, Controller());
    EXPECT_EQ(box.currentIndex(), 0) << "the blank item";
    EXPECT_FALSE(chooser->HasSelectedOppsett());
    const int sted = box.findText(QStringLiteral("Samme sted"));
    ASSERT_GT(sted, 0);
    box.setCurrentIndex(sted);
    EXPECT_TRUE(chooser->HasSelectedOppsett());
    EXPECT_EQ(chooser->GetSelectedOppsettID(), 2);

    // The editor opens on the chosen set-up; after it the same set-up is chosen again.
    user->AnswerForm<TQivDialogRequest<TfrmKopiOppsett>>([](TQivDialogRequest<TfrmKopiOppsett>& r) {
        EXPECT_EQ(r.Dialog->NavnEdit()->text(), QStringLiteral("Samme sted"));
        return false;
    });
    chooser->EditOppsett();
    EXPECT_EQ(box.currentText(), QStringLiteral("Samme sted"));
    // Deleted in the editor: nothing is chosen.
    user->AnswerForm<TQivDialogRequest<TfrmKopiOppsett>>([this](TQivDialogRequest<TfrmKopiOppsett>& r) {
        user->AnswerButton(QivButton::Yes);
        r.Dialog->SlettOppsett();
        return false;
    });
    chooser->EditOppsett();
    EXPECT_EQ(box.currentIndex(), -1);
    EXPECT_EQ(box.findText(QStringLiteral("Samme sted")), -1);
    EXPECT_FALSE(chooser->HasSelectedOppsett());
}
