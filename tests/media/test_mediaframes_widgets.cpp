// The media frames as the user sees them: the plain media card viewer that the database names for
// photo cards, docked with a browser, showing a card's stamp picture and its units; and the
// relation dialog's check box held while a non-standard relation is selected.
#include "forms/FormsTestSupport.h"

#include "basis/QIV_Graphics.h"
#include "media/widgets/Fra_MiniBilde.h"

#include "media/widgets/F_QIVFelles_MediagruppeRelasjonDialog.h"
#include "media/widgets/Fra_MediakortViewer.h"
#include "media/widgets/QIVV_Felles_MediagrupperInit.h"
#include "media/QIV_PhotoUploading_Imp.h"
#include "forms/widgets/QIV_ExpressGrid.h"
#include "shell/QIVF_DMain.h"
#include "shell/QIVF_UViewerDefinitions.h"
#include "shell/widgets/QIVP_StaticLinkQIVFellesMediagrupper.h"
#include "support/KolvaneTestDb.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDropEvent>
#include "basis/widgets/QIV_ExplorerViewer.h"
#include "meta/QIV_MetaData.h"
#include <QComboBox>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// Drives the media viewers and frames as the program builds them, then takes them apart in a fixed
// order. A test either calls LinkedViewer, which fills Viewer and Frame and docks a recording
// browser, or builds a frame or dialog on the stack and leaves both members empty. A test that
// used LinkedViewer hands back the browser with SetBrowser(nullptr) as its last step, because
// TearDown does not. Expected values are read through KolvaneTest::AdminSelect rather than through
// the viewer's own datasets.
class MediaFrameWidgets : public FormsTest {
protected:
    void TearDown() override
    {
        // The viewer is released before the widget is deleted, and both go before the package that
        // supplied them is unlinked. Unlinking earlier would leave a live viewer of a package that
        // is no longer registered.
        Viewer.reset();
        delete Frame.data();
        Flush();
        QivStaticUnlinkQIVFellesMediagrupper();
        FormsTest::TearDown();
    }
    // The viewer the database names for the table, from the linked media group package, docked
    // with a browser over services of its own.
    template <class TFrame>
    TFrame* LinkedViewer(int ATableId)
    {
        // Linking and registering come before CreateViewer, so that the viewer named for the table
        // can be found when it is asked for.
        QivStaticLinkQIVFellesMediagrupper();
        QivRegisterLinkedPackages();
        Viewer = QIVFdmMain->CreateViewer(QIVFdmMain, QIVFdmMain->MetaController(), ATableId, QString());
        if (!Viewer)
            return nullptr;
        Frame = Viewer->GetControl();
        Viewer->SetBrowser(std::make_shared<TRecordingBrowser>(NewServices()));
        Frame->resize(900, 640);
        Frame->show();
        // The cast gives null when the control is of another widget class, so the callers'
        // ASSERT_TRUE(frame) checks both that a viewer was made and that it is of the expected
        // kind.
        return qobject_cast<TFrame*>(Viewer->GetControl());
    }
    QivRef<IQIVObjectViewer> Viewer;
    // A guarded pointer: if the control is destroyed along with the viewer it turns null, and the
    // delete in TearDown then does nothing.
    QPointer<QWidget> Frame;
};

} // namespace

