// The media frames of the viewers without their windows: the rules of the relation choice, the
// drop on the mini picture (its questions, its own session, all or nothing), and the media group
// units of a photo card against the demo database (files, persons, default picture, unlink,
// delete, download, a raw file refused, a new person).
#include "forms/FormsTestSupport.h"

#include "media/QIV_MediaFrames.h"
#include "media/QIV_PhotoUploading_Imp.h"
#include "meta/QIV_MetaData.h"
#include "support/FakeInteraction.h"
#include "support/KolvaneTestDb.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A host viewer that shows one object and counts what the frames ask of it.
class TFakeHost : public TInterfacedObject, public IQivPhotoUploading_ExternalObjectViewer {
public:
    // The counters let a test check how often a frame called back, and that a refused or declined
    // action did not call back at all.
    void RefreshObject() override { ++Refreshes; }
    // False until a test fills in Id, so a fresh host stands for a viewer with no object open.
    bool HasObject() override { return !Id.isEmpty(); }
    void GetObjectID(QString& o_id) override { o_id = Id; }
    void SaveChanges() override { ++Saves; }
    QString Id;
    int Refreshes = 0;
    int Saves = 0;
};

// The last argument marks a relation as standard. Here 1 and 3 are standard and 2 is not, so the
// short list is 1, 3 and the full list 1, 2, 3.
QivRef<IQivMediagruppeRelasjoner> Relasjoner()
{
    auto r = std::make_shared<TQivMediagruppeRoller>();
    r->Add(std::make_shared<TQivMediagruppeRolle>(1, QStringLiteral("Avbildet"), QStringLiteral("a"), true));
    r->Add(std::make_shared<TQivMediagruppeRolle>(2, QStringLiteral("Dokumentasjon"), QStringLiteral("d"), false));
    r->Add(std::make_shared<TQivMediagruppeRolle>(3, QStringLiteral("Detalj"), QStringLiteral("e"), true));
    return r;
}

// Keeps the order of the rows, so comparing the result checks the sorting as well as the content.
QVector<int> Ids(const TQivMediagruppeRelasjonValg& AValg)
{
    QVector<int> ids;
    for (const auto& rad : AValg.Rader())
        ids << rad.ID;
    return ids;
}

// Reads outside the session under test, so it sees committed data only. The tests set it against
// reads through Services to tell a committed change from a pending one.
QString Admin(const QString& ASQL)
{
    return KolvaneTest::AdminSelect(ASQL);
}

} // namespace

// --- Headless -------------------------------------------------------------------------------------------

TEST(MediaFrameRules, RelationDialogFirstShow)
{
    // forrige is the relation chosen earlier, 0 for none. valgt is the expected relation id, not a
    // row position.
    struct Case {
        int forrige;
        bool visAlle;
        QVector<int> rader;
        int valgt;
    };
    const Case cases[] = {
        {0, false, {1, 3}, 1},      // nothing chosen before: standard ones, the first selected
        {3, false, {1, 3}, 3},      // a standard one stays selected
        {2, true, {1, 2, 3}, 2},    // a non-standard one opens with every type listed
        {99, false, {1, 3}, 1},     // an unknown one: the first
    };
    for (const Case& c : cases) {
        // A new object for each case, since the listing and the selection are state that would
        // otherwise carry over.
        TQivMediagruppeRelasjonValg valg(Relasjoner(), c.forrige);
        valg.ForsteVisning();
        EXPECT_EQ(valg.VisAlle(), c.visAlle) << c.forrige;
        EXPECT_EQ(Ids(valg), c.rader) << c.forrige;
        EXPECT_EQ(valg.MediagruppeRelasjonID(), c.valgt) << c.forrige;
    }
}

