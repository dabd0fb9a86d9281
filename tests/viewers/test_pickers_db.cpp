// The place and people-group pickers and the new-object dialog, worked as a user would: search the
// demo registers, count, choose rows, add new rows, and the criteria kept between uses.
#include "forms/FormsTestSupport.h"
#include "support/KolvaneTestDb.h"

#include "basis/QIV_DOABasis.h"
#include "platform/oracle/OracleDataSet.h"
#include "viewers/widgets/F_FotoFolkegruppeVelger.h"
#include "viewers/widgets/F_FotoStedVelger.h"
#include "viewers/widgets/F_NyGjenstand_Enkel.h"

#include <QLabel>
#include <QLineEdit>
#include <QTableView>

namespace {

// Drives the picker dialogs through their own methods against the demo registers, in a session
// whose changes are kept apart until they are committed. The callbacks passed to the pickers
// collect the reported ids, and administrator queries supply the expected counts. A statement log
// can be attached to the session to show which values were bound.
class PickersTest : public FormsTest {
protected:
    void SetUp() override
    {
        // The base fixture comes first, as the session is opened on top of it; TearDown releases
        // them in the reverse order.
        FormsTest::SetUp();
        services = NewServices();
        // The photo card's session works in its photo schema.
        services->ExecSQL(QStringLiteral("alter session set current_schema = FOTO_SOLGRAN"));
    }
    void TearDown() override
    {
        services.reset();
        FormsTest::TearDown();
    }
    int Count(const QString& ASQL) const { return KolvaneTest::AdminSelect(ASQL).toInt(); }
    // Records the statements of the pickers' session from now on.
    std::shared_ptr<TOracleStatementLog> LogStatements() const
    {
        // A new log for each call, so statements run before it are absent and a test can attach it
        // just before the step it wants to examine.
        auto log = std::make_shared<TOracleStatementLog>();
        Supports<IQivOracleDOADBServices>(services)->GetSession()->SetStatementLog(log);
        return log;
    }
    // The statements of the log that hold the text, each with the values bound to it.
    static QList<TOracleLoggedStatement> Holding(const TOracleStatementLog& ALog, const QString& AText)
    {
        QList<TOracleLoggedStatement> found;
        for (const TOracleLoggedStatement& s : ALog.Statements())
            if (s.sql.contains(AText))
                found << s;
        return found;
    }
    QivRef<IQivDBServices> services;
    // Ids in the order the pickers reported them; a test checks the size before it indexes.
    QList<int> chosen;
};

// Reads from the dataset's current record, so the caller first moves it to the row it means.
QString Column(TOracleDataSet* ADataset, const char* AName)
{
    return ADataset->FieldByName(QString::fromLatin1(AName))->AsString();
}

} // namespace

