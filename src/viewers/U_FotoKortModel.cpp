/*
 * Loads one photo card with its linked lists, and writes its links, new objects and photo list
 * edits. The constructor builds the datasets from a declared table, and SetServices must give them
 * a session before anything is read. VisKort opens the card and its lists for one id; the other
 * methods ask the card dataset which card is current instead of keeping an id of their own. Links
 * go in as inserts, after which the list concerned is read again. For the photo list, LesPersoner
 * fills the name cache, LesFotografer completes it from the loaded rows, and LagreFotolisteRad
 * handles changed and removed rows.
 */
#include "viewers/U_FotoKortModel.h"

#include "basis/L1DebugWindow.h"
#include "meta/QIV_MetaData.h"
#include "platform/common/QivException.h"
#include "platform/oracle/OracleQuery.h"
#include "viewers/QIV_OraclePackage_FotolisteSkriv.h"
#include "viewers/QIV_OraclePackage_MetoderLes.h"
#include "viewers/QIV_OraclePackage_WebLes.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace {

const QString kFotoarkID = QStringLiteral("FOTOARK_ID");

} // namespace

TFotoKortModel::TFotoKortModel(QObject* AOwner) : QObject(AOwner)
{
    setObjectName(QStringLiteral("FotoKortModel"));
    // The kit must exist before the lookups below, which find each dataset by the name Tabell()
    // declares. The callbacks in that table capture this model and use members set further down,
    // which works because they run when rows are added or written, not here.
    fKit = new TQivDatasetKit(this, Tabell());
    const auto ds = [this](const char* AName) { return fKit->DataSet(QString::fromLatin1(AName)); };
    dsetFotoArk = ds("dsetFotoArk");
    dsetGjenstandPaaFoto = ds("dsetGjenstandPaaFoto");
    dsetSteder = ds("dsetSteder");
    dsetFolkegruppe = ds("dsetFolkegruppe");
    dsetFotokortVerdi = ds("dsetFotokortVerdi");
    dset_fotoark_ospelid_ekstra = ds("dset_fotoark_ospelid_ekstra");
    dsetFotoliste = ds("dsetFotoliste");
    dsetVerditype = ds("dsetVerditype");
    dsetBruker = ds("dsetBruker");
    dsetPerson = ds("dsetPerson");
    // A card may carry many objects: they come as the list scrolls, 500 at a time.
    dsetGjenstandPaaFoto->QueryAllRecords = false;
    dsetGjenstandPaaFoto->FetchBatch = 500;
    // A stored row of the photo list is read again, as the server made it.
    dsetFotoliste->RefreshAfterPost = true;
    // Kept outside the declared table because its statement is made anew for each card in VisKort.
    // As a child of the model it is deleted with it.
    fOriginalKilde = new TOracleDataSet(this);
    fOriginalKilde->setObjectName(QStringLiteral("dsetOriginalKilde"));
    fOriginalKilde->ReadOnly = true;
    fFotolisteSkriv = new TFotolisteSkriv(this);
    fFotolisteSkriv->setObjectName(QStringLiteral("FotolisteSkriv"));
    // The metadata-methods and web-read packages.
    fMetadata_MetoderLes = new TMetoderLes(this);
    fQIVFelles_WebLes = new TWebLes(this);
}

