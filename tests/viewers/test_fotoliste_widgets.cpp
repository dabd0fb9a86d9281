// The photo list on the photo card viewer's "Fotoliste" page, on the real server: a search's cards
// loaded as rows, a row typed into and stored with the card, a card removed, the list saved as a
// workbook and read back in with changes through the import window.
#include "forms/FormsTestSupport.h"

#include "basis/QIV_TaskWindow.h"
#include "forms/D_L1ExpressGridExport.h"
#include "forms/QIV_ExpressGrid.h"
#include "media/F_BildeInnlegging.h"
#include "platform/oracle/OracleDataSet.h"
#include "shell/QIVF_DMain.h"
#include "shell/QIVF_UViewerDefinitions.h"
#include "shell/QIVP_StaticLinkQIVFellesMediagrupper.h"
#include "shell/U_FotoStaticViewers.h"
#include "support/FakeInteraction.h"
#include "support/KolvaneTestDb.h"
#include "support/TimeLimits.h"
#include "viewers/F_QIVFelles_FotoListeImport.h"
#include "viewers/QIVFrame_Fotokort1_Fotoliste.h"
#include "viewers/QIVV_FotoKort1.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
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
    QString GetResultIDsSQL() override { return ResultatSQL; }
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
    user->AnswerForm<TQivSaveFileRequest>([fil](TQivSaveFileRequest& r) {
        r.FileName = fil;
        return true;
    });
    Liste->LagreTilExcel();
    ASSERT_TRUE(KolvaneTest::WaitUntil([&] { return QFile::exists(fil); }));

    // The user's edits of the sheet: a route on one card, a name that is no card's, one of two cards.
    TFotolisteArk eksportert = TFotolisteArk::LesFil(fil);
    ASSERT_EQ(eksportert.DataRader(), 12);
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

    TfrmFotoListeImport form(TFotolisteArk(rader), Kort->GetDBServices(), Kort->PersonUniversID(), Kort->FotokortTabellID());
    form.show();
    EXPECT_FALSE(form.btnOk->isVisible());
    EXPECT_EQ(form.btnAvbryt->text(), QStringLiteral("Avbryt"));
    form.btnLastInn->click();
    ASSERT_TRUE(KolvaneTest::WaitUntil([&] { return form.Tilstand() == TSkjemaTilstand::AfterDatabaseUpdate; }));
    EXPECT_EQ(form.txtProblemer->text(), QStringLiteral("2"));
    EXPECT_EQ(form.txtEndret->text(), QStringLiteral("10"));
    EXPECT_EQ(form.txtProblemer->palette().color(QPalette::Base), QColor(Qt::red));
    EXPECT_TRUE(form.btnOk->isVisible());
    EXPECT_EQ(form.btnAvbryt->text(), QStringLiteral("Avbryt (ikke lagre)"));
    const QString meldinger = form.memMeldinger->toPlainText();
    EXPECT_TRUE(meldinger.contains(QStringLiteral("Problem: Filnavn ingen_slik.tif - Ukjent filnavn"))) << meldinger.toStdString();
    EXPECT_TRUE(meldinger.contains(QStringLiteral("Problem: Filnavn dobbel.tif - Filnavnet ikke entydig"))) << meldinger.toStdString();
    EXPECT_NE(Admin(QStringLiteral("SELECT coalesce(rute, '') FROM foto_solgran.fotoark WHERE fotoark_id = %1").arg(endretKort)),
              QStringLiteral("R-endret"));
    form.btnOk->click();
    EXPECT_EQ(Admin(QStringLiteral("SELECT rute FROM foto_solgran.fotoark WHERE fotoark_id = %1").arg(endretKort)),
              QStringLiteral("R-endret"));
}

TEST_F(Fotoliste, AStoppedImportIsThrownAwayWithAvbryt)
{
    KolvaneTest::AdminExec(QStringLiteral("UPDATE foto_solgran.fotoark SET filnavn = 'stopp_' || fotoark_id, rute = NULL WHERE fotoark_id <= 3000"));
    QList<QStringList> rader{{QStringLiteral("Filnavn"), QStringLiteral("Rute")}};
    for (int k = 1; k <= 3000; ++k)
        rader << QStringList{QStringLiteral("stopp_%1").arg(k), QStringLiteral("R-stopp")};
    TfrmFotoListeImport form(TFotolisteArk(rader), Kort->GetDBServices(), Kort->PersonUniversID(), Kort->FotokortTabellID());
    form.show();
    form.btnLastInn->click();
    ASSERT_TRUE(KolvaneTest::WaitUntil([&] { return form.Kjoring().Endret() > 0 || !form.UnderOpplasting(); }));
    form.btnAvbryt->click(); // while it runs: stops it
    ASSERT_TRUE(KolvaneTest::WaitUntil([&] { return form.Tilstand() == TSkjemaTilstand::AfterDatabaseUpdate; }));
    EXPECT_TRUE(form.Kjoring().Stoppet());
    EXPECT_LT(form.Kjoring().Endret(), 3000);
    EXPECT_GT(Services->SelectInteger(QStringLiteral("select count(*) from foto_solgran.fotoark where rute = 'R-stopp'"), -1), -1);
    form.btnAvbryt->click(); // now: thrown away
    EXPECT_EQ(Admin(QStringLiteral("SELECT count(*) FROM foto_solgran.fotoark WHERE rute = 'R-stopp'")), QStringLiteral("0"));
    EXPECT_FALSE(Kort->HasPendingUpdates());
}
