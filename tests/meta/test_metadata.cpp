// The metadata model loaded from the demo museum database, and hand-built models for the
// lookups whose failures the demo does not show.
#include "basis/L1DOA.h"
#include "meta/QIV_MetaData.h"
#include "platform/oracle/OracleDataSet.h"
#include "platform/oracle/OracleSession.h"
#include "support/FakeInteraction.h"
#include "support/KolvaneTestDb.h"

#include <QApplication>
#include <QMap>
#include <gtest/gtest.h>

namespace {

// Runs the metadata model against the demo database and against models built by hand. The fixture
// logs on, switches off the loading extensions and collects the messages to the user; Load then
// builds a fresh model on the fixture's connection. Cases change rows through AdminExec, load or
// ask the model, put the rows back, and mostly check the outcome after that, so a stopped test
// does not leave changed rows for its neighbours. Details of fields are read later than the model
// itself, so the moment of a change relative to Load and to the first question matters. The last
// cases need no fixture: they query demo rows directly or work on objects made in the test.
TOracleSession* NewSession(const KolvaneTest::Logon& logon = KolvaneTest::MainUser())
{
    // The three logon values have to be set before LogOn, which opens the session with them. The
    // caller gets a raw pointer to a session that is already logged on.
    auto* s = new TOracleSession;
    s->SetLogonUsername(logon.user);
    s->SetLogonPassword(logon.password);
    s->SetLogonDatabase(logon.database);
    s->LogOn();
    return s;
}

// Turns an expected exception into its message text, so a case can restore the database first and
// compare afterwards. An empty result means that nothing was thrown or that the message was empty.
// Exceptions of other types than Exception pass through to the test framework.
QString ErrorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const Exception& e) {
        return e.Message();
    }
    return QString();
}

// Shares one connection between the loads of a test, while the models are new each time. The
// extension registry is reached through free functions and outlives the test, so whatever SetUp
// takes out of it TearDown has to put back.
class MetaDataTest : public ::testing::Test {
protected:
    // The answering of messages is set up first and the extensions are cleared before anything can
    // load, so no Load in a test meets an unanswered message or an extension from outside.
    void SetUp() override
    {
        // The problems the loader reports are collected, not answered one by one.
        user->AcceptEverything();
        // The loader alone: the units that hook into loading have their own tests.
        for (auto kind : kinds) {
            // The present extension must be fetched before the next line replaces it with null.
            // Appending in the order of kinds makes saved.at(i) belong to kinds[i], which TearDown
            // relies on.
            saved.append(QivMetaDataExtension(kind));
            QivRegisterMetaDataExtension(kind, nullptr);
        }
        // Comes last because it can fail on logon; by then the extensions are already saved and
        // can be restored.
        connection = std::make_shared<TQIVDatabaseConnection>(NewSession(), true);
    }
    // The test framework calls this even when SetUp has failed, so the registry is put back in
    // that case too.
    void TearDown() override
    {
        // The bound is the number of saved entries and not the length of kinds, so a SetUp that
        // stopped halfway gets back exactly what it had taken out.
        for (int i = 0; i < saved.size(); ++i)
            QivRegisterMetaDataExtension(kinds[i], saved.at(i));
    }
    // The order is the index shared with saved. A kind added here is saved, cleared and restored
    // without further changes, apart from the array length.
    const TQivMetaDataExtensionKind kinds[4] = {mekOperations, mekGraphicSymbols, mekTreeViewNodeTypes, mekReports};
    QList<QivRef<IQivMetaDataExtension>> saved;
    // Builds a new model on each call and keeps no reference to it. A case that has changed rows
    // calls this again to see them, and must hold the returned reference for as long as it uses
    // tables or fields from the model.
    QivRef<TQIVMetaData> Load(int i_applicationID)
    {
        auto model = TQIVMetaData::Create();
        model->BuildFromDatabaseConnection(connection, i_applicationID);
        return model;
    }
    // The load problems reported to the user.
    QStringList Reported() const { return user->MessageTexts(); }
    // Declared before the connection and therefore destroyed after it, so messages can still be
    // taken while the connection goes away.
    TScopedFakeInteraction user;
    // Load reads this member at the time of the call, so a test can put in a connection for
    // another user before it loads.
    QivRef<TQIVDatabaseConnection> connection;
};

