/*
 * Calls the routines of the Oracle package TOPARK. Routines() holds a table that gives each
 * routine its parameters, with name, type and direction, and the public methods are thin wrappers
 * that pass a table key and their values to Call. Call finds the description, checks the number of
 * values, turns empty texts into nulls and runs the routine through QivMediaCall. Keys, value
 * order and the list of out variables are matched to the table by hand, so a change to a routine
 * has to be made both in the table and in its wrapper.
 */
#include "topark/QIV_OraclePackage_Topark.h"

#include "platform/common/QivException.h"

namespace {

constexpr TOracleType I = otInteger; // int
constexpr TOracleType N = otFloat;   // num
constexpr TOracleType S = otString;  // str
constexpr TOracleType D = otDate;    // date

// Starts a description that has no parameters yet. Routine and LogiskDokument add theirs to it,
// while GET_HAR_SKRIVETILGANG takes none and uses it as it is. The package name and the call
// layout are set here for the whole table.
TOracleRoutine R(const char* AName)
{
    return TOracleRoutine(QString(), QStringLiteral("TOPARK"), QString::fromLatin1(AName),
                          TOracleCallLayout::WrapperCompact);
}

// The parameters of one routine: (name, type) in order; a name starting with '*' is in/out.
TOracleRoutine Routine(const char* AName, std::initializer_list<std::pair<const char*, TOracleType>> AParams)
{
    // Parameters are added in list order, and the wrappers must give their values in that same
    // order.
    TOracleRoutine r = R(AName);
    for (const auto& [name, type] : AParams) {
        // The star is only a mark and is cut off by name + 1: "*V_ID" becomes the in/out parameter
        // V_ID, while "V_DOKNR" becomes an in parameter under its full name.
        if (name[0] == '*')
            r.InOut(QString::fromLatin1(name + 1), type);
        else
            r.In(QString::fromLatin1(name), type);
    }
    return r;
}

// Shared by NEW_FYSISK_DOKUMENT and UPDATE_FYSISK_DOKUMENT, so a change here alters both and needs
// the same change in both wrappers. Being a named object at namespace scope, the initializer_list
// keeps its backing array alive for the whole run.
const std::initializer_list<std::pair<const char*, TOracleType>> kFysiskDokument{
    {"V_DOKNR", I},        {"V_ANTALLSIDER", I},         {"V_ID_MAPPE", I},
    {"V_ID_SCANNINGSPERSON", I}, {"V_REGISTRERT", S},    {"V_SCANNINGSDATO", D},
    {"V_TILGANGSSATUS", I}, {"V_ID_OPPBEVARINGSSTED", I}, {"V_DOKUMENTET_ER_AVSKJERMET", S}};

// The values of a logical document after its id.
const std::pair<const char*, TOracleType> kLogiskDokument[] = {
    {"V_DATO", D},          {"V_ER_VEDLEGG", S},          {"V_FAGLIG_KORREKTURDATO", D},
    {"V_FRADATO", D},       {"V_FYSISK_DOKUMENT_NR", I},  {"V_ID_DOKUMENTTYPE", I},
    {"V_ID_FAGLIG_KORREKTURPERSON", I}, {"V_ID_KORREKTURPERSON", I}, {"V_ID_REGISTRERINGSSIGNATUR", I},
    {"V_KORREKTURDATO", D}, {"V_MERKNAD", S},             {"V_REGISTRERINGSDATO", D},
    {"V_TILDATO", D},       {"V_USIKKER", S},             {"V_VEDLEGG", S},
    {"V_SIDE_HENVISNING", I}, {"V_KARTNR", S},            {"V_AVSENDERMOTTAK_ER_AVSKJERMET", S}};

// Describes the new and the update routine of a logical document, which differ only in the
// direction of V_ID. With the 18 entries of kLogiskDokument after the id, each has 19 parameters.
TOracleRoutine LogiskDokument(const char* AName, bool AIdInOut)
{
    TOracleRoutine r = R(AName);
    // A new document has its id in/out, so that the caller's variable can receive it; an update
    // only sends the id of a document that is already there.
    if (AIdInOut)
        r.InOut(QStringLiteral("V_ID"), N);
    else
        r.In(QStringLiteral("V_ID"), N);
    // The order of kLogiskDokument becomes the order of the parameters, and LogiskDokumentParams()
    // gives callers the same order for their values.
    for (const auto& [name, type] : kLogiskDokument)
        r.In(QString::fromLatin1(name), type);
    return r;
}

} // namespace

