/*
 * Runs the media parts of a record card without drawing them: the thumbnail with its drops, the
 * list of media group units with their detail rows, and the fetching of media files. A host first
 * hands over its database session and itself through an init method; after that, showing an object
 * sets the bind variables and opens the data sets, with the units list as master of the rest.
 * Links and deletions go through server packages, after which the host is asked to refresh. A
 * refused question ends in a quiet return or an abort, depending on the operation.
 */
#include "media/QIV_MediaFrames.h"

#include "basis/L1DebugWindow.h"
#include "basis/QIV_Blobs.h"
#include "media/D_QivFelles_ImageLoader.h"
#include "media/QIV_PhotoUploading_Imp.h"
#include "meta/QIV_MetaData.h"
#include "platform/common/QivException.h"
#include "platform/oracle/OracleQuery.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

// Serves as field name and as bind variable alike, so one constant links a detail to the units
// list.
const QString kMediagruppeEnhetsID = QStringLiteral("MEDIAGRUPPE_ENHETS_ID");

// The data set is created with AOwner as its owner, so the callers keep plain pointers and delete
// nothing themselves.
TOracleDataSet* NyttDataset(QObject* AOwner, const QString& AName, const QString& ASQL)
{
    auto* ds = new TOracleDataSet(AOwner);
    ds->setObjectName(AName);
    ds->SetSQL(ASQL);
    return ds;
}

// The value of AMasterField in the master's current row feeds the variable ADetailVariable of the
// detail. Both names are set before the master is attached, so the link is complete when it takes
// effect.
void Detalj(TOracleDataSet* ADetail, TOracleDataSet* AMaster, const QString& AMasterField, const QString& ADetailVariable)
{
    ADetail->MasterFields = AMasterField;
    ADetail->DetailFields = ADetailVariable;
    ADetail->SetMaster(AMaster);
}

// Blanks around the number are ignored; text that is no number, or one too large for an int, gives
// the default.
int SomHeltall(const QString& AText, int ADefault)
{
    bool ok = false;
    const int value = AText.trimmed().toInt(&ok);
    return ok ? value : ADefault;
}

// Shared by ListeForLesing, which sets the variable ahead, and ViewObject, which compares it; both
// must build the value with RadVariabel or a list read ahead would not be recognised.
const QString kRadID = QStringLiteral("RAD_ID_BESKRIVELSE");

// The object's row as the list of its units is read for it: null for no object.
QVariant RadVariabel(const QString& AObjekt)
{
    // A null variable matches no row in SQL, so a blank object gives an empty list. " 42 " gives
    // 42, and text that is no number gives 0.
    return AObjekt.trimmed().isEmpty() ? QVariant() : QVariant(SomHeltall(AObjekt, 0));
}

} // namespace

// --- Person universes -----------------------------------------------------------------------------

TKonstantPersonuniversProvider::TKonstantPersonuniversProvider(int i_personUniversID)
    : fPersonUniversID(i_personUniversID)
{
    // Universe ids count from 1; a 0 is refused here rather than at the first lookup.
    QIV_ASSERT(i_personUniversID > 0);
}

// Asks before adding the person, then leaves the work to QivSettInnPerson. A return of 0 means
// that the question was declined and nothing was inserted, so callers must not use it as a person
// id.
int QivLeggTilNyPerson(const QivRef<IQivOracleDBServices>& i_dbServices, const QString& i_name, int i_personUniversID)
{
    QIV_ASSERT(i_dbServices != nullptr);
    QIV_ASSERT(!i_name.trimmed().isEmpty());
    if (!QivAskYesNoCancel(QivMediaFrameText::NyPerson + i_name))
        return 0;
    return QivSettInnPerson(i_dbServices, i_name, i_personUniversID);
}

// Inserts without asking and returns the new id. No commit is issued here, so the caller decides
// when the row becomes permanent.
int QivSettInnPerson(const QivRef<IQivOracleDBServices>& i_dbServices, const QString& i_name, int i_personUniversID)
{
    QIV_ASSERT(i_dbServices != nullptr);
    // The id is drawn before the insert, so it can be returned without reading the row back.
    const int id = i_dbServices->GetNextSequenceValue(QStringLiteral("QIV_FELLES.PERSON_SEQ"));
    TOracleQuery insert;
    i_dbServices->AssignConnectionTo(&insert);
    insert.SetSQL(QStringLiteral("INSERT INTO FELLES__PERSON (PERSON_ID, NAVN, MUSEUMS_ID) VALUES (:PERSON_ID, :NAVN, :MUSEUMS_ID)"));
    insert.DeclareVariable(QStringLiteral("PERSON_ID"), otInteger);
    insert.DeclareVariable(QStringLiteral("NAVN"), otString);
    insert.DeclareVariable(QStringLiteral("MUSEUMS_ID"), otInteger);
    insert.SetVariable(QStringLiteral("PERSON_ID"), id);
    insert.SetVariable(QStringLiteral("NAVN"), i_name);
    insert.SetVariable(QStringLiteral("MUSEUMS_ID"), i_personUniversID);
    // The wait object lives until the function returns and so covers the insert.
    IQivWait wait = QivWaitManager()->Wait();
    insert.Execute();
    return id;
}

// Reads the heading of a card: its title and, where the table has such a column, its media group
// unit. What is not found keeps the default value of the result, so a missing row is no error
// here.
TQivMediakortHode QivMediakort_Hode(IQivDBServices& AServices, TQivMetaData_Table& ATable, const QString& AObjektID)
{
    TQivMediakortHode hode;
    TOracleQuery query;
    AServices.AssignConnectionTo(&query);
    const QString pk = ATable.PrimaryKeyFieldName();
    // A table without a search field shows its primary key as title.
    const QString tittelFelt = ATable.PrimarySearchFieldName().isEmpty() ? pk : ATable.PrimarySearchFieldName();
    // Table and column names cannot be bound in SQL, so they are put into the text from the
    // metadata; the id is bound.
    query.SetSQL(QStringLiteral("select %1 from %2 where %3 = :id").arg(tittelFelt, ATable.TableName(), pk));
    query.DeclareVariable(QStringLiteral("ID"), otInteger);
    query.SetVariable(QStringLiteral("ID"), AObjektID.toInt());
    query.Execute();
    if (!query.Eof())
        hode.Tittel = query.FieldAsString(0);
    // Asked of the metadata first, as the select would fail on a table without the column.
    if (ATable.FieldByName(QStringLiteral("MEDIAGRUPPE_ENHETS_ID"))) {
        // The same query object is given a new text, and its variable is declared and set again
        // for it.
        query.SetSQL(QStringLiteral("select mediagruppe_enhets_id from %1 where %2 = :id").arg(ATable.TableName(), pk));
        query.DeclareVariable(QStringLiteral("ID"), otInteger);
        query.SetVariable(QStringLiteral("ID"), AObjektID.toInt());
        query.Execute();
        if (!query.Eof() && !query.FieldIsNull(0))
            hode.MediagruppeEnhetsID = int(query.FieldAsInteger(0));
    }
    return hode;
}

