// The photo list on the photo card viewer's "Fotoliste" page, on the real server: a search's cards
// loaded as rows, a row typed into and stored with the card, a card removed, the list saved as a
// workbook and read back in with changes through the import window.
#include "forms/FormsTestSupport.h"

#include "basis/widgets/QIV_TaskWindow.h"
#include "forms/widgets/D_L1ExpressGridExport.h"
#include "forms/widgets/F_Sokeskjema.h"
#include "forms/widgets/QIV_MetaData_ExpressInspector.h"
#include "forms/widgets/QIV_VerticalGrid.h"
#include "meta/QIV_MetaData.h"
#include "meta/QIV_QuerySystem_Imp.h"
#include "forms/widgets/Qiv_StandardBrowseImplementation.h"
#include "forms/widgets/QIV_ExpressGrid.h"
#include "media/widgets/F_BildeInnlegging.h"
#include "platform/oracle/OracleDataSet.h"
#include "shell/QIVF_DMain.h"
#include "shell/QIV_DBList.h"
#include "shell/QIVF_UViewerDefinitions.h"
#include "shell/widgets/QIVP_StaticLinkQIVFellesMediagrupper.h"
#include "shell/widgets/U_FotoStaticViewers.h"
#include "support/FakeInteraction.h"
#include "support/KolvaneTestDb.h"
#include "support/TimeLimits.h"
#include "support/XlsxWorkbooks.h"
#include "viewers/widgets/F_QIVFelles_FotoListeImport.h"
#include "viewers/widgets/QIVFrame_Fotokort1_Fotoliste.h"
#include "viewers/widgets/QIVV_FotoKort1.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// The photo card search as the viewer sees it: its result is the cards the statement selects.
class TListeBrowser : public TInterfacedObject, public IQIVObjectViewerBrowser_SearchForm {
public:
    explicit TListeBrowser(QivRef<IQivDBServices> AServices) : Services(std::move(AServices)) {}
    bool GotoNextObject(bool) override { return false; }
    bool GotoPreviousObject(bool) override { return false; }
    void BrowseObjects(const QStringList&) override {}
    QivRef<IQivDBServices> GetDBServices() override { return Services; }
    TOracleSQL GetResultIDsSQL() override { return TOracleSQL::Own(ResultatSQL); }
    QivRef<IQivDBServices> Services;
    QString ResultatSQL = QStringLiteral("select fotoark_id from fotoark where fotoark_id <= 12");
};

class Fotoliste : public FormsTest {
protected:
    void SetUp() override
    {
        FormsTest::SetUp();
        QivStaticLinkFotoViewers();
        QivRegisterLinkedPackages();
        Services = NewServices();
        Supports<IQivOracleDBServices>(Services)->SetCurrentSchema(QStringLiteral("FOTO_SOLGRAN"));
        Viewer = QIVFdmMain->CreateViewer(QIVFdmMain, QIVFdmMain->MetaController(), 101, QString());
        ASSERT_TRUE(Viewer);
        Frame = Viewer->GetControl();
        Browser = std::make_shared<TListeBrowser>(Services);
        Viewer->SetBrowser(Browser);
        Frame->resize(1200, 800);
        Frame->show();
        Kort = qobject_cast<TQIVVFotoark1*>(Viewer->GetControl());
        ASSERT_TRUE(Kort);
        Liste = Kort->fFotolisteFrame;
        ASSERT_TRUE(Liste);
    }
    void TearDown() override
    {
        Viewer.reset();
        delete Frame.data();
        Flush();
        QivStaticUnlinkFotoViewers();
        QivStaticUnlinkQIVFellesMediagrupper();
        FormsTest::TearDown();
    }
    static QString Admin(const QString& ASQL) { return KolvaneTest::AdminSelect(ASQL); }
    TQivGrid* Grid() const { return Liste->grdFotoliste; }
    QModelIndex Celle(int ARad, const QString& AFelt) const { return Grid()->Model()->index(ARad, Liste->Kolonne(AFelt)); }
    int KortPaaRad(int ARad) const { return Celle(ARad, QStringLiteral("FOTOARK_ID")).data(QivGridRole::Value).toInt(); }
    // "Lagre til Excel" as the user saves the list, into AFil, waited for until it is written.
    void LagreTilExcel(TScopedFakeInteraction& AUser, const QString& AFil)
    {
        AUser->AnswerForm<TQivSaveFileRequest>([AFil](TQivSaveFileRequest& r) {
            r.FileName = AFil;
            return true;
        });
        Liste->LagreTilExcel();
        ASSERT_TRUE(KolvaneTest::WaitUntil([&] { return QFile::exists(AFil); }));
    }

    QivRef<IQivDBServices> Services;
    QivRef<IQIVObjectViewer> Viewer;
    std::shared_ptr<TListeBrowser> Browser;
    QPointer<QWidget> Frame;
    TQIVVFotoark1* Kort = nullptr;
    TframeFotoliste* Liste = nullptr;
};

} // namespace