// Takes one viewer through a card with units, an empty id, and the same card again, so that what
// the first card left behind would show up in the empty state. The last part follows a changed
// default picture up to the save.
TEST_F(MediaFrameWidgets, APhotoCardShowsItsPictureAndUnitsInThePlainViewer)
{
    auto* frame = LinkedViewer<TQivMediakortViewer>(101);
    ASSERT_TRUE(frame);
    QivRef<IQIVObjectViewer> viewer = Viewer;
    // Taking the id from the link table gives a card with at least one unit, which the checks on
    // the unit list below depend on.
    const QString card = KolvaneTest::AdminSelect(QStringLiteral(
        "select min(rad_id_beskrivelse) from qiv_felles.mediagruppe_eksterntobjekt where tabell_id_beskrivelse = 101"));
    viewer->ViewObject(card, nullptr);
    EXPECT_FALSE(frame->lblTittel->text().isEmpty());
    ASSERT_TRUE(frame->MiniBildeFrame());
    // The picture arrives after ViewObject has returned, so the test waits for the placeholder to
    // go instead of checking once.
    EXPECT_TRUE(KolvaneTest::WaitUntil([&] { return !frame->MiniBildeFrame()->ViserPlassholder(); }))
        << "the card's stamp picture";
    TfraMediaGruppeEnhet_Enkel* units = frame->fraMediagrupper;
    // The unit frame writes a failure to show into this label instead of throwing, so an empty
    // text is the sign that showing went well.
    EXPECT_TRUE(units->lblException->text().isEmpty()) << units->lblException->text().toStdString();
    EXPECT_GT(units->Enheter()->MediagruppeListe()->RecordCount(), 0);
    EXPECT_TRUE(units->btnSettDefault->isEnabled());
    EXPECT_TRUE(units->btnNyttFoto->isEnabled());
    EXPECT_FALSE(units->chkAutoopplasting->isEnabled()) << "a media card takes no auto-upload";
    QString id;
    frame->GetObjectID(id);
    EXPECT_EQ(id, card);
    // an object without units: the placeholder and an empty list
    viewer->ViewObject(QString(), nullptr);
    EXPECT_TRUE(frame->MiniBildeFrame()->ViserPlassholder());
    EXPECT_EQ(units->Enheter()->MediagruppeListe()->RecordCount(), 0);
    EXPECT_FALSE(units->btnNyttFoto->isEnabled());
    // The card is shown again because the save below needs an object; the empty id left the viewer
    // without one.
    viewer->ViewObject(card, nullptr);
    // the default picture set in the frame waits for the viewer's "Lagre"
    EXPECT_FALSE(frame->acLagre->isEnabled());
    // The coalesce turns a missing default picture into "0", so that both states can be compared
    // as plain text. The same statement is run before and after the save.
    const QString stored = QStringLiteral("select coalesce(mediagruppe_enhets_id, 0) from foto_solgran.fotoark where fotoark_id = ") + card;
    // Clearing the column first makes both later reads conclusive: "0" after the click shows that
    // nothing has been stored yet, and the unit's id after the save cannot be an older default.
    KolvaneTest::AdminExec(QStringLiteral("update foto_solgran.fotoark set mediagruppe_enhets_id = null where fotoark_id = ") + card);
    units->btnSettDefault->click();
    EXPECT_TRUE(frame->acLagre->isEnabled());
    const QString unit = QString::number(units->GjeldendeMediagruppeEnhetsID());
    EXPECT_EQ(KolvaneTest::AdminSelect(stored), QStringLiteral("0"));
    frame->acLagre->trigger();
    EXPECT_EQ(KolvaneTest::AdminSelect(stored), unit);
    EXPECT_FALSE(frame->acLagre->isEnabled());
    // The picture of the frame is written when the variable names a directory; nothing is asserted
    // on it, so an ordinary run skips this.
    if (const QByteArray dir = qgetenv("KOLVANE_SCREENSHOT_DIR"); !dir.isEmpty())
        frame->grab().save(QDir(QString::fromLocal8Bit(dir)).filePath(QStringLiteral("mediakort.png")));
    // The browser is let go while the viewer is still alive; TearDown resets the viewer without
    // doing this.
    viewer->SetBrowser(nullptr);
}