TEST_F(PickersTest, PlacePickerSearchesCountsAndReportsIds)
{
    TfrmFotoStedVelger form(services, [this](int AId) { chosen << AId; });
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Velg sted"));
    // No criteria: the whole register, in the stated order.
    form.UtforSok();
    const int all = Count(QStringLiteral("SELECT count(*) FROM foto_solgran.sted"));
    EXPECT_EQ(form.CountLabel()->text(), QStringLiteral("%1 steder funnet").arg(all));
    // With the criteria empty the statement has no WHERE part at all.
    EXPECT_EQ(form.Dataset()->SQL(),
              QStringLiteral("SELECT * FROM STED STED Order by VERDENSDEL, REGION, NASJON, FYLKE, KOMMUNE, GNR, BNR, "
                             "LOKALITET, ADRESSE, OMRAADE, GAARDSNAVN, PRESTEGJELD"));
    // The key is there, but hidden.
    for (int i = 0; i < form.Dataset()->FieldCount(); ++i)
        EXPECT_EQ(form.Grid()->isColumnHidden(i), form.Dataset()->Fields(i)->FieldName() == QLatin1String("STED_ID") ||
                                                      form.Dataset()->Fields(i)->FieldName() == QLatin1String("OVER_STED_ID") ||
                                                      form.Dataset()->Fields(i)->FieldName() == QLatin1String("ROWID"))
            << form.Dataset()->Fields(i)->FieldName().toStdString();

    // Criteria without a wildcard match whole values, whatever their case.
    form.Edit(QStringLiteral("txtKommune"))->setText(QStringLiteral("lom"));
    form.UtforSok();
    const int lom = Count(QStringLiteral("SELECT count(*) FROM foto_solgran.sted WHERE kommune = 'Lom'"));
    // Without a match in the demo data the comparisons below would hold with 0 on both sides and
    // prove nothing.
    ASSERT_GT(lom, 0);
    EXPECT_EQ(form.Dataset()->RecordCount(), lom);
    EXPECT_EQ(form.CountLabel()->text(), QStringLiteral("%1 steder funnet").arg(lom));
    form.Edit(QStringLiteral("txtKommune"))->setText(QStringLiteral("lo"));
    form.UtforSok();
    // "lo" is only the start of Lom and has no wildcard, so it finds nothing.
    EXPECT_EQ(form.Dataset()->RecordCount(), 0);
    form.Edit(QStringLiteral("txtKommune"))->setText(QStringLiteral("lo%"));
    form.Edit(QStringLiteral("txtFylke"))->setText(QStringLiteral("O'Brien"));
    // Attached after the earlier searches, so the log holds just the one that follows.
    const auto log = LogStatements();
    form.UtforSok();
    EXPECT_EQ(form.Dataset()->RecordCount(), 0) << "a quote is only a character";
    // What was typed is bound, in the search and in its count, never written into their text.
    const QList<TOracleLoggedStatement> searches = Holding(*log, QStringLiteral("FROM STED STED"));
    // One search runs at least two statements over the register: the rows and their count.
    ASSERT_GE(searches.size(), 2);
    for (const TOracleLoggedStatement& s : searches) {
        EXPECT_FALSE(s.sql.contains(QStringLiteral("BRIEN")) || s.sql.contains(QStringLiteral("LO%"))) << s.sql.toStdString();
        // The criteria are bound in upper case, which is how case is ignored: "lo%" becomes LO%
        // and "O'Brien" becomes O'BRIEN. The check above therefore looks for the upper-case forms
        // in the statement's text.
        EXPECT_TRUE(s.values.contains(QStringLiteral("O'BRIEN")) && s.values.contains(QStringLiteral("LO%"))) << s.sql.toStdString();
    }
    // Clearing this box drops its condition, so LO% on the municipality is the only one left.
    form.Edit(QStringLiteral("txtFylke"))->clear();
    form.UtforSok();
    EXPECT_EQ(form.Dataset()->RecordCount(), Count(QStringLiteral("SELECT count(*) FROM foto_solgran.sted WHERE upper(kommune) LIKE 'LO%'")));

    // A double click hands the row's place to the caller; the picker stays open for more.
    form.VelgRad(0);
    form.VelgRad(1);
    ASSERT_EQ(chosen.size(), 2);
    // Moves the dataset back to the first row, as the second choice was made on another one, to
    // compare its key with the first reported id.
    form.Dataset()->SetRecNo(0);
    EXPECT_EQ(chosen[0], int(form.Dataset()->FieldByName(QStringLiteral("STED_ID"))->AsInteger()));

    // The current row's values go into the criteria, so that a similar place can be added.
    form.Grid()->setCurrentIndex(form.Grid()->model()->index(1, 0));
    // The values come from the grid's current row. The dataset is then set to the same row, so
    // that the boxes can be compared with its fields.
    form.LesFraGjeldendeRad();
    form.Dataset()->SetRecNo(1);
    EXPECT_EQ(form.Edit(QStringLiteral("txtLokalitet"))->text(), Column(form.Dataset(), "LOKALITET"));
    EXPECT_EQ(form.Edit(QStringLiteral("txtGaardsnavn"))->text(), Column(form.Dataset(), "GAARDSNAVN"));
    form.BlankUt();
    // Joined without a separator, the texts give an empty string only if each of them is empty.
    EXPECT_EQ(form.CriteriaTexts().join(QString()), QString());
}