// Checks the structure that a plain load gives: tables, minimal fields, keys, relations and
// categories. The numbers are those of the demo data, so a table added to application 1 changes
// the expected 16.
TEST_F(MetaDataTest, LoadsTheFotoarkivApplication)
{
    auto model = Load(1);
    // The reported texts are joined into the failure output, because a skipped row would otherwise
    // show up further down as a missing key or field without its cause.
    EXPECT_TRUE(Reported().isEmpty()) << Reported().join(QStringLiteral("\n")).toStdString();
    EXPECT_EQ(model->GetApplicationID(), 1);
    EXPECT_EQ(model->GetTableCount(), 16);
    // Sorted by name.
    for (int i = 1; i < model->GetTableCount(); ++i)
        EXPECT_LE(QString::compare(model->GetTable(i - 1)->TableName(), model->GetTable(i)->TableName(),
                                   Qt::CaseInsensitive),
                  0);

    // TableByName raises an error for an unknown table, so the pointer can be used at once. The
    // next line finds the same object by one qualified name in lower case, which shows that both
    // forms and both cases lead to one table.
    auto* fotoark = model->TableByName(QStringLiteral("FOTOARK"), QStringLiteral("FOTO_SOLGRAN"));
    EXPECT_EQ(fotoark, model->FindTableByName(QStringLiteral("foto_solgran.fotoark")));
    EXPECT_EQ(fotoark->ID(), 101);
    EXPECT_EQ(fotoark->SchemaName(), QStringLiteral("FOTO_SOLGRAN"));
    EXPECT_EQ(fotoark->UnprefixedTableName(), QStringLiteral("FOTOARK"));
    EXPECT_EQ(fotoark->PrefixedTableName(), QStringLiteral("FOTO_SOLGRAN.FOTOARK"));
    EXPECT_EQ(fotoark->GraphicSymbolName(), QStringLiteral("ObjectType:FOTO_SOLGRAN.FOTOARK"));
    EXPECT_EQ(fotoark->PrimaryKeyFieldName(), QStringLiteral("FOTOARK_ID"));
    EXPECT_EQ(fotoark->ImageIndex(), 7);
    // Minimal fields in sort order, with their ids.
    ASSERT_GE(fotoark->FieldCount(), 31);
    // The load gives fields no more than their minimal data, such as name and id, in sort order.
    // Questions about other details would start the full read of the table, which has its own
    // tests below.
    EXPECT_EQ(fotoark->GetField(0)->FieldName(), QStringLiteral("FOTOARK_ID"));
    EXPECT_EQ(fotoark->GetField(0)->ID(), 10101);
    EXPECT_EQ(model->FindTableOfField(10113), fotoark);

    // Keys, sorted by name, with their pairs; the key with IGNORER null is read.
    ASSERT_GT(model->GetForeignKeyCount(), 10);
    for (int i = 1; i < model->GetForeignKeyCount(); ++i)
        EXPECT_LE(QString::compare(model->GetForeignKey(i - 1)->Name(), model->GetForeignKey(i)->Name(),
                                   Qt::CaseInsensitive),
                  0);
    auto* periode = model->FindTableByID(114);
    // Raises an error unless exactly one key joins the two tables, so a second key from 101 to 114
    // in the demo data would stop the test here.
    auto* periodeKey = model->MustFindSingleForeignKeyRelatingTables(101, 114, QString());
    EXPECT_EQ(periodeKey->Name(), QStringLiteral("FOTOARK_PERIODE"));
    ASSERT_EQ(periodeKey->FieldPairCount(), 1);
    // The from side of a pair is a field of the table that holds the key, and the to side a field
    // of the table it points to. Here FOTOARK.DATERING_PERIODE points to NAVN in table 114.
    EXPECT_EQ(periodeKey->FieldPairs()->Item(0)->GetFromField(), fotoark->FieldByName(QStringLiteral("DATERING_PERIODE")));
    EXPECT_EQ(periodeKey->FieldPairs()->Item(0)->GetToField(), periode->FieldByName(QStringLiteral("NAVN")));
    EXPECT_EQ(model->FindForeignKeyOfField(fotoark->FieldByName(QStringLiteral("DATERING_PERIODE"))), periodeKey);
    EXPECT_EQ(fotoark->MustFindSingleFieldBeingForeignKeyToTable(114), fotoark->FieldByName(QStringLiteral("DATERING_PERIODE")));

    // Inverse keys from the link tables.
    QList<TQivMetaData_ForeignKey*> inverse;
    // The call fills the list and returns the count. The four keys lead from link tables to
    // FOTOARK, and the loop checks that they may be followed from FOTOARK's side and not forward.
    EXPECT_EQ(model->ListForeignKeysToTable(101, inverse, true), 4);
    for (auto* k : inverse)
        EXPECT_TRUE(k->UseInverse() && !k->UseForward());

    // The self reference stands twice among FOTOARK's keys and the table is listed once.
    auto* hovedkort = model->MustFindSingleForeignKeyRelatingTables(101, 101, QString());
    // Adds up comparisons, where a match counts as 1. The key runs from table 101 to table 101, so
    // it is entered for both of its ends and the sum is 2. Code that walks RelatedForeignKeys
    // meets such a key twice.
    int seen = 0;
    for (int i = 0; i < fotoark->RelatedForeignKeys()->Count(); ++i)
        seen += fotoark->RelatedForeignKeys()->Item(i) == hovedkort;
    EXPECT_EQ(seen, 2);
    TQivMetaTableList related;
    // Lists a table once however many keys lead to it; the self reference above has two entries
    // among the keys but gives one entry here. The table is the second member of an entry.
    const int n = fotoark->ListRelatedTablesTo(related);
    EXPECT_EQ(n, related.size());
    EXPECT_EQ(std::count_if(related.begin(), related.end(), [&](const auto& e) { return e.second == fotoark; }), 1);
    // BRUKER reached twice: one entry with two keys.
    auto* bruker = model->FindTableByID(110);
    ASSERT_NE(fotoark->FindForeignKeysBetweenTable(bruker), nullptr);
    // The keys between two tables are the same seen from either side, so FOTOARK and BRUKER both
    // answer 2.
    EXPECT_EQ(fotoark->FindForeignKeysBetweenTable(bruker)->Count(), 2);
    EXPECT_EQ(bruker->FindForeignKeysBetweenTable(fotoark)->Count(), 2);
    TQivMetaTableList all;
    fotoark->ListAllRelatedTablesTo(all);
    // The wider listing may add tables but not lose any, hence a lower bound and no fixed number.
    EXPECT_GE(all.size(), related.size());

    // Interval and image fields.
    auto* datering = fotoark->FieldByName(QStringLiteral("DATERING"));
    // An interval field carries no pair of values itself but refers to two other fields of the
    // table. The assertion stops the test before IntervalInfo is used on a field that has none.
    ASSERT_TRUE(datering->IsIntervalField());
    EXPECT_EQ(datering->IntervalInfo()->FromField()->FieldName(), QStringLiteral("DATERING_FRA"));
    EXPECT_EQ(datering->IntervalInfo()->ToField()->FieldName(), QStringLiteral("DATERING_TIL"));
    auto* bilde = fotoark->FieldByName(QStringLiteral("FRIMERKEBILDE"));
    ASSERT_NE(bilde->ImageInfo(), nullptr);
    EXPECT_TRUE(bilde->ImageInfo()->HasFormat(QStringLiteral("jpeg")));
    EXPECT_EQ(bilde->ImageInfo()->MaxWidth, 160);
    TQivMetaFieldList images;
    // The return value is the number of fields added. The list starts empty, and FOTOARK has one
    // field with image data.
    EXPECT_EQ(fotoark->AddFieldsWithImageInfoTo(images), 1);

    // Categories: the tree and the table order inside a category.
    auto* root = model->GetTopLevelTableCategory();
    EXPECT_GT(model->GetTableCategoryCount(), 5);
    ASSERT_GT(root->SubCategoryCount(), 0);
    EXPECT_TRUE(root->HasTables_Recursive());
    auto* fotokort = model->MustFindTableCategoryByID(11, QString());
    // Parent and child are linked in both directions, and the two links have to agree: the
    // category points to its parent and the parent's list contains it.
    EXPECT_EQ(fotokort->ParentCategory, model->FindTableCategoryByID(1));
    EXPECT_TRUE(model->FindTableCategoryByID(1)->SubCategories.contains(fotokort));
    // The sort numbers decide the order but not the index. The gap between 3 and 5 leaves no hole:
    // the tables with 5 and 6 stand at index 3 and 4.
    ASSERT_EQ(fotokort->TableCount(), 5);
    EXPECT_EQ(fotokort->GetTable(0), fotoark);
    EXPECT_EQ(fotokort->GetTable(1)->ID(), 112); // SORTERINGSNR 2
    EXPECT_EQ(fotokort->GetTable(2)->ID(), 102); // 3
    EXPECT_EQ(fotokort->GetTable(3)->ID(), 171); // 5: the photo cards of two more museums
    EXPECT_EQ(fotokort->GetTable(4)->ID(), 172); // 6
    // A sort number that is no number sorts last.
    EXPECT_EQ(model->FindTableByID(113)->OrderNr(), 1000000000);
    // Link tables without category stay outside the tree.
    EXPECT_EQ(model->FindTableByID(105)->TableCategoryID(), 0);
}