TEST_F(Fotoliste, LoadsTheSearchTypesIntoARowAndDeletesACard)
{
    KolvaneTest::AdminExec(QStringLiteral("UPDATE foto_solgran.fotoark SET filnavn = 'liste_' || lpad((20 - fotoark_id)::text, 2, '0') "
                                          "|| '.tif' WHERE fotoark_id <= 12"));
    TScopedFakeInteraction user;
    Liste->LastInn();
    EXPECT_EQ(Liste->txtAntallRader->text(), QStringLiteral("12"));
    ASSERT_EQ(Grid()->Model()->rowCount(), 12);
    EXPECT_FALSE(Grid()->IsGridMode());
    // Sorted by file name: card 12 has the first name, and the viewer shows it.
    EXPECT_EQ(KortPaaRad(0), 12);
    EXPECT_EQ(Kort->GjeldendeFotoArkID(), 12);
    EXPECT_TRUE(Grid()->View()->isColumnHidden(0));

    // Typed into: the motif of the second row, stored when the grid leaves the row.
    const int kort = KortPaaRad(1);
    Grid()->View()->setCurrentIndex(Celle(1, QStringLiteral("MOTIVBESKRIVELSE")));
    EXPECT_TRUE(KolvaneTest::WaitUntil([&] { return Kort->GjeldendeFotoArkID() == kort; }));
    ASSERT_TRUE(Grid()->Model()->setData(Celle(1, QStringLiteral("MOTIVBESKRIVELSE")), QStringLiteral("Skrevet i lista"), Qt::EditRole));
    EXPECT_EQ(Celle(1, QStringLiteral("MOTIVBESKRIVELSE")).data().toString(), QStringLiteral("Skrevet i lista"));
    EXPECT_TRUE(Kort->HasPendingUpdates()) << "the row is being typed into";
    const QString motiv = QStringLiteral("SELECT coalesce(motivbeskrivelse, '') FROM foto_solgran.fotoark WHERE fotoark_id = %1").arg(kort);
    EXPECT_NE(Admin(motiv), QStringLiteral("Skrevet i lista"));
    // Leaving the row writes it on the viewer's session; the viewer, moving to the next card,
    // asks whether to store what is pending.
    user->AnswerButton(QivButton::Yes);
    Grid()->View()->setCurrentIndex(Celle(2, QStringLiteral("MOTIVBESKRIVELSE")));
    EXPECT_EQ(Liste->dsetFotoliste->State(), dsBrowse);
    EXPECT_EQ(user->MessageTexts(), QStringList{QivFotokortTekst::LagreEndringer});
    EXPECT_EQ(Admin(motiv), QStringLiteral("Skrevet i lista"));
    EXPECT_FALSE(Kort->HasPendingUpdates());
    EXPECT_EQ(Celle(1, QStringLiteral("MOTIVBESKRIVELSE")).data().toString(), QStringLiteral("Skrevet i lista"))
        << "the row as read again";

    // Photographer and date: only where the card has photographs and they lack the value.
    for (int r = 0; r < 12; ++r) {
        const bool harFoto = Celle(r, QStringLiteral("HAR_FOTOGRAFIER")).data(QivGridRole::Value).toString() == QLatin1String("1");
        const bool harFotograf = !Celle(r, QStringLiteral("FOTOGRAF_ID")).data(QivGridRole::Value).isNull();
        EXPECT_EQ(Liste->KanEndre(Celle(r, QStringLiteral("FOTOGRAF_ID"))), harFoto && !harFotograf) << r;
        EXPECT_FALSE(Liste->KanEndre(Celle(r, QStringLiteral("HAR_FOTOGRAFIER"))));
        EXPECT_TRUE(Liste->KanEndre(Celle(r, QStringLiteral("FILNAVN"))));
        // A photographer shows by name, whoever's universe he belongs to.
        if (harFotograf) {
            EXPECT_EQ(Celle(r, QStringLiteral("FOTOGRAF_ID")).data().toString(),
                      Admin(QStringLiteral("SELECT navn FROM qiv_felles.person WHERE person_id = %1")
                                .arg(Celle(r, QStringLiteral("FOTOGRAF_ID")).data(QivGridRole::Value).toInt())));
        }
    }

    // "Slett kort": the card is removed and stored at once; the row after it gets the focus.
    const int slettes = KortPaaRad(3), etter = KortPaaRad(4);
    Grid()->View()->setCurrentIndex(Celle(3, QStringLiteral("FILNAVN")));
    user->AnswerButton(QivButton::Yes);
    Liste->SlettKort();
    EXPECT_EQ(Admin(QStringLiteral("SELECT count(*) FROM foto_solgran.fotoark WHERE fotoark_id = %1").arg(slettes)), QStringLiteral("0"));
    EXPECT_EQ(Grid()->Model()->rowCount(), 11);
    EXPECT_EQ(KortPaaRad(QivExpressGrid_GetFocusedRecord(Grid()).row()), etter);
    EXPECT_EQ(user->MessageTexts().last(), QStringLiteral("Er du helt sikker på at du ønsker å slette dette fotokortet"));

    // More than 1000 cards ask first; No leaves the list as it was.
    Browser->ResultatSQL = QStringLiteral("select fotoark_id from fotoark where fotoark_id <= 1100");
    user->AnswerButton(QivButton::No);
    Liste->LastInn();
    EXPECT_EQ(Grid()->Model()->rowCount(), 11);
}

// Another user's list, shared with everybody, whose SQL calls a routine of his own: every way the
// list's SQL would run for this user (its search form, its object iterator) refuses the routine by
// name and changes nothing; its search form does not open.
// Whether a card has photographs shows as yes or no, not as the digit the server keeps: in the
// cell as the list paints it and in the saved workbook.
TEST_F(Fotoliste, TheFotoColumnShowsJaOrNei)
{
    const int uten = Admin(QStringLiteral("SELECT min(fotoark_id) FROM foto_solgran.fotoark f "
                                          "WHERE fotoliste_les.har_fotografier(101, f.fotoark_id) = '0'"))
                         .toInt();
    ASSERT_GT(uten, 0);
    Browser->ResultatSQL = QStringLiteral("select fotoark_id from fotoark where fotoark_id <= 2 or fotoark_id = %1").arg(uten);
    TScopedFakeInteraction user;
    Liste->LastInn();
    ASSERT_EQ(Grid()->Model()->rowCount(), 3);
    QHash<int, QString> vist;
    for (int r = 0; r < 3; ++r) {
        const QModelIndex celle = Celle(r, QStringLiteral("HAR_FOTOGRAFIER"));
        const auto* delegate = qobject_cast<QStyledItemDelegate*>(Grid()->View()->itemDelegateForIndex(celle));
        ASSERT_TRUE(delegate);
        vist.insert(KortPaaRad(r), delegate->displayText(celle.data(), QLocale()));
        // The rules of the row still read the stored value.
        EXPECT_EQ(celle.data(QivGridRole::Value).toString(), KortPaaRad(r) == uten ? QStringLiteral("0") : QStringLiteral("1"));
    }
    const QHash<int, QString> venter{{1, QStringLiteral("Ja")}, {2, QStringLiteral("Ja")}, {uten, QStringLiteral("Nei")}};
    EXPECT_EQ(vist, venter);

    QTemporaryDir dir;
    const QString fil = dir.filePath(QStringLiteral("fotoliste.xlsx"));
    ASSERT_NO_FATAL_FAILURE(LagreTilExcel(user, fil));
    const QList<QStringList> rader = TFotolisteArk::LesFil(fil).Rader();
    ASSERT_EQ(rader.size(), 4);
    const int foto = rader.first().indexOf(QStringLiteral("Foto"));
    ASSERT_GE(foto, 0);
    QHash<int, QString> lagret;
    for (int r = 1; r < rader.size(); ++r)
        lagret.insert(rader[r][0].toInt(), rader[r][foto]);
    EXPECT_EQ(lagret, venter);
}

TEST_F(Fotoliste, ASharedListWhoseSQLWritesChangesNothingWhereverItRuns)
{
    KolvaneTest::AdminExec(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS kolvane.liste_spor (id integer); GRANT SELECT, INSERT ON kolvane.liste_spor TO PUBLIC;"
        "DELETE FROM kolvane.liste_spor;"
        "CREATE OR REPLACE FUNCTION kolvane.liste_skriv(p_id integer) RETURNS integer LANGUAGE plpgsql AS $$"
        "  BEGIN INSERT INTO kolvane.liste_spor VALUES (p_id); RETURN p_id; END $$;"
        "GRANT EXECUTE ON FUNCTION kolvane.liste_skriv(integer) TO PUBLIC;"));
    const int listeId = Admin(QStringLiteral(
        "INSERT INTO lister.liste (katalog_id, namn, usr, gruppe_id, modus, tabell_id, sporring) "
        "SELECT katalog_id, 'Delt skriveliste', usr, gruppe_id, 3, 101, "
        "'select kolvane.liste_skriv(fotoark_id) from foto_solgran.fotoark where fotoark_id <= 12' "
        "FROM lister.katalog WHERE usr = 'KOLVANE_ADMIN' AND namn = 'Felles for alle' RETURNING liste_id")).toInt();
    ASSERT_GT(listeId, 0);
    const auto written = [] { return Admin(QStringLiteral("SELECT count(*) FROM kolvane.liste_spor")); };
    const QString refused = QivUnknownListSQLNameText(QStringLiteral("kolvane.liste_skriv"));
    const auto refusal = [](const std::function<void()>& AStep) {
        try {
            AStep();
        } catch (const Exception& e) {
            return e.Message();
        }
        return QString();
    };
    TScopedFakeInteraction user;
    user->AcceptEverything();

    // The list as this user reads it, and its search form.
    QivRef<TQivDBList> liste = TQivDBList::Create(QIVFdmMain->listSession, QIVFdmMain->TheMetaController);
    liste->ReadFromDB(listeId);
    ASSERT_EQ(liste->GetListType(), ltCustomSQL);
    QivInstallStandardBrowseImplementation();
    // the form says why it does not open, and leaves no window behind
    EXPECT_TRUE(refusal([&] { QIVFdmMain->TheMetaController->BrowseList(liste); }).contains(refused));
    Flush();
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<TfrmObjektRedigering*>(w));
    EXPECT_EQ(written(), QStringLiteral("0"));

    EXPECT_TRUE(refusal([&] { liste->CreateObjectIterator(); }).contains(refused));
    EXPECT_EQ(written(), QStringLiteral("0"));

    QivRemoveStandardBrowseImplementation();
    KolvaneTest::AdminExec(QStringLiteral("DELETE FROM lister.liste WHERE liste_id = %1").arg(listeId));
}

