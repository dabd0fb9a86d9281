#include "media/QIV_CaptureOne.h"

#include "basis/L1DebugWindow.h"
#include "basis/QIV_Logging.h"
#include "basis/Qiv_Misc.h"
#include "basis/QIV_UserText.h"
#include "media/QIV_FilnavnBehandler.h"
#include "media/QIV_MediaInnlegging.h"
#include "meta/QIV_MetaData.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QMutex>
#include <QPointer>
#include <QTimer>

namespace T = QivAutoOpplastingText;

// --- TQivMediaAutoOpplasting ----------------------------------------------------------------------

TQivMediaAutoOpplasting::TQivMediaAutoOpplasting(const QivRef<IQivDBServices>& i_dbServices,
                                                 TQivMetaData_Table* i_samlingsObjektTabell,
                                                 TQivMetaData_Table* i_mediakortTabell, const QString& i_viewerID)
    : fDBServices(i_dbServices)
    , fViewerID(i_viewerID)
    , fSamlingskortTabell(i_samlingsObjektTabell)
    , fMediakortTabell(i_mediakortTabell)
    , fLogging(std::make_shared<TQivLogging>())
{
    QIV_ASSERT(fDBServices != nullptr);
    QIV_ASSERT(fSamlingskortTabell != nullptr || fMediakortTabell != nullptr);
    QIV_ASSERT(!fViewerID.isEmpty());
    fLogging->Print(T::Startet);
}

bool TQivMediaAutoOpplasting::CanActivate(QString& o_reason)
{
    o_reason.clear();
    if (fDevelopPath.isEmpty() || fTransferredPath.isEmpty() || fRawPath.isEmpty())
        o_reason = T::ManglerMapper;
    else if (fMediakortTabell == nullptr || (fSamlingskortTabell != nullptr && fSamlingsobjektMediagruppeRelasjonID <= 0))
        o_reason = T::ManglerMediakort; // the card type and its relation are chosen together
    else if (fSamlingskortTabell == nullptr)
        o_reason = T::KunSamlingsobjekter;
    return o_reason.isEmpty();
}

void TQivMediaAutoOpplasting::SetRawExtension(const QString& AValue)
{
    QString value = AValue.trimmed();
    while (value.startsWith(QLatin1Char('.')))
        value.remove(0, 1);
    fRawExtension = value;
}

int TQivMediaAutoOpplasting::GetMediakortTabellId()
{
    return fMediakortTabell ? fMediakortTabell->ID() : 0;
}

QString TQivMediaAutoOpplasting::GetRelasjonTekstFor(int i_relasjonID)
{
    return MediaBase(fDBServices).GetRelasjontekst(i_relasjonID).toString();
}

QString TQivMediaAutoOpplasting::GetMediakortTypeTekstFor(int i_mediakortTypeID)
{
    return MediaBase(fDBServices).GetTabelltekst(i_mediakortTypeID).toString();
}

QString TQivMediaAutoOpplasting::GetRawExtensionOrDefault()
{
    return fRawExtension.isEmpty() ? GetDefaultRawExtension() : fRawExtension;
}

bool TQivMediaAutoOpplasting::EditSettings()
{
    TQivCaptureOnePropertiesRequest request;
    request.Opplastingsobjekt = SelfRef<IQivMediaAutoOpplasting>();
    return QivInteraction().ExecuteForm(request);
}

void TQivMediaAutoOpplasting::StartDevelopProgram()
{
    if (fCaptureOneFilename.isEmpty() || !QFileInfo(fCaptureOneFilename).isFile())
        throw Exception(T::ManglerProgram);
    QivShellOpenInFolder(fCaptureOneFilename);
}

int TQivMediaAutoOpplasting::SettingsTableId() const
{
    return fSamlingskortTabell ? fSamlingskortTabell->ID() : fMediakortTabell->ID();
}

