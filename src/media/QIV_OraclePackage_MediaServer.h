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

// The LOAD_* routines, which register a file the database has written on the media server, for
// images and documents alike: on an existing card (TIL_MEDIAKORT), on a new card made from the
// initial-value XML (TIL_NYTT_MEDIAKORT), or on a new card related to a collection object
// (TIL_SAMLINGSOBJEKT). One line each: the method, the server's routine, the shape of its
// parameters; the methods are declared and defined from it, with their routines.
#define QIV_MEDIA_SERVER_LOADS(X)                                                                    \
    X(LoadImageTilMediakort, LOAD_IMAGE_TIL_MEDIAKORT, TIL_MEDIAKORT)                                \
    X(LoadImageTilNyttMediakort, LOAD_IMAGE_TIL_NYTT_MEDIAKORT, TIL_NYTT_MEDIAKORT)                  \
    X(LoadImageTilSamlingsobjekt, LOAD_IMAGE_TIL_SAMLINGSOBJEKT, TIL_SAMLINGSOBJEKT)                 \
    X(LoadDokTilMediakort, LOAD_DOK_TIL_MEDIAKORT, TIL_MEDIAKORT)                                    \
    X(LoadDokTilNyttMediakort, LOAD_DOK_TIL_NYTT_MEDIAKORT, TIL_NYTT_MEDIAKORT)                      \
    X(LoadDokTilSamlingsobjekt, LOAD_DOK_TIL_SAMLINGSOBJEKT, TIL_SAMLINGSOBJEKT)

// The parameters of each shape, in the routine's order; the last one or two are out parameters
// (the new media file's id, and the new card's).
#define QIV_MEDIA_LOAD_PARAMS_TIL_MEDIAKORT                                                          \
    (const QVariant& VTmpLocation, const QVariant& VMediakortTabellId, const QVariant& VMediakortId, \
     const QVariant& VRelasjonId, const QVariant& VProsessString, const QVariant& VOrigFilename,    \
     QVariant& VMediafilId)
#define QIV_MEDIA_LOAD_PARAMS_TIL_NYTT_MEDIAKORT                                                     \
    (const QVariant& VTmpLocation, const QVariant& VMediakortTabellId, const QVariant& VInitMediakort, \
     const QVariant& VRelasjonId, const QVariant& VProsessString, const QVariant& VOrigFilename,    \
     QVariant& VMediakortId, QVariant& VMediafilId)
#define QIV_MEDIA_LOAD_PARAMS_TIL_SAMLINGSOBJEKT                                                     \
    (const QVariant& VTmpLocation, const QVariant& VMediakortTabellId,                              \
     const QVariant& VSamlingsobjektTabellId, const QVariant& VSamlingsobjektId,                    \
     const QVariant& VInitMediakort, const QVariant& VRelasjonMediakortId,                          \
     const QVariant& VRelasjonSamlingsobjektId, const QVariant& VProsessString,                     \
     const QVariant& VOrigFilename, QVariant& VMediakortId, QVariant& VMediafilId)

class TMediaServer : public TOracleQuery {
    Q_OBJECT
public:
    explicit TMediaServer(QObject* owner = nullptr) : TOracleQuery(owner) {}

    // The routines, by the name of the method that calls each.
    static const TQivPackageRoutines& Routines();

    // The server's full file name for a new file of the table (FormatId 1, or null for the
    // archive's page images).
    QVariant GetDestPath(const QVariant& FormatId, const QVariant& TabellId);
    // The six LOAD_* routines (QIV_MEDIA_SERVER_LOADS), e.g.
    //   QVariant LoadImageTilMediakort(VTmpLocation, VMediakortTabellId, VMediakortId, VRelasjonId,
    //                                  VProsessString, VOrigFilename, VMediafilId /* out */);
#define QIV_MEDIA_SERVER_LOAD_DECLARATION(AMethod, ARoutine, AShape) QVariant AMethod QIV_MEDIA_LOAD_PARAMS_##AShape;
    QIV_MEDIA_SERVER_LOADS(QIV_MEDIA_SERVER_LOAD_DECLARATION)
#undef QIV_MEDIA_SERVER_LOAD_DECLARATION
    // A new row (card) of the table, filled from the initial-value XML; answers its id.
    QVariant OpprettNyttKort(const QVariant& VTabellId, const QVariant& VInitKort, const QVariant& VOrigFilename);
    // The name the file had on the client (without folder), stored on the media file.
    void SettOpprinneligFilnavn(const QVariant& IMediafilId, const QVariant& IOpprinneligFilnavn);
    // Writes the BLOB as the server's file of that full name (a name GetDestPath handed out).
    void WriteToFile(TLOBLocator* Object, const QVariant& Filename);
    // The JPEG already written at IFullpath as the stamp picture of the picture the caller has
    // just registered (and of its media group, when that has none).
    void SettFrimerkebilde(const QVariant& IMediafilId, const QVariant& IFullpath);
    // The same in one call for a JPEG sent whole: written to a new file of the table
    // (GetDestPath, WriteToFile) and handed over as its stamp picture.
    void LagreFrimerkebilde(const QVariant& IMediafilId, const QVariant& ITabellId, TLOBLocator* IJpeg);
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
};