TEST_F(Fotoliste, TheSavedWorkbookComesBackThroughTheImport)
{
    KolvaneTest::AdminExec(QStringLiteral("UPDATE foto_solgran.fotoark SET filnavn = 'eksport_' || fotoark_id || '.tif', rute = NULL "
                                          "WHERE fotoark_id BETWEEN 20 AND 31"));
    KolvaneTest::AdminExec(QStringLiteral("UPDATE foto_solgran.fotoark SET filnavn = 'dobbel.tif' WHERE fotoark_id IN (40, 41)"));
    Browser->ResultatSQL = QStringLiteral("select fotoark_id from fotoark where fotoark_id between 20 and 31");
    TScopedFakeInteraction user;
    Liste->LastInn();
    ASSERT_EQ(Grid()->Model()->rowCount(), 12);
    QTemporaryDir dir;
    const QString fil = dir.filePath(QStringLiteral("fotoliste.xlsx"));
    ASSERT_NO_FATAL_FAILURE(LagreTilExcel(user, fil));

    // The user's edits of the sheet: a route on one card, a name that is no card's, one of two cards.
    TFotolisteArk eksportert = TFotolisteArk::LesFil(fil);
    ASSERT_EQ(eksportert.DataRader(), 12);
    // The workbook knows what its rows held when they were saved.
    EXPECT_TRUE(eksportert.HarEksportert(1));
    EXPECT_EQ(eksportert.Rader().first(),
              (QStringList{QStringLiteral("fotokort_id"), QStringLiteral("Filnavn"), QStringLiteral("Motiv"),
                           QStringLiteral("Strukturnr/Objektnr"), QStringLiteral("Sett mot"), QStringLiteral("Rute"),
                           QStringLiteral("LokalitetsID"), QStringLiteral("Foto"), QStringLiteral("Fotograf"),
                           QStringLiteral("Opptaksdato")}));
    QList<QStringList> rader = eksportert.Rader();
    const int rute = eksportert.Kolonne(TFotolisteFelt::Rute), filnavn = eksportert.Kolonne(TFotolisteFelt::Filnavn);
    // Only the route goes back in: the other columns are as exported.
    rader[1][rute] = QStringLiteral("R-endret");
    rader[2][filnavn] = QStringLiteral("ingen_slik.tif");
    rader[3][filnavn] = QStringLiteral("dobbel.tif");
    const int endretKort = rader[1][0].toInt();
    // A card the user edits in the photo card window and has not saved: the import, on a session
    // of its own, names it and goes on.
    rader[4][rute] = QStringLiteral("R-holdt");
    const int holdtKort = rader[4][0].toInt();
    Kort->GetDBServices()->ExecSQL(
        QStringLiteral("update foto_solgran.fotoark set motivbeskrivelse = 'Ulagret' where fotoark_id = %1").arg(holdtKort));

    TfrmFotoListeImport form(TFotolisteArk(rader), Kort->GetDBServices(), Kort->PersonUniversID(), Kort->FotokortTabellID());
    form.show();
    EXPECT_FALSE(form.btnOk->isVisible());
    EXPECT_EQ(form.btnAvbryt->text(), QStringLiteral("Avbryt"));
    form.btnLastInn->click();
    ASSERT_TRUE(KolvaneTest::WaitUntil([&] { return form.Tilstand() == TSkjemaTilstand::AfterDatabaseUpdate; }));
    EXPECT_EQ(form.txtProblemer->text(), QStringLiteral("3"));
    // only the route was changed: the rows given back as they were change nothing
    EXPECT_EQ(form.txtEndret->text(), QStringLiteral("1"));
    EXPECT_EQ(form.txtProblemer->palette().color(QPalette::Base), QColor(Qt::red));
    EXPECT_TRUE(form.btnOk->isVisible());
    EXPECT_EQ(form.btnAvbryt->text(), QStringLiteral("Avbryt (ikke lagre)"));
    const QString meldinger = form.memMeldinger->toPlainText();
    EXPECT_TRUE(meldinger.contains(QStringLiteral("Problem: Filnavn ingen_slik.tif - Ukjent filnavn"))) << meldinger.toStdString();
    EXPECT_TRUE(meldinger.contains(QStringLiteral("Problem: Filnavn dobbel.tif - Filnavnet ikke entydig"))) << meldinger.toStdString();
    EXPECT_TRUE(meldinger.contains(QStringLiteral("Fotokort %1 er i bruk i et annet av vinduene dine, og ble ikke endret").arg(holdtKort)))
        << meldinger.toStdString();
    EXPECT_NE(Admin(QStringLiteral("SELECT coalesce(rute, '') FROM foto_solgran.fotoark WHERE fotoark_id = %1").arg(endretKort)),
              QStringLiteral("R-endret"));
    form.btnOk->click();
    EXPECT_EQ(Admin(QStringLiteral("SELECT rute FROM foto_solgran.fotoark WHERE fotoark_id = %1").arg(endretKort)),
              QStringLiteral("R-endret"));
    // The card window's edit is still its own, not stored and not lost.
    EXPECT_EQ(Kort->GetDBServices()->SelectString(
                  QStringLiteral("select motivbeskrivelse from foto_solgran.fotoark where fotoark_id = %1").arg(holdtKort), QString()),
              QStringLiteral("Ulagret"));
    Kort->GetDBServices()->Rollback();
}

TEST_F(Fotoliste, AStoppedImportIsThrownAwayWithAvbryt)
{
    KolvaneTest::AdminExec(QStringLiteral("UPDATE foto_solgran.fotoark SET filnavn = 'stopp_' || fotoark_id, rute = NULL WHERE fotoark_id <= 3000"));
    QList<QStringList> rader{{QStringLiteral("Filnavn"), QStringLiteral("Rute")}};
    for (int k = 1; k <= 3000; ++k)
        rader << QStringList{QStringLiteral("stopp_%1").arg(k), QStringLiteral("R-stopp")};
    TfrmFotoListeImport form(TFotolisteArk(rader), Kort->GetDBServices(), Kort->PersonUniversID(), Kort->FotokortTabellID());
    // Modal, as the photo list shows it.
    form.setWindowModality(Qt::ApplicationModal);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // While the rows go on the task runner, the task window shows the run and the GUI thread is
    // free: the import's own progress moves, and the user's click on "Avbryt" stops the run.
    QString vindu;
    int fremdrift = 0;
    QTimer bruker;
    bruker.setInterval(10);
    QObject::connect(&bruker, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::allWidgets())
            if (auto* t = qobject_cast<TQivTaskWindow*>(w); t && t->Running())
                vindu = t->OperationCaption();
        if (vindu.isEmpty() || form.pbFremdrift->value() == 0)
            return;
        fremdrift = form.pbFremdrift->value();
        EXPECT_EQ(form.lblFremdrift->text(), QStringLiteral("%1 av 3000").arg(fremdrift));
        bruker.stop();
        QTest::mouseClick(form.btnAvbryt, Qt::LeftButton); // while it runs: stops it
    });
    bruker.start();
    form.btnLastInn->click();
    bruker.stop();
    EXPECT_GT(fremdrift, 0) << "the import's window answered while the rows were sent";
    EXPECT_EQ(vindu, QStringLiteral("FotoListeImport"));
    ASSERT_TRUE(KolvaneTest::WaitUntil([&] { return form.Tilstand() == TSkjemaTilstand::AfterDatabaseUpdate; }));
    EXPECT_TRUE(form.Kjoring().Stoppet());
    EXPECT_LT(form.Kjoring().Endret(), 3000);
    EXPECT_GT(Services->SelectInteger(QStringLiteral("select count(*) from foto_solgran.fotoark where rute = 'R-stopp'"), -1), -1);
    // The stopped run's window goes by itself, and the import's window answers the user again.
    EXPECT_TRUE(KolvaneTest::WaitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (QWidget* w : QApplication::allWidgets())
            if (qobject_cast<TQivTaskWindow*>(w))
                return false;
        return true;
    })) << "the window of the stopped run stays";
    QTest::mouseClick(form.btnAvbryt, Qt::LeftButton); // now: thrown away
    EXPECT_EQ(Admin(QStringLiteral("SELECT count(*) FROM foto_solgran.fotoark WHERE rute = 'R-stopp'")), QStringLiteral("0"));
    EXPECT_FALSE(Kort->HasPendingUpdates());
}

