/*
 * Keeps one line of text per table, its id followed by object ids, and carries the lines between
 * windows over the system clipboard. The list of lines is the whole state: adding, deleting and
 * reading ids find the table's line with IndexOf and then extend or split it. SaveToClipboard
 * packs the lines with SaveToBlock, and LoadFromClipboard passes the bytes to LoadFromBlock, which
 * filters them before they become the new set.
 */
#include "basis/Qiv_ClipBrd.h"

#include "basis/L1String.h"
#include "platform/common/QivException.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QStringDecoder>
#include <QtEndian>

#include <algorithm>

namespace {

// A whole number as the database keys are: optional minus sign, then digits only.
bool IsWholeNumber(const QString& s)
{
    // toLongLong sets the 64-bit range but also accepts a plus sign and surrounding spaces, so the
    // characters are tested as well: "-12" passes, "+12" and " 12" do not.
    bool ok = false;
    s.toLongLong(&ok);
    if (!ok)
        return false;
    for (int i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (!(c.isDigit() && c.unicode() < 128) && !(i == 0 && c == QLatin1Char('-')))
            return false;
    }
    return true;
}

// A byte-order mark chooses the encoding and is cut off. Without one the bytes are Latin-1, which
// is what SaveToBlock writes.
QString DecodeText(const QByteArray& bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    if (bytes.startsWith("\xFF\xFE")) {
        QStringDecoder d(QStringDecoder::Utf16LE);
        return d(bytes.mid(2));
    }
    if (bytes.startsWith("\xFE\xFF")) {
        QStringDecoder d(QStringDecoder::Utf16BE);
        return d(bytes.mid(2));
    }
    return QString::fromLatin1(bytes);
}

} // namespace

QString TQivTableObjectsClipboardObject::FormatName()
{
    return QStringLiteral("QivTableObjectsClipboardObject");
}

QString TQivTableObjectsClipboardObject::MimeType()
{
    return QStringLiteral("application/x-qiv-tableobjectsclipboardobject");
}

// Compares the whole part before the first "#", so table 1 does not match a line that starts
// "12#".
int TQivTableObjectsClipboardObject::IndexOf(int TableId) const
{
    const QString id = QString::number(TableId);
    for (int i = 0; i < FTableObjectIds.size(); ++i) {
        const QString& line = FTableObjectIds.at(i);
        const int hash = line.indexOf(QLatin1Char('#'));
        if ((hash < 0 ? line : line.left(hash)) == id)
            return i;
    }
    return -1;
}

// Each line ends in "#", so a new id can simply be appended. The id must not contain "#" itself,
// and an id already present is added again.
void TQivTableObjectsClipboardObject::AddObjectId(int TableId, const QString& ObjectId)
{
    int i = IndexOf(TableId);
    if (i < 0) {
        FTableObjectIds.append(QString::number(TableId) + QStringLiteral("#"));
        i = FTableObjectIds.size() - 1;
    }
    FTableObjectIds[i] += ObjectId + QStringLiteral("#");
}

void TQivTableObjectsClipboardObject::AddObjectIds(int TableId, const QStringList& ObjectIds)
{
    for (const QString& id : ObjectIds)
        AddObjectId(TableId, id);
}

// Rebuilds the whole line and not just the one id: repeated ids are merged without regard to case
// and the rest are sorted as text, "10" before "9". The line stays when its last id goes, so
// TableCount and the indexes do not change.
void TQivTableObjectsClipboardObject::DeleteObjectId(int TableId, const QString& ObjectId)
{
    const int i = IndexOf(TableId);
    if (i < 0)
        return;
    QStringList pieces;
    L1SplitString(pieces, FTableObjectIds.at(i), QLatin1Char('#'));
    const QString tableId = pieces.isEmpty() ? QString::number(TableId) : pieces.takeFirst();
    QStringList ids;
    for (const QString& p : pieces)
        if (!ids.contains(p, Qt::CaseInsensitive))
            ids.append(p);
    std::sort(ids.begin(), ids.end(),
              [](const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseInsensitive) < 0; });
    ids.removeAll(ObjectId);
    QString line = tableId + QStringLiteral("#");
    for (const QString& id : ids)
        line += id + QStringLiteral("#");
    FTableObjectIds[i] = line;
}