// Shows that the details of fields are read for a whole table at the first question, and what is
// left when that read fails.
TEST_F(MetaDataTest, FieldDetailsComeFromOneFullReadWhateverIsAskedFirst)
{
    auto model = Load(1);
    auto* fotoark = model->FindTableByID(101);
    auto* id = fotoark->FieldByName(QStringLiteral("FOTOARK_ID"));
    EXPECT_FALSE(fotoark->FieldsAreFullyRead());
    // A detail asked first still answers from the database.
    EXPECT_TRUE(id->IsRequired());
    EXPECT_TRUE(fotoark->FieldsAreFullyRead());
    EXPECT_EQ(fotoark->FieldByName(QStringLiteral("DATERING_PERIODE"))->DefaultSearchType(), stPopupList);
    EXPECT_EQ(id->DatatypeAsString(), QStringLiteral("INTEGER"));
    EXPECT_EQ(id->DataType(), ftInteger);
    auto* tittel = fotoark->FieldByName(QStringLiteral("TITTEL"));
    EXPECT_TRUE(tittel->IsStringType());
    // The indicator comes from the kind of field: "(%)" for this string, "(Intervall)" for an
    // interval field, "(K)" for MOTIVBESKRIVELSE and nothing for the plain date.
    // DisplayNameWithTypeIndicator puts a space between the name and the indicator.
    EXPECT_EQ(tittel->TypeIndicator(), QStringLiteral("(%)"));
    EXPECT_EQ(tittel->DisplayNameWithTypeIndicator(), tittel->DisplayName() + QStringLiteral(" (%)"));
    auto* datering = fotoark->FieldByName(QStringLiteral("DATERING"));
    EXPECT_EQ(datering->TypeIndicator(), QStringLiteral("(Intervall)"));
    EXPECT_FALSE(datering->IsStringType());
    EXPECT_EQ(fotoark->FieldByName(QStringLiteral("MOTIVBESKRIVELSE"))->TypeIndicator(), QStringLiteral("(K)"));
    EXPECT_EQ(fotoark->FieldByName(QStringLiteral("DATERING_DATO"))->TypeIndicator(), QString());
    // Another table is untouched until asked.
    EXPECT_FALSE(model->FindTableByID(102)->FieldsAreFullyRead());

    // A bad BOKSTAV_TYPE stops the read of its table and leaves every field minimal.
    KolvaneTest::AdminExec(QStringLiteral("UPDATE qiv_metadata.skjema__felt SET bokstav_type = 3 WHERE felt_id = 10203"));
    auto model2 = Load(1);
    auto* gjenstand = model2->FindTableByID(102);
    // The question concerns the first field and the wrong row is 10203, but the table is read as a
    // whole, so the error surfaces at whichever field is asked first.
    const QString error = ErrorOf([&] { gjenstand->GetField(0)->DisplayName(); });
    KolvaneTest::AdminExec(QStringLiteral("UPDATE qiv_metadata.skjema__felt SET bokstav_type = 0 WHERE felt_id = 10203"));
    EXPECT_TRUE(error.contains(QStringLiteral("unknown charcase (BOKSTAV_TYPE)"))) << error.toStdString();
    // A failed read counts as done. The loop below therefore asks the fields again without a new
    // exception and gets empty names, also for fields whose own rows are in order.
    EXPECT_TRUE(gjenstand->FieldsAreFullyRead());
    for (auto* f : gjenstand->Fields())
        EXPECT_TRUE(f->DisplayName().isEmpty());
}

// Each detail of a field answers what the database holds even when it is the very first thing
// asked of its table (a fresh model per case).
TEST_F(MetaDataTest, EveryDetailAskedFirstAnswersFromTheDatabase)
{
    // The expected value is text, so flags, enum values, numbers and strings fit in one table. The
    // member what names the case in a failure, as the line number is the same for them all.
    struct Case {
        const char* what;
        int tableID;
        const char* field;
        std::function<QString(TQivMetaData_Field*)> ask;
        QString expected;
    };
    // Flags and enums pass through QString::number, so a required field gives "1". The sort order
    // is fetched from the database when the table is set up, which leaves the demo free to
    // renumber its fields.
    const Case cases[] = {
        {"IsRequired", 101, "FOTOARK_ID", [](TQivMetaData_Field* f) { return QString::number(f->IsRequired()); }, "1"},
        {"CharCase", 102, "MUSEUMSNR", [](TQivMetaData_Field* f) { return QString::number(f->CharCase()); },
         QString::number(ecUpperCase)},
        {"DefaultSearchType", 101, "DATERING_PERIODE",
         [](TQivMetaData_Field* f) { return QString::number(f->DefaultSearchType()); }, QString::number(stPopupList)},
        {"Summary", 101, "LOKALITETSID", [](TQivMetaData_Field* f) { return f->Summary(); },
         "Askeladden IDer. Kommaseparert liste."},
        {"SortOrder", 101, "TITTEL", [](TQivMetaData_Field* f) { return QString::number(f->SortOrder()); },
         KolvaneTest::AdminSelect("SELECT sorteringsnr FROM qiv_metadata.skjema__felt WHERE tabell_id = 101 AND navn = 'TITTEL'")},
    };
    for (const auto& c : cases) {
        auto model = Load(1);
        auto* table = model->FindTableByID(c.tableID);
        // Without this check a case proves nothing: if the load or a previous question had already
        // read the details, the first question would not be the one that fetches them.
        ASSERT_FALSE(table->FieldsAreFullyRead()) << c.what;
        EXPECT_EQ(c.ask(table->FieldByName(QString::fromLatin1(c.field))), c.expected) << c.what;
        EXPECT_TRUE(table->FieldsAreFullyRead()) << c.what;
    }
}

// A field added to the metadata after the model was loaded is not among the table's fields:
// the full read of that table stops with the internal error and leaves the fields minimal.
TEST_F(MetaDataTest, FullReadOfATableWithAnUnknownFieldFails)
{
    // The order of load and insert is the point. A row inserted before Load would be among the
    // minimal fields and the full read would find it; inserted after, it is a field the model does
    // not know.
    auto model = Load(1);
    auto* sted = model->FindTableByID(103);
    KolvaneTest::AdminExec(QStringLiteral(
        "INSERT INTO qiv_metadata.skjema__felt (felt_id, tabell_id, navn, display_navn, data_type)"
        " VALUES (10399, 103, 'NYTT_FELT', 'Nytt felt', 'VARCHAR2')"));
    const QString error = ErrorOf([&] { sted->GetField(0)->DisplayName(); });
    // Removed before the expectations, since later tests load table 103 from the same rows.
    KolvaneTest::AdminExec(QStringLiteral("DELETE FROM qiv_metadata.skjema__felt WHERE felt_id = 10399"));
    EXPECT_TRUE(error.contains(QStringLiteral("Felt under innlesing av tabell: FOTO_SOLGRAN.STED ble ikke funnet")))
        << error.toStdString();
    // As with a bad letter case, the failed read is not repeated: the name comes back empty
    // instead of raising the error once more.
    EXPECT_TRUE(sted->FieldsAreFullyRead());
    EXPECT_TRUE(sted->GetField(0)->DisplayName().isEmpty());
}