// The file list is given its dataset once and follows it: a column the user widened stays as
// wide on the next card, and the list shows that card's files.
TEST_F(MediaFrameWidgets, TheFileListKeepsTheWidthsTheUserGaveItFromCardToCard)
{
    auto* frame = LinkedViewer<TQivMediakortViewer>(101);
    ASSERT_TRUE(frame);
    QivRef<IQIVObjectViewer> viewer = Viewer;
    // The two ids come back as one text, such as "12,57", and are split here. The distinct is
    // needed because a card with several units has several link rows. With fewer than two cards
    // the split gives a single element and the size check stops the test.
    const QStringList cards =
        KolvaneTest::AdminSelect(QStringLiteral("select string_agg(id::text, ',' order by id) from (select distinct "
                                                "rad_id_beskrivelse id from qiv_felles.mediagruppe_eksterntobjekt where "
                                                "tabell_id_beskrivelse = 101 order by 1 limit 2) t"))
            .split(u',');
    ASSERT_EQ(cards.size(), 2);
    TfraMediaGruppeEnhet_Enkel* units = frame->fraMediagrupper;
    QHeaderView* header = QivExpressGrid_GetTableView(units->grdFiler)->header();
    viewer->ViewObject(cards[0], nullptr);
    // Both cards must have files: with an empty list the row counts would agree trivially and
    // there would be no first cell to compare.
    ASSERT_GT(units->Enheter()->FilListe()->RecordCount(), 0);
    // The width is set between the two cards. If the second ViewObject built the columns anew,
    // section 0 would lose its 151 pixels.
    header->resizeSection(0, 151);
    viewer->ViewObject(cards[1], nullptr);
    ASSERT_GT(units->Enheter()->FilListe()->RecordCount(), 0);
    EXPECT_EQ(header->sectionSize(0), 151);
    EXPECT_EQ(units->grdFiler->Model()->rowCount(), units->Enheter()->FilListe()->RecordCount());
    // Compares the stored value, not the displayed text. It relies on OPPTAKSDATO being the grid's
    // first column and on the dataset standing on its first record after the card is shown.
    EXPECT_EQ(units->grdFiler->Model()->index(0, 0).data(QivGridRole::Value),
              units->Enheter()->FilListe()->FieldByName(QStringLiteral("OPPTAKSDATO"))->Value());
    viewer->SetBrowser(nullptr);
}