QList<TQivDatasetDecl> TFotoKortModel::Tabell()
{
    // One row per dataset: name, statement, key, updating table, master with the fields that link
    // them, writer, defaults of new rows; the short lists last.
    const auto rad = [](const char* AName, const QString& ASql, const char* AKey, const char* AUpdatingTable,
                        const char* ADetailFields = "") {
        TQivDatasetDecl d;
        d.Name = QString::fromLatin1(AName);
        d.SQL = {ASql};
        d.Key = QString::fromLatin1(AKey);
        d.UpdatingTable = QString::fromLatin1(AUpdatingTable);
        if (*ADetailFields) {
            d.Master = QStringLiteral("dsetFotoArk");
            d.MasterFields = kFotoarkID;
            d.DetailFields = QString::fromLatin1(ADetailFields);
        }
        return d;
    };
    // A new link row belongs to the card shown.
    const auto underKortet = [this](TOracleDataSet* ADataSet) {
        ADataSet->FieldByName(ADataSet->DetailFields)->SetValue(GjeldendeFotoArkID());
    };
    QList<TQivDatasetDecl> t;

    TQivDatasetDecl d = rad("dsetFotoArk", QStringLiteral("select rowid, fotoark.* from fotoark where fotoark_id=:fotoark_id"),
                            "FOTOARK_ID", "fotoark");
    d.Variables = {{kFotoarkID, otInteger}};
    t << d;

    // The rowid and the updating table are those of the link, so edits here concern the link and
    // not the object joined to it. Gjenstandsbase is the display name of the external table, with
    // " (web)" added when the server function answers 1.
    d = rad("dsetGjenstandPaaFoto",
            QStringLiteral("select gjenstand_paa_foto.rowid, gjenstand_paa_foto.fotoark_ID, gjenstand_paa_foto.gjenstand_id, "
                           "GJENSTAND.museumsnr, gjenstand.unr, GJENSTAND.GJENSTAND, gjenstand.ekstern_gjenstand_tabell_id, "
                           "gjenstand.ekstern_gjenstand_id, "
                           "qiv_metadata.metoder_les.try_global_table_display_name(gjenstand.ekstern_gjenstand_tabell_id) || "
                           "(case qiv_felles.web_les.ErObjektPaaWeb_N(gjenstand.ekstern_gjenstand_tabell_id, "
                           "gjenstand.ekstern_gjenstand_id) when 1 then ' (web)' else null end) Gjenstandsbase "
                           "from GJENSTAND_PAA_FOTO, GJENSTAND "
                           "where gjenstand_paa_foto.fotoark_id=:fotoark_id and "
                           "gjenstand_paa_foto.gjenstand_id=gjenstand.gjenstand_id "
                           "order by GJENSTAND.museumsnr, gjenstand.unr"),
            "GJENSTAND_ID", "gjenstand_paa_foto", "FOTOARK_ID");
    d.OptionalFields = {QStringLiteral("MUSEUMSNR")};
    d.OnNewRecord = underKortet;
    t << d;

    d = rad("dsetSteder",
            QStringLiteral("select fotoark_sted.rowid,fotoark_sted.*, sted.* from fotoark_sted, sted where "
                           "fotoark_sted.fotoark_id=:fotoark_id and fotoark_sted.sted_id=sted.sted_id"),
            "STED_ID", "fotoark_sted", "FOTOARK_ID");
    d.OptionalFields = {QStringLiteral("STED_ID")};
    d.OnNewRecord = underKortet;
    t << d;

    d = rad("dsetFolkegruppe",
            QStringLiteral("select ff.rowid,ff.*, f.navn, f.owc from fotoark_folkegruppe ff, qiv_felles.folkegruppe f where "
                           "ff.fotoark_id=:fotoark_id and ff.folkegruppe_id=f.folkegruppe_id"),
            "FOLKEGRUPPE_ID", "fotoark_folkegruppe", "FOTOARK_ID");
    d.OnNewRecord = underKortet;
    t << d;

    d = rad("dsetFotokortVerdi", QStringLiteral("SELECT t.rowid, t.* from fotokort_verdi t where fotokort_id = :fotokort_id"),
            "FOTOKORT_VERDI_ID", "fotokort_verdi", "FOTOKORT_ID");
    // The key is paired with the sequence that numbers it, field on the left and sequence on the
    // right.
    d.SequenceFields = {QStringLiteral("FOTOKORT_VERDI_ID=FOTOKORT_VERDI_SEQ")};
    d.OnNewRecord = underKortet;
    t << d;

    // One museum's own fields of the card (shown only where its customiser asks for them).
    d = rad("dset_fotoark_ospelid_ekstra",
            QStringLiteral("select t.rowid, t.* from v_fotokort_ekstra_ospelid t where t.fotoark_id=:fotoark_id"), "FOTOARK_ID",
            "v_fotokort_ekstra_ospelid", "FOTOARK_ID");
    t << d;

    // The photo list's rows: the statement is made around the search's result when it loads.
    d = rad("dsetFotoliste", QString(), "FOTOARK_ID", "");
    d.SQL.clear();
    // The photo list names no updating table, so its changes go through this callback.
    // LagreFotolisteRad sets AHandled for the kinds of change it takes care of.
    d.WriteThrough = [this](TOracleDataSet* ADataSet, TUpdateKind AKind, QString&, bool& AHandled) {
        LagreFotolisteRad(ADataSet, AKind, AHandled);
    };
    t << d;

    // The short lists.
    d = rad("dsetVerditype", QStringLiteral("select verditype_id, navn, beskrivelse_kort from verditype order by navn"),
            "VERDITYPE_ID", "");
    d.ShortList = true;
    t << d;
    d = rad("dsetBruker", QStringLiteral("select Bruker_ID, Navn from bruker order by navn"), "BRUKER_ID", "");
    d.ShortList = true;
    t << d;
    // The photographers of the viewer's person universe.
    d = rad("dsetPerson", QStringLiteral("select t.* from qiv_felles.person t where t.museums_id=:museums_id"), "PERSON_ID", "");
    d.Variables = {{QStringLiteral("MUSEUMS_ID"), otInteger}};
    d.ShortList = true;
    t << d;
    return t;
}

