/*
 * Binds the C++ methods of TMediaServer to the routines of one server package: loading files onto
 * media cards, creating cards, storing stamp pictures and linking media groups to objects. Each
 * method finds its routine by name in the table built by Routines() and passes its values by
 * position through QivMediaCall. The load methods are generated from the list
 * QIV_MEDIA_SERVER_LOADS, which is expanded once for the table and once for the method bodies, so
 * that the two cannot drift apart. What a load method takes and gives back follows from the shape
 * named in its list entry.
 */
#include "media/QIV_OraclePackage_MediaServer.h"

#include "platform/common/QivException.h"

namespace {

// Keeps the schema and package in one place, so that the entries below differ only in routine name
// and parameters.
TOracleRoutine R(const char* AName)
{
    return QivMediaRoutine("QIV_FELLES", "MEDIA_SERVER", AName);
}

// The parameters of the LOAD_* functions of each shape (QIV_MEDIA_SERVER_LOADS): a file registered
// on an existing card, on a new one, or on a new one related to a collection object.
TOracleRoutine Rutine_TIL_MEDIAKORT(const char* AName)
{
    // The card exists already, so V_MEDIAKORT_ID is an in parameter here and the file's id is the
    // only out value. In the other two shapes the same name is an out parameter.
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

TOracleRoutine Rutine_TIL_NYTT_MEDIAKORT(const char* AName)
{
    // V_INIT_MEDIAKORT stands where the previous shape has the card's id, since the card does not
    // exist yet. Its id comes back first and the file's id second, and the value list of this
    // shape must keep that order.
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

TOracleRoutine Rutine_TIL_SAMLINGSOBJEKT(const char* AName)
{
    // Two relations are passed, first the media card's and then the collection object's. Both are
    // numbers, so exchanging them would raise no type error. With nine in parameters, the two out
    // values are at positions 9 and 10 of the call's results.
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
    // The group comes first, then the table and the row. The three methods that use this shape
    // must pass their values in that order; all are numbers, so a wrong order would not show in
    // their types.
    return R(AName)
        .In(QStringLiteral("V_MEDIAGRUPPE_ENHETS_ID"), otFloat)
        .In(QStringLiteral("V_TABELL_ID"), otFloat)
        .In(QStringLiteral("RAD_ID"), otFloat);
}

} // namespace

const TQivPackageRoutines& TMediaServer::Routines()
{
    // The macro turns each entry of the load list into one more .Add(...) in the middle of this
    // chain, which is why its text starts with a point and has no semicolon. The entry's method
    // name becomes the lookup key, its routine name the server name, and its shape picks the
    // Rutine_ function above. The chain ends in a reference to a temporary, so the table is a
    // copied object and not a reference; it is built once, at the first call.
    static const TQivPackageRoutines routines =
        TQivPackageRoutines()
            .Add("GetDestPath", R("GET_DEST_PATH")
                                    .In(QStringLiteral("FORMAT_ID"), otFloat)
                                    .In(QStringLiteral("TABELL_ID"), otFloat)
                                    .Returns(otString))
#define QIV_MEDIA_SERVER_LOAD_ROUTINE(AMethod, ARoutine, AShape) .Add(#AMethod, Rutine_##AShape(#ARoutine))
            QIV_MEDIA_SERVER_LOADS(QIV_MEDIA_SERVER_LOAD_ROUTINE)
#undef QIV_MEDIA_SERVER_LOAD_ROUTINE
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
            .Add("LagreFrimerkebilde", R("LAGRE_FRIMERKEBILDE")
                                           .In(QStringLiteral("I_MEDIAFIL_ID"), otFloat)
                                           .In(QStringLiteral("I_TABELL_ID"), otFloat)
                                           .In(QStringLiteral("I_JPEG"), otBLOB))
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
    // The argument order is format, then table, as the routine declares them.
    return QivMediaCall(*this, Routines().Routine(QStringLiteral("GetDestPath")), {FormatId, TabellId});
}

// The values of each shape as QivMediaCall takes them: the in parameters, then the out ones.
#define QIV_MEDIA_LOAD_VALUES_TIL_MEDIAKORT                                                          \
    {VTmpLocation, VMediakortTabellId, VMediakortId, VRelasjonId, VProsessString, VOrigFilename}, {&VMediafilId}
// Each of these macros expands to two braced lists, which become the last two arguments of
// QivMediaCall. The out list holds addresses, so the method's own out parameters are cleared
// before the call and filled after it.
#define QIV_MEDIA_LOAD_VALUES_TIL_NYTT_MEDIAKORT                                                     \
    {VTmpLocation, VMediakortTabellId, VInitMediakort, VRelasjonId, VProsessString, VOrigFilename},   \
        {&VMediakortId, &VMediafilId}
// The values follow Rutine_TIL_SAMLINGSOBJEKT one by one. A parameter added there needs its value
// at the same place here, and an added out parameter its address in the second list, or the count
// check in QivMediaCall fails.
#define QIV_MEDIA_LOAD_VALUES_TIL_SAMLINGSOBJEKT                                                     \
    {VTmpLocation, VMediakortTabellId, VSamlingsobjektTabellId, VSamlingsobjektId, VInitMediakort,    \
     VRelasjonMediakortId, VRelasjonSamlingsobjektId, VProsessString, VOrigFilename},                 \
        {&VMediakortId, &VMediafilId}
// Writes one whole method for a list entry. The shape's name is pasted onto two prefixes, giving
// the parameter list and the values, while the method's name serves both as the definition and, as
// text, as the lookup key. A new shape therefore needs three things under its name: a Rutine_
// function, a parameter macro and a value macro.
#define QIV_MEDIA_SERVER_LOAD_DEFINITION(AMethod, ARoutine, AShape)                                  \
    QVariant TMediaServer::AMethod QIV_MEDIA_LOAD_PARAMS_##AShape                                    \
    {                                                                                                 \
        return QivMediaCall(*this, Routines().Routine(QStringLiteral(#AMethod)), QIV_MEDIA_LOAD_VALUES_##AShape); \
    }
// Each entry expands to a complete function definition, so no semicolon follows.
QIV_MEDIA_SERVER_LOADS(QIV_MEDIA_SERVER_LOAD_DEFINITION)
#undef QIV_MEDIA_SERVER_LOAD_DEFINITION

QVariant TMediaServer::OpprettNyttKort(const QVariant& VTabellId, const QVariant& VInitKort,
                                       const QVariant& VOrigFilename)
{
    // Makes a card without a file: unlike the load routines, it takes neither a temporary location
    // nor a process string. The new card's id is the function's result, not an out parameter.
    return QivMediaCall(*this, Routines().Routine(QStringLiteral("OpprettNyttKort")), {VTabellId, VInitKort, VOrigFilename});
}

void TMediaServer::SettOpprinneligFilnavn(const QVariant& IMediafilId, const QVariant& IOpprinneligFilnavn)
{
    QivMediaCall(*this, Routines().Routine(QStringLiteral("SettOpprinneligFilnavn")), {IMediafilId, IOpprinneligFilnavn});
}

void TMediaServer::WriteToFile(TLOBLocator* Object, const QVariant& Filename)
{
    // The pointer is checked before anything is sent, so a missing locator stops here and not in
    // the database call.
    QIV_ASSERT(Object != nullptr);
    QivMediaCall(*this, Routines().Routine(QStringLiteral("WriteToFile")), {Object, Filename});
}

void TMediaServer::SettFrimerkebilde(const QVariant& IMediafilId, const QVariant& IFullpath)
{
    // Only a path is sent, as text; LagreFrimerkebilde sends the picture itself.
    QivMediaCall(*this, Routines().Routine(QStringLiteral("SettFrimerkebilde")), {IMediafilId, IFullpath});
}

void TMediaServer::LagreFrimerkebilde(const QVariant& IMediafilId, const QVariant& ITabellId, TLOBLocator* IJpeg)
{
    QIV_ASSERT(IJpeg != nullptr);
    // The picture goes as a BLOB locator in the last position, after the file's id and the table's
    // id. This method does not free the locator.
    QivMediaCall(*this, Routines().Routine(QStringLiteral("LagreFrimerkebilde")), {IMediafilId, ITabellId, IJpeg});
}

QVariant TMediaServer::SetFileAsMediasrc(const QVariant& Fullpath, const QVariant& MediaobjektId,
                                         const QVariant& VFormatId, const QVariant& VTabellId)
{
    // The second value is a media object's id. SetFileAsMediasrcMg has the same shape but takes a
    // media group's id there, so the two are easily confused: both ids are plain variants.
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
    // This is the one routine in the table whose result is declared as a PL/SQL boolean; the other
    // functions answer a number or a text.
    return QivMediaCall(*this, Routines().Routine(QStringLiteral("MediakortErDokumentkort")), {IMediakortTabellId});
}

void TMediaServer::AddMediagruppeTilEobjekt(const QVariant& VTabellId, const QVariant& VRadId,
                                            const QVariant& VMediagruppeEnhetsId, const QVariant& VRelasjon)
{
    // The group comes third here, after table and row, while the three methods below put it first.
    // All are variants, so a call copied from one of them would compile with its ids in the wrong
    // places.
    QivMediaCall(*this, Routines().Routine(QStringLiteral("AddMediagruppeTilEobjekt")),
                 {VTabellId, VRadId, VMediagruppeEnhetsId, VRelasjon});
}

void TMediaServer::FjernMediagruppeFraEobjekt(const QVariant& VMediagruppeEnhetsId, const QVariant& VTabellId,
                                              const QVariant& RadId)
{
    // The row's parameter is declared as RAD_ID, without the V_ prefix that the other two have.
    QivMediaCall(*this, Routines().Routine(QStringLiteral("FjernMediagruppeFraEobjekt")),
                 {VMediagruppeEnhetsId, VTabellId, RadId});
}

void TMediaServer::SlettMediagruppe(const QVariant& VMediagruppeEnhetsId, const QVariant& VTabellId,
                                    const QVariant& RadId)
{
    // Takes the same three values as FjernMediagruppeFraEobjekt; only the lookup name decides
    // which of the two routines runs.
    QivMediaCall(*this, Routines().Routine(QStringLiteral("SlettMediagruppe")), {VMediagruppeEnhetsId, VTabellId, RadId});
}

void TMediaServer::SetDefMediagruppeEobjekt(const QVariant& VMediagruppeEnhetsId, const QVariant& VTabellId,
                                            const QVariant& RadId)
{
    QivMediaCall(*this, Routines().Routine(QStringLiteral("SetDefMediagruppeEobjekt")),
                 {VMediagruppeEnhetsId, VTabellId, RadId});
}