TEST_F(PickersTest, PlacePickerAddsAPlaceInTheCallersTransaction)
{
    TfrmFotoStedVelger form(services, [this](int AId) { chosen << AId; });
    // The spaces around the name must be trimmed, while the quote inside it must survive.
    form.Edit(QStringLiteral("txtGaardsnavn"))->setText(QStringLiteral("  Øvre O'Haugen "));
    form.Edit(QStringLiteral("txtKommune"))->setText(QStringLiteral("Vågå"));
    const auto log = LogStatements();
    form.LeggTilNy();
    ASSERT_EQ(chosen.size(), 1);
    // The insert binds the id and every text; none of them is written into its text.
    const QList<TOracleLoggedStatement> inserts = Holding(*log, QStringLiteral("INSERT INTO STED"));
    ASSERT_EQ(inserts.size(), 1);
    // Just the filled boxes become columns, after the id. KOMMUNE stands before GAARDSNAVN
    // although it was typed last, so the order is the form's own.
    EXPECT_EQ(inserts[0].sql, QStringLiteral("INSERT INTO STED(STED_ID, KOMMUNE, GAARDSNAVN) VALUES (:STED_ID, :KOMMUNE, :GAARDSNAVN)"));
    EXPECT_EQ(inserts[0].values, (QVariantList{chosen[0], QStringLiteral("Vågå"), QStringLiteral("Øvre O'Haugen")}));
    const int id = chosen[0];
    EXPECT_GE(id, 50000);
    // coalesce shows the missing nation as '-', so that the row can be compared as one text: Øvre
    // O'Haugen|Vågå|-.
    const QString row = QStringLiteral("SELECT gaardsnavn || '|' || kommune || '|' || coalesce(nasjon, '-') FROM foto_solgran.sted WHERE sted_id = %1").arg(id);
    EXPECT_EQ(services->SelectString(row, QString()), QStringLiteral("Øvre O'Haugen|Vågå|-"));
    // The caller's session already sees the row, but the administrator's gets nothing until the
    // caller commits. The picker must therefore not end the transaction itself.
    EXPECT_EQ(KolvaneTest::AdminSelect(row), QString()) << "not committed by the picker";
    services->Commit();
    EXPECT_EQ(KolvaneTest::AdminSelect(row), QStringLiteral("Øvre O'Haugen|Vågå|-"));

    // All criteria empty: a row holding only its id, and the id still reported.
    TfrmFotoStedVelger empty(services, [this](int AId) { chosen << AId; });
    empty.LeggTilNy();
    ASSERT_EQ(chosen.size(), 2);
    EXPECT_EQ(services->SelectInteger(QStringLiteral("SELECT count(*) FROM sted WHERE sted_id = %1 AND nasjon IS NULL AND "
                                                     "gaardsnavn IS NULL").arg(chosen[1]), -1), 1);
    // Undoes the empty place only; the first one was committed above.
    services->Rollback();
}

