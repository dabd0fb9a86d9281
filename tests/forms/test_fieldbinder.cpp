// The field binder on a real dataset: each kind of editor shows the current row as the dataset
// steps, takes what the user gives into the row (posted at once into the transaction), is
// read-only with the dataset or without a row, marks required fields, and shows a refused value
// as an error while the row stays as it was.
#include "forms/widgets/QIV_FieldBinder.h"
#include "platform/oracle/OracleDataSet.h"
#include "platform/oracle/OracleSession.h"
#include "support/FakeInteraction.h"
#include "support/KolvaneTestDb.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QScrollBar>
#include <QTextEdit>
#include <QDoubleSpinBox>
#include <QFocusEvent>
#include <QCoreApplication>
#include <QApplication>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// Each test gets its own session, datasets and editors, but the tables are filled once for the
// suite, so a test that commits has to put the row back itself. The session is declared before the
// datasets and so outlives them. Binders are local to the tests and go before the fixture's
// editors they are bound to.
class FieldBinder : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The tables may be left from an earlier run, so they are created only if absent and then
        // emptied. Row 1 has a value in every column and row 2 has nulls except for its title and
        // the flag '0', so one step of the dataset goes from full to empty editors.
        KolvaneTest::AdminExec(QStringLiteral(
            "CREATE TABLE IF NOT EXISTS kolvane.fb_kort (id integer PRIMARY KEY, tittel varchar(50) NOT NULL,"
            "  merknad varchar(200), type_id integer, flagg varchar(1), dato date, antall integer, vekt numeric(8,2),"
            "  rowid bigint GENERATED ALWAYS AS IDENTITY UNIQUE);"
            "CREATE TABLE IF NOT EXISTS kolvane.fb_type (id integer PRIMARY KEY, navn varchar(50));"
            "GRANT SELECT, INSERT, UPDATE, DELETE ON kolvane.fb_kort, kolvane.fb_type TO \"KOLVANE\";"
            "DELETE FROM kolvane.fb_kort; DELETE FROM kolvane.fb_type;"
            "INSERT INTO kolvane.fb_type VALUES (1, 'Brev'), (2, 'Kart');"
            "INSERT INTO kolvane.fb_kort (id, tittel, merknad, type_id, flagg, dato, antall, vekt) VALUES"
            "  (1, 'Første', 'Om kvernhuset', 2, '1', date '1934-05-17', 3, 1.5),"
            "  (2, 'Andre', null, null, '0', null, null, null);"));
    }
    void SetUp() override
    {
        const auto logon = KolvaneTest::MainUser();
        session.SetLogonUsername(logon.user);
        session.SetLogonPassword(logon.password);
        session.SetLogonDatabase(logon.database);
        session.LogOn();
        kort.SetSession(&session);
        // Ordering by id is what lets the tests count on row 1 after Open or First and on row 2
        // after Next.
        kort.SetSQL(QStringLiteral("select k.rowid, k.id, k.tittel, k.merknad, k.type_id, k.flagg, k.dato, k.antall, "
                                   "k.vekt from kolvane.fb_kort k order by k.id"));
        kort.UpdatingTable = QStringLiteral("kolvane.fb_kort");
        // The flag is set on the field at each opening. The tests see it twice: as the qivRequired
        // property of the editor, and when an emptied title is refused.
        kort.AfterOpen = [](TOracleDataSet* ADs) { ADs->FieldByName(QStringLiteral("TITTEL"))->Required = true; };
        typer.SetSession(&session);
        // Sorted by name, 'Brev' comes before 'Kart'. With the empty entry at 0 they stand at
        // indexes 1 and 2 in the combo box.
        typer.SetSQL(QStringLiteral("select id, navn from kolvane.fb_type order by navn"));
        typer.ReadOnly = true;
        // Opened here, before a test binds anything, since the combo box is expected to have its
        // entries while the card dataset is still closed.
        typer.Open();
    }
    void TearDown() override
    {
        kort.Close();
        // Takes back what a test posted and did not commit, so that the shared rows are as before
        // for the next test.
        session.Rollback();
    }
    // The user leaves a line edit after typing.
    static void Type(QLineEdit* AEdit, const QString& AText)
    {
        AEdit->setText(AText);
        // setText clears the modified flag and does not emit editingFinished, so both are done by
        // hand, and the flag after the text.
        AEdit->setModified(true);
        Q_EMIT AEdit->editingFinished();
    }
    // Reads outside the test's own session and so sees only what is committed. The tests use this
    // to tell a posted value from a committed one.
    QString Stored(const QString& ASql) { return KolvaneTest::AdminSelect(ASql); }

    TScopedFakeInteraction user;
    TOracleSession session;
    TOracleDataSet kort, typer;
    QLineEdit tittel, dato, vekt;
    QPlainTextEdit merknad;
    QTextEdit merknad2;
    QComboBox type, flaggListe;
    QCheckBox flagg;
    QDateEdit datoEdit;
    QSpinBox antall;
    QDoubleSpinBox vektEdit;
};

} // namespace