// Gives the names of the values that NewLogiskDokument and UpdateLogiskDokument expect in AValues,
// in order and without V_ID. AValues[0] belongs to V_DATO, AValues[1] to V_ER_VEDLEGG and so on.
// The names come from the table that builds the routines, so the two cannot drift apart.
const QStringList& TTopark::LogiskDokumentParams()
{
    // Filled once, on the first call; the returned reference stays valid afterwards.
    static const QStringList names = [] {
        QStringList n;
        for (const auto& p : kLogiskDokument)
            n << QString::fromLatin1(p.first);
        return n;
    }();
    return names;
}

// The table that Call searches. Each key is the name of the wrapper method, and the text beside it
// is the name of the routine in the package. The compiler does not compare the key here with the
// one in the wrapper, so both must be renamed together.
const TQivPackageRoutines& TTopark::Routines()
{
    // Built on the first call and then reused. Only the two entries with Returns are functions
    // with a result; the rest are procedures. A starred parameter needs a non-const reference in
    // its wrapper and a place in that wrapper's out list.
    static const TQivPackageRoutines routines =
        TQivPackageRoutines()
            .Add("BeregnAntallSider", Routine("BEREGN_ANTALL_SIDER", {{"V_DOKNR", I}}).Returns(N))
            .Add("GetHarSkrivetilgang", R("GET_HAR_SKRIVETILGANG").Returns(otPLSQLBoolean))
            .Add("Kanskjeavskjermdokument", Routine("KANSKJEAVSKJERMDOKUMENT", {{"V_DOKNR", N}}))
            .Add("MoveFysiskDokument", Routine("MOVE_FYSISK_DOKUMENT", {{"V_DOKNR", I}, {"V_ID_MAPPE", I}}))
            .Add("NewArkivtypeISakIDokument", Routine("NEW_ARKIVTYPE_I_SAK_I_DOKUMENT",
                                                      {{"V_ARKIVTYPE_ID", I}, {"V_SAK_I_DOKUMENT_ID", N}, {"V_ANTALL", I}}))
            .Add("NewAvsender", Routine("NEW_AVSENDER", {{"*V_JURIDISK_PERSON_ID", N}, {"*V_LOGISK_DOKUMENT", N}}))
            .Add("NewEmptyLogiskDokument", Routine("NEW_EMPTY_LOGISK_DOKUMENT", {{"V_FYSISK_DOKUMENT_NR", I}}))
            .Add("NewFysiskDokument", Routine("NEW_FYSISK_DOKUMENT", kFysiskDokument))
            .Add("NewJournalnrForDokument",
                 Routine("NEW_JOURNALNR_FOR_DOKUMENT", {{"V_LOGISK_DOKUMENT_ID", N}, {"V_JOURNALNR", S}}))
            .Add("NewJuridiskPerson", Routine("NEW_JURIDISK_PERSON", {{"*V_ID", N},
                                                                      {"V_ADRESSE", S},
                                                                      {"V_ER_INSTITUTT", S},
                                                                      {"V_NAVN", S},
                                                                      {"V_STILLING", S}}))
            .Add("NewLogiskDokument", LogiskDokument("NEW_LOGISK_DOKUMENT", true))
            .Add("NewMappeForSakIDokument",
                 Routine("NEW_MAPPE_FOR_SAK_I_DOKUMENT", {{"V_ID_MAPPE", I}, {"V_SAK_I_DOKUMENT_ID", N}}))
            .Add("NewMottaker", Routine("NEW_MOTTAKER", {{"*V_JURIDISK_PERSON_ID", N}, {"*V_LOGISK_DOKUMENT", N}}))
            .Add("NewSak", Routine("NEW_SAK", {{"*V_ID", I}, {"V_ID_HENDELSE", I}}))
            .Add("NewSakIDokument", Routine("NEW_SAK_I_DOKUMENT", {{"*V_SAK_I_DOKUMENT_ID", N},
                                                                    {"V_HENDELSE_ID", I},
                                                                    {"V_LOGISK_DOKUMENT_ID", N},
                                                                    {"V_SAK_ID", I}}))
            .Add("NewStedForSakIDokument",
                 Routine("NEW_STED_FOR_SAK_I_DOKUMENT", {{"*V_ID_STED", I}, {"*V_SAK_I_DOKUMENT_ID", N}}))
            .Add("NewTemaForSakIDokument",
                 Routine("NEW_TEMA_FOR_SAK_I_DOKUMENT", {{"V_BESKRIVELSE", S}, {"*V_SAK_I_DOKUMENT_ID", N}}))
            .Add("RemoveArkivtypeSakDokument",
                 Routine("REMOVE_ARKIVTYPE_SAK_DOKUMENT", {{"V_ARKIVTYPE_ID", I}, {"V_SAK_I_DOKUMENT_ID", N}}))
            .Add("RemoveAvsender", Routine("REMOVE_AVSENDER", {{"V_JURIDISK_PERSON_ID", N}, {"V_LOGISK_DOKUMENT", N}}))
            .Add("RemoveDokumentkopierForDok", Routine("REMOVE_DOKUMENTKOPIER_FOR_DOK", {{"V_DOKNR", I}}))
            .Add("RemoveDokumentSide",
                 Routine("REMOVE_DOKUMENT_SIDE", {{"V_DOKNR", N}, {"V_MEDIAGRUPPE_ENHETS_ID", N}}))
            .Add("RemoveFysiskDokumentC", Routine("REMOVE_FYSISK_DOKUMENT_C", {{"V_DOKNR", I}}))
            .Add("RemoveJournalnrForDok",
                 Routine("REMOVE_JOURNALNR_FOR_DOK", {{"V_LOGISK_DOKUMENT_ID", N}, {"V_JOURNALNR", S}}))
            .Add("RemoveLogiskDokumentC", Routine("REMOVE_LOGISK_DOKUMENT_C", {{"V_ID", N}}))
            .Add("RemoveMappeForSakIDok",
                 Routine("REMOVE_MAPPE_FOR_SAK_I_DOK", {{"V_ID_MAPPE", N}, {"V_SAK_I_DOKUMENT_ID", N}}))
            .Add("RemoveMottaker", Routine("REMOVE_MOTTAKER", {{"V_JURIDISK_PERSON_ID", N}, {"V_LOGISK_DOKUMENT", N}}))
            .Add("RemoveSakIDokument", Routine("REMOVE_SAK_I_DOKUMENT", {{"V_SAK_I_DOKUMENT_ID", N}}))
            .Add("RemoveStedForSakIDokument",
                 Routine("REMOVE_STED_FOR_SAK_I_DOKUMENT", {{"V_ID_STED", I}, {"V_SAK_I_DOKUMENT_ID", N}}))
            .Add("RemoveTemaForSakIDokument",
                 Routine("REMOVE_TEMA_FOR_SAK_I_DOKUMENT", {{"V_SAK_I_DOKUMENT_ID", N}, {"V_BESKRIVELSE", S}}))
            .Add("SetSidenummer", Routine("SET_SIDENUMMER", {{"V_MEDIAFIL_ID", N}, {"V_SIDENUMMER", N}}))
            .Add("UpdateArkivtypeSakDokument", Routine("UPDATE_ARKIVTYPE_SAK_DOKUMENT",
                                                       {{"V_ARKIVTYPE_ID", I}, {"V_SAK_I_DOKUMENT_ID", N}, {"V_ANTALL", I}}))
            .Add("UpdateAvsender", Routine("UPDATE_AVSENDER", {{"V_JURIDISK_PERSON_ID", N},
                                                              {"V_LOGISK_DOKUMENT", N},
                                                              {"V_NEW_JURIDISK_PERSON_ID", N}}))
            .Add("UpdateFysiskDokument", Routine("UPDATE_FYSISK_DOKUMENT", kFysiskDokument))
            .Add("UpdateJournalnrForDokument", Routine("UPDATE_JOURNALNR_FOR_DOKUMENT", {{"V_LOGISK_DOKUMENT_ID", N},
                                                                                        {"V_OLD_JOURNALNR", S},
                                                                                        {"V_NEW_JOURNALNR", S}}))
            .Add("UpdateLogiskDokument", LogiskDokument("UPDATE_LOGISK_DOKUMENT", false))
            .Add("UpdateMappeForSakIDok", Routine("UPDATE_MAPPE_FOR_SAK_I_DOK",
                                                  {{"V_ID_MAPPE", N}, {"V_SAK_I_DOKUMENT_ID", N}, {"V_NEW_ID_MAPPE", N}}))
            .Add("UpdateMottaker", Routine("UPDATE_MOTTAKER", {{"V_JURIDISK_PERSON_ID", N},
                                                              {"V_LOGISK_DOKUMENT", N},
                                                              {"V_NEW_JURIDISK_PERSON_ID", N}}))
            .Add("UpdateSakIDokument", Routine("UPDATE_SAK_I_DOKUMENT", {{"V_SAK_I_DOKUMENT_ID", N},
                                                                        {"V_HENDELSE_ID", I},
                                                                        {"V_LOGISK_DOKUMENT_ID", N},
                                                                        {"V_SAK_ID", I}}))
            .Add("UpdateStedForSakIDokument", Routine("UPDATE_STED_FOR_SAK_I_DOKUMENT",
                                                      {{"V_ID_STED", I}, {"V_SAK_I_DOKUMENT_ID", N}, {"V_NEW_ID_STED", I}}))
            .Add("UpdateTemaForSakIDokument", Routine("UPDATE_TEMA_FOR_SAK_I_DOKUMENT", {{"V_BESKRIVELSE", S},
                                                                                        {"V_SAK_I_DOKUMENT_ID", N},
                                                                                        {"V_NEW_BESKRIVELSE", S}}));
    return routines;
}

