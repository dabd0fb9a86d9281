// The record updates against the real archive: rows of every archive table inserted, changed and
// deleted through the datasets' apply hook and the package, with the user's answers scripted.
#include "ToparkTestSupport.h"

#include "basis/QIV_Basis.h"
#include "platform/common/QivException.h"
#include "platform/oracle/OracleDataSet.h"
#include "support/FakeInteraction.h"

#include <gtest/gtest.h>
#include <memory>

using namespace ToparkTest;

namespace {

// Fixture for the tests of the record handlers. SetUp connects the package to the services, Open
// connects each dataset to the same services and ties its handler to that package, and TearDown
// rolls the work back. Select reads through those services as well, so a test sees its own changes
// before anything is committed. The answers a handler's questions need are queued with Yes before
// the row is posted or deleted.
class RecordUpdatesDb : public ::testing::Test {
protected:
    void SetUp() override
    {
        services = Services();
        services->AssignConnectionTo(&pakke);
    }
    void TearDown() override
    {
        // The datasets go before the rollback, since each holds a hook with the address of the
        // package and works over the connection of the services.
        datasets.clear();
        services->Rollback();
    }
    // A dataset over the SQL whose rows the handler writes.
    TOracleDataSet* Open(const QString& ASql, TToparkRecordHandler AHandler)
    {
        // The vector owns the dataset and the caller gets a bare pointer, valid until TearDown
        // clears the list. Opening more datasets may move the unique_ptrs within the vector, but
        // never the datasets they point to.
        auto ds = std::make_unique<TOracleDataSet>();
        services->AssignConnectionTo(ds.get());
        ds->SetSQL(ASql);
        // The hook is in place before the dataset opens, so no row can be posted without its
        // handler.
        ds->OnApplyRecord = ToparkApplyRecordHook(AHandler, &pakke);
        ds->Open();
        datasets.push_back(std::move(ds));
        return datasets.back().get();
    }
    static void Insert(TOracleDataSet* ADs, const QVariantMap& AValues)
    {
        ADs->Append();
        // A QVariantMap runs through its keys in sorted order, not in the order the test wrote
        // them: for the physical document ANTALLSIDER is set before DOKNR and ID_MAPPE.
        for (auto it = AValues.begin(); it != AValues.end(); ++it)
            ADs->FieldByName(it.key())->SetValue(it.value());
        ADs->Post();
    }
    static void Set(TOracleDataSet* ADs, const QString& AField, const QVariant& AValue)
    {
        ADs->Edit();
        ADs->FieldByName(AField)->SetValue(AValue);
        ADs->Post();
    }
    // The second argument is a text that no expectation here uses, so it cannot pass for a stored
    // value.
    QString Select(const QString& ASql) { return services->SelectString(ASql, QStringLiteral("<ingen>")); }
    // Queues answers ahead of the questions. A test that ends with Unanswered() at 0 has shown
    // that no queued answer was left over, so a handler that stops asking makes it fail.
    void Yes(int ATimes = 1)
    {
        for (int i = 0; i < ATimes; ++i)
            user->AnswerButton(QivButton::Yes);
    }

    TScopedFakeInteraction user;
    QivRef<TQIVDOADBServices> services;
    TTopark pakke;
    std::vector<std::unique_ptr<TOracleDataSet>> datasets;
};

} // namespace

