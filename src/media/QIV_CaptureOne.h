#pragma once
// The automatic upload from the raw developer's output folder.
//
// TQivMediaAutoOpplasting holds one user's auto-upload settings for a table and a viewer, loads and
// stores them through MEDIA_BASE, tells whether they are complete and keeps an in-memory log.
// TQivPhotoDevelopDirectoryListener watches the developed-files folder: every developed TIFF that
// lands there is registered on the collection object open in the viewer, with its raw file
// attached, and moved to the transferred-files folder. Any other file there is named in the log
// once, as passed over. A developed file whose raw file is not there yet waits for it (the raw
// folder is watched too) and is taken when it comes, under the raw file's name as it is on disk,
// its extension in any case.
//
// The listener never blocks the window. Whether a file is complete is decided from the file system:
// its size and modification time stay the same across two looks a second apart (a developer still
// writing changes one of them), and so do its raw file's. A file that does not settle within 30
// looks is given up. The registration goes through the registration engine on the task runner,
// one file at a time, each a job among the running jobs of the status bar that the user can stop;
// it writes on a session of its own and commits file by file, so the viewer's unsaved edits are
// never committed with it. A file that fails is rolled back, left in the folder under the name
// the log gives, and never listed again; one whose upload the user stopped stays as it is and
// waits until the auto-upload is switched on again.
#include "basis/QIV_Basis.h"
#include "basis/QIV_Interaction.h"
#include "media/QIV_OraclePackage_MediaBase.h"
#include "media/QIV_OraclePackage_MediaServer.h"
#include "media/QIV_PackageHolder.h"
#include "media/QIV_PhotoUploading.h"
#include "platform/common/QivTask.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSet>
#include <optional>
#include <QStringList>
#include <QVector>

class QFileSystemWatcher;
class QTimer;
class TQivMediaInnlegging;
class TQivMetaData_Table;

// The texts of the auto-upload.
namespace QivAutoOpplastingText {
inline const QString Startet = QStringLiteral("Startet...");
inline const QString ManglerMapper =
    QStringLiteral("Både fremkallings, overføring og raw-sti må settes før man kan auto-opplaste bilder");
inline const QString ManglerMediakort =
    QStringLiteral("Den tilhørende mediakort-typen må velges i oppsettet før man kan auto-opplaste bilder");
inline const QString KunSamlingsobjekter =
    QStringLiteral("Foreløpig er systemet slik at man kun kan auto-opplaste til samlingsobjekter");
inline const QString ManglerProgram =
    QStringLiteral("Du må først fortelle systemet hvor Capture One applikasjonen befinner seg.");
inline const QString LasterOpp = QStringLiteral("Laster opp: ");
inline const QString FantIkkeRaw = QStringLiteral("Fant ikke tilhørende raw-fil: %1 for filen: %2");
inline const QString VenterPaaRaw =
    QStringLiteral("Venter på raw-filen: %1. Filen lastes opp når raw-filen er kommet.");
inline const QString RawKommet = QStringLiteral("Raw-filen er kommet: ");
inline const QString GaOpp = QStringLiteral("Ga opp å forsøke å kopiere fremkalt fil.");
inline const QString FerdigOverfoert = QStringLiteral("Ferdig overført");
inline const QString Problem = QStringLiteral("Problem under automatisk opplasting av bilde: ");
inline const QString FantIkkeMappe = QStringLiteral("Fant ikke mappen for fremkalte filer: ");
inline const QString FantIkkeOverfoert = QStringLiteral("Fant ikke mappen for overførte filer: ");
inline const QString LiggerIgjen = QStringLiteral("Filen er ikke lastet opp og ligger igjen som: ");
inline const QString HoppetOver =
    QStringLiteral("Hoppet over: %1 (bare fremkalte TIFF-filer, *.tif, lastes opp automatisk)");
inline const QString Jobb = QStringLiteral("Autoopplasting: ");
inline const QString Stoppet =
    QStringLiteral("Opplastingen ble stoppet. Filen ligger igjen og tas når autoopplastingen slås på igjen: ");
inline const QString RawIkkeLastetOpp = QStringLiteral("Raw-filen ble ikke lastet opp: ");
inline const QString IkkeFlyttet =
    QStringLiteral("Filen er registrert, men kunne ikke flyttes til mappen for overførte filer, og ligger igjen som: ");
inline const QString KanIkkeSlaasPaa = QStringLiteral("Autoopplastingen kan ikke startes ennå:\n\n%1\n\n"
                                                      "Velg det som mangler under «Instillinger».");
} // namespace QivAutoOpplastingText

