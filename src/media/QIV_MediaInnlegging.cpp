#include "media/QIV_MediaInnlegging.h"

#include "basis/L1String.h"
#include "basis/QIV_DOABasis.h"
#include "basis/QIV_Graphics.h"
#include "basis/QIV_UserText.h"
#include "media/QIV_FilnavnBehandler.h"
#include "media/QIV_OraclePackage_MediaBase.h"
#include "media/QIV_OraclePackage_MediaServer.h"
#include "media/QIV_OraclePackage_MediaServerLes.h"
#include "media/QIV_PhotoUploading_Imp.h"
#include "media/U_DokumentInnlegging.h"
#include "platform/oracle/OracleError.h"
#include "platform/oracle/OracleSession.h"
#include "platform/common/QivTask.h"

#include <QFileInfo>
#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <optional>
#include <QPainter>
#include <QScopeGuard>

#include <mutex>
#include <utility>

namespace {

const QString CRLF = QStringLiteral("\r\n");
// The savepoint before a raw file registered beside its developed file.
const QString kRawSavepoint = QStringLiteral("QIV_RAW");

// A problem with a raw file that is told as it stands, without the name of an error class.
class ERawProblem : public Exception {
public:
    using Exception::Exception;
    const char* ClassName() const noexcept override { return "ERawProblem"; }
};

// What the list of failed files says of a failure: its class and message, a refusal of the
// server's its words alone.
QString ErrorText(const std::exception& e)
{
    if (const auto* raw = dynamic_cast<const ERawProblem*>(&e))
        return raw->Message();
    return QivUserText(e, ecWithClass);
}

// The id of a found card, or 0 when there is none (null, not a number).
int Id(const QVariant& AValue)
{
    bool ok = false;
    const int id = AValue.toString().toInt(&ok);
    return ok ? id : 0;
}

} // namespace

