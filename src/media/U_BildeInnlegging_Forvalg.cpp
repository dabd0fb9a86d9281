/*
 * Answers from the metadata tables which media types, media cards and relations a
 * collection-object table allows, and runs the question that picks one of them. The three list
 * methods share the helper Apne, which binds the values and executes the statement, after which
 * each method copies the rows into plain lists. They are meant to be called in order, since the
 * object type feeds the second list and the card table's id the third. QivVelgMediatype does not
 * use the lists itself: it sends a request through the user interaction and judges the answer.
 */
#include "media/U_BildeInnlegging_Forvalg.h"

#include "meta/QIV_MetaData.h"
#include "platform/oracle/OracleQuery.h"

#include <memory>

namespace {

// The list is distinct because several media card tables may have the same object type, and each
// type is to appear once.
const QString SqlMediaobjekttype = QStringLiteral(
    "select distinct o.objekt_type objekt_type from qiv_metadata.mb__samlingsobjekt_mediaobjekt t, "
    "qiv_metadata.mb__objekt o where t.mediakort_tabell_id= o.tabell_id  and\n"
    "t.samlingsobjekt_tabell_id= :tabell_id order by o.objekt_type");
// Distinct rows are ordered by what they show: every row has the same media object type (the one
// asked for), and a distinct list cannot be ordered by a column it does not hold.
const QString SqlMediakorttype = QStringLiteral(
    "select  distinct o.tabell_id, t.beskrivelse_kort from qiv_metadata.mb__samlingsobjekt_mediaobjekt s, "
    "qiv_metadata.mb__objekt o,qiv_metadata.skjema__tabell t\n"
    "where s.mediakort_tabell_id= o.tabell_id and s.mediakort_tabell_id=t.tabell_id and\n"
    "s.samlingsobjekt_tabell_id= :samlingsobjekt_tabell_id and o.objekt_type = :objekt_type "
    "order by t.beskrivelse_kort, o.tabell_id");
// No order is asked for, so callers cannot count on the relations coming in a certain sequence.
const QString SqlRelasjonstype = QStringLiteral(
    "select s.relasjon_id,r.navn,r.kort_beskrivelse from qiv_metadata.mb__samlingsobjekt_mediaobjekt "
    "s,qiv_felles.mediagruppe_relasjon r\n"
    "where s.relasjon_id=r.id and s.samlingsobjekt_tabell_id=:samlingsobjekt_tabell_id and "
    "s.mediakort_tabell_id=:mediakort_tabell_id");

} // namespace

TQivMediatypeForvalg::TQivMediatypeForvalg(const QivRef<IQivDBServices>& i_dbServices, int i_samlingsobjektTabellId)
    : fDBServices(i_dbServices), fSamlingsobjektTabellId(i_samlingsobjektTabellId)
{
    // The table id is not checked here; an id that is not in the metadata gives empty lists.
    QIV_ASSERT(fDBServices != nullptr);
}

namespace {

// Runs the statement on the services' session with its variables bound (integers or texts).
std::unique_ptr<TOracleQuery> Apne(const QivRef<IQivDBServices>& AServices, const QString& ASQL,
                                   const QList<QPair<QString, QVariant>>& AVariables)
{
    // The query is made on the heap because it is handed to the caller, who owns it and walks its
    // rows.
    auto q = std::make_unique<TOracleQuery>();
    AServices->AssignConnectionTo(q.get());
    q->SetSQL(ASQL);
    for (const auto& [name, value] : AVariables) {
        // Only a variant that holds an int is declared as an integer. An id passed as another
        // number type, such as a 64-bit one, would be declared as a text, so callers must pass
        // int.
        q->DeclareVariable(name, value.typeId() == QMetaType::Int ? otInteger : otString);
        q->SetVariable(name, value);
    }
    // The callers read from the current row at once and call Next afterwards, so Execute has to
    // leave the query on its first row.
    q->Execute();
    return q;
}

} // namespace

QStringList TQivMediatypeForvalg::Mediaobjekttyper() const
{
    const auto q = Apne(fDBServices, SqlMediaobjekttype, {{QStringLiteral("tabell_id"), fSamlingsobjektTabellId}});
    QStringList types;
    for (; !q->Eof(); q->Next())
        types << q->FieldAsString(QStringLiteral("objekt_type"));
    return types;
}

QList<TQivMediatypeForvalg::TMediakorttype> TQivMediatypeForvalg::Mediakorttyper(const QString& i_objektType) const
{
    // The object type must be a text as Mediaobjekttyper returned it, because the statement
    // compares it for equality.
    const auto q = Apne(fDBServices, SqlMediakorttype,
                        {{QStringLiteral("samlingsobjekt_tabell_id"), fSamlingsobjektTabellId},
                         {QStringLiteral("objekt_type"), i_objektType}});
    QList<TMediakorttype> rows;
    for (; !q->Eof(); q->Next())
        rows.append({int(q->FieldAsInteger(QStringLiteral("tabell_id"))), q->FieldAsString(QStringLiteral("beskrivelse_kort"))});
    return rows;
}

QList<TQivMediatypeForvalg::TRelasjon> TQivMediatypeForvalg::Relasjoner(int i_mediakortTabellId) const
{
    const auto q = Apne(fDBServices, SqlRelasjonstype,
                        {{QStringLiteral("samlingsobjekt_tabell_id"), fSamlingsobjektTabellId},
                         {QStringLiteral("mediakort_tabell_id"), i_mediakortTabellId}});
    QList<TRelasjon> rows;
    // A null id becomes 0, which KanVelges refuses, so such a row can be listed but not chosen.
    for (; !q->Eof(); q->Next())
        rows.append({q->FieldIsNull(QStringLiteral("relasjon_id")) ? 0 : int(q->FieldAsInteger(QStringLiteral("relasjon_id"))),
                     q->FieldAsString(QStringLiteral("navn")), q->FieldAsString(QStringLiteral("kort_beskrivelse"))});
    return rows;
}

bool QivVelgMediatype(const QivRef<IQivDBServices>& i_dbServices, TQivMetaData_Table* i_samlingsobjektTable,
                      TQivMetaData_Table*& o_mediakortTable, int& o_relasjonID)
{
    QIV_ASSERT(i_dbServices != nullptr);
    QIV_ASSERT(i_samlingsobjektTable != nullptr);
    // The results are reset before anything else, so that each return of false, and the exception
    // too, leaves null and 0 instead of the caller's old values.
    o_mediakortTable = nullptr;
    o_relasjonID = 0;
    TQivMediatypeForvalgRequest request;
    request.DBServices = i_dbServices;
    request.SamlingsobjektTable = i_samlingsobjektTable;
    if (!QivInteraction().ExecuteForm(request))
        return false;
    // This test must come before the general one below, which would turn the case into a silent
    // false. A card type with id 412 and no table raises the message; id 0 and no table counts as
    // nothing chosen.
    if (request.MediakortTable == nullptr && request.MediakortTabellId > 0)
        throw Exception(QivMediakortUtenforApplikasjonTekst(request.MediakortTabellId));
    // Both parts are needed: a table with relation 0 gives false, and the outputs stay null and 0.
    if (request.MediakortTable == nullptr || request.RelasjonID <= 0)
        return false;
    o_mediakortTable = request.MediakortTable;
    o_relasjonID = request.RelasjonID;
    return true;
}

QString QivMediakortUtenforApplikasjonTekst(int i_tabellId)
{
    return QStringLiteral("Mediakorttypen (tabell %1) er ikke med i applikasjonens metadata og kan ikke velges her. "
                          "Kontakt den som har ansvar for metadataene.")
        .arg(i_tabellId);
}