TEST_F(PickersTest, PickersRememberTheirCriteriaForTheRun)
{
    // The answers are set up before the dialogs open and are used in turn, one for each. This one
    // returns false, which is a cancel, yet the next dialog must still show Innlandet: criteria
    // are kept however the picker is closed.
    user->AnswerForm<TQivDialogRequest<TfrmFotoStedVelger>>([](TQivDialogRequest<TfrmFotoStedVelger>& r) {
        EXPECT_EQ(r.Dialog->Edit(QStringLiteral("txtFylke"))->text(), QString());
        r.Dialog->Edit(QStringLiteral("txtFylke"))->setText(QStringLiteral("Innlandet"));
        return false;
    });
    user->AnswerForm<TQivDialogRequest<TfrmFotoStedVelger>>([](TQivDialogRequest<TfrmFotoStedVelger>& r) {
        EXPECT_EQ(r.Dialog->Edit(QStringLiteral("txtFylke"))->text(), QStringLiteral("Innlandet"));
        return false;
    });
    TfrmFotoStedVelger::VisModalt(services, [](int) {});
    TfrmFotoStedVelger::VisModalt(services, [](int) {});

    user->AnswerForm<TQivDialogRequest<TfrmFotoFolkegruppeVelger>>([](TQivDialogRequest<TfrmFotoFolkegruppeVelger>& r) {
        r.Dialog->Edit(QStringLiteral("txtOWC"))->setText(QStringLiteral("EP%"));
        return false;
    });
    user->AnswerForm<TQivDialogRequest<TfrmFotoFolkegruppeVelger>>([](TQivDialogRequest<TfrmFotoFolkegruppeVelger>& r) {
        // The name box comes first in the list and the OWC box second, so just the second has a
        // text.
        EXPECT_EQ(r.Dialog->CriteriaTexts(), (QStringList{QString(), QStringLiteral("EP%")}));
        return false;
    });
    TfrmFotoFolkegruppeVelger::VisModalt(services, [](int) {});
    TfrmFotoFolkegruppeVelger::VisModalt(services, [](int) {});
}

TEST_F(PickersTest, PeopleGroupPickerSearchesAndAddsGroups)
{
    TfrmFotoFolkegruppeVelger form(services, [this](int AId) { chosen << AId; });
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Velg folkegruppe"));
    form.Edit(QStringLiteral("txtOWC"))->setText(QStringLiteral("ep%"));
    form.UtforSok();
    const int ep = Count(QStringLiteral("SELECT count(*) FROM qiv_felles.folkegruppe WHERE owc LIKE 'EP%'"));
    EXPECT_EQ(form.Dataset()->RecordCount(), ep);
    EXPECT_EQ(form.CountLabel()->text(), QStringLiteral("%1 folkegrupper funnet").arg(ep));
    // The column is wrapped in Upper and the typed "ep%" is bound as a variable, so it finds the
    // codes the administrator's query counts with 'EP%'.
    EXPECT_EQ(form.Dataset()->SQL(), QStringLiteral("SELECT * FROM QIV_FELLES.FOLKEGRUPPE FOLKEGRUPPE WHERE Upper(OWC) LIKE :QB_VERDI1 "
                                                    "Order by NAVN, OWC"));
    form.VelgRad(0);
    form.Dataset()->SetRecNo(0);
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen[0], int(form.Dataset()->FieldByName(QStringLiteral("FOLKEGRUPPE_ID"))->AsInteger()));
    // The rows are ordered by NAVN, so this is the alphabetically first group among the matches.
    EXPECT_EQ(Column(form.Dataset(), "NAVN"), QStringLiteral("Dansker"));

    form.BlankUt();
    form.Edit(QStringLiteral("txtNavn"))->setText(QStringLiteral("Skoltesamer"));
    form.Edit(QStringLiteral("txtOWC"))->setText(QStringLiteral("EP04a"));
    form.LeggTilNy();
    ASSERT_EQ(chosen.size(), 2);
    // Asked in the picker's own session, since the new group has not been committed and is rolled
    // back below.
    EXPECT_EQ(services->SelectString(QStringLiteral("SELECT navn || '/' || owc FROM qiv_felles.folkegruppe WHERE folkegruppe_id = %1")
                                         .arg(chosen[1]),
                                     QString()),
              QStringLiteral("Skoltesamer/EP04a"));
    services->Rollback();

    TfrmFotoFolkegruppeVelger none(services, [](int) {});
    // No search has run, so there is no current row to take values from, and the call must raise
    // an error instead of filling in blanks.
    EXPECT_THROW(none.LesFraGjeldendeRad(), Exception);
}