// An analog photograph's yes/no values (colour, positive, reflex copy) show as "Ja" or "Nei".
TEST_F(MediaFrameWidgets, TheAnalogPhotosYesNoValuesShowAsJaOrNei)
{
    auto* frame = LinkedViewer<TQivMediakortViewer>(101);
    ASSERT_TRUE(frame);
    QivRef<IQIVObjectViewer> viewer = Viewer;
    // An analog photograph has the same id as its media object, and the joins go on through the
    // unit to a card link, so the photograph chosen can be reached from some photo card. The next
    // query finds that card.
    const QString analog = KolvaneTest::AdminSelect(QStringLiteral(
        "select min(af.analog_foto_id) from qiv_felles.analog_foto af join qiv_felles.media_objekt mo "
        "on mo.media_objekt_id = af.analog_foto_id join qiv_felles.mediagruppe_eksterntobjekt e "
        "on e.mediagruppe_enhets_id = mo.mediagruppe_enhets_id where e.tabell_id_beskrivelse = 101"));
    ASSERT_FALSE(analog.isEmpty());
    const QString card = KolvaneTest::AdminSelect(QStringLiteral(
        "select min(e.rad_id_beskrivelse) from qiv_felles.media_objekt mo join qiv_felles.mediagruppe_eksterntobjekt e "
        "on e.mediagruppe_enhets_id = mo.mediagruppe_enhets_id where e.tabell_id_beskrivelse = 101 and mo.media_objekt_id = ") + analog);
    // The three columns get one case each: '1' should show as "Ja", '0' as "Nei" and null as
    // nothing. The update comes before ViewObject, so that the viewer reads these values.
    KolvaneTest::AdminExec(QStringLiteral("update qiv_felles.analog_foto set er_farge = '1', er_positiv = '0', er_reflekskopi = null "
                                          "where analog_foto_id = ") + analog);
    // A file of the photograph's unit made from it (a scan of the film), so that the file list has it.
    KolvaneTest::AdminExec(QStringLiteral("update qiv_felles.media_fil set media_objekt_id = %1 where mediafil_id = (select "
                                          "min(mediafil_id) from qiv_felles.media_fil f join qiv_felles.media_objekt mo on "
                                          "mo.mediagruppe_enhets_id = f.mediagruppe_enhets_id where mo.media_objekt_id = %1)")
                               .arg(analog));
    viewer->ViewObject(card, nullptr);
    TfraMediaGruppeEnhet_Enkel* units = frame->fraMediagrupper;
    // The pointer is taken once, yet the file list follows the current unit: moving the unit list
    // in the loop below changes which files it holds.
    TOracleDataSet* files = units->Enheter()->FilListe();
    // The analog file of the card's units.
    bool found = false;
    // Record numbers run from 0 here. Both loops stop as soon as found is set, which leaves the
    // two datasets standing on the wanted unit and file; the analog grid shows the details of that
    // position, so going further would change what it shows.
    for (int u = 0; !found && u < units->Enheter()->MediagruppeListe()->RecordCount(); ++u) {
        units->Enheter()->MediagruppeListe()->SetRecNo(u);
        for (int f = 0; !found && f < files->RecordCount(); ++f) {
            files->SetRecNo(f);
            found = files->FieldByName(QStringLiteral("MEDIA_OBJEKT_ID"))->Value().toString() == analog;
        }
    }
    ASSERT_TRUE(found);
    TQivGrid* grid = units->grdAnalog;
    // The grid fills after the move, so the test waits for its single row before reading cells
    // from row 0.
    ASSERT_TRUE(KolvaneTest::WaitUntil([&] { return grid->Model()->rowCount() == 1; }));
    // Reads the display text, since "Ja" and "Nei" are a matter of showing and not of the stored
    // value. Finding the column by field name keeps the check independent of column order.
    const auto shown = [&](const char* AField) {
        return grid->Model()->index(0, grid->ColumnIndexOfField(QString::fromLatin1(AField))).data().toString();
    };
    EXPECT_EQ(shown("ER_FARGE"), QStringLiteral("Ja"));
    EXPECT_EQ(shown("ER_POSITIV"), QStringLiteral("Nei"));
    EXPECT_EQ(shown("ER_REFLEKSKOPI"), QString());
    viewer->SetBrowser(nullptr);
}