class IQivPhotoDevelopDirectoryListener : public virtual IInterface {
public:
    QIV_INTERFACE("{B8436159-F16A-4DD8-A58C-BA148DC8ECA9}")
    // Looks at the developed-files folder once (the folder's changes call it too).
    virtual void CheckDevelopFolder() = 0;
};

class IQivMediaAutoOpplasting : public virtual IInterface {
public:
    QIV_INTERFACE("{990606AD-A2D1-4E76-B63C-FF7BB9952C8E}")
    virtual void GetDBServices(QivRef<IQivDBServices>& o_services) = 0;
    virtual QString GetCaptureOneFilename() = 0;
    virtual QString GetRawPath() = 0;
    virtual QString GetDevelopPath() = 0;
    virtual QString GetTransferredPath() = 0;
    virtual void GetLogging(QivRef<IQivLogging>& o_logging) = 0;
    // The settings are complete; otherwise the first missing piece is told in o_reason.
    virtual bool CanActivate(QString& o_reason) = 0;
    virtual void SetCaptureOneFilename(const QString& AValue) = 0;
    virtual void SetDevelopPath(const QString& AValue) = 0;
    virtual void SetRawPath(const QString& AValue) = 0;
    virtual void SetTransferredPath(const QString& AValue) = 0;
    virtual QString GetRawExtension() = 0;
    virtual void SetRawExtension(const QString& AValue) = 0;
    virtual QString GetXMLScript() = 0;
    virtual void SetXMLScript(const QString& AValue) = 0;
    virtual TQivMetaData_Table* GetSamlingskortTabell() = 0;
    virtual TQivMetaData_Table* GetMediakortTabell() = 0;
    virtual int GetMediakortTabellId() = 0;
    virtual void SetMediakortTabell(TQivMetaData_Table* ATable) = 0;
    virtual int GetSamlingsobjektMediagruppeRelasjonID() = 0;
    virtual QString GetRelasjonTekst() = 0;
    virtual QString GetRelasjonTekstFor(int i_relasjonID) = 0;
    virtual QString GetMediakortTypeTekst() = 0;
    virtual QString GetMediakortTypeTekstFor(int i_mediakortTypeID) = 0;
    virtual void SetSamlingsobjektMediagruppeRelasjonID(int AValue) = 0;
    virtual QString GetDefaultRawExtension() = 0;
    virtual QString GetRawExtensionOrDefault() = 0;
    // The settings dialog; true after OK.
    virtual bool EditSettings() = 0;
    virtual void StartDevelopProgram() = 0;
    // Writes the settings on a session of their own and commits them there.
    virtual void SaveSettings() = 0;
    virtual void LoadSettings() = 0;
    virtual void CreateDirectoryListener(const QivRef<IQivPhotoUploading_ExternalObjectViewer>& i_gjenstandExternalObjectViewer,
                                         const QivRef<IQivPhotoUploadingHandler>& i_fotoKortUploadingHandler,
                                         QivRef<IQivPhotoDevelopDirectoryListener>& o_listener,
                                         TMediaServer* i_MediaServer) = 0;
};

// The settings dialog over an auto-upload object, through the user interaction; Accepted after OK.
class TQivCaptureOnePropertiesRequest : public TQivFormRequest {
public:
    bool ShowForm() override { return QivShowRegisteredForm(*this); }
    QivRef<IQivMediaAutoOpplasting> Opplastingsobjekt;
};

