// The document viewer on the real archive: a demo document shown with its records; an archivist
// adding a logical document, a sender by a name with an apostrophe, a new person, a journal
// number, a case with a theme, a place and a special folder, saving and finding them again;
// discarding, deleting, the save question's three answers, the rules of ranges and of masters
// before details, and a reader of the archive who can change nothing, not even on the server.
#include "ToparkTestSupport.h"
#include "forms/FormsTestSupport.h"

#include "forms/widgets/QIV_ExpressGrid.h"
#include "forms/widgets/QIV_SearchDialog.h"
#include "media/widgets/Fra_MediaGruppeEnhet_Enkel.h"
#include "media/QIV_MediaFrames.h"
#include "platform/oracle/OracleDataSet.h"
#include "shell/QIVF_DMain.h"
#include "shell/widgets/QIVF_Startup.h"
#include "topark/widgets/V_Topark_Dokument.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolBar>

namespace {

class DocumentViewer : public MainDataModuleTest {
protected:
    void SetUp() override
    {
        MainDataModuleTest::SetUp();
        user->AcceptEverything(false);
        ASSERT_TRUE(QivCreateMainDataModule(ToparkTest::ArchiveArguments()));
        ASSERT_TRUE(QIVFdmMain && QIVFdmMain->StartupError().isEmpty());
    }
    void TearDown() override
    {
        Close();
        QivResetHiddenMessages(QivHiddenMessagesKey);
        MainDataModuleTest::TearDown();
    }
    // The viewer as the document search docks it: on a session of the archive's schema.
    void Open(QivRef<IQivDBServices> AServices = nullptr)
    {
        services = AServices ? AServices : QIVFdmMain->OracleDBServices()->Clone();
        Supports<IQivOracleDBServices>(services)->SetCurrentSchema(QStringLiteral("TOPARK"));
        browser = std::make_shared<TRecordingBrowser>(services);
        viewer.reset(TQivObjectViewerFrame::Create<TQIVV_Topark_Dokument>(nullptr, QIVFdmMain->TheMetaController, 301));
        viewer->SetClock([this] { return now; });
        viewer->SetBrowser(browser);
    }
    void Close()
    {
        if (viewer) {
            services->Rollback();
            viewer->SetBrowser(nullptr);
        }
        viewer.reset();
        browser.reset();
        services.reset();
    }
    void Yes(int ATimes = 1)
    {
        for (int i = 0; i < ATimes; ++i)
            user->AnswerButton(QivButton::Yes);
    }
    static QString Stored(const QString& ASql) { return ToparkTest::Stored(ASql); }
    // A new row in a grid's dataset with its values, posted.
    void Add(TOracleDataSet* ADs, const QVariantMap& AValues)
    {
        viewer->NyRad(ADs);
        for (auto it = AValues.begin(); it != AValues.end(); ++it)
            ADs->FieldByName(it.key())->SetValue(it.value());
        ADs->Post();
    }
    QivRef<IQivDBServices> services;
    std::shared_ptr<TRecordingBrowser> browser;
    std::unique_ptr<TQIVV_Topark_Dokument> viewer;
    qint64 now = 0;
};

} // namespace