TEST_F(RecordUpdatesDb, DocumentsAndTheirPartiesAndJournalNumbers)
{
    // A physical document: asked before it is made and before it goes, not when it changes.
    TOracleDataSet* fysisk = Open(QStringLiteral("select * from topark.fysisk_dokument where doknr >= 99100"),
                                  ApplyRecord_FysiskDokument);
    Yes();
    Insert(fysisk, {{QStringLiteral("DOKNR"), 99100}, {QStringLiteral("ID_MAPPE"), 3}, {QStringLiteral("ANTALLSIDER"), 4}});
    EXPECT_EQ(fysisk->FieldByName(QStringLiteral("REGISTRERT"))->AsString(), QStringLiteral("0"))
        << "the row was read again by the ROWID the handler found";
    Set(fysisk, QStringLiteral("ANTALLSIDER"), 5);
    // Read by a statement of its own, so the 5 comes from the table and not from the dataset's
    // copy of the row.
    EXPECT_EQ(Select(QStringLiteral("select antallsider from topark.fysisk_dokument where doknr = 99100")), QStringLiteral("5"));

    // Its logical document takes the id the archive gives.
    TOracleDataSet* logisk = Open(QStringLiteral("select * from topark.logisk_dokument where fysisk_dokument_nr = 99100"),
                                  ApplyRecord_LogiskDokument);
    // The query filters on the physical document's number, which is known beforehand, and not on
    // the id, which exists only after the insert.
    Yes();
    Insert(logisk, {{QStringLiteral("FYSISK_DOKUMENT_NR"), 99100}, {QStringLiteral("MERKNAD"), QStringLiteral("Brev")}});
    const QString id = logisk->FieldByName(QStringLiteral("ID"))->AsString();
    // Fatal, because the id is pasted into the SQL of nearly everything below, and an empty one
    // would leave those statements incomplete.
    ASSERT_FALSE(id.isEmpty());
    Set(logisk, QStringLiteral("KARTNR"), QStringLiteral("K-12"));
    EXPECT_EQ(Select(QStringLiteral("select kartnr from topark.logisk_dokument where id = ") + id), QStringLiteral("K-12"));

    // A sender changed from person 1 to person 6: the row of 1 gets 6. A recipient.
    TOracleDataSet* avsender = Open(QStringLiteral("select * from topark.avsender where logisk_dokument = ") + id,
                                    ApplyRecord_Avsender);
    Yes();
    Insert(avsender, {{QStringLiteral("JURIDISK_PERSON_ID"), 1}, {QStringLiteral("LOGISK_DOKUMENT"), id.toInt()}});
    // Changing the person takes an answer of its own, unlike the changes to the two document rows
    // above.
    Yes();
    Set(avsender, QStringLiteral("JURIDISK_PERSON_ID"), 6);
    // All senders of the document are gathered in one text: had the change added a row instead of
    // updating the old one, the result would hold both 1 and 6.
    EXPECT_EQ(Select(QStringLiteral("select string_agg(juridisk_person_id::text, ',') from topark.avsender where logisk_dokument = ") + id),
              QStringLiteral("6"));
    TOracleDataSet* mottaker = Open(QStringLiteral("select * from topark.mottaker where logisk_dokument = ") + id,
                                    ApplyRecord_Mottaker);
    // One answer for the insertion here and another for the deletion below.
    Yes();
    Insert(mottaker, {{QStringLiteral("JURIDISK_PERSON_ID"), 2}, {QStringLiteral("LOGISK_DOKUMENT"), id.toInt()}});
    Yes();
    mottaker->Delete();
    EXPECT_EQ(Select(QStringLiteral("select count(*) from topark.mottaker where logisk_dokument = ") + id), QStringLiteral("0"));

    // A journal number holding an apostrophe: inserted without a question, found again, changed, removed.
    TOracleDataSet* journal = Open(QStringLiteral("select * from topark.journalnr_for_dokument where logisk_dokument_id = ") + id,
                                   ApplyRecord_JournalNrForDokument);
    // An apostrophe ends a text literal in SQL, so this value gets through only if the handler
    // binds or escapes it. The change below has one in both the old and the new value.
    Insert(journal, {{QStringLiteral("LOGISK_DOKUMENT_ID"), id.toInt()}, {QStringLiteral("JOURNALNR"), QStringLiteral("O'Hara 1962/4")}});
    EXPECT_EQ(journal->FieldByName(QStringLiteral("JOURNALNR"))->AsString(), QStringLiteral("O'Hara 1962/4"));
    Set(journal, QStringLiteral("JOURNALNR"), QStringLiteral("O'Hara 1962/5"));
    Yes();
    journal->Delete();
    EXPECT_EQ(Select(QStringLiteral("select count(*) from topark.journalnr_for_dokument where logisk_dokument_id = ") + id),
              QStringLiteral("0"));

    // No at a question: nothing reaches the archive and the row stays.
    user->AnswerButton(QivButton::No);
    // The refusal reaches the caller as EAbort. The sender, by now person 6, must still be in the
    // dataset, because it is deleted with a Yes further down.
    EXPECT_THROW(avsender->Delete(), EAbort);
    EXPECT_EQ(avsender->RecordCount(), 1);

    // The document goes with its logical documents.
    Yes(2);
    avsender->Delete();
    fysisk->Delete();
    // The logical document was never deleted through its own dataset, so a count of 0 shows that
    // deleting document 99100 took it along.
    EXPECT_EQ(Select(QStringLiteral("select count(*) from topark.logisk_dokument where id = ") + id), QStringLiteral("0"));
    // Only the start of the last question is compared; it names the document by its number.
    EXPECT_TRUE(user->MessageTexts().last().startsWith(
        QStringLiteral("Er du sikker på at du ønsker å slette (fysisk) dokument med doknr=99100?")));
    EXPECT_EQ(user->Unanswered(), 0);
}

