#pragma once
// The upload of one scanned document to the archive: the document number from the file's name,
// the split of a multi-page TIFF into one uncompressed page file per page (black-and-white pages
// as 1-bit files, all others as grey, palette or colour files), and the storing of the page files
// (or of a PDF as one file) as copies of the physical document, in one transaction: the document
// is created or its old copies removed after the user's answer, every page is sent to the media
// server and given its page number, and the server decides whether the document is screened.
// Any failure rolls the whole upload back.
//
// The split and the database work run on the task runner, with progress per page and a stop
// button; the questions are asked before, on the GUI thread.
#include "basis/QIV_Basis.h"
#include "topark/QIV_DokumentSideData.h"

#include <memory>

class TMediaServer;
class TQivMetaData_Table;
class TQivTaskContext;
class TTopark;

// The document number a file's name gives: the name without folder and last extension, which
// must be a positive decimal number ("000123.tif" gives 123).
int DokNrFraFilnavn(const QString& fileName);
// The local file of page index (from 0) of the document: kind "bw" for black and white, "gr" for
// the others, grouped in folders of 250 documents below the root.
QString SideFilnavn(const QString& root, int dokNr, const QString& kind, int index);
// The folder below the user's temporary folder in which the pages are split.
QString ToparkSideRot();
// The process string a page file is registered with.
QString ToparkProsessString(bool erSortHvitt);

// Writes the page files of the TIFF below the root, appends them to the pages and returns the
// document number. With black-and-white copies, each page that is not black and white gets a
// copy converted at the threshold 150, with the same page number. With a task, the split reports
// per page and stops when asked. A damaged file is refused with a message. The pages are split on
// as many threads of the task runner at once as given (0: the machine's cores).
int SplittTiffTilSider(const QString& fileName, bool withBlackAndWhiteCopies, const QString& root,
                       TDokumentSiderData* pages, TQivTaskContext* task = nullptr, int threads = 0);
// The pages of a dropped file: a PDF as one file, a TIFF split below the root (on the task runner,
// in the window for long work). Anything else is refused with a message.
std::unique_ptr<TDokumentSiderData> ToparkLesDokumentfil(const QString& fileName, const QString& root);
// Removes the page files that a split wrote (never the file of a PDF, which is the user's own).
void ToparkFjernSidefiler(const TDokumentSiderData* pages);

// Writes pictures as the pages of one multi-page TIFF file, uncompressed, in the order given: a
// stored TIFF page keeps its kind (black and white, grey, palette or colour), any other picture
// becomes a colour page. The file is replaced; it is complete once Close has returned.
class TToparkTiffSkriver {
public:
    explicit TToparkTiffSkriver(const QString& fileName);
    ~TToparkTiffSkriver();
    TToparkTiffSkriver(const TToparkTiffSkriver&) = delete;
    TToparkTiffSkriver& operator=(const TToparkTiffSkriver&) = delete;
    // Appends every page of the picture (a stored file's bytes).
    void LeggTil(const QByteArray& picture);
    int Pages() const;
    void Close();

private:
    struct TImpl;
    std::unique_ptr<TImpl> fImpl;
};

class IQivToparkFilerTilServer : public virtual IInterface {
public:
    QIV_INTERFACE("{D502CA08-1533-4821-BB55-C82F5F5922C5}")
    // Stores the document as a new document of the folder, or as new copies of an existing
    // document of the same folder (after the user's answer).
    virtual void SendTilServer(int dokNr, TDokumentSiderData* pages, int folderId) = 0;
    // Replaces the stored copies of an existing document, whatever folder it is in.
    virtual void SendTilServer_ErstattSider(int dokNr, TDokumentSiderData* pages) = 0;
};

class TToparkFilerTilServer : public TInterfacedObject, public IQivToparkFilerTilServer {
public:
    TToparkFilerTilServer(const QivRef<IQivDBServices>& i_dbServices, TQivMetaData_Table* i_table);
    ~TToparkFilerTilServer() override;

    void SendTilServer(int dokNr, TDokumentSiderData* pages, int folderId) override;
    void SendTilServer_ErstattSider(int dokNr, TDokumentSiderData* pages) override;

private:
    enum TStart { stNyttDokument, stErstattKopier };
    // Creates the document or removes its copies, then stores the pages, on the task runner;
    // commits, or rolls back everything on a failure or a stop.
    void LastOpp(TStart AStart, int dokNr, int folderId, TDokumentSiderData* pages);
    void LastOppDokumentKopi(TDokumentSiderData* pages, int dokNr, TQivTaskContext& ATask);
    void LastOppPdfEtcDokument(TPdfEtcDokumentData* document, int dokNr);
    void SjekkSider(int dokNr, TDokumentSiderData* pages) const;

    TQivMetaData_Table* fDokumentKortTable = nullptr; // never set
    QivRef<IQivOracleDBServices> fDBServices;
    std::unique_ptr<TTopark> fToparkPakke;
    std::unique_ptr<TMediaServer> fMediaServer;
    TQivMetaData_Table* fToparkTable = nullptr;
};

// The entry point of the files-to-server form: stores the pages in the folder and removes the
// page files afterwards, whatever the outcome.
void SendDokumentTilServer(TQivMetaData_Table* documentTable, const QivRef<IQivDBServices>& dbServices, int dokNr,
                           TDokumentSiderData* pages, int folderId);

inline const QString ToparkInnleggingAvbruttText = QStringLiteral("Innlegging avbrutt pga. (intern) feil: ");
inline const QString ToparkForventetDokNrText =
    QStringLiteral("Forventet å finne dokumentnummer i filnavn, men fant: ");