TEST(MediaFrameRules, ANonStandardRelationKeepsEveryTypeListed)
{
    TQivMediagruppeRelasjonValg valg(Relasjoner(), 2);
    // Relation 2 is not standard, so the first showing already lists all types. That is the
    // starting point for the check box rules below.
    valg.ForsteVisning();
    // the check box cannot be unchecked while the non-standard relation is selected
    EXPECT_TRUE(valg.KlikkVisAlle(false));
    EXPECT_EQ(Ids(valg), (QVector<int>{1, 2, 3}));
    EXPECT_EQ(valg.MediagruppeRelasjonID(), 2);
    // with a standard one selected it can, and the selection stays on it
    valg.Velg(2);
    // Velg takes a row position counted from 0, not an id: in the list 1, 2, 3 row 2 is relation
    // 3, a standard one. When the list shrinks to 1, 3 the same relation moves to row 1, so the
    // selection has to follow the id and not the row.
    EXPECT_FALSE(valg.KlikkVisAlle(false));
    EXPECT_EQ(Ids(valg), (QVector<int>{1, 3}));
    EXPECT_EQ(valg.MediagruppeRelasjonID(), 3);
    // checked again, all are listed and the selection is kept
    EXPECT_TRUE(valg.KlikkVisAlle(true));
    EXPECT_EQ(valg.MediagruppeRelasjonID(), 3);
    // Row -1 means no selection and is reported as relation 0, the same value the constructor
    // takes for "nothing chosen before".
    valg.Velg(-1);
    EXPECT_EQ(valg.MediagruppeRelasjonID(), 0);
}

TEST(MediaFrameRules, DropQuestionSingularAndPlural)
{
    // The singular text carries no number; from the plural on, the count is part of the sentence.
    EXPECT_EQ(QivMiniBildeDropSpoersmaal(1),
              QStringLiteral("Er du sikker på at du ønsker å koble dette fotografiet til dette kortet?"));
    EXPECT_EQ(QivMiniBildeDropSpoersmaal(3),
              QStringLiteral("Er du sikker på at du ønsker å koble de 3 fotografiene til dette kortet?"));
}

TEST(MediaFrameRules, DocumentIsSavedUnderItsBaseNameOnly)
{
    const QString plain = QivDokumentVisningsfil(QStringLiteral("brev.pdf"));
    // dir() drops the last path component, which leaves the folder that the names further down
    // must not get out of.
    const QDir folder = QFileInfo(plain).dir();
    EXPECT_EQ(folder.dirName(), QStringLiteral("TarnoDokumenter"));
    EXPECT_TRUE(folder.exists());
    EXPECT_EQ(QFileInfo(plain).fileName(), QStringLiteral("~1_brev.pdf"));
    // whatever folders the server's name holds, the file stays in the folder
    for (const char* name : {"../../etc/passwd", "C:\\Windows\\system32\\brev.pdf", "/tmp/x/brev.pdf", "..", ""}) {
        // For ".." and the empty name only the folder, the prefix and the absence of separators
        // are checked. The prefix matters there: with it the result can be neither a folder step
        // nor an empty file name.
        const QFileInfo file(QivDokumentVisningsfil(QString::fromUtf8(name)));
        // The string on the right becomes a QDir, so the two sides are compared as folders and not
        // as text.
        EXPECT_EQ(file.absoluteDir(), folder.absolutePath()) << name;
        EXPECT_TRUE(file.fileName().startsWith(QStringLiteral("~1_"))) << name;
        EXPECT_FALSE(file.fileName().contains(QLatin1Char('/')) || file.fileName().contains(QLatin1Char('\\'))) << name;
    }
    // Outside Windows QFileInfo takes only "/" as a separator, so the backslashes need handling of
    // their own for this to give b.pdf on each platform.
    EXPECT_EQ(QFileInfo(QivDokumentVisningsfil(QStringLiteral("C:\\a\\b.pdf"))).fileName(), QStringLiteral("~1_b.pdf"));
}

// --- Against the demo database ----------------------------------------------------------------------------

