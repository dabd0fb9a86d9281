// The small viewer of document cards as the user sees it: docked with a browser for the
// document card table, it shows a card and its stamp picture, saves and refreshes the file
// name, asks before leaving edits, opens the registration of documents, and opens the card's
// document in the web document service with the file name encoded.
#include "forms/FormsTestSupport.h"

#include "media/widgets/F_DokumentInnlegging.h"
#include "media/widgets/Fra_MiniBilde.h"
#include "shell/QIVF_DMain.h"
#include "shell/QIVF_UViewerDefinitions.h"
#include "shell/widgets/QIVP_StaticLinkMiniDokumentKort.h"
#include "support/FakeInteraction.h"
#include "support/KolvaneTestDb.h"
#include "viewers/widgets/QIVV_MiniDokumentKort.h"

#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QLineEdit>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

// Catches the addresses the program hands to the desktop.
class TAddressCatcher : public QObject {
    Q_OBJECT
public:
    // Takes over one URL scheme for the whole process while the object lives, so a test needing
    // another scheme names it here.
    explicit TAddressCatcher(const QString& AScheme = QStringLiteral("https")) : fScheme(AScheme)
    {
        // Qt finds the handler by its name, so Open must stay a slot taking one QUrl; renaming it
        // alone would still compile, but no address would arrive.
        QDesktopServices::setUrlHandler(fScheme, this, "Open");
    }
    // Gives the scheme back while the receiver still exists.
    ~TAddressCatcher() override { QDesktopServices::unsetUrlHandler(fScheme); }
    const QString fScheme;
    // Kept in the order of opening, since the tests look addresses up by index.
    QList<QUrl> Opened;
public slots:
    void Open(const QUrl& AUrl) { Opened << AUrl; }
};

// Docks a real viewer the way the program does, through the registered packages, and gives it a
// recording browser with its own session. Tests drive the widget through Kort and check the
// outcome in the database through Stored.
class MiniDokumentKortWidgets : public FormsTest {
protected:
    void SetUp() override
    {
        FormsTest::SetUp();
        // The package must be linked and registered before CreateViewer, which otherwise would
        // have no mini viewer to find.
        QivStaticLinkMiniDokumentKort();
        QivRegisterLinkedPackages();
        Viewer = QIVFdmMain->CreateViewer(QIVFdmMain, QIVFdmMain->MetaController(), 112, QString());
        ASSERT_TRUE(Viewer);
        Frame = Viewer->GetControl();
        Viewer->SetBrowser(std::make_shared<TRecordingBrowser>(NewServices()));
        Frame->resize(700, 360);
        Frame->show();
        // The cast gives null for another kind of widget. A fatal failure in SetUp skips the test
        // body but not TearDown, which therefore can't count on a viewer being there.
        Kort = qobject_cast<TQIVV_MiniDokumentKort*>(Viewer->GetControl());
        ASSERT_TRUE(Kort) << "the document card table docks the mini viewer";
    }
    // Takes things down in reverse: browser off, viewer released, widget deleted, and only then
    // the package unlinked, as the widget's code belongs to it.
    void TearDown() override
    {
        if (Viewer)
            Viewer->SetBrowser(nullptr);
        Viewer.reset();
        // Frame is a QPointer, so it is null if the widget has already been deleted, and deleting
        // null does nothing.
        delete Frame.data();
        Flush();
        QivStaticUnlinkMiniDokumentKort();
        FormsTest::TearDown();
    }
    // A null file name comes back as "-", which keeps it apart from a card that isn't found. ACard
    // goes into the SQL as it stands, so pass digits only.
    static QString Stored(const QString& ACard)
    {
        return KolvaneTest::AdminSelect(
            QStringLiteral("select coalesce(filnavn, '-') from foto_solgran.dokumentkort where dokumentkort_id = ") + ACard);
    }
    // QLineEdit sends textEdited only for the user's own typing, not for setText, so it is emitted
    // by hand, after the text is in place.
    void Type(const QString& AText)
    {
        Kort->edtFilnavn->setText(AText);
        emit Kort->edtFilnavn->textEdited(AText);
    }
    QivRef<IQIVObjectViewer> Viewer;
    QPointer<QWidget> Frame;
    // The same widget as Frame but a plain pointer, so it dangles once TearDown has deleted the
    // frame.
    TQIVV_MiniDokumentKort* Kort = nullptr;
};

} // namespace

