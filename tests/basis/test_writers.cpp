// The indenting writer and the hand-driven XML writer: exact text, escaping, files.
#include <gtest/gtest.h>
#include "basis/Qiv_ManualXMLWriter.h"
#include "basis/QIV_XDom.h"
#include "platform/common/QivException.h"
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QTemporaryDir>

namespace {

QivRef<IQivManualXMLWriter> NewWriter()
{
    return NewQivManualXMLWriter();
}

} // namespace

TEST(IndentWriter, IndentOutdentAndLines)
{
    auto w = NewQivWriterWithIndentHandling();
    EXPECT_EQ(w->GetIndentAtom(), "   ");
    w->WriteIndentedLine("a");
    w->Indent();
    w->WriteIndentedLine("b");
    w->Indent();
    w->WriteIndented("c");
    w->Outdent();
    w->Outdent();
    w->Outdent(); // surplus outdent is harmless
    w->Outdent();
    // Level 2 less four outdents stops at 0, so this indent makes level 1 and "d" gets three
    // blanks. A counter that had gone down to -2 would stand at -1 here and give none.
    w->Indent();
    w->WriteIndented("d");
    EXPECT_EQ(w->GetText(), "a\r\n   b\r\n      c   d");
    EXPECT_EQ(w->GetLength(), w->GetText().size());

    // The atom changes while level 1 is in force, and that level must follow it. A prefix kept
    // from before would put three blanks and one tab ahead of "e".
    w->SetIndentAtom("\t");
    w->Indent();
    w->WriteIndented("e"); // level 2 rebuilt from the new atom
    EXPECT_TRUE(w->GetText().endsWith("d\t\te"));

    w->Reset();
    EXPECT_EQ(w->GetText(), "");
    w->WriteIndented("f");
    EXPECT_EQ(w->GetText(), "f"); // level back to 0, atom kept
    EXPECT_EQ(w->GetIndentAtom(), "\t");
}

TEST(ManualXMLWriter, BreaksAndIndentation)
{
    // The first flag asks for a break before the tag, the second for one after it. A break is held
    // until something follows it, so the text ends at </A> although a break after it was asked
    // for.
    auto w = NewWriter();
    w->StartTag("A", true, true);
    w->EmptyStartTag("B", true, true);
    w->EndTag("A", true, true);
    EXPECT_EQ(w->GetText(), "<A>\r\n   <B/>\r\n</A>");

    w->Reset();
    w->XMLDecl();
    w->StartTag("Query", {"Version", "2"}, true, true);
    w->StartTag("Node", true, true);
    // No break after the start tag and none before the end tag keeps 42 free of added whitespace.
    // The break asked for after </Value> and the one before </Node> come out as a single one.
    w->StartTag("Value", true, false);
    w->PCData("42");
    w->EndTag("Value", false, true);
    w->EndTag("Node", true, true);
    w->EndTag("Query", true, true);
    EXPECT_EQ(w->GetText(), "<?xml version=\"1.0\"?>\r\n<Query Version=\"2\">\r\n   <Node>\r\n      "
                            "<Value>42</Value>\r\n   </Node>\r\n</Query>");
}

TEST(ManualXMLWriter, PendingBreaksOfDeclarationsCDataAndPCData)
{
    auto w = NewWriter();
    w->DocType("x");
    w->CDataSection("c");
    w->PI("p", "v");
    w->Comment("<&>");
    EXPECT_EQ(w->GetText(), "<!DOCTYPE x>\r\n<![CDATA[c]]><?p v?><!--<&>-->");

    w->Reset();
    w->StartTag("A", true, true);
    w->PCData(" "); // one blank: written alone, the break stays pending
    // The held break is written now, but no indentation with it, although A is open: blanks would
    // become part of the text.
    w->PCData("abc");
    EXPECT_EQ(w->GetText(), "<A> \r\nabc");

    w->Reset(); // a first pending break only marks that output has begun
    w->StartTag_AttributesLater("E", false, true);
    w->Attribute("n", "1");
    w->Attribute("empty", "");
    w->EndOfStartTag(false);
    // Despite the method's name, "t" comes out as plain text, with no CDATA section around it.
    w->CDataElement("C", "t", true, false);
    w->EndTag("E", true, false);
    EXPECT_EQ(w->GetText(), "<E n=\"1\"><C>t</C>\r\n</E>");
}

