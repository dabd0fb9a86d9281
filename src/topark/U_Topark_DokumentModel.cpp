/*
 * Keeps the datasets behind one physical document: its logical documents, their parties and cases,
 * what hangs on each case, and the page copies. Tabell declares the datasets as plain data, the
 * constructor has the kit build them and looks them up by name, and VisDokument opens the top one,
 * which the details follow. Edits pass through the hook from SkrivGjennom, which checks the
 * masters, turns a typed name into a person and calls a writer of the database package. The
 * session must be set before anything is opened, and fPackage before a row with a package writer
 * is stored. Ids of current rows are read from the datasets, so there is no second copy to keep in
 * step.
 */
#include "topark/U_Topark_DokumentModel.h"

#include "basis/L1DebugWindow.h"
#include "basis/QIV_Basis.h"
#include "basis/QIV_Interaction.h"
#include "platform/common/QivException.h"
#include "platform/oracle/OracleQuery.h"
#include "topark/QIV_OraclePackage_Topark.h"
#include "topark/U_ToparkDokumentKopier.h"
#include "topark/U_ToparkVelgere.h"

#include <QDate>

namespace {

// The text "0" that the flag fields take for no; despite the name it is not an SQL null.
const QString kNull = QStringLiteral("0");

QString S(const char* AText)
{
    return QString::fromUtf8(AText);
}

} // namespace

TToparkDokumentModel::TToparkDokumentModel(QObject* AOwner) : QObject(AOwner)
{
    setObjectName(QStringLiteral("DokumentModel"));
    // Tabell runs before the dataset members below are assigned. Its callbacks capture this and
    // read the members only when a row is added or written, so Tabell itself must not use a member
    // dataset directly.
    fKit = new TQivDatasetKit(this, Tabell());
    // The names must match those declared in Tabell letter for letter; a dataset that is renamed
    // has to be changed in both places.
    const auto ds = [this](const char* AName) { return fKit->DataSet(QString::fromLatin1(AName)); };
    dsetFysiskDokument = ds("dsetFysiskDokument");
    dsetLogiskDokument = ds("dsetLogiskDokument");
    dsetAvsender = ds("dsetAvsender");
    dsetMottaker = ds("dsetMottaker");
    dsetJournalNrForDokument = ds("dsetJournalNrForDokument");
    dsetLokalitetForDokument = ds("dsetLokalitetForDokument");
    dsetKartskapForDokument = ds("dsetKartskapForDokument");
    dsetSakIDokument = ds("dsetSakIDokument");
    dsetTemaForSakIDokument = ds("dsetTemaForSakIDokument");
    dsetArkivTypeForSakIDokument = ds("dsetArkivTypeForSakIDokument");
    dsetStedForSakIDokument = ds("dsetStedForSakIDokument");
    dsetGjenstandISakIDokument = ds("dsetGjenstandISakIDokument");
    dsetMappeForSakIDokument = ds("dsetMappeForSakIDokument");
    dsetSideKopi = ds("dsetSideKopi");
    qryJuridiskPerson = ds("qryJuridiskPerson");
    dsetPerson = ds("dsetPerson");
    qryDokumentType = ds("qryDokumentType");
    dsetHendelse = ds("dsetHendelse");
    dsetArkivType = ds("dsetArkivType");
    dsetOppbevaringssted = ds("dsetOppbevaringssted");

    qryKommuneIDForDokument = new TOracleQuery(this);
    qryKommuneIDForDokument->setObjectName(QStringLiteral("qryKommuneIDForDokument"));
    // Goes from the document to its folder, from the folder to its place and from there to the
    // municipality. These are inner joins, so a document without a folder, or a folder without a
    // place, gives no row.
    qryKommuneIDForDokument->SetSQL(S("select admsted1.id_kommune from fysisk_dokument, mappe, admsted1 where "
                                      "fysisk_dokument.doknr=:doknr and mappe.id=fysisk_dokument.id_mappe and "
                                      "mappe.id_admsted1=admsted1.id_sted"));
    qryKommuneIDForDokument->DeclareVariable(QStringLiteral("DOKNR"), otInteger);
}

