#pragma once
// Registration of a batch of photographs (each developed file with its raw file) or documents on
// media cards or on a collection object: the work behind the image and document registration
// dialogs, which set it up, ask the merge question and show what it reports.
//
// It writes on a session of its own, cloned from the caller's services, so that its commits never
// commit or undo the caller's unsaved edits. It commits once before the batch and then after every
// photograph (a developed file and its raw file go in one transaction, so that another user finds
// them together and the server keeps them with one commit); a failed file is rolled back alone (a
// raw file to a savepoint before it, its developed file staying), so that whatever happens to the
// batch (a stop, a lost connection) every registered file stays and the current one leaves
// nothing. Each file is told once its photograph is committed. The batch runs on the task runner's
// batch helper by photograph: one outcome per file, progress per photograph, and a stop seen
// between photographs and, by breaking the running statement, inside a large send, but never once
// a photograph's developed file is in: its raw file is finished first, so that no card holds a
// developed file without it.
//
//   TQivMediaInnlegging innlegging(services, oppsett);
//   innlegging.SettPar(behandler);
//   ... QivRunBatch through innlegging.Kjor(ctx, [](int fil, const TQivBatchOutcome& o) { ctx.Post(...); });
#include "basis/QIV_Basis.h"
#include "platform/common/QivBatch.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class TFilnavnBehandler;

// The longest side of the stamp picture registration makes of a picture.
constexpr int QivFrimerkebildeStorrelse = 160;
// The stamp picture of a local picture file: a JPEG whose longest side is at most
// QivFrimerkebildeStorrelse, turned as the file's orientation says; empty when Qt cannot read the
// file. Work for the task's thread: it reads the file.
QByteArray QivLagFrimerkebilde(const QString& AFil);

enum TQivInnleggingArt {
    iaBilder,     // developed images with their raw files
    iaDokumenter, // PDF documents
};

struct TQivInnleggingOppsett {
    TQivInnleggingArt Art = iaBilder;
    int MediakortTabellId = 0;
    // The collection-object table; 0 registers on media cards.
    int SamlingsobjektTabellId = 0;
    // The relation between the collection object and a new media card.
    int SamlingsobjektRelasjonId = 0;
    // The card (media-card mode) or collection object that receives every file; empty: new cards.
    QString DestinasjonsKort;
    // The IMAGE process string stored with every file.
    QString ProsessString;
    // Initial values of new media cards and of a new collection object (empty: none).
    QString MediakortXML;
    QString SamlingsobjektXML;
    // Register on existing media cards found by the file's name (the answer to the merge question).
    bool Flett = false;
    // Go on after a file that fails.
    bool FortsettVedFeil = false;
    // The accepted raw extensions (without point, any case): a developed file with one of them is
    // taken without looking at its content.
    QStringList AkseptertRaw;
};

// One file of the batch, in the order it is registered.
struct TQivInnleggingFil {
    QString Filnavn;  // full local name
    bool Raw = false; // a raw file: attached to the developed file before it when that is in the same pair
    bool HarFremkalt = false; // a raw file whose pair has a developed file
};

struct TQivInnleggingResultat {
    // One outcome per file, in the order of the files; a failure's message is the text to show.
    TQivBatchResult Batch;
    int NyeKort = 0;
    int EksisterendeKort = 0;
    int RawPaaEksisterende = 0;
    // The photographs (a developed file with its raw file, or either alone) or documents whose
    // files all went in.
    int Fotografier = 0;
    int LastetOpp() const { return Batch.CountOf(TQivBatchOutcome::bsDone); }
    int Problemer() const { return Batch.CountOf(TQivBatchOutcome::bsFailed); }
};

class TQivMediaInnlegging {
public:
    TQivMediaInnlegging(const QivRef<IQivDBServices>& i_dbServices, const TQivInnleggingOppsett& i_oppsett);
    ~TQivMediaInnlegging();
    TQivMediaInnlegging(const TQivMediaInnlegging&) = delete;
    TQivMediaInnlegging& operator=(const TQivMediaInnlegging&) = delete;

    const TQivInnleggingOppsett& Oppsett() const { return fOppsett; }
    TQivInnleggingOppsett& Oppsett() { return fOppsett; }
    // The session the batch writes on.
    const QivRef<IQivDBServices>& DBServices() const { return fDBServices; }

    // The files: each pair's developed file, then its raw file, in pair order; or the documents.
    void SettPar(const TFilnavnBehandler& i_behandler);
    void SettDokumenter(const QStringList& i_filnavn);
    const QList<TQivInnleggingFil>& Filer() const { return fFiler; }

    // The first file (in list order) whose name matches an existing media card: the file for the
    // merge question; empty when none does, and always when there is a destination or the batch
    // goes to a collection object (where nothing is looked up by name).
    QString FinnFletteTreff();

    // Registers the files on the task. AEtterFil runs on the task's thread after each file that
    // was done (once committed) or failed (not one left as it was by a stop), with its index and
    // outcome, in the order of the files. Without
    // "Fortsett ved feil" a failed file ends the batch: a raw file after its failed developed file
    // is not reached. The
    // relation of the media cards is read before any file is sent, and an error there propagates.
    // An empty list sends nothing and commits nothing.
    TQivInnleggingResultat Kjor(TQivTaskContext& i_task,
                                const std::function<void(int, const TQivBatchOutcome&)>& AEtterFil = {});

    // The summary of new and existing cards (shown when there is no destination), and the note of
    // problems (shown when there were any).
    QString Oppsummering(const TQivInnleggingResultat& AResultat) const;
    QString ProblemTekst(const TQivInnleggingResultat& AResultat) const;
    // "Ingen bilder valgt for opplasting. ..." for an empty list of images.
    static QString IngenFilerTekst();

private:
    struct TKjoring;
    QivRef<IQivDBServices> fDBServices;
    TQivInnleggingOppsett fOppsett;
    QList<TQivInnleggingFil> fFiler;
};
