// The archive's pickers and small dialogs on the real archive: the folder picker and the place
// picker (their lists, the municipality limit, every added row handed to the client while the
// picker stays open), the new person and the pick of one row, as logic with the user scripted and
// as windows.
#include "ToparkTestSupport.h"

#include "forms/widgets/QIV_ExpressGrid.h"
#include "platform/common/QivException.h"
#include "platform/oracle/OracleDataSet.h"
#include "support/FakeInteraction.h"
#include "topark/widgets/F_ToparkMappeVelger.h"
#include "topark/widgets/F_ToparkPerson.h"
#include "topark/widgets/F_ToparkStedvelger.h"
#include "topark/widgets/F_VelgFraDatasett.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <gtest/gtest.h>

using namespace ToparkTest;

namespace {

// Tries each dialog in two ways: through its static call, where a scripted handler takes the place
// of the window and works on the request, and as a real window whose widgets are clicked. The two
// pickers report each added row to a client, here a recorder whose lists are compared afterwards.
// A handler has to be registered before the call it answers. What gets added or picked is the row
// the dataset stands on, so the tests move the cursor first, and Column and Goto both leave it
// moved.
class TKlient : public IMappeVelgerKlient, public IStedVelgerKlient {
public:
    // Records the id before answering, so a refused folder is in the list as well.
    bool LeggTilMappeForSakIDokument(int i_mappeID) override
    {
        Mapper << i_mappeID;
        return Svar;
    }
    bool LeggTilStedForSakIDokument(int i_stedID) override
    {
        Steder << i_stedID;
        return Svar;
    }
    QList<int> Mapper, Steder;
    // The answer to both pickers; false is a client that refuses the row.
    bool Svar = true;
};

// Leaves the dataset past its last row, so a caller has to move the cursor before it uses a
// current row.
QStringList Column(TOracleDataSet* ADs, const QString& AField)
{
    QStringList values;
    for (ADs->First(); !ADs->Eof(); ADs->Next())
        values << ADs->FieldByName(AField)->AsString();
    return values;
}

// Stops on the first match and leaves the cursor there; without a match the cursor ends past the
// last row. Values are compared as text, case included.
bool Goto(TOracleDataSet* ADs, const QString& AField, const QString& AValue)
{
    for (ADs->First(); !ADs->Eof(); ADs->Next())
        if (ADs->FieldByName(AField)->AsString() == AValue)
            return true;
    return false;
}

class Velgere : public ::testing::Test {
protected:
    void SetUp() override { services = Services(); }
    // Takes back what the test left pending on its session.
    void TearDown() override { services->Rollback(); }
    TScopedFakeInteraction user;
    QivRef<TQIVDOADBServices> services;
    TKlient klient;
};

} // namespace