// Units asked for one after the other: the mini picture reads their stamp pictures off the GUI
// thread (the placeholder until one has come) and shows only the unit asked for last.
TEST_F(MediaFrameWidgets, TheMiniPictureShowsOnlyTheUnitAskedForLast)
{
    auto* frame = LinkedViewer<TQivMediakortViewer>(101);
    ASSERT_TRUE(frame);
    const QString card = KolvaneTest::AdminSelect(QStringLiteral(
        "select min(rad_id_beskrivelse) from qiv_felles.mediagruppe_eksterntobjekt where tabell_id_beskrivelse = 101"));
    QivRef<IQIVObjectViewer> viewer = Viewer;
    viewer->ViewObject(card, nullptr);
    TfraMiniBilde* mini = frame->MiniBildeFrame();
    ASSERT_TRUE(mini);
    // Two units whose stamp pictures differ.
    const QStringList units = KolvaneTest::AdminSelect(QStringLiteral(
        "select min(mediagruppe_enhets_id) || ',' || max(mediagruppe_enhets_id) from qiv_felles.mediagruppe_enhet "
        "where frimerkebilde_bfile is not null")).split(QLatin1Char(','));
    // Without any stamp picture the concatenation is null and the split gives one element, which
    // stops the test here. With one such unit both ids are equal, and the comparison of the two
    // images below stops it.
    ASSERT_EQ(units.size(), 2);
    // Fetches the expected picture past the frame. The bytes travel as hex because AdminSelect
    // returns text, and are turned back before decoding.
    const auto stamp = [](const QString& AUnit) {
        return QivDecodePicture(QByteArray::fromHex(
            KolvaneTest::AdminSelect(QStringLiteral("select encode(qiv_support.bfile_read(frimerkebilde_bfile), 'hex') "
                                                    "from qiv_felles.mediagruppe_enhet where mediagruppe_enhets_id = ") +
                                     AUnit)
                .toLatin1()));
    };
    const QImage first = stamp(units.at(0));
    const QImage last = stamp(units.at(1));
    ASSERT_FALSE(last.isNull());
    ASSERT_NE(first, last);
    // Both requests are made without letting events run in between, so the first is still
    // outstanding when the second replaces it. The two images were checked to differ, so a late
    // first picture would be noticed.
    mini->VisMediaGruppe(units.at(0).toInt());
    mini->VisMediaGruppe(units.at(1).toInt());
    EXPECT_TRUE(mini->ViserPlassholder()) << "nothing is read or decoded on the GUI thread";
    ASSERT_TRUE(KolvaneTest::WaitUntil([&] { return !mini->ViserPlassholder(); }));
    EXPECT_EQ(mini->Bilde(), last);
    // The first unit's picture comes to nobody: the last one stays.
    mini->VisMediaGruppe(units.at(1).toInt());
    EXPECT_EQ(mini->Bilde(), last) << "a picture read once comes from the cache at once";
    // From one card without a unit to the next the placeholder stays, not given to the label again.
    mini->VisMediaGruppe(0);
    // The cache key identifies the pixmap's contents, so an unchanged key after the second call
    // shows that no newly made placeholder was put into the label.
    const qint64 shown = mini->imgThumbnail->pixmap().cacheKey();
    mini->VisMediaGruppe(0);
    EXPECT_TRUE(mini->ViserPlassholder());
    EXPECT_EQ(mini->imgThumbnail->pixmap().cacheKey(), shown);
    viewer->SetBrowser(nullptr);
}

// A card from before registration made stamp pictures shows its display file in the mini
// picture, read off the GUI thread: the placeholder until it has come.
TEST_F(MediaFrameWidgets, AUnitWithoutAStampPictureShowsItsDisplayFile)
{
    auto* frame = LinkedViewer<TQivMediakortViewer>(101);
    ASSERT_TRUE(frame);
    // a card whose own unit has a picture as its display file
    const QString card = KolvaneTest::AdminSelect(QStringLiteral(
        "select min(k.fotoark_id) from foto_solgran.fotoark k "
        "join qiv_felles.mediagruppe_enhet g using (mediagruppe_enhets_id) join qiv_felles.media_fil f "
        "on f.mediafil_id = g.fremvisnings_mediafil_id where f.bilde_bfile is not null"));
    ASSERT_FALSE(card.isEmpty());
    // This is SQL text, not an id: it is spliced in after "in", and the server resolves it to the
    // card's own unit each time a statement runs.
    const QString unit =
        QStringLiteral("(select mediagruppe_enhets_id from foto_solgran.fotoark where fotoark_id = %1)").arg(card);
    // Keeps the stamp picture's reference in an ordinary table so that it can be put back at the
    // end. If the table is still there from an interrupted run, "if not exists" keeps the value
    // saved then, instead of replacing it with the null that run had set.
    KolvaneTest::AdminExec(QStringLiteral("create table if not exists public.frimerke_tatt_bort as "
                                          "select mediagruppe_enhets_id, frimerkebilde_bfile from qiv_felles.mediagruppe_enhet "
                                          "where mediagruppe_enhets_id in %1")
                               .arg(unit));
    KolvaneTest::AdminExec(QStringLiteral("update qiv_felles.mediagruppe_enhet set frimerkebilde_bfile = null "
                                          "where mediagruppe_enhets_id in %1")
                               .arg(unit));
    Viewer->ViewObject(card, nullptr);
    ASSERT_TRUE(frame->MiniBildeFrame());
    // An EXPECT and not an ASSERT, so that a picture that never comes still lets the test go on to
    // the statement that restores the unit.
    EXPECT_TRUE(KolvaneTest::WaitUntil([&] { return !frame->MiniBildeFrame()->ViserPlassholder(); }))
        << "the display file in place of the stamp picture";
    // A display file can be far larger than a stamp picture, so the bound on the longer side shows
    // that it was scaled down: a result of 160 by 80 compares 160 with 160 and passes.
    EXPECT_LE(qMax(frame->MiniBildeFrame()->Bilde().width(), frame->MiniBildeFrame()->Bilde().height()), 160);
    // Puts the saved reference back by unit id and then drops the helper table, in that order, as
    // the update reads from it.
    KolvaneTest::AdminExec(QStringLiteral("update qiv_felles.mediagruppe_enhet g set frimerkebilde_bfile = t.frimerkebilde_bfile "
                                          "from public.frimerke_tatt_bort t where t.mediagruppe_enhets_id = g.mediagruppe_enhets_id; "
                                          "drop table public.frimerke_tatt_bort"));
    Viewer->SetBrowser(nullptr);
}

