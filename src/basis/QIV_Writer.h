/*
 * Declares three writer interfaces, each extending the one before, so that code holding the widest
 * can also indent, write raw text and save. Text gathers in the writer and leaves it through
 * GetText or a save call. The inheritance is virtual throughout, which lets an implementation
 * derive from both a simpler writer class and a wider interface and still hold a single
 * IqivWriter.
 */
#pragma once
// Writers that append text to a buffer: a plain writer, one with indentation and a
// hand-driven XML writer whose caller says, tag by tag, where line breaks go.
#include "platform/common/QivInterface.h"
#include <QString>
#include <QStringList>
#include <QStringConverter>

class IqivWriter : public virtual IInterface {
public:
    QIV_INTERFACE("{D53F06A1-655F-11D3-966A-000000000000}")
    virtual QString GetText() const = 0;
    virtual int GetLength() const = 0;
    virtual void Write(const QString& AText) = 0;
    // In TqivWriter saving does not empty the buffer, so a caller that reuses the writer for
    // another file must reset it in between.
    virtual void SaveToFile(const QString& AFileName, QStringConverter::Encoding AEncoding) = 0;
    virtual void SaveToFileUTF8(const QString& AFileName) = 0;
    virtual void Reset() = 0;
    virtual void LightReset() = 0;
};

// Write adds text as it stands, while the two indented calls put the current indentation in front.
// Indent and Outdent add no text themselves; they affect later calls.
class IqivWriterWithIndentHandling : public virtual IqivWriter {
public:
    QIV_INTERFACE("{4712C731-DC15-11D3-9745-0080ADC83DCD}")
    virtual QString GetIndentAtom() const = 0;
    virtual void SetIndentAtom(const QString& AAtom) = 0;
    virtual void Indent() = 0;
    virtual void Outdent() = 0;
    virtual void WriteIndentedLine(const QString& AText) = 0;
    virtual void WriteIndented(const QString& AText) = 0;
};

class IQivManualXMLWriter : public virtual IqivWriterWithIndentHandling {
public:
    QIV_INTERFACE("{0A442583-7D94-11D4-87DF-00500440EA8A}")
    virtual void XMLDecl() = 0;
    virtual void DocType(const QString& i_docTypeName) = 0;
    virtual void PI(const QString& i_name, const QString& i_value) = 0;
    virtual void Comment(const QString& i_commentContent) = 0;
    virtual void StartTag(const QString& i_tagName, const QStringList& i_attributeNameAndValues,
                          bool i_breakBefore, bool i_breakAfter) = 0;
    virtual void StartTag(const QString& i_tagName, bool i_breakBefore, bool i_breakAfter) = 0;
    // Takes no attribute list, unlike the first StartTag; Attribute, Attributes and EndOfStartTag
    // are calls of their own.
    virtual void StartTag_AttributesLater(const QString& i_tagName, bool i_breakBefore, bool i_breakAfter) = 0;
    virtual void EndOfStartTag(bool i_isEmpty) = 0;
    virtual void EmptyStartTag(const QString& i_tagName, const QStringList& i_attributeNameAndValues,
                               bool i_breakBefore, bool i_breakAfter) = 0;
    virtual void EmptyStartTag(const QString& i_tagName, bool i_breakBefore, bool i_breakAfter) = 0;
    virtual void EndTag(const QString& i_tagName, bool i_breakBefore, bool i_breakAfter) = 0;
    virtual void CDataElement(const QString& i_tagName, const QString& i_CData, bool i_outsideBreak,
                              bool i_insideBreak) = 0;
    virtual void Attributes(const QStringList& i_attributeNameAndValues) = 0;
    virtual void Attribute(const QString& i_name, const QString& i_value) = 0;
    virtual void PCData(const QString& i_PCData) = 0;
    virtual void CDataSection(const QString& i_CDataSectionContent) = 0;
};
