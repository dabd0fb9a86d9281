/*
 * Writes XML piece by piece as the caller asks for it, with line breaks and indentation handled
 * along the way. Tag methods first run a break step, then write the tag through the inherited
 * Write, and move the indent level with Indent and Outdent. Two flags carry the state between
 * calls: fWantsBreak remembers a break asked for after the previous element, and
 * fHasOutputtedAnything holds back a break at the very start. The writer keeps no stack of open
 * tags, so the caller must close them in the right order and with the right names.
 */
#include "basis/Qiv_ManualXMLWriter.h"
#include "basis/QIV_Basis.h"
#include "platform/common/QivException.h"

namespace {

const QString CRLF = QStringLiteral("\r\n");

// Escapes the markup characters and the white space a reader would normalise: a CR everywhere
// (a reader turns CR LF and a lone CR into LF), tab and LF too in attribute values (a reader
// turns them into blanks); quoteToEscape is the quote that encloses the value (none for
// character data).
QString Escape(const QString& text, QChar quoteToEscape, bool isAttribute)
{
    // Works one UTF-16 unit at a time and never looks back, so an ampersand in the input is
    // escaped even when it already begins an entity: "&lt;" comes out as "&amp;lt;". The extra 8
    // characters are just room for a few escapes before the string must grow.
    QString result;
    result.reserve(text.size() + 8);
    for (QChar c : text) {
        switch (c.unicode()) {
        case u'&': result += QStringLiteral("&amp;"); break;
        case u'<': result += QStringLiteral("&lt;"); break;
        case u'>': result += QStringLiteral("&gt;"); break;
        case u'"':
            result += (quoteToEscape == u'"') ? QStringLiteral("&quot;") : QStringLiteral("\"");
            break;
        case u'\'':
            result += (quoteToEscape == u'\'') ? QStringLiteral("&apos;") : QStringLiteral("'");
            break;
        case u'\t': result += isAttribute ? QStringLiteral("&#9;") : QStringLiteral("\t"); break;
        case u'\n': result += isAttribute ? QStringLiteral("&#10;") : QStringLiteral("\n"); break;
        case u'\r': result += QStringLiteral("&#13;"); break;
        default: result += c;
        }
    }
    return result;
}

} // namespace

QString QivXmlQuoteAttributeValue(const QString& AValue)
{
    const bool hasDouble = AValue.contains(u'"');
    const bool hasSingle = AValue.contains(u'\'');
    // Single quotes are chosen only when they save escaping: say "hi" keeps its double quotes
    // inside single ones, while a value with both kinds goes between double quotes and has its
    // double quotes escaped.
    if (hasDouble && !hasSingle)
        return u'\'' + Escape(AValue, u'\'', true) + u'\'';
    return u'"' + Escape(AValue, u'"', true) + u'"';
}

QString QivXmlEscapeAttributeValue(const QString& AValue)
{
    return u'"' + Escape(AValue, u'"', true) + u'"';
}

QString QivXmlEscapeText(const QString& AText)
{
    // A null QChar matches neither quote, so both kinds pass through unchanged in character data.
    return Escape(AText, QChar(), false);
}

// The indent is read at the moment of the break, so a caller that changes the level must do so
// before the break step. The first call writes nothing and just notes that output has begun.
void TQivManualXMLWriter::WriteBreak()
{
    if (fHasOutputtedAnything)
        Write(CRLF + IndentString());
    else
        fHasOutputtedAnything = true;
}

// A break asked for by this tag and one left over from the previous tag melt into a single one.
// The wish for a break after is stored, not written, so that the next element decides at which
// indent level the new line starts.
void TQivManualXMLWriter::TagBreakStep(bool i_breakBefore, bool i_breakAfter)
{
    if (i_breakBefore || fWantsBreak)
        WriteBreak();
    fWantsBreak = i_breakAfter;
}

void TQivManualXMLWriter::PendingBreakStep()
{
    if (fWantsBreak)
        WriteBreak();
}

void TQivManualXMLWriter::XMLDecl()
{
    PendingBreakStep();
    Write(QStringLiteral("<?xml version=\"1.0\"?>"));
    fWantsBreak = true;
    fHasOutputtedAnything = true;
}

void TQivManualXMLWriter::DocType(const QString& i_docTypeName)
{
    PendingBreakStep();
    Write(QStringLiteral("<!DOCTYPE ") + i_docTypeName + u'>');
    fWantsBreak = true;
    fHasOutputtedAnything = true;
}

// Neither this nor Comment runs a break step or touches the flags; the text lands right where the
// output stands, and its content is written without escaping.
void TQivManualXMLWriter::PI(const QString& i_name, const QString& i_value)
{
    Write(QStringLiteral("<?") + i_name + u' ' + i_value + QStringLiteral("?>"));
}

void TQivManualXMLWriter::Comment(const QString& i_commentContent)
{
    Write(QStringLiteral("<!--") + i_commentContent + QStringLiteral("-->"));
}

void TQivManualXMLWriter::StartTag(const QString& i_tagName, const QStringList& i_attributeNameAndValues,
                                   bool i_breakBefore, bool i_breakAfter)
{
    TagBreakStep(i_breakBefore, i_breakAfter);
    Write(u'<' + i_tagName);
    Attributes(i_attributeNameAndValues);
    Write(QStringLiteral(">"));
    Indent();
}

void TQivManualXMLWriter::StartTag(const QString& i_tagName, bool i_breakBefore, bool i_breakAfter)
{
    TagBreakStep(i_breakBefore, i_breakAfter);
    Write(u'<' + i_tagName + u'>');
    Indent();
}

