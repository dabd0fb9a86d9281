#pragma once
// The plain and the indenting writer. Create them with std::make_shared and keep the interface.
#include "basis/QIV_Writer.h"

class TqivWriter : public TInterfacedObject, public virtual IqivWriter {
public:
    TqivWriter() = default;
    QString GetText() const override { return fStringBuilder; }
    int GetLength() const override { return int(fStringBuilder.size()); }
    void Write(const QString& AText) override { fStringBuilder.append(AText); }
    // Nothing happens when the buffer is empty; missing folders are created; the file
    // starts with the encoding's byte-order mark; an existing file is replaced.
    void SaveToFile(const QString& AFileName, QStringConverter::Encoding AEncoding) override;
    void SaveToFileUTF8(const QString& AFileName) override;
    void Reset() override { LightReset(); }
    void LightReset() override { fStringBuilder.clear(); }

private:
    QString fStringBuilder;
};

class TqivWriterWithIndentHandling : public TqivWriter, public virtual IqivWriterWithIndentHandling {
public:
    TqivWriterWithIndentHandling();
    QString GetIndentAtom() const override { return fIndentAtom; }
    void SetIndentAtom(const QString& AAtom) override;
    void Indent() override;
    void Outdent() override;
    void WriteIndentedLine(const QString& AText) override;
    void WriteIndented(const QString& AText) override;
    void LightReset() override;
    int IndentLevel() const { return fIndentLevel; }
    QString IndentString() const { return fIndentString; }

private:
    int fIndentLevel = 0;
    QString fIndentAtom;
    QString fIndentString;
};

class TqivWriterWithIndentHandlingImp : public TqivWriterWithIndentHandling {
public:
    using TqivWriterWithIndentHandling::TqivWriterWithIndentHandling;
};

QivRef<IqivWriterWithIndentHandling> NewQivWriterWithIndentHandling();