QList<TQivDatasetDecl> TToparkDokumentModel::Tabell()
{
    // One row per dataset: name, statement, key, updating table, master with the fields that link
    // them, writer, defaults of new rows; the short lists last.
    const auto rad = [](const char* AName, QStringList ASql, const char* AKey, const char* AMaster = "",
                        const char* AMasterFields = "", const char* ADetailFields = "") {
        TQivDatasetDecl d;
        d.Name = QString::fromLatin1(AName);
        d.SQL = std::move(ASql);
        d.Key = QString::fromLatin1(AKey);
        d.Master = QString::fromLatin1(AMaster);
        d.MasterFields = QString::fromLatin1(AMasterFields);
        d.DetailFields = QString::fromLatin1(ADetailFields);
        return d;
    };
    // The field name is a parameter because the sender and recipient views call the link
    // LOGISK_DOKUMENT, while the other tables call it LOGISK_DOKUMENT_ID.
    // GjeldendeLogiskDokumentID throws when there is no usable id, so a row is not linked to
    // nothing.
    const auto underLogisk = [this](TOracleDataSet* d, const char* AField) {
        d->FieldByName(QString::fromLatin1(AField))->SetValue(GjeldendeLogiskDokumentID());
    };
    // Copies the key of the current case without a check of its own. NyRad stores an unsaved case
    // before it appends a row below it, so from there the key belongs to a stored case.
    const auto underSak = [this](TOracleDataSet* d) {
        d->FieldByName(QStringLiteral("SAK_I_DOKUMENT_ID"))
            ->SetValue(dsetSakIDokument->FieldByName(QStringLiteral("SAK_I_DOKUMENT_ID"))->Value());
    };
    QList<TQivDatasetDecl> t;

    // The outer join keeps a document whose folder is missing in the result, with an empty
    // mappe_navn.
    TQivDatasetDecl d = rad("dsetFysiskDokument",
        {S("select FYSISK_DOKUMENT.ROWID, FYSISK_DOKUMENT.*, mappe.navn mappe_navn from FYSISK_DOKUMENT, mappe where "
           "DOKNR=:DOKNR and id_mappe=mappe.id(+)")}, "DOKNR");
    // This dataset has no master to supply the number, so the variable is declared here and given
    // its value by VisDokument.
    d.Variables = {{QStringLiteral("DOKNR"), otInteger}};
    d.WriteThrough = SkrivGjennom(d.Name, ApplyRecord_FysiskDokument);
    t << d;

    // rad returns a fresh declaration each time, so flags set for the previous dataset, such as
    // AskBeforeDelete, do not carry over to the next.
    d = rad("dsetLogiskDokument",
        {S("select LOGISK_DOKUMENT.ROWID, LOGISK_DOKUMENT.*, dokumenttype.beskrivelse dokumenttypebeskrivelse from "
           "LOGISK_DOKUMENT, dokumenttype where logisk_dokument.fysisk_dokument_nr=:fysisk_dokument_nr and "
           "ID_Dokumenttype=DOKUMENTTYPE.ID(+) order by dato")},
        "ID", "dsetFysiskDokument", "DOKNR", "FYSISK_DOKUMENT_NR");
    d.SequenceFields = {QStringLiteral("ID=LOGISK_DOKUMENT_SEQ")};
    d.RequiredFields = {QStringLiteral("ID"), QStringLiteral("FYSISK_DOKUMENT_NR")};
    d.AskBeforeDelete = true;
    d.WriteThrough = SkrivGjennom(d.Name, ApplyRecord_LogiskDokument);
    d.OnNewRecord = [this](TOracleDataSet* ds) {
        // GjeldendeDokNr falls back to the number that was asked for, so this is filled even when
        // the physical document has no row to read.
        ds->FieldByName(QStringLiteral("FYSISK_DOKUMENT_NR"))->SetValue(GjeldendeDokNr());
        // Midnight of today: the field takes a date with time, but only the day is meant to count.
        ds->FieldByName(QStringLiteral("REGISTRERINGSDATO"))->SetValue(QDateTime(QDate::currentDate(), QTime(0, 0)));
        for (const char* f : {"USIKKER", "ER_VEDLEGG", "AVSENDERMOTTAKER_ER_AVSKJERMET"})
            ds->FieldByName(QString::fromLatin1(f))->SetValue(kNull);
    };
    t << d;

    for (const auto& [name, view, handler] :
         {std::tuple{"dsetAvsender", "V_AVSENDER", TToparkRecordHandler(ApplyRecord_Avsender)},
          std::tuple{"dsetMottaker", "V_MOTTAKER", TToparkRecordHandler(ApplyRecord_Mottaker)}}) {
        // arg replaces each %1 at once, so the view's name becomes both the source and the prefix
        // of the columns, as in "select V_AVSENDER.ROWID, V_AVSENDER.* from V_AVSENDER".
        d = rad(name, {S("select %1.ROWID, %1.* from %1 where logisk_dokument = :logisk_dokument").arg(QString::fromLatin1(view))},
                "JURIDISK_PERSON_ID", "dsetLogiskDokument", "ID", "LOGISK_DOKUMENT");
        d.WriteThrough = SkrivGjennom(d.Name, handler);
        d.OnNewRecord = [underLogisk](TOracleDataSet* ds) { underLogisk(ds, "LOGISK_DOKUMENT"); };
        t << d;
    }

    d = rad("dsetJournalNrForDokument",
        {S("select journalnr_for_dokument.rowid, journalnr_for_dokument.* from journalnr_for_dokument where "
           "logisk_dokument_id = :logisk_dokument_id")},
        "JOURNALNR", "dsetLogiskDokument", "ID", "LOGISK_DOKUMENT_ID");
    d.AskBeforeDelete = true;
    d.WriteThrough = SkrivGjennom(d.Name, ApplyRecord_JournalNrForDokument);
    d.OnNewRecord = [underLogisk](TOracleDataSet* ds) { underLogisk(ds, "LOGISK_DOKUMENT_ID"); };
    t << d;

    // The views of localities and map cabinets are written by the datasets themselves; the end of a
    // range may stay empty (under either name the view gives it).
    for (const auto& [name, view, fra, til] :
         {std::tuple{"dsetLokalitetForDokument", "V_LOKALITET_FOR_DOKUMENT", "LOKALITET_ID_FRA", "LOKALITET_ID_TIL"},
          std::tuple{"dsetKartskapForDokument", "V_KARTSKAP_FOR_DOKUMENT", "KARTSKAPNR_FRA", "KARTSKAPNR_TIL"}}) {
        d = rad(name, {S("select t.ROWID, t.* from %1 t where logisk_dokument_id = :logisk_dokument_id").arg(QString::fromLatin1(view))},
                fra, "dsetLogiskDokument", "ID", "logisk_dokument_id");
        // For localities this gives LOKALITET_ID_TIL and V_LOKALITET_ID_TIL.
        d.OptionalFields = {QString::fromLatin1(til), QStringLiteral("V_") + QString::fromLatin1(til)};
        d.AskBeforeDelete = true;
        // Without a handler the hook leaves AHandled as it came, which leaves the writing to the
        // dataset. Mastere also returns an empty list for these datasets, so the hook checks
        // nothing on insert either.
        d.WriteThrough = SkrivGjennom(d.Name, nullptr);
        d.OnNewRecord = [underLogisk](TOracleDataSet* ds) { underLogisk(ds, "LOGISK_DOKUMENT_ID"); };
        t << d;
    }

    d = rad("dsetSakIDokument",
        {S("select sak_i_dokument.rowid, sak_i_dokument.* from sak_i_dokument where logisk_dokument_id = "
           ":logisk_dokument_id")},
        "SAK_I_DOKUMENT_ID", "dsetLogiskDokument", "ID", "LOGISK_DOKUMENT_ID");
    d.SequenceFields = {QStringLiteral("SAK_I_DOKUMENT_ID=SAK_I_DOKUMENT_SEQ")};
    d.WriteThrough = SkrivGjennom(d.Name, ApplyRecord_SakIDokument);
    d.OnNewRecord = [underLogisk](TOracleDataSet* ds) { underLogisk(ds, "LOGISK_DOKUMENT_ID"); };
    t << d;

    d = rad("dsetTemaForSakIDokument",
        {S("select rowid, sak_i_dokument_id, beskrivelse from tema_for_sak_i_dokument where sak_i_dokument_id = "
           ":sak_i_dokument_id")},
        "BESKRIVELSE", "dsetSakIDokument", "SAK_I_DOKUMENT_ID", "SAK_I_DOKUMENT_ID");
    d.AskBeforeDelete = true;
    d.WriteThrough = SkrivGjennom(d.Name, ApplyRecord_TemaForSakIDokument);
    d.OnNewRecord = underSak;
    t << d;

    // The outer join keeps a row whose archive type is missing from arkivtype; its description is
    // then empty.
    d = rad("dsetArkivTypeForSakIDokument",
        {S("select arkivtype_i_sak_i_dokument.rowid, arkivtype_i_sak_i_dokument.*, arkivtype.beskrivelse"),
         S("from arkivtype_i_sak_i_dokument, arkivtype where arkivtype.id(+)= arkivtype_i_sak_i_dokument.arkivType_id "
           "AND sak_i_dokument_id = :sak_i_dokument_id")},
        "ARKIVTYPE_ID", "dsetSakIDokument", "SAK_I_DOKUMENT_ID", "SAK_I_DOKUMENT_ID");
    d.WriteThrough = SkrivGjennom(d.Name, ApplyRecord_ArkivTypeForSakIDokument);
    d.OnNewRecord = underSak;
    t << d;

    d = rad("dsetStedForSakIDokument",
        {S("select sted_for_sak_i_dokument.rowid, sted_for_sak_i_dokument.*, gnavn, gnr, kommunenavn from "
           "sted_for_sak_i_dokument, admsted1"),
         S("where admsted1.id_sted(+)= sted_for_sak_i_dokument.id_sted and sak_i_dokument_id = :sak_i_dokument_id "
           "order by kommunenavn, gnavn, gnr")},
        "ID_STED", "dsetSakIDokument", "SAK_I_DOKUMENT_ID", "SAK_I_DOKUMENT_ID");
    // The statement joins admsted1 only to show names and numbers, so the table the rows belong to
    // is named here.
    d.UpdatingTable = QStringLiteral("sted_for_sak_i_dokument");
    d.WriteThrough = SkrivGjennom(d.Name, ApplyRecord_StedForSakIDokument);
    d.OnNewRecord = underSak;
    t << d;

    d = rad("dsetGjenstandISakIDokument",
        {S("select t.rowid, t.sak_i_dokument_id, t.signatur, t.museumsnr_fra, t.v_MUSEUMSNR_TIL"),
         S("from v_gjenstand_i_sak_i_dokument t "), S("where sak_i_dokument_id = :sak_i_dokument_id")},
        "MUSEUMSNR_FRA", "dsetSakIDokument", "SAK_I_DOKUMENT_ID", "SAK_I_DOKUMENT_ID");
    d.AskBeforeDelete = true;
    d.WriteThrough = SkrivGjennom(d.Name, nullptr);
    d.OnNewRecord = underSak;
    t << d;

    // Unlike the place list this is an inner join: a row whose folder no longer exists in mappe is
    // not shown.
    d = rad("dsetMappeForSakIDokument",
        {S("select t.rowid, m.navn, t.*/*t.id_mappe, t.sak_i_dokument_id */ from mappe_for_sak_i_dokument t, mappe m "
           "where  sak_i_dokument_id = :sak_i_dokument_id  and t.id_mappe=m.id order by m.navn")},
        "ID_MAPPE", "dsetSakIDokument", "SAK_I_DOKUMENT_ID", "SAK_I_DOKUMENT_ID");
    d.UpdatingTable = QStringLiteral("mappe_for_sak_i_dokument");
    d.WriteThrough = SkrivGjennom(d.Name, ApplyRecord_MappeForSakIDokument);
    d.OnNewRecord = underSak;
    t << d;

    d = rad("dsetSideKopi", {ToparkSideKopiSql()}, "MEDIAFIL_ID", "dsetFysiskDokument", "DOKNR", "DOKNR");
    // DOKNR comes from the master, but TABELL_ID has no field to follow and is set by VisDokument
    // before the document opens.
    d.Variables = {{QStringLiteral("TABELL_ID"), otInteger}};
    d.ReadOnly = true;
    t << d;

    // The short lists, read once.
    for (const auto& [name, sql] :
         {std::pair{"qryJuridiskPerson", "select rowid, id,navn from juridisk_person order by navn"},
          std::pair{"dsetPerson", "select id, navn from person order by navn"},
          std::pair{"qryDokumentType", "select id, beskrivelse from dokumenttype order by beskrivelse"},
          std::pair{"dsetHendelse", "select * from hendelse order by beskrivelse"},
          std::pair{"dsetArkivType", "select * from arkivtype order by beskrivelse"},
          std::pair{"dsetOppbevaringssted", "select id, paaskrift from oppbevaringssted order by paaskrift"}}) {
        // No master is given, so these lists stand alone and do not change with the document. The
        // order by in qryJuridiskPerson also decides which of two persons with the same name
        // PersonTekst finds first.
        d = rad(name, {S(sql)}, "ID");
        d.ShortList = true;
        t << d;
    }
    return t;
}

