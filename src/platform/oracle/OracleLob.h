#pragma once
// LOBs as queries and blocks hand them out and take them.
//
// A TLOBLocator is one of four kinds:
//  * a value: a CLOB or a bytea BLOB column read whole with its row;
//  * a temporary LOB, filled on the client and bound as a value (CreateTemporary);
//  * a temporary BLOB on the server (CreateTemporaryBlob), as Oracle keeps one for a session: a
//    large object made in the session's transaction, written and read in pieces as a stored
//    BLOB is and bound as its reference, so that a file of any size passes without being held
//    on the client; FreeTemporary removes it, and a rollback does too;
//  * a BFILE, read from the server file it names: whole when first asked for all of it, or in
//    pieces (Size, Read, ReadInto, OpenStream) without ever being held whole on the client;
//  * a BLOB locator: a reference to a BLOB stored on the server (a column of type
//    qiv_support.blob, see db/05_blob.sql). A fresh TLOBLocator(session, otBLOB) bound to a
//    statement receives the reference the statement assigns ("insert ... returning binkode into
//    :binkode", "select binkode into :bincode"); a locator read from such a column has it too.
//    It is read and written in pieces and holds at most one piece on the client. A write
//    reaches the row as Oracle's does: buffered writes are sent before the session runs anything
//    else (and so before a commit), and a rollback undoes them with the rest of the transaction.
#include "platform/oracle/OracleTypes.h"

#include <QByteArray>
#include <QIODevice>
#include <QPointer>
#include <QString>
#include <memory>

class TOracleSession;

class TLOBLocator {
public:
    TLOBLocator(TOracleSession* session, TOracleType type);
    ~TLOBLocator();
    TLOBLocator(const TLOBLocator&) = delete;
    TLOBLocator& operator=(const TLOBLocator&) = delete;
    // A temporary LOB to fill on the client and bind with SetComplexVariable.
    static std::unique_ptr<TLOBLocator> CreateTemporary(TOracleSession* session, TOracleType type);
    // A new, empty temporary BLOB on the server, in the session's transaction (which it opens).
    static std::unique_ptr<TLOBLocator> CreateTemporaryBlob(TOracleSession* session);
    // The same holding these bytes, positioned after them: made in the round trip that begins
    // their writes, on the descriptor the server made it with.
    static std::unique_ptr<TLOBLocator> CreateTemporaryBlob(TOracleSession* session, const QByteArray& data);
    // Removes a temporary BLOB from the server, with the writes still held for it; nothing for any
    // other LOB, for one freed already or for one that a routine it was given to has kept (it
    // belongs to another owner then). The locator refers to nothing afterwards.
    void FreeTemporary();
    // A routine it was given to has kept the temporary BLOB as its own (the media server's
    // write_to_file): the locator refers to nothing afterwards, and the server is asked nothing.
    void ForgetKeptTemporary();
    bool IsTemporaryBlob() const { return fTemporaryBlob; }

    TOracleType LOBType() const { return fType; }
    TOracleSession* Session() const;
    bool IsNull() const;
    void SetNull();
    qint64 Size();
    QByteArray AsBytes();
    QString AsString();
    // The whole LOB becomes these bytes (a BLOB locator: the stored BLOB is cut and rewritten).
    void SetBytes(const QByteArray& data);
    void SetString(const QString& text);
    // Writes at the position and moves it on.
    void Write(const QByteArray& data);
    qint64 Position() const { return fPosition; }
    void Seek(qint64 position) { fPosition = position; }
    // Reads up to maxSize bytes at the position and moves it on; empty at the end.
    QByteArray Read(qint64 maxSize);
    // The same into dest; the number of bytes read, 0 at the end. A large read of a BFILE goes
    // from the server's answers straight to dest.
    qint64 ReadInto(char* dest, qint64 maxSize);
    // Cuts the LOB to this size.
    void Trim(qint64 newSize);
    // Writes the LOB from the position to its end into the file, a piece at a time.
    void SaveToFile(const QString& fileName);
    // The LOB becomes the file's contents, read a piece at a time.
    void LoadFromFile(const QString& fileName);
    // A read-only stream over the LOB from the position on (a BLOB locator, and a BFILE not read
    // whole yet: read in pieces); its size() is the LOB's.
    std::unique_ptr<QIODevice> OpenStream();

    // BLOB locators: whether this LOB refers to a BLOB on the server, and which.
    bool IsLocator() const { return fKind == Kind::Locator; }
    quint32 LocatorId() const;
    // Takes the reference a statement handed out (0: null). Layer use.
    void SetLocatorId(quint32 id);
    // Sends the buffered writes now.
    void Flush();
    // The size of the pieces a BLOB locator writes and reads ahead (at least 16 KiB).
    static qint64 PieceSize() { return sPieceSize; }
    static void SetPieceSize(qint64 size);

    // BFILE
    QString DirectoryAlias() const { return fDirectory; }
    QString FileName() const { return fFileName; }
    void SetBFile(const QString& directory, const QString& fileName);
    bool FileExists();

private:
    enum class Kind { Value, Temporary, BFile, Locator };
    struct Stored; // the server side of a BLOB locator
    void Load();
    TOracleSession* LiveSession() const;

    QPointer<TOracleSession> fSession;
    TOracleType fType;
    Kind fKind = Kind::Value;
    QByteArray fData;
    bool fNull = true;
    bool fLoaded = true;
    qint64 fPosition = 0;
    QString fDirectory, fFileName;
    std::shared_ptr<Stored> fStored;
    bool fTemporaryBlob = false;
    // A BFILE not read whole: its length once asked (-1 before), and the piece read last.
    qint64 fBFileSize = -1;
    QByteArray fBFilePiece;
    qint64 fBFilePieceAt = 0;
    static qint64 sPieceSize;
};