// The one way from the wrappers to the database. AArguments has a value for each parameter, in/out
// ones included; AOuts has the addresses of the caller's variables for the in/out parameters only,
// in their order. The values are copies, so a variable can be sent as a value and be written to as
// an out variable in the same call.
QVariant TTopark::Call(const char* AMethod, QVector<QVariant> AArguments, std::initializer_list<QVariant*> AOuts)
{
    const TOracleRoutine& routine = Routines().Routine(QString::fromLatin1(AMethod));
    // Catches a missing or extra value, but not a wrong order: two swapped ids of the same type
    // pass this check.
    QIV_ASSERT(AArguments.size() == routine.Params().size());
    QVector<TOracleArg> arguments;
    // as_const keeps the loop from detaching the vector, which a loop over a non-const shared Qt
    // container would do.
    for (const QVariant& value : std::as_const(AArguments)) {
        // The archive keeps no empty texts: an empty text is null.
        const bool emptyText = value.typeId() == QMetaType::QString && value.toString().isEmpty();
        // An invalid QVariant stands for null. The test looks at the type first, so only a QString
        // can be replaced: "" becomes null, while a text of one blank, the number 0 and a date go
        // through unchanged.
        arguments << TOracleArg(emptyText ? QVariant() : value);
    }
    // The result matters to the two functions of the package; the wrappers of procedures drop it.
    return QivMediaCall(*this, routine, arguments, AOuts);
}