class MediaFramesDb : public FormsTest {
protected:
    // The base class goes first because user and the services come from its setup. With automatic
    // acceptance off, each test states what the user replies through AnswerButton, AnswerClose or
    // AnswerForm.
    void SetUp() override
    {
        FormsTest::SetUp();
        user->AcceptEverything(false);
        Services = NewServices();
        Host = std::make_shared<TFakeHost>();
    }
    // Releases the session before the base class tears down, the reverse of the setup order. The
    // frames hold Host as a raw pointer; they are locals of the test bodies and so are gone before
    // the fixture's Host.
    void TearDown() override
    {
        Services.reset();
        FormsTest::TearDown();
    }
    // The first photo card with media; with ANumber above 1 it gets units of other cards linked
    // until it has that many.
    static QString CardWithMedia(int ANumber = 1)
    {
        // Table id 101 stands for the photo cards, whose row ids are fotoark_id. Taking the lowest
        // id gives the same card for the same data.
        const QString card = Admin(QStringLiteral("select min(rad_id_beskrivelse) from qiv_felles.mediagruppe_eksterntobjekt "
                                                  "where tabell_id_beskrivelse = 101"));
        // Each round links the lowest unit that sits on some photo card but not yet on this one,
        // with relation 1. The data must hold enough such units: min over no rows still yields one
        // row, with a null unit.
        for (int have = Links(card); have < ANumber; ++have)
            KolvaneTest::AdminExec(QStringLiteral("insert into qiv_felles.mediagruppe_eksterntobjekt (mediagruppe_enhets_id, "
                                                  "tabell_id_beskrivelse, rad_id_beskrivelse, relasjon_id) select "
                                                  "min(mediagruppe_enhets_id), 101, %1, 1 from qiv_felles.mediagruppe_eksterntobjekt "
                                                  "where tabell_id_beskrivelse = 101 and mediagruppe_enhets_id not in (select "
                                                  "mediagruppe_enhets_id from qiv_felles.mediagruppe_eksterntobjekt where "
                                                  "tabell_id_beskrivelse = 101 and rad_id_beskrivelse = %1)")
                                       .arg(card));
        return card;
    }
    static QString CardWithoutMedia()
    {
        // The answer changes once the card gets a link, so a test must fetch the id first and keep
        // it.
        return Admin(QStringLiteral("select max(fotoark_id) from foto_solgran.fotoark f where not exists (select 1 from "
                                    "qiv_felles.mediagruppe_eksterntobjekt e where e.tabell_id_beskrivelse = 101 "
                                    "and e.rad_id_beskrivelse = f.fotoark_id)"));
    }
    // Counts committed links only, because it reads through Admin. A link still pending on
    // Services is not in the number.
    static int Links(const QString& ACard)
    {
        return Admin(QStringLiteral("select count(*) from qiv_felles.mediagruppe_eksterntobjekt "
                                    "where tabell_id_beskrivelse = 101 and rad_id_beskrivelse = %1")
                         .arg(ACard))
            .toInt();
    }
    static QStringList UnitsOf(const QString& ACard)
    {
        // string_agg gives null when there are no rows. Skipping empty parts turns that into an
        // empty list instead of a list with one empty id.
        return Admin(QStringLiteral("select string_agg(mediagruppe_enhets_id::text, ',' order by mediagruppe_enhets_id) "
                                    "from qiv_felles.mediagruppe_eksterntobjekt where tabell_id_beskrivelse = 101 "
                                    "and rad_id_beskrivelse = %1")
                         .arg(ACard))
            .split(QLatin1Char(','), Qt::SkipEmptyParts);
    }
    // A drag of the ids; it becomes the program's current drag object, which the next one frees.
    TQivTableObjectsDragObject* Drag(const QStringList& AIds, int ATable = 113)
    {
        // The default table 113 is the one whose objects the mini picture accepts as units; a test
        // passes 101 to drag something it must refuse.
        auto* drag = new TQivTableObjectsDragObject(nullptr, Table(ATable));
        drag->ObjectIDs() = AIds;
        return drag;
    }
    // Plays the part of the viewer's own session: edits made here stay pending until a test rolls
    // them back.
    QivRef<IQivDBServices> Services;
    std::shared_ptr<TFakeHost> Host;
};

TEST_F(MediaFramesDb, DropLoopRollsBackEverythingWhenAnIdFails)
{
    const QString card = CardWithoutMedia();
    const QStringList units = UnitsOf(CardWithMedia(2));
    ASSERT_GE(units.size(), 2);
    // The link loop ends the transaction of the session it is given, so it gets a clone and not
    // the viewer's session.
    auto own = Services->Clone();
    TMediaServer pakke;
    // Puts the package on the same connection as the loop's session. On another one, the loop's
    // rollback and commit would not reach the links the package makes.
    own->AssignConnectionTo(&pakke);
    int calls = 0;
    // the second id fails after the first was linked
    EXPECT_THROW(QivMiniBildeKobleEnheter(own, units,
                                          [&](int id) {
                                              // Throws before the second link is made, so exactly
                                              // one link is pending when the loop has to clean up.
                                              if (++calls == 2)
                                                  throw Exception(QStringLiteral("feil ved id %1").arg(id));
                                              pakke.AddMediagruppeTilEobjekt(101, card.toInt(), id, 1);
                                          }),
                 Exception);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(Links(card), 0) << "nothing half linked";
    // without a failure every id is linked and committed
    QivMiniBildeKobleEnheter(own, units, [&](int id) { pakke.AddMediagruppeTilEobjekt(101, card.toInt(), id, 1); });
    // The same session is used again after the failure. A first link left pending there would be
    // committed along with this run, so the exact count also speaks for the rollback and not just
    // for a missing commit.
    EXPECT_EQ(Links(card), units.size());
}