TEST_F(Velgere, TheFolderPickerHandsEveryChosenSpecialFolderToTheClient)
{
    // Runs inside Execute, as the user would while the picker is open.
    user->AnswerForm<TToparkMappeVelgerRequest>([this](TToparkMappeVelgerRequest& r) {
        TOracleDataSet* mapper = r.Velger->dsetMappe();
        EXPECT_EQ(Column(mapper, QStringLiteral("NAVN")),
                  (QStringList{QStringLiteral("Bergverk"), QStringLiteral("Seterdrift"), QStringLiteral("Stavkirker"),
                               QStringLiteral("Stavkirker, restaurering")}))
            << "the special folders, by name";
        // The add below takes the row the cursor stands on, and Column has just run it to the end.
        EXPECT_TRUE(Goto(mapper, QStringLiteral("NAVN"), QStringLiteral("Seterdrift")));
        r.Velger->LeggTilMarkertMappe();
        klient.Svar = false; // a document without a case: refused, the picker goes on
        EXPECT_TRUE(Goto(mapper, QStringLiteral("NAVN"), QStringLiteral("Bergverk")));
        r.Velger->LeggTilMarkertMappe();
        // The folders were handed over one by one, so nothing is lost when the picker is closed
        // without an OK.
        return false;
    });
    TfrmToparkMappeVelger::Execute(services, &klient);
    // 102 is Seterdrift and 103 is Bergverk, in the order added; the refused one is there because
    // the client records first.
    EXPECT_EQ(klient.Mapper, (QList<int>{102, 103}));
    EXPECT_TRUE(user->MessageTexts().isEmpty());
    // A missing client or missing services is an error at once, before any window is asked for.
    EXPECT_THROW(TfrmToparkMappeVelger::Execute(services, nullptr), Exception);
    EXPECT_THROW(TfrmToparkMappeVelger::Execute(nullptr, &klient), Exception);

    // The window: one column, "Legg til markert mappe" and a double-click both add.
    TToparkMappeVelger velger(services, &klient);
    // Execute is passed by here, so the test opens the list itself.
    velger.dsetMappe()->Open();
    TfrmToparkMappeVelger form(velger);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Mappevelger"));
    ASSERT_EQ(form.Grid->ColumnCount(), 1);
    EXPECT_EQ(form.Grid->Column(0).Caption, QStringLiteral("Særmappe"));
    EXPECT_EQ(form.btnLeggTil->text(), QStringLiteral("Legg til markert mappe"));
    // Svar is still false from above, which does not disturb the count of what was handed over.
    klient.Mapper.clear();
    velger.dsetMappe()->First();
    form.btnLeggTil->click();
    // The first row by name is Bergverk, so the click and the double-click each add 103.
    Q_EMIT form.Grid->View()->doubleClicked(form.Grid->View()->model()->index(0, 0));
    EXPECT_EQ(klient.Mapper, (QList<int>{103, 103}));
}

TEST_F(Velgere, ThePlacePickerListsAMunicipalitysFarmsOrAllPlaces)
{
    // The whole number of places, to compare with the list once the limit is off.
    const int alle = Stored(QStringLiteral("select count(*) from topark.admsted1")).toInt();
    user->AnswerForm<TToparkStedVelgerRequest>([this, alle](TToparkStedVelgerRequest& r) {
        TToparkStedVelger& v = *r.Velger;
        EXPECT_TRUE(v.Begrenset());
        EXPECT_EQ(v.KommuneNavn(), QStringLiteral("Vågå"));
        const QStringList kommuner = Column(v.Vist(), QStringLiteral("KOMMUNENAVN"));
        EXPECT_FALSE(kommuner.isEmpty());
        // Equal counts mean that each row is from Vågå. The check for an empty list above is
        // needed, since 0 equals 0 as well.
        EXPECT_EQ(kommuner.count(QStringLiteral("Vågå")), kommuner.size());
        // Column left the cursor at the end; the first row has to be current before its id is read
        // and added.
        v.Vist()->First();
        const int first = int(v.Vist()->FieldByName(QStringLiteral("ID_STED"))->AsInteger());
        v.LeggTilMarkertSted();
        // The user clears the box: every place, the name gone.
        v.BegrensTilKommuneKlikket(false);
        EXPECT_FALSE(v.Begrenset());
        EXPECT_TRUE(v.KommuneNavn().isEmpty());
        // Also makes the last row the one that the next add hands over.
        v.Vist()->Last();
        EXPECT_EQ(v.Vist()->RecordCount(), alle);
        v.LeggTilMarkertSted();
        // The later add comes after the earlier one and does not replace it.
        EXPECT_EQ(klient.Steder.first(), first);
        return false;
    });
    TfrmToparkStedVelger::Execute(3435, services, &klient);
    // One place from the limited list and one from the full list, both by way of the same open
    // picker.
    EXPECT_EQ(klient.Steder.size(), 2);

    // A document without a municipality (-1): all places, the box cleared; ticking it shows none.
    user->AnswerForm<TToparkStedVelgerRequest>([](TToparkStedVelgerRequest& r) {
        EXPECT_FALSE(r.Velger->Begrenset());
        // Vist gives one of the picker's two datasets, so comparing pointers tells which list is
        // shown.
        EXPECT_EQ(r.Velger->Vist(), r.Velger->dsetAlleSteder());
        r.Velger->BegrensTilKommuneKlikket(true);
        EXPECT_TRUE(r.Velger->Vist()->IsEmpty());
        EXPECT_TRUE(r.Velger->KommuneNavn().isEmpty());
        return false;
    });
    TfrmToparkStedVelger::Execute(-1, services, &klient);

    // The window follows the picker: columns, the box, the name; a click on the box switches the list.
    TToparkStedVelger velger(services, &klient);
    // Set before the window is built, so the window has to take its first state from the picker.
    velger.SetGjeldendeKommune(5021);
    TfrmToparkStedVelger form(velger);
    QStringList captions;
    for (int i = 0; i < form.Grid->ColumnCount(); ++i)
        captions << form.Grid->Column(i).Caption;
    EXPECT_EQ(captions, (QStringList{QStringLiteral("Gårdsnavn"), QStringLiteral("GNr"), QStringLiteral("Bruksnr"),
                                     QStringLiteral("Bruksnavn"), QStringLiteral("Festenr"), QStringLiteral("Kommune")}));
    EXPECT_TRUE(form.chkBegrensTilKommune->isChecked());
    EXPECT_EQ(form.txtKommune->text(), QStringLiteral("Oppdal"));
    EXPECT_FALSE(form.btnHentGjeldendeKommune->isVisible());
    EXPECT_EQ(form.Grid->DataSet(), velger.dsetSted());
    // The click goes through the window to the picker, and the grid changes dataset instead of
    // filtering the one it has.
    form.chkBegrensTilKommune->click();
    EXPECT_EQ(form.Grid->DataSet(), velger.dsetAlleSteder());
    EXPECT_TRUE(form.txtKommune->text().isEmpty());
    velger.SetGjeldendeKommune(5021); // the same municipality again changes nothing
    // Setting the limit anew would have put dsetSted back and overruled the user's choice.
    EXPECT_EQ(form.Grid->DataSet(), velger.dsetAlleSteder());
}