// One of the two wrappers with a result, which is passed on as the QVariant that Call gives,
// without any conversion.
QVariant TTopark::BeregnAntallSider(const QVariant& V_DOKNR)
{
    return Call("BeregnAntallSider", {V_DOKNR});
}

// Has no values to send, so the empty list matches a description without parameters.
QVariant TTopark::GetHarSkrivetilgang()
{
    return Call("GetHarSkrivetilgang", {});
}

void TTopark::Kanskjeavskjermdokument(const QVariant& V_DOKNR)
{
    Call("Kanskjeavskjermdokument", {V_DOKNR});
}

// Both values are integers, so the document number must come first; a swap would not be noticed
// here.
void TTopark::MoveFysiskDokument(const QVariant& V_DOKNR, const QVariant& V_ID_MAPPE)
{
    Call("MoveFysiskDokument", {V_DOKNR, V_ID_MAPPE});
}

// V_DOKNR is an in parameter, unlike the ids of most other New methods: the caller has to know the
// number beforehand, and nothing is handed back.
void TTopark::NewFysiskDokument(const QVariant& V_DOKNR, const QVariant& V_ANTALLSIDER, const QVariant& V_ID_MAPPE,
                                const QVariant& V_ID_SCANNINGSPERSON, const QVariant& V_REGISTRERT,
                                const QVariant& V_SCANNINGSDATO, const QVariant& V_TILGANGSSATUS,
                                const QVariant& V_ID_OPPBEVARINGSSTED, const QVariant& V_DOKUMENTET_ER_AVSKJERMET)
{
    // The nine values follow the order of kFysiskDokument.
    Call("NewFysiskDokument", {V_DOKNR, V_ANTALLSIDER, V_ID_MAPPE, V_ID_SCANNINGSPERSON, V_REGISTRERT, V_SCANNINGSDATO,
                               V_TILGANGSSATUS, V_ID_OPPBEVARINGSSTED, V_DOKUMENTET_ER_AVSKJERMET});
}