// Makes the hook that runs as a row of the named dataset is written. It reads fPackage when it
// runs, not when it is made, so the package may be set after the constructor. An exception from
// the checks leaves the hook before the writer is called.
TQivWriteThrough TToparkDokumentModel::SkrivGjennom(const QString& ADataSet, TToparkRecordHandler AHandler)
{
    return [this, ADataSet, AHandler](TOracleDataSet* ds, TUpdateKind AKind, QString& ARowId, bool& AHandled) {
        // Only a new row can sit below a master that is not stored yet, so edits and deletes skip
        // the check.
        if (AKind == ukInsert)
            KontrollerMastere(ds);
        // A name typed into a sender or recipient row: the person of that name, else the search.
        if (AKind != ukDelete && (ADataSet == QLatin1String("dsetAvsender") || ADataSet == QLatin1String("dsetMottaker")))
            PersonTekst(ds);
        if (AHandler)
            ToparkApplyRecordHook(AHandler, fPackage)(ds, AKind, ARowId, AHandled);
    };
}

void TToparkDokumentModel::SetSession(TOracleSession* ASession)
{
    fKit->SetSession(ASession);
    // This query is made outside the kit, so the kit's SetSession does not reach it.
    qryKommuneIDForDokument->SetSession(ASession);
}

void TToparkDokumentModel::Open()
{
    // The order in which the archive has always opened them (details follow their masters).
    for (TOracleDataSet* ds : {dsetFysiskDokument, dsetLogiskDokument, qryJuridiskPerson, dsetLokalitetForDokument,
                               dsetKartskapForDokument, dsetOppbevaringssted, dsetAvsender, dsetMottaker, qryDokumentType,
                               dsetHendelse, dsetSakIDokument, dsetTemaForSakIDokument, dsetArkivTypeForSakIDokument,
                               dsetGjenstandISakIDokument, dsetStedForSakIDokument, dsetMappeForSakIDokument, dsetArkivType,
                               dsetSideKopi, dsetJournalNrForDokument, dsetPerson}) {
        // Printed before the opening, so when a statement fails the last line in the debug window
        // names its dataset.
        DebugWindow()->Print(QStringLiteral("Activate: ") + ds->objectName());
        // Closing first makes a repeated call read everything again instead of keeping rows that
        // are already open.
        ds->Close();
        ds->Open();
    }
    DebugWindow()->Print(QStringLiteral("...ferdig med aktivering..."));
}