TEST_F(Velgere, NewPersonIsCreatedWithTheValuesTyped)
{
    TTopark pakke;
    // The package works on the session of services, so the new row can be read below through the
    // same session.
    services->AssignConnectionTo(&pakke);
    user->AnswerForm<TToparkPersonRequest>([](TToparkPersonRequest& r) {
        // The name passed to NyPerson is what the dialog starts with.
        EXPECT_EQ(r.Navn, QStringLiteral("hans"));
        // Blanks around the name and the address, to show that they are trimmed before storing.
        r.Navn = QStringLiteral("  Hans Lie  ");
        r.Adresse = QStringLiteral(" Lom ");
        // The third state of the box means not known and is stored as null.
        r.Institutt = Qt::PartiallyChecked;
        return true;
    });
    QString navn = QStringLiteral("hans");
    const int id = TfrmToparkPerson::NyPerson(&pakke, navn);
    EXPECT_GT(id, 0);
    // The name comes back through the parameter, trimmed as it was stored.
    EXPECT_EQ(navn, QStringLiteral("Hans Lie"));
    // Joining with a null gives null for the whole text, hence the coalesce on the two columns
    // expected to be empty. The position was never filled in and is stored as null, not as an
    // empty text.
    EXPECT_EQ(services->SelectString(QStringLiteral("select navn || '|' || adresse || '|' || coalesce(er_institutt, 'null') || '|' || "
                                                    "coalesce(stilling, 'null') from topark.juridisk_person where id = %1").arg(id),
                                     QString()),
              QStringLiteral("Hans Lie|Lom|null|null"));

    // An organisation with an empty name is accepted as it is.
    user->AnswerForm<TToparkPersonRequest>([](TToparkPersonRequest& r) {
        r.Navn.clear();
        r.Institutt = Qt::Checked;
        return true;
    });
    QString tom = QStringLiteral("x");
    const int institusjon = TfrmToparkPerson::NyPerson(&pakke, tom);
    EXPECT_EQ(services->SelectString(QStringLiteral("select er_institutt from topark.juridisk_person where id = %1").arg(institusjon),
                                     QString()),
              QStringLiteral("1"));

    // "Avbryt" is the silent abort; closing the window otherwise answers -1.
    user->AnswerForm<TToparkPersonRequest>([](TToparkPersonRequest& r) {
        // This handler and the next both return false; the flag alone decides between the
        // exception and -1.
        r.Avbrutt = true;
        return false;
    });
    EXPECT_THROW(TfrmToparkPerson::NyPerson(&pakke, navn), EAbort);
    user->AnswerForm<TToparkPersonRequest>([](TToparkPersonRequest&) { return false; });
    EXPECT_EQ(TfrmToparkPerson::NyPerson(&pakke, navn), -1);
    EXPECT_THROW(TfrmToparkPerson::NyPerson(nullptr, navn), Exception);

    // The window hands back what was typed; its "Avbryt" says so.
    TToparkPersonRequest request;
    request.Navn = QStringLiteral("Per");
    {
        // The window works on the request it is given. The block destroys it before the request is
        // checked and used again.
        TfrmToparkPerson form(request);
        EXPECT_EQ(form.windowTitle(), QStringLiteral("Ny person"));
        EXPECT_EQ(form.txtNavn->text(), QStringLiteral("Per"));
        // Needed for the state stored as null; a plain box could only say yes or no.
        EXPECT_TRUE(form.chkInstitutt->isTristate());
        form.txtStilling->setText(QStringLiteral("Gårdbruker"));
        form.chkInstitutt->setCheckState(Qt::Checked);
        form.btnOK->click();
        EXPECT_EQ(form.result(), QDialog::Accepted);
    }
    EXPECT_EQ(request.Stilling, QStringLiteral("Gårdbruker"));
    EXPECT_EQ(request.Institutt, Qt::Checked);
    EXPECT_FALSE(request.Avbrutt);
    {
        // A second window on the same request, whose flag was false up to now.
        TfrmToparkPerson form(request);
        form.btnAvbryt->click();
    }
    EXPECT_TRUE(request.Avbrutt);
}

