#pragma once
// The hand-driven XML writer. Line breaks are written by break steps that run before a tag:
// a document never starts with a break, a break asked for after one element is written before
// the next, and an end tag on a new line stands at the level of its start tag.
// Character data and attribute values are escaped so that the text reads back as written.
#include "basis/QIV_Writer_Imp.h"

class TQivManualXMLWriter : public TqivWriterWithIndentHandlingImp, public virtual IQivManualXMLWriter {
public:
    TQivManualXMLWriter() = default;

    void XMLDecl() override;
    void DocType(const QString& i_docTypeName) override;
    void PI(const QString& i_name, const QString& i_value) override;
    void Comment(const QString& i_commentContent) override;
    void StartTag(const QString& i_tagName, const QStringList& i_attributeNameAndValues, bool i_breakBefore,
                  bool i_breakAfter) override;
    void StartTag(const QString& i_tagName, bool i_breakBefore, bool i_breakAfter) override;
    void StartTag_AttributesLater(const QString& i_tagName, bool i_breakBefore, bool i_breakAfter) override;
    void EndOfStartTag(bool i_isEmpty) override;
    void EmptyStartTag(const QString& i_tagName, const QStringList& i_attributeNameAndValues, bool i_breakBefore,
                       bool i_breakAfter) override;
    void EmptyStartTag(const QString& i_tagName, bool i_breakBefore, bool i_breakAfter) override;
    void EndTag(const QString& i_tagName, bool i_breakBefore, bool i_breakAfter) override;
    virtual void CDataElement(const QString& i_tagName, const QString& i_CData, bool i_outsideBreak,
                              bool i_insideBreak) override;
    void Attributes(const QStringList& i_attributeNameAndValues) override;
    void Attribute(const QString& i_name, const QString& i_value) override;
    void PCData(const QString& i_PCData) override;
    virtual void CDataSection(const QString& i_CDataSectionContent) override;
    void LightReset() override;

    bool TransliterateAttributes() const { return fTransliterateAttributes; }
    void SetTransliterateAttributes(bool AValue) { fTransliterateAttributes = AValue; }
    bool TransliteratePCDataContent() const { return fTransliteratePCDataContent; }
    void SetTransliteratePCDataContent(bool AValue) { fTransliteratePCDataContent = AValue; }

private:
    void TagBreakStep(bool i_breakBefore, bool i_breakAfter);
    void PendingBreakStep();
    void WriteBreak();
    QString QuotedValue(const QString& AValue) const;

    bool fTransliterateAttributes = false;
    bool fTransliteratePCDataContent = false;
    bool fHasOutputtedAnything = false;
    bool fWantsBreak = false;
};

QivRef<IQivManualXMLWriter> NewQivManualXMLWriter();

// Attribute values between quotes. Quote: double quotes, or single quotes when the value holds
// a double quote and no single quote; "&", "<", ">" and the enclosing quote are escaped, as are
// tab, CR and LF (which a reader would otherwise fold into blanks).
QString QivXmlQuoteAttributeValue(const QString& AValue);
// Always between double quotes, with the same escapes.
QString QivXmlEscapeAttributeValue(const QString& AValue);
// Character data with "&", "<", ">" and CR escaped.
QString QivXmlEscapeText(const QString& AText);