void TToparkDokumentModel::VisDokument(int ADokNr, int ATableId)
{
    dsetFysiskDokument->Close();
    // Must be in place before the document opens, since the page list runs with it as a detail.
    dsetSideKopi->SetVariable(QStringLiteral("TABELL_ID"), ATableId);
    // The page list and every other detail follow the document as it opens.
    fKit->OpenOn(dsetFysiskDokument->objectName(), {{QStringLiteral("DOKNR"), ADokNr}});
}

// A list that does not follow may hold rows of an earlier document or none. The methods that add,
// delete or step through rows therefore call the kit's Wake on their dataset before they use it.
void TToparkDokumentModel::FolgLister(bool ASaker, bool AKopier)
{
    fKit->SetFollowing(dsetSakIDokument, ASaker);
    fKit->SetFollowing(dsetSideKopi, AKopier);
}

// Gives 0 when the dataset is closed, the number in the row when a stored row is current, and
// otherwise the number asked for. After VisDokument with 123, where no such document exists, the
// answer is 123.
int TToparkDokumentModel::GjeldendeDokNr() const
{
    if (!dsetFysiskDokument->Active())
        return 0;
    if (dsetFysiskDokument->State() != dsInsert && !dsetFysiskDokument->IsEmpty())
        return int(dsetFysiskDokument->FieldByName(QStringLiteral("DOKNR"))->AsInteger());
    const QVariant asked = dsetFysiskDokument->GetVariable(QStringLiteral("DOKNR"));
    return asked.isNull() ? 0 : asked.toInt();
}