void TFotoKortModel::SetServices(const QivRef<IQivDBServices>& AServices)
{
    QIV_ASSERT(AServices != nullptr);
    fServices = AServices;
    // The connection must be assigned first, since the kit's session is then taken from one of the
    // datasets that received it.
    AServices->AssignConnectionToAll(this);
    fKit->SetSession(dsetFotoArk->Session());
}

void TFotoKortModel::VisKort(const QVariant& AFotoarkID, bool ALesOppslag, int ATabellID,
                             const QVector<TOracleDataSet*>& AOgsaa)
{
    if (ALesOppslag) {
        dsetBruker->Close();
        dsetBruker->Open();
    }
    // The card, its lists and the units registered for it come in one round trip; the lists
    // follow the card's row as it opens. Without a card the lists show nothing, open all the same.
    const TOracleDataSet::TReopen reopen(QVector<TOracleDataSet*>{dsetFotoArk, fOriginalKilde} + AOgsaa);
    dsetFotoArk->Close();
    fOriginalKilde->Close();
    // A missing id is bound as null. In SQL a comparison with null is not true for any row, so the
    // card and its lists open empty rather than failing.
    const QVariant id = AFotoarkID.isNull() ? QVariant() : QVariant(AFotoarkID.toInt());
    dsetFotoArk->SetVariable(kFotoarkID, id);
    QVector<TOracleDataSet*> sammen{dsetFotoArk};
    for (TOracleDataSet* ds : dsetFotoArk->DetailList()) {
        // The detail column has the same name as the bind variable in each list's statement:
        // fotokort_id for the typed values, fotoark_id for the others. Renaming one without the
        // other breaks this line.
        ds->SetVariable(ds->DetailFields, id);
        sammen << ds;
    }
    // Without a card or a table id the picture units are left closed, and MediaGruppeEnhet asks
    // the server itself when it needs one.
    if (!id.isNull() && ATabellID > 0) {
        fOriginalKilde->SetSQL(OriginalKildeSql(id.toInt(), ATabellID));
        sammen << fOriginalKilde;
    }
    // Marks where the model's own datasets end and the caller's begin. With a card and a table id
    // that is the card, its five lists and the picture units, so the first 7 entries are the ones
    // that must open.
    const qsizetype egne = sammen.size();
    for (TOracleDataSet* ds : AOgsaa)
        if (ds)
            sammen << ds;
    try {
        TOracleDataSet::OpenTogether(sammen);
    } catch (const Exception&) {
        // A failure among the caller's datasets is swallowed as long as all of the model's own are
        // open. If one of those is closed, the original exception goes on to the caller.
        if (!std::all_of(sammen.cbegin(), sammen.cbegin() + egne, [](const TOracleDataSet* ds) { return ds->Active(); }))
            throw;
    }
    // One museum's own fields stay closed without a card, as their list does not show then.
    if (!ViserObjekt())
        dset_fotoark_ospelid_ekstra->Close();
    // Tested after the card has opened, because the check reads the card's user fields. When the
    // lookups were asked for, the users have just been read and a second read would gain nothing.
    if (!ALesOppslag && BrukerMangler()) {
        dsetBruker->Close();
        dsetBruker->Open();
    }
    // The value types are kept from card to card and read again when the caller asks for the
    // lookups or they are not open.
    if (ALesOppslag || !dsetVerditype->Active()) {
        dsetVerditype->Close();
        dsetVerditype->Open();
        dsetVerditype->Last(); // all of them, for the names of the typed values
    }
}

