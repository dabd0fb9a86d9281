// The registration dialogs over the real server: files picked and paired, the counters, a batch
// whose list cannot be edited while it runs, registered lines leaving the list, a failing file
// that stops the batch or, with "Fortsett ved feil", does not, the messages at the end, and a
// second run over what remains.
#include "MediaTestSupport.h"
#include "media/widgets/F_BildeInnlegging.h"
#include "media/widgets/F_DokumentInnlegging.h"
#include "support/FakeInteraction.h"
#include "support/TimeLimits.h"

#include <QCheckBox>
#include <QFile>
#include <QImage>
#include <QLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <gtest/gtest.h>

namespace {

QStringList Lines(const QPlainTextEdit* AMemo)
{
    QStringList lines;
    for (const QString& line : AMemo->toPlainText().split(QLatin1Char('\n')))
        if (!line.trimmed().isEmpty())
            lines << line;
    return lines;
}

class InnleggingDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        services = MediaTest::Services();
    }
    QString Write(const QString& AName, const QByteArray& ABytes) { return files.Write(AName, ABytes); }
    QString Tiff(const QString& AName) { return files.Tiff(AName); }
    // Presses the button and waits for the batch to end.
    static void RunBatch(TfrmMediaInnlegging& ADialog)
    {
        ADialog.btnLeggInn->click();
        EXPECT_TRUE(KolvaneTest::WaitUntil([&] { return !ADialog.Busy(); }));
    }
    QStringList Texts() const
    {
        QStringList texts;
        for (const TQivMessageRequest& m : user->Messages())
            texts << m.Text;
        return texts;
    }

    QivRef<TQIVDOADBServices> services;
    MediaTest::LocalFiles files{"D"};
    const QTemporaryDir& dir = files.dir;
    const QString& prefix = files.prefix;
    TScopedFakeInteraction user;
};