// Throws instead of returning 0, so callers can use the result as a link without testing it. A row
// being entered gets past the test for an empty dataset, but its ID must already be filled with
// something other than 0.
int TToparkDokumentModel::GjeldendeLogiskDokumentID() const
{
    TOracleDataSet* ds = dsetLogiskDokument;
    QIV_ASSERT(ds->Active());
    if (ds->State() != dsInsert && ds->IsEmpty())
        throw Exception(ToparkDokumentText::DatasettTomt);
    TOracleField* id = ds->FieldByName(QStringLiteral("ID"));
    if (id->IsNull())
        throw Exception(ToparkDokumentText::IdNull);
    if (id->AsInteger() == 0)
        throw Exception(ToparkDokumentText::IdNull0);
    return int(id->AsInteger());
}

int TToparkDokumentModel::KommuneIDForGjeldendeDokument()
{
    if (!dsetFysiskDokument->Active())
        return -1;
    IQivWait wait = QivWaitManager()->Wait();
    qryKommuneIDForDokument->SetVariable(QStringLiteral("DOKNR"), GjeldendeDokNr());
    qryKommuneIDForDokument->Execute();
    // No row and an empty municipality both give -1. The place picker takes a value that is not
    // above 0 as a request for all places.
    if (qryKommuneIDForDokument->Eof() || qryKommuneIDForDokument->Field(0).isNull())
        return -1;
    return qryKommuneIDForDokument->Field(0).toInt();
}

// An empty date is accepted. Only the day is compared: 01.01.1500 passes and 31.12.1499 is
// refused, and any time today passes while tomorrow is refused.
void TToparkDokumentModel::KontrollerDato(const QDateTime& ADato)
{
    if (!ADato.isValid())
        return;
    if (ADato.date().year() < 1500)
        throw Exception(ToparkDokumentText::DatoFor1500 + ADato.date().toString(QStringLiteral("dd.MM.yyyy")));
    if (ADato.date() > QDate::currentDate())
        throw Exception(ToparkDokumentText::DatoIFremtiden);
}

QList<TOracleDataSet*> TToparkDokumentModel::Mastere(TOracleDataSet* ADataSet) const
{
    // Themes, the views the datasets write themselves and the physical document are not checked;
    // a special folder is checked up to its logical document.
    if (ADataSet == dsetTemaForSakIDokument || ADataSet == dsetLokalitetForDokument ||
        ADataSet == dsetKartskapForDokument || ADataSet == dsetGjenstandISakIDokument || ADataSet == dsetSideKopi)
        return {};
    QList<TOracleDataSet*> mastere = fKit->Masters(ADataSet);
    // A folder row therefore passes the check while its case is still unsaved, where a place row
    // would raise the error.
    if (ADataSet == dsetMappeForSakIDokument)
        mastere.removeAll(dsetSakIDokument);
    return mastere;
}

// One master in insert state is enough to raise the error, and the text names the pair, for
// example "(dsetSakIDokument > dsetStedForSakIDokument)".
void TToparkDokumentModel::KontrollerMastere(TOracleDataSet* ADataSet) const
{
    for (TOracleDataSet* master : Mastere(ADataSet))
        if (master->State() == dsInsert)
            QivRaiseInternalError(ToparkDokumentText::MasterIkkeLagret + QStringLiteral(" (") + master->objectName() +
                                      QStringLiteral(" > ") + ADataSet->objectName() + u')',
                                  QStringLiteral("TQIVV_Topark_Dokument.KontrollerMastere"));
}

// Reads the direct details again after their master has been stored, so that they run with the key
// it has now.
void TToparkDokumentModel::FolgMaster(TOracleDataSet* AMaster)
{
    for (TOracleDataSet* d : AMaster->DetailList()) {
        d->Close();
        d->Open();
    }
}

void TToparkDokumentModel::NyRad(TOracleDataSet* ADataSet)
{
    QIV_ASSERT(ADataSet != nullptr);
    fKit->Wake(ADataSet);
    // The case row is stored before anything is added to it.
    if (ADataSet->Master() == dsetSakIDokument && dsetSakIDokument->State() == dsInsert) {
        // Storing the case takes it out of insert state; without this the check of the masters
        // below would raise an error for a place or an archive type.
        dsetSakIDokument->Post();
        FolgMaster(dsetSakIDokument);
    }
    KontrollerMastere(ADataSet);
    ADataSet->Append();
    // Other rows stay in insert state for the user to fill in; they are stored by a later Post.
    if (ADataSet != dsetLogiskDokument)
        return;
    // A new logical document is stored at once (its writer asks first); its details follow it.
    try {
        ADataSet->Post();
    } catch (...) {
        // Takes the refused row out of the dataset again, and the caller still gets the exception.
        // Without the Cancel the dataset would stay in insert state, and KontrollerMastere would
        // then stop new rows below it.
        ADataSet->Cancel();
        throw;
    }
    FolgMaster(ADataSet);
}