int TFotoKortModel::GjeldendeFotoArkID() const
{
    return ViserObjekt() ? int(dsetFotoArk->FieldByName(kFotoarkID)->AsInteger()) : 0;
}

bool TFotoKortModel::ViserObjekt() const
{
    // Being open is not enough: VisKort opens the dataset without a card too, and it then holds no
    // rows.
    return dsetFotoArk->Active() && dsetFotoArk->RecordCount() > 0;
}

bool TFotoKortModel::BrukerMangler() const
{
    // With the users closed, a shown card counts as lacking its user, which makes VisKort open
    // them. Without a card there is nobody to look up and the answer is false.
    if (!ViserObjekt() || !dsetBruker->Active())
        return ViserObjekt();
    const int idFelt = dsetBruker->FieldByName(QStringLiteral("BRUKER_ID"))->Index();
    // An empty user field is skipped, as it needs no name. A card registered by 12 while the list
    // holds 3 and 7 gives true.
    for (const char* felt : {"REGISTRERT_AV", "KORR1_AV"}) {
        const QVariant id = dsetFotoArk->FieldByName(QString::fromLatin1(felt))->Value();
        if (id.isNull())
            continue;
        bool funnet = false;
        for (int r = 0; r < dsetBruker->RecordCount() && !funnet; ++r)
            funnet = dsetBruker->FieldValue(r, idFelt).toInt() == id.toInt();
        if (!funnet)
            return true;
    }
    return false;
}

QString TFotoKortModel::OriginalKildeSql(int AFotoarkID, int ATabellID)
{
    // MediaGruppeEnhet compares this text to tell which card the loaded units belong to, so both
    // callers must build it here. Card 42 in table 7 gives "RAD_ID_BESKRIVELSE=42 AND
    // TABELL_ID_BESKRIVELSE=7".
    return QStringLiteral("SELECT MEDIAGRUPPE_ENHETS_ID FROM FELLES__ORIGINAL_KILDE WHERE RAD_ID_BESKRIVELSE=") +
           QString::number(AFotoarkID) + QStringLiteral(" AND TABELL_ID_BESKRIVELSE=") + QString::number(ATabellID);
}

int TFotoKortModel::MediaGruppeEnhet(int ATabellID)
{
    if (!ViserObjekt())
        return -1;
    TOracleField* felt = dsetFotoArk->FieldByName(QStringLiteral("MEDIAGRUPPE_ENHETS_ID"));
    // A unit set on the card itself wins over those registered for it.
    if (!felt->IsNull())
        return int(felt->AsInteger());
    const QString sql = OriginalKildeSql(GjeldendeFotoArkID(), ATabellID);
    // Read with the card: its first row.
    if (fOriginalKilde->Active() && fOriginalKilde->SQL() == sql) {
        const QVariant enhet = fOriginalKilde->RecordCount() > 0 ? fOriginalKilde->FieldValue(0, 0) : QVariant();
        return enhet.isNull() ? -1 : int(TOracleQuery::VariantToInteger(enhet));
    }
    QIV_ASSERT(fServices != nullptr);
    return fServices->SelectInteger(sql, -1);
}

QStringList TFotoKortModel::Perioder()
{
    QIV_ASSERT(fServices != nullptr);
    QStringList perioder;
    fServices->FillStrings(QStringLiteral("select * from qiv_felles.periode order by rekkefolge"), perioder, false, 0);
    return perioder;
}