void TQivMediaAutoOpplasting::LoadSettings()
{
    QIV_ASSERT(fDBServices != nullptr);
    const auto oppsett =
        MediaBase(fDBServices).GetAutoopplastingOppsett(fDBServices->GetLogonUsername(), SettingsTableId(), fViewerID);
    fCaptureOneFilename = oppsett->Fremkallingsprogram.toString();
    fRawPath = oppsett->RawMappe.toString();
    fDevelopPath = oppsett->FremkalteMappe.toString();
    fTransferredPath = oppsett->OverfoerteMappe.toString();
    fRawExtension = oppsett->RawEkstensjon.toString();
    fXMLScript = oppsett->ProcessString.toString();
    fSamlingsobjektMediagruppeRelasjonID = oppsett->RelasjonId.toInt();
    QIV_ASSERT(fMediakortTabell != nullptr || fSamlingskortTabell != nullptr);
    if (fSamlingskortTabell) {
        const int id = oppsett->MediakortTabellId.toInt();
        if (!oppsett->MediakortTabellId.isNull() && id > 0) {
            fMediakortTabell = fSamlingskortTabell->MetaData()->FindTableByID(id);
            QIV_ASSERT(fMediakortTabell != nullptr);
        } else {
            fMediakortTabell = nullptr;
        }
    }
}

void TQivMediaAutoOpplasting::SaveSettings()
{
    QIV_ASSERT(fDBServices != nullptr);
    MediaBaseAutoopplastingOppsettT oppsett;
    oppsett.Fremkallingsprogram = fCaptureOneFilename;
    oppsett.RawEkstensjon = fRawExtension;
    oppsett.RawMappe = fRawPath;
    oppsett.FremkalteMappe = fDevelopPath;
    oppsett.OverfoerteMappe = fTransferredPath;
    oppsett.MediakortTabellId = GetMediakortTabellId();
    oppsett.RelasjonId = fSamlingsobjektMediagruppeRelasjonID;
    oppsett.ProcessString = fXMLScript;
    // On a session of its own: the viewer's pending edits are neither committed nor lost with it.
    const QivRef<IQivDBServices> egen = fDBServices->Clone();
    TMediaBase mediaBase;
    egen->AssignConnectionTo(&mediaBase);
    try {
        mediaBase.SetAutoopplastingOppsett(fDBServices->GetLogonUsername(), SettingsTableId(), fViewerID, oppsett);
        egen->Commit();
    } catch (...) {
        egen->Rollback();
        throw;
    }
}

void TQivMediaAutoOpplasting::CreateDirectoryListener(
    const QivRef<IQivPhotoUploading_ExternalObjectViewer>& i_gjenstandExternalObjectViewer,
    const QivRef<IQivPhotoUploadingHandler>& /*i_fotoKortUploadingHandler*/,
    QivRef<IQivPhotoDevelopDirectoryListener>& o_listener, TMediaServer* /*i_MediaServer*/)
{
    o_listener = std::make_shared<TQivPhotoDevelopDirectoryListener>(i_gjenstandExternalObjectViewer,
                                                                     SelfRef<IQivMediaAutoOpplasting>());
}

// --- TQivPhotoDevelopDirectoryListener ------------------------------------------------------------

namespace {

// The developed files being registered now, by any listener of the program: a file is taken once,
// also when two viewers watch the same folder or the auto-upload is switched off and on while a
// file goes.
QMutex gUnderArbeidLaas;
QSet<QString> gUnderArbeid;

bool TaFil(const QString& AFile)
{
    const QMutexLocker l(&gUnderArbeidLaas);
    if (gUnderArbeid.contains(AFile))
        return false;
    gUnderArbeid.insert(AFile);
    return true;
}

void SlippFil(const QString& AFile)
{
    const QMutexLocker l(&gUnderArbeidLaas);
    gUnderArbeid.remove(AFile);
}

bool UnderArbeid(const QString& AFile)
{
    const QMutexLocker l(&gUnderArbeidLaas);
    return gUnderArbeid.contains(AFile);
}

// Renames a file left behind, so that the folder's listing no longer takes it; answers where it lies.
QString SettTilSide(const QString& AFile)
{
    const QFileInfo info(AFile);
    const QString tmp = info.dir().filePath(info.completeBaseName() + QStringLiteral(".qivtmp"));
    try {
        QivMoveFile(AFile, tmp, true);
        return tmp;
    } catch (const std::exception&) {
        return AFile;
    }
}

} // namespace