class TQivMediaAutoOpplasting : public TInterfacedObject, public IQivMediaAutoOpplasting {
public:
    TQivMediaAutoOpplasting(const QivRef<IQivDBServices>& i_dbServices, TQivMetaData_Table* i_samlingsObjektTabell,
                            TQivMetaData_Table* i_mediakortTabell, const QString& i_viewerID);

    void GetDBServices(QivRef<IQivDBServices>& o_services) override { o_services = fDBServices; }
    QString GetCaptureOneFilename() override { return fCaptureOneFilename; }
    QString GetRawPath() override { return fRawPath; }
    QString GetDevelopPath() override { return fDevelopPath; }
    QString GetTransferredPath() override { return fTransferredPath; }
    void GetLogging(QivRef<IQivLogging>& o_logging) override { o_logging = fLogging; }
    bool CanActivate(QString& o_reason) override;
    void SetCaptureOneFilename(const QString& AValue) override { fCaptureOneFilename = AValue; }
    void SetDevelopPath(const QString& AValue) override { fDevelopPath = AValue; }
    void SetRawPath(const QString& AValue) override { fRawPath = AValue; }
    void SetTransferredPath(const QString& AValue) override { fTransferredPath = AValue; }
    QString GetRawExtension() override { return fRawExtension; }
    // Stored without a leading dot and blanks, as the extension is joined to a name with one dot.
    void SetRawExtension(const QString& AValue) override;
    QString GetXMLScript() override { return fXMLScript; }
    void SetXMLScript(const QString& AValue) override { fXMLScript = AValue; }
    TQivMetaData_Table* GetSamlingskortTabell() override { return fSamlingskortTabell; }
    TQivMetaData_Table* GetMediakortTabell() override { return fMediakortTabell; }
    int GetMediakortTabellId() override;
    void SetMediakortTabell(TQivMetaData_Table* ATable) override { fMediakortTabell = ATable; }
    int GetSamlingsobjektMediagruppeRelasjonID() override { return fSamlingsobjektMediagruppeRelasjonID; }
    QString GetRelasjonTekst() override { return GetRelasjonTekstFor(fSamlingsobjektMediagruppeRelasjonID); }
    QString GetRelasjonTekstFor(int i_relasjonID) override;
    QString GetMediakortTypeTekst() override { return GetMediakortTypeTekstFor(GetMediakortTabellId()); }
    QString GetMediakortTypeTekstFor(int i_mediakortTypeID) override;
    void SetSamlingsobjektMediagruppeRelasjonID(int AValue) override { fSamlingsobjektMediagruppeRelasjonID = AValue; }
    QString GetDefaultRawExtension() override { return QStringLiteral("tif"); }
    QString GetRawExtensionOrDefault() override;
    bool EditSettings() override;
    void StartDevelopProgram() override;
    void SaveSettings() override;
    void LoadSettings() override;
    void CreateDirectoryListener(const QivRef<IQivPhotoUploading_ExternalObjectViewer>& i_gjenstandExternalObjectViewer,
                                 const QivRef<IQivPhotoUploadingHandler>& i_fotoKortUploadingHandler,
                                 QivRef<IQivPhotoDevelopDirectoryListener>& o_listener,
                                 TMediaServer* i_MediaServer) override;

    // The key the settings are stored under: the settings table's id (the collection-object table
    // when there is one, else the media card table).
    int SettingsTableId() const;

private:
    TMediaBase& MediaBase(const QivRef<IQivDBServices>& AServices) { return fMediabasePakke.On(AServices); }

    QString fCaptureOneFilename;
    QString fRawPath;
    QString fDevelopPath;
    QString fTransferredPath;
    QString fRawExtension;
    QString fXMLScript;
    int fSamlingsobjektMediagruppeRelasjonID = 0;
    QivRef<IQivDBServices> fDBServices;
    QString fViewerID;
    TQivMetaData_Table* fSamlingskortTabell = nullptr;
    TQivMetaData_Table* fMediakortTabell = nullptr;
    QivRef<IQivLogging> fLogging;
    TQivPackageHolder<TMediaBase> fMediabasePakke;
};

