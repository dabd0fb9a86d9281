#include "media/QIV_CaptureOne.h"

#include "basis/L1DebugWindow.h"
#include "basis/QIV_Logging.h"
#include "basis/Qiv_Misc.h"
#include "media/QIV_PhotoUploading_Imp.h"
#include "meta/QIV_MetaData.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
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
    else if (fMediakortTabell == nullptr)
        o_reason = T::ManglerMediakort;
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
    fServices = services->Clone();

    fTimer->setInterval(1000);
    connect(fTimer, &QTimer::timeout, this, &TQivPhotoDevelopDirectoryListener::Look);
    connect(fWatcher, &QFileSystemWatcher::directoryChanged, this, [this] { CheckDevelopFolder(); });
    if (!QFileInfo(fOpplastingsobjekt->GetDevelopPath()).isDir())
        Report(T::FantIkkeMappe + fOpplastingsobjekt->GetDevelopPath());
    else
        fWatcher->addPath(fOpplastingsobjekt->GetDevelopPath());
}

TQivPhotoDevelopDirectoryListener::~TQivPhotoDevelopDirectoryListener() = default;

void TQivPhotoDevelopDirectoryListener::SetLookInterval(int AMilliseconds)
{
    fTimer->setInterval(AMilliseconds);
}

void TQivPhotoDevelopDirectoryListener::CheckDevelopFolder()
{
    try {
        QString id;
        fGjenstandExternalObjectViewer->GetObjectID(id);
        if (id.isEmpty())
            return;
        // Only the folder itself, developed TIFFs in any case; handled from the last listed to the
        // first. A file already waiting keeps its place and its looks.
        const QFileInfoList listing = QDir(fOpplastingsobjekt->GetDevelopPath())
                                          .entryInfoList({QStringLiteral("*.tif")}, QDir::Files, QDir::Unsorted);
        for (auto it = listing.crbegin(); it != listing.crend(); ++it) {
            if (it->suffix().compare(QStringLiteral("tif"), Qt::CaseInsensitive) != 0)
                continue;
            const QString file = it->absoluteFilePath();
            const bool waiting =
                std::any_of(fPending.cbegin(), fPending.cend(), [&](const TPendingFile& p) { return p.File == file; });
            if (!waiting)
                fPending.append({file, id, -1, QDateTime(), 0});
        }
        if (!fPending.isEmpty() && !fTimer->isActive())
            fTimer->start();
    } catch (const std::exception& e) {
        Report(QString::fromUtf8(e.what()));
    }
}

void TQivPhotoDevelopDirectoryListener::Look()
{
    // A file is complete when its size and time are the same as at the look before; the next
    // looks of the others go on while one is registered.
    const QVector<TPendingFile> pending = fPending;
    for (const TPendingFile& p : pending) {
        auto it = std::find_if(fPending.begin(), fPending.end(), [&](const TPendingFile& q) { return q.File == p.File; });
        if (it == fPending.end())
            continue;
        const QFileInfo info(p.File);
        if (!info.exists()) {
            fPending.erase(it); // taken away by the user: nothing to do
            continue;
        }
        const qint64 size = info.size();
        const QDateTime modified = info.lastModified();
        if (it->Looks > 0 && size > 0 && size == it->Size && modified == it->Modified) {
            const TPendingFile file = *it;
            fPending.erase(it);
            Upload(file);
            continue;
        }
        it->Size = size;
        it->Modified = modified;
        if (++it->Looks > kMaxLooks) {
            const QString file = it->File;
            fPending.erase(it);
            fLogging->BeginSection(T::LasterOpp + file);
            Report(T::GaOpp);
            fLogging->EndSection(T::LasterOpp + file);
            emit FileFailed(file, T::GaOpp);
        }
    }
    if (fPending.isEmpty())
        fTimer->stop();
}

void TQivPhotoDevelopDirectoryListener::Upload(const TPendingFile& AFile)
{
    const QString section = T::LasterOpp + AFile.File;
    fLogging->BeginSection(section);
    const QFileInfo info(AFile.File);
    const QString raw = QDir(fOpplastingsobjekt->GetRawPath())
                            .filePath(info.completeBaseName() + QLatin1Char('.') + fOpplastingsobjekt->GetRawExtensionOrDefault());
    const QString tmp = info.dir().filePath(info.completeBaseName() + QStringLiteral(".qivtmp"));
    bool moved = false;
    try {
        if (!QFileInfo::exists(raw))
            throw Exception(T::FantIkkeRaw.arg(raw, AFile.File));
        // Under its temporary name the file is no longer listed, so it is never taken twice.
        QivMoveFile(AFile.File, tmp, true);
        moved = true;
        Register(tmp, AFile, raw);
    } catch (const std::exception& e) {
        const QString message = QString::fromUtf8(e.what());
        if (moved) {
            // Nothing of a failed file stays in the database; the file stays for the user.
            try {
                fServices->Rollback();
            } catch (const std::exception& r) {
                Report(QString::fromUtf8(r.what()));
            }
        }
        Report(message);
        if (moved)
            fLogging->Print(T::LiggerIgjen + tmp);
        emit FileFailed(AFile.File, message);
    }
    fLogging->EndSection(section);
}

void TQivPhotoDevelopDirectoryListener::Register(const QString& ATmp, const TPendingFile& AFile, const QString& ARaw)
{
    TMediaServer& server = fMediaServer.On(fServices);
    const int mediakort = fOpplastingsobjekt->GetMediakortTabellId();
    const QString dest = server.GetDestPath(1, mediakort).toString();
    QivPhotoUploading_SendFileToServer(fServices, ATmp, dest);
    QVariant mediakortId, mediafilId;
    server.LoadImageTilSamlingsobjekt(dest, mediakort, fOpplastingsobjekt->GetSamlingskortTabell()->ID(), AFile.ObjectId,
                                      QVariant(), QVariant(), fOpplastingsobjekt->GetSamlingsobjektMediagruppeRelasjonID(),
                                      fOpplastingsobjekt->GetXMLScript(), AFile.File, mediakortId, mediafilId);
    QIV_ASSERT(!mediafilId.isNull());
    QivPhotoUploading_SetFileAsMediaSource(&server, fServices, ARaw, mediakort, mediafilId.toInt());
    server.SettOpprinneligFilnavn(mediafilId, QFileInfo(AFile.File).fileName());
    const QString transferred = QDir(fOpplastingsobjekt->GetTransferredPath()).filePath(QFileInfo(AFile.File).fileName());
    QivMoveFile(ATmp, transferred, true);
    try {
        fServices->Commit();
    } catch (...) {
        QivMoveFile(transferred, ATmp, true);
        throw;
    }
    fLogging->Print(T::FerdigOverfoert);
    emit FileTransferred(transferred);
    try {
        fGjenstandExternalObjectViewer->RefreshObject();
    } catch (const std::exception& e) {
        Report(QString::fromUtf8(e.what()));
    }
}

void TQivPhotoDevelopDirectoryListener::Report(const QString& AMessage)
{
    const QString text = T::Problem + AMessage;
    DebugWindow()->Warning(text);
    DebugWindow()->Print(text);
    fLogging->Print(text);
}