// Relation 2 is selected at the start, so the box is checked and three relations are listed. The
// first click is turned back, since relation 2 is not in the short list. With the first item
// current the second click goes through: the list shrinks from three to one, and the relation left
// selected is number 1.
TEST_F(MediaFrameWidgets, TheRelationDialogHoldsTheBoxForANonStandardRelation)
{
    QivRef<IQivMediagruppeRelasjoner> relasjoner;
    QivPhotoUploading_ForgetMediagruppeRoller();
    QivPhotoUploading_GetMediagruppeRoller(NewServices(), relasjoner);
    auto valg = std::make_shared<TQivMediagruppeRelasjonValg>(relasjoner, 2);
    valg->ForsteVisning();
    TfrmMediagruppeRelasjonDialog dialog(nullptr, valg);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Velg relasjon"));
    EXPECT_TRUE(dialog.chkVisAlle->isChecked());
    EXPECT_EQ(dialog.ListView->topLevelItemCount(), 3);
    dialog.chkVisAlle->click();
    // A click toggles a check box by itself, so a box that is still checked afterwards means that
    // the dialog set it back.
    EXPECT_TRUE(dialog.chkVisAlle->isChecked()) << "the selected relation would vanish";
    dialog.ListView->setCurrentItem(dialog.ListView->topLevelItem(0));
    dialog.chkVisAlle->click();
    EXPECT_FALSE(dialog.chkVisAlle->isChecked());
    EXPECT_EQ(dialog.ListView->topLevelItemCount(), 1);
    EXPECT_EQ(dialog.MediagruppeRelasjonID(), 1);
}

namespace {

// A host of the unit frame alone.
class TUnitHost : public TInterfacedObject, public IQivPhotoUploading_ExternalObjectViewer {
public:
    void RefreshObject() override { ++Refreshes; }
    // An empty Id stands for "nothing shown", so a host is without an object until a test assigns
    // one.
    bool HasObject() override { return !Id.isEmpty(); }
    void GetObjectID(QString& o_id) override { o_id = Id; }
    // There is nothing of the host's own to save; changes made in the frame stay in the services
    // the frame was given.
    void SaveChanges() override {}
    QString Id;
    int Refreshes = 0;
};

} // namespace

TEST_F(MediaFrameWidgets, AFailureToShowStaysInTheFrame)
{
    // Neither of the Init methods is called, so the frame has no services yet. VisMediaGrupper
    // must report this in the label; an exception leaving it would fail the test.
    TfraMediaGruppeEnhet_Enkel frame(nullptr);
    frame.VisMediaGrupper(QStringLiteral("1"));
    EXPECT_EQ(frame.lblException->text(),
              QStringLiteral("Internt problem: Init eller Create (med parametre) må kalles først."));
}

