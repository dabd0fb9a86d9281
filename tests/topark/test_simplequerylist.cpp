// The list that lives only in memory: what it answers, and the refusals of what it is not for.
#include "topark/QIV_SimpleQueryList.h"

#include "platform/common/QivException.h"

#include <gtest/gtest.h>

// A list is made from a table id, a query and a name, and gives them back unchanged. Having no
// stored identity, it answers -1 as its id.
TEST(SimpleQueryList, AnswersAsAReadOnlyListWithoutId)
{
    const QString sql = QStringLiteral("SELECT FYSISK_DOKUMENT.DOKNR FROM TOPARK.FYSISK_DOKUMENT");
    QivRef<IQivDBList> list = TQivSimpleQueryDBList::CreateForCustomSQLQuery(12, sql, QStringLiteral("Dokumenter vedrørende sak 5"));
    EXPECT_EQ(list->GetListType(), ltCustomSQL);
    EXPECT_EQ(list->GetTableId(), 12);
    EXPECT_EQ(list->GetListId(), -1);
    EXPECT_EQ(list->GetName(), QStringLiteral("Dokumenter vedrørende sak 5"));
    EXPECT_FALSE(list->GetWriteable());
    EXPECT_EQ(list->GetQuery(), sql);
    EXPECT_TRUE(list->GetComment().isEmpty());
    // The query can be replaced although the list calls itself not writeable. Only the text is
    // compared here.
    list->SetQuery(QStringLiteral("select 1 from dual"));
    EXPECT_EQ(list->GetQuery(), QStringLiteral("select 1 from dual"));

    QivRef<IQivDBList> xml = TQivSimpleQueryDBList::CreateForCustomXMLQuery(301, QStringLiteral("<Query/>"), QStringLiteral("Spørring"));
    // The two factories differ in the type the list reports: ltCustomSQL for SQL, ltQuery for XML.
    EXPECT_EQ(xml->GetListType(), ltQuery);
    EXPECT_EQ(xml->GetQuery(), QStringLiteral("<Query/>"));
}

TEST(SimpleQueryList, AddingRemovingAndIteratingAreRefused)
{
    QivRef<IQivDBList> list = TQivSimpleQueryDBList::CreateForCustomSQLQuery(301, QStringLiteral("select 1 from dual"), QString());
    // Passes when the call throws an Exception whose message contains the given text. ADD_FAILURE
    // records a missing refusal without ending the test, so the remaining calls are still tried.
    const auto refused = [](const std::function<void()>& ACall, const QString& AWhere) {
        try {
            ACall();
            ADD_FAILURE() << "not refused: " << AWhere.toStdString();
        } catch (const Exception& e) {
            EXPECT_TRUE(e.Message().contains(AWhere)) << e.Message().toStdString();
        }
    };
    QStringList added;
    // Add is called twice because its message has two parts to check: the refusal and the name of
    // the method.
    refused([&] { list->Add(301, {QStringLiteral("1")}, added); }, QStringLiteral("Ikke ment å kalles"));
    refused([&] { list->Add(301, {QStringLiteral("1")}, added); }, QStringLiteral("TQivSimpleQueryDBList.Add"));
    refused([&] { list->RemoveObjects(301, {QStringLiteral("1")}); }, QStringLiteral("TQivSimpleQueryDBList.RemoveObjects"));
    refused([&] { list->SaveObjects(301, {QStringLiteral("1")}); }, QStringLiteral("Ikke ment å kalles"));
    refused([&] { list->CreateObjectIterator(); }, QStringLiteral("Ikkje implementert"));
    refused([&] { list->GetObjectIDsSQLQuery(); }, QStringLiteral("Ikkje implementert"));
    // The list of added ids is handed to Add to be filled, and a refused call must leave it empty.
    EXPECT_TRUE(added.isEmpty());
}
