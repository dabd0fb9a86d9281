#pragma once
// What the media frames of the viewers do, without their windows: the mini picture of one media
// group unit with its drop that links units to the open object, the choice of the relation that
// dropped units get, and the media group units of an object with their files, recordings, media
// objects, analog photographs and persons, and the operations on them (unlink, delete, default
// picture, view and save a file, attach a raw file, a new person).
//
// The frames (Fra_MiniBilde, Fra_MediaGruppeEnhet_Enkel) hold one of these each and show their
// datasets; everything asked of the user goes through QivInteraction().
#include "basis/QIV_Basis.h"
#include "basis/QIV_Interaction.h"
#include "basis/QIV_PictureSource.h"
#include "media/QIV_OraclePackage_MediaBase.h"
#include "media/QIV_OraclePackage_MediaServer.h"
#include "media/QIV_OraclePackage_MediaServerLes.h"
#include "media/QIV_PackageHolder.h"
#include "media/QIV_PhotoUploading.h"
#include "platform/oracle/OracleDataSet.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <memory>
#include <optional>

class TQivMetaData_Table;

// --- Texts ------------------------------------------------------------------------------------------

namespace QivMediaFrameText {
inline const QString IngenMediafil = QStringLiteral("Ingen mediafil tilgjengelig.");
inline const QString KanIkkeDraFordi = QStringLiteral("Kan ikke dra dette bildet fordi: ");
inline const QString KanIkkeDra = QStringLiteral("Kan ikke dra dette bildet, problemer med å se hvilket det er.");
inline const QString KobleEtt = QStringLiteral("Er du sikker på at du ønsker å koble dette fotografiet til dette kortet?");
inline const QString KobleFlereFoer = QStringLiteral("Er du sikker på at du ønsker å koble de ");
inline const QString KobleFlereEtter = QStringLiteral(" fotografiene til dette kortet?");
inline const QString MinibildeFeil = QStringLiteral("Exception: Lasting av minibilde: ");
inline const QString InitFoerst = QStringLiteral("Init eller Create (med parametre) må kalles først.");
inline const QString InterntProblem = QStringLiteral("Internt problem: ");
inline const QString VisMediaGrupperFeil = QStringLiteral("Exception i TfraMediaGruppeEnhet_Enkel.VisMediaGrupper: ");
inline const QString LagreEndringer =
    QStringLiteral("Ønsker du å lagre endringene du nettopp har foretatt på skjemaet?");
inline const QString OpprettKortFoerst =
    QStringLiteral("Du må først opprette et kort før du kan legge bilder/dokumenter til det.");
inline const QString IngenGjeldende = QStringLiteral("Fant ingen gjeldende mediagruppe/foto!");
inline const QString FjernSpoersmaal =
    QStringLiteral("Er du sikker på at du ønsker å fjerne dette fotografiet fra dette arkivkortet?");
inline const QString SlettIngenEnhet = QStringLiteral("Kan ikke fjerne foto, marker først et foto å fjerne.");
inline const QString SlettIngenKort = QStringLiteral("Kan ikke fjerne noe foto, har ikke noe gjeldende kort.");
inline const QString SlettSpoersmaal =
    QStringLiteral("Er du HELT sikker på at du ønsker å slette dette fotografiet fra databasen?");
inline const QString IngenRad = QStringLiteral("Ingen rad å vise.");
inline const QString RawFil =
    QStringLiteral("Denne applikasjonen klarer ikke å vise raw-filer direkte, forsøk å høyreklikke for å lagre fila "
                   "og så vise det frem i et annet program.");
inline const QString MaaHaMediagruppe = QStringLiteral("Må ha mediagruppe for denne operasjonen");
inline const QString NyPerson = QStringLiteral("Opprette og legge til ny person: ");
inline const QString AnalogeData = QStringLiteral("Analoge data");
inline const QString SQLMGE = QStringLiteral("SQL MGE: ");
// The sub-folder of the user's temporary folder that documents opened for viewing are saved in.
inline const QString DokumentMappe = QStringLiteral("TarnoDokumenter");
} // namespace QivMediaFrameText

// --- Person universes --------------------------------------------------------------------------------

// The person universe (a museum id) that person lookups and new persons use.
class IPersonuniversProvider : public virtual IInterface {
public:
    QIV_INTERFACE("{79D11D43-4017-4D86-9D1B-17BB9F7D8838}")
    virtual int GetPersonUniversID() = 0;
};

class TKonstantPersonuniversProvider : public TInterfacedObject, public IPersonuniversProvider {
public:
    explicit TKonstantPersonuniversProvider(int i_personUniversID);
    int GetPersonUniversID() override { return fPersonUniversID; }
private:
    int fPersonUniversID;
};