// Takes the same nine values as NewFysiskDokument. There is no way to leave one out: a value that
// the caller does not fill is still sent, as null.
void TTopark::UpdateFysiskDokument(const QVariant& V_DOKNR, const QVariant& V_ANTALLSIDER, const QVariant& V_ID_MAPPE,
                                   const QVariant& V_ID_SCANNINGSPERSON, const QVariant& V_REGISTRERT,
                                   const QVariant& V_SCANNINGSDATO, const QVariant& V_TILGANGSSATUS,
                                   const QVariant& V_ID_OPPBEVARINGSSTED, const QVariant& V_DOKUMENTET_ER_AVSKJERMET)
{
    Call("UpdateFysiskDokument", {V_DOKNR, V_ANTALLSIDER, V_ID_MAPPE, V_ID_SCANNINGSPERSON, V_REGISTRERT,
                                  V_SCANNINGSDATO, V_TILGANGSSATUS, V_ID_OPPBEVARINGSSTED, V_DOKUMENTET_ER_AVSKJERMET});
}

void TTopark::RemoveFysiskDokumentC(const QVariant& V_DOKNR)
{
    Call("RemoveFysiskDokumentC", {V_DOKNR});
}

void TTopark::RemoveDokumentkopierForDok(const QVariant& V_DOKNR)
{
    Call("RemoveDokumentkopierForDok", {V_DOKNR});
}

// V_DOKNR is sent as otFloat here, but as otInteger when the copies are removed in
// RemoveDokumentkopierForDok.
void TTopark::RemoveDokumentSide(const QVariant& V_DOKNR, const QVariant& V_MEDIAGRUPPE_ENHETS_ID)
{
    Call("RemoveDokumentSide", {V_DOKNR, V_MEDIAGRUPPE_ENHETS_ID});
}

void TTopark::SetSidenummer(const QVariant& V_MEDIAFIL_ID, const QVariant& V_SIDENUMMER)
{
    Call("SetSidenummer", {V_MEDIAFIL_ID, V_SIDENUMMER});
}