TEST_F(MediaFramesDb, DropLinksOnASessionOfItsOwnAndAsksTheRelationOnce)
{
    const QString card = CardWithoutMedia();
    const QStringList units = UnitsOf(CardWithMedia(2));
    ASSERT_GE(units.size(), 2);
    TQivMiniBilde mini;
    mini.Init(Services, Table(101), Host.get());
    int asked = 0;
    // Stands in for the relation dialog. It must be given the frame's own services and 0 as the
    // previous relation, since nothing has been chosen in this frame yet; the answer 2 is
    // recognised again in the stored links.
    mini.OnVelgRelasjon = [&](const QivRef<IQivDBServices>& s, int forrige) {
        EXPECT_EQ(s, mini.DBServices());
        EXPECT_EQ(forrige, 0);
        ++asked;
        return 2;
    };
    // no object open: refused at drag-over, and a drop does nothing and asks nothing
    EXPECT_FALSE(mini.Aksepterer(Drag(units)));
    // Each call gets a fresh drag. Making a new one frees the one before, so a pointer kept from
    // an earlier call would dangle.
    mini.Slipp(Drag(units));
    EXPECT_EQ(user->Messages().size(), 0u);

    // From here on HasObject answers true, which is all that separates the refused drop above from
    // the accepted ones below.
    Host->Id = card;
    EXPECT_TRUE(mini.Aksepterer(Drag(units)));
    // objects of another table are no units
    EXPECT_FALSE(mini.Aksepterer(Drag({card}, 101)));
    mini.Slipp(Drag({card}, 101));
    EXPECT_EQ(user->Messages().size(), 0u);

    // the viewer has an edit pending on its own session
    const QString title = Admin(QStringLiteral("select tittel from foto_solgran.fotoark where fotoark_id = %1").arg(card));
    // The false leaves the update uncommitted, as the HasPendingChanges check at the end confirms.
    // A drop that worked on this session would commit or undo it.
    Services->ExecSQL(QStringLiteral("update foto_solgran.fotoark set tittel = 'Uferdig' where fotoark_id = %1").arg(card), false);

    // The question comes before the relation: after No nothing is linked and the relation choice
    // is not even opened.
    user->AnswerButton(QivButton::No);
    mini.Slipp(Drag(units));
    EXPECT_EQ(Links(card), 0);
    EXPECT_EQ(asked, 0);

    // The first accepted drop links one unit and asks for the relation. The second drops the whole
    // list, that unit included, and reuses the answer.
    user->AnswerButton(QivButton::Yes);
    mini.Slipp(Drag(units.mid(0, 1)));
    user->AnswerButton(QivButton::Yes);
    mini.Slipp(Drag(units));
    // One question for each drop that got that far: index 0 was answered No, 1 and 2 Yes. The
    // refused drops left none.
    ASSERT_EQ(user->Messages().size(), 3u);
    EXPECT_EQ(user->Messages().at(1).Text, QivMiniBildeDropSpoersmaal(1));
    EXPECT_EQ(user->Messages().at(2).Text, QivMiniBildeDropSpoersmaal(int(units.size())));
    EXPECT_EQ(asked, 1) << "the relation is asked once per frame";
    // With two units, the drops name one and then two, yet the card must end up with two links and
    // not three: a unit already linked is not linked twice. Reading through Admin also shows that
    // the links are committed.
    EXPECT_EQ(Links(card), units.size());
    // Looking at the lowest relation is enough to rule out a link made with 1 instead of the
    // chosen 2.
    EXPECT_EQ(Admin(QStringLiteral("select min(relasjon_id) from qiv_felles.mediagruppe_eksterntobjekt "
                                   "where tabell_id_beskrivelse = 101 and rad_id_beskrivelse = %1")
                        .arg(card)),
              QStringLiteral("2"));
    // One refresh for each drop that linked something; the declined and refused ones cause none.
    EXPECT_EQ(Host->Refreshes, 2);
    // the viewer's pending edit is neither committed nor undone
    EXPECT_TRUE(Services->HasPendingChanges(nullptr, true));
    // The same title read from both sides: the committed row still holds the old text, while the
    // viewer's session sees its own unsaved one.
    EXPECT_EQ(Admin(QStringLiteral("select tittel from foto_solgran.fotoark where fotoark_id = %1").arg(card)), title);
    EXPECT_EQ(Services->SelectString(QStringLiteral("select tittel from foto_solgran.fotoark where fotoark_id = ") + card, {}),
              QStringLiteral("Uferdig"));
    // Drops the unfinished title, so that the test leaves no trace of it in the demo data.
    Services->Rollback();
}

