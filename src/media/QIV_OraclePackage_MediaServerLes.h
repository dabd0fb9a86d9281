#pragma once
// Wrapper of the read-only server package QIV_FELLES.MEDIA_SERVER_LES: the accepted upload formats,
// cards found by file name, file names of media files and the media groups of objects. Held and
// called as TMediaServer is (QIV_OraclePackage_MediaServer.h).
#include "media/QIV_OraclePackage_MediaCall.h"
#include "platform/oracle/OracleQuery.h"

#include <QObject>
#include <QVariant>

class TMediaServerLes : public TOracleQuery {
    Q_OBJECT
public:
    explicit TMediaServerLes(QObject* owner = nullptr) : TOracleQuery(owner) {}

    static const TQivPackageRoutines& Routines();

    // The accepted extensions of developed images, and of raw files, as one text each.
    QVariant BildeopplastFormatFremkalte();
    QVariant BildeopplastFormatRaw();
    // The id of a card of the table that holds a file of this name, and in VAntall how many do.
    QVariant FinnEobjektMedFilnavn(const QVariant& VTabellId, const QVariant& VFilnavn, QVariant& VAntall);
    // The media group of the object, and in OAntall how many it has.
    QVariant MediagruppeForEobjekt(const QVariant& ITabellId, const QVariant& IRadId, QVariant& OAntall);
    // The media file's file name (IRekursivt a boolean; null passes null).
    QVariant GetMediafilFilnavn(const QVariant& IMediafilId, const QVariant& IRekursivt);
};