TEST_F(DocumentViewer, ShowsADemoDocumentWithItsRecords)
{
    Open();
    EXPECT_EQ(viewer->pcSider->currentWidget(), viewer->tsDokument);
    EXPECT_EQ(viewer->pcSider->count(), 4);
    viewer->ViewObject(QStringLiteral("10001"), nullptr);
    EXPECT_EQ(viewer->edtDokNr->text(), QStringLiteral("10001"));
    EXPECT_TRUE(viewer->edtDokNr->isReadOnly()) << "a stored document keeps its number";
    EXPECT_FALSE(viewer->edtMappe->text().isEmpty());
    EXPECT_EQ(viewer->edtSider->text(),
              Stored(QStringLiteral("select topark.beregn_antall_sider(10001)::integer")));
    EXPECT_EQ(viewer->GjeldendeDokNr(), 10001);
    ASSERT_FALSE(viewer->dsetLogiskDokument->IsEmpty());
    const int logisk = viewer->GjeldendeLogiskDokumentID();
    EXPECT_EQ(viewer->edtID->text(), QString::number(logisk));
    EXPECT_EQ(viewer->dsetAvsender->FieldByName(QStringLiteral("NAVN"))->AsString(),
              Stored(QStringLiteral("select p.navn from topark.avsender a join topark.juridisk_person p on p.id = "
                                    "a.juridisk_person_id where a.logisk_dokument = %1").arg(logisk)));
    EXPECT_FALSE(viewer->dsetJournalNrForDokument->IsEmpty());
    EXPECT_TRUE(viewer->HasObject());
    QString id;
    viewer->GetObjectID(id);
    EXPECT_EQ(id, QStringLiteral("10001"));
    EXPECT_FALSE(viewer->ActionLagre->isEnabled());
    EXPECT_EQ(viewer->ActionLagre->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));

    // A number that does not exist: empty datasets, the number asked for kept.
    viewer->ViewObject(QStringLiteral("999999"), nullptr);
    EXPECT_TRUE(viewer->dsetFysiskDokument->IsEmpty());
    EXPECT_EQ(viewer->GjeldendeDokNr(), 999999);
    EXPECT_THROW(viewer->GjeldendeLogiskDokumentID(), Exception);
    viewer->ActionNeste->trigger();
    EXPECT_EQ(browser->Steps, QStringList{QStringLiteral("neste")});
}

// Laid out as narrow as it goes, the viewer still shows every date whole: with the cursor at the
// end of a date, its first digit stands at the left edge, the line not scrolled.
TEST_F(DocumentViewer, DatesShowWholeInANarrowViewer)
{
    Open();
    viewer->ViewObject(QStringLiteral("10002"), nullptr);
    viewer->resize(100, 500);
    viewer->show();
    QCoreApplication::processEvents();
    int shown = 0;
    for (QLineEdit* edit : {viewer->edtDato, viewer->edtFradato, viewer->edtTildato, viewer->edtRegDato,
                            viewer->edtKorrekturDato, viewer->edtFagligKorrekturDato}) {
        const QString date = edit->text().isEmpty() ? QStringLiteral("28.12.2000") : edit->text();
        edit->setText(date);
        edit->setCursorPosition(int(date.size()));
        (void)edit->grab(); // the line scrolls to its cursor as it is painted
        EXPECT_GT(edit->width(), edit->fontMetrics().horizontalAdvance(date)) << edit->objectName().toStdString();
        EXPECT_EQ(edit->cursorPositionAt(QPoint(0, edit->height() / 2)), 0)
            << edit->objectName().toStdString() << " shows only the end of " << date.toStdString();
        ++shown;
    }
    EXPECT_EQ(shown, 6);
    viewer->hide();
}

// The media groups are read for the document on show while their tab is the one showing, and
// for the current document when the user turns to it.
TEST_F(DocumentViewer, TheMediaGroupsTabFollowsTheDocument)
{
    Open();
    TQivMediagruppeEnheter* enheter = viewer->fraMediagrupper->Enheter();
    const auto grupper = [](int ADokNr) {
        return Stored(QStringLiteral("select count(*) from qiv_felles.mediagruppe_eksterntobjekt where "
                                     "tabell_id_beskrivelse = 301 and rad_id_beskrivelse = %1").arg(ADokNr))
            .toInt();
    };
    ASSERT_GT(grupper(10001), 0);
    viewer->ViewObject(QStringLiteral("10001"), nullptr);
    viewer->ViewObject(QStringLiteral("10002"), nullptr);
    viewer->pcSider->setCurrentWidget(viewer->tsMediagrupper);
    EXPECT_EQ(enheter->GjeldendeObjekt(), QStringLiteral("10002"));
    EXPECT_EQ(enheter->MediagruppeListe()->RecordCount(), grupper(10002));
    viewer->ViewObject(QStringLiteral("10001"), nullptr);
    EXPECT_EQ(enheter->GjeldendeObjekt(), QStringLiteral("10001"));
    EXPECT_EQ(enheter->MediagruppeListe()->RecordCount(), grupper(10001));
    viewer->pcSider->setCurrentWidget(viewer->tsDokument);
    viewer->ViewObject(QStringLiteral("10002"), nullptr);
    viewer->pcSider->setCurrentWidget(viewer->tsMediagrupper);
    EXPECT_EQ(enheter->GjeldendeObjekt(), QStringLiteral("10002"));
    EXPECT_EQ(enheter->MediagruppeListe()->RecordCount(), grupper(10002));
}

