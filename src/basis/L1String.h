#pragma once
// Texts, text files and file names. Positions are 1-based; where a routine folds
// case, only the letters a to z are folded unless it says otherwise.
#include <QString>
#include <QStringList>
#include <QStringConverter>
#include <bitset>

// A set of 8-bit character codes; a character above 255 is never a member.
class TL1CharSet {
public:
    TL1CharSet() = default;
    TL1CharSet(const char* chars) { Add(QLatin1String(chars)); }
    TL1CharSet(QLatin1String chars) { Add(chars); }
    TL1CharSet(std::initializer_list<char16_t> chars)
    {
        for (char16_t c : chars)
            Include(QChar(c));
    }
    void Include(QChar c)
    {
        if (c.unicode() < 256)
            fBits.set(c.unicode());
    }
    bool Contains(QChar c) const { return c.unicode() < 256 && fBits.test(c.unicode()); }

private:
    void Add(QLatin1String chars)
    {
        for (QChar c : chars)
            Include(c);
    }
    std::bitset<256> fBits;
};

// Texts
// An SQL string literal of the text: in single quotes, a quote inside doubled. The one way the
// program writes a value into a statement whose text is fixed; anything else is bound.
QString QivQuotedSQLString(const QString& i_value);
QString L1RemoveWhitespace(const QString& text);
bool L1EndsWithText(const QString& text, const QString& ending);
QString L1LeadingDigits(const QString& text);
int L1SplitString(QStringList& list, const QString& text, QChar separator);
bool L1SplitAtFirst(const QString& text, const TL1CharSet& chars, QString& head, QString& tail);
bool L1ContainsAnyChar(const QString& text, const TL1CharSet& chars);
QString L1ReplaceChars(const QString& text, const TL1CharSet& chars, const QString& replacement);
QChar L1LastChar(const QString& text);
QString L1ReplaceAllText(const QString& text, const QString& oldText, const QString& newText);
bool L1StrToBool(const QString& text);
bool L1TryStrToBool(const QString& text, bool& valid);
bool L1SameText(const QString& a, const QString& b);
bool L1IsFloat(const QString& text);
QString L1CapitalizeWords(const QString& text);
QString L1CopyFrom(const QString& text, int position);
QString L1TextBefore(const QString& text, const QString& sub);
QString L1TextBeforeText(const QString& text, const QString& sub);
QString L1TextAfterText(const QString& text, const QString& sub);
QString L1RightStr(const QString& text, int n);
QString L1LeftStr(const QString& text, int n);
// The text with only the letters a to z in upper case.
QString L1UpperAZ(const QString& text);

// Text files and file names
QString L1LoadTextFile(const QString& fileName, QStringConverter::Encoding encoding);
QString L1LoadTextFileUTF8(const QString& fileName);
void L1SaveTextFile(const QString& text, QStringConverter::Encoding encoding, const QString& fileName);
void L1SaveTextFileUTF8(const QString& text, const QString& fileName);
// Writes bytes as the whole file; an existing file is replaced only once the new one is complete.
void L1SaveBytesToFile(const QByteArray& bytes, const QString& fileName);
QString L1JoinPath(const QString& base, const QString& relative);
QString L1RemoveFileExt(const QString& fileName);
QString L1ExtractFileName(const QString& path);
QString L1ExtractFileNameWithoutExt(const QString& path);
QString L1IncludeTrailingBackslash(const QString& text);