void TToparkDokumentModel::SlettRad(TOracleDataSet* ADataSet)
{
    QIV_ASSERT(ADataSet != nullptr);
    fKit->Wake(ADataSet);
    if (!ADataSet->Active() || ADataSet->IsEmpty())
        return;
    // A row still being entered is dropped without a question, since nothing of it has been
    // stored. For the rest, the declaration in Tabell decides whether the user is asked.
    if (fKit->Decl(ADataSet).AskBeforeDelete && ADataSet->State() != dsInsert &&
        !QivAskOkCancel(ToparkDokumentText::SlettePosten))
        return;
    ADataSet->Delete();
}

// Shared by the two pickers' additions: appends a row below the current case, sets the one id and
// stores it at once. The result is false when the document has no case to add to.
bool TToparkDokumentModel::LeggTilISak(TOracleDataSet* ADataSet, const QString& AField, int AId)
{
    fKit->Wake(ADataSet);
    QIV_ASSERT(dsetSakIDokument->Active());
    KontrollerMastere(ADataSet);
    if (dsetSakIDokument->State() != dsInsert && dsetSakIDokument->IsEmpty())
        return false;
    // Append runs the declaration's OnNewRecord, which links the row to the case, so only the
    // picked id remains to be set.
    ADataSet->Append();
    ADataSet->FieldByName(AField)->SetValue(AId);
    try {
        ADataSet->Post();
    } catch (...) {
        ADataSet->Cancel();
        throw;
    }
    // The new row has only its ids. Reading the list again brings in the joined names, such as
    // GNAVN or the folder's NAVN, and puts the row in its sorted place.
    ADataSet->Refresh();
    return true;
}

bool TToparkDokumentModel::LeggTilMappe(int AMappeID)
{
    return LeggTilISak(dsetMappeForSakIDokument, QStringLiteral("ID_MAPPE"), AMappeID);
}

bool TToparkDokumentModel::LeggTilSted(int AStedID)
{
    return LeggTilISak(dsetStedForSakIDokument, QStringLiteral("ID_STED"), AStedID);
}

void TToparkDokumentModel::SettAvskjermetDokument(bool AOn)
{
    TOracleDataSet* ds = dsetFysiskDokument;
    if (!ds->Active() || ds->IsEmpty())
        return;
    // A row already being edited or entered is left in that state, so the user's other unsaved
    // changes are stored together with the flag.
    if (ds->State() == dsBrowse)
        ds->Edit();
    ds->FieldByName(QStringLiteral("DOKUMENTET_ER_AVSKJERMET"))->SetValue(AOn ? QStringLiteral("1") : kNull);
    ds->Post();
}

QString TToparkDokumentModel::PersonSokSql()
{
    // Only the column is put in capitals, so the value bound to :navn must be in capitals already.
    // A % or _ meant literally needs a backslash before it, which is what the escape clause names.
    return S("select navn, adresse, id from juridisk_person where upper(navn) like :navn escape '\\' order by navn");
}

// Runs inside the write, before the package writer, so that JURIDISK_PERSON_ID is right when the
// row is stored. Typing "bispen" finds "Bispen" for a recipient, but for a sender it goes on to
// the search.
void TToparkDokumentModel::PersonTekst(TOracleDataSet* ADataSet)
{
    TOracleField* navn = ADataSet->FieldByName(QStringLiteral("NAVN"));
    TOracleField* id = ADataSet->FieldByName(QStringLiteral("JURIDISK_PERSON_ID"));
    const QString typed = navn->AsString().trimmed();
    const bool changed = navn->Value() != navn->OldValue() || ADataSet->State() == dsInsert;
    // An untouched or blank name leaves the person id as it is, so editing another field does not
    // start a search.
    if (!changed || typed.isEmpty())
        return;
    // The name in the list of persons: that person (the list's first of that name); senders are
    // matched with case, recipients without.
    const Qt::CaseSensitivity cs = ADataSet == dsetAvsender ? Qt::CaseSensitive : Qt::CaseInsensitive;
    TOracleDataSet* liste = qryJuridiskPerson;
    const int navnKolonne = liste->FieldByName(QStringLiteral("NAVN"))->Index();
    const int idKolonne = liste->FieldByName(QStringLiteral("ID"))->Index();
    // Compares with the rows the short list holds in memory, without a query; a person added to
    // the table since the list was read is not found here.
    for (int row = 0; row < liste->RecordCount(); ++row)
        if (QString::compare(liste->FieldValue(row, navnKolonne).toString(), typed, cs) == 0) {
            id->SetValue(liste->FieldValue(row, idKolonne));
            return;
        }
    // Not in the list: the search, with what was typed; nothing picked keeps the row as it is.
    if (!VelgPerson || !VelgPerson(ADataSet, typed))
        QivAbort();
}