TEST_F(DocumentViewer, AnArchivistRecordsADocumentAndSavesIt)
{
    KolvaneTest::AdminExec(QStringLiteral(
        "INSERT INTO topark.juridisk_person (id, navn) VALUES (91001, 'Seamus O''Brien') ON CONFLICT DO NOTHING"));
    Open();
    viewer->ViewObject(QStringLiteral("10002"), nullptr);
    const int before = viewer->dsetLogiskDokument->RecordCount();

    // A new logical document is stored the moment it is added, with today's registration date.
    Yes();
    viewer->NyRad(viewer->dsetLogiskDokument);
    const int logisk = viewer->GjeldendeLogiskDokumentID();
    EXPECT_EQ(viewer->dsetLogiskDokument->RecordCount(), before + 1);
    EXPECT_EQ(viewer->edtRegDato->text(), QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")));
    viewer->SettLogiskFelt(QStringLiteral("MERKNAD"), QStringLiteral("Brev om kvernhuset"));
    EXPECT_TRUE(viewer->ActionLagre->isEnabled());

    // A sender typed with an apostrophe is the person of that name; another name not in the list
    // opens the search with it, and "Ny Person" makes the person and fills the row.
    Yes();
    viewer->NyRad(viewer->dsetAvsender);
    viewer->dsetAvsender->FieldByName(QStringLiteral("NAVN"))->SetValue(QStringLiteral("Seamus O'Brien"));
    viewer->dsetAvsender->Post();
    EXPECT_EQ(viewer->dsetAvsender->FieldByName(QStringLiteral("JURIDISK_PERSON_ID"))->AsInteger(), 91001);
    user->AnswerForm<TQivDialogRequest<TQivSearchDialogForm>>([&](TQivDialogRequest<TQivSearchDialogForm>&) {
        EXPECT_EQ(viewer->searchPerson->SearchText(), QStringLiteral("Niamh O'Brien"));
        EXPECT_TRUE(viewer->searchPerson->DataSet()->IsEmpty()) << "the typed text is bound: no one of that name";
        user->AnswerForm<TToparkPersonRequest>([](TToparkPersonRequest& r) {
            EXPECT_EQ(r.Navn, QStringLiteral("Niamh O'Brien"));
            r.Adresse = QStringLiteral("Corkveien 1");
            return true;
        });
        TQivSearchDialogCustomButton* ny = viewer->searchPerson->CustomButtons().Item(0);
        EXPECT_EQ(ny->Caption(), QStringLiteral("Ny Person"));
        TQivSearchDialogAction action = daOk;
        viewer->searchPerson->OnCustomButtonClick(viewer->searchPerson, ny, action);
        EXPECT_EQ(ny->ModalResult(), QivSearchDialogResult::Cancel);
        return false;
    });
    Yes();
    viewer->NyRad(viewer->dsetMottaker);
    viewer->dsetMottaker->FieldByName(QStringLiteral("NAVN"))->SetValue(QStringLiteral("Niamh O'Brien"));
    viewer->dsetMottaker->Post();
    EXPECT_EQ(viewer->dsetMottaker->FieldByName(QStringLiteral("NAVN"))->AsString(), QStringLiteral("Niamh O'Brien"));
    EXPECT_EQ(viewer->fGjeldendePersonDataset, nullptr);

    // A journal number; a locality range of one keeps only its start.
    Add(viewer->dsetJournalNrForDokument, {{QStringLiteral("JOURNALNR"), QStringLiteral("1934/0042")}});
    Add(viewer->dsetLokalitetForDokument,
        {{QStringLiteral("LOKALITET_ID_FRA"), 1234}, {QStringLiteral("V_LOKALITET_ID_TIL"), 1234}});
    EXPECT_TRUE(viewer->dsetLokalitetForDokument->FieldByName(QStringLiteral("V_LOKALITET_ID_TIL"))->IsNull());

    // A case whose theme is added while the case row is still being typed: the case first.
    viewer->NyRad(viewer->dsetSakIDokument);
    viewer->dsetSakIDokument->FieldByName(QStringLiteral("SAK_ID"))->SetValue(6);
    Yes(2); // the case, then its theme
    viewer->NyRad(viewer->dsetTemaForSakIDokument);
    EXPECT_EQ(viewer->dsetSakIDokument->State(), dsBrowse);
    viewer->dsetTemaForSakIDokument->FieldByName(QStringLiteral("BESKRIVELSE"))->SetValue(QStringLiteral("Kvernhus"));
    viewer->dsetTemaForSakIDokument->Post();
    // A place and a special folder through the pickers' client.
    Yes();
    EXPECT_TRUE(viewer->LeggTilStedForSakIDokument(3));
    EXPECT_FALSE(viewer->dsetStedForSakIDokument->FieldByName(QStringLiteral("GNAVN"))->IsNull());
    Yes();
    EXPECT_TRUE(viewer->LeggTilMappeForSakIDokument(101));
    EXPECT_FALSE(viewer->dsetMappeForSakIDokument->FieldByName(QStringLiteral("NAVN"))->IsNull());

    // Nothing is stored before "Lagre".
    EXPECT_EQ(Stored(QStringLiteral("select count(*) from topark.logisk_dokument where id = %1").arg(logisk)),
              QStringLiteral("0"));
    viewer->ActionLagre->trigger();
    EXPECT_FALSE(viewer->ActionLagre->isEnabled());
    const QString l = QString::number(logisk);
    EXPECT_EQ(Stored(QStringLiteral("select merknad from topark.logisk_dokument where id = ") + l),
              QStringLiteral("Brev om kvernhuset"));
    EXPECT_EQ(Stored(QStringLiteral("select string_agg(p.navn, '|' order by p.navn) from topark.v_avsender p where "
                                    "logisk_dokument = ") + l),
              QStringLiteral("Seamus O'Brien"));
    EXPECT_EQ(Stored(QStringLiteral("select p.adresse from topark.mottaker m join topark.juridisk_person p on p.id = "
                                    "m.juridisk_person_id where m.logisk_dokument = ") + l),
              QStringLiteral("Corkveien 1"));
    EXPECT_EQ(Stored(QStringLiteral("select journalnr from topark.journalnr_for_dokument where logisk_dokument_id = ") + l),
              QStringLiteral("1934/0042"));
    EXPECT_EQ(Stored(QStringLiteral("select lokalitet_id_fra || '-' || coalesce(lokalitet_id_til::text, 'null') from "
                                    "topark.lokalitet_for_dokument where logisk_dokument_id = ") + l),
              QStringLiteral("1234-null"));
    EXPECT_EQ(Stored(QStringLiteral("select s.sak_id || ':' || t.beskrivelse || ':' || st.id_sted || ':' || m.id_mappe "
                                    "from topark.sak_i_dokument s join topark.tema_for_sak_i_dokument t using "
                                    "(sak_i_dokument_id) join topark.sted_for_sak_i_dokument st using (sak_i_dokument_id) "
                                    "join topark.mappe_for_sak_i_dokument m using (sak_i_dokument_id) where "
                                    "s.logisk_dokument_id = ") + l),
              QStringLiteral("6:Kvernhus:3:101"));

    // Opened again, the records are there.
    viewer->ViewObject(QStringLiteral("10001"), nullptr);
    viewer->ViewObject(QStringLiteral("10002"), nullptr);
    EXPECT_EQ(viewer->dsetLogiskDokument->RecordCount(), before + 1);
    KolvaneTest::AdminExec(QStringLiteral("DELETE FROM topark.logisk_dokument WHERE id = ") + l);
    KolvaneTest::AdminExec(QStringLiteral("DELETE FROM topark.juridisk_person WHERE navn like '%O''Brien'"));
}

TEST_F(DocumentViewer, MastersBeforeDetailsAndTheRangeRule)
{
    Open();
    viewer->ViewObject(QStringLiteral("10003"), nullptr);
    // An insert under a logical document that is still being inserted is refused by the writer.
    viewer->dsetLogiskDokument->Append();
    viewer->dsetAvsender->Append();
    viewer->dsetAvsender->FieldByName(QStringLiteral("JURIDISK_PERSON_ID"))->SetValue(1);
    viewer->dsetAvsender->FieldByName(QStringLiteral("LOGISK_DOKUMENT"))->SetValue(1);
    try {
        viewer->dsetAvsender->Post();
        ADD_FAILURE() << "posted under an unsaved master";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().contains(ToparkDokumentText::MasterIkkeLagret)) << e.Message().toStdString();
    }
    EXPECT_EQ(viewer->dsetAvsender->State(), dsInsert) << "the row stays for the user";
    viewer->dsetAvsender->Cancel();
    viewer->dsetLogiskDokument->Cancel();

    // Ranges: equal ends keep only the start, different ends both; map cabinets alike.
    Add(viewer->dsetKartskapForDokument,
        {{QStringLiteral("KARTSKAPNR_FRA"), 12}, {QStringLiteral("V_KARTSKAPNR_TIL"), 12}, {QStringLiteral("UNR"), QStringLiteral("B")}});
    EXPECT_TRUE(viewer->dsetKartskapForDokument->FieldByName(QStringLiteral("V_KARTSKAPNR_TIL"))->IsNull());
    Add(viewer->dsetLokalitetForDokument,
        {{QStringLiteral("LOKALITET_ID_FRA"), 10}, {QStringLiteral("V_LOKALITET_ID_TIL"), 14}});
    EXPECT_EQ(viewer->dsetLokalitetForDokument->FieldByName(QStringLiteral("V_LOKALITET_ID_TIL"))->AsInteger(), 14);

    // Dates before 1500 and in the future are refused; today and empty pass.
    for (auto [date, text] : {std::pair{QDate(1499, 12, 31), ToparkDokumentText::DatoFor1500 + QStringLiteral("31.12.1499")},
                              std::pair{QDate::currentDate().addDays(1), ToparkDokumentText::DatoIFremtiden}}) {
        try {
            TQIVV_Topark_Dokument::KontrollerDato(QDateTime(date, QTime(0, 0)));
            ADD_FAILURE() << date.toString().toStdString();
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), text);
        }
    }
    EXPECT_NO_THROW(TQIVV_Topark_Dokument::KontrollerDato(QDateTime(QDate::currentDate(), QTime(0, 0))));
    EXPECT_NO_THROW(TQIVV_Topark_Dokument::KontrollerDato(QDateTime()));
}

