#include "media/QIV_OraclePackage_MediaServer.h"

#include "platform/common/QivException.h"

namespace {

TOracleRoutine R(const char* AName)
{
    return QivMediaRoutine("QIV_FELLES", "MEDIA_SERVER", AName);
}

// The parameters of the LOAD_* functions that register a file on a card: an existing one, a new
// one, or a new one related to a collection object.
TOracleRoutine TilMediakortRutine(const char* AName)
{
    return R(AName)
        .In(QStringLiteral("V_TMP_LOCATION"), otString)
        .In(QStringLiteral("V_MEDIAKORT_TABELL_ID"), otFloat)
        .In(QStringLiteral("V_MEDIAKORT_ID"), otFloat)
        .In(QStringLiteral("V_RELASJON_ID"), otFloat)
        .In(QStringLiteral("V_PROSESS_STRING"), otString)
        .In(QStringLiteral("V_ORIG_FILENAME"), otString)
        .Out(QStringLiteral("V_MEDIAFIL_ID"), otFloat)
        .Returns(otFloat);
}

TOracleRoutine TilNyttMediakortRutine(const char* AName)
{
    return R(AName)
        .In(QStringLiteral("V_TMP_LOCATION"), otString)
        .In(QStringLiteral("V_MEDIAKORT_TABELL_ID"), otFloat)
        .In(QStringLiteral("V_INIT_MEDIAKORT"), otString)
        .In(QStringLiteral("V_RELASJON_ID"), otFloat)
        .In(QStringLiteral("V_PROSESS_STRING"), otString)
        .In(QStringLiteral("V_ORIG_FILENAME"), otString)
        .Out(QStringLiteral("V_MEDIAKORT_ID"), otFloat)
        .Out(QStringLiteral("V_MEDIAFIL_ID"), otFloat)
        .Returns(otFloat);
}

TOracleRoutine TilSamlingsobjektRutine(const char* AName)
{
    return R(AName)
        .In(QStringLiteral("V_TMP_LOCATION"), otString)
        .In(QStringLiteral("V_MEDIAKORT_TABELL_ID"), otFloat)
        .In(QStringLiteral("V_SAMLINGSOBJEKT_TABELL_ID"), otFloat)
        .In(QStringLiteral("V_SAMLINGSOBJEKT_ID"), otFloat)
        .In(QStringLiteral("V_INIT_MEDIAKORT"), otString)
        .In(QStringLiteral("V_RELASJON_MEDIAKORT_ID"), otFloat)
        .In(QStringLiteral("V_RELASJON_SAMLINGSOBJEKT_ID"), otFloat)
        .In(QStringLiteral("V_PROSESS_STRING"), otString)
        .In(QStringLiteral("V_ORIG_FILENAME"), otString)
        .Out(QStringLiteral("V_MEDIAKORT_ID"), otFloat)
        .Out(QStringLiteral("V_MEDIAFIL_ID"), otFloat)
        .Returns(otFloat);
}

// A media group and the object (table, row) it is linked to.
TOracleRoutine MediagruppeOgObjekt(const char* AName)
{
    return R(AName)
        .In(QStringLiteral("V_MEDIAGRUPPE_ENHETS_ID"), otFloat)
        .In(QStringLiteral("V_TABELL_ID"), otFloat)
        .In(QStringLiteral("RAD_ID"), otFloat);
}

} // namespace