void TToparkDokumentModel::SettPerson(TOracleDataSet* ADataSet, const QVariant& AId)
{
    // Edit is called only from browse state, so a row being entered keeps what has been typed. The
    // row is not stored here; that is left to the caller.
    if (ADataSet->State() == dsBrowse)
        ADataSet->Edit();
    ADataSet->FieldByName(QStringLiteral("JURIDISK_PERSON_ID"))->SetValue(AId);
}

// ANavn is a copy, so the trimmed name that ToparkNyPerson writes back stays in this method. Both
// ways of leaving the dialog without a person give false and leave the row alone.
bool TToparkDokumentModel::NyPerson(TOracleDataSet* ADataSet, QString ANavn)
{
    QIV_ASSERT(ADataSet != nullptr);
    int id = -1;
    try {
        id = ToparkNyPerson(fPackage, ANavn);
    } catch (const EAbort&) {
        return false;
    }
    // The list must hold the new person before the id is used, since PersonTekst looks names up
    // there. It is also read again when the window was closed without an answer.
    qryJuridiskPerson->Refresh();
    if (id == -1)
        return false;
    SettPerson(ADataSet, id);
    return true;
}

QList<TToparkListe> TToparkDokumentModel::Lister() const
{
    using K = QList<QPair<QString, QString>>;
    const auto k = [](std::initializer_list<std::pair<const char*, const char*>> AKolonner) {
        K kolonner;
        // Field names are plain ASCII, but the headings hold Norwegian letters, as in "Gårdsnavn",
        // and must be decoded as UTF-8.
        for (const auto& [felt, tekst] : AKolonner)
            kolonner.append({QString::fromLatin1(felt), QString::fromUtf8(tekst)});
        return kolonner;
    };
    const auto liste = [](TOracleDataSet* ADataSet, K AKolonner) {
        TToparkListe l;
        l.DataSet = ADataSet;
        // Cuts the four letters "dset" and puts "grd" in their place, so dsetAvsender gives
        // grdAvsender. A dataset with another prefix, such as qryDokumentType, would lose the
        // wrong letters.
        l.Grid = QStringLiteral("grd") + ADataSet->objectName().mid(4);
        l.Kolonner = std::move(AKolonner);
        return l;
    };
    // The logical documents: a navigator of their own, but no typing in the grid.
    TToparkListe logisk = liste(dsetLogiskDokument, k({{"DATO", "Dato"}, {"DOKUMENTTYPEBESKRIVELSE", "Dokumenttype"}}));
    logisk.Redigerbar = false;
    logisk.NyTips = QStringLiteral("Nytt logisk dokument");
    logisk.SlettTips = QStringLiteral("Slett logisk dokument");
    // Places and special folders come from their pickers; the page list only shows.
    TToparkListe steder = liste(dsetStedForSakIDokument, k({{"GNAVN", "Gårdsnavn"}, {"GNR", "GNr"}, {"KOMMUNENAVN", "Kommune"}}));
    steder.Ny = false;
    TToparkListe mapper = liste(dsetMappeForSakIDokument, k({{"NAVN", "Særmappe"}}));
    mapper.Ny = false;
    TToparkListe sider = liste(dsetSideKopi, k({{"DOKUMENTKOPI_FRIMERKE", "Frimerke"}, {"SIDENR", "Side"}, {"FORMAT", "Format"}}));
    sider.Navigator = sider.Ny = sider.Redigerbar = false;
    return {logisk,
            liste(dsetJournalNrForDokument, k({{"JOURNALNR", "Journalnr"}})),
            liste(dsetAvsender, k({{"NAVN", "Avsendere"}})),
            liste(dsetMottaker, k({{"NAVN", "Mottakere"}})),
            liste(dsetLokalitetForDokument, k({{"LOKALITET_ID_FRA", "Fra"}, {"V_LOKALITET_ID_TIL", "Til"}})),
            liste(dsetKartskapForDokument, k({{"KARTSKAPNR_FRA", "Fra"}, {"V_KARTSKAPNR_TIL", "Til"}, {"UNR", "UNr"}})),
            liste(dsetSakIDokument, k({{"SAK_ID", "Sak"}, {"HENDELSE_ID", "Hendelse_ID"}})),
            liste(dsetTemaForSakIDokument, k({{"BESKRIVELSE", "Tema"}})),
            liste(dsetArkivTypeForSakIDokument,
                  k({{"ARKIVTYPE_ID", "ArkivType"}, {"BESKRIVELSE", "ArkivTypeNavn"}, {"ANTALL", "Antall"}})),
            steder,
            liste(dsetGjenstandISakIDokument, k({{"SIGNATUR", "Sign."}, {"MUSEUMSNR_FRA", "Fra"}, {"V_MUSEUMSNR_TIL", "Til"}})),
            mapper,
            sider};
}

// Save and undo depend only on unsaved changes, delete needs a document and write access, and
// refresh only needs the dataset to be open, even when it is empty.
TToparkHandlinger TToparkDokumentModel::Handlinger(bool APending, bool AReadOnly)
{
    const bool dokument = dsetFysiskDokument->Active() && !dsetFysiskDokument->IsEmpty();
    TToparkHandlinger h;
    h.Lagre = h.Angre = APending;
    h.Slett = !AReadOnly && dokument;
    h.Oppfrisk = dsetFysiskDokument->Active();
    return h;
}