TEST_F(MediaFrameWidgets, TheRawFileButtonIsForMediaCardsOnly)
{
    // Declared before the frames, which receive its plain address: locals are destroyed in reverse
    // order, so the host outlives both.
    TUnitHost host;
    TfraMediaGruppeEnhet_Enkel samling(nullptr);
    samling.InitForSamlingsobjektViewer(NewServices(), Table(102), &host);
    // isHidden tells whether the button itself was hidden. isVisible would be false for both
    // frames, because neither of them is shown.
    EXPECT_TRUE(samling.btnTilknyttRawFil->isHidden());
    TfraMediaGruppeEnhet_Enkel kort(nullptr);
    kort.InitForMediakortViewer(NewServices(), Table(101), &host);
    EXPECT_FALSE(kort.btnTilknyttRawFil->isHidden());
}

TEST_F(MediaFrameWidgets, ANewPersonTypedInThePersonsGrid)
{
    user->AcceptEverything(false);
    TUnitHost host;
    host.Id = KolvaneTest::AdminSelect(QStringLiteral(
        "select min(rad_id_beskrivelse) from qiv_felles.mediagruppe_eksterntobjekt where tabell_id_beskrivelse = 101"));
    // The test keeps the same services that the frame works on, so it can read the new person
    // below before anything is committed, and undo it at the end.
    QivRef<IQivDBServices> services = NewServices();
    TfraMediaGruppeEnhet_Enkel frame(nullptr);
    frame.InitForMediakortViewer(services, Table(101), &host);
    frame.VisMediaGrupper(host.Id);
    frame.resize(900, 600);
    frame.show();
    ASSERT_GT(frame.Enheter()->dsetMediagruppePerson->RecordCount(), 0);
    QTreeView* view = QivExpressGrid_GetTableView(frame.grdPersoner);
    const QModelIndex cell = view->model()->index(0, 0);
    QAbstractItemDelegate* delegate = view->itemDelegateForIndex(cell);
    ASSERT_TRUE(delegate);
    QStyleOptionViewItem option;
    // The delegate is driven by hand with the calls a view makes during editing: create the
    // editor, change it, hand the data to the model. The editor is a child of the viewport but is
    // destroyed before the frame, which removes it from its parent, so it is not deleted twice.
    std::unique_ptr<QWidget> editor(delegate->createEditor(view->viewport(), option, cell));
    auto* box = qobject_cast<QComboBox*>(editor.get());
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->isEditable());
    // The single quotes would end an SQL literal if the name were pasted into a statement as it
    // is; reading the same name back shows that it was stored unchanged.
    const QString name = QStringLiteral("Kari 'Ny' Nordmann");
    box->setEditText(name);
    // The answer has to be in place beforehand, since the question is asked inside setModelData.
    user->AnswerButton(QivButton::Yes);
    delegate->setModelData(box, view->model(), cell);
    ASSERT_EQ(user->Messages().size(), 1);
    EXPECT_EQ(user->Messages().at(0).Text, QStringLiteral("Opprette og legge til ny person: ") + name);
    const QVariant id = frame.Enheter()->dsetMediagruppePerson->FieldByName(QStringLiteral("PERSON_ID"))->Value();
    EXPECT_EQ(services->SelectString(QStringLiteral("select navn from qiv_felles.person where person_id = ") + id.toString(), {}),
              name);
    // The cell's value is the person's id, and the delegate's displayText turns it into the shown
    // text. The part before the first comma is the name, so the comparison needs a test name
    // without a comma.
    auto* lookup = static_cast<QStyledItemDelegate*>(delegate);
    EXPECT_EQ(lookup->displayText(view->model()->data(cell, QivGridRole::Value), QLocale()).section(QLatin1Char(','), 0, 0), name)
        << "the grid shows the new name";
    EXPECT_TRUE(frame.btnLagre->isEnabled());
    // The edit is cancelled before the rollback, so that the dataset does not keep a row pointing
    // to a person that the rollback removes.
    frame.Enheter()->dsetMediagruppePerson->Cancel();
    services->Rollback();
}