TQivPhotoDevelopDirectoryListener::TQivPhotoDevelopDirectoryListener(
    const QivRef<IQivPhotoUploading_ExternalObjectViewer>& i_gjenstandExternalObjectViewer,
    const QivRef<IQivMediaAutoOpplasting>& i_opplastingsobjekt)
    : fGjenstandExternalObjectViewer(i_gjenstandExternalObjectViewer)
    , fOpplastingsobjekt(i_opplastingsobjekt)
    , fWatcher(new QFileSystemWatcher(this))
    , fTimer(new QTimer(this))
{
    QIV_ASSERT(fOpplastingsobjekt != nullptr);
    QIV_ASSERT(fGjenstandExternalObjectViewer != nullptr);
    QivRef<IQivDBServices> services;
    fOpplastingsobjekt->GetDBServices(services);
    QIV_ASSERT(services != nullptr);
    QIV_ASSERT(fOpplastingsobjekt->GetSamlingskortTabell() != nullptr);
    QIV_ASSERT(fOpplastingsobjekt->GetMediakortTabell() != nullptr);
    fOpplastingsobjekt->GetLogging(fLogging);

    // Every file goes to the object shown when it was found, as a new media card in the relation
    // of the settings, with the process string of the settings; its raw file is accepted as it is.
    TQivInnleggingOppsett oppsett;
    oppsett.MediakortTabellId = fOpplastingsobjekt->GetMediakortTabellId();
    oppsett.SamlingsobjektTabellId = fOpplastingsobjekt->GetSamlingskortTabell()->ID();
    oppsett.SamlingsobjektRelasjonId = fOpplastingsobjekt->GetSamlingsobjektMediagruppeRelasjonID();
    oppsett.ProsessString = fOpplastingsobjekt->GetXMLScript();
    oppsett.AkseptertRaw = QStringList{fOpplastingsobjekt->GetRawExtensionOrDefault()};
    fInnlegging = std::make_shared<TQivMediaInnlegging>(services, oppsett);

    fTimer->setInterval(1000);
    connect(fTimer, &QTimer::timeout, this, &TQivPhotoDevelopDirectoryListener::Look);
    connect(fWatcher, &QFileSystemWatcher::directoryChanged, this, [this] { CheckDevelopFolder(); });
    const QFileInfo fremkalt(fOpplastingsobjekt->GetDevelopPath());
    if (!fremkalt.isDir())
        Report(T::FantIkkeMappe + fOpplastingsobjekt->GetDevelopPath());
    else
        fWatcher->addPath(fOpplastingsobjekt->GetDevelopPath());
    // A raw file that comes after its developed file is seen as it comes.
    const QFileInfo raw(fOpplastingsobjekt->GetRawPath());
    if (raw.isDir() && raw.canonicalFilePath() != fremkalt.canonicalFilePath())
        fWatcher->addPath(fOpplastingsobjekt->GetRawPath());
}

// A registration that runs goes on as a job of its own (the user stops it among the running jobs);
// it is told in the log, but no longer here.
TQivPhotoDevelopDirectoryListener::~TQivPhotoDevelopDirectoryListener() = default;

void TQivPhotoDevelopDirectoryListener::SetLookInterval(int AMilliseconds)
{
    fTimer->setInterval(AMilliseconds);
}

bool TQivPhotoDevelopDirectoryListener::Venter(const QString& AFile) const
{
    const auto same = [&](const TPendingFile& p) { return p.File == AFile; };
    return std::any_of(fPending.cbegin(), fPending.cend(), same) || std::any_of(fKlare.cbegin(), fKlare.cend(), same) ||
           std::any_of(fVenterPaaRaw.cbegin(), fVenterPaaRaw.cend(), same);
}

TQivPhotoDevelopDirectoryListener::TRawMappe TQivPhotoDevelopDirectoryListener::RawMappe() const
{
    return {fOpplastingsobjekt->GetRawPath(), std::nullopt};
}