TEST_F(Velgere, PickOneRowOfADataset)
{
    // The test owns the dataset; the dialog only moves in it. With the order by id, the last row
    // is 3 and the second is 2.
    std::unique_ptr<TOracleDataSet> saker(services->OpenDataSet(
        QStringLiteral("select id sak_id, tittel from topark.sak where id in (1, 2, 3) order by id")));
    user->AnswerForm<TToparkVelgFraDatasettRequest>([](TToparkVelgFraDatasettRequest& r) {
        EXPECT_EQ(r.Title, QStringLiteral("Velg sak"));
        r.DataSet->Last();
        return true;
    });
    EXPECT_TRUE(TfrmVelgFraDatasett::Execute(saker.get(), QStringLiteral("Velg sak")));
    // The pick is not returned but left as the cursor of the caller's dataset.
    EXPECT_EQ(saker->FieldByName(QStringLiteral("SAK_ID"))->AsInteger(), 3);
    EXPECT_THROW(TfrmVelgFraDatasett::Execute(nullptr, QStringLiteral("Velg sak")), Exception);

    // The window: a column per field, nothing to edit; a double-click picks the row.
    TToparkVelgFraDatasettRequest request;
    request.DataSet = saker.get();
    request.Title = QStringLiteral("Velg sak");
    TfrmVelgFraDatasett form(request);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Velg sak"));
    EXPECT_EQ(form.Grid->ColumnCount(), 2);
    EXPECT_EQ(form.Grid->View()->editTriggers(), QAbstractItemView::NoEditTriggers);
    const QModelIndex second = form.Grid->View()->model()->index(1, 0);
    // The signal sent by hand does not move the current row as a real click does, so it is set
    // first.
    form.Grid->View()->setCurrentIndex(second);
    Q_EMIT form.Grid->View()->doubleClicked(second);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    // The dataset stood on 3 after the first part, so 2 shows that it followed the grid.
    EXPECT_EQ(saker->FieldByName(QStringLiteral("SAK_ID"))->AsInteger(), 2);
}