// Sends only the number of the physical document and hands back no id; a caller that needs the id
// of the new document at once has NewLogiskDokument for that.
void TTopark::NewEmptyLogiskDokument(const QVariant& V_FYSISK_DOKUMENT_NR)
{
    Call("NewEmptyLogiskDokument", {V_FYSISK_DOKUMENT_NR});
}

// Creates a document from an id and a list of values ordered as LogiskDokumentParams(). V_ID is
// both sent and handed back, so the caller's variable may change.
void TTopark::NewLogiskDokument(QVariant& V_ID, const QVariantList& AValues)
{
    // Checks the list by itself, before the id is put in front: 18 values here become 19
    // arguments, the number that Call then compares with the routine.
    QIV_ASSERT(AValues.size() == LogiskDokumentParams().size());
    Call("NewLogiskDokument", QVector<QVariant>{V_ID} + QVector<QVariant>(AValues.begin(), AValues.end()), {&V_ID});
}

// Takes the same list as NewLogiskDokument, so one filled list fits both; the id is only sent and
// stays as it was.
void TTopark::UpdateLogiskDokument(const QVariant& V_ID, const QVariantList& AValues)
{
    QIV_ASSERT(AValues.size() == LogiskDokumentParams().size());
    Call("UpdateLogiskDokument", QVector<QVariant>{V_ID} + QVector<QVariant>(AValues.begin(), AValues.end()));
}

void TTopark::RemoveLogiskDokumentC(const QVariant& V_ID)
{
    Call("RemoveLogiskDokumentC", {V_ID});
}

// Both ids are in/out, so both of the caller's variables may be written to. The out list repeats
// their order.
void TTopark::NewAvsender(QVariant& V_JURIDISK_PERSON_ID, QVariant& V_LOGISK_DOKUMENT)
{
    Call("NewAvsender", {V_JURIDISK_PERSON_ID, V_LOGISK_DOKUMENT}, {&V_JURIDISK_PERSON_ID, &V_LOGISK_DOKUMENT});
}

// The first two ids are the present pair, the third is the new person. There is no parameter for
// another document.
void TTopark::UpdateAvsender(const QVariant& V_JURIDISK_PERSON_ID, const QVariant& V_LOGISK_DOKUMENT,
                             const QVariant& V_NEW_JURIDISK_PERSON_ID)
{
    Call("UpdateAvsender", {V_JURIDISK_PERSON_ID, V_LOGISK_DOKUMENT, V_NEW_JURIDISK_PERSON_ID});
}

void TTopark::RemoveAvsender(const QVariant& V_JURIDISK_PERSON_ID, const QVariant& V_LOGISK_DOKUMENT)
{
    Call("RemoveAvsender", {V_JURIDISK_PERSON_ID, V_LOGISK_DOKUMENT});
}

// Has the same parameters as NewAvsender but its own routine. As the shapes are equal, a wrong key
// here would pass the count check and reach the sender's routine instead, so take care when
// copying between the two groups.
void TTopark::NewMottaker(QVariant& V_JURIDISK_PERSON_ID, QVariant& V_LOGISK_DOKUMENT)
{
    Call("NewMottaker", {V_JURIDISK_PERSON_ID, V_LOGISK_DOKUMENT}, {&V_JURIDISK_PERSON_ID, &V_LOGISK_DOKUMENT});
}

void TTopark::UpdateMottaker(const QVariant& V_JURIDISK_PERSON_ID, const QVariant& V_LOGISK_DOKUMENT,
                             const QVariant& V_NEW_JURIDISK_PERSON_ID)
{
    Call("UpdateMottaker", {V_JURIDISK_PERSON_ID, V_LOGISK_DOKUMENT, V_NEW_JURIDISK_PERSON_ID});
}

void TTopark::RemoveMottaker(const QVariant& V_JURIDISK_PERSON_ID, const QVariant& V_LOGISK_DOKUMENT)
{
    Call("RemoveMottaker", {V_JURIDISK_PERSON_ID, V_LOGISK_DOKUMENT});
}