TEST_F(FieldBinder, EveryEditorShowsTheCurrentRow)
{
    TQivFieldBinder binder(&kort);
    binder.Bind(&tittel, QStringLiteral("TITTEL"));
    binder.Bind(&merknad, QStringLiteral("MERKNAD"));
    binder.Bind(&merknad2, QStringLiteral("MERKNAD"));
    binder.Bind(&type, QStringLiteral("TYPE_ID"), &typer, QStringLiteral("ID"), QStringLiteral("NAVN"));
    // Each pair is the text shown and the value stored: a row with '1' shows "Ja".
    binder.Bind(&flaggListe, QStringLiteral("FLAGG"), {{QStringLiteral("Ja"), QStringLiteral("1")}, {QStringLiteral("Nei"), QStringLiteral("0")}});
    binder.Bind(&flagg, QStringLiteral("FLAGG"));
    binder.Bind(&dato, QStringLiteral("DATO"), TQivLineKind::Date);
    binder.Bind(&datoEdit, QStringLiteral("DATO"));
    binder.Bind(&antall, QStringLiteral("ANTALL"));
    binder.Bind(&vektEdit, QStringLiteral("VEKT"));
    QLineEdit id;
    // Set before Bind, so that the binder meets an editor the form has already made read-only.
    // Opening the dataset must not make it editable, as it does with the title.
    id.setReadOnly(true);
    binder.Bind(&id, QStringLiteral("ID"));
    // Before the dataset opens: empty and read-only.
    EXPECT_TRUE(tittel.isReadOnly());
    EXPECT_FALSE(type.isEnabled());
    EXPECT_EQ(type.count(), 3) << "the empty entry and the two types";

    kort.Open();
    EXPECT_EQ(tittel.text(), QStringLiteral("Første"));
    EXPECT_FALSE(tittel.isReadOnly());
    EXPECT_EQ(id.text(), QStringLiteral("1"));
    EXPECT_TRUE(id.isReadOnly()) << "read-only in the form: it only shows";
    EXPECT_EQ(merknad.toPlainText(), QStringLiteral("Om kvernhuset"));
    EXPECT_EQ(merknad2.toPlainText(), QStringLiteral("Om kvernhuset"));
    // The row holds only TYPE_ID 2. The text comes from the lookup dataset, where ID 2 has the
    // NAVN 'Kart'.
    EXPECT_EQ(type.currentText(), QStringLiteral("Kart"));
    EXPECT_EQ(flaggListe.currentText(), QStringLiteral("Ja"));
    EXPECT_TRUE(flagg.isChecked());
    EXPECT_EQ(dato.text(), QStringLiteral("17.05.1934"));
    EXPECT_EQ(datoEdit.date(), QDate(1934, 5, 17));
    EXPECT_EQ(antall.value(), 3);
    EXPECT_DOUBLE_EQ(vektEdit.value(), 1.5);
    EXPECT_TRUE(tittel.property("qivRequired").toBool()) << "required by the model";
    EXPECT_FALSE(merknad.property("qivRequired").toBool());

    // The next row: nulls show empty.
    kort.Next();
    EXPECT_EQ(tittel.text(), QStringLiteral("Andre"));
    EXPECT_TRUE(merknad.toPlainText().isEmpty());
    // Index 0 is the empty entry, which stands for a null TYPE_ID.
    EXPECT_EQ(type.currentIndex(), 0);
    EXPECT_FALSE(flagg.isChecked());
    EXPECT_TRUE(dato.text().isEmpty());
    // A QDateEdit always holds some date, so a null can't be read from date(). What it shows is
    // checked instead, and trimmed, so that a blank counts as empty.
    EXPECT_EQ(datoEdit.text().trimmed(), QString());

    // While the viewer shows another object the editors wait for the end.
    binder.BeginUpdate();
    // The dataset is on row 1 from here, but the editor keeps the text of row 2 until EndUpdate.
    kort.First();
    EXPECT_EQ(tittel.text(), QStringLiteral("Andre"));
    binder.EndUpdate();
    EXPECT_EQ(tittel.text(), QStringLiteral("Første"));
    kort.Next();

    // Read-only with the dataset, and by the viewer's word.
    kort.ReadOnly = true;
    // The binder is told to show again after the dataset's flag is changed, and the editors are
    // checked only after that.
    binder.Show();
    EXPECT_TRUE(tittel.isReadOnly());
    EXPECT_TRUE(merknad.isReadOnly());
    // A check box has no read-only state, so it is disabled instead, as the combo box is before
    // the dataset opens.
    EXPECT_FALSE(flagg.isEnabled());
    EXPECT_TRUE(antall.isReadOnly());
    kort.ReadOnly = false;
    binder.SetReadOnly(true);
    EXPECT_TRUE(tittel.isReadOnly());
    // The dataset's own flag was cleared above without a Show. The title becomes editable again
    // here because neither the dataset nor the viewer now holds it back.
    binder.SetReadOnly(false);
    EXPECT_FALSE(tittel.isReadOnly());
    kort.Close();
    EXPECT_TRUE(tittel.text().isEmpty());
    EXPECT_TRUE(tittel.isReadOnly());
}

