#pragma once
// Wrapper of the server package QIV_FELLES.MEDIA_SERVER: destination paths of new files,
// registration of uploaded images and documents on media cards and collection objects, new cards,
// raw files, and the media groups of objects. The database writes the files; the client never
// names a place on the media server's disks itself.
//
// A holder creates it without owner, gives it a session through
// IQivDBServices::AssignConnectionTo and calls it; every call runs at once in the session's
// transaction and nothing here commits or rolls back. Arguments and results are variants (ids as
// numbers, texts as strings); null stays null. Out arguments are cleared on entry and receive the
// values the server gave back.
#include "media/QIV_OraclePackage_MediaCall.h"
#include "platform/oracle/OracleQuery.h"

#include <QObject>
#include <QVariant>

class TMediaServer : public TOracleQuery {
    Q_OBJECT
public:
    explicit TMediaServer(QObject* owner = nullptr) : TOracleQuery(owner) {}

    // The routines, by the name of the method that calls each.
    static const TQivPackageRoutines& Routines();

    // The server's full file name for a new file of the table (FormatId 1, or null for the
    // archive's page images).
    QVariant GetDestPath(const QVariant& FormatId, const QVariant& TabellId);
    // Registers the file written at VTmpLocation as a new media file of an existing card.
    QVariant LoadImageTilMediakort(const QVariant& VTmpLocation, const QVariant& VMediakortTabellId,
                                   const QVariant& VMediakortId, const QVariant& VRelasjonId,
                                   const QVariant& VProsessString, const QVariant& VOrigFilename, QVariant& VMediafilId);
    // Makes a media card of the table from the initial-value XML and registers the file on it.
    QVariant LoadImageTilNyttMediakort(const QVariant& VTmpLocation, const QVariant& VMediakortTabellId,
                                       const QVariant& VInitMediakort, const QVariant& VRelasjonId,
                                       const QVariant& VProsessString, const QVariant& VOrigFilename,
                                       QVariant& VMediakortId, QVariant& VMediafilId);
    // Makes a media card, registers the file on it and relates the card to the collection object.
    QVariant LoadImageTilSamlingsobjekt(const QVariant& VTmpLocation, const QVariant& VMediakortTabellId,
                                        const QVariant& VSamlingsobjektTabellId, const QVariant& VSamlingsobjektId,
                                        const QVariant& VInitMediakort, const QVariant& VRelasjonMediakortId,
                                        const QVariant& VRelasjonSamlingsobjektId, const QVariant& VProsessString,
                                        const QVariant& VOrigFilename, QVariant& VMediakortId, QVariant& VMediafilId);
    // The same three for documents.
    QVariant LoadDokTilMediakort(const QVariant& VTmpLocation, const QVariant& VMediakortTabellId,
                                 const QVariant& VMediakortId, const QVariant& VRelasjonId,
                                 const QVariant& VProsessString, const QVariant& VOrigFilename, QVariant& VMediafilId);
    QVariant LoadDokTilNyttMediakort(const QVariant& VTmpLocation, const QVariant& VMediakortTabellId,
                                     const QVariant& VInitMediakort, const QVariant& VRelasjonId,
                                     const QVariant& VProsessString, const QVariant& VOrigFilename,
                                     QVariant& VMediakortId, QVariant& VMediafilId);
    QVariant LoadDokTilSamlingsobjekt(const QVariant& VTmpLocation, const QVariant& VMediakortTabellId,
                                      const QVariant& VSamlingsobjektTabellId, const QVariant& VSamlingsobjektId,
                                      const QVariant& VInitMediakort, const QVariant& VRelasjonMediakortId,
                                      const QVariant& VRelasjonSamlingsobjektId, const QVariant& VProsessString,
                                      const QVariant& VOrigFilename, QVariant& VMediakortId, QVariant& VMediafilId);
    // A new row (card) of the table, filled from the initial-value XML; answers its id.
    QVariant OpprettNyttKort(const QVariant& VTabellId, const QVariant& VInitKort, const QVariant& VOrigFilename);
    // The name the file had on the client (without folder), stored on the media file.
    void SettOpprinneligFilnavn(const QVariant& IMediafilId, const QVariant& IOpprinneligFilnavn);
    // Writes the BLOB as the server's file of that full name (a name GetDestPath handed out).
    void WriteToFile(TLOBLocator* Object, const QVariant& Filename);
    // The JPEG already written at IFullpath as the stamp picture of the picture the caller has
    // just registered (and of its media group, when that has none).
    void SettFrimerkebilde(const QVariant& IMediafilId, const QVariant& IFullpath);
    // Registers the file already written at Fullpath as a source file of a media object, or of a
    // media group; answers the new media file's id.
    QVariant SetFileAsMediasrc(const QVariant& Fullpath, const QVariant& MediaobjektId, const QVariant& VFormatId,
                               const QVariant& VTabellId);
    QVariant SetFileAsMediasrcMg(const QVariant& Fullpath, const QVariant& VMediagruppeId, const QVariant& VFormatId,
                                 const QVariant& VTabellId);
    // True when the media card table holds documents (a boolean; null stays null).
    QVariant MediakortErDokumentkort(const QVariant& IMediakortTabellId);
    // Links the media group to the object (table, row) with the relation.
    void AddMediagruppeTilEobjekt(const QVariant& VTabellId, const QVariant& VRadId,
                                  const QVariant& VMediagruppeEnhetsId, const QVariant& VRelasjon);
    // Removes the link of the media group to the object.
    void FjernMediagruppeFraEobjekt(const QVariant& VMediagruppeEnhetsId, const QVariant& VTabellId,
                                    const QVariant& RadId);
    // Deletes the media group.
    void SlettMediagruppe(const QVariant& VMediagruppeEnhetsId, const QVariant& VTabellId, const QVariant& RadId);
    // Makes the media group the object's default picture.
    void SetDefMediagruppeEobjekt(const QVariant& VMediagruppeEnhetsId, const QVariant& VTabellId,
                                  const QVariant& RadId);

private:
    // The calls of the LOAD_* routines for images and documents alike, by the method's name.
    QVariant TilMediakort(const char* AMethod, const QVariant& VTmpLocation, const QVariant& VMediakortTabellId,
                          const QVariant& VMediakortId, const QVariant& VRelasjonId, const QVariant& VProsessString,
                          const QVariant& VOrigFilename, QVariant& VMediafilId);
    QVariant TilNyttMediakort(const char* AMethod, const QVariant& VTmpLocation, const QVariant& VMediakortTabellId,
                              const QVariant& VInitMediakort, const QVariant& VRelasjonId,
                              const QVariant& VProsessString, const QVariant& VOrigFilename, QVariant& VMediakortId,
                              QVariant& VMediafilId);
    QVariant TilSamlingsobjekt(const char* AMethod, const QVariant& VTmpLocation, const QVariant& VMediakortTabellId,
                               const QVariant& VSamlingsobjektTabellId, const QVariant& VSamlingsobjektId,
                               const QVariant& VInitMediakort, const QVariant& VRelasjonMediakortId,
                               const QVariant& VRelasjonSamlingsobjektId, const QVariant& VProsessString,
                               const QVariant& VOrigFilename, QVariant& VMediakortId, QVariant& VMediafilId);
};