// A new person of the universe with the name, on the services' session (not committed): asks
// "Opprette og legge til ny person: <name>" (No: nothing, answers 0; Cancel: silent abort), takes
// the id from QIV_FELLES.PERSON_SEQ and inserts the row with its values bound. Answers the new id.
int QivLeggTilNyPerson(const QivRef<IQivOracleDBServices>& i_dbServices, const QString& i_name, int i_personUniversID);
// The same without the question.
int QivSettInnPerson(const QivRef<IQivOracleDBServices>& i_dbServices, const QString& i_name, int i_personUniversID);

// A card's title (its primary search field, else its key) and its own media group unit (0 when
// its table has none, or it has none).
struct TQivMediakortHode {
    QString Tittel;
    int MediagruppeEnhetsID = 0;
};
TQivMediakortHode QivMediakort_Hode(IQivDBServices& AServices, TQivMetaData_Table& ATable, const QString& AObjektID);

// --- The relation of dropped units -------------------------------------------------------------------

// The rules of "Velg relasjon": which relations the list shows, which row is selected, and when
// "Vis alle relasjonstyper" may be unchecked. The dialog shows it and passes the user's clicks on.
class TQivMediagruppeRelasjonValg {
public:
    struct TRad {
        int ID = 0;
        QString Navn;
        QString Beskrivelse;
    };
    TQivMediagruppeRelasjonValg(const QivRef<IQivMediagruppeRelasjoner>& ARelasjoner, int i_forrigeID);

    // The first show: all relations when the previous one exists and is not a standard one (the
    // check box then checked), else the standard ones.
    void ForsteVisning();
    bool VisAlle() const { return fVisAlle; }
    const QVector<TRad>& Rader() const { return fRader; }
    // The selected row, -1 for none.
    int Valgt() const { return fValgt; }
    void Velg(int ARad);
    // The id of the selected row; 0 without a selection.
    int MediagruppeRelasjonID() const;
    // A click on the check box that would give it the state; answers the state it has afterwards
    // (a selected non-standard relation keeps every type listed).
    bool KlikkVisAlle(bool ANyTilstand);

private:
    void Fyll(bool AAlle);
    bool ErStandard(int AId) const;
    QivRef<IQivMediagruppeRelasjoner> fRelasjoner;
    int fForrigeID;
    bool fVisAlle = false;
    QVector<TRad> fRader;
    int fValgt = -1;
};

// The dialog "Velg relasjon" as a request: the rules go in, the user works them, OK or Cancel.
class TQivMediagruppeRelasjonRequest : public TQivFormRequest {
public:
    bool ShowForm() override { return QivShowRegisteredForm(*this); }
    std::shared_ptr<TQivMediagruppeRelasjonValg> Valg;
};

// Asks for the relation: OK gives the selected relation's id (0 without a selection), Cancel
// aborts silently.
int VelgMediagruppeRelasjon(const QivRef<IQivDBServices>& i_dbServices, int i_forrigeID);

// --- The mini picture --------------------------------------------------------------------------------

// The confirmation of a drop of ACount units.
QString QivMiniBildeDropSpoersmaal(int ACount);
// Links the units one by one through ALink and then commits, all on the services' session; when
// a link fails, everything linked by the loop is rolled back and the failure passes on, so that no
// drop is half done.
void QivMiniBildeKobleEnheter(const QivRef<IQivDBServices>& i_dbServices, const QStringList& i_ids,
                              const std::function<void(int i_enhetsID)>& ALink);
// Whether a drop of the source on the picture of a viewer would link anything: units of
// QIV_FELLES.MEDIAGRUPPE_ENHET onto a viewer that has an object.
bool QivMiniBildeAksepterer(QObject* ASource, IQivPhotoUploading_ExternalObjectViewer* AViewer);

// The mini picture of one unit without its window: the unit shown, its display file, the drag of
// it and the drop of units on it.
class TQivMiniBilde : public QObject {
    Q_OBJECT
public:
    explicit TQivMiniBilde(QObject* AOwner = nullptr);
    ~TQivMiniBilde() override;

    // The caller's session goes to the dataset; the drop works on a clone of the services, a
    // session of its own, so that the viewer's pending edits are neither committed nor undone by it.
    void Init(const QivRef<IQivDBServices>& i_dbServices, TQivMetaData_Table* i_table,
              IQivPhotoUploading_ExternalObjectViewer* i_externalObjectViewer);
    // Opens the unit; false (the dataset closed) for an id not above 0.
    bool VisMediaGruppe(int i_mediaGruppeEnhetsID);
    // The stamp picture of the unit shown as the picture source reads it (the unit's id bound); a
    // request without SQL when the unit has none.
    TQivPictureRequest Frimerkebilde() const;
    // The unit's display file; raises "Ingen mediafil tilgjengelig." when it has none.
    qint64 VisningsMediafilID() const;
    // The picture of the unit's display file, for a unit without a stamp picture (a card from
    // before registration made them); a request without SQL when the unit has no display file.
    TQivPictureRequest Visningsbilde() const;
    // The id the drag of the unit carries; raises the texts of a drag that cannot start.
    int DraEnhetsID() const;
    // The table the drag's ids are of.
    TQivMetaData_Table* MediagruppeTabell() const;

