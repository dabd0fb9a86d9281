// The registration dialogs on the tables of the metadata: the choice of media card type and
// relation before registering on a collection object ("Velg"), the initial values of new cards,
// the set-up tabs with their person search, the set-up files and the set-up mode that edits a
// stored process string.
#include "MediaTestSupport.h"
#include "media/widgets/F_BildeInnlegging.h"
#include "media/widgets/F_BildeInnlegging_Forvalg.h"
#include "media/widgets/F_DokumentInnlegging.h"
#include "media/widgets/Fra_BildeInnlegging_InitOppsett.h"
#include "forms/widgets/D_L1ExpressGridExport.h"
#include "forms/widgets/QIV_MetaData_ExpressInspector.h"
#include "basis/widgets/QIV_InteractionDialogs.h"
#include "meta/QIV_MetaData.h"
#include "support/FakeInteraction.h"
#include "support/TimeLimits.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

QStringList Column(const QTableWidget* AGrid, int AColumn)
{
    QStringList values;
    for (int r = 0; r < AGrid->rowCount(); ++r)
        values << AGrid->item(r, AColumn)->text();
    return values;
}

QStringList Items(const QComboBox* ABox)
{
    QStringList items;
    for (int i = 0; i < ABox->count(); ++i)
        items << ABox->itemText(i);
    return items;
}

QStringList Tabs(const QTabWidget* ATabs)
{
    QStringList tabs;
    for (int i = 0; i < ATabs->count(); ++i)
        tabs << ATabs->tabText(i);
    return tabs;
}

class Registrering : public FormsTest {
protected:
    void SetUp() override
    {
        FormsTest::SetUp();
        services = NewServices();
    }
    void TearDown() override
    {
        services.reset();
        Flush();
        FormsTest::TearDown();
    }
    QStringList Names(const QString& ASQL) const
    {
        QStringList names;
        services->FillStrings(ASQL, names, false, 0);
        return names;
    }
    QivRef<IQivDBServices> services;
    MediaTest::LocalFiles files{"R"};
    TScopedFakeInteraction user;
};

