/*
 * Searches, cuts, compares and converts texts, reads and writes whole text files, and takes file
 * paths apart or joins them. The routines keep no state and hand back new texts or fill the
 * caller's variables. Case-blind comparison mostly goes through L1UpperAZ, and the path routines
 * build on FileNameStart. File failures and texts that are no Boolean are raised as Exception,
 * while the searching routines answer a miss with a plain value.
 */
#include "basis/L1String.h"
#include "platform/common/QivException.h"
#include <QFile>
#include <QSaveFile>
#include <QFileInfo>
#include <QLocale>
#include <QStringDecoder>
#include <QStringEncoder>

namespace {

// Only a to z change, one character for one, so a position found in folded text also fits the
// original; IndexOfAZ and its callers rely on this.
QChar UpAZ(QChar c)
{
    return (c >= u'a' && c <= u'z') ? QChar(c.unicode() - 32) : c;
}

// Index of the first occurrence of sub in text with a to z folded, or -1.
qsizetype IndexOfAZ(const QString& text, const QString& sub)
{
    return L1UpperAZ(text).indexOf(L1UpperAZ(sub));
}

bool IsPathDelimiter(const QString& path, qsizetype i)
{
    const QChar c = path.at(i);
    // A colon counts only as the second character, after a drive letter as in "C:x.txt".
    return c == u'/' || c == u'\\' || (c == u':' && i == 1);
}

// Position of the character after the last path delimiter.
qsizetype FileNameStart(const QString& path)
{
    for (qsizetype i = path.size() - 1; i >= 0; --i)
        if (IsPathDelimiter(path, i))
            return i + 1;
    return 0;
}

// Position of the extension's point, or -1 when the file-name part has none.
qsizetype ExtensionStart(const QString& path)
{
    const qsizetype nameStart = FileNameStart(path);
    const qsizetype dot = path.lastIndexOf(u'.');
    // A point before the file name belongs to a folder: in "a.b/c" the point is at 1 and the name
    // starts at 4, so there is no extension.
    return dot >= nameStart ? dot : -1;
}

} // namespace

QString L1UpperAZ(const QString& text)
{
    QString result = text;
    for (QChar& c : result)
        c = UpAZ(c);
    return result;
}

QString L1RemoveWhitespace(const QString& text)
{
    QString result;
    result.reserve(text.size());
    for (QChar c : text)
        if (c != u'\t' && c != u'\n' && c != u'\r' && c != u' ')
            result.append(c);
    return result;
}

bool L1EndsWithText(const QString& text, const QString& ending)
{
    if (ending.isEmpty())
        return true;
    if (ending.size() > text.size())
        return false;
    return L1UpperAZ(text.right(ending.size())) == L1UpperAZ(ending);
}

QString L1LeadingDigits(const QString& text)
{
    qsizetype start = 0;
    // Skips blanks and control characters. A sign is not skipped, so " 12ab" gives "12" but "-5"
    // gives an empty text.
    while (start < text.size() && text.at(start).unicode() <= u' ')
        ++start;
    qsizetype end = start;
    while (end < text.size() && text.at(end) >= u'0' && text.at(end) <= u'9')
        ++end;
    return text.mid(start, end - start);
}

int L1SplitString(QStringList& list, const QString& text, QChar separator)
{
    list.clear();
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == separator) {
            list.append(text.mid(start, i - start));
            start = i + 1;
        }
    }
    const QString tail = text.mid(start);
    // Only the last part is dropped when blank: "a;;b;" split at ";" gives "a", an empty text and
    // "b".
    if (!tail.trimmed().isEmpty())
        list.append(tail);
    return int(list.size());
}

bool L1SplitAtFirst(const QString& text, const TL1CharSet& chars, QString& head, QString& tail)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (chars.Contains(text.at(i))) {
            // head is written before tail is cut from text, so tail may be the same variable as
            // text but head may not.
            head = text.left(i);
            tail = text.mid(i + 1);
            return true;
        }
    }
    head = text;
    tail.clear();
    return false;
}

bool L1ContainsAnyChar(const QString& text, const TL1CharSet& chars)
{
    for (QChar c : text)
        if (chars.Contains(c))
            return true;
    return false;
}

QString L1ReplaceChars(const QString& text, const TL1CharSet& chars, const QString& replacement)
{
    QString result;
    result.reserve(text.size());
    for (QChar c : text) {
        if (chars.Contains(c))
            result.append(replacement);
        else
            result.append(c);
    }
    return result;
}

QChar L1LastChar(const QString& text)
{
    // back() needs at least one character, so an empty text answers the null character.
    return text.isEmpty() ? QChar(0) : text.back();
}

QString L1ReplaceAllText(const QString& text, const QString& oldText, const QString& newText)
{
    // Qt finds an empty search text at every position, which would put newText between all the
    // characters.
    if (oldText.isEmpty())
        return text;
    QString result = text;
    // Qt's folding goes beyond a to z, so "Å" also matches "å" here, unlike in L1SameText.
    return result.replace(oldText, newText, Qt::CaseInsensitive);
}

bool L1TryStrToBool(const QString& text, bool& valid)
{
    const QString up = L1UpperAZ(text);
    valid = true;
    if (up == u"YES" || up == u"TRUE" || up == u"1")
        return true;
    if (up == u"NO" || up == u"FALSE" || up == u"0")
        return false;
    // Unknown text answers false as well, so the caller must look at valid. Blanks are not
    // trimmed: " yes" is unknown.
    valid = false;
    return false;
}

bool L1StrToBool(const QString& text)
{
    bool valid = false;
    const bool result = L1TryStrToBool(text, valid);
    if (!valid)
        throw Exception(QStringLiteral("Couldn't cast ") + text + QStringLiteral(" to boolean."));
    return result;
}