TEST_F(MediaFrameWidgets, TheUnitFrameStandsAloneAsTheViewerOfMediaGroups)
{
    auto* frame = LinkedViewer<TfraMediaGruppeEnhet_Enkel>(113);
    ASSERT_TRUE(frame);
    // For table 113 the id is the unit's own. The same method takes a card's id when the frame was
    // set up with InitForMediakortViewer.
    frame->VisMediaGrupper(KolvaneTest::AdminSelect(QStringLiteral("select min(mediagruppe_enhets_id) from qiv_felles.mediagruppe_enhet")));
    EXPECT_TRUE(frame->lblException->text().isEmpty()) << frame->lblException->text().toStdString();
    Viewer->SetBrowser(nullptr);
}

TEST_F(MediaFrameWidgets, UnitsDroppedOnTheMiniPictureAreLinkedToTheCard)
{
    user->AcceptEverything(false);
    auto* frame = LinkedViewer<TQivMediakortViewer>(101);
    ASSERT_TRUE(frame);
    QivRef<IQIVObjectViewer> viewer = Viewer;
    QLabel* picture = frame->MiniBildeFrame()->imgThumbnail;
    const QString unit = KolvaneTest::AdminSelect(QStringLiteral(
        "select min(mediagruppe_enhets_id) from qiv_felles.mediagruppe_eksterntobjekt where tabell_id_beskrivelse = 101"));
    // A card without any link makes the later counts conclusive: one link row and one listed unit
    // can then come from the drop alone.
    const QString card = KolvaneTest::AdminSelect(QStringLiteral(
        "select max(fotoark_id) from foto_solgran.fotoark f where not exists (select 1 from qiv_felles.mediagruppe_eksterntobjekt e "
        "where e.tabell_id_beskrivelse = 101 and e.rad_id_beskrivelse = f.fotoark_id)"));
    const QString links = QStringLiteral("select count(*) from qiv_felles.mediagruppe_eksterntobjekt where tabell_id_beskrivelse = 101 "
                                         "and rad_id_beskrivelse = ") + card;
    auto* drag = new TQivTableObjectsDragObject(nullptr, Table(113));
    drag->ObjectIDs() << unit;
    TQivDragMimeData mime(drag);
    const QPoint middle = picture->rect().center();
    // Makes a fresh event for each call, so an earlier acceptance cannot carry over. sendEvent
    // returns after the label has handled the event, so the answer can be read at once.
    auto dragOver = [&] {
        QDragEnterEvent enter(middle, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(picture, &enter);
        return enter.isAccepted();
    };
    // no card shown: refused at drag-over
    viewer->ViewObject(QString(), nullptr);
    EXPECT_FALSE(dragOver());
    viewer->ViewObject(card, nullptr);
    EXPECT_TRUE(dragOver());
    // Both the confirmation and the choice of relation are prepared before the drop, because they
    // are asked for while sendEvent is still running.
    user->AnswerButton(QivButton::Yes);
    user->AnswerForm<TQivMediagruppeRelasjonRequest>([](TQivMediagruppeRelasjonRequest& r) {
        r.Valg->Velg(0);
        return true;
    });
    QDropEvent drop(QPointF(middle), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(picture, &drop);
    EXPECT_EQ(user->MessageTexts(), QStringList{QStringLiteral("Er du sikker på at du ønsker å koble dette fotografiet til dette kortet?")});
    EXPECT_EQ(KolvaneTest::AdminSelect(links), QStringLiteral("1")) << "linked and committed";
    EXPECT_EQ(frame->fraMediagrupper->Enheter()->MediagruppeListe()->RecordCount(), 1) << "the card is shown again";
    viewer->SetBrowser(nullptr);
}