TEST(ManualXMLWriter, AttributeQuoting)
{
    struct Case {
        const char* value;
        bool transliterate;
        const char* written;
    };
    // An empty value drops the whole attribute. Double quotes alone switch the delimiter to
    // apostrophes; with both kinds present the delimiter stays double and the inner ones become
    // &quot;. Tabs and line breaks become character references, since an XML parser turns literal
    // ones in an attribute into blanks.
    const Case cases[] = {
        {"", false, ""},
        {"plain", false, " a=\"plain\""},
        {"say \"hi\"", false, " a='say \"hi\"'"},
        {"it's \"x\"", false, " a=\"it's &quot;x&quot;\""},
        {"it's", false, " a=\"it's\""},
        {"a<b & c>d", false, " a=\"a&lt;b &amp; c&gt;d\""},
        {"a<b & c>d", true, " a=\"a&lt;b &amp; c&gt;d\""},
        {"say \"hi\" 'x'", true, " a=\"say &quot;hi&quot; 'x'\""},
        {"l1\nl2\tx\r", false, " a=\"l1&#10;l2&#9;x&#13;\""},
    };
    for (const Case& c : cases) {
        auto writer = std::make_shared<TQivManualXMLWriter>();
        writer->SetTransliterateAttributes(c.transliterate);
        // No start tag is open, and the writer does not object: the result is the attribute alone,
        // with its leading blank.
        writer->Attribute("a", QString::fromUtf8(c.value));
        EXPECT_EQ(writer->GetText(), QString::fromUtf8(c.written)) << c.value;
    }
}

TEST(ManualXMLWriter, AttributeListLimits)
{
    auto w = NewWriter();
    w->StartTag_AttributesLater("E", false, false);
    // An odd list raises an Exception that is not EAssertionFailed, unlike the overlong list
    // further down. The narrower handler stands first to tell the two apart.
    try {
        w->Attributes({"a", "1", "b"});
        FAIL() << "odd list accepted";
    } catch (const EAssertionFailed&) {
        FAIL() << "odd list must be an internal error";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().contains("AttributeNameAndValues must have an even number of elements/strings."));
        EXPECT_TRUE(e.Message().contains("QivManualXMLWriter.Attributes"));
    }
    EXPECT_EQ(w->GetText(), "<E"); // nothing of the failing list was written

    QStringList hundred;
    for (int i = 0; i < 50; ++i)
        hundred << QStringLiteral("n%1").arg(i) << QStringLiteral("%1").arg(i);
    // 50 pairs make 100 strings, which is accepted. The 102 strings tried next are an even number,
    // so it is the length that refuses them, not the pairing.
    w->Attributes(hundred);
    EXPECT_TRUE(w->GetText().endsWith(" n49=\"49\""));
    EXPECT_THROW(w->Attributes(hundred + QStringList{"x", "y"}), EAssertionFailed);
    w->Attributes({});
}

TEST(ManualXMLWriter, EscapedTextReadsBack)
{
    // The text holds both kinds of quotes and "]]>", which would end a CDATA section early if it
    // were written unchanged.
    const QString nasty = QStringLiteral("Tom & Jerry <3> \"quoted\" 'single' æøå ]]> end");
    auto w = std::make_shared<TQivManualXMLWriter>();
    w->XMLDecl();
    w->StartTag("Root", {"title", nasty, "other", "it's \"x\""}, true, true);
    w->StartTag("Value", true, false);
    w->PCData(nasty);
    w->EndTag("Value", false, true);
    w->CDataElement("Elem", nasty, true, false);
    w->StartTag("Raw", true, false);
    w->CDataSection(nasty);
    w->EndTag("Raw", false, true);
    w->EndTag("Root", true, true);

    QDomDocument doc;
    QString error;
    ASSERT_TRUE(doc.setContent(w->GetText(), &error)) << error.toStdString() << "\n" << w->GetText().toStdString();
    const QDomElement root = doc.documentElement();
    EXPECT_EQ(XDomGetAttribute(root, "title", "-"), nasty);
    EXPECT_EQ(XDomGetAttribute(root, "other", "-"), "it's \"x\"");
    EXPECT_EQ(XDomGetText(XDomFindChildElement(root, "Value")), nasty);
    EXPECT_EQ(XDomGetText(XDomFindChildElement(root, "Elem")), nasty);
    EXPECT_EQ(XDomGetText(XDomFindChildElement(root, "Raw")), nasty);

    // Line breaks inside a value come back as they were written, CR included.
    const QString lines = QStringLiteral("linje 1\r\nlinje 2\rslutt\n");
    // A parser reads a bare CR, or CR LF, as a single LF, so these values survive only if the
    // writer escapes each CR.
    auto m = std::make_shared<TQivManualXMLWriter>();
    m->StartTag("Root", {"a", lines}, true, true);
    m->StartTag("Value", true, false);
    m->PCData(lines);
    m->EndTag("Value", false, true);
    m->CDataElement("Elem", lines, true, false);
    m->EndTag("Root", true, true);
    ASSERT_TRUE(doc.setContent(m->GetText(), &error)) << error.toStdString();
    // The document was parsed anew, so its root is fetched again; the earlier root belongs to the
    // first text.
    EXPECT_EQ(XDomGetAttribute(doc.documentElement(), "a", "-"), lines);
    EXPECT_EQ(XDomGetText(XDomFindChildElement(doc.documentElement(), "Value")), lines);
    EXPECT_EQ(XDomGetText(XDomFindChildElement(doc.documentElement(), "Elem")), lines);
}