// Covers values that the model fetches when they are asked for and not during the load, and the
// walk along tables that stand for other tables.
TEST_F(MetaDataTest, OnDemandValues)
{
    auto model = Load(1);
    auto* fotoark = model->FindTableByID(101);
    // A table that names no other table stands for itself, so both the single step and the full
    // walk return the table and not null.
    EXPECT_EQ(fotoark->Representerer_IkkeRekursiv(), fotoark);
    EXPECT_EQ(fotoark->Representerer_Rekursiv(), fotoark);
    // Compared with the row itself and not with a fixed text, so the demo descriptions can be
    // edited freely.
    EXPECT_EQ(fotoark->Description(), KolvaneTest::AdminSelect(QStringLiteral(
                                          "SELECT beskrivelse_lang FROM qiv_metadata.skjema__tabell WHERE tabell_id = 101")));
    EXPECT_EQ(fotoark->UseInitLayout(), KolvaneTest::AdminSelect(QStringLiteral(
                                            "SELECT bruk_init_oppsett FROM qiv_metadata.skjema__tabell WHERE tabell_id = 101"))
                                            == QStringLiteral("1"));
    EXPECT_EQ(fotoark->FieldByName(QStringLiteral("DATERING"))->Description(),
              KolvaneTest::AdminSelect(QStringLiteral("SELECT beskrivelse_lang FROM qiv_metadata.skjema__felt WHERE felt_id = ")
                                       + QString::number(fotoark->FieldByName(QStringLiteral("DATERING"))->ID())));
    EXPECT_FALSE(fotoark->FieldByName(QStringLiteral("DATERING"))->Description().isEmpty());
    // The person universe is asked of the media package through its routine, the table id bound.
    const auto log = std::make_shared<TOracleStatementLog>();
    // The log is attached just around the two calls, so the count of 2 shows that one question
    // runs one statement. The queries before and after it are not counted.
    connection->GetSession()->SetStatementLog(log);
    EXPECT_EQ(fotoark->PersonUniverse(), 1);
    // The answer -1 is an ordinary value here, not a failure.
    EXPECT_EQ(model->FindTableByID(102)->PersonUniverse(), -1); // no universe of its own
    connection->GetSession()->SetStatementLog(nullptr);
    ASSERT_EQ(log->Count(), 2);
    for (const TOracleLoggedStatement& s : log->Statements()) {
        // The statement text is the same for both tables because the table id travels as a bound
        // value. The function result is the first name and the id the second, so index 1 of the
        // values holds the id; for the second statement that is 102.
        EXPECT_EQ(s.sql, QStringLiteral("begin\n  :function_result := \"QIV_METADATA\".\"MEDIA_BASE\"."
                                        "\"GET_PERSONUNIVERSFORMEDIAKORT\"(I_TABELL_ID => :I_TABELL_ID);\nend;"));
        EXPECT_EQ(s.names, (QStringList{QStringLiteral("FUNCTION_RESULT"), QStringLiteral("I_TABELL_ID")}));
    }
    EXPECT_EQ(log->Statements().at(1).values.value(1).toInt(), 102);

    // The layout lists and the role call run as the program writes them.
    TQivMetaIdList layouts;
    // The call returns the number of layouts it has put in the list. It is checked against the
    // rows, and then the list against the 2 layouts of the demo.
    EXPECT_EQ(fotoark->ListSearchLayoutsTo(layouts),
              KolvaneTest::AdminSelect(QStringLiteral("SELECT count(*) FROM qiv_metadata.skjema__soeke_oppsett WHERE type_id = 101")).toInt());
    EXPECT_EQ(layouts.size(), 2);
    TQivMetaIdList initLayouts;
    EXPECT_EQ(fotoark->ListPersonalAndPublicInitLayoutsTo(initLayouts), 1); // the public one
    EXPECT_NO_THROW(QivEnableRolesForMetaTable(model->GetDBServices(), fotoark));

    // A chain A -> B -> C -> C gives C for A.
    KolvaneTest::AdminExec(QStringLiteral("UPDATE qiv_metadata.skjema__tabell SET representerer_tabell_id = 103 WHERE tabell_id = 102;"
                                          "UPDATE qiv_metadata.skjema__tabell SET representerer_tabell_id = 104 WHERE tabell_id = 103;"
                                          "UPDATE qiv_metadata.skjema__tabell SET representerer_tabell_id = 104 WHERE tabell_id = 104;"));
    auto* a = model->FindTableByID(102);
    // With 102 -> 103 -> 104 -> 104 the single step from 102 gives 103. The full walk goes on and
    // ends at 104, because a table that points to itself is the end of a chain.
    EXPECT_EQ(a->Representerer_IkkeRekursiv(), model->FindTableByID(103));
    EXPECT_EQ(a->Representerer_Rekursiv(), model->FindTableByID(104));
    EXPECT_EQ(model->FindTableByID(103)->Representerer_Rekursiv(), model->FindTableByID(104));
    KolvaneTest::AdminExec(QStringLiteral("UPDATE qiv_metadata.skjema__tabell SET representerer_tabell_id = NULL WHERE tabell_id IN (102, 103, 104)"));

    // Tables that stand for each other in a ring have no end: an error, not an endless walk.
    KolvaneTest::AdminExec(QStringLiteral("UPDATE qiv_metadata.skjema__tabell SET representerer_tabell_id = 106 WHERE tabell_id = 105;"
                                          "UPDATE qiv_metadata.skjema__tabell SET representerer_tabell_id = 105 WHERE tabell_id = 106;"));
    const QString error = ErrorOf([&] { model->FindTableByID(105)->Representerer_Rekursiv(); });
    // Put back before the expectation; a ring left in the rows would make later walks from 105 and
    // 106 fail.
    KolvaneTest::AdminExec(QStringLiteral("UPDATE qiv_metadata.skjema__tabell SET representerer_tabell_id = NULL WHERE tabell_id IN (105, 106)"));
    EXPECT_TRUE(error.contains(QStringLiteral("sirkel"))) << error.toStdString();
}