// Closing the import's window any other way than "Ok (lagre)" (its X, Escape) throws the import
// away: nothing of it is stored or left pending on the viewer, its rows are free for others at
// once, and the user's own unsaved edits stay as they were.
TEST_F(Fotoliste, AnImportClosedOtherwiseThanWithOkIsThrownAway)
{
    KolvaneTest::AdminExec(QStringLiteral("UPDATE foto_solgran.fotoark SET filnavn = 'lukk_' || fotoark_id || '.tif', "
                                          "motivbeskrivelse = 'Motiv ' || fotoark_id WHERE fotoark_id IN (604, 804)"));
    const QList<QStringList> rader{{QStringLiteral("Filnavn"), QStringLiteral("Motiv")},
                                   {QStringLiteral("lukk_604.tif"), QStringLiteral("Importert 604")},
                                   {QStringLiteral("lukk_804.tif"), QStringLiteral("Importert 804")}};
    const QString motiver = QStringLiteral("select string_agg(motivbeskrivelse, '|' order by fotoark_id) from foto_solgran.fotoark "
                                           "where fotoark_id in (604, 804)");
    const struct {
        const char* Maate;
        bool Escape;
        bool EgenEndring; // the user has an unsaved edit of another card
    } maater[] = {{"X", false, false}, {"Escape", true, false}, {"X with the user's own edit", false, true}};
    for (const auto& m : maater) {
        SCOPED_TRACE(m.Maate);
        if (m.EgenEndring)
            Services->ExecSQL(QStringLiteral("update foto_solgran.fotoark set rute = 'Brukerens rute' where fotoark_id = 700"));
        ASSERT_EQ(Kort->HasPendingUpdates(), m.EgenEndring);
        {
            TfrmFotoListeImport form(TFotolisteArk(rader), Kort->GetDBServices(), Kort->PersonUniversID(), Kort->FotokortTabellID());
            form.show();
            form.btnLastInn->click();
            ASSERT_TRUE(KolvaneTest::WaitUntil([&] { return form.Tilstand() == TSkjemaTilstand::AfterDatabaseUpdate; }));
            EXPECT_EQ(form.txtEndret->text(), QStringLiteral("2"));
            if (m.Escape)
                QTest::keyClick(&form, Qt::Key_Escape);
            else
                form.close();
            EXPECT_FALSE(form.isVisible());
            EXPECT_EQ(form.result(), QDialog::Rejected);
        }
        EXPECT_EQ(Admin(motiver), QStringLiteral("Motiv 604|Motiv 804"));
        EXPECT_EQ(Services->SelectString(motiver, QString()), QStringLiteral("Motiv 604|Motiv 804"));
        // Nobody waits for the import's rows.
        EXPECT_NO_THROW(KolvaneTest::AdminExec(QStringLiteral("SET lock_timeout = '5s'; UPDATE foto_solgran.fotoark "
                                                              "SET rute = NULL WHERE fotoark_id IN (604, 804)")));
        EXPECT_EQ(Kort->HasPendingUpdates(), m.EgenEndring);
        if (m.EgenEndring) {
            EXPECT_EQ(Services->SelectString(QStringLiteral("select rute from foto_solgran.fotoark where fotoark_id = 700"), QString()),
                      QStringLiteral("Brukerens rute"));
            Services->Rollback();
        }
    }
}

// The list saved as a workbook and read back in untouched changes nothing (a card whose digital
// copy has no recording date while the analog photograph has one among them); the import's file
// dialog opens where the workbook was saved.
TEST_F(Fotoliste, AnUnchangedWorkbookChangesNothing)
{
    const QString udaterte = QStringLiteral(
        "SELECT count(*) FROM qiv_felles.media_objekt m LEFT JOIN qiv_felles.opptak o ON o.opptaks_id = m.opptaks_id "
        "WHERE o.opptaksdato IS NULL AND m.mediagruppe_enhets_id IN (SELECT fotoliste_les.enheter(101, k) FROM generate_series(1, 12) k)");
    const QString foer = Admin(udaterte);
    ASSERT_GT(foer.toInt(), 0);
    TScopedFakeInteraction user;
    Liste->LastInn(); // the cards 1 to 12
    ASSERT_GT(Grid()->Model()->rowCount(), 0);
    QTemporaryDir dir;
    const QString fil = dir.filePath(QStringLiteral("rundtur.xlsx"));
    ASSERT_NO_FATAL_FAILURE(LagreTilExcel(user, fil));

    QString mappe;
    user->AnswerForm<TQivVelgFilerRequest>([&](TQivVelgFilerRequest& r) {
        mappe = r.Folder;
        r.Files = QStringList{fil};
        return true;
    });
    QString endret, hint, meldinger;
    user->AnswerForm<TQivDialogRequest<TfrmFotoListeImport>>([&](TQivDialogRequest<TfrmFotoListeImport>& r) {
        r.Dialog->btnLastInn->click();
        if (KolvaneTest::WaitUntil([&] { return r.Dialog->Tilstand() == TSkjemaTilstand::AfterDatabaseUpdate; })) {
            endret = r.Dialog->txtEndret->text();
            hint = r.Dialog->txtHint->text();
            meldinger = r.Dialog->memMeldinger->toPlainText();
        }
        r.Dialog->btnOk->click();
        return true;
    });
    Liste->FotolisteImport();
    EXPECT_EQ(QFileInfo(mappe).canonicalFilePath(), QFileInfo(dir.path()).canonicalFilePath());
    EXPECT_EQ(endret, QStringLiteral("0")) << meldinger.toStdString();
    EXPECT_EQ(hint, QStringLiteral("0")) << meldinger.toStdString();
    EXPECT_EQ(meldinger, QivFotolisteTekst::IngenFeil);
    EXPECT_EQ(Admin(udaterte), foer);
    EXPECT_FALSE(Kort->HasPendingUpdates());
}