// Goes through three stages on row 2: values that are taken and committed, a field emptied to null
// and rolled back, and values that are refused. The refusals are checked against what the first
// stage committed.
TEST_F(FieldBinder, WhatTheUserGivesGoesToTheRowAtOnce)
{
    TQivFieldBinder binder(&kort);
    int written = 0;
    binder.AfterWrite = [&] { ++written; };
    binder.Bind(&tittel, QStringLiteral("TITTEL"));
    binder.Bind(&merknad, QStringLiteral("MERKNAD"));
    binder.Bind(&type, QStringLiteral("TYPE_ID"), &typer, QStringLiteral("ID"), QStringLiteral("NAVN"));
    binder.Bind(&flagg, QStringLiteral("FLAGG"));
    binder.Bind(&dato, QStringLiteral("DATO"), TQivLineKind::Date);
    binder.Bind(&vekt, QStringLiteral("VEKT"), TQivLineKind::Number);
    binder.Bind(&antall, QStringLiteral("ANTALL"));
    kort.Open();
    kort.Next();

    Type(&tittel, QStringLiteral("Andre brev"));
    merknad.setPlainText(QStringLiteral("Skrevet inn"));
    // setPlainText leaves the document unmodified, so it is marked as changed by hand, as typing
    // would have done. The memo is never shown in this test, so the loss of focus is sent as an
    // event.
    merknad.document()->setModified(true);
    QFocusEvent out(QEvent::FocusOut);
    QCoreApplication::sendEvent(&merknad, &out);
    type.setCurrentIndex(1);
    // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the user, so it
    // is emitted here.
    Q_EMIT type.activated(1); // "Brev"
    // Row 2 has '0', so the box is unchecked and the click turns it on: '1' is stored.
    flagg.click();
    Type(&dato, QStringLiteral("1.2.1950"));
    // The decimal comma is read as such: "2,25" is stored as 2.25.
    Type(&vekt, QStringLiteral("2,25"));
    antall.setValue(7);
    // setValue alone does not emit editingFinished, the signal that stands for the user leaving
    // the box.
    Q_EMIT antall.editingFinished();
    // One write for each of the seven bound editors. A write told twice, or an editor that wrote
    // nothing, would change the count.
    EXPECT_EQ(written, 7);
    EXPECT_EQ(kort.State(), dsBrowse) << "each value posted at once";
    EXPECT_TRUE(session.InTransaction());
    EXPECT_EQ(Stored(QStringLiteral("select tittel from kolvane.fb_kort where id = 2")), QStringLiteral("Andre")) << "not committed";
    session.Commit();
    // In SQL a null joined with || makes the whole text null, so one field left unwritten would
    // spoil the entire answer. The date typed as 1.2.1950 comes back as 1950-02-01, day first.
    EXPECT_EQ(Stored(QStringLiteral("select tittel || '|' || merknad || '|' || type_id || '|' || flagg || '|' || "
                                    "to_char(dato, 'YYYY-MM-DD') || '|' || vekt || '|' || antall from kolvane.fb_kort "
                                    "where id = 2")),
              QStringLiteral("Andre brev|Skrevet inn|1|1|1950-02-01|2.25|7"));
    // Emptied, a field is null.
    Type(&dato, QString());
    // An empty text is written as null and not refused, since DATO is not required.
    EXPECT_TRUE(kort.FieldByName(QStringLiteral("DATO"))->IsNull());
    session.Rollback();

    // Refused values: the error is shown, the row stays as it was and is not being edited.
    kort.Refresh();
    kort.Next();
    // The answer is given ahead, because the message comes up inside the call to Type. Each
    // refusal below needs an answer of its own.
    user->AnswerClose();
    Type(&dato, QStringLiteral("31.02.2001"));
    ASSERT_EQ(user->Messages().size(), 1u);
    EXPECT_EQ(user->Messages().at(0).Text, QStringLiteral("Ugyldig dato: 31.02.2001"));
    // The refused text is gone and the row's own date is shown again, in the full form with
    // leading zeros.
    EXPECT_EQ(dato.text(), QStringLiteral("01.02.1950"));
    // Validate refuses a value by throwing, and the user gets a message. It stays set for the
    // steps below, but an empty title does not start with x, so that one is refused for being
    // required.
    binder.Validate = [](const QString& AField, const QVariant& AValue) {
        if (AField == QStringLiteral("TITTEL") && AValue.toString().startsWith(u'x'))
            throw Exception(QStringLiteral("Ikke x"));
    };
    user->AnswerClose();
    Type(&tittel, QStringLiteral("xyz"));
    EXPECT_EQ(tittel.text(), QStringLiteral("Andre brev"));
    user->AnswerClose();
    Type(&tittel, QString()); // required
    EXPECT_EQ(kort.State(), dsBrowse);
    EXPECT_EQ(tittel.text(), QStringLiteral("Andre brev"));
    // One message each for the impossible date, the title refused by Validate and the empty title.
    EXPECT_EQ(user->Messages().size(), 3u);
    // A read-only editor takes nothing.
    binder.SetReadOnly(true);
    Type(&tittel, QStringLiteral("Skal ikke inn"));
    EXPECT_EQ(kort.FieldByName(QStringLiteral("TITTEL"))->AsString(), QStringLiteral("Andre brev"));
    // The commit above changed the shared row 2, so it is put back to what SetUpTestSuite
    // inserted, for the tests that run after this one.
    KolvaneTest::AdminExec(QStringLiteral("UPDATE kolvane.fb_kort SET tittel = 'Andre', merknad = null, type_id = null, "
                                          "flagg = '0', dato = null, antall = null, vekt = null WHERE id = 2"));
}