// The application id decides which tables are in the model, and one table can belong to several
// applications, as table 101 does to 1 and 2.
TEST_F(MetaDataTest, SecondApplicationHasItsOwnTables)
{
    auto model = Load(2);
    // Keys that lead out of the application are left out without a message, so the list of
    // problems stays empty.
    EXPECT_TRUE(Reported().isEmpty());
    EXPECT_NE(model->FindTableByID(201), nullptr);
    // Its objects take photo and document cards, but the archive's documents are not its own.
    EXPECT_NE(model->FindTableByID(101), nullptr);
    EXPECT_EQ(model->FindTableByID(301), nullptr);
    // Keys to tables outside the application are not read.
    for (int i = 0; i < model->GetForeignKeyCount(); ++i) {
        // Code that follows a key may rely on both ends being tables of the same model. A key with
        // one end outside the application would otherwise have a null end.
        EXPECT_NE(model->GetForeignKey(i)->FromTable(), nullptr);
        EXPECT_NE(model->GetForeignKey(i)->ToTable(), nullptr);
    }
    // An application without tables: an empty model whose categories are still read.
    auto empty = Load(99);
    EXPECT_EQ(empty->GetTableCount(), 0);
    EXPECT_GT(empty->GetTableCategoryCount(), 0);
}

// The demo tables carry the columns that the viewers of the photo archive, the natural-history
// collection and the archive read through the metadata.
TEST_F(MetaDataTest, DemoTablesHaveTheColumnsTheViewersRead)
{
    // One case ties a table to the columns that must exist. The application id is needed because a
    // table is looked up in the model of its own application.
    struct Case {
        int applicationID;
        int tableID;
        QStringList columns;
    };
    const Case cases[] = {
        {1, 101, {"FOTOARK_ID", "TITTEL", "FILMNR", "FILNAVN", "KAN_WEBPUBLISERES", "LOKALITETSID", "DATERING_DATO",
                  "DATERING_PERIODE", "REGISTRERT", "REGISTRERT_AV", "REGISTRERT_DATO", "KORR1_LEST", "KORR1_AV",
                  "KORR1_DATO", "MOTIVBESKRIVELSE", "UTFYLLENDE_INFO", "DATERING_FRA", "DATERING_TIL", "EMNEORD",
                  "RETNING_SETT_MOT", "STRUKTURNR", "RUTE", "BILAG", "RETNING_SETT_FRA", "DATERING_KOMM",
                  "MEDIAGRUPPE_ENHETS_ID"}},
        {1, 112, {"DOKUMENTKORT_ID", "FILNAVN", "MEDIAGRUPPE_ENHETS_ID"}},
        {2, 201, {"OBJEKTID", "OBJEKTNR", "BESKRIVELSE", "NAVN_LATIN", "NAVN_NORSK", "FAGOMRID", "SAMLINGID",
                  "OBJEKTTYPEID", "CURRENTPLACE", "GAMMELTNR", "STREKKODEID", "KAN_WEBPUBLISERES", "MEDIAGRUPPE_ENHETS_ID"}},
        {2, 202, {"FAGOMRID", "FAGOMR"}},
        {2, 203, {"SAMLINGID", "SAMLING"}},
        {2, 204, {"OBJEKTTYPEID", "OBJEKTTYPE"}},
        {2, 205, {"KOMMENTAR_BRUKER", "KOMMENTAR_BRUKER_DATO", "KOMMENTAR_FAGLIG", "KOMMENTAR_FAGLIG_DATO",
                  "KOMMENTAR_UTVIKLER", "KOMMENTAR_UTVIKLER_DATO", "OBJEKTER", "SAKSNR", "BESKRIVELSE", "FORSLAG",
                  "LOSNING", "PRIORITERING", "STATUS", "INNMELDTDATO", "LOSNINGSDATO", "STATUSDATO", "KATEGORI",
                  "ANSVARLIG", "VARIANT_AV"}},
        {3, 301, {"DOKNR", "ANTALLSIDER", "ID_MAPPE", "ID_SCANNINGSPERSON", "REGISTRERT", "SCANNINGSDATO",
                  "TILGANGSSATUS", "ID_OPPBEVARINGSSTED", "DOKUMENTET_ER_AVSKJERMET"}},
        {3, 302, {"ID", "DATO", "ER_VEDLEGG", "FAGLIG_KORREKTURDATO", "FRADATO", "FYSISK_DOKUMENT_NR", "ID_DOKUMENTTYPE",
                  "ID_FAGLIG_KORREKTURPERSON", "ID_KORREKTURPERSON", "ID_REGISTRERINGSSIGNATUR", "KORREKTURDATO",
                  "MERKNAD", "REGISTRERINGSDATO", "TILDATO", "USIKKER", "VEDLEGG", "SIDE_HENVISNING", "KARTNR",
                  "AVSENDERMOTTAKER_ER_AVSKJERMET"}},
        {3, 305, {"GNAVN", "GNR", "BRUKSNR", "BRUKSNAVN", "FESTENR", "KOMMUNENAVN", "ID_STED", "ID_KOMMUNE", "ID_FYLKE",
                  "ID_FORRIGESTED", "ID_NESTESTED", "K_NR"}},
        {3, 309, {"ID", "NAVN", "ADRESSE", "ER_INSTITUTT", "STILLING"}},
    };
    // Holds one model per application, so the eleven cases need three loads. The map also keeps
    // the models alive while their tables are in use.
    QMap<int, QivRef<TQIVMetaData>> models;
    for (const auto& c : cases) {
        if (!models.contains(c.applicationID))
            models.insert(c.applicationID, Load(c.applicationID));
        auto* table = models.value(c.applicationID)->FindTableByID(c.tableID);
        // Stops the test at a missing table, because the loop below would otherwise ask a null
        // pointer for its fields. A missing column just fails its own expectation, so one run
        // names them all.
        ASSERT_NE(table, nullptr) << c.tableID;
        for (const QString& column : c.columns)
            EXPECT_NE(table->FieldByName(column), nullptr) << table->TableName().toStdString() << "." << column.toStdString();
    }
}