namespace {

// The cards 13 to 16 have photographs but neither photographer nor recording date.
class FotolisteRedigering : public Fotoliste {
protected:
    void LastInnUtenFotograf()
    {
        Browser->ResultatSQL = QStringLiteral("select fotoark_id from fotoark where fotoark_id between 13 and 16");
        Liste->LastInn();
        ASSERT_EQ(Grid()->Model()->rowCount(), 4);
    }
    // Cards 5 and 6 with photographs whose recording dates are cleared.
    void LastInnUtenDato()
    {
        KolvaneTest::AdminExec(QStringLiteral("UPDATE qiv_felles.opptak SET opptaksdato = NULL WHERE opptaks_id IN (SELECT opptaks_id "
                                              "FROM qiv_felles.media_objekt WHERE mediagruppe_enhets_id IN (SELECT "
                                              "fotoliste_les.enheter(101, k) FROM unnest(ARRAY[5, 6]) k))"));
        Browser->ResultatSQL = QStringLiteral("select fotoark_id from fotoark where fotoark_id in (5, 6)");
        Liste->LastInn();
        ASSERT_EQ(Grid()->Model()->rowCount(), 2);
    }
    // The focus on a row's cell, the viewer showing its card, and the cell's editor open.
    QWidget* Rediger(int ARad, const QString& AFelt)
    {
        const int kort = KortPaaRad(ARad);
        Grid()->View()->setCurrentIndex(Celle(ARad, AFelt));
        EXPECT_TRUE(KolvaneTest::WaitUntil([&] { return Kort->GjeldendeFotoArkID() == kort; }));
        Grid()->View()->edit(Celle(ARad, AFelt));
        return Grid()->View()->indexWidget(Celle(ARad, AFelt));
    }
    void Skriv(QWidget* AEditor, int ARad, const QString& AFelt)
    {
        Grid()->View()->itemDelegateForColumn(Liste->Kolonne(AFelt))->setModelData(AEditor, Grid()->Model(), Celle(ARad, AFelt));
    }
    // Leaves the row (stored on the viewer's session) and saves the card when the viewer asks.
    void LagreRad(TScopedFakeInteraction& AUser, int ANesteRad)
    {
        AUser->AnswerButton(QivButton::Yes);
        Grid()->View()->setCurrentIndex(Celle(ANesteRad, QStringLiteral("FILNAVN")));
        EXPECT_EQ(Liste->dsetFotoliste->State(), dsBrowse);
        EXPECT_FALSE(Kort->HasPendingUpdates());
    }
};

} // namespace

TEST_F(FotolisteRedigering, ANewPhotographerTypedInPlaceBecomesAPersonStoredWithTheCard)
{
    TScopedFakeInteraction user;
    LastInnUtenFotograf();
    const int kort = KortPaaRad(0);
    const QString navn = QStringLiteral("Ny Fotograf i Lista");
    const QString personer = QStringLiteral("SELECT count(*) FROM qiv_felles.person WHERE navn = '%1'").arg(navn);

    // Refused: nothing is made and the cell stays empty.
    auto* boks = qobject_cast<QComboBox*>(Rediger(0, QStringLiteral("FOTOGRAF_ID")));
    ASSERT_TRUE(boks);
    EXPECT_TRUE(boks->isEditable());
    boks->setEditText(navn);
    user->AnswerButton(QivButton::No);
    Skriv(boks, 0, QStringLiteral("FOTOGRAF_ID"));
    EXPECT_EQ(user->MessageTexts().last(), QStringLiteral("Opprette og legge til ny person: ") + navn);
    EXPECT_TRUE(Celle(0, QStringLiteral("FOTOGRAF_ID")).data(QivGridRole::Value).isNull());

    // Agreed: a new person of the viewer's universe, on its session until the card is saved.
    user->AnswerButton(QivButton::Yes);
    Skriv(boks, 0, QStringLiteral("FOTOGRAF_ID"));
    const QVariant id = Celle(0, QStringLiteral("FOTOGRAF_ID")).data(QivGridRole::Value);
    ASSERT_FALSE(id.isNull());
    EXPECT_EQ(Celle(0, QStringLiteral("FOTOGRAF_ID")).data().toString(), navn);
    EXPECT_EQ(Admin(personer), QStringLiteral("0")) << "not stored before the card";
    EXPECT_TRUE(Kort->HasPendingUpdates());
    LagreRad(user, 1);
    EXPECT_EQ(Admin(QStringLiteral("SELECT museums_id FROM qiv_felles.person WHERE person_id = %1").arg(id.toInt())),
              QString::number(Kort->PersonUniversID()));
    EXPECT_EQ(Admin(QStringLiteral("SELECT navn FROM qiv_felles.person WHERE person_id = fotoliste_les.fotograf_id(%1, %2)")
                        .arg(Kort->FotokortTabellID())
                        .arg(kort)),
              navn);

    // The same name again, in other letters: the person there is, without a question.
    const int spurt = user->MessageTexts().size();
    auto* igjen = qobject_cast<QComboBox*>(Rediger(1, QStringLiteral("FOTOGRAF_ID")));
    ASSERT_TRUE(igjen);
    igjen->setEditText(navn.toUpper());
    Skriv(igjen, 1, QStringLiteral("FOTOGRAF_ID"));
    EXPECT_EQ(Celle(1, QStringLiteral("FOTOGRAF_ID")).data(QivGridRole::Value).toInt(), id.toInt());
    EXPECT_EQ(user->MessageTexts().size(), spurt);
    EXPECT_EQ(Admin(personer), QStringLiteral("1"));
}

TEST_F(FotolisteRedigering, TheDirectionIsChosenFromTheCompassOrTyped)
{
    TScopedFakeInteraction user;
    LastInnUtenFotograf();
    const int kort = KortPaaRad(0);
    auto* boks = qobject_cast<QComboBox*>(Rediger(0, QStringLiteral("RETNING_SETT_MOT")));
    ASSERT_TRUE(boks);
    EXPECT_TRUE(boks->isEditable());
    EXPECT_EQ(boks->maxVisibleItems(), 7);
    for (const char* punkt : {"Nord", "Nordøst", "Øst", "Sørøst", "Sør", "Sørvest", "Vest", "Nordvest"})
        EXPECT_GE(boks->findText(QString::fromUtf8(punkt)), 0) << punkt;
    EXPECT_EQ(boks->currentText(), Celle(0, QStringLiteral("RETNING_SETT_MOT")).data().toString());

    boks->setCurrentIndex(boks->findText(QStringLiteral("Sørøst")));
    Skriv(boks, 0, QStringLiteral("RETNING_SETT_MOT"));
    EXPECT_EQ(Celle(0, QStringLiteral("RETNING_SETT_MOT")).data().toString(), QStringLiteral("Sørøst"));
    LagreRad(user, 1);
    const QString retning = QStringLiteral("SELECT coalesce(retning_sett_mot, '(tom)') FROM foto_solgran.fotoark WHERE fotoark_id = %1");
    EXPECT_EQ(Admin(retning.arg(kort)), QStringLiteral("Sørøst"));

    // Typed: any text stands; an emptied box clears the direction.
    const int kort2 = KortPaaRad(1);
    auto* annen = qobject_cast<QComboBox*>(Rediger(1, QStringLiteral("RETNING_SETT_MOT")));
    ASSERT_TRUE(annen);
    annen->setEditText(QStringLiteral("Mot fjorden"));
    Skriv(annen, 1, QStringLiteral("RETNING_SETT_MOT"));
    LagreRad(user, 2);
    EXPECT_EQ(Admin(retning.arg(kort2)), QStringLiteral("Mot fjorden"));
    auto* tom = qobject_cast<QComboBox*>(Rediger(2, QStringLiteral("RETNING_SETT_MOT")));
    ASSERT_TRUE(tom);
    EXPECT_GE(tom->findText(QStringLiteral("Mot fjorden")), 0) << "what the list uses is offered too";
    const int kort3 = KortPaaRad(2);
    tom->setEditText(QString());
    Skriv(tom, 2, QStringLiteral("RETNING_SETT_MOT"));
    LagreRad(user, 3);
    EXPECT_EQ(Admin(retning.arg(kort3)), QStringLiteral("(tom)"));
}

