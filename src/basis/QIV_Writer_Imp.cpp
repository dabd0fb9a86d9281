/*
 * Saves gathered text to a file and maintains the indentation put in front of it. The level and
 * the ready-made indentation string must change together: the string is the atom repeated once per
 * level, so writing a line is a plain concatenation.
 */
#include "basis/QIV_Writer_Imp.h"
#include "basis/L1String.h"
#include "platform/common/QivException.h"
#include <QDir>
#include <QFileInfo>
#include <QStringEncoder>

void TqivWriter::SaveToFile(const QString& AFileName, QStringConverter::Encoding AEncoding)
{
    // Returns before the folder is made, so an empty buffer leaves the disk as it was, an existing
    // file included.
    if (fStringBuilder.isEmpty())
        return;
    const QString folder = QFileInfo(AFileName).absolutePath();
    if (!QDir().mkpath(folder))
        throw Exception(QStringLiteral("Kan ikke opprette mappen \"%1\".").arg(folder));
    L1SaveTextFile(fStringBuilder, AEncoding, AFileName);
}

void TqivWriter::SaveToFileUTF8(const QString& AFileName)
{
    SaveToFile(AFileName, QStringConverter::Utf8);
}

TqivWriterWithIndentHandling::TqivWriterWithIndentHandling() : fIndentAtom(QStringLiteral("   ")) {}

// Rebuilds the string for the current level: at level 2, a change to a tab gives two tabs at once.
void TqivWriterWithIndentHandling::SetIndentAtom(const QString& AAtom)
{
    fIndentAtom = AAtom;
    fIndentString = fIndentAtom.repeated(fIndentLevel);
}

void TqivWriterWithIndentHandling::Indent()
{
    ++fIndentLevel;
    fIndentString += fIndentAtom;
}

// An Outdent too many is absorbed at level 0, so the next Indent gives one atom again.
void TqivWriterWithIndentHandling::Outdent()
{
    --fIndentLevel;
    if (fIndentLevel >= 0) {
        fIndentString.chop(fIndentAtom.size());
    } else {
        fIndentLevel = 0;
        fIndentString.clear();
    }
}

void TqivWriterWithIndentHandling::WriteIndentedLine(const QString& AText)
{
    Write(fIndentString + AText + QStringLiteral("\r\n"));
}

void TqivWriterWithIndentHandling::WriteIndented(const QString& AText)
{
    Write(fIndentString + AText);
}

// Reset also ends up here, through the virtual call; the atom is kept.
void TqivWriterWithIndentHandling::LightReset()
{
    TqivWriter::LightReset();
    fIndentLevel = 0;
    fIndentString.clear();
}

QivRef<IqivWriterWithIndentHandling> NewQivWriterWithIndentHandling()
{
    return std::make_shared<TqivWriterWithIndentHandlingImp>();
}