// --- The relation of dropped units -------------------------------------------------------------------

TQivMediagruppeRelasjonValg::TQivMediagruppeRelasjonValg(const QivRef<IQivMediagruppeRelasjoner>& ARelasjoner,
                                                         int i_forrigeID)
    : fRelasjoner(ARelasjoner), fForrigeID(i_forrigeID)
{
    QIV_ASSERT(ARelasjoner != nullptr);
}

// A relation that is not found counts as standard, so a stale id does not force the full list on
// the user.
bool TQivMediagruppeRelasjonValg::ErStandard(int AId) const
{
    QivRef<IQivMediagruppeRelasjon> relasjon;
    fRelasjoner->FindRelasjon(AId, false, relasjon);
    return !relasjon || relasjon->GetStandard();
}

// Opens with the full list when the previous relation is not a standard one, since the short list
// would lack it and could not preselect it. With no previous relation found, the short list is
// shown.
void TQivMediagruppeRelasjonValg::ForsteVisning()
{
    QivRef<IQivMediagruppeRelasjon> forrige;
    fRelasjoner->FindRelasjon(fForrigeID, false, forrige);
    fVisAlle = forrige && !forrige->GetStandard();
    Fyll(fVisAlle);
}

// Rebuilds the rows and carries the selection over by id, because a row's position changes with
// the filter. With relation 7 chosen as the third row of a full list, it may come back as the
// second row of a shorter one.
void TQivMediagruppeRelasjonValg::Fyll(bool AAlle)
{
    // Must run before the rows are cleared: fValgt is a position in the old list.
    if (fValgt >= 0)
        fForrigeID = fRader.at(fValgt).ID;
    fRader.clear();
    fValgt = -1;
    for (int i = 0; i < fRelasjoner->Count(); ++i) {
        QivRef<IQivMediagruppeRelasjon> r;
        fRelasjoner->GetRelasjon(i, r);
        if (r->GetStandard() || AAlle)
            fRader << TRad{r->GetID(), r->GetNavn(), r->GetBeskrivelse()};
    }
    // An id of 0 means no earlier choice and skips the search.
    for (int i = 0; fForrigeID > 0 && i < fRader.size(); ++i)
        if (fRader.at(i).ID == fForrigeID)
            fValgt = i;
    // When the earlier relation is not in the list the first row is taken; an empty list keeps -1.
    if (fValgt < 0 && !fRader.isEmpty())
        fValgt = 0;
}

void TQivMediagruppeRelasjonValg::Velg(int ARad)
{
    // A row outside the list clears the selection instead of failing.
    fValgt = ARad >= 0 && ARad < fRader.size() ? ARad : -1;
}

int TQivMediagruppeRelasjonValg::MediagruppeRelasjonID() const
{
    // 0 stands for no selection; callers test for a value above 0.
    return fValgt >= 0 ? fRader.at(fValgt).ID : 0;
}

// Returns the state the check box is to show, which may differ from the one clicked. Checking the
// box refills the list at once; clearing it is refused while a relation outside the standard ones
// is selected.
bool TQivMediagruppeRelasjonValg::KlikkVisAlle(bool ANyTilstand)
{
    if (!ANyTilstand && MediagruppeRelasjonID() > 0) {
        fForrigeID = MediagruppeRelasjonID();
        if (!ErStandard(fForrigeID))
            return fVisAlle; // stays checked: the chosen relation would vanish from the list
    }
    fVisAlle = ANyTilstand;
    Fyll(fVisAlle);
    return fVisAlle;
}

// Lets the user pick a relation, starting from i_forrigeID. Cancelling raises an abort, so a
// return means that the dialog was confirmed; the result can still be 0 when no row was selected.
int VelgMediagruppeRelasjon(const QivRef<IQivDBServices>& i_dbServices, int i_forrigeID)
{
    QIV_ASSERT(i_dbServices != nullptr);
    QivRef<IQivMediagruppeRelasjoner> relasjoner;
    QivPhotoUploading_GetMediagruppeRoller(i_dbServices, relasjoner);
    TQivMediagruppeRelasjonRequest request;
    // The form and this function share the object, so the choice can be read from it after the
    // form has closed.
    request.Valg = std::make_shared<TQivMediagruppeRelasjonValg>(relasjoner, i_forrigeID);
    request.Valg->ForsteVisning();
    if (!QivInteraction().ExecuteForm(request))
        QivAbort();
    return request.Valg->MediagruppeRelasjonID();
}

// --- The mini picture --------------------------------------------------------------------------------

QString QivMiniBildeDropSpoersmaal(int ACount)
{
    // The singular has a fixed text; other counts are set between the two halves of the plural
    // text.
    return ACount == 1 ? QivMediaFrameText::KobleEtt
                       : QivMediaFrameText::KobleFlereFoer + QString::number(ACount) + QivMediaFrameText::KobleFlereEtter;
}

// Links all units in one transaction: if the third of five calls fails, the first two are undone
// as well. ALink must work on the session of i_dbServices, otherwise the commit and rollback here
// do not cover its calls.
void QivMiniBildeKobleEnheter(const QivRef<IQivDBServices>& i_dbServices, const QStringList& i_ids,
                              const std::function<void(int i_enhetsID)>& ALink)
{
    QIV_ASSERT(i_dbServices != nullptr);
    QIV_ASSERT(static_cast<bool>(ALink));
    IQivWait wait = QivWaitManager()->Wait();
    try {
        for (const QString& id : i_ids)
            ALink(id.trimmed().toInt());
        i_dbServices->Commit();
    } catch (...) {
        // The rollback takes back everything uncommitted on the session, not just these links. The
        // error is then passed on for the caller to report.
        i_dbServices->Rollback();
        throw;
    }
}