TEST_F(FotolisteRedigering, TheRecordingDateIsTypedClearedOrToday)
{
    TScopedFakeInteraction user;
    LastInnUtenDato();
    const QDate iDag = QDate::currentDate();
    // What a typed text becomes.
    const struct {
        const char* Tekst;
        QDate Dato;
    } tilfeller[] = {
        {"17.05.1925", QDate(1925, 5, 17)}, {"1925-05-17", QDate(1925, 5, 17)}, {"3.4.1950", QDate(1950, 4, 3)},
        {"ikke en dato", iDag},             {"31.02.1950", iDag},               {"", QDate()},
    };
    auto* editor = qobject_cast<TFotolisteDatoEditor*>(Rediger(0, QStringLiteral("OPPTAKSDATO")));
    ASSERT_TRUE(editor);
    for (const auto& t : tilfeller) {
        editor->edtDato->setText(QString::fromUtf8(t.Tekst));
        Skriv(editor, 0, QStringLiteral("OPPTAKSDATO"));
        EXPECT_EQ(Celle(0, QStringLiteral("OPPTAKSDATO")).data(QivGridRole::Value).toDate(), t.Dato) << t.Tekst;
        EXPECT_EQ(Celle(0, QStringLiteral("OPPTAKSDATO")).data(QivGridRole::Value).isNull(), !t.Dato.isValid()) << t.Tekst;
    }

    // The buttons set the date and close the editor.
    editor->btnIDag->click();
    EXPECT_EQ(Celle(0, QStringLiteral("OPPTAKSDATO")).data(QivGridRole::Value).toDate(), iDag);
    EXPECT_FALSE(Grid()->View()->indexWidget(Celle(0, QStringLiteral("OPPTAKSDATO"))));
    auto* igjen = qobject_cast<TFotolisteDatoEditor*>(Rediger(0, QStringLiteral("OPPTAKSDATO")));
    ASSERT_TRUE(igjen);
    EXPECT_EQ(igjen->edtDato->text(), iDag.toString(QStringLiteral("dd.MM.yyyy")));
    igjen->btnToem->click();
    EXPECT_TRUE(Celle(0, QStringLiteral("OPPTAKSDATO")).data(QivGridRole::Value).isNull());

    // Stored with the card: the date of the card's photographs.
    const int kort = KortPaaRad(1);
    user->AnswerButton(QivButton::Yes); // the viewer, leaving the first card, saves it
    auto* dato = qobject_cast<TFotolisteDatoEditor*>(Rediger(1, QStringLiteral("OPPTAKSDATO")));
    ASSERT_TRUE(dato);
    dato->edtDato->setText(QStringLiteral("17.05.1925"));
    Skriv(dato, 1, QStringLiteral("OPPTAKSDATO"));
    LagreRad(user, 0);
    EXPECT_EQ(Admin(QStringLiteral("SELECT fotoliste_les.fotograferingsdato(%1, %2)::date").arg(Kort->FotokortTabellID()).arg(kort)),
              QStringLiteral("1925-05-17"));
}

// The date's editor holds a whole date and both its buttons in the grid's font, at every scale,
// however narrow the column was fitted; it stays inside the grid.
TEST_F(FotolisteRedigering, TheDateEditorHasRoomForAWholeDateAndItsButtons)
{
    TScopedFakeInteraction user;
    for (int i = 0; i < Kort->pgcHoved->count(); ++i)
        if (Kort->pgcHoved->tabText(i) == QStringLiteral("Fotoliste"))
            Kort->pgcHoved->setCurrentIndex(i);
    ASSERT_TRUE(KolvaneTest::WaitUntil([&] { return Grid()->View()->viewport()->width() > 600; }));
    LastInnUtenDato();
    const QFont grunn = Grid()->View()->font();
    for (const qreal skala : {1.0, 1.25, 1.5}) {
        SCOPED_TRACE(skala);
        QFont f = grunn;
        f.setPointSizeF(grunn.pointSizeF() * skala);
        Grid()->View()->setFont(f);
        auto* editor = qobject_cast<TFotolisteDatoEditor*>(Rediger(0, QStringLiteral("OPPTAKSDATO")));
        ASSERT_TRUE(editor);
        editor->edtDato->setText(QStringLiteral("01.06.1950"));
        const QFontMetrics fm(editor->edtDato->font());
        EXPECT_EQ(editor->edtDato->font().pointSizeF(), f.pointSizeF());
        const int dato = fm.horizontalAdvance(QStringLiteral("01.06.1950"));
        const auto plass = [&] {
            return editor->edtDato->width() >= dato + 8 && editor->btnToem->width() >= editor->btnToem->sizeHint().width() &&
                   editor->btnIDag->width() >= editor->btnIDag->sizeHint().width();
        };
        EXPECT_TRUE(KolvaneTest::WaitUntil(plass, 2000))
            << editor->edtDato->width() << " for " << dato << "; " << editor->btnToem->width() << ", " << editor->btnIDag->width();
        EXPECT_LE(editor->geometry().right(), Grid()->View()->viewport()->width() - 1);
        editor->btnToem->click();
        EXPECT_FALSE(Grid()->View()->indexWidget(Celle(0, QStringLiteral("OPPTAKSDATO"))));
    }
}

namespace {

// The photo card search as the user has it: the result in the search form's grid, the card viewer
// docked beside it, and the card's photo list loaded from that result.
class FotolisteISoek : public FormsTest {
protected:
    void SetUp() override
    {
        FormsTest::SetUp();
        QivStaticLinkFotoViewers();
        QivRegisterLinkedPackages();
        QivInstallStandardBrowseImplementation();
    }
    void TearDown() override
    {
        if (Form && Form->Searching()) {
            Form->TerminateQuery();
            KolvaneTest::WaitUntil([&] { return !Form->Searching(); });
        }
        delete Form.data();
        Flush();
        QivRemoveStandardBrowseImplementation();
        QivStaticUnlinkFotoViewers();
        QivStaticUnlinkQIVFellesMediagrupper();
        FormsTest::TearDown();
    }
    // The cards whose file names match searched for, the first shown in the viewer, and the list
    // loaded from them.
    void SoekOgLastInn(const QString& AFilnavn, int AAntall)
    {
        Form = TfrmObjektRedigering::BrowseTable(Controller(), std::make_shared<TQivBrowseTableArguments>(Table(101), nullptr));
        ASSERT_TRUE(Form);
        Soek(AFilnavn);
        ASSERT_TRUE(Form->ObjectViewer());
        Kort = qobject_cast<TQIVVFotoark1*>(Form->ObjectViewer()->GetControl());
        ASSERT_TRUE(Kort);
        ASSERT_TRUE(KolvaneTest::WaitUntil([&] { return Kort->GjeldendeFotoArkID() != 0; }));
        Liste = Kort->fFotolisteFrame;
        Liste->LastInn();
        ASSERT_EQ(Liste->grdFotoliste->Model()->rowCount(), AAntall);
    }
    // The form's search for the cards whose file names match.
    void Soek(const QString& AFilnavn)
    {
        TQIV_dxInspectorTextRow* filnavn = nullptr;
        for (TQivVerticalGridRow* r : Form->cxInspector->AllRows())
            if (auto* rad = dynamic_cast<TQIV_dxInspectorTextRow*>(r);
                rad && rad->NodeField() && rad->NodeField()->GetField()->FieldName() == QStringLiteral("FILNAVN"))
                filnavn = rad;
        ASSERT_TRUE(filnavn);
        filnavn->SetSearchText(AFilnavn);
        Form->ExecuteSearch();
        ASSERT_TRUE(KolvaneTest::WaitUntil([&] { return !Form->Searching(); }));
    }
    // The list's row of a card.
    QModelIndex ListeRad(int AKort, const QString& AFelt) const
    {
        TQivGridModel* m = Liste->grdFotoliste->Model();
        for (int r = 0; r < m->rowCount(); ++r)
            if (m->index(r, Liste->Kolonne(QStringLiteral("FOTOARK_ID"))).data(QivGridRole::Value).toInt() == AKort)
                return m->index(r, Liste->Kolonne(AFelt));
        return QModelIndex();
    }
    // The search grid's text of a card in the column of the caption.
    QString GridTekst(int AKort, const QString& ACaption) const
    {
        TQivGrid* grid = Form->Grid1;
        int kolonne = -1;
        for (int c = 0; c < grid->ColumnCount(); ++c)
            if (grid->Column(c).Caption == ACaption)
                kolonne = c;
        const int noekkel = Form->OracleDataSet1->FieldByName(Table(101)->PrimaryKeyFieldName())->Index();
        TQivGridModel* m = grid->Model();
        for (int r = 0; r < m->rowCount(); ++r)
            if (m->RecordValue(m->RecordOf(m->index(r, 0)), noekkel).toInt() == AKort)
                return m->index(r, kolonne).data().toString();
        return QStringLiteral("(ingen rad)");
    }
    // The card the search grid marks.
    QString GridMarkerer() const { return Form->GetCurrentID(); }