// Only V_ID comes back; the four texts are sent, and an empty one, such as a missing V_STILLING,
// arrives as null.
void TTopark::NewJuridiskPerson(QVariant& V_ID, const QVariant& V_ADRESSE, const QVariant& V_ER_INSTITUTT,
                                const QVariant& V_NAVN, const QVariant& V_STILLING)
{
    Call("NewJuridiskPerson", {V_ID, V_ADRESSE, V_ER_INSTITUTT, V_NAVN, V_STILLING}, {&V_ID});
}

// The journal number is a text, so an empty one is sent as null by Call.
void TTopark::NewJournalnrForDokument(const QVariant& V_LOGISK_DOKUMENT_ID, const QVariant& V_JOURNALNR)
{
    Call("NewJournalnrForDokument", {V_LOGISK_DOKUMENT_ID, V_JOURNALNR});
}

// A journal number has no id of its own here: the document id and the old text are sent together
// with the new text, so the caller must still have the old one.
void TTopark::UpdateJournalnrForDokument(const QVariant& V_LOGISK_DOKUMENT_ID, const QVariant& V_OLD_JOURNALNR,
                                         const QVariant& V_NEW_JOURNALNR)
{
    Call("UpdateJournalnrForDokument", {V_LOGISK_DOKUMENT_ID, V_OLD_JOURNALNR, V_NEW_JOURNALNR});
}

void TTopark::RemoveJournalnrForDok(const QVariant& V_LOGISK_DOKUMENT_ID, const QVariant& V_JOURNALNR)
{
    Call("RemoveJournalnrForDok", {V_LOGISK_DOKUMENT_ID, V_JOURNALNR});
}

// V_ID is declared otInteger, whereas the in/out V_SAK_I_DOKUMENT_ID of NewSakIDokument is
// otFloat.
void TTopark::NewSak(QVariant& V_ID, const QVariant& V_ID_HENDELSE)
{
    Call("NewSak", {V_ID, V_ID_HENDELSE}, {&V_ID});
}

// Takes ids of a document and a case, so callers that create these first use what
// NewLogiskDokument and NewSak handed back. Only the first id is in/out.
void TTopark::NewSakIDokument(QVariant& V_SAK_I_DOKUMENT_ID, const QVariant& V_HENDELSE_ID,
                              const QVariant& V_LOGISK_DOKUMENT_ID, const QVariant& V_SAK_ID)
{
    Call("NewSakIDokument", {V_SAK_I_DOKUMENT_ID, V_HENDELSE_ID, V_LOGISK_DOKUMENT_ID, V_SAK_ID}, {&V_SAK_I_DOKUMENT_ID});
}

void TTopark::UpdateSakIDokument(const QVariant& V_SAK_I_DOKUMENT_ID, const QVariant& V_HENDELSE_ID,
                                 const QVariant& V_LOGISK_DOKUMENT_ID, const QVariant& V_SAK_ID)
{
    Call("UpdateSakIDokument", {V_SAK_I_DOKUMENT_ID, V_HENDELSE_ID, V_LOGISK_DOKUMENT_ID, V_SAK_ID});
}

void TTopark::RemoveSakIDokument(const QVariant& V_SAK_I_DOKUMENT_ID)
{
    Call("RemoveSakIDokument", {V_SAK_I_DOKUMENT_ID});
}

// The in/out id is the second value but the first and only out variable: the out list counts
// in/out parameters alone, not positions among all values.
void TTopark::NewTemaForSakIDokument(const QVariant& V_BESKRIVELSE, QVariant& V_SAK_I_DOKUMENT_ID)
{
    Call("NewTemaForSakIDokument", {V_BESKRIVELSE, V_SAK_I_DOKUMENT_ID}, {&V_SAK_I_DOKUMENT_ID});
}

void TTopark::UpdateTemaForSakIDokument(const QVariant& V_BESKRIVELSE, const QVariant& V_SAK_I_DOKUMENT_ID,
                                        const QVariant& V_NEW_BESKRIVELSE)
{
    Call("UpdateTemaForSakIDokument", {V_BESKRIVELSE, V_SAK_I_DOKUMENT_ID, V_NEW_BESKRIVELSE});
}

