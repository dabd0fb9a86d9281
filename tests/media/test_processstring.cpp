// The IMAGE process string: the set-up of a registration form written as the element the media
// server reads, read back into the form, bound to the form's controls and kept in set-up files.
#include "MediaTestSupport.h"
#include "media/U_BildeInnlegging.h"
#include "media/U_DokumentInnlegging.h"

#include <QDomDocument>
#include <QFile>
#include <QTemporaryDir>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

using ::testing::HasSubstr;

namespace {

// Checks the text of the process string and the handling of its fields by comparing exact strings
// and getters. A Pair of set-up objects, one digital and one analog, goes through the writer, the
// reader or both, and each case starts from a new pair so that no value leaks between cases. The
// writer cases run on offline services, while the cases that look up a person's name need real
// ones. Later tests move values between the objects and a form structure, and then between a
// string and a file. The constant is the caller's place, which the reader can put in its error
// text.
const QString kPlace = QStringLiteral("TfrmBildeInnlegging.LoadFormDataFromXML");

// The digital and the analog half of one set-up, sharing the same services. The first constructor
// argument fixes the kind that Digital() reports, and the tests expect that kind to survive
// reading, failing and clearing.
struct Pair {
    explicit Pair(const QivRef<IQivDBServices>& AServices) : digital(true, AServices), analog(false, AServices) {}
    TFotoOppsettDataObjekt digital;
    TFotoOppsettDataObjekt analog;
};

// Joins the expected lines with CR LF and puts no line break after the last one, because the
// comparison is on the whole text. The literals are decoded as UTF-8, so that letters such as the
// ø in Sønn compare correctly.
QString Lines(std::initializer_list<const char*> ALines)
{
    QStringList lines;
    for (const char* l : ALines)
        lines << QString::fromUtf8(l);
    return lines.join(QStringLiteral("\r\n"));
}

// The writer: the three shapes of the string and each attribute's rule.
TEST(ProcessString, WriterShapes)
{
    const auto services = MediaTest::OfflineServices();
    // Each case fills an empty pair and gives the complete text expected, so attribute order,
    // indentation and line breaks are part of the check. An attribute whose field is empty is left
    // out, as the first case shows.
    const struct {
        const char* what;
        std::function<void(Pair&)> fill;
        QString text;
    } cases[] = {
        {"nothing filled in", [](Pair&) {},
         Lines({"<IMAGE type=\"Digital_Foto\" rec_process=\"1\" er_digital_master=\"1\" subpath=\"orig\" default=\"1\">",
                "</IMAGE>"})},
        {"digital alone, every attribute in order",
         [](Pair& p) {
             auto& d = p.digital;
             d.SetPersonID(1001);
             d.SetRolleID(1);
             d.SetOpptaksEnhet(QStringLiteral("Nikon D850"));
             d.SetEnhetsInnstillinger(QStringLiteral("f/8"));
             d.SetProgramvare(QStringLiteral("Capture One"));
             d.SetSamling(QStringLiteral("Solgran"));
             d.SetFormat(QStringLiteral("TIFF"));
             // The yes/no fields are texts with three states: "1", "0" and empty. The "0" values
             // set below are written as attributes, whereas an empty field would give none.
             d.SetErFargeBilde(QStringLiteral("1"));
             d.SetErPositiv(QStringLiteral("0"));
             d.SetErRefleksKopi(QStringLiteral("0"));
             d.SetBaseMateriale(QStringLiteral("Glass"));
             // Set without leading zeros on purpose: the writer normalises the date, so 1.2.2003
             // comes out as dato="01.02.2003".
             d.SetOpptaksDato(QStringLiteral("1.2.2003"));
         },
         Lines({"<IMAGE type=\"Digital_Foto\" rec_process=\"1\" er_digital_master=\"1\" subpath=\"orig\" person_id=\"1001\" "
                "rolle_id=\"1\" hardware=\"Nikon D850\" settings=\"f/8\" software=\"Capture One\" samling=\"Solgran\" "
                "format=\"TIFF\" fargebilde=\"1\" positiv=\"0\" reflekskopi=\"0\" basemateriale=\"Glass\" dato=\"01.02.2003\" "
                "default=\"1\">",
                "</IMAGE>"})},
        {"the copy box checked, no analog data", [](Pair& p) { p.digital.SetErKopi(true); },
         Lines({"<IMAGE type=\"Digital_Kopi\" rec_process=\"2\" er_digital_master=\"1\" subpath=\"orig\" default=\"1\">",
                "</IMAGE>"})},
        {"analog with its digital copy (the copy box unchecked)",
         [](Pair& p) {
             // One analog field is enough to make the analog element the outer one. The digital
             // element then goes inside it as Digital_Kopi with rec_process 2, although ErKopi was
             // not set on the digital object.
             p.analog.SetBaseMateriale(QStringLiteral("Glass"));
             // The same field has a different attribute name for each kind: filmopplysninger on
             // the analog element, software on the digital one.
             p.analog.SetProgramvare(QStringLiteral("Agfa"));
             p.digital.SetOpptaksEnhet(QStringLiteral("Epson V850"));
         },
         Lines({"<IMAGE type=\"Analog_Foto\" rec_process=\"1\" filmopplysninger=\"Agfa\" basemateriale=\"Glass\">",
                "   <IMAGE type=\"Digital_Kopi\" rec_process=\"2\" er_digital_master=\"1\" subpath=\"orig\" "
                "hardware=\"Epson V850\" default=\"1\">",
                "   </IMAGE>", "</IMAGE>"})},
        {"analog alone: no element is the default",
         [](Pair& p) { p.analog.SetBaseMateriale(QStringLiteral("Papir")); },
         Lines({"<IMAGE type=\"Analog_Foto\" rec_process=\"1\" basemateriale=\"Papir\">", "</IMAGE>"})},
        {"a role without a person is written, though it makes no set-up of its own",
         [](Pair& p) { p.digital.SetRolleID(3); },
         Lines({"<IMAGE type=\"Digital_Foto\" rec_process=\"1\" er_digital_master=\"1\" subpath=\"orig\" rolle_id=\"3\" "
                "default=\"1\">",
                "</IMAGE>"})},
        {"a person without a role", [](Pair& p) { p.analog.SetPersonID(1002); },
         Lines({"<IMAGE type=\"Analog_Foto\" rec_process=\"1\" person_id=\"1002\">", "</IMAGE>"})},
        {"values that are markup are escaped",
         [](Pair& p) {
             // The characters &, < and > become entities, while ø is written as it is.
             p.digital.SetSamling(QStringLiteral("Berg & Sønn <1890>"));
             // A value holding double quotes is not escaped but enclosed in single quotes, which
             // is why the expected text has settings='"f/8" 1/125'.
             p.digital.SetEnhetsInnstillinger(QStringLiteral("\"f/8\" 1/125"));
         },
         Lines({"<IMAGE type=\"Digital_Foto\" rec_process=\"1\" er_digital_master=\"1\" subpath=\"orig\" "
                "settings='\"f/8\" 1/125' samling=\"Berg &amp; Sønn &lt;1890&gt;\" default=\"1\">",
                "</IMAGE>"})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Pair p(services);
        c.fill(p);
        // The digital object comes first in the call, even when the analog element is the outer
        // one in the text.
        EXPECT_EQ(QivOppsettProsessString(p.digital, p.analog).toStdString(), c.text.toStdString());
    }
}

// HarInfo counts the text fields and the person, not the role or the copy mark.
TEST(ProcessString, HarInfoAndClear)
{
    TFotoOppsettDataObjekt d(true, MediaTest::OfflineServices());
    // The role, the copy mark and the person's name are set together to show that even all three
    // do not count as information.
    d.SetRolleID(2);
    d.SetErKopi(true);
    d.SetPersonNavn(QStringLiteral("Kari"));
    EXPECT_FALSE(d.HarInfo());
    d.SetPersonID(1001);
    EXPECT_TRUE(d.HarInfo());
    // Takes the person away again, so that the next check rests on the reflex field alone.
    d.SetPersonID(0);
    // "0" is an answer and not an absence: the field is a non-empty text, so HarInfo becomes true.
    d.SetErRefleksKopi(QStringLiteral("0"));
    EXPECT_TRUE(d.HarInfo());
    // Clear empties the role and the name as well, although HarInfo ignores them. The kind and the
    // copy mark are kept.
    d.Clear();
    EXPECT_FALSE(d.HarInfo());
    EXPECT_EQ(d.RolleID(), 0);
    EXPECT_TRUE(d.PersonNavn().isEmpty());
    EXPECT_TRUE(d.ErKopi()) << "the copy mark stays";
    EXPECT_TRUE(d.Digital());
}

// A date that is no date fails before anything is written.
TEST(ProcessString, BadDate)
{
    // The four fail in different ways: a day that February does not have, a missing year, plain
    // words, and a date with a stray character after it.
    for (const char* date : {"31.2.2003", "1.2", "i går", "2003-02-01x"}) {
        Pair p(MediaTest::OfflineServices());
        // The setter accepts any text without complaint. The check comes when the string is
        // written, so a caller must expect the exception there.
        p.digital.SetOpptaksDato(QString::fromUtf8(date));
        EXPECT_THROW(QivOppsettProsessString(p.digital, p.analog), Exception) << date;
    }
    // A date already in two-digit form passes through unchanged, while 5.6.1901 below is padded to
    // 05.06.1901.
    EXPECT_EQ(QivOppsettNormalisertDato(QStringLiteral("24.12.1950")), QStringLiteral("24.12.1950"));
    EXPECT_EQ(QivOppsettNormalisertDato(QStringLiteral("5.6.1901")), QStringLiteral("05.06.1901"));
}

// The reader, through the form's pair: the kinds of string there are, and the ones it refuses.
TEST(ProcessString, ReaderCases)
{
    // Real services are needed here, because the cases with a non-zero person_id look up the name
    // in the database.
    const auto services = MediaTest::Services();
    const struct {
        const char* what;
        const char* xml;
        const char* error; // a part of the error's text; null: read
        // Empty in the cases that expect an error, so it may be called only when error is null.
        std::function<void(const Pair&)> check;
    } cases[] = {
        {"digital alone",
         "<IMAGE type=\"Digital_Foto\" rec_process=\"1\" hardware=\"Nikon\" software=\"C1\" dato=\"01.02.2003\" "
         "samling=\"Berg &amp; Sønn &lt;1890&gt;\" default=\"1\"></IMAGE>",
         nullptr,
         [](const Pair& p) {
             EXPECT_EQ(p.digital.OpptaksEnhet(), QStringLiteral("Nikon"));
             EXPECT_EQ(p.digital.Programvare(), QStringLiteral("C1"));
             EXPECT_EQ(p.digital.OpptaksDato(), QStringLiteral("01.02.2003"));
             EXPECT_EQ(p.digital.Samling(), QStringLiteral("Berg & Sønn <1890>"));
             EXPECT_FALSE(p.digital.ErKopi());
             // The loop puts a format in both objects before reading, so this also shows that the
             // reader empties the half the string does not mention.
             EXPECT_FALSE(p.analog.HarInfo());
         }},
        {"analog holding its digital copy, the person looked up",
         "<IMAGE type=\"Analog_Foto\" person_id=\"1001\" rolle_id=\"1\" filmopplysninger=\"Agfa\" format=\"6x6\" "
         "fargebilde=\"0\" positiv=\"1\" reflekskopi=\"1\" basemateriale=\"Glass\" software=\"ignored\">"
         "<IMAGE type=\"Digital_Kopi\" hardware=\"Epson\" default=\"1\"/></IMAGE>",
         nullptr,
         [](const Pair& p) {
             EXPECT_EQ(p.analog.PersonID(), 1001);
             // The name is not in the string. It comes from the lookup on person_id.
             EXPECT_FALSE(p.analog.PersonNavn().isEmpty());
             EXPECT_EQ(p.analog.RolleID(), 1);
             // The element also carries software="ignored". For the analog kind the value is taken
             // from filmopplysninger, and software has no effect.
             EXPECT_EQ(p.analog.Programvare(), QStringLiteral("Agfa"));
             EXPECT_EQ(p.analog.Format(), QStringLiteral("6x6"));
             EXPECT_EQ(p.analog.ErFargeBilde(), QStringLiteral("0"));
             EXPECT_EQ(p.analog.ErPositiv(), QStringLiteral("1"));
             EXPECT_EQ(p.analog.ErRefleksKopi(), QStringLiteral("1"));
             EXPECT_EQ(p.analog.BaseMateriale(), QStringLiteral("Glass"));
             EXPECT_EQ(p.digital.OpptaksEnhet(), QStringLiteral("Epson"));
             // The copy mark follows from the type Digital_Kopi, as no attribute states it.
             EXPECT_TRUE(p.digital.ErKopi());
             EXPECT_TRUE(p.digital.Digital());
             EXPECT_FALSE(p.analog.Digital());
         }},
        {"analog alone", "<IMAGE type=\"Analog_Foto\" basemateriale=\"Papir\"/>", nullptr,
         [](const Pair& p) {
             EXPECT_EQ(p.analog.BaseMateriale(), QStringLiteral("Papir"));
             EXPECT_FALSE(p.digital.HarInfo());
         }},
        {"a type in lower case", "<IMAGE type=\"digital_foto\" format=\"JPEG\"/>", nullptr,
         [](const Pair& p) { EXPECT_EQ(p.digital.Format(), QStringLiteral("JPEG")); }},
        {"an unknown person leaves the name empty", "<IMAGE type=\"Digital_Foto\" person_id=\"99999999\"/>", nullptr,
         [](const Pair& p) {
             // The id is kept even though no person was found, so writing the form again does not
             // lose it.
             EXPECT_EQ(p.digital.PersonID(), 99999999);
             EXPECT_TRUE(p.digital.PersonNavn().isEmpty());
         }},
        {"a child of the root's own kind still fills the other object, which stays of its kind",
         "<IMAGE type=\"Digital_Foto\"><IMAGE type=\"Digital_Foto\" format=\"PCD\"/></IMAGE>", nullptr,
         [](const Pair& p) {
             // The child goes to the object the root did not use, whatever type the child states.
             // Here the root fills the digital object, so PCD lands in the analog one.
             EXPECT_EQ(p.analog.Format(), QStringLiteral("PCD"));
             EXPECT_FALSE(p.analog.Digital());
         }},
        {"the type Analog", "<IMAGE type=\"Analog\"/>", "Typen er verken 'digital_foto' eller 'digital_kopi' eller 'analog': Analog\r\n"
                                                       "Klarte ikke lese inn denne fila, den er trolig for gammel for systemet.", nullptr},
        {"no type", "<IMAGE hardware=\"x\"/>", "Typen er verken", nullptr},
        {"a person id that is no number", "<IMAGE type=\"Digital_Foto\" person_id=\"en\"/>", "'en' er ikke et gyldig heltall", nullptr},
        {"empty", "", "XML spørring mangler hovedelement.", nullptr},
        {"blanks only", "  \r\n ", "TfrmBildeInnlegging.LoadFormDataFromXML", nullptr},
        {"no XML", "bare tekst", "Ugyldig XML", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Pair p(services);
        // Old values in both objects make a field that the reader forgets to clear show up in the
        // checks.
        p.digital.SetFormat(QStringLiteral("gammelt"));
        p.analog.SetFormat(QStringLiteral("gammelt"));
        if (c.error) {
            try {
                // The place is passed along for the error text: the case with blanks only expects
                // exactly this name in the message, whereas the empty string gives a different
                // error.
                QivOppsettLoadFormDataFromXML(QString::fromUtf8(c.xml), p.digital, p.analog, kPlace);
                ADD_FAILURE() << "read";
            } catch (const Exception& e) {
                // Only a part of the message is compared, so the text around it may change without
                // breaking the test.
                EXPECT_THAT(e.Message().toStdString(), HasSubstr(c.error));
            }
            // A failed read must not change the kind of either object, since the same pair may be
            // used for another attempt.
            EXPECT_TRUE(p.digital.Digital());
            EXPECT_FALSE(p.analog.Digital());
            // Skips the check below, which is an empty function in the error cases and would throw
            // if called.
            continue;
        }
        QivOppsettLoadFormDataFromXML(QString::fromUtf8(c.xml), p.digital, p.analog, kPlace);
        c.check(p);
    }
}

// A person id of 0, or none, does not reach the database.
TEST(ProcessString, NoPersonNoQuery)
{
    // Offline services make the point of the test: the reads below must succeed without a lookup.
    Pair p(MediaTest::OfflineServices());
    QivOppsettLoadFormDataFromXML(QStringLiteral("<IMAGE type=\"Digital_Foto\" person_id=\"0\"/>"), p.digital, p.analog, kPlace);
    // Reads into the same pair as the line above, this time with no person_id at all.
    QivOppsettLoadFormDataFromXML(QStringLiteral("<IMAGE type=\"Analog_Foto\"/>"), p.digital, p.analog, kPlace);
    EXPECT_EQ(p.digital.PersonID(), 0);
    // an id that is no whole number fails before any lookup
    EXPECT_THROW(QivOppsettLoadFormDataFromXML(QStringLiteral("<IMAGE type=\"Digital_Foto\" person_id=\"1 or 1=1\"/>"),
                                               p.digital, p.analog, kPlace),
                 Exception);
}

// The person's name is looked up with the id bound, not written into the statement.
TEST(ProcessString, PersonLookedUpWithABoundId)
{
    // Declared before the services because they are given a plain pointer to the session. Locals
    // are destroyed in reverse order, so the session outlives both the services and the pair.
    auto session = MediaTest::LoggedOn();
    const auto log = std::make_shared<TOracleStatementLog>();
    // The log has to be attached before the read, or the lookup would not be recorded.
    session->SetStatementLog(log);
    const auto services = std::make_shared<TQIVDOADBServices>(session.get(), false);
    Pair p(services);
    QivOppsettLoadFormDataFromXML(QStringLiteral("<IMAGE type=\"Digital_Foto\" person_id=\"1001\"/>"), p.digital, p.analog,
                                  kPlace);
    EXPECT_FALSE(p.digital.PersonNavn().isEmpty());
    // Without this flag the test would pass when no statement on the person table was logged,
    // since the loop would then check nothing.
    bool found = false;
    for (const TOracleLoggedStatement& s : log->Statements())
        if (s.sql.contains(QStringLiteral("FELLES__PERSON"))) {
            found = true;
            EXPECT_FALSE(s.sql.contains(QStringLiteral("1001"))) << s.sql.toStdString();
            // The id must be the one bound value of the statement, and a number rather than a
            // text.
            EXPECT_EQ(s.values, QVariantList{1001});
        }
    EXPECT_TRUE(found);
}

// What a form writes reads back to the same values, the date in its normalised form.
TEST(ProcessString, RoundTrip)
{
    const auto services = MediaTest::Services();
    Pair written(services);
    written.analog.SetPersonID(1001);
    written.analog.SetRolleID(2);
    // Holds both kinds of quotes together with &, < and >, so choosing the other quote character
    // is not enough and something must be escaped.
    written.analog.SetSamling(QStringLiteral("Berg & Sønn <\"1890\"> 'x'"));
    written.analog.SetOpptaksDato(QStringLiteral("7.3.1921"));
    written.analog.SetErRefleksKopi(QStringLiteral("1"));
    written.digital.SetFormat(QStringLiteral("TIFF"));
    // An XML parser turns a raw line break or tab in an attribute into a space. The value survives
    // only if the writer puts them in as character references.
    written.digital.SetEnhetsInnstillinger(QStringLiteral("linje 1\nlinje 2\ttab"));
    const QString text = QivOppsettProsessString(written.digital, written.analog);

    Pair read(services);
    QivOppsettLoadFormDataFromXML(text, read.digital, read.analog, kPlace);
    EXPECT_EQ(read.analog.Samling(), written.analog.Samling());
    EXPECT_EQ(read.analog.OpptaksDato(), QStringLiteral("07.03.1921"));
    EXPECT_EQ(read.analog.PersonID(), 1001);
    EXPECT_EQ(read.analog.RolleID(), 2);
    EXPECT_EQ(read.analog.ErRefleksKopi(), QStringLiteral("1"));
    EXPECT_EQ(read.digital.Format(), QStringLiteral("TIFF"));
    EXPECT_EQ(read.digital.EnhetsInnstillinger(), written.digital.EnhetsInnstillinger());
    // The mark was not set on the object that was written. It comes from the nested element, which
    // has the type Digital_Kopi.
    EXPECT_TRUE(read.digital.ErKopi());
    // Writing what was read gives the identical text, although the date is now normalised and the
    // copy mark set. A digital element inside an analog one is a copy either way.
    EXPECT_EQ(QivOppsettProsessString(read.digital, read.analog), text);
}

// The rules of the boxes, both ways.
TEST(ProcessString, FormBinding)
{
    // The index is not the value: entry 0 is the blank, entry 1 stands for "1" and entry 2 for
    // "0". Each pair is checked in both directions.
    const struct {
        int index;
        const char* value;
    } combos[] = {{0, ""}, {1, "1"}, {2, "0"}};
    for (const auto& c : combos) {
        EXPECT_EQ(QivOppsettComboVerdi(c.index), QString::fromLatin1(c.value));
        EXPECT_EQ(QivOppsettComboIndeks(QString::fromLatin1(c.value)), c.index);
    }
    EXPECT_EQ(QivOppsettComboVerdi(-1), QString()) << "no selection";
    try {
        // 2 is a valid index but not a valid value, so mixing up the two raises an error instead
        // of selecting a wrong entry.
        QivOppsettComboIndeks(QStringLiteral("2"));
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_THAT(e.Message().toStdString(), HasSubstr("ukjent verdi: 2"));
    }
    EXPECT_EQ(QivOppsettRefleksVerdi(Qt::Unchecked), QStringLiteral("0"));
    EXPECT_EQ(QivOppsettRefleksVerdi(Qt::Checked), QStringLiteral("1"));
    // The greyed state means that no answer is given. It becomes an empty text, which the writer
    // leaves out, whereas unchecked is a definite "0".
    EXPECT_EQ(QivOppsettRefleksVerdi(Qt::PartiallyChecked), QString());
    EXPECT_EQ(QivOppsettRefleksTilstand(QString()), Qt::PartiallyChecked);
    EXPECT_EQ(QivOppsettRefleksTilstand(QStringLiteral("0")), Qt::Unchecked);
    EXPECT_EQ(QivOppsettRefleksTilstand(QStringLiteral("1")), Qt::Checked);

    // A full form into the object and out to another.
    TFotoOppsettSkjema form;
    form.ErKopi = true;
    form.Format = QStringLiteral("JPEG");
    form.Opptaksdato = QStringLiteral("1.1.2001");
    form.OpptaksEnhet = QStringLiteral("Canon");
    form.Samling = QStringLiteral("S");
    form.RolleTekst = QStringLiteral("Fotograf");
    form.RolleId = 1;
    form.FargeBilde = 1;
    // Index 2 is the entry for "0", so the object is expected to hold "0" and not "2".
    form.Positiv = 2;
    form.RefleksKopi = Qt::Unchecked;
    form.BaseMateriale = QStringLiteral("Glass");
    TFotoOppsettDataObjekt d(true, MediaTest::OfflineServices());
    // The name is set on the object while the form's own name stays empty. It still appears in the
    // form written below, so ReadFromForm leaves the name alone.
    d.SetPersonNavn(QStringLiteral("Kari Nordmann"));
    d.ReadFromForm(form);
    EXPECT_TRUE(d.ErKopi());
    EXPECT_EQ(d.RolleID(), 1);
    EXPECT_EQ(d.ErFargeBilde(), QStringLiteral("1"));
    EXPECT_EQ(d.ErPositiv(), QStringLiteral("0"));
    EXPECT_EQ(d.ErRefleksKopi(), QStringLiteral("0"));
    // The boxes are optional, and WriteToForm fills only those the form has. Each is therefore
    // given a value first, different from the one expected, so that the write can be seen.
    TFotoOppsettSkjema shown;
    shown.ErKopi = false;
    shown.FargeBilde = 0;
    shown.Positiv = 0;
    shown.RefleksKopi = Qt::Checked;
    // An empty QString still counts as a value in the optional, so the form has this box. Leaving
    // the member unset would mean that it has none.
    shown.BaseMateriale = QString();
    d.WriteToForm(shown);
    EXPECT_EQ(shown.ErKopi, std::optional<bool>(true));
    EXPECT_EQ(shown.PersonNavn, QStringLiteral("Kari Nordmann"));
    EXPECT_EQ(shown.RolleId, QVariant(1));
    EXPECT_EQ(shown.FargeBilde, std::optional<int>(1));
    EXPECT_EQ(shown.Positiv, std::optional<int>(2));
    EXPECT_EQ(shown.RefleksKopi, std::optional<Qt::CheckState>(Qt::Unchecked));
    EXPECT_EQ(shown.BaseMateriale, std::optional<QString>(QStringLiteral("Glass")));

    // The document form: no role text means no role, absent boxes are neither read nor written.
    TFotoOppsettSkjema document;
    document.Format = QStringLiteral("PDF");
    // The id is given without RolleTekst. The text decides whether a role is chosen, so the 4 is
    // dropped and the role becomes 0.
    document.RolleId = 4;
    TDokumentOppsettDataObjekt doc(true, MediaTest::OfflineServices());
    // This mark and the base material below are set beforehand to show that reading a form without
    // those boxes keeps the object's values instead of clearing them.
    doc.SetErKopi(true);
    doc.SetBaseMateriale(QStringLiteral("Papir"));
    doc.ReadFromForm(document);
    EXPECT_EQ(doc.RolleID(), 0);
    EXPECT_TRUE(doc.ErKopi());
    EXPECT_EQ(doc.BaseMateriale(), QStringLiteral("Papir"));
    EXPECT_TRUE(doc.ErFargeBilde().isEmpty());
    TFotoOppsettSkjema out;
    doc.WriteToForm(out);
    EXPECT_FALSE(out.ErKopi.has_value());
    EXPECT_FALSE(out.BaseMateriale.has_value());
    // A role of 0 goes out as an invalid QVariant, not as the number 0.
    EXPECT_FALSE(out.RolleId.isValid());
    TDokumentOppsettDataObjekt analog(false, MediaTest::OfflineServices());
    analog.SetFormat(QStringLiteral("x"));
    // Takes no form and empties the object: the format set just above is gone afterwards.
    analog.ReadFromForm_Analog();
    EXPECT_FALSE(analog.HarInfo());
}

// A set-up file holds the string as UTF-8; a name chosen without extension gets the program's.
TEST(ProcessString, SetUpFiles)
{
    // The directory and the files in it are removed when the object goes out of scope.
    QTemporaryDir dir;
    EXPECT_EQ(QivOppsettFilnavn(dir.filePath(QStringLiteral("mitt oppsett"))),
              dir.filePath(QStringLiteral("mitt oppsett.QIV_Settings")));
    // A name that already has an extension keeps it, even one that is not the program's own.
    EXPECT_EQ(QivOppsettFilnavn(dir.filePath(QStringLiteral("a.txt"))), dir.filePath(QStringLiteral("a.txt")));
    const QString file = QivOppsettFilnavn(dir.filePath(QStringLiteral("oppsett")));
    Pair p(MediaTest::OfflineServices());
    p.digital.SetSamling(QStringLiteral("Berg & Sønn"));
    const QString text = QivOppsettProsessString(p.digital, p.analog);
    QivOppsettLagreFil(file, text);
    QFile raw(file);
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    // Looks at the bytes themselves, where ø must be the two bytes of UTF-8. Reading the file back
    // would not show this, because a different encoding used both ways would also give the same
    // text.
    EXPECT_TRUE(raw.readAll().contains(QStringLiteral("Sønn").toUtf8()));
    EXPECT_EQ(QivOppsettLesFil(file), text);
}

} // namespace
