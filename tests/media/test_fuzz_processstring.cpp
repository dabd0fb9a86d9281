// Fuzzing the reader of process strings (set-up files and stored settings come from outside),
// starting from strings the program writes itself.
#include "MediaTestSupport.h"
#include "media/U_BildeInnlegging.h"
#include "support/Fuzz.h"

namespace {

// Feeds mutated process strings to the reader and writes the result out again. The seeds come from
// the writer itself, at four stages of filling one digital and one analog object, so the fuzzing
// starts from well-formed input. No particular result is compared: the reader and the writer just
// have to get through whatever text arrives.
TEST(FuzzProcessString, Reader)
{
    const auto services = MediaTest::Services();
    TFotoOppsettDataObjekt digital(true, services), analog(false, services);
    std::vector<QString> corpus;
    corpus.push_back(QivOppsettProsessString(digital, analog));
    // The &, < and > have to be escaped in the XML, and the ø lies outside ASCII.
    digital.SetSamling(QStringLiteral("Berg & Sønn <1890>"));
    digital.SetOpptaksDato(QStringLiteral("1.2.2003"));
    digital.SetPersonID(1001);
    digital.SetRolleID(1);
    corpus.push_back(QivOppsettProsessString(digital, analog));
    analog.SetBaseMateriale(QStringLiteral("Glass"));
    analog.SetErFargeBilde(QStringLiteral("0"));
    analog.SetProgramvare(QStringLiteral("Agfa \"APX\""));
    corpus.push_back(QivOppsettProsessString(digital, analog));
    // Only the digital object is emptied, so the last seed combines it with an analog one that is
    // still filled.
    digital.Clear();
    corpus.push_back(QivOppsettProsessString(digital, analog));

    // Fragments around the limits: 2147483648 is one more than a signed 32-bit integer holds,
    // 31.02.2003 is no date, and XML 1.0 forbids the characters &#0; and &#xD800;.
    std::vector<QString> dictionary;
    for (const char* t : {"<IMAGE", "</IMAGE>", "/>", ">", "\"", "'", "&", "&amp;", "&lt;", "&#0;", "&#xD800;", "<![CDATA[",
                          "]]>", "<!--", "-->", "<?xml version=\"1.0\"?>", "<!DOCTYPE x [<!ENTITY e \"ee\">]>", "&e;",
                          " type=\"Digital_Foto\"", " type=\"Analog_Foto\"", " type=\"Digital_Kopi\"", " type=\"analog\"",
                          " person_id=\"", " rolle_id=\"", "1001", "0", "-1", "2147483648", "99999999999", " dato=\"",
                          "31.02.2003", " samling=\"", "\r\n", "   "})
        dictionary.push_back(QString::fromUtf8(t));

    // Inputs that mutation would hardly reach, such as 20000 nested elements that are never
    // closed.
    const std::vector<QString> crafted{
        QString(),
        QStringLiteral("<IMAGE"),
        QStringLiteral("<IMAGE type=\"Digital_Foto\" person_id=\"-5\"/>"),
        QStringLiteral("<IMAGE type=\"Analog_Foto\" rolle_id=\"2147483648\"/>"),
        QStringLiteral("<IMAGE type=\"Digital_Foto\">") + QStringLiteral("<IMAGE>").repeated(20000),
        QStringLiteral("<x/>"),
    };
    KolvaneFuzz::Run<QString>(corpus, dictionary, crafted, [&](const QString& input) {
        // New objects for each input, so no value read from one can show up in the next; only the
        // services are shared.
        TFotoOppsettDataObjekt d(true, services), a(false, services);
        QivOppsettLoadFormDataFromXML(input, d, a, QStringLiteral("TfrmBildeInnlegging.LoadFormDataFromXML"));
        // what was read writes again
        QivOppsettProsessString(d, a);
    });
}

} // namespace