bool TToparkDokumentModel::HarSkrivetilgang() const
{
    QIV_ASSERT(fPackage != nullptr);
    const QVariant svar = fPackage->GetHarSkrivetilgang();
    // A null answer from the package counts as no write access.
    return !svar.isNull() && svar.toInt() != 0;
}

QStringList TToparkDokumentModel::SkjultUtenSkrivetilgang()
{
    // The registration and proof-reading, the uncertainty and the screening of the parties, and
    // the pickers that add rows.
    return {QStringLiteral("lblRegistreringssignatur"), QStringLiteral("cboRegistreringssignatur"),
            QStringLiteral("grpKorrektur"), QStringLiteral("grpFagligKorrektur"), QStringLiteral("chkUsikker"),
            QStringLiteral("chkAvskjermetAvsenderMottaker"), QStringLiteral("btnSteder"), QStringLiteral("btnMapper")};
}

// Without unsaved changes neither callback runs. With them, a yes runs ALagre and a no runs
// AForkast.
void TToparkDokumentModel::SporOmLagring(bool APending, const std::function<void()>& ALagre,
                                          const std::function<void()>& AForkast)
{
    if (!APending)
        return;
    if (QivAskYesNoCancel(ToparkDokumentText::SporOmLagring))
        ALagre();
    else
        AForkast();
}

bool TToparkDokumentModel::SlettDokument()
{
    if (!dsetFysiskDokument->Active() || dsetFysiskDokument->IsEmpty())
        return false;
    QString rowId;
    bool applied = false;
    // Calls the package writer directly with the kind 'D' instead of deleting through the dataset,
    // so the question and the hook are passed by. This method neither closes nor reads the dataset
    // again; the caller has to do that.
    ToparkApplyRecord(ApplyRecord_FysiskDokument, fPackage, dsetFysiskDokument, u'D', rowId, applied);
    return true;
}

// Empty when there is no document, no package or no count. A count that fails shows "?" instead of
// stopping the display of the document.
QString TToparkDokumentModel::SideTallTekst()
{
    const int doknr = GjeldendeDokNr();
    if (doknr == 0 || !fPackage)
        return {};
    try {
        const QVariant sider = fPackage->BeregnAntallSider(doknr);
        return sider.isNull() ? QString() : QString::number(sider.toInt());
    } catch (const Exception&) {
        return QStringLiteral("?");
    }
}

QString TToparkDokumentModel::HendelseTekst() const
{
    QString text;
    if (dsetSakIDokument->Active() && !dsetSakIDokument->IsEmpty() && dsetHendelse->Active()) {
        const QVariant hendelse = dsetSakIDokument->FieldByName(QStringLiteral("HENDELSE_ID"))->Value();
        const int id = dsetHendelse->FieldByName(QStringLiteral("ID"))->Index();
        const int beskrivelse = dsetHendelse->FieldByName(QStringLiteral("BESKRIVELSE"))->Index();
        // The test for null stands in the loop condition because toInt turns a null into 0, which
        // would otherwise match an event with the id 0.
        for (int row = 0; !hendelse.isNull() && row < dsetHendelse->RecordCount(); ++row)
            if (dsetHendelse->FieldValue(row, id).toInt() == hendelse.toInt()) {
                text = dsetHendelse->FieldValue(row, beskrivelse).toString().left(50);
                break;
            }
    }
    return QStringLiteral("Hendelse: ") + text;
}

TQivPageStepper TToparkDokumentModel::Sider()
{
    fKit->Wake(dsetSideKopi);
    TOracleDataSet* ds = dsetSideKopi;
    // The default stepper has 0 as its current id, which ValgtSide reads as no page chosen.
    if (!ds->Active() || ds->IsEmpty())
        return {};
    // A document has a few pages: the list is read to its end.
    while (ds->FetchMore() > 0) {
    }
    const int id = ds->FieldByName(QStringLiteral("MEDIAFIL_ID"))->Index();
    QVector<qint64> ids;
    // Reserved after the fetch loop, when RecordCount covers all pages. With only part of the rows
    // fetched, the stepper would take the last fetched row for the last page.
    ids.reserve(ds->RecordCount());
    for (int row = 0; row < ds->RecordCount(); ++row)
        ids << ds->FieldValue(row, id).toLongLong();
    // The ids lie in row order, so a position in the stepper is also a record number of the
    // dataset; GaaTilSide relies on this when it moves the dataset.
    return TQivPageStepper(ids, ds->RecNo());
}

// Returns the id of the new page, or 0 at either end of the list, where the dataset stays on its
// row. The stepper is only a copy of the positions, so the dataset has to be moved separately.
qint64 TToparkDokumentModel::GaaTilSide(bool ANeste)
{
    TQivPageStepper sider = Sider();
    if (!(ANeste ? sider.Next() : sider.Previous()))
        return 0;
    dsetSideKopi->SetRecNo(sider.Current());
    return sider.CurrentId();
}

// For actions that need a page: it throws a message for the user instead of handing on the id 0.
qint64 TToparkDokumentModel::ValgtSide()
{
    const qint64 id = Sider().CurrentId();
    if (id == 0)
        throw Exception(ToparkDokumentText::IngenValgtSide);
    return id;
}