// A drop is accepted when the dragged rows come from the table of media group units and the host
// shows an object to link them to. Used for the hover as well as the drop, it changes nothing.
bool QivMiniBildeAksepterer(QObject* ASource, IQivPhotoUploading_ExternalObjectViewer* AViewer)
{
    // The cast gives null for a null source and for other kinds of drag objects.
    auto* drag = qobject_cast<TQivTableObjectsDragObject*>(ASource);
    if (!drag || !AViewer || !AViewer->HasObject())
        return false;
    TQivMetaData_Table* source = drag->SourceTable();
    return source && source->HasName(QStringLiteral("MEDIAGRUPPE_ENHET"), QStringLiteral("QIV_FELLES"));
}

TQivMiniBilde::TQivMiniBilde(QObject* AOwner) : QObject(AOwner)
{
    // The alias frimerkebilde is the name under which Frimerkebilde looks up the column.
    dsetMediagruppeEnhet = NyttDataset(
        this, QStringLiteral("dsetMediagruppeEnhet"),
        QStringLiteral("select mg.frimerkebilde_bfile frimerkebilde, tittel, FREMVISNINGS_MEDIAFIL_ID, mediagruppe_enhets_id  "
                       "from felles__mediagruppe_enhet mg where MEDIAGRUPPE_ENHETS_ID=:MEDIAGRUPPE_ENHETS_ID"));
    dsetMediagruppeEnhet->DeclareVariable(kMediagruppeEnhetsID, otInteger);
    dsetMediagruppeEnhet->ReadOnly = true;
}

TQivMiniBilde::~TQivMiniBilde() = default;

// Must run before a drop, since Slipp asserts the package and the table. The viewer and the table
// are kept as plain pointers and have to outlive their use here.
void TQivMiniBilde::Init(const QivRef<IQivDBServices>& i_dbServices, TQivMetaData_Table* i_table,
                         IQivPhotoUploading_ExternalObjectViewer* i_externalObjectViewer)
{
    QIV_ASSERT(i_dbServices != nullptr);
    QIV_ASSERT(i_table != nullptr);
    fExternalObjectViewer = i_externalObjectViewer;
    fTable = i_table;
    fDBServices = i_dbServices->Clone();
    // The data set that shows the thumbnail reads on the host's own services, not on the clone.
    i_dbServices->AssignConnectionToAll(this);
    // The link calls of a drop and their commit or rollback run on the clone.
    fPakke = std::make_unique<TMediaServer>();
    fDBServices->AssignConnectionTo(fPakke.get());
}

// Returns false with the data set closed when there is no unit, so no earlier picture lingers.
// True means that the query was opened, not that it found a row; Frimerkebilde tests for that.
bool TQivMiniBilde::VisMediaGruppe(int i_mediaGruppeEnhetsID)
{
    dsetMediagruppeEnhet->Close();
    if (i_mediaGruppeEnhetsID <= 0)
        return false;
    dsetMediagruppeEnhet->SetVariable(kMediagruppeEnhetsID, i_mediaGruppeEnhetsID);
    dsetMediagruppeEnhet->Open();
    return true;
}

TQivPictureRequest TQivMiniBilde::Frimerkebilde() const
{
    // A closed set, a missing row and a null picture all give an empty request.
    if (!dsetMediagruppeEnhet->Active() || dsetMediagruppeEnhet->IsEmpty() ||
        dsetMediagruppeEnhet->FieldByName(QStringLiteral("FRIMERKEBILDE"))->IsNull())
        return TQivPictureRequest();
    // The request carries the select and the unit's id, from which the picture can be read on its
    // own, apart from this data set.
    return TQivPictureRequest::FromQuery(
        QStringLiteral("select mg.frimerkebilde_bfile frimerkebilde from felles__mediagruppe_enhet mg "
                       "where MEDIAGRUPPE_ENHETS_ID=:MEDIAGRUPPE_ENHETS_ID"),
        kMediagruppeEnhetsID, dsetMediagruppeEnhet->FieldByName(kMediagruppeEnhetsID)->AsInteger(),
        QStringLiteral("FRIMERKEBILDE"));
}

// Raises an error when there is no file to show, for a caller acting on a user's command.
// Visningsbilde answers the same situation with an empty request.
qint64 TQivMiniBilde::VisningsMediafilID() const
{
    qint64 id = 0;
    if (dsetMediagruppeEnhet->Active() && !dsetMediagruppeEnhet->IsEmpty())
        id = dsetMediagruppeEnhet->FieldByName(QStringLiteral("FREMVISNINGS_MEDIAFIL_ID"))->AsInteger();
    if (id == 0)
        throw Exception(QivMediaFrameText::IngenMediafil);
    return id;
}

TQivPictureRequest TQivMiniBilde::Visningsbilde() const
{
    if (!dsetMediagruppeEnhet->Active() || dsetMediagruppeEnhet->IsEmpty())
        return TQivPictureRequest();
    const qint64 id = dsetMediagruppeEnhet->FieldByName(QStringLiteral("FREMVISNINGS_MEDIAFIL_ID"))->AsInteger();
    // A unit without a file to show is an ordinary case here and gives an empty request.
    if (id <= 0)
        return TQivPictureRequest();
    return QivMediafilBilde(id);
}

// Yields the unit a drag starts from and raises an error when there is none, so a drag cannot
// begin with the id 0.
int TQivMiniBilde::DraEnhetsID() const
{
    qint64 id = 0;
    try {
        if (dsetMediagruppeEnhet->Active() && !dsetMediagruppeEnhet->IsEmpty())
            id = dsetMediagruppeEnhet->FieldByName(kMediagruppeEnhetsID)->AsInteger();
    } catch (const Exception& e) {
        // Puts the reason for the failed drag in front of the database message, which alone would
        // not tell the user what was interrupted.
        throw Exception(QivMediaFrameText::KanIkkeDraFordi + QLatin1Char('\n') + e.Message());
    }
    if (id == 0)
        throw Exception(QivMediaFrameText::KanIkkeDra);
    return int(id);
}

// Looks the units' table up through the metadata of the host's table, under the name and schema
// that QivMiniBildeAksepterer demands of a dragged table.
TQivMetaData_Table* TQivMiniBilde::MediagruppeTabell() const
{
    QIV_ASSERT(fTable != nullptr);
    return fTable->MetaData()->TableByName(QStringLiteral("MEDIAGRUPPE_ENHET"), QStringLiteral("QIV_FELLES"));
}