// Separates the problems that cost one row from those that fail the load. A bad key or interval is
// reported and left out, and the rest of the model is still built.
TEST_F(MetaDataTest, BadRowsAreReportedAndSkipped)
{
    // Key 9001 names a field that does not exist, 9002 has the same mistake but is marked as
    // ignored, and 9003 is correct with two pairs. The interval row points to a missing field
    // 99999, and field 10130 gets a second image row.
    KolvaneTest::AdminExec(QStringLiteral(
        "INSERT INTO qiv_metadata.skjema__fremmed_nokkel (nokkel_id, navn, fra_tabell_id, til_tabell_id, felt_par, ignorer)"
        "  VALUES (9001, 'ODELAGT_NOKKEL', 101, 103, 'FINNES_IKKE#STED_ID', '0'),"
        "         (9002, 'IGNORERT_NOKKEL', 101, 103, 'FINNES_IKKE#STED_ID', '1'),"
        "         (9003, 'TO_PAR', 106, 101, 'FOTOARK_ID#FOTOARK_ID#STED_ID#TITTEL#', '0');"
        "INSERT INTO qiv_metadata.skjema__intervall_felt (intervall_felt_id, fra_felt_id, til_felt_id)"
        "  VALUES (10112, 10107, 99999);"
        "INSERT INTO qiv_metadata.skjema__bilde_felt (felt_id, format, maks_bredde, maks_hoyde)"
        "  VALUES (10130, 'PNG', 32, 32);"));
    QivRef<TQIVMetaData> model;
    // The error is caught so that the rows are deleted on either outcome; the assertions come
    // after the deletion because they can end the test.
    const QString error = ErrorOf([&] { model = Load(1); });
    KolvaneTest::AdminExec(QStringLiteral(
        "DELETE FROM qiv_metadata.skjema__fremmed_nokkel WHERE nokkel_id IN (9001, 9002, 9003);"
        "DELETE FROM qiv_metadata.skjema__intervall_felt WHERE intervall_felt_id = 10112;"
        "DELETE FROM qiv_metadata.skjema__bilde_felt WHERE format = 'PNG';"));
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    // Two messages, for key 9001 and for the interval. The ignored key 9002 gives none even though
    // its field is missing too, so the mark is respected before the pairs can cause a complaint.
    ASSERT_EQ(Reported().size(), 2) << Reported().join(QStringLiteral("\n")).toStdString();
    EXPECT_EQ(Reported().at(0),
              QStringLiteral("Fremmednøkkel fra metadatabasen ignorert pga. problem under innlesing:\r\n\r\n"
                             "Fant ikke FromField: FINNES_IKKE i tabell: FOTO_SOLGRAN.FOTOARK under innlesing av "
                             "fremmednøkkel: ODELAGT_NOKKEL med ID:9001"));
    EXPECT_EQ(Reported().at(1),
              QStringLiteral("Intern feil, fant ikke fra-feltet og/eller til-feltet for intervallfelt med "
                             "intervallfeltid: 10112 i tabellen: FOTO_SOLGRAN.FOTOARK"));
    for (int i = 0; i < model->GetForeignKeyCount(); ++i) {
        EXPECT_NE(model->GetForeignKey(i)->Name(), QStringLiteral("ODELAGT_NOKKEL"));
        EXPECT_NE(model->GetForeignKey(i)->Name(), QStringLiteral("IGNORERT_NOKKEL"));
    }
    // Four names and a trailing "#": two pairs.
    TQivMetaData_ForeignKey* toPar = nullptr;
    // The names alternate between the two ends: FOTOARK_ID of table 106 goes with FOTOARK_ID of
    // table 101, and STED_ID with TITTEL. The key is searched by name because its position depends
    // on the sorting.
    for (int i = 0; i < model->GetForeignKeyCount(); ++i)
        if (model->GetForeignKey(i)->Name() == QStringLiteral("TO_PAR"))
            toPar = model->GetForeignKey(i);
    ASSERT_NE(toPar, nullptr);
    EXPECT_EQ(toPar->FieldPairCount(), 2);
    // No display name of its own: the ToTable's.
    EXPECT_EQ(toPar->DisplayName(), model->FindTableByID(101)->DisplayName());
    // The rejected interval row leaves the field in the table as an ordinary field without
    // interval data.
    EXPECT_FALSE(model->FindTableByID(101)->FieldByName(QStringLiteral("DATERING_KOMM"))->IsIntervalField());
    // The last image row of a field wins.
    EXPECT_EQ(model->FindFieldByID(10130)->ImageInfo()->Format, QStringLiteral("PNG"));
}

// A table or category that refers to a missing category stops the whole load with an exception,
// unlike bad keys and intervals, which are reported and skipped.
TEST_F(MetaDataTest, CategoryErrorsFailTheLoad)
{
    KolvaneTest::AdminExec(QStringLiteral("UPDATE qiv_metadata.skjema__tabell SET kategori_id = 999 WHERE tabell_id = 109"));
    QString error = ErrorOf([&] { Load(1); });
    KolvaneTest::AdminExec(QStringLiteral("UPDATE qiv_metadata.skjema__tabell SET kategori_id = 13 WHERE tabell_id = 109"));
    EXPECT_TRUE(error.contains(QStringLiteral("Udefinert kategory (id=999) for tabellen \"FOTO_SOLGRAN.VERDITYPE\"")))
        << error.toStdString();

    KolvaneTest::AdminExec(QStringLiteral("INSERT INTO qiv_metadata.skjema__tabell_kategori (kategori_id, navn, super_kategori_id)"
                                          " VALUES (9901, 'Foreldrelaus', 9999)"));
    // The category's parent 9999 does not exist. A positive id must be found, while the negative
    // id further down is taken to mean that there is no parent.
    error = ErrorOf([&] { Load(1); });
    KolvaneTest::AdminExec(QStringLiteral("DELETE FROM qiv_metadata.skjema__tabell_kategori WHERE kategori_id = 9901"));
    EXPECT_TRUE(error.contains(QStringLiteral("Unable to find category with ID: 9999"))) << error.toStdString();

    // A negative parent id is no parent: the category hangs under the root.
    KolvaneTest::AdminExec(QStringLiteral("INSERT INTO qiv_metadata.skjema__tabell_kategori (kategori_id, navn, super_kategori_id)"
                                          " VALUES (9902, 'Uten forelder', -1)"));
    QivRef<TQIVMetaData> model;
    error = ErrorOf([&] { model = Load(1); });
    KolvaneTest::AdminExec(QStringLiteral("DELETE FROM qiv_metadata.skjema__tabell_kategori WHERE kategori_id = 9902"));
    // Stops here if the load failed, because the model reference would still be empty.
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    auto* orphan = model->FindTableCategoryByID(9902);
    ASSERT_NE(orphan, nullptr);
    // The link upwards stays null although the root lists the category as a child. Code that
    // climbs through ParentCategory therefore ends at null and does not arrive at the root.
    EXPECT_EQ(orphan->ParentCategory, nullptr);
    EXPECT_TRUE(model->GetTopLevelTableCategory()->SubCategories.contains(orphan));
}

