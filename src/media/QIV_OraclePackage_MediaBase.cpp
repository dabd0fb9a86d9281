/*
 * Binds the C++ methods of TMediaBase to the routines of one server package. A call finds its
 * routine by method name in the table built by Routines(), passes its arguments by position
 * through QivMediaCall and hands back the function's result. The upload settings travel as one
 * record, whose class turns its fields into a list and back in a fixed order. A method name spelt
 * differently in the table and in the lookup still compiles and fails only when the method is
 * called.
 */
#include "media/QIV_OraclePackage_MediaBase.h"

#include "platform/common/QivException.h"

namespace {

TOracleRoutine R(const char* AName)
{
    return QivMediaRoutine("QIV_METADATA", "MEDIA_BASE", AName);
}

} // namespace

QString MediaBaseAutoopplastingOppsettT::RecordType()
{
    // The package name is in double quotes, so Oracle matches its case exactly; the unquoted
    // schema and type names are folded to upper case.
    return QStringLiteral("qiv_metadata.\"MEDIA_BASE\".autoopplasting_oppsett_t");
}

const QVector<TOracleRecordField>& MediaBaseAutoopplastingOppsettT::Fields()
{
    // The order here must match Values() and SetValues(), because the values carry no names: index
    // 5 is MEDIAKORT_TABELL_ID here and MediakortTabellId there, index 6 RELASJON_ID and
    // RelasjonId.
    static const QVector<TOracleRecordField> fields{
        {QStringLiteral("FREMKALLINGSPROGRAM"), otString}, {QStringLiteral("RAW_EKSTENSJON"), otString},
        {QStringLiteral("RAW_MAPPE"), otString},           {QStringLiteral("FREMKALTE_MAPPE"), otString},
        {QStringLiteral("OVERFOERTE_MAPPE"), otString},    {QStringLiteral("MEDIAKORT_TABELL_ID"), otInteger},
        {QStringLiteral("RELASJON_ID"), otFloat},          {QStringLiteral("PROCESS_STRING"), otString}};
    return fields;
}

void MediaBaseAutoopplastingOppsettT::Assign(const MediaBaseAutoopplastingOppsettT& ASource)
{
    // Going through the value list means that a field added to Values() and SetValues() is copied
    // here as well.
    SetValues(ASource.Values());
}

QVariantList MediaBaseAutoopplastingOppsettT::Values() const
{
    return {Fremkallingsprogram, RawEkstensjon, RawMappe,   FremkalteMappe,
            OverfoerteMappe,     MediakortTabellId, RelasjonId, ProcessString};
}

void MediaBaseAutoopplastingOppsettT::SetValues(const QVariantList& AValues)
{
    // Only the number of values is checked. Two fields swapped in one of the three lists would
    // pass and end up in each other's place.
    QIV_ASSERT(AValues.size() == Fields().size());
    Fremkallingsprogram = AValues.at(0);
    RawEkstensjon = AValues.at(1);
    RawMappe = AValues.at(2);
    FremkalteMappe = AValues.at(3);
    OverfoerteMappe = AValues.at(4);
    MediakortTabellId = AValues.at(5);
    RelasjonId = AValues.at(6);
    ProcessString = AValues.at(7);
}

const TQivPackageRoutines& TMediaBase::Routines()
{
    // Both settings routines start with the same user, table and viewer parameters; sharing them
    // keeps their order equal in the read and the write.
    const auto oppsett = [](const char* AName) {
        return R(AName)
            .In(QStringLiteral("V_USR"), otString)
            .In(QStringLiteral("V_TABELL_ID"), otFloat)
            .In(QStringLiteral("V_VIEWER_ID"), otString);
    };
    // Add returns a reference to the temporary it is called on, so the finished table must be
    // copied into an object; a static reference would dangle. It is built once, at the first call.
    static const TQivPackageRoutines routines =
        TQivPackageRoutines()
            .Add("GetMediakortRelasjonsId",
                 R("GET_MEDIAKORT_RELASJONS_ID").In(QStringLiteral("V_TABLE_ID"), otFloat).Returns(otFloat))
            .Add("GetPersonuniversformgruppe", R("GET_PERSONUNIVERSFORMGRUPPE")
                                                   .In(QStringLiteral("V_MEDIAGRUPPE_ENHETS_ID"), otFloat)
                                                   .Returns(otFloat))
            .Add("GetRelasjontekst", R("GET_RELASJONTEKST").In(QStringLiteral("V_REL_ID"), otFloat).Returns(otString))
            .Add("GetTabelltekst", R("GET_TABELLTEKST").In(QStringLiteral("V_TABELL_ID"), otFloat).Returns(otString))
            .Add("GetAutoopplastingOppsett",
                 oppsett("GET_AUTOOPPLASTING_OPPSETT")
                     .ReturnsRecord(MediaBaseAutoopplastingOppsettT::RecordType(), MediaBaseAutoopplastingOppsettT::Fields()))
            .Add("SetAutoopplastingOppsett",
                 oppsett("SET_AUTOOPPLASTING_OPPSETT")
                     .Record(QStringLiteral("V_OPPSETT"), MediaBaseAutoopplastingOppsettT::RecordType(),
                             MediaBaseAutoopplastingOppsettT::Fields()));
    return routines;
}

QVariant TMediaBase::GetMediakortRelasjonsId(const QVariant& VTableId)
{
    return QivMediaCall(*this, Routines().Routine(QStringLiteral("GetMediakortRelasjonsId")), {VTableId});
}

QVariant TMediaBase::GetPersonuniversformgruppe(const QVariant& VMediagruppeEnhetsId)
{
    return QivMediaCall(*this, Routines().Routine(QStringLiteral("GetPersonuniversformgruppe")), {VMediagruppeEnhetsId});
}

QVariant TMediaBase::GetRelasjontekst(const QVariant& VRelId)
{
    return QivMediaCall(*this, Routines().Routine(QStringLiteral("GetRelasjontekst")), {VRelId});
}

QVariant TMediaBase::GetTabelltekst(const QVariant& VTabellId)
{
    return QivMediaCall(*this, Routines().Routine(QStringLiteral("GetTabelltekst")), {VTabellId});
}

std::unique_ptr<MediaBaseAutoopplastingOppsettT> TMediaBase::GetAutoopplastingOppsett(const QVariant& VUsr,
                                                                                      const QVariant& VTabellId,
                                                                                      const QVariant& VViewerId)
{
    auto record = std::make_unique<MediaBaseAutoopplastingOppsettT>();
    // The record comes back as a list inside one variant. A result that is no list gives an empty
    // one, and SetValues then stops on its count check (0 against 8) instead of filling the record
    // partly.
    record->SetValues(
        QivMediaCall(*this, Routines().Routine(QStringLiteral("GetAutoopplastingOppsett")), {VUsr, VTabellId, VViewerId})
            .toList());
    return record;
}

void TMediaBase::SetAutoopplastingOppsett(const QVariant& VUsr, const QVariant& VTabellId, const QVariant& VViewerId,
                                          const MediaBaseAutoopplastingOppsettT& VOppsett)
{
    // The eight values are wrapped in one variant, so that the call has four arguments for its
    // four parameters: user, table, viewer and the record.
    QivMediaCall(*this, Routines().Routine(QStringLiteral("SetAutoopplastingOppsett")),
                 {VUsr, VTabellId, VViewerId, QVariant(VOppsett.Values())});
}