TEST_F(MediaFramesDb, MiniPictureShowsAUnitAndItsDisplayFile)
{
    const QString unit = UnitsOf(CardWithMedia()).value(0);
    TQivMiniBilde mini;
    mini.Init(Services, Table(101), Host.get());
    // Zero and negative ids count as no unit: the call answers false, the data set stays closed,
    // and asking for the display file raises an error instead of returning a made-up id.
    for (int id : {0, -4}) {
        EXPECT_FALSE(mini.VisMediaGruppe(id));
        EXPECT_FALSE(mini.dsetMediagruppeEnhet->Active());
        EXPECT_THROW(mini.VisningsMediafilID(), Exception);
    }
    ASSERT_TRUE(mini.VisMediaGruppe(unit.toInt()));
    EXPECT_EQ(mini.DraEnhetsID(), unit.toInt());
    // The display file is the one named on the unit's own row, not simply the first file of the
    // unit.
    EXPECT_EQ(QString::number(mini.VisningsMediafilID()),
              Admin(QStringLiteral("select fremvisnings_mediafil_id from qiv_felles.mediagruppe_enhet where mediagruppe_enhets_id = ") + unit));
    EXPECT_TRUE(mini.MediagruppeTabell()->HasName(QStringLiteral("MEDIAGRUPPE_ENHET"), QStringLiteral("QIV_FELLES")));
}

TEST_F(MediaFramesDb, UnitsOfACardWithFilesAndPersons)
{
    const QString card = CardWithMedia();
    TQivMediagruppeEnheter enheter;
    // InitForMediakort has to come first; without services and a table, showing an object raises
    // an error.
    EXPECT_THROW(enheter.ViewObject(card), Exception);
    enheter.InitForMediakort(Services, Table(101), Host.get());
    Host->Id = card;
    enheter.ViewObject(card);
    EXPECT_EQ(enheter.MediagruppeListe()->RecordCount(), Links(card));
    // The file and person lists follow the current row of the unit list, so their counts below are
    // compared for this unit alone.
    const int unit = enheter.GjeldendeMediagruppeEnhetsID();
    ASSERT_GT(unit, 0);
    ASSERT_TRUE(enheter.FilListe()->Active());
    EXPECT_EQ(QString::number(enheter.FilListe()->RecordCount()),
              Admin(QStringLiteral("select count(*) from qiv_felles.media_fil where mediagruppe_enhets_id = %1").arg(unit)));
    ASSERT_TRUE(enheter.dsetMediagruppePerson->Active());
    EXPECT_EQ(QString::number(enheter.dsetMediagruppePerson->RecordCount()),
              Admin(QStringLiteral("select count(*) from qiv_felles.mediagruppe_person where mediagruppe_enhets_id = %1").arg(unit)));
    EXPECT_FALSE(enheter.AnalogeValg[0].isEmpty());

    // the person universe is read once per unit
    const int univers = enheter.GetPersonUniversID();
    EXPECT_EQ(enheter.GetPersonUniversID(), univers);
    // Two calls but one lookup: the second answer comes from the value kept for the unit.
    EXPECT_EQ(enheter.PersonuniversOppslag(), 1);

    // an empty id shows no units and raises nothing
    enheter.ViewObject(QString());
    EXPECT_EQ(enheter.MediagruppeListe()->RecordCount(), 0);
    EXPECT_EQ(enheter.GjeldendeMediagruppeEnhetsID(), 0);
    // The value kept for the former unit must not be handed out once no unit is current.
    EXPECT_THROW(enheter.GetPersonUniversID(), Exception);

    // The list read by the host for the object is shown as it was read, not read again; read for
    // another object than the one shown, it is read again.
    TOracleSession* session = enheter.MediagruppeListe()->Session();
    // ListeForLesing hands out the closed list prepared for card, and the caller opens it. Showing
    // card then costs no round trip, while showing the card without media costs one and gives 0
    // rows. So the frame has to remember which object the list was read for.
    for (const QString& shown : {card, CardWithoutMedia()}) {
        SCOPED_TRACE(shown.toStdString());
        TOracleDataSet* liste = enheter.ListeForLesing(card);
        ASSERT_EQ(liste, enheter.MediagruppeListe());
        EXPECT_FALSE(liste->Active());
        liste->Open();
        // Taken after Open, so the host's own read is not counted against ViewObject.
        const quint64 before = session->RoundTrips();
        enheter.ViewObject(shown);
        EXPECT_EQ(session->RoundTrips() - before, shown == card ? 0u : 1u);
        EXPECT_EQ(liste->RecordCount(), Links(shown));
    }
    // Nothing is read along while edits of the lists wait.
    enheter.ViewObject(card);
    // The loop ended on a card without media, so card is shown again first to give the person list
    // a unit to edit.
    enheter.dsetMediagruppePerson->Edit();
    // Null tells the host to leave the list alone; reopening it would move the unit under the
    // pending edit.
    EXPECT_EQ(enheter.ListeForLesing(card), nullptr);
    enheter.dsetMediagruppePerson->Cancel();
}