TEST_F(RecordUpdatesDb, ACaseInADocumentKeepsItsIdForItsLinks)
{
    // The case in document 3 (logical document 3) gets its id from the archive; the row shows it
    // without being read again, and its theme, place, folder and archive type hang on it.
    TOracleDataSet* saker = Open(QStringLiteral("select * from topark.sak_i_dokument where logisk_dokument_id = 3"),
                                 ApplyRecord_SakIDokument);
    // With the refresh off, the id seen after the post cannot come from a new read of the row,
    // only from the handler writing it back.
    saker->RefreshAfterPost = false;
    Yes();
    Insert(saker, {{QStringLiteral("LOGISK_DOKUMENT_ID"), 3}, {QStringLiteral("SAK_ID"), 2}, {QStringLiteral("HENDELSE_ID"), 1}});
    const QString sakIDok = saker->FieldByName(QStringLiteral("SAK_I_DOKUMENT_ID"))->AsString();
    // Fatal, since the id goes into the condition and the key of the four link tables.
    ASSERT_FALSE(sakIDok.isEmpty()) << "the id read back is in the row";
    EXPECT_EQ(Select(QStringLiteral("select sak_id from topark.sak_i_dokument where sak_i_dokument_id = ") + sakIDok),
              QStringLiteral("2"));

    const QString where = QStringLiteral(" where sak_i_dokument_id = ") + sakIDok;
    TOracleDataSet* tema = Open(QStringLiteral("select * from topark.tema_for_sak_i_dokument") + where,
                                ApplyRecord_TemaForSakIDokument);
    TOracleDataSet* sted = Open(QStringLiteral("select * from topark.sted_for_sak_i_dokument") + where,
                                ApplyRecord_StedForSakIDokument);
    TOracleDataSet* mappe = Open(QStringLiteral("select * from topark.mappe_for_sak_i_dokument") + where,
                                 ApplyRecord_MappeForSakIDokument);
    TOracleDataSet* arkivtype = Open(QStringLiteral("select * from topark.arkivtype_i_sak_i_dokument") + where,
                                     ApplyRecord_ArkivTypeForSakIDokument);
    const int key = sakIDok.toInt();
    // Four rows are inserted on three answers, while the four changes after them are given four.
    // The check at the end of the test shows that none is left over.
    Yes(3);
    Insert(tema, {{QStringLiteral("SAK_I_DOKUMENT_ID"), key}, {QStringLiteral("BESKRIVELSE"), QStringLiteral("Smie's tak")}});
    Insert(sted, {{QStringLiteral("SAK_I_DOKUMENT_ID"), key}, {QStringLiteral("ID_STED"), 7}});
    Insert(mappe, {{QStringLiteral("SAK_I_DOKUMENT_ID"), key}, {QStringLiteral("ID_MAPPE"), 101}});
    Insert(arkivtype, {{QStringLiteral("SAK_I_DOKUMENT_ID"), key}, {QStringLiteral("ARKIVTYPE_ID"), 2}, {QStringLiteral("ANTALL"), 1}});
    Yes(4);
    Set(tema, QStringLiteral("BESKRIVELSE"), QStringLiteral("Smiens tak"));
    Set(sted, QStringLiteral("ID_STED"), 8);
    Set(mappe, QStringLiteral("ID_MAPPE"), 102);
    Set(arkivtype, QStringLiteral("ANTALL"), 3);
    // The joins are inner, so a link that is missing leaves no row at all. With theme "Smiens
    // tak", place 8, folder 102 and 3 pieces of archive type 2, the text becomes "Smiens
    // tak/8/102/2:3".
    EXPECT_EQ(Select(QStringLiteral("select t.beskrivelse || '/' || s.id_sted || '/' || m.id_mappe || '/' || a.arkivtype_id || ':' || a.antall "
                                    "from topark.tema_for_sak_i_dokument t join topark.sted_for_sak_i_dokument s using (sak_i_dokument_id) "
                                    "join topark.mappe_for_sak_i_dokument m using (sak_i_dokument_id) "
                                    "join topark.arkivtype_i_sak_i_dokument a using (sak_i_dokument_id) where sak_i_dokument_id = ") + sakIDok),
              QStringLiteral("Smiens tak/8/102/2:3"));

    // A changed archive type is refused with a message, and the stored row keeps its type.
    arkivtype->Edit();
    // ANTALL could be changed from 1 to 3 above; it is the type itself that may not change once
    // the row is stored.
    arkivtype->FieldByName(QStringLiteral("ARKIVTYPE_ID"))->SetValue(3);
    try {
        arkivtype->Post();
        FAIL() << "a changed archive type";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), ToparkArkivtypeEndretText);
    }
    // Drops the refused edit, so that the deletion further down starts from the stored type 2 and
    // not from the 3 typed here.
    arkivtype->Cancel();
    EXPECT_EQ(Select(QStringLiteral("select arkivtype_id from topark.arkivtype_i_sak_i_dokument") + where), QStringLiteral("2"));

    // The case moves to another event; then every link goes.
    Yes();
    Set(saker, QStringLiteral("HENDELSE_ID"), 4);
    EXPECT_EQ(Select(QStringLiteral("select hendelse_id from topark.sak_i_dokument") + where), QStringLiteral("4"));
    // One answer for each of the five deletions. The four links go first and the case they refer
    // to goes last.
    Yes(5);
    tema->Delete();
    sted->Delete();
    mappe->Delete();
    arkivtype->Delete();
    saker->Delete();
    EXPECT_EQ(Select(QStringLiteral("select count(*) from topark.sak_i_dokument") + where), QStringLiteral("0"));
    EXPECT_EQ(user->Unanswered(), 0);
}