    QPointer<TfrmObjektRedigering> Form;
    TQIVVFotoark1* Kort = nullptr;
    TframeFotoliste* Liste = nullptr;
};

} // namespace

// A click in the list shows the card, and the search's grid marks the card shown; a stored import
// shows what it changed in the list, the card and the grid, the focus kept on the card.
TEST_F(FotolisteISoek, TheGridFollowsTheCardAndAStoredImportShowsEverywhere)
{
    KolvaneTest::AdminExec(QStringLiteral("UPDATE foto_solgran.fotoark SET filnavn = 'soek_' || fotoark_id || '.tif', "
                                          "motivbeskrivelse = 'Motiv ' || fotoark_id WHERE fotoark_id BETWEEN 20 AND 25"));
    TScopedFakeInteraction user;
    SoekOgLastInn(QStringLiteral("soek_%"), 6);
    ASSERT_EQ(Kort->GjeldendeFotoArkID(), 20);
    ASSERT_EQ(GridMarkerer(), QStringLiteral("20"));
    ASSERT_EQ(GridTekst(23, QStringLiteral("Motivbeskrivelse")), QStringLiteral("Motiv 23"));

    // A click in the list: the card is shown, and the grid marks it without asking the viewer
    // for it again.
    Liste->grdFotoliste->View()->setCurrentIndex(ListeRad(23, QStringLiteral("FILNAVN")));
    ASSERT_TRUE(KolvaneTest::WaitUntil([&] { return Kort->GjeldendeFotoArkID() == 23; }));
    EXPECT_EQ(GridMarkerer(), QStringLiteral("23"));
    EXPECT_EQ(QivExpressGrid_GetFocusedRecord(Form->Grid1), Form->Grid1->View()->currentIndex());
    EXPECT_FALSE(Form->ChangeNodeTimer->isActive());
    EXPECT_TRUE(user->Messages().isEmpty()) << user->MessageTexts().join(u'|').toStdString();

    // The import of a sheet that changes two motifs, stored with "Ok (lagre)".
    using namespace KolvaneTest;
    const TWorkbookFile ark(WorkbookParts({InlineRow(1, {QStringLiteral("Filnavn"), QStringLiteral("Motiv")}) +
                                           InlineRow(2, {QStringLiteral("soek_21.tif"), QStringLiteral("Importert 21")}) +
                                           InlineRow(3, {QStringLiteral("soek_23.tif"), QStringLiteral("Importert 23")})}));
    user->AnswerForm<TQivVelgFilerRequest>([&](TQivVelgFilerRequest& r) {
        r.Files = QStringList{ark.Path()};
        return true;
    });
    bool lagret = false;
    user->AnswerForm<TQivDialogRequest<TfrmFotoListeImport>>([&](TQivDialogRequest<TfrmFotoListeImport>& r) {
        r.Dialog->btnLastInn->click();
        lagret = KolvaneTest::WaitUntil([&] { return r.Dialog->Tilstand() == TSkjemaTilstand::AfterDatabaseUpdate; }) &&
                 r.Dialog->txtEndret->text() == QStringLiteral("2");
        r.Dialog->btnOk->click();
        return true;
    });
    Liste->FotolisteImport();
    ASSERT_TRUE(lagret);
    EXPECT_EQ(KolvaneTest::AdminSelect(QStringLiteral("SELECT motivbeskrivelse FROM foto_solgran.fotoark WHERE fotoark_id = 23")),
              QStringLiteral("Importert 23"));
    EXPECT_EQ(ListeRad(23, QStringLiteral("MOTIVBESKRIVELSE")).data().toString(), QStringLiteral("Importert 23"));
    EXPECT_EQ(ListeRad(21, QStringLiteral("MOTIVBESKRIVELSE")).data().toString(), QStringLiteral("Importert 21"));
    EXPECT_EQ(ListeRad(22, QStringLiteral("MOTIVBESKRIVELSE")).data().toString(), QStringLiteral("Motiv 22"));
    EXPECT_EQ(GridTekst(23, QStringLiteral("Motivbeskrivelse")), QStringLiteral("Importert 23"));
    EXPECT_EQ(GridTekst(21, QStringLiteral("Motivbeskrivelse")), QStringLiteral("Importert 21"));
    EXPECT_EQ(Kort->memMotivbeskrivelse->toPlainText(), QStringLiteral("Importert 23"));
    // Where the user was: the card, its row in the list (sorted as before) and in the grid.
    EXPECT_EQ(Kort->GjeldendeFotoArkID(), 23);
    EXPECT_EQ(QivExpressGrid_GetFocusedRecord(Liste->grdFotoliste).row(), ListeRad(23, QStringLiteral("FILNAVN")).row());
    EXPECT_FALSE(Liste->grdFotoliste->IsGridMode());
    EXPECT_EQ(GridMarkerer(), QStringLiteral("23"));
    EXPECT_FALSE(Kort->HasPendingUpdates());
    EXPECT_TRUE(user->Messages().isEmpty()) << user->MessageTexts().join(u'|').toStdString();
}