// The raw file of that name, its extension in any case (a setting "DNG" finds "IMG_1.dng"); the
// name as the settings give it when there is none.
QString TQivPhotoDevelopDirectoryListener::RawFor(const QString& AFile, TRawMappe& AMappe) const
{
    const QDir folder(AMappe.Mappe);
    const QString name = QFileInfo(AFile).completeBaseName() + QLatin1Char('.') + fOpplastingsobjekt->GetRawExtensionOrDefault();
    if (QFileInfo::exists(folder.filePath(name)))
        return folder.filePath(name);
    if (!AMappe.Filer) {
        AMappe.Filer.emplace();
        const QStringList files = folder.entryList(QDir::Files);
        for (const QString& file : files)
            if (!AMappe.Filer->contains(file.toLower()))
                AMappe.Filer->insert(file.toLower(), file); // the first in the listing's order
    }
    return folder.filePath(AMappe.Filer->value(name.toLower(), name));
}

void TQivPhotoDevelopDirectoryListener::VentPaaRaw(const TPendingFile& AFile, const QString& ARaw)
{
    fVenterPaaRaw.append(AFile);
    const QString section = T::LasterOpp + AFile.File;
    fLogging->BeginSection(section);
    // A note, not a problem: the file is taken when its raw file comes.
    const QString merknad = T::FantIkkeRaw.arg(ARaw, AFile.File);
    DebugWindow()->Print(merknad);
    fLogging->Print(merknad);
    fLogging->Print(T::VenterPaaRaw.arg(ARaw));
    fLogging->EndSection(section);
}

void TQivPhotoDevelopDirectoryListener::CheckDevelopFolder()
{
    try {
        // A file waiting for its raw file is looked at again once the raw file is there (its
        // writing may not be over: it must settle like the developed file), for the object it was
        // found for; one taken away is dropped.
        TRawMappe rawMappe = RawMappe();
        for (int i = 0; i < fVenterPaaRaw.size();) {
            TPendingFile p = fVenterPaaRaw.at(i);
            if (!QFileInfo::exists(p.File)) {
                fVenterPaaRaw.removeAt(i);
                continue;
            }
            const QString raw = RawFor(p.File, rawMappe);
            if (!QFileInfo::exists(raw)) {
                ++i;
                continue;
            }
            fVenterPaaRaw.removeAt(i);
            const QString section = T::LasterOpp + p.File;
            fLogging->BeginSection(section);
            fLogging->Print(T::RawKommet + raw);
            fLogging->EndSection(section);
            p.Looks = 0;
            fPending.append(p);
        }
        QString id;
        fGjenstandExternalObjectViewer->GetObjectID(id);
        // Only the folder itself, developed TIFFs in any case; handled from the last listed to the
        // first. A file already waiting keeps its place and its looks. Every other file is named
        // in the log once (the listener's own leftovers, ".qivtmp", were named when they were
        // left). Nothing new is taken while no object is open.
        const QDir folder(fOpplastingsobjekt->GetDevelopPath());
        const QFileInfoList listing = id.isEmpty() ? QFileInfoList() : folder.entryInfoList(QDir::Files, QDir::Unsorted);
        for (auto it = listing.crbegin(); it != listing.crend(); ++it) {
            const QString file = it->absoluteFilePath();
            if (it->suffix().compare(QStringLiteral("tif"), Qt::CaseInsensitive) != 0) {
                if (it->suffix().compare(QStringLiteral("qivtmp"), Qt::CaseInsensitive) != 0 && !fPassertOver.contains(file)) {
                    fPassertOver.insert(file);
                    fLogging->Print(T::HoppetOver.arg(file));
                }
                continue;
            }
            if (Venter(file) || fFailed.contains(file) || UnderArbeid(file))
                continue;
            TPendingFile p;
            p.File = file;
            p.ObjectId = id;
            fPending.append(p);
        }
        if (!fPending.isEmpty() && !fTimer->isActive())
            fTimer->start();
    } catch (const std::exception& e) {
        Report(QivUserText(e));
    }
}