QString TFotoKortModel::WebAdresseForGjenstand()
{
    TOracleDataSet* ds = dsetGjenstandPaaFoto;
    // The three refusals come in order: no object in the list, an object without a complete
    // external reference, and an external object without an address. Each has its own text for the
    // user.
    if (!ds->Active() || ds->IsEmpty())
        throw Exception(QivFotokortTekst::IngenGjenstander);
    const QVariant tabell = ds->FieldByName(QStringLiteral("EKSTERN_GJENSTAND_TABELL_ID"))->Value();
    const QVariant objekt = ds->FieldByName(QStringLiteral("EKSTERN_GJENSTAND_ID"))->Value();
    if (tabell.isNull() || objekt.isNull())
        throw Exception(QivFotokortTekst::IkkeEksternGjenstand);
    const QString adresse = fQIVFelles_WebLes->Urlforobjekt(tabell, objekt).toString();
    // A null answer from the server turns into an empty text, so null and empty are refused alike.
    if (adresse.isEmpty())
        throw Exception(QivFotokortTekst::IngenWeblink);
    return adresse;
}

QVariant TFotoKortModel::VerditypeNavn(const QVariant& AId) const
{
    if (AId.isNull() || !dsetVerditype->Active())
        return AId;
    const int id = dsetVerditype->FieldByName(QStringLiteral("VERDITYPE_ID"))->Index();
    const int navn = dsetVerditype->FieldByName(QStringLiteral("NAVN"))->Index();
    // The ids are compared as text, so an id held as an integer and one held as a float still
    // match when both read "5". An unknown id falls through and is returned as it came.
    for (int r = 0; r < dsetVerditype->RecordCount(); ++r)
        if (dsetVerditype->FieldValue(r, id).toString() == AId.toString())
            return dsetVerditype->FieldValue(r, navn);
    return AId;
}

QString TFotoKortModel::KopiOppsettTypenavn(int ATabellID, QString& AFeil)
{
    // The server raises when the table has no type, which ends here as an empty name with the
    // message in AFeil. AFeil is not touched on success, so the caller should pass it in empty.
    try {
        const int typeID = fMetadata_MetoderLes->GetKopiOppsettTypeForTab(ATabellID).toInt();
        return fMetadata_MetoderLes->GetKopiOppsettTypeNavn(typeID).toString();
    } catch (const Exception& e) {
        AFeil = e.Message();
        return QString();
    }
}

void TFotoKortModel::LesMuseum(const QString& ASkjema)
{
    try {
        fFotoMuseer = TQivFotoMuseer::LesFraDatabase(fServices);
    } catch (const Exception& e) {
        // Without the site's table every schema is unknown: the card is shown plain.
        DebugWindow()->Warning(e.Message());
    }
    QString advarsel;
    // The lookup runs whether or not the table could be read. Both problems are reported in the
    // debug window and neither stops the card from being shown.
    fMuseum = fFotoMuseer.MuseumForSkjema(ASkjema, &advarsel);
    if (!advarsel.isEmpty())
        DebugWindow()->Warning(advarsel);
}

QString TFotoKortModel::SkrivRapport(const QString& AFilnavn, const QString& AHtml)
{
    QString filnavn = AFilnavn;
    // Whatever follows the last dot counts as a suffix: "kort" becomes "kort.html", while
    // "kort.v2" is kept. The caller must use the returned name, as it may differ from the one
    // given.
    if (QFileInfo(filnavn).suffix().isEmpty())
        filnavn += QStringLiteral(".html");
    QFile fil(filnavn);
    // Writes are buffered, so a full disk may not show until the flush; that is why it is tested
    // with the others. An existing file of that name is replaced.
    if (!fil.open(QIODevice::WriteOnly | QIODevice::Truncate) || fil.write(AHtml.toUtf8()) < 0 || !fil.flush())
        throw Exception(QStringLiteral("Kan ikke skrive rapporten til filen ") + filnavn + QStringLiteral(": ") + fil.errorString());
    return filnavn;
}

void TFotoKortModel::ExecSQL(const QString& ASql)
{
    QIV_ASSERT(fServices != nullptr);
    fServices->ExecSQL(ASql, true);
}