    bool Aksepterer(QObject* ASource) const { return QivMiniBildeAksepterer(ASource, fExternalObjectViewer); }
    // Links the dropped units to the viewer's object (see the frame), then shows the object again.
    void Slipp(QObject* ASource);
    // Right click: the relation chosen again (Cancel keeps it).
    void VelgRelasjon();

    int MediagruppeRelasjonID() const { return fMediagruppeRelasjonID; }
    TOracleDataSet* dsetMediagruppeEnhet = nullptr;
    QivRef<IQivDBServices> DBServices() const { return fDBServices; }
    // The relation question, replaceable by tests.
    std::function<int(const QivRef<IQivDBServices>&, int)> OnVelgRelasjon = VelgMediagruppeRelasjon;

private:
    QivRef<IQivDBServices> fDBServices;
    TQivMetaData_Table* fTable = nullptr;
    IQivPhotoUploading_ExternalObjectViewer* fExternalObjectViewer = nullptr;
    std::unique_ptr<TMediaServer> fPakke;
    int fMediagruppeRelasjonID = 0;
};

// --- The media group units of an object ----------------------------------------------------------------

// How a media file is stored (FORMAT_ID_ANNEN_TYPE): a picture, a raw file, a document.
enum TQivMediafilArt { mfaBilde = 0, mfaRaw = 1, mfaDokument = 2 };
// The kind of the media file.
TQivMediafilArt QivMediafilArt(const QivRef<IQivDBServices>& i_dbServices, qint64 i_mediafilID);
// The column of QIV_FELLES.MEDIA_FIL that holds a file of the kind.
QString QivMediafilKolonne(TQivMediafilArt AArt);
// Saves the stored file to the local file; false when there is none.
bool QivLagreMediafil(const QivRef<IQivDBServices>& i_dbServices, qint64 i_mediafilID, const QString& i_filnavn);
// The local file a document opened for viewing is saved to: "~1_" and the base name of the name
// the server gives, in the sub-folder "TarnoDokumenter" of the user's own temporary folder (made
// when missing, for the user alone). No folder part of the server's name reaches the path.
QString QivDokumentVisningsfil(const QString& i_serverFilnavn);

// What viewing a file comes to: the picture window, or the desktop's program on a local copy.
struct TQivMediafilVisning {
    TQivMediafilArt Art = mfaBilde;
    qint64 MediafilID = -1;
    QString LokalFil; // a document: where it was saved
};
// Viewing the media file: its kind, and for a document the local copy it is saved to first.
TQivMediafilVisning QivForberedMediafilVisning(const QivRef<IQivDBServices>& i_dbServices, qint64 i_mediafilID);

class TQivMediagruppeEnheter : public QObject {
    Q_OBJECT
public:
    explicit TQivMediagruppeEnheter(QObject* AOwner = nullptr);
    ~TQivMediagruppeEnheter() override;

    // For the units of a media card or of a collection object (one table nil).
    void InitForMediakort(const QivRef<IQivDBServices>& i_dbServices, TQivMetaData_Table* i_mediakortTabell,
                          IQivPhotoUploading_ExternalObjectViewer* i_externalObjectViewer, bool i_driftsModus = false);
    void InitForSamlingsobjekt(const QivRef<IQivDBServices>& i_dbServices, TQivMetaData_Table* i_samlingsobjektTabell,
                               IQivPhotoUploading_ExternalObjectViewer* i_externalObjectViewer,
                               bool i_driftsModus = false);
    bool Initialisert() const { return fDBServices != nullptr; }

    // Shows the units of the object (asks to save pending edits first); raises on failure.
    void ViewObject(const QString& i_id);
    // The list of the object's units, closed and set for it, for the host to read with its own
    // datasets in one round trip (TOracleDataSet::OpenTogether): ViewObject of that object then
    // shows the rows read. Null while edits of the lists wait to be stored.
    TOracleDataSet* ListeForLesing(const QString& i_id);
    QString GjeldendeObjekt() const { return fGjeldendeObjekt; }
    // The unit of the current row, 0 for none.
    int GjeldendeMediagruppeEnhetsID() const;

    // Edits of the lists not yet stored.
    bool HasPendingChanges();
    // Posts the edits and commits.
    void Lagre();
    // Before another object or a closing window: Yes saves, No cancels the edits, Cancel aborts.
    void SpoerOmLagring();