// "Neste" on an edited card asks before anything moves: "Avbryt" keeps the card and the grid where
// they were (and the next "Neste" goes to the card after it), "Nei" and "Ja" take the grid and the
// list along to the next card, and after "Ja" the grid's row of the stored card shows what was
// stored. A click in the grid or in the list that the answer refuses goes back to the card shown.
TEST_F(FotolisteISoek, TheSaveQuestionsAnswersLeaveTheGridTheListAndTheCardTogether)
{
    KolvaneTest::AdminExec(QStringLiteral("UPDATE foto_solgran.fotoark SET filnavn = 'svar_' || fotoark_id || '.tif', "
                                          "tittel = 'Tittel ' || fotoark_id WHERE fotoark_id BETWEEN 30 AND 35"));
    TScopedFakeInteraction user;
    SoekOgLastInn(QStringLiteral("svar_%"), 6);
    ASSERT_EQ(Kort->GjeldendeFotoArkID(), 30);
    const auto listeMarkerer = [&] {
        return QivExpressGrid_GetFocusedRecord(Liste->grdFotoliste)
            .siblingAtColumn(Liste->Kolonne(QStringLiteral("FOTOARK_ID")))
            .data(QivGridRole::Value)
            .toInt();
    };
    const auto tittel = [](int AKort) {
        return KolvaneTest::AdminSelect(QStringLiteral("SELECT tittel FROM foto_solgran.fotoark WHERE fotoark_id = %1").arg(AKort));
    };
    const auto skriv = [&](const QString& ATekst) {
        Kort->edtTittel->setText(ATekst);
        Kort->edtTittel->setModified(true);
        Q_EMIT Kort->edtTittel->editingFinished();
        ASSERT_TRUE(Kort->HasPendingUpdates());
    };
    // All three show the same card, and the question was asked once.
    const auto sammen = [&](int AKort) {
        EXPECT_EQ(Kort->GjeldendeFotoArkID(), AKort);
        EXPECT_EQ(GridMarkerer(), QString::number(AKort)) << "the search grid";
        EXPECT_EQ(listeMarkerer(), AKort) << "the photo list";
        EXPECT_FALSE(Form->ChangeNodeTimer->isActive()) << "the viewer is not asked again";
        EXPECT_EQ(user->MessageTexts(), QStringList{QivFotokortTekst::LagreEndringer});
        user->Clear();
    };
    ASSERT_EQ(listeMarkerer(), 30);

    // "Avbryt": nothing moves, the edit still waits.
    skriv(QStringLiteral("Endret 30"));
    user->AnswerButton(QivButton::Cancel);
    Kort->acGotoNext->trigger();
    sammen(30);
    EXPECT_EQ(Kort->edtTittel->text(), QStringLiteral("Endret 30"));
    EXPECT_TRUE(Kort->HasPendingUpdates());
    // "Nei": the next card is the one after 30, in the grid and the list too; nothing stored.
    user->AnswerButton(QivButton::No);
    Kort->acGotoNext->trigger();
    sammen(31);
    EXPECT_EQ(tittel(30), QStringLiteral("Tittel 30"));
    EXPECT_EQ(GridTekst(30, QStringLiteral("Tittel")), QStringLiteral("Tittel 30"));
    // "Ja": stored, and the grid's row of the stored card shows it.
    skriv(QStringLiteral("Endret 31"));
    user->AnswerButton(QivButton::Yes);
    Kort->acGotoNext->trigger();
    sammen(32);
    EXPECT_EQ(tittel(31), QStringLiteral("Endret 31"));
    EXPECT_EQ(GridTekst(31, QStringLiteral("Tittel")), QStringLiteral("Endret 31"));
    EXPECT_FALSE(Kort->HasPendingUpdates());
    // "Forrige" asks the same way.
    skriv(QStringLiteral("Endret 32"));
    user->AnswerButton(QivButton::Cancel);
    Kort->acGotoPrev->trigger();
    sammen(32);

    // A click in the search grid, refused: the grid marks the card shown again.
    TQivGridModel* m = Form->Grid1->Model();
    const int noekkel = Form->OracleDataSet1->FieldByName(Table(101)->PrimaryKeyFieldName())->Index();
    QModelIndex rad34;
    for (int r = 0; r < m->rowCount(); ++r)
        if (m->RecordValue(m->RecordOf(m->index(r, 0)), noekkel).toInt() == 34)
            rad34 = m->index(r, 0);
    ASSERT_TRUE(rad34.isValid());
    user->AnswerButton(QivButton::Cancel);
    Form->Grid1->View()->setCurrentIndex(rad34);
    ASSERT_TRUE(KolvaneTest::WaitUntil([&] { return !user->Messages().isEmpty() && GridMarkerer() == QStringLiteral("32"); }));
    sammen(32);
    // A click in the list, refused: the list marks it again.
    user->AnswerButton(QivButton::Cancel);
    Liste->grdFotoliste->View()->setCurrentIndex(ListeRad(35, QStringLiteral("FILNAVN")));
    sammen(32);
    EXPECT_EQ(Kort->edtTittel->text(), QStringLiteral("Endret 32"));
    // Answered "Nei", the list's click goes through, and the grid follows.
    user->AnswerButton(QivButton::No);
    Liste->grdFotoliste->View()->setCurrentIndex(ListeRad(33, QStringLiteral("FILNAVN")));
    sammen(33);
    EXPECT_EQ(tittel(32), QStringLiteral("Tittel 32"));
}

// A new search in the form leaves the photo list of the last one behind: as the card of the new
// search is shown, the old rows go and the list says that it must be loaded again; "Last inn"
// then loads the new search's cards.
TEST_F(FotolisteISoek, ANewSearchLeavesTheListOfTheLastBehind)
{
    KolvaneTest::AdminExec(QStringLiteral("UPDATE foto_solgran.fotoark SET filnavn = 'forrige_' || fotoark_id || '.tif' "
                                          "WHERE fotoark_id BETWEEN 40 AND 44;"
                                          "UPDATE foto_solgran.fotoark SET filnavn = 'nytt_' || fotoark_id || '.tif' "
                                          "WHERE fotoark_id BETWEEN 50 AND 52"));
    TScopedFakeInteraction user;
    SoekOgLastInn(QStringLiteral("forrige_%"), 5);
    Liste->grdFotoliste->View()->setCurrentIndex(ListeRad(43, QStringLiteral("FILNAVN")));
    ASSERT_TRUE(KolvaneTest::WaitUntil([&] { return Kort->GjeldendeFotoArkID() == 43; }));
    EXPECT_FALSE(Liste->lblFraForrigeSoek->isVisibleTo(Liste));

    Soek(QStringLiteral("nytt_%"));
    ASSERT_TRUE(KolvaneTest::WaitUntil([&] { return Kort->GjeldendeFotoArkID() >= 50; }));
    EXPECT_EQ(Liste->grdFotoliste->Model()->rowCount(), 0) << "the list still holds the last search's cards";
    EXPECT_FALSE(ListeRad(43, QStringLiteral("FILNAVN")).isValid());
    EXPECT_TRUE(Liste->lblFraForrigeSoek->isVisibleTo(Liste));
    EXPECT_EQ(Liste->lblFraForrigeSoek->text(), QivFotolisteFraForrigeSoekTekst);
    EXPECT_TRUE(Liste->txtAntallRader->text().isEmpty());

    Liste->LastInn();
    EXPECT_EQ(Liste->grdFotoliste->Model()->rowCount(), 3);
    EXPECT_TRUE(ListeRad(51, QStringLiteral("FILNAVN")).isValid());
    EXPECT_FALSE(Liste->lblFraForrigeSoek->isVisibleTo(Liste));
    EXPECT_EQ(Liste->txtAntallRader->text(), QStringLiteral("3"));
    EXPECT_EQ(QivExpressGrid_GetFocusedRecord(Liste->grdFotoliste).siblingAtColumn(Liste->Kolonne(QStringLiteral("FOTOARK_ID")))
                  .data(QivGridRole::Value)
                  .toInt(),
              Kort->GjeldendeFotoArkID());
    EXPECT_TRUE(user->Messages().isEmpty()) << user->MessageTexts().join(u'|').toStdString();
}