class TQivPhotoDevelopDirectoryListener : public QObject,
                                          public TInterfacedObject,
                                          public IQivPhotoDevelopDirectoryListener {
    Q_OBJECT
public:
    // Watches the developed-files folder of the settings; registers on a session of its own, cloned
    // from their services (the frame's media server wrapper stays on the frame's session and is not
    // used).
    TQivPhotoDevelopDirectoryListener(const QivRef<IQivPhotoUploading_ExternalObjectViewer>& i_gjenstandExternalObjectViewer,
                                      const QivRef<IQivMediaAutoOpplasting>& i_opplastingsobjekt);
    ~TQivPhotoDevelopDirectoryListener() override;

    void CheckDevelopFolder() override;

    // The time between two looks at a waiting file, and the number of looks before it is given up.
    void SetLookInterval(int AMilliseconds);
    static constexpr int kMaxLooks = 30;
    // Files waiting to be complete or to be registered, and the one being registered (none when
    // idle).
    int Waiting() const { return int(fPending.size() + fKlare.size()) + (fTask.Running() ? 1 : 0); }
    // Developed files that wait for their raw file.
    int WaitingForRaw() const { return int(fVenterPaaRaw.size()); }
    // The registration running now (an empty handle when none is).
    TQivTask CurrentTask() const { return fTask; }

signals:
    // A file was registered and moved (its name in the transferred-files folder), or it failed and
    // was logged.
    void FileTransferred(const QString& ATransferred);
    void FileFailed(const QString& AFile, const QString& AMessage);

private:
    struct TPendingFile {
        QString File;
        QString ObjectId;
        qint64 Size = -1;
        QDateTime Modified;
        qint64 RawSize = -1; // of its raw file, -1 while it is not there
        QDateTime RawModified;
        int Looks = 0;
    };
    // What became of one file's registration, told back to the GUI thread.
    struct TUtfall {
        QStringList Logg;        // the log's lines, in order
        QString Overfoert;       // the file in the transferred-files folder, when it got there
        QString Feil;            // what failed, when the file was not registered
        bool Stoppet = false;    // stopped before the file was registered: left as it is
    };
    void Look();
    // Starts the registration of the next complete file when none runs.
    void StartNeste();
    bool Venter(const QString& AFile) const;
    // The raw folder's files by their names in lower case, listed when first needed: once for a
    // pass over the files, however many wait.
    struct TRawMappe {
        QString Mappe;
        std::optional<QHash<QString, QString>> Filer;
    };
    TRawMappe RawMappe() const;
    // The raw file of a developed file, as it is on disk when it is there.
    QString RawFor(const QString& AFile, TRawMappe& AMappe) const;
    // A developed file without its raw file: logged, and kept until its raw file comes.
    void VentPaaRaw(const TPendingFile& AFile, const QString& ARaw);
    void Ferdig(const TPendingFile& AFile, const TUtfall& AUtfall);
    void Report(const QString& AMessage);
    static void Registrer(TQivTaskContext& ATask, TQivMediaInnlegging& AInnlegging, const TPendingFile& AFile,
                          const QString& ARaw, const QString& AOverfoertMappe, TUtfall& AUtfall);

    QivRef<IQivPhotoUploading_ExternalObjectViewer> fGjenstandExternalObjectViewer;
    QivRef<IQivMediaAutoOpplasting> fOpplastingsobjekt;
    std::shared_ptr<TQivMediaInnlegging> fInnlegging; // the upload's own session
    QivRef<IQivLogging> fLogging;
    QFileSystemWatcher* fWatcher;
    QTimer* fTimer;
    QVector<TPendingFile> fPending;      // looked at until complete, in the order they are handled
    QVector<TPendingFile> fKlare;        // complete, waiting for the registration before them
    QVector<TPendingFile> fVenterPaaRaw; // complete, waiting for their raw file
    TQivTask fTask;                      // the registration running now
    QSet<QString> fFailed;               // left behind after a failure or a stop; not taken again
    QSet<QString> fPassertOver;          // other files of the folder, named in the log once
};