    // Asserts the host, refuses a host without object, saves its edits; answers its object id.
    QString KlargjoerVertForNyeMedia();
    void FjernKobling();
    void SlettFoto();
    void SettDefaultFoto();
    // The current file row: its kind, and for a document its local copy; raises for a raw file
    // and "Ingen rad å vise." without a row. An id that is no number gives MediafilID -1.
    TQivMediafilVisning ForberedVisning();
    // The current file's id, -1 for none.
    qint64 GjeldendeMediafilID() const;
    // The current file's name on the client (recursively).
    QString MediafilFilnavn(qint64 i_mediafilID);
    // Sends the raw file and registers it as source of the current unit (no commit).
    void TilknyttRawFil(const QString& i_filnavn);
    // The person universe of the current unit, read once per unit.
    int GetPersonUniversID();
    // The person list of one universe: reopened only when the universe differs.
    void VelgPersonunivers(int i_universID);
    // "Analoge data" when the current file has an analog photograph, else empty.
    QString AnalogSideTekst() const;

    TQivMetaData_Table* MediakortTabell() const { return fMediakortTabell; }
    TQivMetaData_Table* SamlingsobjektTabell() const { return fSamlingsobjektTabell; }
    TQivMetaData_Table* EksternObjektTabell() const { return fEksternObjektTabell; }
    TQivMetaData_Table* MediagruppeEnhetsMetaTabell() const { return fMediagruppeEnhetsMetaTabell; }
    IQivPhotoUploading_ExternalObjectViewer* Vert() const { return fExternalObjectViewer; }
    QivRef<IQivDBServices> DBServices() const { return fDBServices; }
    bool DriftsModus() const { return fDriftsModus; }
    // The media group list and the file list of the mode.
    TOracleDataSet* MediagruppeListe() const;
    TOracleDataSet* FilListe() const;
    // The id of the represented table of the object table (the V_TABELL_ID of the calls).
    int TabellID() const;
    TMediaServer& MediaServerPackage();
    TMediaServerLes& MediaServerLesPackage();
    TMediaBase& MediabasePackage();
    // Database reads of the person universe so far (for tests of the cache).
    int PersonuniversOppslag() const { return fPersonuniversOppslag; }
    QStringList AnalogeValg[3]; // Basemateriale, Filmformat, Bildeform

    TOracleDataSet* dsetOriginalKilde = nullptr;
    TOracleDataSet* dsetOriginalKilde_Drift = nullptr;
    TOracleDataSet* dsetOpptak_Mediaobjekt = nullptr;
    TOracleDataSet* dsetOpptak_Mediaobjekt_Drift = nullptr;
    TOracleDataSet* dsetMediagruppeEnhet = nullptr;
    TOracleDataSet* dsetMediagruppePerson = nullptr;
    TOracleDataSet* dsetMediaObjekt = nullptr;
    TOracleDataSet* dsetOpptak = nullptr;
    TOracleDataSet* dsetAnalogtFoto = nullptr;
    TOracleDataSet* dsetMediagruppeRelasjon = nullptr;
    TOracleDataSet* dsetPersonRolle = nullptr;
    TOracleDataSet* dsetPerson_AlleUnivers = nullptr;
    TOracleDataSet* dsetPerson_EttUnivers = nullptr;

private:
    void InternalInit(const QivRef<IQivDBServices>& i_dbServices, TQivMetaData_Table* i_samlingsobjektTabell,
                      IQivPhotoUploading_ExternalObjectViewer* i_externalObjectViewer,
                      TQivMetaData_Table* i_mediakortTabell, bool i_driftsModus);
    // The unit of the current row and the host's object, checked as every unit operation does.
    int EnhetForOperasjon(const QString& AIngenEnhet);
    QString VertensObjekt(bool AAssert);

    QivRef<IQivDBServices> fDBServices;
    TQivMetaData_Table* fMediagruppeEnhetsMetaTabell = nullptr;
    TQivPackageHolder<TMediaServer> fMediaServerPackage;
    TQivPackageHolder<TMediaServerLes> fMediaServerLesPackage;
    TQivPackageHolder<TMediaBase> fMediabasePackage;
    QString fGjeldendeObjekt;
    // The object whose list the host reads (ListeForLesing), until it is shown.
    std::optional<QString> fLestAvVert;
    IQivPhotoUploading_ExternalObjectViewer* fExternalObjectViewer = nullptr;
    bool fDriftsModus = false;
    int fForrigeMediagruppeID = 0;
    int fPersonUniversIDForForrigeMediagruppeID = 0;
    int fPersonuniversOppslag = 0;
    TQivMetaData_Table* fMediakortTabell = nullptr;
    TQivMetaData_Table* fSamlingsobjektTabell = nullptr;
    TQivMetaData_Table* fEksternObjektTabell = nullptr;
    bool fHasCalledViewObjectBefore = false;
};