namespace {

// The stamp picture; a stop of the task (when given) ends the reading of the file.
QByteArray LagFrimerkebilde(const QString& AFil, TQivTaskContext* AContext)
{
    const QSize stamp(QivFrimerkebildeStorrelse, QivFrimerkebildeStorrelse);
    // Read where the file lies, checked as every picture is before a decoder gets it; a reader
    // that decodes smaller by itself (JPEG) never holds the whole picture.
    QImage image;
    try {
        auto file = std::make_unique<QFile>(AFil);
        if (!file->open(QIODevice::ReadOnly))
            return QByteArray();
        const std::shared_ptr<TQivPictureBytes> bytes = TQivPictureBytes::InFile(std::move(file));
        std::optional<TQivTaskContext::TCancelGuard> stop;
        if (AContext)
            stop.emplace(AContext->OnCancel([bytes] { bytes->Stop(); }));
        TQivPictureReader reader(bytes);
        image = reader.Fitted(stamp);
    } catch (const Exception&) {
        return QByteArray();
    } catch (const std::bad_alloc&) {
        return QByteArray();
    }
    if (image.isNull())
        return QByteArray();
    if (image.width() > stamp.width() || image.height() > stamp.height())
        image = image.scaled(stamp, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (image.hasAlphaChannel()) {
        QImage flat(image.size(), QImage::Format_RGB32);
        flat.fill(Qt::white);
        QPainter(&flat).drawImage(0, 0, image);
        image = flat;
    }
    QByteArray jpeg;
    QBuffer out(&jpeg);
    out.open(QIODevice::WriteOnly);
    if (!image.save(&out, "JPEG", 85))
        return QByteArray();
    return jpeg;
}

} // namespace

QByteArray QivLagFrimerkebilde(const QString& AFil)
{
    return LagFrimerkebilde(AFil, nullptr);
}

TQivMediaInnlegging::TQivMediaInnlegging(const QivRef<IQivDBServices>& i_dbServices,
                                         const TQivInnleggingOppsett& i_oppsett)
    : fOppsett(i_oppsett)
{
    QIV_ASSERT(i_dbServices != nullptr);
    QIV_ASSERT(fOppsett.MediakortTabellId > 0);
    QIV_ASSERT(fOppsett.SamlingsobjektTabellId == 0 || fOppsett.SamlingsobjektRelasjonId > 0);
    fDBServices = i_dbServices->Clone();
}

TQivMediaInnlegging::~TQivMediaInnlegging() = default;

void TQivMediaInnlegging::SettPar(const TFilnavnBehandler& i_behandler)
{
    fFiler.clear();
    for (int i = 0; i < i_behandler.AntallPar(); ++i) {
        const TFremkaltOgRawFilnavnPar& par = i_behandler.Par(i);
        if (!par.FremkaltFilnavn().isEmpty())
            fFiler << TQivInnleggingFil{par.FremkaltFilnavn(), false, false};
        if (!par.RawFilnavn().isEmpty())
            fFiler << TQivInnleggingFil{par.RawFilnavn(), true, !par.FremkaltFilnavn().isEmpty()};
    }
}

void TQivMediaInnlegging::SettDokumenter(const QStringList& i_filnavn)
{
    fFiler.clear();
    for (const QString& name : i_filnavn)
        fFiler << TQivInnleggingFil{name, false, false};
}

QString TQivMediaInnlegging::FinnFletteTreff()
{
    if (!fOppsett.DestinasjonsKort.isEmpty() || fOppsett.SamlingsobjektTabellId != 0)
        return QString();
    TMediaServerLes les;
    fDBServices->AssignConnectionTo(&les);
    const bool dokument = fOppsett.Art == iaDokumenter;
    for (const TQivInnleggingFil& fil : std::as_const(fFiler)) {
        QVariant antall;
        const QString name = dokument ? fil.Filnavn : L1ExtractFileName(fil.Filnavn);
        if (Id(les.FinnEobjektMedFilnavn(fOppsett.MediakortTabellId, name, antall)) > 0)
            return fil.Filnavn;
    }
    return QString();
}

// The stamp picture of a picture, made on a task of its own from the start (the picture is read
// and decoded while it is being sent); the end waits for it.
class TFrimerkebilde {
public:
    explicit TFrimerkebilde(const QString& AFil)
    {
        if (AFil.isEmpty())
            return;
        fJpeg = std::make_shared<QByteArray>();
        fTask = TQivTask::Start(nullptr, [jpeg = fJpeg, AFil](TQivTaskContext& AContext) {
            *jpeg = LagFrimerkebilde(AFil, &AContext);
        });
    }
    // A stamp nobody took is not wanted: its reading stops.
    ~TFrimerkebilde()
    {
        if (fTask.IsValid()) {
            fTask.Cancel();
            fTask.Wait();
        }
    }
    TFrimerkebilde(const TFrimerkebilde&) = delete;
    TFrimerkebilde& operator=(const TFrimerkebilde&) = delete;

    // The JPEG, taken once; empty when the picture could not be read. Taken, not copied: the
    // task's outcome may wait a while for the GUI thread, and keeps no picture meanwhile.
    QByteArray Jpeg()
    {
        if (!fTask.IsValid())
            return QByteArray();
        fTask.Wait();
        if (fTask.Outcome().State != TQivTaskOutcome::tsDone)
            return QByteArray();
        return std::exchange(*fJpeg, QByteArray());
    }

private:
    std::shared_ptr<QByteArray> fJpeg;
    TQivTask fTask;
};

// One run: the wrappers on the task's thread, the relation, and the media file of each developed
// file for its raw file.
struct TQivMediaInnlegging::TKjoring {
    TQivMediaInnlegging& Eier;
    const TQivInnleggingOppsett& O;
    TQivInnleggingResultat& R;
    TMediaServer Server;
    TMediaServerLes Les;
    int Relasjon = 0;
    int SisteMediafil = 0; // of the last developed file registered, 0 after one that failed
    std::mutex fStoppLaas;
    bool fSkjermNeste = false; // the file being registered has its pair's raw file after it
    bool fSkjermet = false;    // the pair's developed file is in: a stop waits for its raw file
    int fTilbake = 0;          // how many times a failure took the transaction back

    TKjoring(TQivMediaInnlegging& AEier, TQivInnleggingResultat& AResultat)
        : Eier(AEier), O(AEier.fOppsett), R(AResultat)
    {
        Eier.fDBServices->AssignConnectionTo(&Server);
        Eier.fDBServices->AssignConnectionTo(&Les);
    }