void TQivPhotoDevelopDirectoryListener::Look()
{
    // A file is complete when its size and time are the same as at the look before, and so are
    // its raw file's; one complete without its raw file waits for it. The looks of the others go
    // on while one is registered.
    TRawMappe rawMappe = RawMappe();
    for (int i = 0; i < fPending.size();) {
        TPendingFile& p = fPending[i];
        const QFileInfo info(p.File);
        if (!info.exists()) {
            fPending.removeAt(i); // taken away by the user: nothing to do
            continue;
        }
        const qint64 size = info.size();
        const QDateTime modified = info.lastModified();
        const QString raw = RawFor(p.File, rawMappe);
        const QFileInfo rawInfo(raw);
        const qint64 rawSize = rawInfo.exists() ? rawInfo.size() : -1;
        const QDateTime rawModified = rawInfo.exists() ? rawInfo.lastModified() : QDateTime();
        if (p.Looks > 0 && size > 0 && size == p.Size && modified == p.Modified) {
            if (rawSize < 0) {
                const TPendingFile venter = p;
                fPending.removeAt(i);
                VentPaaRaw(venter, raw);
                continue;
            }
            if (rawSize > 0 && rawSize == p.RawSize && rawModified == p.RawModified) {
                fKlare.append(p);
                fPending.removeAt(i);
                continue;
            }
        }
        p.Size = size;
        p.Modified = modified;
        p.RawSize = rawSize;
        p.RawModified = rawModified;
        if (++p.Looks > kMaxLooks) {
            const QString file = p.File;
            fPending.removeAt(i);
            fLogging->BeginSection(T::LasterOpp + file);
            Report(T::GaOpp);
            fLogging->EndSection(T::LasterOpp + file);
            emit FileFailed(file, T::GaOpp);
            continue;
        }
        ++i;
    }
    if (fPending.isEmpty())
        fTimer->stop();
    StartNeste();
}

void TQivPhotoDevelopDirectoryListener::StartNeste()
{
    TRawMappe rawMappe = RawMappe();
    while (!fTask.Running() && !fKlare.isEmpty()) {
        const TPendingFile fil = fKlare.takeFirst();
        if (!QFileInfo::exists(fil.File) || !TaFil(fil.File))
            continue; // taken away, or taken by another listener
        const QFileInfo info(fil.File);
        const QString raw = RawFor(fil.File, rawMappe);
        if (!QFileInfo::exists(raw)) {
            // Its raw file went since it was looked at: left as it is until the raw file is back.
            SlippFil(fil.File);
            VentPaaRaw(fil, raw);
            continue;
        }
        // The work has its own references: it ends well also when the auto-upload is switched off
        // meanwhile, and its outcome reaches the log while the auto-upload object lives.
        auto utfall = std::make_shared<TUtfall>();
        const std::shared_ptr<TQivMediaInnlegging> innlegging = fInnlegging;
        const QString overfoert = fOpplastingsobjekt->GetTransferredPath();
        const QPointer<TQivPhotoDevelopDirectoryListener> self(this);
        const QivRef<IQivLogging> logging = fLogging;
        fTask = TQivTask::Start(
            nullptr,
            [innlegging, fil, raw, overfoert, utfall](TQivTaskContext& ctx) {
                Registrer(ctx, *innlegging, fil, raw, overfoert, *utfall);
            },
            {.OnProgress = {},
             .OnFinished =
                 [self, logging, fil, utfall](const TQivTaskOutcome& AOutcome) {
                     SlippFil(fil.File);
                     if (AOutcome.State == TQivTaskOutcome::tsFailed)
                         utfall->Feil = QivUserText(AOutcome.Error);
                     else if (AOutcome.State != TQivTaskOutcome::tsDone && utfall->Overfoert.isEmpty() && utfall->Feil.isEmpty())
                         utfall->Stoppet = true;
                     if (self) {
                         self->Ferdig(fil, *utfall);
                         return;
                     }
                     logging->BeginSection(T::LasterOpp + fil.File);
                     for (const QString& line : std::as_const(utfall->Logg))
                         logging->Print(line);
                     if (!utfall->Feil.isEmpty())
                         logging->Print(T::Problem + utfall->Feil);
                     logging->EndSection(T::LasterOpp + fil.File);
                 }},
            {.Kind = tkCompute, .Caption = T::Jobb + info.fileName()});
    }
}