// Links the dropped units to the host's object. The checks come first, then the question to the
// user, then the relation if none is chosen yet, and the database is written last; leaving at an
// earlier step therefore links nothing.
void TQivMiniBilde::Slipp(QObject* ASource)
{
    QIV_ASSERT(fPakke != nullptr);
    QIV_ASSERT(fTable != nullptr);
    auto* drag = qobject_cast<TQivTableObjectsDragObject*>(ASource);
    if (!drag || !fExternalObjectViewer || !fExternalObjectViewer->HasObject())
        return;
    QString objektID;
    fExternalObjectViewer->GetObjectID(objektID);
    QIV_ASSERT(!objektID.isEmpty());
    const int radID = objektID.toInt();
    if (!QivMiniBildeAksepterer(ASource, fExternalObjectViewer))
        return;
    const QStringList ids = drag->ObjectIDs();
    if (ids.isEmpty() || !QivAskYesNoCancel(QivMiniBildeDropSpoersmaal(int(ids.size()))))
        return;
    // The relation is asked for at the first drop and reused for later ones, until VelgRelasjon
    // changes it.
    if (fMediagruppeRelasjonID == 0) {
        fMediagruppeRelasjonID = OnVelgRelasjon(fDBServices, 0);
        if (fMediagruppeRelasjonID <= 0) {
            // Back to 0 also after a negative answer, so that the next drop asks again.
            fMediagruppeRelasjonID = 0;
            QivAbort();
        }
    }
    QIV_ASSERT(fMediagruppeRelasjonID > 0);
    const int tabellID = fTable->ID();
    QivMiniBildeKobleEnheter(fDBServices, ids, [&](int i_enhetsID) {
        fPakke->AddMediagruppeTilEobjekt(tabellID, radID, i_enhetsID, fMediagruppeRelasjonID);
    });
    // Reached after the commit alone, since a failed link leaves by its exception; the host then
    // reads the new links.
    fExternalObjectViewer->RefreshObject();
}

void TQivMiniBilde::VelgRelasjon()
{
    try {
        // The relation chosen before is passed in for preselection. A returned 0 clears it, and
        // the next drop will ask.
        fMediagruppeRelasjonID = OnVelgRelasjon(fDBServices, fMediagruppeRelasjonID);
    } catch (const EAbort&) {
        // Cancel keeps the relation chosen before.
    }
}

// --- Media files ------------------------------------------------------------------------------------

TQivMediafilArt QivMediafilArt(const QivRef<IQivDBServices>& i_dbServices, qint64 i_mediafilID)
{
    QIV_ASSERT(i_dbServices != nullptr);
    const int art = i_dbServices->SelectInteger(
        QStringLiteral("select format_id_annen_type from qiv_felles.media_fil where mediafil_id=") +
            QString::number(i_mediafilID),
        0);
    // Code 0 is a picture and 1 a raw file; other codes are treated as documents.
    return art == 0 ? mfaBilde : art == 1 ? mfaRaw : mfaDokument;
}

// Each kind of file has its own column in the media file table, so the kind must be known before
// the content can be read.
QString QivMediafilKolonne(TQivMediafilArt AArt)
{
    switch (AArt) {
    case mfaBilde: return QStringLiteral("BILDE_BFILE");
    case mfaRaw: return QStringLiteral("ANNEN_TYPE");
    default: return QStringLiteral("DOKUMENT");
    }
}

// Finds the kind of the file, then copies the matching column to i_filnavn. The outcome of the
// copy is returned as it comes from QivQueryLobToFile.
bool QivLagreMediafil(const QivRef<IQivDBServices>& i_dbServices, qint64 i_mediafilID, const QString& i_filnavn)
{
    QIV_ASSERT(i_dbServices != nullptr);
    const QString kolonne = QivMediafilKolonne(QivMediafilArt(i_dbServices, i_mediafilID));
    TOracleQuery query;
    i_dbServices->AssignConnectionTo(&query);
    // The column cannot be bound, so it is put into the text; it is one of the three names from
    // QivMediafilKolonne.
    query.SetSQL(QStringLiteral("select ") + kolonne +
                 QStringLiteral(" from qiv_felles.media_fil where mediafil_id=:mediafil_id"));
    query.DeclareVariable(QStringLiteral("MEDIAFIL_ID"), otInteger);
    IQivWait wait = QivWaitManager()->Wait();
    // The id travels as text, which keeps all its 64 bits.
    return QivQueryLobToFile(&query, QStringLiteral("MEDIAFIL_ID"), QString::number(i_mediafilID), kolonne, i_filnavn);
}