    void SjekkBilde(const QString& AFil)
    {
        if (!QFileInfo::exists(AFil))
            throw EEnkeltBildeProblem(QStringLiteral("Finner ikke filen: ") + AFil);
        QIV_ASSERT(!O.AkseptertRaw.isEmpty());
        if (O.AkseptertRaw.contains(QFileInfo(AFil).suffix(), Qt::CaseInsensitive))
            return;
        if (QImageReader::imageFormat(AFil).isEmpty())
            throw EEnkeltBildeProblem(QStringLiteral("Ukjent/ikke støttet bildeformat på filen: ") + AFil);
    }

    void SjekkDokument(const QString& AFil)
    {
        if (!QFileInfo::exists(AFil))
            throw EEnkeltBildeProblem(QStringLiteral("Finner ikke filen: ") + AFil);
        CheckSupportedDocumentFile(AFil);
    }

    // Sends the file and registers it; answers its media file's id and counts its card in ANye or
    // AEksisterende.
    int Registrer(const QString& AFil, int& ANye, int& AEksisterende)
    {
        const bool dokument = O.Art == iaDokumenter;
        const int mk = O.MediakortTabellId;
        // A picture's stamp picture is made beside the sending of the picture.
        TFrimerkebilde frimerke(dokument ? QString() : AFil);
        const QString dest = Server.GetDestPath(1, mk).toString();
        QivPhotoUploading_SendFileToServer(Eier.fDBServices, AFil, dest);
        QString kort = O.DestinasjonsKort;
        // By name only onto media cards: a media card's id is no collection object.
        if (kort.isEmpty() && O.Flett && O.SamlingsobjektTabellId == 0) {
            QVariant antall;
            const int funnet =
                Id(Les.FinnEobjektMedFilnavn(mk, dokument ? AFil : L1ExtractFileName(AFil), antall));
            if (funnet > 0)
                kort = QString::number(funnet);
        }
        QVariant nyttKort, mediafil;
        if (O.SamlingsobjektTabellId != 0) {
            if (kort.isEmpty()) {
                kort = Server.OpprettNyttKort(O.SamlingsobjektTabellId, O.SamlingsobjektXML, AFil).toString();
                ++ANye;
            } else {
                ++AEksisterende;
            }
            if (dokument)
                Server.LoadDokTilSamlingsobjekt(dest, mk, O.SamlingsobjektTabellId, kort, O.MediakortXML, Relasjon,
                                                O.SamlingsobjektRelasjonId, O.ProsessString, AFil, nyttKort, mediafil);
            else
                Server.LoadImageTilSamlingsobjekt(dest, mk, O.SamlingsobjektTabellId, kort, O.MediakortXML, Relasjon,
                                                  O.SamlingsobjektRelasjonId, O.ProsessString, AFil, nyttKort, mediafil);
        } else if (!kort.isEmpty()) {
            if (dokument)
                Server.LoadDokTilMediakort(dest, mk, kort, Relasjon, O.ProsessString, AFil, mediafil);
            else
                Server.LoadImageTilMediakort(dest, mk, kort, Relasjon, O.ProsessString, AFil, mediafil);
            ++AEksisterende;
        } else {
            if (dokument)
                Server.LoadDokTilNyttMediakort(dest, mk, O.MediakortXML, Relasjon, O.ProsessString, AFil, nyttKort,
                                               mediafil);
            else
                Server.LoadImageTilNyttMediakort(dest, mk, O.MediakortXML, Relasjon, O.ProsessString, AFil, nyttKort,
                                                 mediafil);
            ++ANye;
        }
        QIV_ASSERT(!mediafil.isNull());
        if (!dokument) {
            Server.SettOpprinneligFilnavn(mediafil, L1ExtractFileName(AFil));
            LagreFrimerkebilde(frimerke.Jpeg(), mediafil.toInt());
        }
        return mediafil.toInt();
    }

    // The picture's stamp picture, stored with it in its transaction; a picture Qt cannot read
    // (a developed file taken for its raw extension) goes in without one.
    void LagreFrimerkebilde(const QByteArray& jpeg, int AMediafil)
    {
        if (jpeg.isEmpty())
            return;
        const std::unique_ptr<TLOBLocator> value = TLOBLocator::CreateTemporary(Server.Session(), otBLOB);
        value->SetBytes(jpeg);
        Server.LagreFrimerkebilde(AMediafil, O.MediakortTabellId, value.get());
    }