TEST_F(InnleggingDialog, PhotographsStopAtAFailureThenGoOnPastIt)
{
    TfrmBildeInnlegging dialog(nullptr, services);
    dialog.Open(101, 0, QString(), 0);
    const QString a = Tiff(QStringLiteral("a.tif")), araw = Write(QStringLiteral("a.CR2"), "raw"),
                  b = Write(QStringLiteral("b.tif"), "ikke et bilde"), c = Tiff(QStringLiteral("c.tif")),
                  x = Write(QStringLiteral("x.txt"), "tekst");
    user->AnswerForm<TQivVelgFilerRequest>([&](TQivVelgFilerRequest& r) {
        EXPECT_TRUE(r.Filter.startsWith(QStringLiteral("Bilder (")));
        EXPECT_TRUE(r.Filter.section(QStringLiteral(";;"), 0, 0).contains(QStringLiteral("*.cr2")))
            << "the raw files show beside the pictures";
        r.Files = QStringList{c, x, araw, b, a};
        return true;
    });
    dialog.btnVelg->click();
    EXPECT_EQ(Lines(dialog.memFilenames), (QStringList{a, araw, b, c})) << "the pairs in order, the unknown left out";
    EXPECT_EQ(dialog.edtMedRaw->text(), QStringLiteral("1"));
    EXPECT_EQ(dialog.edtUtenRaw->text(), QStringLiteral("2"));
    EXPECT_EQ(dialog.edtRawUtenBilder->text(), QStringLiteral("0"));
    EXPECT_EQ(dialog.edtUkjente->text(), QStringLiteral("1"));
    EXPECT_EQ(dialog.lblAntall->text(), QStringLiteral("4"));

    // without going on: the bad file is told at once and the batch ends there
    user->AnswerIndex(0); // the bad file
    user->AnswerIndex(0); // the summary
    user->AnswerIndex(0); // the problems
    dialog.btnLeggInn->click();
    EXPECT_TRUE(dialog.memFilenames->isReadOnly()) << "the list is closed while the batch runs";
    EXPECT_FALSE(dialog.pcOppsett->isEnabled()) << "and so is the set-up the batch has read";
    EXPECT_EQ(dialog.btnAvbryt->text(), QStringLiteral("Stopp"));
    EXPECT_TRUE(KolvaneTest::WaitUntil([&] { return !dialog.Busy(); }));
    EXPECT_FALSE(dialog.memFilenames->isReadOnly());
    EXPECT_EQ(Lines(dialog.memLastetOpp), (QStringList{a, araw}));
    EXPECT_EQ(Lines(dialog.memFilenames), (QStringList{b, c}));
    EXPECT_EQ(dialog.edtLastetOpp->text(), QStringLiteral("2"));
    EXPECT_EQ(dialog.edtProblematiske->text(), QStringLiteral("1"));
    const QStringList texts = Texts();
    ASSERT_EQ(texts.size(), 3);
    EXPECT_TRUE(texts[0].startsWith(QStringLiteral("Klarte ikke laste opp filen: ") + b));
    EXPECT_TRUE(texts[1].startsWith(QStringLiteral("Antall nye kort opprettet: 1")));
    EXPECT_TRUE(texts[2].startsWith(QStringLiteral("Problemer med å laste opp 1 bilde(r).")));
    EXPECT_EQ(dialog.result(), QDialog::Rejected) << "the dialog stays open";

    // going on: the bad file is listed among the errors, the rest is registered
    user->Clear();
    dialog.cbFortsettVedFeil->setChecked(true);
    user->AnswerIndex(0);
    user->AnswerIndex(0);
    RunBatch(dialog);
    EXPECT_EQ(Lines(dialog.memLastetOpp), (QStringList{c}));
    EXPECT_EQ(Lines(dialog.memFilenames), (QStringList{b}));
    EXPECT_TRUE(dialog.memFeilmeldinger->toPlainText().contains(QStringLiteral("Ukjent/ikke støttet bildeformat på filen: ") + b));
    EXPECT_EQ(Texts().size(), 2);

    // once nothing fails the dialog closes with OK
    user->Clear();
    dialog.memFilenames->clear();
    user->AnswerIndex(0);
    dialog.btnLeggInn->click();
    EXPECT_EQ(Texts(), (QStringList{TQivMediaInnlegging::IngenFilerTekst()}));
}

// File names typed into the list count as chosen as they are typed: the count stands beside its
// label, and the counters of the pairing follow without the list being rewritten under the user.
TEST_F(InnleggingDialog, FileNamesTypedIntoTheListAreCounted)
{
    TfrmBildeInnlegging dialog(nullptr, services);
    dialog.Open(101, 0, QString(), 0);
    const QStringList typed{dir.filePath(QStringLiteral("a.tif")), dir.filePath(QStringLiteral("a.CR2")),
                            dir.filePath(QStringLiteral("b.jpg"))};
    for (int i = 0; i < typed.size(); ++i) {
        if (i > 0)
            QTest::keyClick(dialog.memFilenames, Qt::Key_Return);
        QTest::keyClicks(dialog.memFilenames, typed[i]);
    }
    EXPECT_EQ(Lines(dialog.memFilenames), typed) << "what is typed stays as it is typed";
    EXPECT_EQ(dialog.lblAntall->text(), QStringLiteral("3"));
    EXPECT_EQ(dialog.edtMedRaw->text(), QStringLiteral("1"));
    EXPECT_EQ(dialog.edtUtenRaw->text(), QStringLiteral("1"));
    EXPECT_EQ(dialog.edtRawUtenBilder->text(), QStringLiteral("0"));

    // the raw file's line taken away again
    QTextCursor cursor = dialog.memFilenames->textCursor();
    cursor.movePosition(QTextCursor::Start);
    cursor.movePosition(QTextCursor::Down);
    cursor.select(QTextCursor::LineUnderCursor);
    dialog.memFilenames->setTextCursor(cursor);
    QTest::keyClick(dialog.memFilenames, Qt::Key_Delete);
    EXPECT_EQ(dialog.lblAntall->text(), QStringLiteral("2"));
    EXPECT_EQ(dialog.edtMedRaw->text(), QStringLiteral("0"));
    EXPECT_EQ(dialog.edtUtenRaw->text(), QStringLiteral("2"));

    // the count has its label right before it
    auto* label = dialog.findChild<QLabel*>(QStringLiteral("lblAntallValgte"));
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), QStringLiteral("Antall valgte"));
    QLayout* row = dialog.lblAntall->parentWidget()->layout();
    ASSERT_TRUE(row);
    EXPECT_EQ(row->indexOf(label) + 1, row->indexOf(dialog.lblAntall));
}