void TQivTableObjectsClipboardObject::GetObjectIds(int TableId, QStringList& ObjectIds) const
{
    ObjectIds.clear();
    const int i = IndexOf(TableId);
    if (i < 0)
        return;
    L1SplitString(ObjectIds, FTableObjectIds.at(i), QLatin1Char('#'));
    // The first piece is the table id, not an object id.
    if (!ObjectIds.isEmpty())
        ObjectIds.removeFirst();
}

// Index must be within TableCount. The answer is -1 for a line that splits into nothing, while a
// table id that is not a number throws.
int TQivTableObjectsClipboardObject::GetTableId(int Index) const
{
    const QString& line = FTableObjectIds.at(Index); // asserts the index
    QStringList pieces;
    L1SplitString(pieces, line, QLatin1Char('#'));
    if (pieces.isEmpty())
        return -1;
    bool ok = false;
    const int id = pieces.first().trimmed().toInt(&ok);
    if (!ok)
        throw Exception(QStringLiteral("'%1' is not a valid integer value").arg(pieces.first()));
    return id;
}

QByteArray TQivTableObjectsClipboardObject::SaveToBlock() const
{
    QByteArray text;
    for (const QString& line : FTableObjectIds)
        text += line.toLatin1() + "\r\n";
    QByteArray block(4, '\0');
    // The total counts its own four bytes: the line "12#1001#" with CR LF is 10 bytes, so 14 is
    // stored. An empty set gives a block of four bytes, which LoadFromBlock reads back as an empty
    // set.
    qToLittleEndian<qint32>(qint32(4 + text.size()), block.data());
    return block + text;
}

void TQivTableObjectsClipboardObject::LoadFromBlock(const QByteArray& ABlock)
{
    FTableObjectIds.clear();
    if (ABlock.size() <= 4)
        return;
    qint32 total = qFromLittleEndian<qint32>(ABlock.constData());
    // A recorded total that does not fit the block is not trusted beyond the block's end.
    if (total < 4)
        return;
    if (total > ABlock.size())
        total = qint32(ABlock.size());
    // Bytes beyond the total are ignored: with a total of 14 in a block of 20 bytes, 10 are read
    // as text and the last 6 dropped.
    const QString text = DecodeText(ABlock.mid(4, total - 4));
    QString normalised = text;
    // CR LF must be replaced before the single CR, or each line end would become two.
    normalised.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = normalised.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    // Only whole numbers are taken from the clipboard, since callers put the ids into SQL:
    // a line whose table id is not one (or does not fit a table id) is dropped, and so is every
    // object id that is not one.
    for (const QString& line : lines) {
        QStringList pieces;
        L1SplitString(pieces, line, QLatin1Char('#'));
        bool tableIdFits = false;
        if (!pieces.isEmpty())
            pieces.first().toInt(&tableIdFits);
        // The first test also covers a line without pieces, so first() is not called on an empty
        // list. The second refuses forms that toInt accepts, such as "+12".
        if (!tableIdFits || !IsWholeNumber(pieces.first()))
            continue;
        // The line is put together anew from the accepted ids: "12#1001#abc#" becomes "12#1001#".
        // A table with no accepted ids is kept as "12#".
        QString clean = pieces.first() + QStringLiteral("#");
        for (int i = 1; i < pieces.size(); ++i)
            if (IsWholeNumber(pieces.at(i)))
                clean += pieces.at(i) + QStringLiteral("#");
        FTableObjectIds.append(clean);
    }
}

void TQivTableObjectsClipboardObject::SaveToClipboard() const
{
    // The clipboard takes ownership in setMimeData, so the object must not be deleted here.
    auto* mime = new QMimeData;
    mime->setData(MimeType(), SaveToBlock());
    QGuiApplication::clipboard()->setMimeData(mime); // replaces whatever the clipboard held
}

void TQivTableObjectsClipboardObject::LoadFromClipboard()
{
    // Emptied first, so a clipboard without this format leaves an empty set and not the old one.
    FTableObjectIds.clear();
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    if (!mime || !mime->hasFormat(MimeType()))
        return;
    LoadFromBlock(mime->data(MimeType()));
}

// Looks only at the format, not at the content, so a load after a true answer can still give an
// empty set.
bool TQivTableObjectsClipboardObject::OnClipboard()
{
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    return mime && mime->hasFormat(MimeType());
}