// The three lists follow each other; "Ok" needs a card type and a relation. The card types are a
// distinct list ordered by what it shows (a distinct list cannot be ordered by a column it does
// not hold, which the database refuses).
TEST_F(Registrering, PreselectionListsAreLinkedAndOkNeedsARelation)
{
    TfrmBildeInnlegging_Forvalg form(nullptr, services, Table(102));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Velg"));
    EXPECT_EQ(Column(form.grdMediaobjekttype, 0), (QStringList{QStringLiteral("Dokument"), QStringLiteral("Fotografi")}));
    EXPECT_EQ(Column(form.grdMediakorttype, 0), (QStringList{QStringLiteral("112")}));
    EXPECT_EQ(Column(form.grdRelasjonstype, 0), (QStringList{QStringLiteral("2")}));
    EXPECT_TRUE(form.btnOk->isEnabled());

    form.grdMediaobjekttype->setCurrentCell(1, 0);
    EXPECT_EQ(Column(form.grdMediakorttype, 0), (QStringList{QStringLiteral("101")}));
    EXPECT_EQ(Column(form.grdRelasjonstype, 0), (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
    form.grdRelasjonstype->setCurrentCell(1, 0);
    EXPECT_EQ(form.ValgtMediakortTabellId(), 101);
    EXPECT_EQ(form.ValgtRelasjonId(), 2);

    // a table that takes no media: empty lists, and only "Avbryt" closes the window
    TfrmBildeInnlegging_Forvalg none(nullptr, services, Table(103));
    EXPECT_EQ(none.grdMediaobjekttype->rowCount(), 0);
    EXPECT_EQ(none.grdMediakorttype->rowCount(), 0);
    EXPECT_FALSE(none.btnOk->isEnabled());
    EXPECT_FALSE(TQivMediatypeForvalg::KanVelges(101, 0));
}

// On a collection object the user first chooses the card type and relation; the dialog then
// registers through the chosen media card table. "Avbryt" there opens nothing.
TEST_F(Registrering, CollectionObjectRegistrationAsksForTheCardTypeFirst)
{
    const QString objekt = KolvaneTest::AdminSelect(QStringLiteral("select min(gjenstand_id) from foto_solgran.gjenstand"));
    user->AnswerForm<TQivMediatypeForvalgRequest>([&](TQivMediatypeForvalgRequest& r) {
        EXPECT_EQ(r.SamlingsobjektTable, Table(102));
        return false;
    });
    TfrmBildeInnlegging::LastOppTilSamlingsobjekt(services, Table(102), objekt);
    EXPECT_EQ(user->Unanswered(), 0) << "after Avbryt no dialog opens";

    // the window of the choice, worked as the user would: the photographs, "Avbilder", Ok
    user->AnswerForm<TQivMediatypeForvalgRequest>([&](TQivMediatypeForvalgRequest& r) {
        TfrmBildeInnlegging_Forvalg form(nullptr, r.DBServices, r.SamlingsobjektTable);
        form.grdMediaobjekttype->setCurrentCell(1, 0);
        form.btnOk->click();
        EXPECT_EQ(form.result(), QDialog::Accepted);
        r.MediakortTable = Table(form.ValgtMediakortTabellId());
        r.RelasjonID = form.ValgtRelasjonId();
        return true;
    });
    // the stored initial values publish the new card (the demo's leave it off)
    KolvaneTest::AdminExec(QStringLiteral("UPDATE qiv_metadata.skjema__init_oppsett "
                                          "SET innhold = replace(innhold, '>0</Field>', '>1</Field>') WHERE init_oppsett_id = 1"));
    const QString tif = files.Tiff(QStringLiteral("objekt.tif"));
    user->AnswerForm<TQivDialogRequest<TfrmMediaInnlegging>>([&](TQivDialogRequest<TfrmMediaInnlegging>& r) {
        TfrmMediaInnlegging& dialog = *r.Dialog;
        EXPECT_EQ(Tabs(dialog.pcOppsett), (QStringList{QStringLiteral("Digital original"), QStringLiteral("Analog original"),
                                                       QStringLiteral("Innhold, mediakort")}))
            << "a new photo card takes initial values; the object is given";
        dialog.SetFilnavn({tif});
        dialog.btnLeggInn->click();
        EXPECT_TRUE(KolvaneTest::WaitUntil([&] { return !dialog.Busy(); }));
        return dialog.result() == QDialog::Accepted;
    });
    TfrmBildeInnlegging::LastOppTilSamlingsobjekt(services, Table(102), objekt);
    EXPECT_EQ(user->Unanswered(), 0);
    EXPECT_TRUE(user->Messages().isEmpty()) << "with an object given there is no summary of new cards";
    // the new photo card hangs under the object in the chosen relation and carries the stored
    // layout's initial value
    const QString mediafil = KolvaneTest::AdminSelect(
        QStringLiteral("select max(mediafil_id) from qiv_felles.media_fil where opprinnelig_filnavn = '%1'")
            .arg(QFileInfo(tif).fileName()));
    EXPECT_EQ(KolvaneTest::AdminSelect(QStringLiteral("select count(*) from qiv_felles.mediagruppe_eksterntobjekt e "
                                                      "join qiv_felles.media_fil f using (mediagruppe_enhets_id) "
                                                      "where e.tabell_id_beskrivelse = 102 and e.rad_id_beskrivelse = %1 "
                                                      "and f.mediafil_id = %2")
                                           .arg(objekt, mediafil)),
              QStringLiteral("1"));
    EXPECT_EQ(KolvaneTest::AdminSelect(QStringLiteral("select k.kan_webpubliseres from qiv_felles.mediagruppe_eksterntobjekt e "
                                                      "join qiv_felles.media_fil f using (mediagruppe_enhets_id) "
                                                      "join foto_solgran.fotoark k on k.fotoark_id = e.rad_id_beskrivelse "
                                                      "where e.tabell_id_beskrivelse = 101 and f.mediafil_id = %1")
                                           .arg(mediafil)),
              QStringLiteral("1"));
    KolvaneTest::AdminExec(QStringLiteral("UPDATE qiv_metadata.skjema__init_oppsett "
                                          "SET innhold = replace(innhold, '>1</Field>', '>0</Field>') WHERE init_oppsett_id = 1"));
}

// A card type that holds documents takes documents, though the image registration asked.
TEST_F(Registrering, ADocumentCardTypeOpensTheDocumentDialog)
{
    user->AnswerForm<TQivMediatypeForvalgRequest>([&](TQivMediatypeForvalgRequest& r) {
        TfrmBildeInnlegging_Forvalg form(nullptr, r.DBServices, r.SamlingsobjektTable);
        form.grdMediaobjekttype->setCurrentCell(0, 0); // "Dokument"
        r.MediakortTable = Table(form.ValgtMediakortTabellId());
        r.RelasjonID = form.ValgtRelasjonId();
        return true;
    });
    QString title;
    user->AnswerForm<TQivDialogRequest<TfrmMediaInnlegging>>([&](TQivDialogRequest<TfrmMediaInnlegging>& r) {
        title = r.Dialog->windowTitle();
        return false;
    });
    TfrmBildeInnlegging::LastOppTilSamlingsobjekt(services, Table(102), QStringLiteral("1"));
    EXPECT_EQ(title, QStringLiteral("Dokumentinnlegging"));
}

// The frame of initial values: a stored layout when the table has one, else the whole field tree;
// only what has content goes into the XML.
TEST_F(Registrering, InitialValuesFromAStoredLayoutOrTheFullTree)
{
    TfraBildeInnlegging_InitOppsett frame;
    frame.Init(services, Table(101));
    EXPECT_EQ(Items(frame.cboLayout), (QStringList{QStringLiteral("Ny registrering")}));
    EXPECT_GT(frame.SelectedLayoutID(), 0);
    const QString xml = frame.GetXMLInitScript();
    // The demo's stored values leave web publishing off until the card is proof-read.
    EXPECT_TRUE(xml.contains(QStringLiteral(">0</Field>"))) << xml.toStdString();

    TfraBildeInnlegging_InitOppsett full;
    full.Init(services, Table(112));
    EXPECT_EQ(full.cboLayout->count(), 0);
    EXPECT_EQ(full.SelectedLayoutID(), 0);
    EXPECT_FALSE(full.GetXMLInitScript().contains(QStringLiteral("<Field"))) << "nothing typed, no field";
    QivRef<IQivInspectorRow> row;
    for (TQivVerticalGridRow* r : full.cxInspector->AllRows())
        if (auto found = QIV_FindInspectorRow(r); found && found->GetNodeField()->GetField()->FieldName() == QStringLiteral("TITTEL"))
            row = found;
    ASSERT_NE(row, nullptr);
    row->SetSearchText(QStringLiteral("Brev fra O'Brien"));
    EXPECT_TRUE(full.GetXMLInitScript().contains(QStringLiteral("Brev fra O&apos;Brien")) ||
                full.GetXMLInitScript().contains(QStringLiteral("Brev fra O'Brien")));
}

// The person search binds what the user typed: an apostrophe finds the person, % and _ are
// no wildcards; a new person is inserted with the name as typed.
TEST_F(Registrering, PersonSearchBindsWhatWasTyped)
{
    KolvaneTest::AdminExec(QStringLiteral(
        "INSERT INTO qiv_felles.person (person_id, navn, adresse, museums_id) VALUES "
        "(91001, 'Seamus O''Brien', 'Corkveien 1', 1), (91002, 'Olav 50% Obrien', NULL, 1), "
        "(91003, 'Olav 50X Obrien', NULL, NULL), (91004, 'Ola O''Brien i annet museum', NULL, 2) ON CONFLICT DO NOTHING"));
    TfrmBildeInnlegging dialog(nullptr, services);
    dialog.Open(Table(101), nullptr, QString(), 0);
    const auto found = [&](const QString& ATyped) {
        TQivPersonSok sok = QivPersonSok(ATyped, 1);
        EXPECT_FALSE(sok.SQL.contains(ATyped.toUpper())) << "the text is bound, never pasted";
        QStringList names;
        user->AnswerForm<TQivDialogRequest<TQivSearchDialogForm>>([&](TQivDialogRequest<TQivSearchDialogForm>& r) {
            TOracleDataSet* ds = dialog.PersonSearchDialog->DataSet();
            for (ds->First(); !ds->Eof(); ds->Next())
                names << ds->FieldByName(QStringLiteral("NAVN"))->AsString();
            ds->First();
            if (names.isEmpty())
                return false;
            r.Dialog->setResult(QivSearchDialogResult::Ok);
            return true;
        });
        dialog.PersonSearchDialog->SetSearchText(ATyped);
        dialog.VelgPerson(true);
        return names;
    };
    EXPECT_EQ(found(QStringLiteral("o'brien")), (QStringList{QStringLiteral("Seamus O'Brien")}));
    EXPECT_EQ(dialog.cboPerson->text(), QStringLiteral("Seamus O'Brien"));
    EXPECT_EQ(dialog.DigitaleData().PersonID(), 91001);
    EXPECT_EQ(found(QStringLiteral("50%")), (QStringList{QStringLiteral("Olav 50% Obrien")}));
    EXPECT_EQ(found(QStringLiteral("50_")), QStringList());

    // "Ny Person": the name as typed, in the user's universe; the search window closes as cancelled
    TQivSearchDialogCustomButton* ny = dialog.PersonSearchDialog->CustomButtons().Item(0);
    EXPECT_EQ(ny->Caption(), QStringLiteral("Ny Person"));
    TQivSearchDialogAction action = daOk;
    user->AnswerText(QString(), false);
    dialog.PersonSearchDialog->OnCustomButtonClick(dialog.PersonSearchDialog, ny, action);
    EXPECT_EQ(action, daNone) << "cancelled: the search stays open";
    user->AnswerText(QStringLiteral("Niamh O'Brien"));
    action = daOk;
    dialog.PersonSearchDialog->OnCustomButtonClick(dialog.PersonSearchDialog, ny, action);
    EXPECT_EQ(ny->ModalResult(), QivSearchDialogResult::Cancel);
    EXPECT_EQ(services->SelectString(QStringLiteral("select museums_id from felles__person where navn = 'Niamh O''Brien'"),
                                     QString()),
              QStringLiteral("1"));
    services->Rollback();
}

// The set-up tabs: the lookups, the film formats following the reflex box, a set-up file saved and
// loaded again, and the set-up mode that edits a stored process string.
TEST_F(Registrering, SetUpTabsFilesAndSetUpMode)
{
    TfrmBildeInnlegging dialog(nullptr, services);
    dialog.Open(Table(101), nullptr, QString(), 0);
    EXPECT_EQ(dialog.chkAnalogRefleksKopi->checkState(), Qt::PartiallyChecked);
    const QStringList film1 = Names(QStringLiteral("select navn from qiv_felles.filmformat where enhets_type=1 order by navn"));
    const QStringList film2 = Names(QStringLiteral("select navn from qiv_felles.filmformat where enhets_type=2 order by navn"));
    EXPECT_EQ(Items(dialog.cboAnalogFormat), film1);
    dialog.chkAnalogRefleksKopi->click(); // greyed -> checked
    EXPECT_EQ(dialog.chkAnalogRefleksKopi->checkState(), Qt::Checked);
    EXPECT_EQ(Items(dialog.cboAnalogFormat), film2);
    dialog.chkAnalogRefleksKopi->click(); // unchecked
    EXPECT_EQ(Items(dialog.cboAnalogFormat), film1);
    dialog.chkAnalogRefleksKopi->click(); // greyed
    EXPECT_EQ(Items(dialog.cboAnalogFormat), film1);
    dialog.chkAnalogRefleksKopi->click(); // checked
    EXPECT_EQ(Items(dialog.cboAnalogFormat), film2);
    EXPECT_GT(dialog.cboRolle->count(), 1);

    dialog.txtOpptaksdato->setText(QStringLiteral("3.4.2021"));
    dialog.txtSamling->setText(QStringLiteral("Skanning 2021"));
    dialog.cboRolle->setCurrentIndex(1);
    dialog.txtAnalogSamling->setText(QStringLiteral("Glassplater"));
    dialog.cboAnalogFormat->setCurrentIndex(0);
    const QString prosess = dialog.ProsessString();

    QTemporaryDir dir;
    const QString chosen = dir.filePath(QStringLiteral("oppsett"));
    user->AnswerForm<TQivSaveFileRequest>([&](TQivSaveFileRequest& r) {
        EXPECT_EQ(r.DefaultSuffix, QStringLiteral("QIV_Settings"));
        r.FileName = chosen;
        return true;
    });
    dialog.LagreOppsettTilFil();
    ASSERT_TRUE(QFile::exists(chosen + QStringLiteral(".QIV_Settings")));

    TfrmBildeInnlegging other(nullptr, services);
    other.Open(Table(101), nullptr, QString(), 0);
    user->AnswerForm<TQivVelgFilerRequest>([&](TQivVelgFilerRequest& r) {
        EXPECT_TRUE(r.Single);
        r.Files = {chosen + QStringLiteral(".QIV_Settings")};
        return true;
    });
    other.HentOppsettFraFil();
    EXPECT_EQ(other.txtSamling->text(), QStringLiteral("Skanning 2021"));
    EXPECT_EQ(other.txtOpptaksdato->text(), QStringLiteral("03.04.2021"));
    EXPECT_EQ(other.cboRolle->currentIndex(), 1);
    EXPECT_EQ(other.txtAnalogSamling->text(), QStringLiteral("Glassplater"));
    EXPECT_EQ(other.chkAnalogRefleksKopi->checkState(), Qt::Checked);
    EXPECT_EQ(other.cboAnalogFormat->currentText(), film2.value(0));
    EXPECT_EQ(other.ProsessString(), prosess);

    // the set-up mode: only the tabs, OK and "Avbryt"; OK gives the edited string, "Avbryt" the one that came
    QString out;
    user->AnswerForm<TQivDialogRequest<TfrmMediaInnlegging>>([&](TQivDialogRequest<TfrmMediaInnlegging>& r) {
        TfrmMediaInnlegging& d = *r.Dialog;
        EXPECT_EQ(Tabs(d.pcOppsett), (QStringList{QStringLiteral("Digital original"), QStringLiteral("Analog original")}));
        EXPECT_FALSE(d.btnVelg->isVisibleTo(&d));
        EXPECT_FALSE(d.btnLeggInn->isVisibleTo(&d));
        EXPECT_TRUE(d.btnOK->isVisibleTo(&d));
        EXPECT_EQ(d.txtSamling->text(), QStringLiteral("Skanning 2021"));
        d.txtSamling->setText(QStringLiteral("Endret"));
        d.btnOK->click();
        return d.result() == QDialog::Accepted;
    });
    EXPECT_TRUE(TfrmBildeInnlegging::RedigerXMLOppsett(services, Table(101), prosess, out));
    EXPECT_TRUE(out.contains(QStringLiteral("Endret")));
    user->AnswerForm<TQivDialogRequest<TfrmMediaInnlegging>>([&](TQivDialogRequest<TfrmMediaInnlegging>& r) {
        r.Dialog->txtSamling->setText(QStringLiteral("Forkastet"));
        r.Dialog->reject();
        return false;
    });
    EXPECT_FALSE(TfrmBildeInnlegging::RedigerXMLOppsett(services, Table(101), prosess, out));
    EXPECT_EQ(out, prosess);
    user->AnswerForm<TQivDialogRequest<TfrmMediaInnlegging>>([&](TQivDialogRequest<TfrmMediaInnlegging>& r) {
        EXPECT_TRUE(r.Dialog->txtSamling->text().isEmpty());
        r.Dialog->btnOK->click();
        return true;
    });
    EXPECT_TRUE(TfrmBildeInnlegging::RedigerXMLOppsett(services, Table(101), QStringLiteral("  "), out));
    EXPECT_TRUE(out.startsWith(QStringLiteral("<IMAGE"))) << out.toStdString();
    EXPECT_EQ(user->Unanswered(), 0);
}

} // namespace

// Shown as the program shows them, fitted to the room a 1600x1000 screen leaves at 150 % (and to
// the test screen), the registration dialogs are no larger than the room, with their own buttons
// in view: the set-up, the counters and the lists scroll above them. The photographs' dialog has the tab of the new cards' initial values.
TEST_F(Registrering, TheDialogsFitTheScreenWithTheirButtonsInView)
{
    const QRect kRom(0, 0, 1600 * 2 / 3, 1000 * 2 / 3);
    struct TSeen {
        QSize Size;
        QRect Room;
        QStringList Outside;
    };
    const auto shown = [&](TfrmMediaInnlegging& ADialog) {
        TSeen seen;
        user->AnswerForm<TQivDialogRequest<TfrmMediaInnlegging>>([&](TQivDialogRequest<TfrmMediaInnlegging>& r) {
            // The room of a 1600x1000 screen at 150 %; shown, the dialog fits the test screen too.
            QivFitWindowToScreen(r.Dialog, kRom);
            QTimer::singleShot(0, r.Dialog, [&seen, kRom, d = r.Dialog] {
                seen.Room = d->screen()->availableGeometry() & kRom;
                seen.Size = d->frameGeometry().size();
                for (QWidget* b : std::initializer_list<QWidget*>{d->btnLeggInn, d->cbFortsettVedFeil, d->btnAvbryt})
                    if (!b->isVisible() || !d->rect().contains(QRect(b->mapTo(d, QPoint(0, 0)), b->size())))
                        seen.Outside << b->objectName();
                d->reject();
            });
            return r.ShowForm();
        });
        TQivDialogRequest<TfrmMediaInnlegging> request(&ADialog);
        QivInteraction().ExecuteForm(request);
        return seen;
    };
    TfrmBildeInnlegging bilder(nullptr, services);
    bilder.Open(Table(101), nullptr, QString(), 0);
    ASSERT_EQ(bilder.pcOppsett->count(), 3) << "the tab of the new cards' initial values";
    TfrmDokumentInnlegging dokumenter(nullptr, services);
    dokumenter.Open(Table(112), nullptr, QString(), 0);
    for (TfrmMediaInnlegging* dialog : std::initializer_list<TfrmMediaInnlegging*>{&bilder, &dokumenter}) {
        const TSeen seen = shown(*dialog);
        const std::string name = dialog->windowTitle().toStdString();
        ASSERT_TRUE(seen.Room.isValid()) << name;
        EXPECT_LE(seen.Size.width(), seen.Room.width()) << name;
        EXPECT_LE(seen.Size.height(), seen.Room.height()) << name;
        EXPECT_TRUE(seen.Outside.isEmpty()) << name << ": " << seen.Outside.join(QLatin1Char(' ')).toStdString();
    }
}