    void RegistrerRaw(const TQivInnleggingFil& AFil, int& ARawEksisterende)
    {
        const int mk = O.MediakortTabellId;
        if (AFil.HarFremkalt) {
            if (SisteMediafil == 0)
                throw ERawProblem(QStringLiteral("Kan ikke laste opp raw fordi det oppstod en feil under opplasting av "
                                                 "tilhørende fremkalt-fil."));
            QivPhotoUploading_SetFileAsMediaSource(&Server, Eier.fDBServices, AFil.Filnavn, mk, SisteMediafil);
            return;
        }
        if (!O.Flett)
            throw ERawProblem(QStringLiteral("Kan ikke laste opp raw uten tilhørende fremkalt-fil dersom man ikke "
                                             "ønsker (eller kan) merge inn i allerede eksisterende kort."));
        QVariant antall;
        const int kort = Id(Les.FinnEobjektMedFilnavn(mk, L1ExtractFileName(AFil.Filnavn), antall));
        if (antall.toInt() == 0)
            throw ERawProblem(QStringLiteral("Fant ikke noe eksisterende mediakort å laste opp denne raw-filen til."));
        if (antall.toInt() > 1)
            throw ERawProblem(QStringLiteral("Fant flere enn ett eksisterende mediakort med matchende filnavn, turte "
                                             "ikke gjette hvilken som er den rette."));
        QVariant grupper;
        const QVariant gruppe = Les.MediagruppeForEobjekt(mk, kort, grupper);
        if (grupper.toInt() == 0)
            throw ERawProblem(QStringLiteral("Fotokortet med matchende filnavn hadde dessverre ikke noe fotografi. Kan "
                                             "derfor ikke laste opp raw-fil til dette fotografiet."));
        if (grupper.toInt() > 1)
            throw ERawProblem(QStringLiteral("Fant flere enn ett eksisterende fotografi på fotokortet med matchende "
                                             "filnavn, turte ikke gjette hvilket som raw-fila skulle lastes opp til."));
        QivPhotoUploading_SetFileAsMediagroupSource(&Server, Eier.fDBServices, AFil.Filnavn, mk, gruppe.toInt());
        ++ARawEksisterende;
    }

    // The text of a failed file, as the dialog lists it.
    QString Feiltekst(const QString& AFil, const std::exception& e) const
    {
        if (O.Art == iaDokumenter)
            return QStringLiteral("Problem med å laste opp filen: ") + AFil + CRLF + ErrorText(e) + CRLF +
                   QStringLiteral("Denne filen hoppes over.");
        return QStringLiteral("Klarte ikke laste opp filen: ") + AFil + QStringLiteral(". ") + ErrorText(e);
    }

    // What a file adds to the counts of the result once its photograph is committed.
    struct TTelling {
        int Nye = 0, Eksisterende = 0, Raw = 0;
    };

    // Registers one file in its photograph's transaction; a failure undoes what the file did (the
    // raw file of a developed file that is in goes back to its savepoint, any other file takes the
    // transaction with it). With ASkjermet (the raw file of a photograph whose developed file is
    // in) it is finished whatever stop comes meanwhile.
    void Fil(int AIndex, TQivTaskContext& ATask, bool ASkjermet, TTelling& ATelling)
    {
        const TQivInnleggingFil& fil = Eier.fFiler.at(AIndex);
        // A raw file beside its developed file that is in: its failure leaves the developed file.
        const bool vedSiden = fil.Raw && fil.HarFremkalt && SisteMediafil != 0;
        try {
            if (!fil.Raw)
                SisteMediafil = 0;
            if (fil.Raw) {
                if (vedSiden)
                    Eier.fDBServices->Savepoint(kRawSavepoint);
                RegistrerRaw(fil, ATelling.Raw);
                if (!ASkjermet)
                    ATask.ThrowIfCanceled();
                return;
            }
            if (O.Art == iaDokumenter)
                SjekkDokument(fil.Filnavn);
            else
                SjekkBilde(fil.Filnavn);
            const int mediafil = Registrer(fil.Filnavn, ATelling.Nye, ATelling.Eksisterende);
            if (!Skjerm(ATask))
                ATask.ThrowIfCanceled();
            SisteMediafil = mediafil;
        } catch (const EAbort&) {
            Tilbake();
            throw;
        } catch (const EOracleError& e) {
            const bool stoppet = e.ErrorCode() == OraCode::Cancelled && ATask.Canceled();
            if (stoppet || !vedSiden || !TilbakeTilRaw())
                Tilbake();
            if (stoppet)
                throw EAbort(); // the stop broke the statement
            throw Exception(Feiltekst(fil.Filnavn, e));
        } catch (const std::exception& e) {
            if (!vedSiden || !TilbakeTilRaw())
                Tilbake();
            throw Exception(Feiltekst(fil.Filnavn, e));
        }
    }