// A user without the right to the register is told so, once, and the picker stays open.
TEST_F(PickersTest, PeopleGroupPickerWordsARefusalForWantOfRights)
{
    // A session of its own, with the shared register's schema as its current one.
    QivRef<IQivDBServices> noRole = NewServices();
    noRole->ExecSQL(QStringLiteral("alter session set current_schema = QIV_FELLES"));
    auto* oracle = dynamic_cast<IQivOracleDBServices*>(noRole.get());
    ASSERT_NE(oracle, nullptr);
    // Takes away the right to the sequence alone, so adding a group fails while the user's other
    // rights stay as they are. The right is granted again at the end, as it belongs to the
    // database and not to this session.
    KolvaneTest::AdminExec(QStringLiteral("REVOKE USAGE, SELECT ON SEQUENCE qiv_felles.folkegruppe_seq FROM \"QIV_BRUKER\""));
    int reported = 0;
    {
        TfrmFotoFolkegruppeVelger form(noRole, [&](int) { ++reported; });
        form.Edit(QStringLiteral("txtNavn"))->setText(QStringLiteral("Ukjente"));
        user->AcceptEverything();
        // The number of messages so far, so that only those shown by the command are examined.
        const int before = int(messages().size());
        // Run as a command, so the refusal must end as a message to the user and not as an
        // exception in the test.
        QivRunCommand([&] { form.LeggTilNy(); });
        const QStringList shown = messages().mid(before);
        ASSERT_EQ(shown.size(), 1) << shown.join(u'|').toStdString();
        EXPECT_TRUE(shown[0].contains(QStringLiteral("Du har sannsynligvis ikke fått tildelt rettighet til å opprette nye "
                                                     "folkgrupper. Kontakt din lokale guru om du behøver dette. :) ")))
            << shown[0].toStdString();
        // Nothing was added, so the caller must not be given an id, and the dialog must not count
        // as accepted.
        EXPECT_EQ(reported, 0);
        EXPECT_FALSE(form.result() == QDialog::Accepted);
    }
    KolvaneTest::AdminExec(QStringLiteral("GRANT USAGE, SELECT ON SEQUENCE qiv_felles.folkegruppe_seq TO \"QIV_BRUKER\""));
}

TEST_F(PickersTest, NewObjectDialogGivesItsTextsOnlyOnOk)
{
    QString museumsNr = QStringLiteral("SM.1007"), uNr = QStringLiteral("1"), gjenstand = QStringLiteral("Kubbestol");
    user->AnswerForm<TQivDialogRequest<TfrmNyGjenstand_Enkel>>([](TQivDialogRequest<TfrmNyGjenstand_Enkel>& r) {
        EXPECT_EQ(r.Dialog->windowTitle(), QStringLiteral("Opprett gjenstand i fotobasen"));
        EXPECT_EQ(r.Dialog->txtMuseumsnr->text(), QStringLiteral("SM.1007"));
        // Changes the box before cancelling, to show that the edit stays in the dialog and the
        // caller's string keeps SM.1007.
        r.Dialog->txtMuseumsnr->setText(QStringLiteral("endret"));
        return false;
    });
    EXPECT_FALSE(TfrmNyGjenstand_Enkel::ExecuteModal(museumsNr, uNr, gjenstand));
    EXPECT_EQ(museumsNr, QStringLiteral("SM.1007"));
    EXPECT_EQ(gjenstand, QStringLiteral("Kubbestol"));

    user->AnswerForm<TQivDialogRequest<TfrmNyGjenstand_Enkel>>([](TQivDialogRequest<TfrmNyGjenstand_Enkel>& r) {
        r.Dialog->txtMuseumsnr->clear();
        r.Dialog->txtUNr->clear();
        r.Dialog->txtGjenstand->clear();
        // On OK the texts are handed back even when they are empty, so the dialog demands no
        // value; a caller that needs one has to check for it.
        return true;
    });
    EXPECT_TRUE(TfrmNyGjenstand_Enkel::ExecuteModal(museumsNr, uNr, gjenstand));
    EXPECT_EQ(museumsNr + uNr + gjenstand, QString());
}