TEST_F(MediaFramesDb, DefaultUnlinkAndDeleteOnTheViewersSession)
{
    // At least two units are needed: one can be made default without being the first, and one is
    // left after an unlink or a delete.
    const QString card = CardWithMedia(2);
    TQivMediagruppeEnheter enheter;
    enheter.InitForMediakort(Services, Table(101), Host.get());
    Host->Id = card;
    enheter.ViewObject(card);
    const int links = Links(card);
    ASSERT_GE(links, 2);
    // Goes to the last unit, so that a default picture taken from the first row would show up as
    // wrong.
    enheter.MediagruppeListe()->Last();
    const int unit = enheter.GjeldendeMediagruppeEnhetsID();

    enheter.SettDefaultFoto();
    // Read through Services because the new default is still uncommitted.
    EXPECT_EQ(Services->SelectInteger(QStringLiteral("select mediagruppe_enhets_id from foto_solgran.fotoark where fotoark_id = ") + card, 0),
              unit);
    EXPECT_EQ(Host->Refreshes, 1);

    // unlink answered No changes nothing; Yes unlinks on the viewer's session, uncommitted
    user->AnswerButton(QivButton::No);
    enheter.FjernKobling();
    user->AnswerButton(QivButton::Yes);
    enheter.FjernKobling();
    // Both calls put the same question; index 0 is the one answered No.
    EXPECT_EQ(user->Messages().at(0).Text, QivMediaFrameText::FjernSpoersmaal);
    EXPECT_EQ(Services->SelectInteger(QStringLiteral("select count(*) from qiv_felles.mediagruppe_eksterntobjekt where "
                                                     "tabell_id_beskrivelse = 101 and rad_id_beskrivelse = ") + card, 0),
              links - 1);
    EXPECT_EQ(Links(card), links) << "nothing committed before the viewer saves";
    // Undoes the unlink and the new default picture together, so links is again the right starting
    // count for the delete below.
    Services->Rollback();

    // delete: No aborts silently and calls nothing, Yes deletes the unit and shows the card again
    enheter.ViewObject(card);
    const int first = enheter.GjeldendeMediagruppeEnhetsID();
    user->AnswerButton(QivButton::No);
    // Unlike FjernKobling, which simply returns after No, SlettFoto aborts with EAbort, so a
    // caller's later steps are skipped too.
    EXPECT_THROW(enheter.SlettFoto(), EAbort);
    user->AnswerButton(QivButton::Yes);
    enheter.SlettFoto();
    // The count is right only if the list was read again after the delete.
    EXPECT_EQ(enheter.MediagruppeListe()->RecordCount(), links - 1);
    EXPECT_EQ(Services->SelectInteger(QStringLiteral("select count(*) from qiv_felles.mediagruppe_enhet where mediagruppe_enhets_id = ") +
                                          QString::number(first), -1),
              0);
    Services->Rollback();

    // without a current unit or object the operations say why before any call
    enheter.ViewObject(QString());
    // EXPECT_THROW checks only the type. The inner catch compares the text and throws on, since
    // swallowing the exception there would make the outer check fail.
    EXPECT_THROW(
        {
            try {
                enheter.SlettFoto();
            } catch (const Exception& e) {
                EXPECT_EQ(e.Message(), QivMediaFrameText::SlettIngenEnhet);
                throw;
            }
        },
        Exception);
}