// Setting a default layout writes to the table's row in the database, and the new value must last
// without a commit on the main session.
TEST_F(MetaDataTest, DefaultLayoutIdSurvivesADisconnect)
{
    // The defaults serve every user: the administrator sets them, to public layouts of the table.
    KolvaneTest::AdminExec(QStringLiteral("INSERT INTO qiv_metadata.skjema__felt_oppsett (felt_oppsett_id, navn, tabell_id) "
                                          "VALUES (4712, 'Kort oversikt', 101) ON CONFLICT DO NOTHING"));
    // Joins the two ids with a slash so that one select returns both, as in "2/4712". The same
    // query gives the state before and after.
    const QString defaults = QStringLiteral(
        "SELECT default_soeke_oppsett_id || '/' || default_felt_oppsett_id FROM qiv_metadata.skjema__tabell WHERE tabell_id = 101");
    const QString before = KolvaneTest::AdminSelect(defaults);
    // Replaces the fixture's connection before Load, so the model and its two setters work with
    // the administrator's rights.
    connection = std::make_shared<TQIVDatabaseConnection>(NewSession(KolvaneTest::User(QStringLiteral("kolvane_admin"))), true);
    auto model = Load(1);
    auto* fotoark = model->FindTableByID(101);
    fotoark->SetDefaultSearchLayoutID(2);
    fotoark->SetDefaultFieldLayoutID(4712);
    EXPECT_EQ(fotoark->DefaultSearchLayoutID(), 2);
    // The main session goes away without a commit; the choice is kept.
    connection->GetSession()->LogOff();
    // Asked of the database after the log-off, so the answer cannot come from the model's own copy
    // of the ids.
    EXPECT_EQ(KolvaneTest::AdminSelect(defaults), QStringLiteral("2/4712"));
    // The saved text is split at the slash: section 0 goes back as the search layout and section 1
    // as the field layout.
    KolvaneTest::AdminExec(QStringLiteral("UPDATE qiv_metadata.skjema__tabell SET default_soeke_oppsett_id = %1, "
                                          "default_felt_oppsett_id = %2 WHERE tabell_id = 101")
                               .arg(before.section(u'/', 0, 0), before.section(u'/', 1, 1)));
}

// The demo photo archive is of a size and shape that makes searching it feel real: a few
// thousand cards, each with a place and a photographer, registered after the photograph was
// taken and not in the future.
TEST(DemoMuseum, PhotoCardsArePlausible)
{
    const auto count = [](const char* sql) { return KolvaneTest::AdminSelect(QString::fromUtf8(sql)).toInt(); };
    const int cards = count("SELECT count(*) FROM foto_solgran.fotoark");
    EXPECT_GE(cards, 2000);
    // A card may have several places, so the distinct card ids are counted. Equality with the
    // number of cards means that none is without a place.
    EXPECT_EQ(count("SELECT count(DISTINCT fotoark_id) FROM foto_solgran.fotoark_sted"), cards);
    // The inner join drops a card whose photographer is missing, and the condition drops one whose
    // person has another profession. Either would bring the count below the number of cards.
    EXPECT_EQ(count("SELECT count(*) FROM foto_solgran.fotoark f JOIN qiv_felles.person p ON p.person_id = f.fotograf_id"
                    " WHERE p.yrke = 'Fotograf'"),
              cards);
    // Counts the cards that break a rule, so 0 is the goal. A comparison with a null date is not
    // true in SQL, so a card that lacks a date is not counted for it.
    EXPECT_EQ(count("SELECT count(*) FROM foto_solgran.fotoark WHERE registrert_dato > localtimestamp"
                    " OR registrert_dato < datering_dato OR korr1_dato < registrert_dato"
                    " OR extract(year FROM datering_dato) NOT BETWEEN datering_fra AND datering_til"),
              0);
    EXPECT_GE(count("SELECT count(DISTINCT kommune) FROM foto_solgran.sted"), 30);
    // The field metadata names the column types as the collection database does.
    EXPECT_EQ(KolvaneTest::AdminSelect(QStringLiteral(
                  "SELECT coalesce(string_agg(DISTINCT data_type, ','), '') FROM qiv_metadata.skjema__felt WHERE data_type"
                  " NOT IN ('VARCHAR2', 'NUMBER', 'INTEGER', 'DATE', 'CLOB', 'BLOB', 'BFILE', 'ORDIMAGE')")),
              QString());
    EXPECT_EQ(count("SELECT count(*) FROM qiv_metadata.skjema__felt WHERE tabell_id = 101 AND data_type = 'ORDIMAGE'"), 1);
}

// Each problem of the loading is a warning to the user, without the hourglass of the loading over it.
TEST(MetaDataReporter, WarningWithoutHourglass)
{
    TScopedFakeInteraction user;
    // Starts as the hourglass, so the last expectation cannot pass unless the answering function
    // has run and seen another cursor.
    TCursor cursor = crHourGlass;
    user->Answer([&](const TQivMessageRequest& r) {
        cursor = QivScreenCursorValue();
        return TQivMessageAnswer{r.CancelIndex, false};
    });
    // The wait lasts as long as this variable, which is why it is kept although nothing reads it.
    // Without it there would be no hourglass for the report to set aside.
    IQivWait wait = QivWaitManager()->Wait();
    QivReportMetaDataLoadProblem(QStringLiteral("Fremmednøkkel fra metadatabasen ignorert"));
    ASSERT_EQ(user->Messages().size(), 1);
    EXPECT_EQ(user->Messages()[0].Text, QStringLiteral("Fremmednøkkel fra metadatabasen ignorert"));
    EXPECT_EQ(user->Messages()[0].Type, mtWarning);
    EXPECT_EQ(cursor, crDefault);
}