    // A photograph whose developed file is in keeps its raw file: from here on a stop waits for
    // the pair and breaks no statement. False when the stop came first.
    bool Skjerm(TQivTaskContext& ATask)
    {
        if (!fSkjermNeste)
            return false;
        std::lock_guard lock(fStoppLaas);
        if (ATask.Canceled())
            return false;
        fSkjermet = true;
        return true;
    }

    // The stop's side: breaks the running statement unless the pair is shielded.
    void Stopp(TOracleSession* ASession)
    {
        std::lock_guard lock(fStoppLaas);
        if (ASession && !fSkjermet)
            ASession->BreakExecution();
    }

    // One photograph (a developed file with its raw file, or either alone) or one document, in one
    // transaction: another user finds the photograph's files together or not at all, and the server
    // keeps them with one commit. Each file is told once that commit is made.
    void Foto(TQivBatchItem& AItem, const QList<int>& AFiler, TQivBatchResult& AFilUtfall,
              const std::function<void(int, const TQivBatchOutcome&)>& AEtterFil)
    {
        const auto ferdig = qScopeGuard([this] {
            std::lock_guard lock(fStoppLaas);
            fSkjermet = false;
            fSkjermNeste = false;
        });
        QString feil;
        QList<std::pair<int, TQivBatchOutcome>> utfall;
        TTelling telling;
        for (qsizetype i = 0; i < AFiler.size(); ++i) {
            const int fil = AFiler.at(i);
            fSkjermNeste = i + 1 < AFiler.size();
            TQivBatchOutcome o{TQivBatchOutcome::bsDone, QString()};
            TTelling filen;
            const int tilbakeFoer = fTilbake;
            try {
                Fil(fil, AItem.Task, i > 0 && fSkjermet, filen);
                telling.Nye += filen.Nye;
                telling.Eksisterende += filen.Eksisterende;
                telling.Raw += filen.Raw;
            } catch (const EAbort&) {
                throw;
            } catch (const Exception& e) {
                o = {TQivBatchOutcome::bsFailed, e.Message()};
                if (feil.isEmpty())
                    feil = e.Message();
            }
            // A failure that took the transaction back undid the photograph's files before it too.
            if (fTilbake != tilbakeFoer) {
                telling = {};
                SisteMediafil = 0;
                for (auto& [tidligere, u] : utfall)
                    if (u.State == TQivBatchOutcome::bsDone)
                        u = {TQivBatchOutcome::bsFailed, o.Message};
            }
            utfall << std::pair{fil, o};
            if (!feil.isEmpty() && !O.FortsettVedFeil)
                break;
        }
        // The commit of what went in; when it fails, nothing of the photograph is in.
        bool inne = false;
        for (const auto& [fil, o] : std::as_const(utfall))
            inne = inne || o.State == TQivBatchOutcome::bsDone;
        if (inne) {
            try {
                Eier.fDBServices->Commit();
                R.NyeKort += telling.Nye;
                R.EksisterendeKort += telling.Eksisterende;
                R.RawPaaEksisterende += telling.Raw;
            } catch (const std::exception& e) {
                Tilbake();
                SisteMediafil = 0;
                if (const auto* oracle = dynamic_cast<const EOracleError*>(&e);
                    oracle && oracle->ErrorCode() == OraCode::Cancelled && AItem.Task.Canceled())
                    throw EAbort(); // the stop broke the commit
                for (auto& [fil, o] : utfall)
                    if (o.State == TQivBatchOutcome::bsDone) {
                        o = {TQivBatchOutcome::bsFailed, Feiltekst(Eier.fFiler.at(fil).Filnavn, e)};
                        if (feil.isEmpty())
                            feil = o.Message;
                    }
            }
        }
        for (const auto& [fil, o] : std::as_const(utfall)) {
            AFilUtfall.Items[fil] = o;
            if (AEtterFil)
                AEtterFil(fil, o);
        }
        if (!feil.isEmpty())
            throw Exception(feil);
    }