TEST_F(FieldBinder, WrittenAsTypedTheRowWaitsInEditingForTheSave)
{
    TQivFieldBinder binder(&kort);
    binder.WriteAsTyped = true;
    // With this off, the values gather in the row, which stays in dsEdit until the test calls Post
    // itself.
    binder.PostAtOnce = false;
    // The text the user typed takes the place of %1 in the message.
    binder.InvalidDateText = QStringLiteral("«%1» er ingen dato");
    binder.Bind(&tittel, QStringLiteral("TITTEL"));
    binder.Bind(&merknad, QStringLiteral("MERKNAD"));
    binder.Bind(&dato, QStringLiteral("DATO"), TQivLineKind::Date);
    kort.Open();
    kort.Next();
    // Each key goes to the row at once; what the user types is not written over under his hands.
    const auto typeKey = [](QLineEdit* AEdit, const QString& AText) {
        AEdit->setText(AText);
        Q_EMIT AEdit->textEdited(AText);
    };
    typeKey(&tittel, QStringLiteral("A"));
    EXPECT_EQ(kort.State(), dsEdit) << "the row is in editing from the first key";
    typeKey(&tittel, QStringLiteral("Andre brev "));
    // The editor keeps the space at the end while the row has the text without it. Were the row's
    // value shown again after each key, the space would vanish and the next word could not be
    // typed.
    EXPECT_EQ(tittel.text(), QStringLiteral("Andre brev "));
    EXPECT_EQ(kort.FieldByName(QStringLiteral("TITTEL"))->AsString(), QStringLiteral("Andre brev"));
    // No focus event is needed here: setPlainText emits textChanged, and the value is in the row
    // straight after.
    merknad.setPlainText(QStringLiteral("Skrevet inn"));
    EXPECT_EQ(kort.FieldByName(QStringLiteral("MERKNAD"))->AsString(), QStringLiteral("Skrevet inn"));
    // A date is written once it is whole; one that is no date is refused as the user leaves it.
    typeKey(&dato, QStringLiteral("1.2"));
    typeKey(&dato, QStringLiteral("1.2."));
    // Neither "1.2" nor "1.2." is a whole date, so the field is still null, and no message has
    // come while the user is typing.
    EXPECT_TRUE(kort.FieldByName(QStringLiteral("DATO"))->IsNull());
    EXPECT_EQ(dato.text(), QStringLiteral("1.2."));
    typeKey(&dato, QStringLiteral("1.2.1950"));
    Q_EMIT dato.editingFinished();
    EXPECT_EQ(kort.FieldByName(QStringLiteral("DATO"))->Value().toDate(), QDate(1950, 2, 1));
    EXPECT_TRUE(user->Messages().isEmpty());
    // Typing the impossible date brings no message yet. It comes with editingFinished, so the
    // answer can be given between the two.
    typeKey(&dato, QStringLiteral("31.02.2001"));
    user->AnswerClose();
    Q_EMIT dato.editingFinished();
    ASSERT_EQ(user->Messages().size(), 1u);
    EXPECT_EQ(user->Messages().at(0).Text, QStringLiteral("«31.02.2001» er ingen dato"));
    EXPECT_EQ(dato.text(), QStringLiteral("01.02.1950")) << "the field shown again";
    // Refusing the date does not cancel the editing: the title and the memo written before are
    // still waiting, and the Post below stores them.
    EXPECT_EQ(kort.State(), dsEdit);
    kort.Post();
    session.Commit();
    EXPECT_EQ(Stored(QStringLiteral("select tittel || '|' || merknad || '|' || to_char(dato, 'YYYY-MM-DD') from "
                                    "kolvane.fb_kort where id = 2")),
              QStringLiteral("Andre brev|Skrevet inn|1950-02-01"));
    KolvaneTest::AdminExec(QStringLiteral("UPDATE kolvane.fb_kort SET tittel = 'Andre', merknad = null, dato = null WHERE id = 2"));
}