// On the task: the file and its raw file through the registration engine, then the file to the
// transferred-files folder. A file that failed is renamed so that it is not listed again.
void TQivPhotoDevelopDirectoryListener::Registrer(TQivTaskContext& ATask, TQivMediaInnlegging& AInnlegging,
                                                  const TPendingFile& AFile, const QString& ARaw,
                                                  const QString& AOverfoertMappe, TUtfall& AUtfall)
{
    const auto leggIgjen = [&](const QString& AFeil) {
        AUtfall.Feil = AFeil;
        AUtfall.Logg << T::LiggerIgjen + SettTilSide(AFile.File);
    };
    if (!QFileInfo(AOverfoertMappe).isDir()) {
        leggIgjen(T::FantIkkeOverfoert + AOverfoertMappe);
        return;
    }
    AInnlegging.Oppsett().DestinasjonsKort = AFile.ObjectId;
    // One pair: the developed file, and the raw file of its name (which may have the same
    // extension, in its own folder).
    AInnlegging.SettPar(TFilnavnBehandler({AFile.File, ARaw}, {QFileInfo(AFile.File).suffix()},
                                          AInnlegging.Oppsett().AkseptertRaw));
    const TQivInnleggingResultat r = AInnlegging.Kjor(ATask);
    const auto utfallAv = [&](int AIndex) {
        return AIndex < r.Batch.Items.size() ? r.Batch.Items.at(AIndex) : TQivBatchOutcome();
    };
    const TQivBatchOutcome fremkalt = utfallAv(0), raw = utfallAv(1);
    if (fremkalt.State == TQivBatchOutcome::bsNotReached) {
        AUtfall.Stoppet = true;
        return;
    }
    if (fremkalt.State != TQivBatchOutcome::bsDone) {
        leggIgjen(fremkalt.Message);
        return;
    }
    if (raw.State == TQivBatchOutcome::bsFailed)
        AUtfall.Logg << T::Problem + raw.Message;
    else if (raw.State != TQivBatchOutcome::bsDone)
        AUtfall.Logg << T::RawIkkeLastetOpp + ARaw;
    // Registered: it must leave the folder, or it would be registered again.
    const QString overfoert = QDir(AOverfoertMappe).filePath(QFileInfo(AFile.File).fileName());
    try {
        QivMoveFile(AFile.File, overfoert, true);
        AUtfall.Overfoert = overfoert;
        AUtfall.Logg << T::FerdigOverfoert;
    } catch (const std::exception& e) {
        AUtfall.Logg << T::Problem + QivUserText(e);
        AUtfall.Logg << T::IkkeFlyttet + SettTilSide(AFile.File);
    }
}

void TQivPhotoDevelopDirectoryListener::Ferdig(const TPendingFile& AFile, const TUtfall& AUtfall)
{
    const QString section = T::LasterOpp + AFile.File;
    fLogging->BeginSection(section);
    if (AUtfall.Stoppet) {
        fFailed.insert(AFile.File);
        fLogging->Print(T::Stoppet + AFile.File);
    }
    if (!AUtfall.Feil.isEmpty()) {
        fFailed.insert(AFile.File);
        Report(AUtfall.Feil);
    }
    for (const QString& line : AUtfall.Logg)
        fLogging->Print(line);
    fLogging->EndSection(section);
    if (!AUtfall.Overfoert.isEmpty()) {
        emit FileTransferred(AUtfall.Overfoert);
        try {
            fGjenstandExternalObjectViewer->RefreshObject();
        } catch (const std::exception& e) {
            Report(QivUserText(e));
        }
    } else if (!AUtfall.Feil.isEmpty() || AUtfall.Stoppet) {
        emit FileFailed(AFile.File, AUtfall.Stoppet ? T::Stoppet + AFile.File : AUtfall.Feil);
    }
    StartNeste();
}

void TQivPhotoDevelopDirectoryListener::Report(const QString& AMessage)
{
    const QString text = T::Problem + AMessage;
    DebugWindow()->Warning(text);
    DebugWindow()->Print(text);
    fLogging->Print(text);
}
