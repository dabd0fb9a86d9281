// Fuzzing the reader of stored copy set-ups (their XML is kept in the database and may have been
// written by anybody), starting from set-ups the program writes itself.
#include "forms/FormsTestSupport.h"
#include "support/Fuzz.h"

#include "viewers/QIV_Kopieringsoppsett.h"

namespace {

class FuzzCopySetUp : public FormsTest {};

TEST_F(FuzzCopySetUp, Reader)
{
    TQivKopieringsoppsett oppsett(Controller(), QIVFdmMain->DBServices());
    std::vector<QString> corpus;
    for (int id : {1, 2}) {
        oppsett.LesFraDatabase(id);
        corpus.push_back(oppsett.GetAsXML());
    }
    // Every field's details read once, before the inputs are timed.
    TQivKopieringsoppsettType type(Controller());
    type.LesFraDatabase(1);

    std::vector<QString> dictionary;
    for (const char* t : {"<oppsett>", "</oppsett>", "<tabell", "</tabell>", "<felt", "/>", ">", "\"", "'", "&", "&amp;",
                          "&quot;", "&#0;", "<![CDATA[", "]]>", "<!--", "-->", "<?xml version=\"1.0\"?>",
                          "<!DOCTYPE x [<!ENTITY e \"ee\">]>", "&e;", " navn=\"", " skjema=\"", "FOTOARK", "FOTOARK_STED",
                          "FOTO_SOLGRAN", "STED_ID", "FILMNR", "UKJENT", "\r\n", "   "})
        dictionary.push_back(QString::fromUtf8(t));
    const std::vector<QString> crafted{
        QString(),
        QStringLiteral("<oppsett"),
        QStringLiteral("<tabell navn=\"FOTOARK\" skjema=\"FOTO_SOLGRAN\"><felt navn=\"FILMNR\"/></tabell>"),
        QStringLiteral("<oppsett>") + QStringLiteral("<tabell navn=\"FOTOARK\">").repeated(2000),
        QStringLiteral("<oppsett><tabell navn=\"FOTOARK\">") + QStringLiteral("<felt navn=\"FILMNR\"/>").repeated(5000) +
            QStringLiteral("</tabell></oppsett>"),
    };
    KolvaneFuzz::Run<QString>(corpus, dictionary, crafted, [&](const QString& input) {
        TQivKopieringsoppsett read(Controller(), QIVFdmMain->DBServices());
        read.LesFraXML(input);
        // What was read writes again and reads back the same.
        const QString written = read.GetAsXML();
        read.LesFraXML(written);
        EXPECT_EQ(read.GetAsXML(), written);
    });
}

} // namespace