TEST_F(DocumentViewer, SaveQuestionDiscardAndDelete)
{
    Open();
    viewer->ViewObject(QStringLiteral("10004"), nullptr);
    const auto change = [&](const QString& AText) { viewer->SettLogiskFelt(QStringLiteral("MERKNAD"), AText); };
    const QString stored = QStringLiteral("select coalesce(merknad, '-') from topark.logisk_dokument where id = %1")
                               .arg(viewer->GjeldendeLogiskDokumentID());
    const QString original = Stored(stored);

    // Cancel: the change stays pending in the open viewer; No: discarded; Yes: saved.
    change(QStringLiteral("Endret én gang"));
    user->AnswerButton(QivButton::Cancel);
    EXPECT_THROW(viewer->SporOmLagring(), EAbort);
    EXPECT_TRUE(viewer->ActionLagre->isEnabled());
    user->AnswerButton(QivButton::No);
    viewer->SporOmLagring();
    EXPECT_FALSE(viewer->ActionLagre->isEnabled());
    EXPECT_EQ(Stored(stored), original);
    change(QStringLiteral("Endret to ganger"));
    user->Answer([](const TQivMessageRequest& r) {
        EXPECT_EQ(r.Text, ToparkDokumentText::SporOmLagring);
        return TQivMessageAnswer{0, false};
    });
    viewer->SporOmLagring();
    EXPECT_EQ(Stored(stored), QStringLiteral("Endret to ganger"));
    KolvaneTest::AdminExec(QStringLiteral("UPDATE topark.logisk_dokument SET merknad = NULL WHERE merknad = 'Endret to ganger'"));

    // "Angre" discards and shows the document as stored.
    viewer->ViewObject(QStringLiteral("10004"), nullptr);
    change(QStringLiteral("Angres"));
    viewer->ActionAngre->trigger();
    EXPECT_NE(viewer->memMerknad->toPlainText(), QStringLiteral("Angres"));
    EXPECT_FALSE(viewer->ActionLagre->isEnabled());

    // "Slett" asks, removes in the transaction, and the base's question follows: discarding it
    // rolls the removal back, and no document is shown.
    Yes();
    user->AnswerButton(QivDiscardButton);
    viewer->ActionSlett->trigger();
    EXPECT_EQ(viewer->GjeldendeDokNr(), 0);
    EXPECT_EQ(Stored(QStringLiteral("select count(*) from topark.fysisk_dokument where doknr = 10004")), QStringLiteral("1"));
}