const TQivPackageRoutines& TMediaServer::Routines()
{
    static const TQivPackageRoutines routines =
        TQivPackageRoutines()
            .Add("GetDestPath", R("GET_DEST_PATH")
                                    .In(QStringLiteral("FORMAT_ID"), otFloat)
                                    .In(QStringLiteral("TABELL_ID"), otFloat)
                                    .Returns(otString))
            .Add("LoadImageTilMediakort", TilMediakortRutine("LOAD_IMAGE_TIL_MEDIAKORT"))
            .Add("LoadImageTilNyttMediakort", TilNyttMediakortRutine("LOAD_IMAGE_TIL_NYTT_MEDIAKORT"))
            .Add("LoadImageTilSamlingsobjekt", TilSamlingsobjektRutine("LOAD_IMAGE_TIL_SAMLINGSOBJEKT"))
            .Add("LoadDokTilMediakort", TilMediakortRutine("LOAD_DOK_TIL_MEDIAKORT"))
            .Add("LoadDokTilNyttMediakort", TilNyttMediakortRutine("LOAD_DOK_TIL_NYTT_MEDIAKORT"))
            .Add("LoadDokTilSamlingsobjekt", TilSamlingsobjektRutine("LOAD_DOK_TIL_SAMLINGSOBJEKT"))
            .Add("OpprettNyttKort", R("OPPRETT_NYTT_KORT")
                                        .In(QStringLiteral("V_TABELL_ID"), otFloat)
                                        .In(QStringLiteral("V_INIT_KORT"), otString)
                                        .In(QStringLiteral("V_ORIG_FILENAME"), otString)
                                        .Returns(otFloat))
            .Add("SettOpprinneligFilnavn", R("SETT_OPPRINNELIG_FILNAVN")
                                               .In(QStringLiteral("I_MEDIAFIL_ID"), otFloat)
                                               .In(QStringLiteral("I_OPPRINNELIG_FILNAVN"), otString))
            .Add("WriteToFile",
                 R("WRITE_TO_FILE").In(QStringLiteral("OBJECT"), otBLOB).In(QStringLiteral("FILENAME"), otString))
            .Add("SettFrimerkebilde", R("SETT_FRIMERKEBILDE")
                                          .In(QStringLiteral("I_MEDIAFIL_ID"), otFloat)
                                          .In(QStringLiteral("I_FULLPATH"), otString))
            .Add("SetFileAsMediasrc", R("SET_FILE_AS_MEDIASRC")
                                          .In(QStringLiteral("FULLPATH"), otString)
                                          .In(QStringLiteral("MEDIAOBJEKT_ID"), otFloat)
                                          .In(QStringLiteral("V_FORMAT_ID"), otFloat)
                                          .In(QStringLiteral("V_TABELL_ID"), otFloat)
                                          .Returns(otFloat))
            .Add("SetFileAsMediasrcMg", R("SET_FILE_AS_MEDIASRC_MG")
                                            .In(QStringLiteral("FULLPATH"), otString)
                                            .In(QStringLiteral("V_MEDIAGRUPPE_ID"), otFloat)
                                            .In(QStringLiteral("V_FORMAT_ID"), otFloat)
                                            .In(QStringLiteral("V_TABELL_ID"), otFloat)
                                            .Returns(otFloat))
            .Add("MediakortErDokumentkort", R("MEDIAKORT_ER_DOKUMENTKORT")
                                                .In(QStringLiteral("I_MEDIAKORT_TABELL_ID"), otFloat)
                                                .Returns(otPLSQLBoolean))
            .Add("AddMediagruppeTilEobjekt", R("ADD_MEDIAGRUPPE_TIL_EOBJEKT")
                                                 .In(QStringLiteral("V_TABELL_ID"), otFloat)
                                                 .In(QStringLiteral("V_RAD_ID"), otFloat)
                                                 .In(QStringLiteral("V_MEDIAGRUPPE_ENHETS_ID"), otFloat)
                                                 .In(QStringLiteral("V_RELASJON"), otFloat))
            .Add("FjernMediagruppeFraEobjekt", MediagruppeOgObjekt("FJERN_MEDIAGRUPPE_FRA_EOBJEKT"))
            .Add("SlettMediagruppe", MediagruppeOgObjekt("SLETT_MEDIAGRUPPE"))
            .Add("SetDefMediagruppeEobjekt", MediagruppeOgObjekt("SET_DEF_MEDIAGRUPPE_EOBJEKT"));
    return routines;
}

QVariant TMediaServer::GetDestPath(const QVariant& FormatId, const QVariant& TabellId)
{
    return QivMediaCall(*this, Routines().Routine(QStringLiteral("GetDestPath")), {FormatId, TabellId});
}

QVariant TMediaServer::TilMediakort(const char* AMethod, const QVariant& VTmpLocation, const QVariant& VMediakortTabellId,
                                    const QVariant& VMediakortId, const QVariant& VRelasjonId,
                                    const QVariant& VProsessString, const QVariant& VOrigFilename, QVariant& VMediafilId)
{
    return QivMediaCall(*this, Routines().Routine(QString::fromLatin1(AMethod)),
                        {VTmpLocation, VMediakortTabellId, VMediakortId, VRelasjonId, VProsessString, VOrigFilename},
                        {&VMediafilId});
}

QVariant TMediaServer::TilNyttMediakort(const char* AMethod, const QVariant& VTmpLocation,
                                        const QVariant& VMediakortTabellId, const QVariant& VInitMediakort,
                                        const QVariant& VRelasjonId, const QVariant& VProsessString,
                                        const QVariant& VOrigFilename, QVariant& VMediakortId, QVariant& VMediafilId)
{
    return QivMediaCall(*this, Routines().Routine(QString::fromLatin1(AMethod)),
                        {VTmpLocation, VMediakortTabellId, VInitMediakort, VRelasjonId, VProsessString, VOrigFilename},
                        {&VMediakortId, &VMediafilId});
}