// Builds the local path for a document to be viewed and makes its folder if needed; the file
// itself is written by the caller. Equal server names give equal paths, so a second document of
// the same name goes to the same file.
QString QivDokumentVisningsfil(const QString& i_serverFilnavn)
{
    // The user's own temporary folder: the session's runtime folder where the desktop gives one
    // (no other user can reach it), else the temporary folder.
    QString base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    // The runtime folder may be unknown or not exist; the temporary folder then takes its place.
    if (base.isEmpty() || !QFileInfo(base).isDir())
        base = QDir::tempPath();
    QDir dir(base);
    const QString mappe = dir.filePath(QivMediaFrameText::DokumentMappe);
    const QFileInfo info(mappe);
    // The link test is separate because exists() follows links and reports a dangling one as
    // missing. A link or a plain file in the folder's place is an error, not something to replace.
    if (info.isSymLink() || (info.exists() && !info.isDir()))
        throw Exception(QStringLiteral("Kan ikke lagre dokumentet: %1 er ingen mappe.").arg(QDir::toNativeSeparators(mappe)));
    if (!info.exists()) {
        if (!dir.mkdir(QivMediaFrameText::DokumentMappe))
            throw Exception(QStringLiteral("Kan ikke opprette mappen %1.").arg(QDir::toNativeSeparators(mappe)));
        // Only the owner may list, read or write the new folder; an existing one keeps its
        // permissions.
        QFile::setPermissions(mappe, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    // Only the last part of the name counts, whichever separator the server used.
    QString navn = i_serverFilnavn;
    navn.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Without a separator lastIndexOf gives -1, and the cut starts at 0, keeping the whole name.
    // "C:\scan\brev.pdf" becomes "brev.pdf" and in the end "~1_brev.pdf".
    navn = navn.mid(navn.lastIndexOf(QLatin1Char('/')) + 1).trimmed();
    // Names that denote no file, such as an empty one, are replaced by a fixed one.
    if (navn.isEmpty() || navn == QStringLiteral(".") || navn == QStringLiteral(".."))
        navn = QStringLiteral("dokument");
    return QDir(mappe).filePath(QStringLiteral("~1_") + navn);
}

// --- The media group units of an object ----------------------------------------------------------------

TQivMediagruppeEnheter::TQivMediagruppeEnheter(QObject* AOwner) : QObject(AOwner)
{
    // The two list data sets share this select, and one of them is in use at a time:
    // MediagruppeListe picks it by fDriftsModus. The row ids are selected along with the data so
    // that edited rows can be identified.
    const QString kilde =
        QStringLiteral("select t.rowid, t.rowid_pk, t.mediagruppe_enhets_id,t.mediagruppe_uuid, t.frimerkebilde_bfile frimerkebilde,\n"
                       " relasjons_type, FILMNR_NEGATIVNR, tittel, beregnet_tittel, sidenr from qiv_felles.v_upd_mediagruppe_eksterntobj t where\n"
                       "t.tabell_id_beskrivelse = :tabell_id_beskrivelse AND\n"
                       "t.rad_id_beskrivelse = :rad_id_beskrivelse");
    for (TOracleDataSet** ds : {&dsetOriginalKilde, &dsetOriginalKilde_Drift}) {
        *ds = NyttDataset(this, ds == &dsetOriginalKilde ? QStringLiteral("dsetOriginalKilde")
                                                         : QStringLiteral("dsetOriginalKilde_Drift"),
                          kilde);
        (*ds)->DeclareVariable(QStringLiteral("TABELL_ID_BESKRIVELSE"), otInteger);
        (*ds)->DeclareVariable(QStringLiteral("RAD_ID_BESKRIVELSE"), otInteger);
        // The view's trigger writes the edits; the list is not read again after them.
        (*ds)->RefreshAfterPost = false;
    }
    dsetOpptak_Mediaobjekt = NyttDataset(
        this, QStringLiteral("dsetOpptak_Mediaobjekt"),
        QStringLiteral("select * from qiv_felles.v_opptak_media_objekt_fil where MEDIAGRUPPE_ENHETS_ID = :MEDIAGRUPPE_ENHETS_ID"));
    dsetOpptak_Mediaobjekt_Drift = NyttDataset(
        this, QStringLiteral("dsetOpptak_Mediaobjekt_Drift"),
        QStringLiteral("select * from qiv_felles.V_OPPTAK_MEDIA_FIL_Drift where MEDIAGRUPPE_ENHETS_ID = :MEDIAGRUPPE_ENHETS_ID"));
    dsetMediagruppeEnhet = NyttDataset(
        this, QStringLiteral("dsetMediagruppeEnhet"),
        QStringLiteral("select me.rowid, me.TITTEL, me.FILMNR_NEGATIVNR from felles__mediagruppe_enhet me "
                       "where me.mediagruppe_enhets_ID=:mediagruppe_enhets_ID"));
    // The left join keeps persons whose role is missing; the rows follow the order of the roles
    // first, then that of the persons within a role.
    dsetMediagruppePerson = NyttDataset(
        this, QStringLiteral("dsetMediagruppePerson"),
        QStringLiteral("select mp.rowid, mp.mediagruppe_enhets_id, mp.person_id, mp.personrolle_id, mp.dato, mp.periode, "
                       "mp.kommentar, mp.sortering from qiv_felles.mediagruppe_person mp "
                       "left join qiv_felles.PERSONROLLE pr on pr.PERSONROLLE_ID = mp.PERSONROLLE_ID "
                       "where mp.mediagruppe_enhets_id=:mediagruppe_enhets_id order by pr.sortering, mp.sortering"));
    // The select joins two tables, so the one that edits go to has to be named.
    dsetMediagruppePerson->UpdatingTable = QStringLiteral("qiv_felles.mediagruppe_person");
    for (TOracleDataSet* ds : {dsetOpptak_Mediaobjekt, dsetOpptak_Mediaobjekt_Drift, dsetMediagruppeEnhet, dsetMediagruppePerson})
        ds->DeclareVariable(kMediagruppeEnhetsID, otInteger);
    dsetMediaObjekt = NyttDataset(this, QStringLiteral("dsetMediaObjekt"),
                                  QStringLiteral("select m.rowid, m.* from felles__media_objekt m where m.MEDIA_OBJEKT_ID=:MEDIA_OBJEKT_ID"));
    dsetMediaObjekt->DeclareVariable(QStringLiteral("MEDIA_OBJEKT_ID"), otInteger);
    dsetOpptak = NyttDataset(this, QStringLiteral("dsetOpptak"),
                             QStringLiteral("select o.rowid, opptaksdato Opptaksdato, opptaksenhet, Enhetsinnstillinger, programvare "
                                            "from felles__opptak o where o.opptaks_id=:opptaks_ID"));
    dsetOpptak->DeclareVariable(QStringLiteral("OPPTAKS_ID"), otInteger);
    // Keyed by ANALOG_FOTO_ID, which InternalInit feeds from the MEDIA_OBJEKT_ID of the file list.
    dsetAnalogtFoto = NyttDataset(this, QStringLiteral("dsetAnalogtFoto"),
                                  QStringLiteral("select af.rowid, af.* from qiv_felles.analog_foto  af where analog_foto_id=:analog_foto_id"));
    dsetAnalogtFoto->DeclareVariable(QStringLiteral("ANALOG_FOTO_ID"), otInteger);
    dsetMediagruppeRelasjon = NyttDataset(this, QStringLiteral("dsetMediagruppeRelasjon"),
                                          QStringLiteral("select id, navn, kort_beskrivelse from qiv_felles.mediagruppe_relasjon t order by id"));
    dsetPersonRolle = NyttDataset(this, QStringLiteral("dsetPersonRolle"),
                                  QStringLiteral("SELECT * FROM QIV_FELLES.v_personrolle_valgliste"));
    dsetPerson_AlleUnivers = NyttDataset(this, QStringLiteral("dsetPerson_AlleUnivers"),
                                         QStringLiteral("SELECT person_id, Navn, Adresse FROM QIV_FELLES.PERSON ORDER BY NAVN"));
    dsetPerson_EttUnivers = NyttDataset(
        this, QStringLiteral("dsetPerson_EttUnivers"),
        QStringLiteral("SELECT person_id, Navn, Adresse FROM QIV_FELLES.PERSON  where museums_id=:museums_id or museums_id=0 ORDER BY NAVN"));
    dsetPerson_EttUnivers->DeclareVariable(QStringLiteral("MUSEUMS_ID"), otInteger);
    // The person lists can be long, so opening them does not ask for all records at once.
    for (TOracleDataSet* ds : {dsetPerson_AlleUnivers, dsetPerson_EttUnivers})
        ds->QueryAllRecords = false;
    // Lookup lists and file lists are for display; edits are made in the remaining data sets.
    for (TOracleDataSet* ds : {dsetMediagruppeRelasjon, dsetPersonRolle, dsetPerson_AlleUnivers, dsetPerson_EttUnivers,
                               dsetOpptak_Mediaobjekt, dsetOpptak_Mediaobjekt_Drift})
        ds->ReadOnly = true;
    // A new person row belongs to the unit of the current row.
    dsetMediagruppePerson->OnNewRecord = [this](TOracleDataSet* ADataSet) {
        ADataSet->FieldByName(kMediagruppeEnhetsID)->SetValue(GjeldendeMediagruppeEnhetsID());
    };
}

TQivMediagruppeEnheter::~TQivMediagruppeEnheter() = default;

void TQivMediagruppeEnheter::InitForMediakort(const QivRef<IQivDBServices>& i_dbServices,
                                             TQivMetaData_Table* i_mediakortTabell,
                                             IQivPhotoUploading_ExternalObjectViewer* i_externalObjectViewer,
                                             bool i_driftsModus)
{
    // The card table goes in the fourth place and no collection table is given; TilknyttRawFil
    // depends on this variant.
    InternalInit(i_dbServices, nullptr, i_externalObjectViewer, i_mediakortTabell, i_driftsModus);
}

void TQivMediagruppeEnheter::InitForSamlingsobjekt(const QivRef<IQivDBServices>& i_dbServices,
                                                  TQivMetaData_Table* i_samlingsobjektTabell,
                                                  IQivPhotoUploading_ExternalObjectViewer* i_externalObjectViewer,
                                                  bool i_driftsModus)
{
    // Here fMediakortTabell stays null, so TilknyttRawFil cannot be used after this variant.
    InternalInit(i_dbServices, i_samlingsobjektTabell, i_externalObjectViewer, nullptr, i_driftsModus);
}

// Ties the component to a session, a host and a table, and may be called again for others. It
// opens no units list; that is done by ViewObject, which needs an object id.
void TQivMediagruppeEnheter::InternalInit(const QivRef<IQivDBServices>& i_dbServices,
                                          TQivMetaData_Table* i_samlingsobjektTabell,
                                          IQivPhotoUploading_ExternalObjectViewer* i_externalObjectViewer,
                                          TQivMetaData_Table* i_mediakortTabell, bool i_driftsModus)
{
    QIV_ASSERT(i_dbServices != nullptr);
    QIV_ASSERT(i_externalObjectViewer != nullptr);
    QIV_ASSERT(i_samlingsobjektTabell != nullptr || i_mediakortTabell != nullptr);
    // Forgets the cached person universe, which was looked up under the earlier session.
    fForrigeMediagruppeID = 0;
    fPersonUniversIDForForrigeMediagruppeID = 0;
    fDriftsModus = i_driftsModus;
    fExternalObjectViewer = i_externalObjectViewer;
    fSamlingsobjektTabell = i_samlingsobjektTabell;
    fMediakortTabell = i_mediakortTabell;
    // At least one table is given, as asserted above; with both, the collection table would take
    // precedence.
    fEksternObjektTabell = i_samlingsobjektTabell ? i_samlingsobjektTabell : i_mediakortTabell;
    QIV_ASSERT(fEksternObjektTabell != nullptr);
    fDBServices = i_dbServices;
    fDBServices->AssignConnectionToAll(this);

    // Closed so that the next ViewObject reads it on the new session.
    dsetMediagruppeRelasjon->Close();
    dsetPersonRolle->Open();
    fMediagruppeEnhetsMetaTabell =
        fEksternObjektTabell->MetaData()->FindTableByName(QStringLiteral("MEDIAGRUPPE_ENHET"), QStringLiteral("QIV_FELLES"));
    QIV_ASSERT(fMediagruppeEnhetsMetaTabell != nullptr);

    TOracleDataSet* liste = MediagruppeListe();
    // The table is the same for every object shown, so its id is set once here; the row id is set
    // for each object.
    liste->SetVariable(QStringLiteral("TABELL_ID_BESKRIVELSE"), TabellID());
    // First level of links: the files, the unit's own row and its persons follow the current unit.
    for (TOracleDataSet* ds : {FilListe(), dsetMediagruppeEnhet, dsetMediagruppePerson})
        Detalj(ds, liste, kMediagruppeEnhetsID, kMediagruppeEnhetsID);
    // Second level: the file list is itself the master of the media object, the recording and the
    // analog data, so moving to another unit reaches these through it.
    TOracleDataSet* filer = FilListe();
    Detalj(dsetMediaObjekt, filer, QStringLiteral("MEDIA_OBJEKT_ID"), QStringLiteral("MEDIA_OBJEKT_ID"));
    Detalj(dsetOpptak, filer, QStringLiteral("OPPTAKS_ID"), QStringLiteral("OPPTAKS_ID"));
    Detalj(dsetAnalogtFoto, filer, QStringLiteral("MEDIA_OBJEKT_ID"), QStringLiteral("ANALOG_FOTO_ID"));

    AnalogeValg[0].clear();
    AnalogeValg[1].clear();
    AnalogeValg[2].clear();
    // The three lists are, in order, base materials, film formats and picture forms; users of
    // AnalogeValg rely on these positions.
    fDBServices->FillStrings(QStringLiteral("select navn from qiv_felles.basemateriale order by navn"), AnalogeValg[0], false, 0);
    fDBServices->FillStrings(
        QStringLiteral("select navn from qiv_felles.filmformat where enhets_type in (1,2) order by enhets_type, navn"),
        AnalogeValg[1], false, 0);
    fDBServices->FillStrings(QStringLiteral("select navn from qiv_felles.bildeform order by navn"), AnalogeValg[2], false, 0);
    // Makes the next ViewObject read the person list anew.
    fHasCalledViewObjectBefore = false;
}

// A table that represents another one, directly or over several steps, uses that table's id, so
// the links are stored and found under the represented table. Links must be read and written with
// this id and not with that of fEksternObjektTabell.
int TQivMediagruppeEnheter::TabellID() const
{
    QIV_ASSERT(fEksternObjektTabell != nullptr);
    TQivMetaData_Table* representert = fEksternObjektTabell->Representerer_Rekursiv();
    return representert ? representert->ID() : fEksternObjektTabell->ID();
}

// The one place that chooses between the two list data sets; together with FilListe it keeps list
// and files in the same mode.
TOracleDataSet* TQivMediagruppeEnheter::MediagruppeListe() const
{
    return fDriftsModus ? dsetOriginalKilde_Drift : dsetOriginalKilde;
}

TOracleDataSet* TQivMediagruppeEnheter::FilListe() const
{
    return fDriftsModus ? dsetOpptak_Mediaobjekt_Drift : dsetOpptak_Mediaobjekt;
}

// Gives the package on the session of the latest init, so its calls run in the same session as the
// data sets of this component.
TMediaServer& TQivMediagruppeEnheter::MediaServerPackage()
{
    return fMediaServerPackage.On(fDBServices);
}

TMediaServerLes& TQivMediagruppeEnheter::MediaServerLesPackage()
{
    return fMediaServerLesPackage.On(fDBServices);
}

TMediaBase& TQivMediagruppeEnheter::MediabasePackage()
{
    return fMediabasePackage.On(fDBServices);
}

// Shows the units of another object. Unsaved edits are settled first, then the list is read unless
// the host has just read it, and the details are opened last because they take their variable from
// the list's current row.
void TQivMediagruppeEnheter::ViewObject(const QString& i_id)
{
    if (!Initialisert())
        throw Exception(QivMediaFrameText::InitFoerst);
    // Must come before the list is closed and fGjeldendeObjekt changes, as the pending edits
    // belong to the object shown until now.
    SpoerOmLagring();
    fGjeldendeObjekt = i_id;
    // The relations are a fixed list: read with the first object shown after the initialisation.
    if (!dsetMediagruppeRelasjon->Active())
        dsetMediagruppeRelasjon->Open();
    TOracleDataSet* liste = MediagruppeListe();
    // Read by the host for this very object: shown as it was read.
    const bool lest = fLestAvVert == i_id && liste->Active() && liste->GetVariable(kRadID) == RadVariabel(i_id);
    // The mark holds for one call; showing the same object again reads it anew.
    fLestAvVert.reset();
    if (!lest) {
        liste->Close();
        liste->SetVariable(kRadID, RadVariabel(i_id));
        liste->Open();
    }
    // Details are opened only when there is a unit. Once active they follow the list through the
    // master link.
    if (!dsetMediagruppeEnhet->Active() && liste->RecordCount() > 0)
        dsetMediagruppeEnhet->Open();
    if (!FilListe()->Active() && liste->RecordCount() > 0)
        FilListe()->Open();
    DebugWindow()->Print(QivMediaFrameText::SQLMGE + dsetMediagruppeEnhet->SQL());
    // The list of all persons does not depend on the object, so it is read once after each init.
    if (!fHasCalledViewObjectBefore) {
        fHasCalledViewObjectBefore = true;
        dsetPerson_AlleUnivers->Close();
        dsetPerson_AlleUnivers->Open();
    }
}

// Prepares the list so that the host can open it itself, for instance ahead of ViewObject("42"),
// which then shows the rows as read. If ViewObject is called with another id, or the list was not
// opened, it reads the list itself.
TOracleDataSet* TQivMediagruppeEnheter::ListeForLesing(const QString& i_id)
{
    fLestAvVert.reset();
    // Null tells the host not to read ahead: with pending edits the user has to be asked first,
    // and closing the list here would get in the way of that.
    if (!Initialisert() || HasPendingChanges())
        return nullptr;
    TOracleDataSet* liste = MediagruppeListe();
    liste->Close();
    liste->SetVariable(kRadID, RadVariabel(i_id));
    fLestAvVert = i_id;
    return liste;
}

int TQivMediagruppeEnheter::GjeldendeMediagruppeEnhetsID() const
{
    TOracleDataSet* liste = MediagruppeListe();
    // A row being inserted has no id yet and counts as no unit, like a closed or empty list.
    if (!liste->Active() || liste->IsEmpty() || liste->State() == dsInsert)
        return 0;
    return int(liste->FieldByName(kMediagruppeEnhetsID)->AsInteger());
}

bool TQivMediagruppeEnheter::HasPendingChanges()
{
    // False before the init, when there is no session to ask.
    return fDBServices && fDBServices->HasPendingChanges(this, false);
}

void TQivMediagruppeEnheter::Lagre()
{
    QIV_ASSERT(fDBServices != nullptr);
    // Edits still held in the data sets must be posted first, or the commit would not include
    // them.
    fDBServices->PostChanges(this);
    fDBServices->Commit();
}

// After a normal return no edits are left open: they have been saved on a yes and discarded on a
// no.
void TQivMediagruppeEnheter::SpoerOmLagring()
{
    if (!HasPendingChanges())
        return;
    if (QivAskYesNoCancel(QivMediaFrameText::LagreEndringer))
        Lagre();
    else
        fDBServices->CancelChanges(this);
}

// Fetches the host's object id and asserts that it is the one last given to ViewObject, so an
// operation on the current unit does not reach a different object. With AAssert false an empty id
// is allowed and returned for the caller to handle.
QString TQivMediagruppeEnheter::VertensObjekt(bool AAssert)
{
    QIV_ASSERT(fExternalObjectViewer != nullptr);
    QString id;
    fExternalObjectViewer->GetObjectID(id);
    if (AAssert)
        QIV_ASSERT(!id.isEmpty());
    if (!id.isEmpty())
        QIV_ASSERT(id == fGjeldendeObjekt);
    return id;
}

// To be called before new media are added. The host is saved so that its object is stored in the
// database when the media are linked to it; the id returned is the one to link to.
QString TQivMediagruppeEnheter::KlargjoerVertForNyeMedia()
{
    QIV_ASSERT(fExternalObjectViewer != nullptr);
    if (!fExternalObjectViewer->HasObject())
        throw Exception(QivMediaFrameText::OpprettKortFoerst);
    const QString id = VertensObjekt(true);
    fExternalObjectViewer->SaveChanges();
    return id;
}

// Returns the current unit or raises the caller's own message, so that the user reads an error
// that fits the command.
int TQivMediagruppeEnheter::EnhetForOperasjon(const QString& AIngenEnhet)
{
    const int enhet = GjeldendeMediagruppeEnhetsID();
    if (enhet <= 0)
        throw Exception(AIngenEnhet);
    return enhet;
}

// Removes the link between the unit and the object; SlettFoto deletes the unit. A no to the
// question returns quietly.
void TQivMediagruppeEnheter::FjernKobling()
{
    QIV_ASSERT(fExternalObjectViewer != nullptr);
    const int enhet = EnhetForOperasjon(QivMediaFrameText::IngenGjeldende);
    const QString objekt = VertensObjekt(true);
    if (!QivAskYesNoCancel(QivMediaFrameText::FjernSpoersmaal))
        return;
    MediaServerPackage().FjernMediagruppeFraEobjekt(enhet, TabellID(), objekt.toInt());
    fExternalObjectViewer->RefreshObject();
}

void TQivMediagruppeEnheter::SlettFoto()
{
    const int enhet = EnhetForOperasjon(QivMediaFrameText::SlettIngenEnhet);
    // Asked without the assertion, so that a missing object gives the user a readable message.
    const QString objekt = VertensObjekt(false);
    if (objekt.isEmpty())
        throw Exception(QivMediaFrameText::SlettIngenKort);
    // Declining aborts, so the caller's remaining steps are skipped as well, unlike in
    // FjernKobling.
    if (!QivAskYesNoCancel(QivMediaFrameText::SlettSpoersmaal))
        QivAbort();
    {
        // The inner block ends the wait before the lists are read again, as ViewObject may ask the
        // user about unsaved edits.
        IQivWait wait = QivWaitManager()->Wait();
        MediaServerPackage().SlettMediagruppe(enhet, TabellID(), objekt.toInt());
    }
    // Shows the same object again to drop the deleted unit from the list, then lets the host
    // refresh its own display.
    ViewObject(fGjeldendeObjekt);
    if (fExternalObjectViewer)
        fExternalObjectViewer->RefreshObject();
}

// Makes the current unit the default one of the object. No question is asked, and the host is
// refreshed to show the new choice.
void TQivMediagruppeEnheter::SettDefaultFoto()
{
    QIV_ASSERT(fExternalObjectViewer != nullptr);
    const int enhet = EnhetForOperasjon(QivMediaFrameText::IngenGjeldende);
    const QString objekt = VertensObjekt(true);
    MediaServerPackage().SetDefMediagruppeEobjekt(enhet, TabellID(), objekt.toInt());
    fExternalObjectViewer->RefreshObject();
}

// Read as text and converted to keep 64 bits. -1 stands for no file: no row, or a field that holds
// no number.
qint64 TQivMediagruppeEnheter::GjeldendeMediafilID() const
{
    TOracleDataSet* filer = FilListe();
    if (!filer->Active() || filer->IsEmpty())
        return -1;
    bool ok = false;
    const qint64 id = filer->FieldByName(QStringLiteral("MEDIAFIL_ID"))->AsString().toLongLong(&ok);
    return ok ? id : -1;
}

// Distinguishes three cases: no row at all is an error, a row without a file gives an empty
// result, and a raw file is refused with a message of its own.
TQivMediafilVisning TQivMediagruppeEnheter::ForberedVisning()
{
    TOracleDataSet* filer = FilListe();
    if (!filer->Active() || filer->IsEmpty())
        throw Exception(QivMediaFrameText::IngenRad);
    const qint64 id = GjeldendeMediafilID();
    if (id < 0)
        return TQivMediafilVisning{};
    if (QivMediafilArt(fDBServices, id) == mfaRaw)
        throw Exception(QivMediaFrameText::RawFil);
    return QivForberedMediafilVisning(fDBServices, id);
}

// For a picture or a raw file the id and the kind are enough; a document is also written to a
// local file, whose path is returned with them.
TQivMediafilVisning QivForberedMediafilVisning(const QivRef<IQivDBServices>& i_dbServices, qint64 i_mediafilID)
{
    TQivMediafilVisning visning;
    visning.MediafilID = i_mediafilID;
    visning.Art = QivMediafilArt(i_dbServices, i_mediafilID);
    if (visning.Art == mfaDokument) {
        // A free function has no package member to use, so the holder lives just for this call.
        TQivPackageHolder<TMediaServerLes> pakke;
        // The server's name contributes its last part alone; the folder is chosen locally.
        visning.LokalFil =
            QivDokumentVisningsfil(pakke.On(i_dbServices).GetMediafilFilnavn(i_mediafilID, true).toString());
        QivLagreMediafil(i_dbServices, i_mediafilID, visning.LokalFil);
    }
    return visning;
}

QString TQivMediagruppeEnheter::MediafilFilnavn(qint64 i_mediafilID)
{
    return MediaServerLesPackage().GetMediafilFilnavn(i_mediafilID, true).toString();
}

void TQivMediagruppeEnheter::TilknyttRawFil(const QString& i_filnavn)
{
    // The raw file is registered against the card table, which InitForMediakort alone provides.
    QIV_ASSERT(fMediakortTabell != nullptr);
    const int enhet = EnhetForOperasjon(QivMediaFrameText::IngenGjeldende);
    QivPhotoUploading_SetFileAsMediagroupSource(&MediaServerPackage(), fDBServices, i_filnavn, fMediakortTabell->ID(), enhet);
}

// Finds the person universe of the current unit and remembers the last answer, so moving between
// fields of one unit does not ask the server again.
int TQivMediagruppeEnheter::GetPersonUniversID()
{
    const int enhet = GjeldendeMediagruppeEnhetsID();
    if (enhet <= 0)
        throw Exception(QivMediaFrameText::MaaHaMediagruppe);
    // The remembered id starts at 0 and a current unit is above 0, so an empty cache is not
    // mistaken for a hit.
    if (enhet == fForrigeMediagruppeID)
        return fPersonUniversIDForForrigeMediagruppeID;
    // Counts the lookups that go to the server; answers from the cache are left out.
    ++fPersonuniversOppslag;
    fPersonUniversIDForForrigeMediagruppeID = MediabasePackage().GetPersonuniversformgruppe(enhet).toInt();
    // Stored after the lookup, so one that fails leaves the earlier pair of unit and universe
    // intact.
    fForrigeMediagruppeID = enhet;
    return fPersonUniversIDForForrigeMediagruppeID;
}

void TQivMediagruppeEnheter::VelgPersonunivers(int i_universID)
{
    const QVariant naa = dsetPerson_EttUnivers->GetVariable(QStringLiteral("MUSEUMS_ID"));
    // The null test is needed because a null variant converts to 0 and would pass for universe 0.
    // The list is kept only if it is open for the same universe.
    if (dsetPerson_EttUnivers->Active() && !naa.isNull() && naa.toInt() == i_universID)
        return;
    // Closed, given the new variable and opened again, so the rows belong to the chosen universe.
    dsetPerson_EttUnivers->Close();
    dsetPerson_EttUnivers->SetVariable(QStringLiteral("MUSEUMS_ID"), i_universID);
    dsetPerson_EttUnivers->Open();
}

QString TQivMediagruppeEnheter::AnalogSideTekst() const
{
    // An empty text tells that the current file has no analog data to show.
    return dsetAnalogtFoto->Active() && !dsetAnalogtFoto->IsEmpty() ? QivMediaFrameText::AnalogeData : QString();
}