TEST_F(MiniDokumentKortWidgets, ACardIsShownSavedRefreshedAndAsksBeforeItIsLeft)
{
    TScopedFakeInteraction user;
    Viewer->ViewObject(QStringLiteral("3"), nullptr);
    EXPECT_EQ(Kort->edtDokumentkortID->text(), QStringLiteral("3"));
    EXPECT_EQ(Kort->edtFilnavn->text(), QStringLiteral("SM_D00003.pdf"));
    EXPECT_TRUE(Kort->MiniBildeFrame()->ViserPlassholder()) << "a card without a media group unit";
    EXPECT_TRUE(Kort->acOppfrisk->isEnabled());
    EXPECT_FALSE(Kort->acLagre->isEnabled());

    Type(QStringLiteral("Brev 1921.pdf"));
    EXPECT_TRUE(Kort->acLagre->isEnabled());
    Kort->acLagre->trigger();
    EXPECT_EQ(Stored(QStringLiteral("3")), QStringLiteral("Brev 1921.pdf"));
    EXPECT_FALSE(Kort->acLagre->isEnabled());

    // "Oppfrisk" with an edit: No throws it away and shows the stored name
    Type(QStringLiteral("forkastes.pdf"));
    // The answer is set before the trigger because the question is asked, and answered, inside it.
    user->AnswerButton(QivButton::No);
    Kort->acOppfrisk->trigger();
    EXPECT_EQ(Kort->edtFilnavn->text(), QStringLiteral("Brev 1921.pdf"));
    EXPECT_FALSE(Kort->acLagre->isEnabled());

    // leaving for another card: Yes saves first
    Type(QStringLiteral("lagres.pdf"));
    // The question comes before card 4 is loaded, so the typed name must land on card 3 and leave
    // card 4 with its own.
    user->AnswerButton(QivButton::Yes);
    Viewer->ViewObject(QStringLiteral("4"), nullptr);
    EXPECT_EQ(Stored(QStringLiteral("3")), QStringLiteral("lagres.pdf"));
    EXPECT_EQ(Kort->edtFilnavn->text(), QStringLiteral("SM_D00004.pdf"));
    // One question from the refresh and one from leaving. The plain save and the first showing of
    // a card asked nothing.
    ASSERT_EQ(user->Messages().size(), 2);
    EXPECT_EQ(user->Messages().at(1).Text, QivMiniDokumentKortText_Lagre);
    if (const QByteArray dir = qgetenv("KOLVANE_SCREENSHOT_DIR"); !dir.isEmpty())
        Frame->grab().save(QDir(QString::fromLocal8Bit(dir)).filePath(QStringLiteral("minidokumentkort.png")));

    // closing the window: Cancel is the silent abort out of the viewer, No discards
    Type(QStringLiteral("avbrytes.pdf"));
    user->AnswerButton(QivButton::Cancel);
    TCloseAction action = caFree;
    // The exception is what keeps the window open. The edit survives it, so the next closing asks
    // again and can be answered No.
    EXPECT_THROW(Kort->ParentWindowClosing(action), EAbort);
    user->AnswerButton(QivButton::No);
    Kort->ParentWindowClosing(action);
    EXPECT_EQ(Stored(QStringLiteral("4")), QStringLiteral("SM_D00004.pdf"));
    EXPECT_FALSE(Kort->acLagre->isEnabled());
}