// A plain memo given the text of each row in turn is as a memo given the same texts by its own
// setter: the same text, drawn the same, nothing to undo, the cursor and the view at the start,
// one change told; and what the user then types goes to the row.
TEST_F(FieldBinder, AMemoShowingRowAfterRowIsAsItsOwnSetterLeavesIt)
{
    // Has no line break, so the memo must wrap it. Even the doubled text further down is 2 × 828 +
    // 1 = 1657 characters, well within varchar(4000).
    const QString longText = QStringLiteral("Gårdstun med våningshus og låve sett fra sør, folk ved steingjerdet. ").repeated(12);
    // The order matters as much as the texts, since each is shown over the one before: text to
    // null, long to short, long to null. No two neighbours are equal, so every step is a real
    // change.
    const QStringList texts = {
        QStringLiteral("Om kvernhuset"),
        QString(),
        QStringLiteral("Første avsnitt\nandre avsnitt\n\ntredje etter en tom linje"),
        QStringLiteral("Linjer skilt\r\nslik et annet program skriver dem\r\n"),
        QStringLiteral("  Mellomrom foran og bak, og\ttabulator  "),
        longText,
        QStringLiteral("Kort igjen etter en lang tekst"),
        longText + QStringLiteral("\n") + longText,
        QString(),
    };
    QString values;
    for (int i = 0; i < texts.size(); ++i)
        values += QStringLiteral("%1(%2, %3)")
                      .arg(i ? QStringLiteral(", ") : QString())
                      .arg(i + 1)
                      .arg(texts[i].isNull() ? QStringLiteral("null")
                                             : u'\'' + QString(texts[i]).replace(u'\'', QStringLiteral("''")) + u'\'');
    KolvaneTest::AdminExec(QStringLiteral("CREATE TABLE IF NOT EXISTS kolvane.fb_memo (id integer PRIMARY KEY, tekst "
                                          "varchar(4000), rowid bigint GENERATED ALWAYS AS IDENTITY UNIQUE);"
                                          "GRANT SELECT, UPDATE ON kolvane.fb_memo TO \"KOLVANE\";"
                                          "DELETE FROM kolvane.fb_memo; INSERT INTO kolvane.fb_memo (id, tekst) VALUES ") +
                           values);
    TOracleDataSet memoer;
    memoer.SetSession(&session);
    memoer.SetSQL(QStringLiteral("select m.rowid, m.id, m.tekst from kolvane.fb_memo m order by m.id"));
    memoer.UpdatingTable = QStringLiteral("kolvane.fb_memo");
    // The twin is not bound. It gets each text by setPlainText and is the measure for the bound
    // memo.
    QPlainTextEdit memo, twin;
    for (QPlainTextEdit* m : {&memo, &twin}) {
        // Both have the same size and are shown, since the wrapping, the scroll range and the
        // drawn picture depend on it.
        m->resize(260, 90);
        m->show();
    }
    TQivFieldBinder binder(&memoer);
    binder.Bind(&memo, QStringLiteral("TEKST"));
    int changes = 0;
    QObject::connect(&memo, &QPlainTextEdit::textChanged, [&changes] { ++changes; });
    memoer.Open();
    bool longShown = false;
    for (int i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(i);
        if (i > 0) {
            // The user has scrolled to the end of the memo and marked a word before the step.
            for (QPlainTextEdit* m : {&memo, &twin}) {
                // Done to both memos, so that a cursor, selection or scroll position left over
                // from the row before would show up in the checks below.
                m->moveCursor(QTextCursor::End);
                m->moveCursor(QTextCursor::PreviousWord, QTextCursor::KeepAnchor);
            }
            changes = 0;
            memoer.Next();
            // The condition as a whole chooses between 0 and 1: no change is told when the text
            // stays the same, and null counts the same as empty. With this list 1 is expected at
            // each step.
            EXPECT_EQ(changes, texts[i] == texts[i - 1] || (texts[i].isEmpty() && texts[i - 1].isEmpty()) ? 0 : 1);
        }
        twin.setPlainText(texts[i]);
        twin.document()->setModified(false);
        EXPECT_EQ(memo.toPlainText(), twin.toPlainText());
        EXPECT_EQ(memo.document()->blockCount(), twin.document()->blockCount());
        EXPECT_FALSE(memo.document()->isUndoAvailable());
        EXPECT_FALSE(memo.document()->isModified());
        EXPECT_EQ(memo.textCursor().position(), 0);
        EXPECT_FALSE(memo.textCursor().hasSelection());
        EXPECT_EQ(memo.verticalScrollBar()->value(), twin.verticalScrollBar()->value());
        EXPECT_EQ(memo.verticalScrollBar()->maximum(), twin.verticalScrollBar()->maximum());
        // Compares the pixels, and so catches differences in layout or scrolling that the checks
        // of text and cursor would miss.
        EXPECT_TRUE(memo.grab().toImage() == twin.grab().toImage()) << "drawn as its own setter draws it";
        longShown = longShown || twin.verticalScrollBar()->maximum() > 0;
    }
    // Guards the scroll bar checks: had every text fitted in the memo, they would only have
    // compared zeros.
    EXPECT_TRUE(longShown) << "a text longer than the memo was shown";

    // Typed into after the rows were shown: undo takes the typing back, not the row's text; what
    // is typed goes to the row as the user leaves the memo.
    memoer.First();
    memo.moveCursor(QTextCursor::End);
    memo.insertPlainText(QStringLiteral(" ved bekken"));
    memo.undo();
    EXPECT_EQ(memo.toPlainText(), QStringLiteral("Om kvernhuset"));
    // The first undo removed the typed words. This one must find nothing left to undo, or it would
    // empty the memo.
    memo.undo();
    EXPECT_EQ(memo.toPlainText(), QStringLiteral("Om kvernhuset")) << "the row's own text is not undone";
    memo.moveCursor(QTextCursor::End);
    memo.insertPlainText(QStringLiteral(" ved bekken"));
    QFocusEvent out(QEvent::FocusOut);
    QCoreApplication::sendEvent(&memo, &out);
    // This dataset is local to the test, but it posts in the fixture's session, so TearDown rolls
    // the change back.
    EXPECT_EQ(memoer.FieldByName(QStringLiteral("TEKST"))->AsString(), QStringLiteral("Om kvernhuset ved bekken"));
    memoer.Close();
}

