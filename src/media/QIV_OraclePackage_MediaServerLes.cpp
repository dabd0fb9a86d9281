/*
 * Each method looks up its routine by its own name in one static table and hands it to
 * QivMediaCall, with the input values in one list and pointers to the out arguments in a second.
 * The table gives each routine its parameter names, Oracle types and result type. The key in a
 * method must match the key in the table, and since the values carry no names, their order must
 * follow the order of the In entries.
 */
#include "media/QIV_OraclePackage_MediaServerLes.h"

namespace {

// Starts a description with the schema, package and routine name filled in; the table then chains
// the parameters and the result type onto it.
TOracleRoutine R(const char* AName)
{
    return QivMediaRoutine("QIV_FELLES", "MEDIA_SERVER_LES", AName);
}

} // namespace

const TQivPackageRoutines& TMediaServerLes::Routines()
{
    // Built on the first call and shared by every instance afterwards, so the descriptions must
    // hold nothing that belongs to one object or session.
    static const TQivPackageRoutines routines =
        TQivPackageRoutines()
            .Add("BildeopplastFormatFremkalte", R("BILDEOPPLAST_FORMAT_FREMKALTE").Returns(otString))
            .Add("BildeopplastFormatRaw", R("BILDEOPPLAST_FORMAT_RAW").Returns(otString))
            .Add("FinnEobjektMedFilnavn", R("FINN_EOBJEKT_MED_FILNAVN")
                                              .In(QStringLiteral("V_TABELL_ID"), otFloat)
                                              .In(QStringLiteral("V_FILNAVN"), otString)
                                              .Out(QStringLiteral("V_ANTALL"), otFloat)
                                              .Returns(otFloat))
            .Add("MediagruppeForEobjekt", R("MEDIAGRUPPE_FOR_EOBJEKT")
                                              .In(QStringLiteral("I_TABELL_ID"), otFloat)
                                              .In(QStringLiteral("I_RAD_ID"), otFloat)
                                              .Out(QStringLiteral("O_ANTALL"), otFloat)
                                              .Returns(otFloat))
            .Add("GetMediafilFilnavn", R("GET_MEDIAFIL_FILNAVN")
                                           .In(QStringLiteral("I_MEDIAFIL_ID"), otFloat)
                                           .In(QStringLiteral("I_REKURSIVT"), otPLSQLBoolean)
                                           .Returns(otString));
    return routines;
}

QVariant TMediaServerLes::BildeopplastFormatFremkalte()
{
    return QivMediaCall(*this, Routines().Routine(QStringLiteral("BildeopplastFormatFremkalte")), {});
}

QVariant TMediaServerLes::BildeopplastFormatRaw()
{
    return QivMediaCall(*this, Routines().Routine(QStringLiteral("BildeopplastFormatRaw")), {});
}

QVariant TMediaServerLes::FinnEobjektMedFilnavn(const QVariant& VTabellId, const QVariant& VFilnavn, QVariant& VAntall)
{
    // VAntall goes by address because the call fills it as V_ANTALL, while the card's id comes
    // back as the routine's result.
    return QivMediaCall(*this, Routines().Routine(QStringLiteral("FinnEobjektMedFilnavn")), {VTabellId, VFilnavn},
                        {&VAntall});
}

QVariant TMediaServerLes::MediagruppeForEobjekt(const QVariant& ITabellId, const QVariant& IRadId, QVariant& OAntall)
{
    // Table id first, then row id: both are declared otFloat, so no type mismatch would reveal a
    // swap.
    return QivMediaCall(*this, Routines().Routine(QStringLiteral("MediagruppeForEobjekt")), {ITabellId, IRadId},
                        {&OAntall});
}

QVariant TMediaServerLes::GetMediafilFilnavn(const QVariant& IMediafilId, const QVariant& IRekursivt)
{
    return QivMediaCall(*this, Routines().Routine(QStringLiteral("GetMediafilFilnavn")), {IMediafilId, IRekursivt});
}