TEST_F(MiniDokumentKortWidgets, TheDocumentOpensOnTheWebByUnitOrByItsEncodedFileName)
{
    TScopedFakeInteraction user;
    TAddressCatcher catcher;
    // A case without else gives null, so card 5 gets a file name and no unit, card 6 unit 4711 and
    // no file name, and card 7 neither.
    KolvaneTest::AdminExec(QStringLiteral(
        "update foto_solgran.dokumentkort set filnavn = case dokumentkort_id when 5 then 'Brev & svar #2 fra Bjørn.pdf' end,"
        " mediagruppe_enhets_id = case dokumentkort_id when 6 then 4711 end where dokumentkort_id in (5, 6, 7)"));
    Viewer->ViewObject(QStringLiteral("5"), nullptr);
    Kort->btnVisPaaWeb->click();
    Viewer->ViewObject(QStringLiteral("6"), nullptr);
    Kort->btnVisPaaWeb->click();
    ASSERT_EQ(catcher.Opened.size(), 2);
    // Left bare, the & would start a new parameter and the # a fragment, cutting the name to "Brev
    // ". The ø is encoded as its two UTF-8 bytes, C3 and B8.
    EXPECT_EQ(catcher.Opened.at(0).toEncoded(),
              QByteArray("https://bilder.kolvane.no/felles/bilder/web_hent_pdf.php?filename=Brev%20%26%20svar%20%232%20fra%20Bj%C3%B8rn.pdf"));
    EXPECT_EQ(catcher.Opened.at(0).query(QUrl::FullyDecoded), QStringLiteral("filename=Brev & svar #2 fra Bjørn.pdf"));
    EXPECT_EQ(catcher.Opened.at(1).toEncoded(), QByteArray("https://bilder.kolvane.no/felles/bilder/web_hent_pdf.php?id=4711"));

    // neither unit nor file name, and no card at all: refused with their messages
    Viewer->ViewObject(QStringLiteral("7"), nullptr);
    // Called directly rather than by a click, so that the exception reaches the test without
    // passing through Qt's signal handling.
    try {
        Kort->VisPaaWeb();
        ADD_FAILURE() << "shown without a unit or file name";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QivMiniDokumentKortText_IngentingAVise);
    }
    // An empty id means no card: the field is emptied and the actions that need a card are
    // switched off. VisPaaWeb must still refuse by itself when called past the disabled button.
    Viewer->ViewObject(QString(), nullptr);
    EXPECT_TRUE(Kort->edtDokumentkortID->text().isEmpty());
    EXPECT_FALSE(Kort->btnVisPaaWeb->isEnabled());
    EXPECT_FALSE(Kort->acOppfrisk->isEnabled());
    try {
        Kort->VisPaaWeb();
        ADD_FAILURE() << "shown without a card";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QivMiniDokumentKortText_IngenKort);
    }
    // Still the two from the clicks, so both refusals came before an address was handed out.
    EXPECT_EQ(catcher.Opened.size(), 2);
}

TEST_F(MiniDokumentKortWidgets, NewCardsGoThroughTheDocumentRegistration)
{
    TScopedFakeInteraction user;
    bool dokumenter = false;
    // The request is typed on the general media dialog, so only the dynamic_cast tells that the
    // document variant was opened. If no dialog is asked for, the flag stays false and the test
    // fails.
    user->AnswerForm<TQivDialogRequest<TfrmMediaInnlegging>>([&](TQivDialogRequest<TfrmMediaInnlegging>& r) {
        dokumenter = dynamic_cast<TfrmDokumentInnlegging*>(r.Dialog) != nullptr;
        return false;
    });
    ASSERT_TRUE(Kort->acNyeDokumentKort->isEnabled());
    Kort->acNyeDokumentKort->trigger();
    EXPECT_TRUE(dokumenter) << "the registration of documents";
}

#include "test_minidokumentkort_widgets.moc"

TEST_F(MiniDokumentKortWidgets, ADoubleClickOnTheStampOpensTheDocumentInTheDesktopsProgram)
{
    TScopedFakeInteraction user;
    // Catching the file scheme also keeps the test from starting a real program on the desktop.
    TAddressCatcher desktop(QStringLiteral("file"));
    // min gives one row even when no card matches, with a null that the check below catches as an
    // empty string.
    const QString kort = KolvaneTest::AdminSelect(QStringLiteral(
        "select min(d.dokumentkort_id) from foto_solgran.dokumentkort d join qiv_felles.mediagruppe_enhet e"
        " using (mediagruppe_enhets_id) where e.fremvisnings_mediafil_id is not null"));
    ASSERT_FALSE(kort.isEmpty());
    Viewer->ViewObject(kort, nullptr);
    // The double click goes to the thumbnail label itself, so the path from mouse event to opened
    // file is tested too.
    QTest::mouseDClick(Kort->MiniBildeFrame()->imgThumbnail, Qt::LeftButton);
    ASSERT_EQ(desktop.Opened.size(), 1) << user->MessageTexts().join(QLatin1Char('|')).toStdString();
    const QString fil = desktop.Opened.at(0).toLocalFile();
    EXPECT_TRUE(fil.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive)) << fil.toStdString();
    // The file must still exist after the address was handed over, and its first bytes show the
    // content to be a PDF whatever its name says.
    QFile pdf(fil);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.read(5).startsWith("%PDF")) << "the stored document, not a picture window";
    EXPECT_TRUE(user->Messages().isEmpty());
}