QVariant TMediaServer::TilSamlingsobjekt(const char* AMethod, const QVariant& VTmpLocation,
                                         const QVariant& VMediakortTabellId, const QVariant& VSamlingsobjektTabellId,
                                         const QVariant& VSamlingsobjektId, const QVariant& VInitMediakort,
                                         const QVariant& VRelasjonMediakortId, const QVariant& VRelasjonSamlingsobjektId,
                                         const QVariant& VProsessString, const QVariant& VOrigFilename,
                                         QVariant& VMediakortId, QVariant& VMediafilId)
{
    return QivMediaCall(*this, Routines().Routine(QString::fromLatin1(AMethod)),
                        {VTmpLocation, VMediakortTabellId, VSamlingsobjektTabellId, VSamlingsobjektId, VInitMediakort,
                         VRelasjonMediakortId, VRelasjonSamlingsobjektId, VProsessString, VOrigFilename},
                        {&VMediakortId, &VMediafilId});
}

QVariant TMediaServer::LoadImageTilMediakort(const QVariant& VTmpLocation, const QVariant& VMediakortTabellId,
                                             const QVariant& VMediakortId, const QVariant& VRelasjonId,
                                             const QVariant& VProsessString, const QVariant& VOrigFilename,
                                             QVariant& VMediafilId)
{
    return TilMediakort("LoadImageTilMediakort", VTmpLocation, VMediakortTabellId, VMediakortId, VRelasjonId,
                        VProsessString, VOrigFilename, VMediafilId);
}

QVariant TMediaServer::LoadImageTilNyttMediakort(const QVariant& VTmpLocation, const QVariant& VMediakortTabellId,
                                                 const QVariant& VInitMediakort, const QVariant& VRelasjonId,
                                                 const QVariant& VProsessString, const QVariant& VOrigFilename,
                                                 QVariant& VMediakortId, QVariant& VMediafilId)
{
    return TilNyttMediakort("LoadImageTilNyttMediakort", VTmpLocation, VMediakortTabellId, VInitMediakort, VRelasjonId,
                            VProsessString, VOrigFilename, VMediakortId, VMediafilId);
}

QVariant TMediaServer::LoadImageTilSamlingsobjekt(const QVariant& VTmpLocation, const QVariant& VMediakortTabellId,
                                                  const QVariant& VSamlingsobjektTabellId,
                                                  const QVariant& VSamlingsobjektId, const QVariant& VInitMediakort,
                                                  const QVariant& VRelasjonMediakortId,
                                                  const QVariant& VRelasjonSamlingsobjektId,
                                                  const QVariant& VProsessString, const QVariant& VOrigFilename,
                                                  QVariant& VMediakortId, QVariant& VMediafilId)
{
    return TilSamlingsobjekt("LoadImageTilSamlingsobjekt", VTmpLocation, VMediakortTabellId, VSamlingsobjektTabellId,
                             VSamlingsobjektId, VInitMediakort, VRelasjonMediakortId, VRelasjonSamlingsobjektId,
                             VProsessString, VOrigFilename, VMediakortId, VMediafilId);
}

QVariant TMediaServer::LoadDokTilMediakort(const QVariant& VTmpLocation, const QVariant& VMediakortTabellId,
                                           const QVariant& VMediakortId, const QVariant& VRelasjonId,
                                           const QVariant& VProsessString, const QVariant& VOrigFilename,
                                           QVariant& VMediafilId)
{
    return TilMediakort("LoadDokTilMediakort", VTmpLocation, VMediakortTabellId, VMediakortId, VRelasjonId,
                        VProsessString, VOrigFilename, VMediafilId);
}

QVariant TMediaServer::LoadDokTilNyttMediakort(const QVariant& VTmpLocation, const QVariant& VMediakortTabellId,
                                               const QVariant& VInitMediakort, const QVariant& VRelasjonId,
                                               const QVariant& VProsessString, const QVariant& VOrigFilename,
                                               QVariant& VMediakortId, QVariant& VMediafilId)
{
    return TilNyttMediakort("LoadDokTilNyttMediakort", VTmpLocation, VMediakortTabellId, VInitMediakort, VRelasjonId,
                            VProsessString, VOrigFilename, VMediakortId, VMediafilId);
}