bool L1SameText(const QString& a, const QString& b)
{
    return a.size() == b.size() && L1UpperAZ(a) == L1UpperAZ(b);
}

bool L1IsFloat(const QString& text)
{
    // The program's number format: the default locale, without group separators.
    QLocale locale;
    locale.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    locale.toDouble(text.trimmed(), &ok);
    return ok;
}

QString L1CapitalizeWords(const QString& text)
{
    QString result = text;
    for (qsizetype i = 0; i < result.size(); ++i) {
        // Only a space starts a new word: "north-east WIND" becomes "North-east Wind".
        if (i == 0 || result.at(i - 1) == u' ')
            result[i] = result.at(i).toUpper();
        else
            result[i] = result.at(i).toLower();
    }
    return result;
}

QString L1CopyFrom(const QString& text, int position)
{
    // Position 3 of "abcdef" is index 2 and gives "cdef"; positions below 1 count as 1.
    return text.mid(qMax(position, 1) - 1);
}

QString L1TextBefore(const QString& text, const QString& sub)
{
    const qsizetype i = text.indexOf(sub);
    return i < 0 ? text : text.left(i);
}

QString L1TextBeforeText(const QString& text, const QString& sub)
{
    const qsizetype i = IndexOfAZ(text, sub);
    return i < 0 ? text : text.left(i);
}

QString L1TextAfterText(const QString& text, const QString& sub)
{
    const qsizetype i = IndexOfAZ(text, sub);
    // A miss gives an empty text here, while L1TextBefore and L1TextBeforeText return the whole
    // text.
    return i < 0 ? QString() : text.mid(i + sub.size());
}

QString L1RightStr(const QString& text, int n)
{
    // Qt returns the whole text for a negative count, so that case is caught first.
    return n <= 0 ? QString() : text.right(n);
}

QString L1LeftStr(const QString& text, int n)
{
    return n <= 0 ? QString() : text.left(n);
}

QString L1LoadTextFile(const QString& fileName, QStringConverter::Encoding encoding)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Kan ikke åpne filen \"%1\": %2").arg(fileName, file.errorString()));
    const QByteArray bytes = file.readAll();
    // readAll returns what it got even when reading failed, so the error state must be asked for
    // separately.
    if (file.error() != QFileDevice::NoError)
        throw Exception(QStringLiteral("Kan ikke lese filen \"%1\": %2").arg(fileName, file.errorString()));
    QStringDecoder decoder(encoding); // a leading byte-order mark is skipped
    return decoder.decode(bytes);
}

QString L1LoadTextFileUTF8(const QString& fileName)
{
    return L1LoadTextFile(fileName, QStringConverter::Utf8);
}

void L1SaveBytesToFile(const QByteArray& bytes, const QString& fileName)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw Exception(QStringLiteral("Kan ikke opprette filen \"%1\": %2").arg(fileName, file.errorString()));
    // Written data may still be buffered, so commit can fail even when write succeeded. Until
    // commit succeeds the old file stays, and a throw discards the new one.
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw Exception(QStringLiteral("Kan ikke skrive filen \"%1\": %2").arg(fileName, file.errorString()));
}

void L1SaveTextFile(const QString& text, QStringConverter::Encoding encoding, const QString& fileName)
{
    // The byte-order mark written for a Unicode encoding is skipped again by the decoder in
    // L1LoadTextFile.
    QStringEncoder encoder(encoding, QStringConverter::Flag::WriteBom);
    const QByteArray bytes = encoder.encode(text);
    L1SaveBytesToFile(bytes, fileName);
}

void L1SaveTextFileUTF8(const QString& text, const QString& fileName)
{
    L1SaveTextFile(text, QStringConverter::Utf8, fileName);
}

QString L1JoinPath(const QString& base, const QString& relative)
{
    if (relative.isEmpty())
        return base;
    if (base.isEmpty())
        return relative;
    QString rel = relative;
    // One leading separator is dropped, so that "a/" and "/b" give "a/b" without a doubled
    // separator.
    if (rel.startsWith(u'/') || rel.startsWith(u'\\'))
        rel.remove(0, 1);
    if (base.endsWith(u'/') || base.endsWith(u'\\'))
        return base + rel;
    if (base.endsWith(u':'))
        return base + u'\\' + rel;
    if (base.contains(u'\\'))
        return base + u'\\' + rel;
    if (base.contains(u'/'))
        return base + u'/' + rel;
    // A base without any separator is taken as a drive letter: "C" and "x" give "C:\x".
    return base + QStringLiteral(":\\") + rel;
}

QString L1RemoveFileExt(const QString& fileName)
{
    const qsizetype dot = ExtensionStart(fileName);
    return dot < 0 ? fileName : fileName.left(dot);
}

QString L1ExtractFileName(const QString& path)
{
    return path.mid(FileNameStart(path));
}

QString L1ExtractFileNameWithoutExt(const QString& path)
{
    return L1RemoveFileExt(L1ExtractFileName(path));
}

QString L1IncludeTrailingBackslash(const QString& text)
{
    // Folders of this platform are separated by "/"; a text ending in either separator is kept.
    if (text.endsWith(u'/') || text.endsWith(u'\\'))
        return text;
    return text + u'/';
}

QString QivQuotedSQLString(const QString& i_value)
{
    QString v = i_value;
    // Inner quotes are doubled before the outer ones are added, since those must stay single: it's
    // becomes 'it''s'.
    v.replace(u'\'', QStringLiteral("''"));
    return u'\'' + v + u'\'';
}
