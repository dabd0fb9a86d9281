// The record updates without a server: each handler's decision table (action, question, answer,
// package calls, new ROWID, the key written back into the row), with a package that records its
// calls and a row held in memory.
#include "ToparkTestSupport.h"

#include "basis/QIV_Basis.h"
#include "platform/common/QivException.h"
#include "support/FakeInteraction.h"

#include <gtest/gtest.h>

using namespace ToparkTest;

namespace {

const QString kNl = QStringLiteral("\r\n\r\n");

struct Case {
    const char* name;
    TToparkRecordHandler handler;
    char action;
    const char* values; // "FIELD=value;..." as edited ("~" for null)
    const char* old;    // as read
    char answer;        // 'Y', 'N', 'C'; '-' when nothing is asked
    QString question;   // the question asked ('-': none)
    const char* calls;  // the package calls, "; " between them
    const char* outcome; // "" done, "abort", or the start of the error text
    const char* rowId;   // the ROWID answered for an insert
    const char* written; // "FIELD=value" read from the row afterwards, or ""
};

QMap<QString, QVariant> Parse(const char* AText)
{
    QMap<QString, QVariant> m;
    for (const QString& pair : QString::fromUtf8(AText).split(u';', Qt::SkipEmptyParts)) {
        const QString key = pair.section(u'=', 0, 0), value = pair.section(u'=', 1);
        m[key] = value == QStringLiteral("~") ? QVariant() : QVariant(value);
    }
    return m;
}

const char* const kFysisk =
    "DOKNR=10001;ANTALLSIDER=3;ID_MAPPE=5;ID_SCANNINGSPERSON=1;REGISTRERT=1;SCANNINGSDATO=~;TILGANGSSATUS=2;"
    "ID_OPPBEVARINGSSTED=1;DOKUMENTET_ER_AVSKJERMET=0";
const char* const kLogisk = "ID=555;ID_DOKUMENTTYPE=2;AVSENDERMOTTAKER_ER_AVSKJERMET=1";

const Case kCases[] = {
    {"fysisk oppdateres uten spørsmål", ApplyRecord_FysiskDokument, 'U', kFysisk, kFysisk, '-', "-",
     "UpdateFysiskDokument(10001, 3, 5, 1, 1, null, 2, 1, 0)", "", "", ""},
    {"fysisk nytt", ApplyRecord_FysiskDokument, 'I', kFysisk, "", 'Y',
     QStringLiteral("Er du sikker på at du ønsker å opprette et nytt (fysisk) dokument?"),
     "NewFysiskDokument(10001, 3, 5, 1, 1, null, 2, 1, 0)", "", "TOPARK.FYSISK_DOKUMENT:DOKNR=10001", ""},
    {"fysisk nytt, Nei", ApplyRecord_FysiskDokument, 'I', kFysisk, "", 'N',
     QStringLiteral("Er du sikker på at du ønsker å opprette et nytt (fysisk) dokument?"), "", "abort", "", ""},
    {"fysisk slettes", ApplyRecord_FysiskDokument, 'D', kFysisk, kFysisk, 'Y',
     QStringLiteral("Er du sikker på at du ønsker å slette (fysisk) dokument med doknr=10001?") + kNl +
         QStringLiteral("(Dette vil slette alle dets eventulle logiske dokumenter samt innskannede kopier av disse)"),
     "RemoveFysiskDokumentC(10001)", "", "", ""},
    {"fysisk slettes, Avbryt", ApplyRecord_FysiskDokument, 'D', kFysisk, kFysisk, 'C',
     QStringLiteral("Er du sikker på at du ønsker å slette (fysisk) dokument med doknr=10001?") + kNl +
         QStringLiteral("(Dette vil slette alle dets eventulle logiske dokumenter samt innskannede kopier av disse)"),
     "", "abort", "", ""},
    {"logisk oppdateres uten spørsmål", ApplyRecord_LogiskDokument, 'U', kLogisk, kLogisk, '-', "-",
     "UpdateLogiskDokument(555, 2, 1)", "", "", ""},
    {"logisk nytt får id-en arkivet gir", ApplyRecord_LogiskDokument, 'I', kLogisk, "", 'Y',
     QStringLiteral("Er du sikker på at du ønsker å opprette et nytt logisk dokument?"), "NewLogiskDokument(555, 2, 1)",
     "", "TOPARK.LOGISK_DOKUMENT:ID=4711", "ID=4711"},
    {"logisk slettes", ApplyRecord_LogiskDokument, 'D', kLogisk, kLogisk, 'Y',
     QStringLiteral("Er du sikker på at du ønsker å slette logisk_dokument med id=555") + kNl +
         QStringLiteral("(Dette vil også slette eventuelle innskannede kopier av dette dokumentet)"),
     "RemoveLogiskDokumentC(555)", "", "", ""},
    {"avsender A blir B", ApplyRecord_Avsender, 'U', "JURIDISK_PERSON_ID=6;LOGISK_DOKUMENT=3",
     "JURIDISK_PERSON_ID=1;LOGISK_DOKUMENT=3", 'Y', QStringLiteral("Oppdatere avsender?"), "UpdateAvsender(1, 3, 6)", "",
     "", ""},
    {"ny avsender", ApplyRecord_Avsender, 'I', "JURIDISK_PERSON_ID=6;LOGISK_DOKUMENT=3", "", 'Y',
     QStringLiteral("Ny avsender?"), "NewAvsender(6, 3)", "", "TOPARK.AVSENDER:LOGISK_DOKUMENT=3,JURIDISK_PERSON_ID=6", ""},
    {"avsender fjernes, Nei", ApplyRecord_Avsender, 'D', "JURIDISK_PERSON_ID=6;LOGISK_DOKUMENT=3",
     "JURIDISK_PERSON_ID=6;LOGISK_DOKUMENT=3", 'N',
     QStringLiteral("Er du sikker på at du ønsker å fjerne denne avsenderen?"), "", "abort", "", ""},
    {"mottaker A blir B", ApplyRecord_Mottaker, 'U', "JURIDISK_PERSON_ID=2;LOGISK_DOKUMENT=3",
     "JURIDISK_PERSON_ID=5;LOGISK_DOKUMENT=3", 'Y', QStringLiteral("Oppdatere mottaker?"), "UpdateMottaker(5, 3, 2)", "",
     "", ""},
    {"mottaker fjernes", ApplyRecord_Mottaker, 'D', "JURIDISK_PERSON_ID=2;LOGISK_DOKUMENT=3",
     "JURIDISK_PERSON_ID=2;LOGISK_DOKUMENT=3", 'Y',
     QStringLiteral("Er du sikker på at du ønsker å fjerne denne mottakeren?"), "RemoveMottaker(2, 3)", "", "", ""},
    {"ny sak i dokument får id-en arkivet gir", ApplyRecord_SakIDokument, 'I',
     "SAK_I_DOKUMENT_ID=100001;HENDELSE_ID=2;LOGISK_DOKUMENT_ID=3;SAK_ID=1", "", 'Y', QStringLiteral("Ny sak i dokument?"),
     "NewSakIDokument(100001, 2, 3, 1)", "", "TOPARK.SAK_I_DOKUMENT:SAK_I_DOKUMENT_ID=4711", "SAK_I_DOKUMENT_ID=4711"},
    {"sak i dokument finnes ved gammel id", ApplyRecord_SakIDokument, 'U',
     "SAK_I_DOKUMENT_ID=10;HENDELSE_ID=~;LOGISK_DOKUMENT_ID=3;SAK_ID=2", "SAK_I_DOKUMENT_ID=9", 'Y',
     QStringLiteral("Oppdatere sak i dokument?"), "UpdateSakIDokument(9, null, 3, 2)", "", "", ""},
    {"sak fjernes fra dokument", ApplyRecord_SakIDokument, 'D', "SAK_I_DOKUMENT_ID=9", "SAK_I_DOKUMENT_ID=9", 'Y',
     QStringLiteral("Er du sikker på at du ønsker å fjerne denne saken fra dette dokumentet?"), "RemoveSakIDokument(9)",
     "", "", ""},
    {"tema endres", ApplyRecord_TemaForSakIDokument, 'U', "BESKRIVELSE=Tak og takrenner;SAK_I_DOKUMENT_ID=9",
     "BESKRIVELSE=Tak;SAK_I_DOKUMENT_ID=9", 'Y', QStringLiteral("Oppdatere tema for sak i dokument?"),
     "UpdateTemaForSakIDokument(Tak, 9, Tak og takrenner)", "", "", ""},
    {"nytt tema", ApplyRecord_TemaForSakIDokument, 'I', "BESKRIVELSE=Smie's tak;SAK_I_DOKUMENT_ID=9", "", 'Y',
     QStringLiteral("Nytt tema for sak i dokument?"), "NewTemaForSakIDokument(Smie's tak, 9)", "",
     "TOPARK.TEMA_FOR_SAK_I_DOKUMENT:SAK_I_DOKUMENT_ID=9,BESKRIVELSE='Smie's tak'", ""},
    {"tema fjernes ved gamle verdier", ApplyRecord_TemaForSakIDokument, 'D', "BESKRIVELSE=Nytt;SAK_I_DOKUMENT_ID=9",
     "BESKRIVELSE=Tak;SAK_I_DOKUMENT_ID=9", 'Y',
     QStringLiteral("Er du sikker på at du ønsker å fjerne dette temaet fra denne saken?"),
     "RemoveTemaForSakIDokument(9, Tak)", "", "", ""},
    {"journalnummer endres uten spørsmål", ApplyRecord_JournalNrForDokument, 'U',
     "LOGISK_DOKUMENT_ID=3;JOURNALNR=1950/0002", "LOGISK_DOKUMENT_ID=3;JOURNALNR=1950/0001", '-', "-",
     "UpdateJournalnrForDokument(3, 1950/0001, 1950/0002)", "", "", ""},
    {"journalnummer flyttet til et annet dokument", ApplyRecord_JournalNrForDokument, 'U',
     "LOGISK_DOKUMENT_ID=4;JOURNALNR=1950/0002", "LOGISK_DOKUMENT_ID=3;JOURNALNR=1950/0001", '-', "-", "",
     "Intern feil: \r\n\r\nJournalnummeret er flyttet", "", ""},
    {"nytt journalnummer uten spørsmål", ApplyRecord_JournalNrForDokument, 'I', "LOGISK_DOKUMENT_ID=3;JOURNALNR=O'Hara 12",
     "", '-', "-", "NewJournalnrForDokument(3, O'Hara 12)", "",
     "TOPARK.JOURNALNR_FOR_DOKUMENT:LOGISK_DOKUMENT_ID=3,JOURNALNR='O'Hara 12'", ""},
    {"journalnummer fjernes", ApplyRecord_JournalNrForDokument, 'D', "LOGISK_DOKUMENT_ID=3;JOURNALNR=x",
     "LOGISK_DOKUMENT_ID=3;JOURNALNR=1950/0001", 'Y',
     QStringLiteral("Er du sikker på at du ønsker å fjerne dette journalnummeret fra dette dokumentet?"),
     "RemoveJournalnrForDok(3, 1950/0001)", "", "", ""},
    {"sted endres", ApplyRecord_StedForSakIDokument, 'U', "ID_STED=7;SAK_I_DOKUMENT_ID=9", "ID_STED=5;SAK_I_DOKUMENT_ID=9",
     'Y', QStringLiteral("Oppdatere sted for sak i dokument?"), "UpdateStedForSakIDokument(5, 9, 7)", "", "", ""},
    {"nytt sted", ApplyRecord_StedForSakIDokument, 'I', "ID_STED=7;SAK_I_DOKUMENT_ID=9", "", 'Y',
     QStringLiteral("Nytt sted for sak i dokument?"), "NewStedForSakIDokument(7, 9)", "",
     "TOPARK.STED_FOR_SAK_I_DOKUMENT:ID_STED=7,SAK_I_DOKUMENT_ID=9", ""},
    {"sted fjernes", ApplyRecord_StedForSakIDokument, 'D', "ID_STED=7;SAK_I_DOKUMENT_ID=9",
     "ID_STED=5;SAK_I_DOKUMENT_ID=9", 'Y', QStringLiteral("Er du sikker på at du ønsker å fjerne dette stedet fra denne saken?"),
     "RemoveStedForSakIDokument(5, 9)", "", "", ""},
    {"mappe endres", ApplyRecord_MappeForSakIDokument, 'U', "ID_MAPPE=102;SAK_I_DOKUMENT_ID=9",
     "ID_MAPPE=101;SAK_I_DOKUMENT_ID=9", 'Y', QStringLiteral("Oppdatere mappe for sak i dokument?"),
     "UpdateMappeForSakIDok(101, 9, 102)", "", "", ""},
    {"ny særmappe", ApplyRecord_MappeForSakIDokument, 'I', "ID_MAPPE=102;SAK_I_DOKUMENT_ID=9", "", 'Y',
     QStringLiteral("Ny særmappe for sak i dokument?"), "NewMappeForSakIDokument(102, 9)", "",
     "TOPARK.MAPPE_FOR_SAK_I_DOKUMENT:ID_MAPPE=102,SAK_I_DOKUMENT_ID=9", ""},
    {"mappe fjernes", ApplyRecord_MappeForSakIDokument, 'D', "ID_MAPPE=102;SAK_I_DOKUMENT_ID=9",
     "ID_MAPPE=102;SAK_I_DOKUMENT_ID=9", 'Y', QStringLiteral("Er du sikker på at du ønsker å fjerne denne mappen fra denne saken?"),
     "RemoveMappeForSakIDok(102, 9)", "", "", ""},
    {"antall av arkivtype endres", ApplyRecord_ArkivTypeForSakIDokument, 'U', "ARKIVTYPE_ID=1;SAK_I_DOKUMENT_ID=9;ANTALL=4",
     "ARKIVTYPE_ID=1;SAK_I_DOKUMENT_ID=9;ANTALL=2", 'Y',
     QStringLiteral("Oppdatere arkivtype vedrørende sak i dokument?"), "UpdateArkivtypeSakDokument(1, 9, 4)", "", "", ""},
    {"endret arkivtype avvises", ApplyRecord_ArkivTypeForSakIDokument, 'U', "ARKIVTYPE_ID=2;SAK_I_DOKUMENT_ID=9;ANTALL=4",
     "ARKIVTYPE_ID=1;SAK_I_DOKUMENT_ID=9;ANTALL=2", '-', "-", "", "Arkivtypen kan ikke endres", "", ""},
    {"ny arkivtype uten spørsmål", ApplyRecord_ArkivTypeForSakIDokument, 'I', "ARKIVTYPE_ID=2;SAK_I_DOKUMENT_ID=9;ANTALL=3",
     "", '-', "-", "NewArkivtypeISakIDokument(2, 9, 3)", "",
     "TOPARK.ARKIVTYPE_I_SAK_I_DOKUMENT:SAK_I_DOKUMENT_ID=9,ARKIVTYPE_ID=2", ""},
    {"arkivtype fjernes", ApplyRecord_ArkivTypeForSakIDokument, 'D', "ARKIVTYPE_ID=2;SAK_I_DOKUMENT_ID=9",
     "ARKIVTYPE_ID=1;SAK_I_DOKUMENT_ID=9", 'Y',
     QStringLiteral("Er du sikker på at du ønsker å fjerne denne arkivtypen fra denne saken?"),
     "RemoveArkivtypeSakDokument(1, 9)", "", "", ""},
};

void PrintTo(const Case& ACase, std::ostream* AOut)
{
    *AOut << ACase.name;
}

class RecordUpdatesTable : public ::testing::TestWithParam<Case> {
protected:
    TScopedFakeInteraction user;
};

} // namespace