TEST_F(MediaFramesDb, DownloadViewAndRawRefusal)
{
    // In format_id_annen_type these tests take 1 as a raw file, 0 as a picture and 2 as a
    // document.
    const QString raw = Admin(QStringLiteral("select min(mediafil_id) from qiv_felles.media_fil where format_id_annen_type = 1"));
    const QString picture = Admin(QStringLiteral("select min(mediafil_id) from qiv_felles.media_fil where format_id_annen_type = 0 "
                                                 "and bilde_bfile is not null"));
    ASSERT_FALSE(raw.isEmpty());
    ASSERT_FALSE(picture.isEmpty());
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("kopi.jpg"));
    ASSERT_TRUE(QivLagreMediafil(Services, picture.toLongLong(), file));
    QFile saved(file);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // Admin returns text, so the bytes are compared as hex. Both toHex and encode write lower-case
    // digits.
    EXPECT_EQ(saved.readAll().toHex(),
              Admin(QStringLiteral("select encode(qiv_support.bfile_read(bilde_bfile), 'hex') from qiv_felles.media_fil "
                                   "where mediafil_id = ") + picture)
                  .toLatin1());
    EXPECT_EQ(QivMediafilArt(Services, raw.toLongLong()), mfaRaw);
    // The kind of file decides which column its content is read from.
    EXPECT_EQ(QivMediafilKolonne(mfaRaw), QStringLiteral("ANNEN_TYPE"));

    // the file list of the raw file's unit refuses to show it
    const QString unit = Admin(QStringLiteral("select mediagruppe_enhets_id from qiv_felles.media_fil where mediafil_id = ") + raw);
    const QString card = Admin(QStringLiteral("select min(rad_id_beskrivelse) from qiv_felles.mediagruppe_eksterntobjekt "
                                              "where tabell_id_beskrivelse = 101 and mediagruppe_enhets_id = ") + unit);
    TQivMediagruppeEnheter enheter;
    enheter.InitForMediakort(Services, Table(101), Host.get());
    Host->Id = card;
    enheter.ViewObject(card);
    // The unit must be made current first, since the file list follows it. The Eof test ends the
    // loop if the unit is not on the card.
    while (enheter.GjeldendeMediagruppeEnhetsID() != unit.toInt() && !enheter.MediagruppeListe()->Eof())
        enheter.MediagruppeListe()->Next();
    TOracleDataSet* filer = enheter.FilListe();
    for (filer->First(); !filer->Eof() && filer->FieldByName(QStringLiteral("MEDIAFIL_ID"))->AsString() != raw;)
        filer->Next();
    // The search also stops at the end of the list. Without this stop the test could go on with
    // another file and check the wrong refusal.
    ASSERT_EQ(filer->FieldByName(QStringLiteral("MEDIAFIL_ID"))->AsString(), raw);
    try {
        enheter.ForberedVisning();
        ADD_FAILURE() << "a raw file was shown";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QivMediaFrameText::RawFil);
    }
}