void TFotoKortModel::LeggTilLenker(const QString& AInsert, const QList<int>& AIder, TOracleDataSet* AListe)
{
    const int kort = GjeldendeFotoArkID();
    // Without a card the id is 0, and the links would be written to a card that does not exist.
    QIV_ASSERT(kort >= 1);
    // AInsert must end just after the opening parenthesis of VALUES, with the card's column first.
    // With card 42 and ids 5 and 6, two statements are sent, ending in "(42, 5)" and "(42, 6)".
    for (int id : AIder)
        ExecSQL(AInsert + QString::number(kort) + QStringLiteral(", ") + QString::number(id) + QStringLiteral(")"));
    AListe->Refresh();
}

void TFotoKortModel::LeggTilGjenstander(const QList<int>& AGjenstandIDer)
{
    LeggTilLenker(QStringLiteral("INSERT INTO GJENSTAND_PAA_FOTO ( FOTOARK_ID, GJENSTAND_ID) VALUES ("), AGjenstandIDer,
                  dsetGjenstandPaaFoto);
}

bool TFotoKortModel::GjenstandSlippAksepteres(QObject* ASource) const
{
    // The cast gives null for a drag from any other kind of source, and also for no source at all,
    // so both are turned down here.
    auto* drag = qobject_cast<TQivTableObjectsDragObject*>(ASource);
    if (!drag || !ViserObjekt() || GjeldendeFotoArkID() < 1)
        return false;
    TQivMetaData_Table* tabell = drag->SourceTable();
    // The name is compared without its prefix and without regard to case, so "GJENSTAND" from any
    // schema is accepted.
    return tabell && tabell->UnprefixedTableName().compare(QLatin1String("Gjenstand"), Qt::CaseInsensitive) == 0;
}

void TFotoKortModel::SlippGjenstander(QObject* ASource)
{
    if (!GjenstandSlippAksepteres(ASource))
        return;
    // The check above has already established the source's type, so a static cast is enough here.
    // An empty selection ends before the user is asked anything.
    const QStringList ider = static_cast<TQivTableObjectsDragObject*>(ASource)->ObjectIDs();
    if (ider.isEmpty())
        return;
    if (!QivAskYesNoCancel(ider.size() == 1 ? QivFotokortTekst::LeggTilEnGjenstand
                                            : QivFotokortTekst::LeggTilGjenstander(int(ider.size()))))
        return;
    // All the ids are converted before the first link is written, so one that is not a number
    // stops the drop with nothing linked.
    QList<int> gjenstander;
    for (const QString& id : ider) {
        bool ok = false;
        gjenstander << id.trimmed().toInt(&ok);
        if (!ok)
            QivRaiseInternalError(QivFotokortTekst::FantIkkeGjenstand);
    }
    LeggTilGjenstander(gjenstander);
}

void TFotoKortModel::KnyttGjenstand(int AGjenstandID)
{
    if (AGjenstandID == 0)
        QivRaiseInternalError(QivFotokortTekst::FantIkkeGjenstand);
    QIV_ASSERT(GjeldendeFotoArkID() >= 1);
    // Unlike LeggTilGjenstander, this goes through the dataset. Its new-record callback fills in
    // the card's id, so the object's id is the one field left to set.
    dsetGjenstandPaaFoto->Insert();
    dsetGjenstandPaaFoto->FieldByName(QStringLiteral("GJENSTAND_ID"))->SetValue(AGjenstandID);
    try {
        dsetGjenstandPaaFoto->Post();
    } catch (...) {
        // Drops the row that could not be stored, so that the dataset does not stay in insert
        // mode, and then passes the error on.
        dsetGjenstandPaaFoto->Cancel();
        throw;
    }
    // The inserted row has just the two ids; the museum number, name and object base come from the
    // joined table and appear when the list is read again.
    dsetGjenstandPaaFoto->Refresh();
}

void TFotoKortModel::LeggTilSted(int AStedID)
{
    LeggTilLenker(QStringLiteral("INSERT INTO FOTOARK_STED (FOTOARK_ID, STED_ID) VALUES ("), {AStedID}, dsetSteder);
}