// Leaves the tag open after its name. The caller adds Attribute or Attributes and must then call
// EndOfStartTag, which closes the tag; until then no other content may be written.
void TQivManualXMLWriter::StartTag_AttributesLater(const QString& i_tagName, bool i_breakBefore, bool i_breakAfter)
{
    TagBreakStep(i_breakBefore, i_breakAfter);
    Write(u'<' + i_tagName);
}

void TQivManualXMLWriter::EndOfStartTag(bool i_isEmpty)
{
    // An empty element has no end tag to bring the level back, so the indent goes up only in the
    // other case.
    if (i_isEmpty) {
        Write(QStringLiteral("/>"));
    } else {
        Write(QStringLiteral(">"));
        Indent();
    }
}

void TQivManualXMLWriter::EmptyStartTag(const QString& i_tagName, const QStringList& i_attributeNameAndValues,
                                        bool i_breakBefore, bool i_breakAfter)
{
    TagBreakStep(i_breakBefore, i_breakAfter);
    Write(u'<' + i_tagName);
    Attributes(i_attributeNameAndValues);
    Write(QStringLiteral("/>"));
}

void TQivManualXMLWriter::EmptyStartTag(const QString& i_tagName, bool i_breakBefore, bool i_breakAfter)
{
    TagBreakStep(i_breakBefore, i_breakAfter);
    Write(u'<' + i_tagName + QStringLiteral("/>"));
}

void TQivManualXMLWriter::EndTag(const QString& i_tagName, bool i_breakBefore, bool i_breakAfter)
{
    // Must come before the break step: the new line is indented with the current level, and the
    // end tag belongs at the level of its start tag.
    Outdent();
    TagBreakStep(i_breakBefore, i_breakAfter);
    Write(QStringLiteral("</") + i_tagName + u'>');
}

// Despite its name this writes escaped character data in an ordinary element, not a CDATA section.
// Start and end tag go out together, so the indent level is not changed, and i_insideBreak has no
// effect.
void TQivManualXMLWriter::CDataElement(const QString& i_tagName, const QString& i_CData, bool i_outsideBreak,
                                       bool i_insideBreak)
{
    Q_UNUSED(i_insideBreak);
    TagBreakStep(i_outsideBreak, i_outsideBreak);
    Write(u'<' + i_tagName + u'>' + QivXmlEscapeText(i_CData) + QStringLiteral("</") + i_tagName + u'>');
}

void TQivManualXMLWriter::Attributes(const QStringList& i_attributeNameAndValues)
{
    // Names and values alternate in the list, so the limit of 100 strings means 50 attributes; an
    // odd count is raised as an internal error before any attribute is written.
    QIV_ASSERT(i_attributeNameAndValues.size() <= 100);
    if (i_attributeNameAndValues.size() % 2 != 0)
        QivRaiseInternalError(
            QStringLiteral("AttributeNameAndValues must have an even number of elements/strings."),
            QStringLiteral("QivManualXMLWriter.Attributes"));
    for (qsizetype i = 0; i + 1 < i_attributeNameAndValues.size(); i += 2)
        Attribute(i_attributeNameAndValues.at(i), i_attributeNameAndValues.at(i + 1));
}

void TQivManualXMLWriter::Attribute(const QString& i_name, const QString& i_value)
{
    // An empty value leaves out the whole attribute, name included, so callers can pass optional
    // values without testing them first.
    if (i_value.isEmpty())
        return;
    Write(u' ' + i_name + u'=' +
          (fTransliterateAttributes ? QivXmlEscapeAttributeValue(i_value) : QivXmlQuoteAttributeValue(i_value)));
}

void TQivManualXMLWriter::PCData(const QString& i_PCData)
{
    // A single blank goes out at once and leaves a pending break pending, so it can separate
    // inline elements without using up the break.
    if (i_PCData == QStringLiteral(" ")) {
        Write(i_PCData);
        return;
    }
    // The pending break is written without indentation, since blanks in front of the text would
    // become part of the character data.
    if (fWantsBreak) {
        if (fHasOutputtedAnything)
            Write(CRLF);
        else
            fHasOutputtedAnything = true;
        fWantsBreak = false;
    }
    if (fTransliteratePCDataContent)
        throw Exception(QStringLiteral("Not implemented yet: TransliteratePCDataContent"));
    Write(QivXmlEscapeText(i_PCData));
}

void TQivManualXMLWriter::CDataSection(const QString& i_CDataSectionContent)
{
    PendingBreakStep();
    // "]]>" cannot stand inside a section: it is split over two sections.
    QString content = i_CDataSectionContent;
    // For example, "a]]>b" becomes one section holding "a]]" and a second one holding ">b"; a
    // reader joins them to the original text.
    content.replace(QStringLiteral("]]>"), QStringLiteral("]]]]><![CDATA[>"));
    Write(QStringLiteral("<![CDATA[") + content + QStringLiteral("]]>"));
}

// Readies the writer for a new document: without clearing the flags, the next one could begin with
// a line break. The two transliteration settings are kept.
void TQivManualXMLWriter::LightReset()
{
    TqivWriterWithIndentHandlingImp::LightReset();
    fWantsBreak = false;
    fHasOutputtedAnything = false;
}

QivRef<IQivManualXMLWriter> NewQivManualXMLWriter()
{
    return std::make_shared<TQivManualXMLWriter>();
}