// "Stopp" while the batch runs: the files done are listed as registered and the rest stay in the
// list, and the user is told so; the dialog stays open for a second run.
TEST_F(InnleggingDialog, StopLeavesTheRestListed)
{
    TfrmBildeInnlegging dialog(nullptr, services);
    dialog.Open(101, 0, QString(), 0);
    QStringList files;
    for (int i = 0; i < 40; ++i)
        files << Tiff(QStringLiteral("s%1.tif").arg(i, 2, 10, QLatin1Char('0')));
    dialog.SetFilnavn(files);
    user->AnswerIndex(0);
    dialog.btnLeggInn->click();
    EXPECT_TRUE(KolvaneTest::WaitUntil([&] { return !Lines(dialog.memLastetOpp).isEmpty() || !dialog.Busy(); }));
    dialog.btnAvbryt->click(); // "Stopp"
    EXPECT_TRUE(KolvaneTest::WaitUntil([&] { return !dialog.Busy(); }));
    const QStringList done = Lines(dialog.memLastetOpp), left = Lines(dialog.memFilenames);
    EXPECT_EQ(done + left, files);
    EXPECT_FALSE(left.isEmpty());
    ASSERT_EQ(Texts().size(), 1);
    EXPECT_TRUE(Texts()[0].startsWith(QStringLiteral("Opplastingen ble stoppet. %1 fotografi(er) er lastet opp").arg(done.size())));
    EXPECT_TRUE(dialog.edtStatus->text().startsWith(QStringLiteral("Stoppet: ")));
    EXPECT_EQ(KolvaneTest::AdminSelect(QStringLiteral("select count(*) from qiv_felles.media_fil where opprinnelig_filnavn like '%1%'")
                                           .arg(prefix))
                  .toInt(),
              done.size())
        << "every file listed as done is committed, and no other";
    EXPECT_TRUE(dialog.isVisible() || dialog.result() != QDialog::Accepted);
}

TEST_F(InnleggingDialog, DocumentsAreRegisteredAndTheDialogCloses)
{
    TfrmDokumentInnlegging dialog(nullptr, services);
    dialog.Open(112, 0, QString(), 0);
    const QString p = Write(QStringLiteral("brev.pdf"), "%PDF-1.4\n%%EOF\n");
    dialog.SetFilnavn({p});
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Dokumentinnlegging"));
    EXPECT_EQ(dialog.btnLeggInn->text(), QStringLiteral("Legg inn dokumenter!"));
    // the digital tab without its set-up; no analog tab, no set-up files
    ASSERT_EQ(dialog.pcOppsett->count(), 1);
    EXPECT_EQ(dialog.pcOppsett->tabText(0), QStringLiteral("Digital original"));
    EXPECT_FALSE(dialog.txtSamling->isVisibleTo(&dialog));
    user->AnswerIndex(0);
    RunBatch(dialog);
    EXPECT_EQ(Texts(), (QStringList{QStringLiteral("Antall nye kort opprettet: 1\r\nAntall bilder lastet inn på allerede "
                                                   "eksisterende kort: 0")}));
    EXPECT_EQ(Lines(dialog.memLastetOpp), (QStringList{p}));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

} // namespace
