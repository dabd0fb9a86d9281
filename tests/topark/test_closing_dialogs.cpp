// Every modal window of the archive closed as a user closes it, with the focus in one of its
// fields, and destroyed at once as its caller does: the folder and place pickers, the new person,
// the pick of one row.
#include "ToparkTestSupport.h"

#include "forms/widgets/QIV_ExpressGrid.h"
#include "platform/oracle/OracleDataSet.h"
#include "support/ClosingDialogs.h"
#include "support/FakeInteraction.h"
#include "topark/widgets/F_ToparkMappeVelger.h"
#include "topark/widgets/F_ToparkPerson.h"
#include "topark/widgets/F_ToparkStedvelger.h"
#include "topark/widgets/F_VelgFraDatasett.h"

#include <QPushButton>
#include <gtest/gtest.h>

using namespace ToparkTest;
using KolvaneTest::CloseWithFocusInAField;

namespace {

// One object serves as client for both pickers. It accepts whatever is added and stores nothing.
class TKlient : public IMappeVelgerKlient, public IStedVelgerKlient {
public:
    bool LeggTilMappeForSakIDokument(int) override { return true; }
    bool LeggTilStedForSakIDokument(int) override { return true; }
};

class ClosingArchiveDialogs : public ::testing::Test {
protected:
    void SetUp() override { services = Services(); }
    // Undoes whatever a dialog changed in the session, so the next test meets the same rows.
    void TearDown() override { services->Rollback(); }
    TScopedFakeInteraction user;
    QivRef<TQIVDOADBServices> services;
    TKlient klient;
};

} // namespace

TEST_F(ClosingArchiveDialogs, PickersClosedWithEscape)
{
    TToparkMappeVelger mapper(services, &klient);
    mapper.dsetMappe()->Open();
    CloseWithFocusInAField(std::make_unique<TfrmToparkMappeVelger>(mapper));

    TToparkStedVelger steder(services, &klient);
    steder.SetGjeldendeKommune(5021);
    // The form is handed over and gone after each round, while the picker behind it stays and must
    // serve the next form. No button is passed here, unlike in the test below.
    for (int field : {0, 1})
        CloseWithFocusInAField(std::make_unique<TfrmToparkStedVelger>(steder), nullptr, field);
}

TEST_F(ClosingArchiveDialogs, NewPersonAndPickOfARowClosedWithTheirButtons)
{
    for (bool ok : {true, false}) {
        TToparkPersonRequest person;
        person.Navn = QStringLiteral("Per");
        auto form = std::make_unique<TfrmToparkPerson>(person);
        // Fetched before the form is moved into the call, since the local pointer is empty
        // afterwards.
        QPushButton* button = ok ? form->btnOK : form->btnAvbryt;
        CloseWithFocusInAField(std::move(form), button, ok ? 1 : 0);
        // The request outlives its form, so the outcome can still be read: OK must leave Avbrutt
        // false, the other button true.
        EXPECT_EQ(person.Avbrutt, !ok);
    }

    // Owned here and lent to both requests as a plain pointer, so it has to outlive the forms.
    // Both rounds use the same open dataset.
    std::unique_ptr<TOracleDataSet> saker(services->OpenDataSet(
        QStringLiteral("select id sak_id, tittel from topark.sak where id in (1, 2, 3) order by id")));
    for (bool ok : {true, false}) {
        TToparkVelgFraDatasettRequest request;
        request.DataSet = saker.get();
        request.Title = QStringLiteral("Velg sak");
        auto form = std::make_unique<TfrmVelgFraDatasett>(request);
        QPushButton* button = ok ? form->btnOK : form->btnAvbryt;
        // No result is checked; the test is that closing and destroying the form goes through.
        CloseWithFocusInAField(std::move(form), button);
    }
}