QVariant TMediaServer::LoadDokTilSamlingsobjekt(const QVariant& VTmpLocation, const QVariant& VMediakortTabellId,
                                                const QVariant& VSamlingsobjektTabellId,
                                                const QVariant& VSamlingsobjektId, const QVariant& VInitMediakort,
                                                const QVariant& VRelasjonMediakortId,
                                                const QVariant& VRelasjonSamlingsobjektId,
                                                const QVariant& VProsessString, const QVariant& VOrigFilename,
                                                QVariant& VMediakortId, QVariant& VMediafilId)
{
    return TilSamlingsobjekt("LoadDokTilSamlingsobjekt", VTmpLocation, VMediakortTabellId, VSamlingsobjektTabellId,
                             VSamlingsobjektId, VInitMediakort, VRelasjonMediakortId, VRelasjonSamlingsobjektId,
                             VProsessString, VOrigFilename, VMediakortId, VMediafilId);
}

QVariant TMediaServer::OpprettNyttKort(const QVariant& VTabellId, const QVariant& VInitKort,
                                       const QVariant& VOrigFilename)
{
    return QivMediaCall(*this, Routines().Routine(QStringLiteral("OpprettNyttKort")), {VTabellId, VInitKort, VOrigFilename});
}

void TMediaServer::SettOpprinneligFilnavn(const QVariant& IMediafilId, const QVariant& IOpprinneligFilnavn)
{
    QivMediaCall(*this, Routines().Routine(QStringLiteral("SettOpprinneligFilnavn")), {IMediafilId, IOpprinneligFilnavn});
}

void TMediaServer::WriteToFile(TLOBLocator* Object, const QVariant& Filename)
{
    QIV_ASSERT(Object != nullptr);
    QivMediaCall(*this, Routines().Routine(QStringLiteral("WriteToFile")), {Object, Filename});
}

void TMediaServer::SettFrimerkebilde(const QVariant& IMediafilId, const QVariant& IFullpath)
{
    QivMediaCall(*this, Routines().Routine(QStringLiteral("SettFrimerkebilde")), {IMediafilId, IFullpath});
}

QVariant TMediaServer::SetFileAsMediasrc(const QVariant& Fullpath, const QVariant& MediaobjektId,
                                         const QVariant& VFormatId, const QVariant& VTabellId)
{
    return QivMediaCall(*this, Routines().Routine(QStringLiteral("SetFileAsMediasrc")),
                        {Fullpath, MediaobjektId, VFormatId, VTabellId});
}

QVariant TMediaServer::SetFileAsMediasrcMg(const QVariant& Fullpath, const QVariant& VMediagruppeId,
                                           const QVariant& VFormatId, const QVariant& VTabellId)
{
    return QivMediaCall(*this, Routines().Routine(QStringLiteral("SetFileAsMediasrcMg")),
                        {Fullpath, VMediagruppeId, VFormatId, VTabellId});
}

QVariant TMediaServer::MediakortErDokumentkort(const QVariant& IMediakortTabellId)
{
    return QivMediaCall(*this, Routines().Routine(QStringLiteral("MediakortErDokumentkort")), {IMediakortTabellId});
}

void TMediaServer::AddMediagruppeTilEobjekt(const QVariant& VTabellId, const QVariant& VRadId,
                                            const QVariant& VMediagruppeEnhetsId, const QVariant& VRelasjon)
{
    QivMediaCall(*this, Routines().Routine(QStringLiteral("AddMediagruppeTilEobjekt")),
                 {VTabellId, VRadId, VMediagruppeEnhetsId, VRelasjon});
}

void TMediaServer::FjernMediagruppeFraEobjekt(const QVariant& VMediagruppeEnhetsId, const QVariant& VTabellId,
                                              const QVariant& RadId)
{
    QivMediaCall(*this, Routines().Routine(QStringLiteral("FjernMediagruppeFraEobjekt")),
                 {VMediagruppeEnhetsId, VTabellId, RadId});
}

void TMediaServer::SlettMediagruppe(const QVariant& VMediagruppeEnhetsId, const QVariant& VTabellId,
                                    const QVariant& RadId)
{
    QivMediaCall(*this, Routines().Routine(QStringLiteral("SlettMediagruppe")), {VMediagruppeEnhetsId, VTabellId, RadId});
}

void TMediaServer::SetDefMediagruppeEobjekt(const QVariant& VMediagruppeEnhetsId, const QVariant& VTabellId,
                                            const QVariant& RadId)
{
    QivMediaCall(*this, Routines().Routine(QStringLiteral("SetDefMediagruppeEobjekt")),
                 {VMediagruppeEnhetsId, VTabellId, RadId});
}