void TFotoKortModel::LeggTilFolkegruppe(int AFolkegruppeID)
{
    LeggTilLenker(QStringLiteral("INSERT INTO FOTOARK_FOLKEGRUPPE (FOTOARK_ID, FOLKEGRUPPE_ID) VALUES ("), {AFolkegruppeID},
                  dsetFolkegruppe);
}

QString TFotoKortModel::GjenstandSokSql(bool AMedTekst)
{
    // What the user typed is bound, never pasted into the statement.
    return AMedTekst ? QStringLiteral("SELECT GJENSTAND_ID, MUSEUMSNR, UNr, GJENSTAND from gjenstand  WHERE Upper(MUSEUMSNR) "
                                      "LIKE :museumsnr ESCAPE '\\' ORDER BY museumsnr, UNr")
                     : QStringLiteral("SELECT GJENSTAND_ID, MUSEUMSNR, UNr, GJENSTAND from gjenstand ORDER BY museumsnr, UNr");
}

int TFotoKortModel::NyGjenstand(const QString& AMuseumsnr, const QString& AUnr, const QString& AGjenstand)
{
    const QivRef<IQivOracleDBServices> oracle = Supports<IQivOracleDBServices>(fServices);
    QIV_ASSERT(oracle != nullptr);
    // The id is drawn before the insert, so it can be returned without reading the row back. The
    // new object is not yet linked to a card; KnyttGjenstand does that with this id.
    const int id = oracle->GetNextSequenceValue(QStringLiteral("GJENSTAND_ID_SEQ"));
    IQivWait wait = QivWaitManager()->Wait();
    // The texts as typed, bound: an apostrophe in a museum number is a letter like the others.
    TOracleQuery q;
    fServices->AssignConnectionTo(&q);
    q.SetSQL(QStringLiteral("INSERT INTO GJENSTAND (GJENSTAND_ID, MUSEUMSNR, UNr, GJENSTAND) VALUES (:id, :museumsnr, "
                            ":unr, :gjenstand)"));
    // Each variable is declared with its type before it gets a value. The names must match the
    // placeholders in the statement above.
    q.DeclareVariable(QStringLiteral("id"), otInteger);
    q.DeclareVariable(QStringLiteral("museumsnr"), otString);
    q.DeclareVariable(QStringLiteral("unr"), otString);
    q.DeclareVariable(QStringLiteral("gjenstand"), otString);
    q.SetVariable(QStringLiteral("id"), id);
    q.SetVariable(QStringLiteral("museumsnr"), AMuseumsnr);
    q.SetVariable(QStringLiteral("unr"), AUnr);
    q.SetVariable(QStringLiteral("gjenstand"), AGjenstand);
    q.Execute();
    return id;
}

void TFotoKortModel::SettRegistrertAv(const QString& ATabell, int AFotoarkID)
{
    QIV_ASSERT(fServices != nullptr);
    // In Oracle, uid is the number of the user the session is logged on as. When no row in bruker
    // carries it, the answer is -1 and the card's registrar is left as it was.
    const int bruker = fServices->SelectInteger(QStringLiteral("select bruker_ID from bruker where oracle_ID=uid"), -1);
    if (bruker != -1)
        ExecSQL(QStringLiteral("UPDATE ") + ATabell + QStringLiteral(" SET REGISTRERT_AV=") + QString::number(bruker) +
                QStringLiteral(" WHERE FOTOARK_ID=") + QString::number(AFotoarkID));
}

void TFotoKortModel::LesPersoner(int APersonUniversID)
{
    dsetPerson->Close();
    dsetPerson->SetVariable(QStringLiteral("MUSEUMS_ID"), APersonUniversID);
    dsetPerson->Open();
    // The cache is emptied here, so LesFotografer must run after this method; names it had added
    // earlier would otherwise be lost.
    fPersoner.clear();
    // The field objects are fetched once and give the values of whichever row the loop stands on.
    TOracleField* id = dsetPerson->FieldByName(QStringLiteral("PERSON_ID"));
    TOracleField* navn = dsetPerson->FieldByName(QStringLiteral("NAVN"));
    for (dsetPerson->First(); !dsetPerson->Eof(); dsetPerson->Next())
        fPersoner.insert(int(id->AsInteger()), navn->AsString());
}