// Work on the viewer's session past its datasets (a package call that writes) lights "Lagre" by
// itself, with nobody telling the viewer; "Lagre" saves it through the viewer, "Angre" undoes it.
TEST_F(DocumentViewer, APackageCallOnTheSessionLightsLagreByItself)
{
    Open();
    viewer->ViewObject(QStringLiteral("10004"), nullptr);
    ASSERT_FALSE(viewer->ActionLagre->isEnabled());
    const int id = viewer->GjeldendeLogiskDokumentID();
    const QString stored = QStringLiteral("select coalesce(merknad, '-') from topark.logisk_dokument where id = %1").arg(id);
    const QString original = Stored(stored);
    const auto packageCall = [&](const QString& AText) {
        TOracleQuery q;
        q.SetSession(viewer->dsetFysiskDokument->Session());
        q.SetSQL(QStringLiteral("begin update topark.logisk_dokument set merknad = :tekst where id = :id; end;"));
        q.DeclareVariable(QStringLiteral("tekst"), otString);
        q.DeclareVariable(QStringLiteral("id"), otInteger);
        q.SetVariable(QStringLiteral("tekst"), AText);
        q.SetVariable(QStringLiteral("id"), id);
        q.Execute();
    };

    packageCall(QStringLiteral("Fra pakken"));
    EXPECT_TRUE(viewer->ActionLagre->isEnabled());
    EXPECT_TRUE(viewer->HasPendingUpdates());
    viewer->ActionLagre->trigger();
    EXPECT_FALSE(viewer->ActionLagre->isEnabled());
    EXPECT_EQ(Stored(stored), QStringLiteral("Fra pakken"));

    packageCall(QStringLiteral("Angres"));
    EXPECT_TRUE(viewer->ActionLagre->isEnabled());
    viewer->ActionAngre->trigger();
    EXPECT_FALSE(viewer->ActionLagre->isEnabled());
    EXPECT_EQ(Stored(stored), QStringLiteral("Fra pakken"));

    // Pending work of a package call is asked about as the viewer moves on, and saved when told so.
    packageCall(QStringLiteral("Spurt"));
    user->Answer([](const TQivMessageRequest& r) {
        EXPECT_EQ(r.Text, ToparkDokumentText::SporOmLagring);
        return TQivMessageAnswer{0, false};
    });
    viewer->SporOmLagring();
    EXPECT_FALSE(viewer->ActionLagre->isEnabled());
    EXPECT_EQ(Stored(stored), QStringLiteral("Spurt"));
    KolvaneTest::AdminExec(QStringLiteral("UPDATE topark.logisk_dokument SET merknad = %1 WHERE id = %2")
                               .arg(original == QLatin1String("-") ? QStringLiteral("NULL") : QLatin1Char('\'') + original + QLatin1Char('\''))
                               .arg(id));
}

