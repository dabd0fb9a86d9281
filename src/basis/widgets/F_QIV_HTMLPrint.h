#pragma once
// Print preview and printing of HTML documents (reports, photo cards). The pictures the HTML
// refers to come from the picture source (basis/QIV_PictureSource.h) before the pages are laid
// out, in the window for long work, which can stop them; the GUI thread goes on meanwhile.
#include "basis/QIV_Interaction.h"
#include "platform/common/QivException.h"
#include "platform/common/QivInterface.h"

#include <QHash>
#include <QImage>
#include <QPageLayout>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

class QPrintPreviewDialog;
class QPrinter;
class QTextBrowser;
class QTextDocument;
class TQivPictureSource;

class IQivHTMLPrintArgs : public virtual IInterface {
public:
    QIV_INTERFACE("{9CFC833A-9074-4D83-87FA-E503FE39630D}")
    virtual double GetPrintMarginTop() = 0;
    virtual void SetPrintMarginTop(double AValue) = 0;
    virtual QString GetHTML() = 0;
    virtual void SetHTML(const QString& AValue) = 0;
    virtual int GetFromPage() = 0;
    virtual void SetFromPage(int AValue) = 0;
    virtual int GetToPage() = 0;
    virtual void SetToPage(int AValue) = 0;
    virtual QPageLayout::Orientation GetOrientation() = 0;
    virtual void SetOrientation(QPageLayout::Orientation AValue) = 0;
};

class TQivHTMLPrintArgs : public TInterfacedObject, public IQivHTMLPrintArgs {
public:
    double GetPrintMarginTop() override { return fPrintMarginTop; }
    void SetPrintMarginTop(double AValue) override { fPrintMarginTop = AValue; }
    QString GetHTML() override { return fHTML; }
    void SetHTML(const QString& AValue) override { fHTML = AValue; }
    int GetFromPage() override { return fFromPage; }
    void SetFromPage(int AValue) override { fFromPage = AValue; }
    int GetToPage() override { return fToPage; }
    void SetToPage(int AValue) override { fToPage = AValue; }
    QPageLayout::Orientation GetOrientation() override { return fOrientation; }
    void SetOrientation(QPageLayout::Orientation AValue) override { fOrientation = AValue; }

    int fFromPage = 1;
    int fToPage = 9999;
    QString fHTML;
    QPageLayout::Orientation fOrientation = QPageLayout::Portrait;
    double fPrintMarginTop = 0.0;
};

// The print preview, asked through the user interaction: the document's pages as they print on
// the printer, which is set up for the preview while it is asked. Paint draws the pages on a
// printer (the preview's own, or any other). The user's closing it is the only answer.
class TQivPrintPreviewRequest : public TQivFormRequest {
public:
    bool ShowForm() override;

    QPrinter* Printer = nullptr;
    QString Caption;
    std::function<void(QPrinter*)> Paint;
};

// Qt's zoom box of a print preview writes and reads its factor with a point ("38.8%"). This puts
// a box of the program's own in its place, which writes the factor as the program writes numbers
// ("38,8 %") and reads what the user types or picks the same way.
void QivNorwegianPreviewZoom(QPrintPreviewDialog* ADialog);

// The hidden form that renders and prints. There is at most one.
class TfrmHTMLPrint : public QWidget {
    Q_OBJECT
public:
    static TfrmHTMLPrint* KanskjeLagForm();
    // The form if it exists (for tests), without creating it.
    static TfrmHTMLPrint* Existing();
    ~TfrmHTMLPrint() override;

    void PrintPreview(const QivRef<IQivHTMLPrintArgs>& i_args);
    // Prints on the default printer, or into a new PDF file in the user's documents when the
    // machine has none; with AOutputFile into that PDF file instead.
    void Print(const QivRef<IQivHTMLPrintArgs>& i_args, const QString& AOutputFile = QString());

    QPrinter* Printer() const { return fPrinter.get(); }
    QTextBrowser* HTMLViewer() const { return fViewer; }
    // The viewer's top print margin in centimetres (1.0 unless a call sets another for its run).
    double PrintMarginTop() const { return fMarginTop; }
    // Image requests made so far (each picture of a document that was not in the cache).
    int ImageRequests() const { return fImageRequests; }
    TQivPictureSource* Pictures() const { return fPictures; }
    // Where the last print went when there was no printer: a PDF file (empty otherwise).
    QString LastOutputFile() const { return fLastOutputFile; }

private:
    TfrmHTMLPrint();
    void LoadDocument(const QString& html);
    void ApplyLayout(QPageLayout::Orientation orientation, double marginTopCm);
    // Fetches the pictures of the loaded document that are not at hand.
    void HTMLViewerImageRequest(const QStringList& sources);
    // The number of pages the loaded document prints on with the printer's present settings.
    int PrintedPageCount() const;
    // A new, empty PDF file in the user's documents (or the temporary folder) for one print.
    QString ReserveOutputFile() const;
    // The name ReserveOutputFile would take (the first that is free), not made.
    QString FreeOutputFile() const;
    // "Kolvane-utskrift-" and the time, in the user's documents (or the temporary folder).
    QString OutputFileStem() const;

    QTextBrowser* fViewer = nullptr;
    std::unique_ptr<QPrinter> fPrinter;
    TQivPictureSource* fPictures = nullptr;
    bool fFetching = false;
    double fMarginTop = 1.0;
    int fImageRequests = 0;
    QString fImageError;
    // The pictures of the loaded document, fetched once while it is laid out: painting the
    // preview and printing draw from here without asking the server again.
    QHash<QString, QImage> fImages;
    QString fLastOutputFile;
    friend class TQivHTMLDocument;
};

// The number of pages the document prints on with the printer's present settings, laid out as
// QTextDocument::print lays it out.
int QivPrintedPageCount(QTextDocument* ADocument, QPrinter* APrinter);
// The addresses of the pictures of a document, in order, each once.
QStringList QivDocumentImageNames(QTextDocument* ADocument);

void QivHTMLPrint_CreateArgs(QivRef<IQivHTMLPrintArgs>& Args);
void QivHTMLPrint_PrintPreview(const QivRef<IQivHTMLPrintArgs>& Args);
void QivHTMLPrint_Print(const QivRef<IQivHTMLPrintArgs>& Args);