TEST_P(RecordUpdatesTable, QuestionCallsAndRowId)
{
    const Case& c = GetParam();
    TRecordingTopark package;
    TMemoryRecord record;
    record.Values = Parse(c.values);
    record.Old = Parse(c.old);
    if (c.answer != '-')
        user->AnswerButton(c.answer == 'Y' ? QivButton::Yes : c.answer == 'N' ? QivButton::No : QivButton::Cancel);

    QString rowId;
    bool applied = false;
    QString outcome;
    try {
        c.handler(&package, record, QChar::fromLatin1(c.action), rowId, applied);
    } catch (const EAbort&) {
        outcome = QStringLiteral("abort");
    } catch (const Exception& e) {
        outcome = e.Message();
    }
    EXPECT_TRUE(applied);
    if (*c.outcome)
        EXPECT_TRUE(outcome.startsWith(QString::fromUtf8(c.outcome))) << outcome.toStdString();
    else
        EXPECT_TRUE(outcome.isEmpty()) << outcome.toStdString();
    if (c.question == QStringLiteral("-"))
        EXPECT_TRUE(user->MessageTexts().isEmpty()) << user->MessageTexts().join(u'|').toStdString();
    else
        EXPECT_EQ(user->MessageTexts(), QStringList{c.question});
    EXPECT_EQ(package.Calls.join(QStringLiteral("; ")), QString::fromUtf8(c.calls));
    EXPECT_EQ(rowId, QString::fromUtf8(c.rowId));
    if (*c.written) {
        const QString field = QString::fromUtf8(c.written).section(u'=', 0, 0);
        EXPECT_EQ(record.Value(field).toString(), QString::fromUtf8(c.written).section(u'=', 1));
    }
    EXPECT_EQ(user->Unanswered(), 0);
}