TEST_F(DocumentViewer, AReaderChangesNothing)
{
    Open(ToparkTest::Services(KolvaneTest::User(QStringLiteral("KOLVANE_LESER"))));
    EXPECT_FALSE(viewer->HarSkrivetilgang());
    EXPECT_TRUE(viewer->ReadOnlyMode());
    viewer->ViewObject(QStringLiteral("10001"), nullptr);
    EXPECT_FALSE(viewer->dsetLogiskDokument->IsEmpty()) << "he reads the document";
    for (QToolBar* nav : viewer->Navigators)
        EXPECT_TRUE(nav->isHidden()) << nav->objectName().toStdString();
    for (TOracleDataSet* ds : viewer->findChildren<TOracleDataSet*>())
        EXPECT_TRUE(ds->ReadOnly) << ds->objectName().toStdString();
    for (QWidget* w : std::initializer_list<QWidget*>{viewer->btnSteder, viewer->btnMapper, viewer->grpKorrektur,
                                                     viewer->grpFagligKorrektur, viewer->chkUsikker,
                                                     viewer->chkAvskjermetAvsenderMottaker,
                                                     viewer->cboRegistreringssignatur})
        EXPECT_TRUE(w->isHidden()) << w->objectName().toStdString();
    for (TQivGrid* grid : viewer->Grids)
        EXPECT_FALSE(grid->Model()->flags(grid->Model()->index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_THROW(viewer->dsetJournalNrForDokument->Append(), Exception) << "no new rows, also not by a paste";
    EXPECT_THROW(viewer->SettLogiskFelt(QStringLiteral("MERKNAD"), QStringLiteral("x")), Exception);
    // What the server would refuse him is not offered.
    EXPECT_FALSE(viewer->ActionSlett->isEnabled());
    EXPECT_FALSE(viewer->btnFilerTilServer->isEnabled());
    viewer->UpdateActions();
    EXPECT_FALSE(viewer->ActionSlett->isEnabled()) << "also after the actions are brought up to date";
    if (const QByteArray dir = qgetenv("KOLVANE_SCREENSHOT_DIR"); !dir.isEmpty()) {
        viewer->resize(1200, 800);
        viewer->show();
        viewer->grab().save(QDir(QString::fromLocal8Bit(dir)).filePath(QStringLiteral("topark_dokument_leser.png")));
    }

    // A refusal the server still sends reaches him in words, not as its code.
    Yes();
    try {
        QString rowId;
        bool applied = false;
        ToparkApplyRecord(ApplyRecord_FysiskDokument, viewer->fToparkPackage, viewer->dsetFysiskDokument, u'D', rowId,
                          applied);
        ADD_FAILURE() << "the server took a reader's deletion";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), ToparkIngenSkrivetilgangText);
    }
    services->Rollback();

    // The archive refuses him too, through the package and straight into the tables.
    try {
        viewer->fToparkPackage->NewJournalnrForDokument(1, QStringLiteral("1999/1"));
        ADD_FAILURE() << "the server took a reader's change";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("ORA-20702"))) << e.Message().toStdString();
    }
    services->Rollback();
    EXPECT_THROW(services->ExecSQL(QStringLiteral("delete from topark.avsender where logisk_dokument = 1")), Exception);
    services->Rollback();
    EXPECT_EQ(Stored(QStringLiteral("select count(*) from topark.avsender where logisk_dokument = 1")), QStringLiteral("1"));
}