TEST(ManualXMLWriter, TransliteratePCDataIsRefused)
{
    auto w = std::make_shared<TQivManualXMLWriter>();
    // Setting the flag raises nothing; the refusal comes with the first PCData, before any text is
    // written.
    w->SetTransliteratePCDataContent(true);
    try {
        w->PCData("x");
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Not implemented yet: TransliteratePCDataContent");
    }
    EXPECT_EQ(w->GetText(), "");
}

TEST(ManualXMLWriter, ResetKeepsSettings)
{
    auto w = std::make_shared<TQivManualXMLWriter>();
    w->SetTransliterateAttributes(true);
    w->StartTag("A", true, true);
    w->StartTag("B", true, true);
    // Two tags are open and a break is held here. Left over, they would put a line break and six
    // blanks before <C>.
    w->Reset();
    EXPECT_TRUE(w->TransliterateAttributes());
    w->StartTag("C", true, true); // no leading break, level 0 again
    w->EmptyStartTag("D", true, true);
    EXPECT_EQ(w->GetText(), "<C>\r\n   <D/>");
}

TEST(Writer, SaveToFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath("a/b/c.xml");
    auto w = NewWriter();
    // With nothing written yet, saving creates neither the file nor its folders; the later save
    // creates both a and b.
    w->SaveToFileUTF8(file);
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_FALSE(QDir(dir.filePath("a")).exists());

    w->StartTag("Å", true, true);
    w->SaveToFileUTF8(file);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The file starts with the UTF-8 byte order mark, and the break held after the tag is not
    // saved.
    EXPECT_EQ(f.readAll(), QByteArray("\xEF\xBB\xBF<\xC3\x85>"));
    // A QFile that is already open cannot be opened again, and f is reused below.
    f.close();

    w->Write("x"); // replaces the old file
    w->SaveToFile(file, QStringConverter::Utf16LE);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Write adds "x" without releasing the held break. The length is given because the bytes
    // contain zeros: a mark of 2 bytes and four characters of 2 make 10.
    EXPECT_EQ(f.readAll(), QByteArray("\xFF\xFE<\x00\xC5\x00>\x00x\x00", 10));
}

TEST(XDom, Helpers)
{
    QDomDocument doc;
    ASSERT_TRUE(doc.setContent(QStringLiteral(
        "<r a=\"\" b=\"1\"><x>one<y>two</y><![CDATA[<3>]]><!--c--></x><X/><x>second</x></r>")));
    const QDomElement r = doc.documentElement();
    // An attribute that is present but empty gives "", not the default; names are case-sensitive,
    // so "B" gives the default.
    EXPECT_EQ(XDomGetAttribute(r, "a", "def"), "");
    EXPECT_EQ(XDomGetAttribute(r, "b", "def"), "1");
    EXPECT_EQ(XDomGetAttribute(r, "B", "def"), "def");
    // The first matching child is taken, and its text joins nested elements, CDATA and even the
    // comment's "c".
    EXPECT_EQ(XDomGetText(XDomFindChildElement(r, "x")), "onetwo<3>c");
    EXPECT_EQ(XDomFindChildElement(r, "X").tagName(), "X");
    // Only direct children are searched: y lies inside x, so the result is a null element.
    EXPECT_TRUE(XDomFindChildElement(r, "y").isNull());
    EXPECT_EQ(XDomEncodeText("a&b"), "a&b");
    // A null element, such as a failed search returns, must be checked before its text is asked
    // for.
    EXPECT_THROW(XDomGetText(QDomElement()), EAssertionFailed);
}
