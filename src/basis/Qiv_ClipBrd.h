#pragma once
// A set of table objects (table id and object ids, no object data) on the clipboard, in the
// program's own format "QivTableObjectsClipboardObject", so that it passes between windows
// and between running instances of the program.
//
// The block: a little-endian 32-bit total (4 + length of the text), then one line per table,
// "12#1001#1002#", each ended with CR LF.
#include <QByteArray>
#include <QString>
#include <QStringList>

class TQivTableObjectsClipboardObject {
public:
    TQivTableObjectsClipboardObject() = default;

    // The clipboard format's name and the MIME type it travels under.
    static QString FormatName();
    static QString MimeType();

    void AddObjectId(int TableId, const QString& ObjectId);
    void AddObjectIds(int TableId, const QStringList& ObjectIds);
    void DeleteObjectId(int TableId, const QString& ObjectId);
    void GetObjectIds(int TableId, QStringList& ObjectIds) const;
    int IndexOf(int TableId) const;
    int TableCount() const { return FTableObjectIds.size(); }
    int GetTableId(int Index) const;
    int TableIds(int Index) const { return GetTableId(Index); }
    // The lines, for inspection.
    const QStringList& Lines() const { return FTableObjectIds; }

    // The block as it goes to the clipboard, and reading one back (the set is emptied first).
    QByteArray SaveToBlock() const;
    void LoadFromBlock(const QByteArray& ABlock);

    void SaveToClipboard() const;
    void LoadFromClipboard();
    static bool OnClipboard();

private:
    QStringList FTableObjectIds;
};