TEST_F(MediaFramesDb, ADocumentIsOpenedFromTheUsersTemporaryFolder)
{
    const QString doc = Admin(QStringLiteral("select min(mediafil_id) from qiv_felles.media_fil where format_id_annen_type = 2 "
                                             "and dokument is not null"));
    ASSERT_FALSE(doc.isEmpty());
    const QString unit = Admin(QStringLiteral("select mediagruppe_enhets_id from qiv_felles.media_fil where mediafil_id = ") + doc);
    // The document's unit need not belong to a photo card, so the table id is fetched along with
    // the row id and the frame is set up for that table.
    const QString row = Admin(QStringLiteral("select min(rad_id_beskrivelse) || ',' || min(tabell_id_beskrivelse) from "
                                             "qiv_felles.mediagruppe_eksterntobjekt where mediagruppe_enhets_id = ") + unit);
    const QStringList parts = row.split(QLatin1Char(','));
    TQivMediagruppeEnheter enheter;
    enheter.InitForMediakort(Services, Table(parts.at(1).toInt()), Host.get());
    Host->Id = parts.at(0);
    enheter.ViewObject(Host->Id);
    while (enheter.GjeldendeMediagruppeEnhetsID() != unit.toInt() && !enheter.MediagruppeListe()->Eof())
        enheter.MediagruppeListe()->Next();
    TOracleDataSet* filer = enheter.FilListe();
    for (filer->First(); !filer->Eof() && filer->FieldByName(QStringLiteral("MEDIAFIL_ID"))->AsString() != doc;)
        filer->Next();
    // Works on the current file row, which is why the loops above first settle the unit and then
    // the file. For a document it also writes the content to LokalFil, and the checks below read
    // that copy.
    const TQivMediafilVisning visning = enheter.ForberedVisning();
    EXPECT_EQ(visning.Art, mfaDokument);
    EXPECT_EQ(QFileInfo(visning.LokalFil).fileName(), QStringLiteral("~1_") + enheter.MediafilFilnavn(doc.toLongLong()));
    QFile saved(visning.LokalFil);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll().toHex(),
              Admin(QStringLiteral("select encode(qiv_support.bfile_read(dokument), 'hex') from qiv_felles.media_fil "
                                   "where mediafil_id = ") + doc)
                  .toLatin1());
}

TEST_F(MediaFramesDb, ANewPersonIsInsertedWithItsValuesBound)
{
    auto oracle = Supports<IQivOracleDBServices>(Services);
    ASSERT_TRUE(oracle);
    // The quote would end a string literal if the name were pasted into the SQL text, and the rest
    // would run as a statement. Bound as a value, it is just an odd name.
    const QString name = QStringLiteral("O'Brien'); delete from qiv_felles.person; --");
    user->AnswerButton(QivButton::No);
    // Answering No is a normal outcome and gives 0, while closing the question, tested further
    // down, raises EAbort.
    EXPECT_EQ(QivLeggTilNyPerson(oracle, name, 1), 0);
    user->AnswerButton(QivButton::Yes);
    const int id = QivLeggTilNyPerson(oracle, name, 1);
    ASSERT_GT(id, 0);
    EXPECT_EQ(user->Messages().at(1).Text, QivMediaFrameText::NyPerson + name);
    // Name and museum are read back as one text, which shows that the name was stored whole and
    // with museum 1.
    EXPECT_EQ(Services->SelectString(QStringLiteral("select navn || '|' || museums_id from qiv_felles.person where person_id = ") +
                                         QString::number(id),
                                     {}),
              name + QStringLiteral("|1"));
    EXPECT_GT(Services->SelectInteger(QStringLiteral("select count(*) from qiv_felles.person"), 0), 1);
    user->AnswerClose();
    EXPECT_THROW(QivLeggTilNyPerson(oracle, name, 1), EAbort);
    Services->Rollback();
}

TEST_F(MediaFramesDb, TheRelationDialogAnswersTheChosenRelation)
{
    // Drops the remembered relation types, so the dialog works on those of the demo database and
    // not on a list kept from earlier.
    QivPhotoUploading_ForgetMediagruppeRoller();
    // The handler plays the user in the dialog. Returning true accepts the choice, returning false
    // cancels, and the caller then gets EAbort.
    user->AnswerForm<TQivMediagruppeRelasjonRequest>([](TQivMediagruppeRelasjonRequest& r) {
        EXPECT_FALSE(r.Valg->VisAlle());
        EXPECT_TRUE(r.Valg->KlikkVisAlle(true));
        r.Valg->Velg(2);
        return true;
    });
    // Velg(2) picked the third row of the full list, which is relation 3 here. In the demo data 3
    // is not a standard relation, unlike in the list built by Relasjoner, so the next dialog opens
    // with all types listed.
    EXPECT_EQ(VelgMediagruppeRelasjon(Services, 0), 3);
    user->AnswerForm<TQivMediagruppeRelasjonRequest>([](TQivMediagruppeRelasjonRequest& r) {
        EXPECT_TRUE(r.Valg->VisAlle()) << "the previous relation is not a standard one";
        EXPECT_EQ(r.Valg->MediagruppeRelasjonID(), 3);
        return false;
    });
    EXPECT_THROW(VelgMediagruppeRelasjon(Services, 3), EAbort);
}