// The id comes first here and the description second, the reverse of NewTemaForSakIDokument and
// UpdateTemaForSakIDokument. The table has the same order, so the two must be changed together.
void TTopark::RemoveTemaForSakIDokument(const QVariant& V_SAK_I_DOKUMENT_ID, const QVariant& V_BESKRIVELSE)
{
    Call("RemoveTemaForSakIDokument", {V_SAK_I_DOKUMENT_ID, V_BESKRIVELSE});
}

// Both ids are in/out, so the caller needs variables for both, even for a place that is already
// known.
void TTopark::NewStedForSakIDokument(QVariant& V_ID_STED, QVariant& V_SAK_I_DOKUMENT_ID)
{
    Call("NewStedForSakIDokument", {V_ID_STED, V_SAK_I_DOKUMENT_ID}, {&V_ID_STED, &V_SAK_I_DOKUMENT_ID});
}

void TTopark::UpdateStedForSakIDokument(const QVariant& V_ID_STED, const QVariant& V_SAK_I_DOKUMENT_ID,
                                        const QVariant& V_NEW_ID_STED)
{
    Call("UpdateStedForSakIDokument", {V_ID_STED, V_SAK_I_DOKUMENT_ID, V_NEW_ID_STED});
}

void TTopark::RemoveStedForSakIDokument(const QVariant& V_ID_STED, const QVariant& V_SAK_I_DOKUMENT_ID)
{
    Call("RemoveStedForSakIDokument", {V_ID_STED, V_SAK_I_DOKUMENT_ID});
}

// Unlike NewStedForSakIDokument, both ids are only sent. V_ID_MAPPE is otInteger here but otFloat
// in the update and remove routines.
void TTopark::NewMappeForSakIDokument(const QVariant& V_ID_MAPPE, const QVariant& V_SAK_I_DOKUMENT_ID)
{
    Call("NewMappeForSakIDokument", {V_ID_MAPPE, V_SAK_I_DOKUMENT_ID});
}

void TTopark::UpdateMappeForSakIDok(const QVariant& V_ID_MAPPE, const QVariant& V_SAK_I_DOKUMENT_ID,
                                    const QVariant& V_NEW_ID_MAPPE)
{
    Call("UpdateMappeForSakIDok", {V_ID_MAPPE, V_SAK_I_DOKUMENT_ID, V_NEW_ID_MAPPE});
}

void TTopark::RemoveMappeForSakIDok(const QVariant& V_ID_MAPPE, const QVariant& V_SAK_I_DOKUMENT_ID)
{
    Call("RemoveMappeForSakIDok", {V_ID_MAPPE, V_SAK_I_DOKUMENT_ID});
}

// The count goes along with the pair of ids as the last value; UpdateArkivtypeSakDokument takes
// the same three in the same order.
void TTopark::NewArkivtypeISakIDokument(const QVariant& V_ARKIVTYPE_ID, const QVariant& V_SAK_I_DOKUMENT_ID,
                                        const QVariant& V_ANTALL)
{
    Call("NewArkivtypeISakIDokument", {V_ARKIVTYPE_ID, V_SAK_I_DOKUMENT_ID, V_ANTALL});
}

void TTopark::UpdateArkivtypeSakDokument(const QVariant& V_ARKIVTYPE_ID, const QVariant& V_SAK_I_DOKUMENT_ID,
                                         const QVariant& V_ANTALL)
{
    Call("UpdateArkivtypeSakDokument", {V_ARKIVTYPE_ID, V_SAK_I_DOKUMENT_ID, V_ANTALL});
}

// Needs only the pair of ids, not the count.
void TTopark::RemoveArkivtypeSakDokument(const QVariant& V_ARKIVTYPE_ID, const QVariant& V_SAK_I_DOKUMENT_ID)
{
    Call("RemoveArkivtypeSakDokument", {V_ARKIVTYPE_ID, V_SAK_I_DOKUMENT_ID});
}