INSTANTIATE_TEST_SUITE_P(Handlers, RecordUpdatesTable, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& AInfo) { return "case" + std::to_string(AInfo.index); });

TEST(RecordUpdates, OtherActionsAreLeftToTheDataset)
{
    TScopedFakeInteraction user;
    for (TToparkRecordHandler handler :
         {ApplyRecord_FysiskDokument, ApplyRecord_LogiskDokument, ApplyRecord_Avsender, ApplyRecord_Mottaker,
          ApplyRecord_SakIDokument, ApplyRecord_TemaForSakIDokument, ApplyRecord_JournalNrForDokument,
          ApplyRecord_StedForSakIDokument, ApplyRecord_MappeForSakIDokument, ApplyRecord_ArkivTypeForSakIDokument}) {
        TRecordingTopark package;
        TMemoryRecord record;
        QString rowId;
        bool applied = true;
        handler(&package, record, u'L', rowId, applied);
        EXPECT_FALSE(applied);
        EXPECT_TRUE(package.Calls.isEmpty());
        EXPECT_TRUE(rowId.isEmpty());
        // Without the package a handler is a programming fault.
        EXPECT_THROW(handler(nullptr, record, u'U', rowId, applied), Exception);
    }
    EXPECT_TRUE(user->MessageTexts().isEmpty());
    EXPECT_EQ(ToparkAction(ukModify), u'U');
    EXPECT_EQ(ToparkAction(ukInsert), u'I');
    EXPECT_EQ(ToparkAction(ukDelete), u'D');
}