// Works without a database: names, ids and keys are set by hand to reach the lookups that fail.
// The full texts are compared, including the name of the place that raised the error.
TEST(MetaDataLookups, FindTextsOnAHandBuiltModel)
{
    auto model = TQIVMetaData::Create();
    // The part before the dot becomes the schema. The table made next has none, so asking for its
    // prefixed name is an error, while PrefixedOrUnprefixedTableName falls back to the plain name.
    auto* bilde = model->CreateTable(QStringLiteral("ARKIV.BILDE"));
    bilde->SetID(1);
    auto* plain = model->CreateTable(QStringLiteral("BILDE"));
    plain->SetID(2);
    EXPECT_EQ(bilde->SchemaName(), QStringLiteral("ARKIV"));
    EXPECT_EQ(bilde->PrefixedTableName(), QStringLiteral("ARKIV.BILDE"));
    EXPECT_EQ(plain->PrefixedOrUnprefixedTableName(), QStringLiteral("BILDE"));
    EXPECT_EQ(ErrorOf([&] { plain->PrefixedTableName(); }), QStringLiteral("Mangler skjema-prefiks på tabellen: BILDE"));
    // With a schema given, the qualified name decides and ARKIV.BILDE is found. Without one,
    // "bilde" matches the table BILDE regardless of case and does not reach the table in ARKIV.
    EXPECT_EQ(model->FindTableByName(QStringLiteral("BILDE"), QStringLiteral("ARKIV")), bilde);
    EXPECT_EQ(model->FindTableByName(QStringLiteral("bilde")), plain);

    // CreateTable accepts a name that differs from an existing one in case alone. From here on a
    // lookup of BILDE has two matches, so FindTableByName raises an error while
    // FindFirstTableByName still gives a table.
    auto* upper = model->CreateTable(QStringLiteral("bilde"));
    upper->SetID(3);
    EXPECT_EQ(ErrorOf([&] { model->FindTableByName(QStringLiteral("BILDE")); }),
              QivInternalErrorText(QStringLiteral("Tabellnavnet [BILDE] er ikke unikt."),
                                   QStringLiteral("TQivMetaData.FindTableByName")));
    // ARKIV.BILDE stands at index 0, so index 1 is the first of the two tables that match.
    EXPECT_EQ(model->FindFirstTableByName(QStringLiteral("BILDE")), model->GetTable(1));
    EXPECT_EQ(ErrorOf([&] { model->TableByName(QStringLiteral("FINNES"), QStringLiteral("ARKIV")); }),
              QivInternalErrorText(QStringLiteral("Meta-tabellen ARKIV.FINNES ikke funnet."),
                                   QStringLiteral("TQivMetaData.TableByName")));
    EXPECT_EQ(ErrorOf([&] { bilde->MustFindFieldByName(QStringLiteral("X")); }),
              QivInternalErrorText(QStringLiteral("Forventet å finne feltet: X i tabellen: ARKIV.BILDE, men gjorde det ikke"),
                                   QStringLiteral("TQivMetaData_Table.MustFindFieldByName")));
    EXPECT_EQ(ErrorOf([&] { bilde->PrimaryKeyFieldName(); }),
              QivInternalErrorText(QStringLiteral("Systemet krever at det er en primærnøkkel bestående av ett felt i "
                                                  "tabellen: ARKIV.BILDE men dette var ikke tilfelle"),
                                   QStringLiteral("TQivMetaData_TablePrimaryKeyFieldName")));
    // No key exists yet, so the text reports 0 keys. The empty last argument makes the method name
    // itself as the place of the error; the two lookups below pass "Her" and "Der" and get those
    // names in the text instead.
    EXPECT_EQ(ErrorOf([&] { model->MustFindSingleForeignKeyRelatingTables(1, 2, QString()); }),
              QivInternalErrorText(QStringLiteral("Systemet forventet å finne nøyaktig én fremmednøkkel mellom tabellene "
                                                  "med ID 1 og 2, men istedet ble 0 nøkler funnet"),
                                   QStringLiteral("TQIVMetaData.MustFindSingleForeignKeyRelatingTables")));
    EXPECT_EQ(ErrorOf([&] { model->MustFindFieldByID(77, QStringLiteral("Her")); }),
              QivInternalErrorText(QStringLiteral("Unable to find field with ID: 77"), QStringLiteral("Her")));
    EXPECT_EQ(ErrorOf([&] { model->MustFindTableCategoryByID(5, QStringLiteral("Der")); }),
              QivInternalErrorText(QStringLiteral("Unable to find category with ID: 5"), QStringLiteral("Der")));

    // A key of two pairs where the caller expects one field.
    bilde->CreateField(QStringLiteral("A"));
    bilde->CreateField(QStringLiteral("B"));
    plain->CreateField(QStringLiteral("X"));
    plain->CreateField(QStringLiteral("Y"));
    // The call hands back the key, so its tables and pairs can be filled in after it has joined
    // the model.
    auto* key = model->AddForeignKey(new TQivMetaData_ForeignKey(QStringLiteral("BILDE_TO"), model.get()));
    key->Setup(7, bilde, plain, true);
    key->FieldPairs()->Add(bilde->FieldByName(QStringLiteral("A")), plain->FieldByName(QStringLiteral("X")));
    key->FieldPairs()->Add(bilde->FieldByName(QStringLiteral("B")), plain->FieldByName(QStringLiteral("Y")));
    // The key needs its tables and pairs before this call, and the question to the table below
    // needs the relations. Without them the lookup would not reach the key whose two pairs it
    // should complain about.
    model->BuildRelations();
    EXPECT_EQ(ErrorOf([&] { bilde->MustFindSingleFieldBeingForeignKeyToTable(2); }),
              QivInternalErrorText(QStringLiteral("Systemet antar at fremmednøkkelen kun skal inneholde ett felt i dette "
                                                  "tilfellet, men den innehold istedet 2 felt."),
                                   QStringLiteral("TQivMetaData_Table.MustFindSingleFieldBeingForeignKeyToTable")));
    // Neither the key nor its ToTable has been given a display name, so DisplayNavn ends up as the
    // table name BILDE.
    EXPECT_EQ(key->GetDebugInfo(), QStringLiteral("ID: 7 Navn: BILDE_TO DisplayNavn: BILDE, FraTabell: ARKIV.BILDE "
                                                  "TilTabell: BILDE BrukInvers: Ja"));
    EXPECT_EQ(model->FindForeignKeyOfField(bilde->FieldByName(QStringLiteral("A"))), nullptr); // two pairs

    // A category's tables: by sort number, then by display name upper-cased.
    TQivMetaData_TableCategory category;
    const char* names[] = {"zeta", "Åsen", "alfa", "Beta"};
    const int orders[] = {1, 1, 1, 0};
    for (int i = 0; i < 4; ++i) {
        auto* t = model->CreateTable(QStringLiteral("K.T%1").arg(i));
        t->SetDisplayName(QString::fromUtf8(names[i]));
        t->SetOrderNr(orders[i]);
        category.Tables.append(t);
    }
    category.SortTables();
    QStringList sorted;
    for (auto* t : category.Tables)
        sorted.append(t->DisplayName());
    EXPECT_EQ(sorted, (QStringList{"Beta", "alfa", "zeta", QString::fromUtf8("Åsen")}));

    // An atom with a table but no key is valid when asked with true and not valid when asked with
    // false. Asking such an atom for the direction of its key is an error and does not give a
    // default answer.
    TQIVPathExpressionAtom atom;
    atom.SetTable(bilde);
    EXPECT_TRUE(atom.IsValid(true));
    EXPECT_FALSE(atom.IsValid(false));
    EXPECT_EQ(ErrorOf([&] { atom.ForeignKeyIsForward(); }),
              QivInternalErrorText(QStringLiteral("Self.ForeignKey=nil"),
                                   QStringLiteral("TQIVPathExpressionAtom.GetForeignKeyIsForward")));
}

} // namespace