void TFotoKortModel::LesFotografer()
{
    // Photographers from outside the viewer's person universe are shown by name too.
    QStringList mangler;
    const int felt = dsetFotoliste->FieldByName(QStringLiteral("FOTOGRAF_ID"))->Index();
    // The photo list must be loaded by now. Each unknown photographer is collected once: rows with
    // 4, 9 and 9, where 4 is already known, leave just 9 to ask for.
    for (int r = 0; r < dsetFotoliste->RecordCount(); ++r) {
        const QVariant id = dsetFotoliste->FieldValue(r, felt);
        if (!id.isNull() && !fPersoner.contains(id.toInt()) && !mangler.contains(QString::number(id.toInt())))
            mangler << QString::number(id.toInt());
    }
    // Besides saving a query, this keeps an empty "in ()" from being sent, which Oracle rejects as
    // a syntax error.
    if (mangler.isEmpty())
        return;
    TOracleDataSet navn(this);
    fServices->AssignConnectionTo(&navn);
    navn.ReadOnly = true;
    navn.SetSQL(QStringLiteral("select person_id, navn from qiv_felles.person where person_id in (") + mangler.join(QLatin1Char(',')) +
                QStringLiteral(")"));
    navn.Open();
    // The fields are read by position, so person_id must stay first and navn second in the
    // statement.
    for (navn.First(); !navn.Eof(); navn.Next())
        fPersoner.insert(int(navn.Fields(0)->AsInteger()), navn.Fields(1)->AsString());
}

void TFotoKortModel::LagreFotolisteRad(TOracleDataSet* ADataSet, TUpdateKind AKind, bool& AHandled)
{
    const auto verdi = [ADataSet](const char* AFelt) { return ADataSet->FieldByName(QLatin1String(AFelt))->Value(); };
    if (AKind == ukModify) {
        // The new row is filled completely, but of the loaded row just the photographer and the
        // date are passed on; its other fields keep their initial values.
        TFotolisteRad ny, lastet;
        ny.FotoarkID = verdi("FOTOARK_ID");
        ny.Filnavn = verdi("FILNAVN");
        ny.Motivbeskrivelse = verdi("MOTIVBESKRIVELSE");
        ny.Strukturnr = verdi("STRUKTURNR");
        ny.RetningSettMot = verdi("RETNING_SETT_MOT");
        ny.Rute = verdi("RUTE");
        ny.LokalitetsID = verdi("LOKALITETSID");
        ny.FotografID = verdi("FOTOGRAF_ID");
        ny.Opptaksdato = verdi("OPPTAKSDATO");
        lastet.FotografID = ADataSet->FieldByName(QStringLiteral("FOTOGRAF_ID"))->OldValue();
        lastet.Opptaksdato = ADataSet->FieldByName(QStringLiteral("OPPTAKSDATO"))->OldValue();
        // The table id must have been set through SettFotolisteTabell before a row is stored, as
        // it starts at 0.
        QivFotolisteLagreRad(*fFotolisteSkriv, fFotolisteTabellID, lastet, ny);
        AHandled = true;
    } else if (AKind == ukDelete) {
        // A card the viewer removed already only leaves the list; removed any other way, the
        // viewer removes it now.
        const int id = int(ADataSet->FieldByName(QStringLiteral("FOTOARK_ID"))->AsInteger());
        QIV_ASSERT(id >= 1);
        // With SettFjernetKort(42) called first, deleting the row of card 42 skips the removal,
        // while deleting the row of card 43 calls SlettKort(43). The owner must have set that
        // callback before rows can be deleted this way.
        if (id != fFjernet) {
            QIV_ASSERT(SlettKort != nullptr);
            SlettKort(id);
        }
        // Reports the deletion as done in both cases, since the list has no table of its own to
        // delete from. An inserted row matches neither branch and leaves AHandled as it came.
        AHandled = true;
    }
}