    // Undoes what a raw file did beside its developed file, which stays; false when even that
    // failed (a lost connection), and the photograph must go back whole.
    bool TilbakeTilRaw()
    {
        try {
            Eier.fDBServices->RollbackToSavepoint(kRawSavepoint);
            return true;
        } catch (const std::exception&) {
            return false;
        }
    }

    void Tilbake()
    {
        ++fTilbake;
        try {
            Eier.fDBServices->Rollback();
        } catch (const std::exception&) {
            // a lost connection has undone the work already
        }
    }
};

TQivInnleggingResultat TQivMediaInnlegging::Kjor(TQivTaskContext& i_task,
                                                 const std::function<void(int, const TQivBatchOutcome&)>& AEtterFil)
{
    TQivInnleggingResultat result;
    if (fFiler.isEmpty())
        return result;
    TKjoring run(*this, result);
    {
        TMediaBase base;
        fDBServices->AssignConnectionTo(&base);
        run.Relasjon = base.GetMediakortRelasjonsId(fOppsett.MediakortTabellId).toInt();
    }
    fDBServices->Commit();

    TOracleSession* session = nullptr;
    if (auto doa = std::dynamic_pointer_cast<IQivOracleDOADBServices>(fDBServices))
        session = doa->GetSession();
    const auto breakGuard = i_task.OnCancel([&run, session] { run.Stopp(session); });

    // The batch goes by photograph, so that a stop never parts a developed file from its raw file.
    QList<QList<int>> fotografier;
    QStringList names;
    for (int i = 0; i < fFiler.size(); ++i) {
        if (fFiler.at(i).HarFremkalt && !fotografier.isEmpty()) {
            fotografier.last() << i;
            continue;
        }
        fotografier << QList<int>{i};
        names << fFiler.at(i).Filnavn;
    }
    result.Batch.Items.resize(fFiler.size());
    const TQivBatchResult perFoto = QivRunBatch(
        i_task, names, [&](TQivBatchItem& item) { run.Foto(item, fotografier.at(item.Index), result.Batch, AEtterFil); },
        !fOppsett.FortsettVedFeil);
    result.Batch.Stopped = perFoto.Stopped;
    result.Fotografier = perFoto.CountOf(TQivBatchOutcome::bsDone);
    return result;
}

QString TQivMediaInnlegging::Oppsummering(const TQivInnleggingResultat& AResultat) const
{
    if (fOppsett.Art == iaDokumenter)
        return QStringLiteral("Antall nye kort opprettet: ") + QString::number(AResultat.NyeKort) + CRLF +
               QStringLiteral("Antall bilder lastet inn på allerede eksisterende kort: ") +
               QString::number(AResultat.EksisterendeKort);
    return QStringLiteral("Antall nye kort opprettet: ") + QString::number(AResultat.NyeKort) + CRLF +
           QStringLiteral("Antall (fremkalte) bilder lastet inn på allerede eksisterende kort: ") +
           QString::number(AResultat.EksisterendeKort) + CRLF +
           QStringLiteral("Antall raw-filer lastet inn på allerede eksisterende kort: ") +
           QString::number(AResultat.RawPaaEksisterende);
}

QString TQivMediaInnlegging::ProblemTekst(const TQivInnleggingResultat& AResultat) const
{
    return QStringLiteral("Problemer med å laste opp ") + QString::number(AResultat.Problemer()) +
           QStringLiteral(" bilde(r).") + CRLF + CRLF +
           QStringLiteral("Trykk på fliken 'Feilmeldinger' for å se hvilke som ikke gikk.");
}

QString TQivMediaInnlegging::IngenFilerTekst()
{
    return QStringLiteral("Ingen bilder valgt for opplasting. Velg bilder som skal lastes opp.");
}