// Typed into with the keyboard, a memo of either kind has its text in the row from the first key
// (so that what is pending says so while the user types), posted as he leaves it when the form
// posts at once; Tab leaves it for the next field and never goes into the text.
TEST_F(FieldBinder, AMemoIsInTheRowFromTheFirstKeyAndTabMovesOn)
{
    struct Case {
        bool Plain;
        bool PostAtOnce;
    };
    // Each kind of memo is run with and without posting at once. The widgets and the binder are
    // new in each pass, while the dataset and the session are the fixture's and have to be left
    // clean at the end of it.
    for (const Case c : {Case{true, true}, Case{true, false}, Case{false, true}, Case{false, false}}) {
        SCOPED_TRACE(std::string(c.Plain ? "QPlainTextEdit" : "QTextEdit") + (c.PostAtOnce ? ", posted at once" : ", posted at the save"));
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        QWidget* memo = c.Plain ? static_cast<QWidget*>(new QPlainTextEdit(&window)) : new QTextEdit(&window);
        // Made after the memo, which puts it next in Qt's tab order. Tab is expected to lead here.
        auto* next = new QLineEdit(&window);
        layout->addWidget(memo);
        layout->addWidget(next);
        TQivFieldBinder binder(&kort);
        binder.PostAtOnce = c.PostAtOnce;
        if (c.Plain)
            binder.Bind(static_cast<QPlainTextEdit*>(memo), QStringLiteral("MERKNAD"));
        else
            binder.Bind(static_cast<QTextEdit*>(memo), QStringLiteral("MERKNAD"));
        binder.Bind(next, QStringLiteral("TITTEL"));
        kort.Open();
        window.show();
        window.activateWindow();
        // Without an active window there is no focus widget, and the checks of focus below would
        // mean nothing, so the test stops here if the window does not get active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        memo->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), memo);
        // Ctrl+End only moves the cursor, so the space that follows is the first key to change the
        // text and must by itself put the row in dsEdit.
        QTest::keyClick(memo, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(memo, Qt::Key_Space);
        EXPECT_EQ(kort.State(), dsEdit) << "pending from the first key";
        QTest::keyClicks(memo, QStringLiteral("ved bekken"));
        EXPECT_EQ(kort.FieldByName(QStringLiteral("MERKNAD"))->AsString(), QStringLiteral("Om kvernhuset ved bekken"));
        // A Qt text edit takes Tab as a character unless told otherwise, and the test does not
        // tell it, so the move to the next field comes from the binding.
        QTest::keyClick(memo, Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), next) << "Tab went on";
        EXPECT_EQ(kort.FieldByName(QStringLiteral("MERKNAD"))->AsString(), QStringLiteral("Om kvernhuset ved bekken"))
            << "no tab in the text";
        if (c.PostAtOnce) {
            EXPECT_EQ(kort.State(), dsBrowse) << "posted as he left it";
            EXPECT_TRUE(session.InTransaction());
        } else {
            EXPECT_EQ(kort.State(), dsEdit) << "waits in the row for the save";
            // Posted by hand, so that in both cases the value is in the transaction when the
            // stored text is checked.
            kort.Post();
        }
        EXPECT_EQ(Stored(QStringLiteral("select merknad from kolvane.fb_kort where id = 1")), QStringLiteral("Om kvernhuset"))
            << "not committed";
        EXPECT_TRUE(user->Messages().isEmpty());
        kort.Close();
        // TearDown runs once for the whole test, so each pass undoes its own change. The next one
        // needs "Om kvernhuset" in row 1 again.
        session.Rollback();
    }
}
