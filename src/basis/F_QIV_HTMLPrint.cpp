/*
 * Renders HTML in a text browser kept off the screen and sends it to a preview dialog, the default
 * printer or, without one, a PDF file. One form, made on first use, owns the browser and the
 * printer. Both print paths load the HTML, which makes the layout ask for its images, then set
 * orientation and margin, print, and put the old layout back. Image errors travel in fImageError
 * from the layout code to LoadDocument, which throws them. The printer is shared between calls, so
 * what one job changes must be undone.
 */
#include "basis/F_QIV_HTMLPrint.h"

#include "basis/QIV_Basis.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QStandardPaths>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// The form's destructor clears this, so KanskjeLagForm makes a new form after a deletion instead
// of returning a freed one.
TfrmHTMLPrint* gForm = nullptr;
}

// The viewer's document: images are asked of the form, which fetches them.
class TQivHTMLDocument : public QTextDocument {
public:
    TQivHTMLDocument(TfrmHTMLPrint* form, QObject* parent) : QTextDocument(parent), fForm(form) {}

protected:
    QVariant loadResource(int type, const QUrl& name) override
    {
        if (type != QTextDocument::ImageResource)
            return QTextDocument::loadResource(type, name);
        // A failure is kept and reported once the layout is done: an exception must not pass
        // through the layout code.
        const QString source = name.toString();
        // A source used several times in one page is fetched once. An image that could not be
        // decoded is kept too, as a null QImage, so it is not fetched again.
        auto cached = fForm->fImages.constFind(source);
        if (cached != fForm->fImages.constEnd())
            return cached.value();
        // After the first failure nothing more is fetched, so the first error is the one reported
        // and a dead server costs one timeout, not one for each image.
        if (!fForm->fImageError.isEmpty())
            return QVariant();
        QByteArray data = fForm->HTMLViewerImageRequest(source);
        if (data.isEmpty())
            return QVariant();
        QImage image;
        image.loadFromData(data);
        fForm->fImages.insert(source, image);
        return image;
    }

private:
    TfrmHTMLPrint* fForm;
};

TfrmHTMLPrint* TfrmHTMLPrint::KanskjeLagForm()
{
    if (!gForm)
        gForm = new TfrmHTMLPrint;
    return gForm;
}

TfrmHTMLPrint* TfrmHTMLPrint::Existing()
{
    return gForm;
}

TfrmHTMLPrint::TfrmHTMLPrint() : QWidget(nullptr)
{
    setAttribute(Qt::WA_DontShowOnScreen);
    auto* layout = new QVBoxLayout(this);
    auto* panel = new QWidget;
    panel->setFixedHeight(41);
    layout->addWidget(panel);
    fViewer = new QTextBrowser;
    fViewer->setOpenLinks(false);
    fViewer->setDocument(new TQivHTMLDocument(this, fViewer));
    QFont font(QStringLiteral("Times New Roman"));
    fViewer->document()->setDefaultFont(font);
    // Preformatted text in its own font.
    fViewer->document()->setDefaultStyleSheet(
        QStringLiteral("pre, code, tt, kbd, samp { font-family: \"Courier New\"; }"));
    fViewer->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    layout->addWidget(fViewer);
    fHttp = new QNetworkAccessManager(this);
    fPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
    fPrinter->setColorMode(QPrinter::Color); // colours print as they are
    fPrinter->setPageMargins(QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
    // Owned by the application object: lives until the program ends.
    connect(qApp, &QCoreApplication::aboutToQuit, [] { delete gForm; });
}

TfrmHTMLPrint::~TfrmHTMLPrint()
{
    if (gForm == this)
        gForm = nullptr;
}

// Fetches one image and waits until it is done. A failure returns an empty array and leaves its
// text in fImageError; an empty file also returns an empty array but leaves no error.
QByteArray TfrmHTMLPrint::HTMLViewerImageRequest(const QString& source)
{
    ++fImageRequests;
    fMemStream.clear();
    QUrl url(source);
    QString error;
    if (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")) {
        QNetworkRequest request(url);
        request.setTransferTimeout(30000);
        QNetworkReply* reply = fHttp->get(request);
        QEventLoop loop;
        connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        // The transfer timeout makes a stalled reply finish with an error, which ends this loop.
        // User input is held back meanwhile, so a click cannot start a second print inside this
        // one; timers and other events still run.
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        if (reply->error() == QNetworkReply::NoError)
            fMemStream = reply->readAll();
        else
            error = reply->errorString();
        reply->deleteLater();
    } else if (url.isLocalFile() || url.scheme().isEmpty()) {
        // A source without a scheme, such as images/logo.png, is opened as a plain path, relative
        // to the current directory.
        QFile f(url.isLocalFile() ? url.toLocalFile() : source);
        if (f.open(QIODevice::ReadOnly))
            fMemStream = f.readAll();
        else
            error = f.errorString();
    } else {
        error = QStringLiteral("Ukjent adresse");
    }
    if (!error.isEmpty()) {
        fImageError = QStringLiteral("Problemer med å hente ressursen: ") + source + QStringLiteral(" via HHTP") +
                      QStringLiteral("\r\n\r\n") + error;
        return QByteArray();
    }
    return fMemStream;
}

// Replaces the document and forces its layout at once, so that a missing image shows up here and
// not halfway through printing. Callers print nothing when this throws.
void TfrmHTMLPrint::LoadDocument(const QString& html)
{
    fImageError.clear();
    fImages.clear();
    fViewer->document()->setHtml(html);
    fViewer->document()->size(); // lays the document out, which asks for its images
    if (!fImageError.isEmpty()) {
        QString message = fImageError;
        fImageError.clear();
        throw Exception(message);
    }
}

// Takes the top margin in centimetres and gives the printer millimetres: 2.5 becomes 25, with the
// other three sides fixed at 10. The centimetre value stays in fMarginTop so that callers can save
// it and pass it back.
void TfrmHTMLPrint::ApplyLayout(QPageLayout::Orientation orientation, double marginTopCm)
{
    fPrinter->setPageOrientation(orientation);
    fMarginTop = marginTopCm;
    fPrinter->setPageMargins(QMarginsF(10, marginTopCm * 10.0, 10, 10), QPageLayout::Millimeter);
}

void TfrmHTMLPrint::PrintPreview(const QivRef<IQivHTMLPrintArgs>& i_args)
{
    QIV_ASSERT(i_args);
    // Saved before loading, because the catch block restores from these values even when
    // LoadDocument throws.
    QPageLayout::Orientation savedOrientation = fPrinter->pageLayout().orientation();
    double savedMargin = fMarginTop;
    try {
        LoadDocument(i_args->GetHTML());
        ApplyLayout(i_args->GetOrientation(), i_args->GetPrintMarginTop());
        QPrintPreviewDialog preview(fPrinter.get());
        preview.setWindowTitle(QStringLiteral("Forhåndsvisning"));
        connect(&preview, &QPrintPreviewDialog::paintRequested, this,
                [this](QPrinter* printer) { fViewer->document()->print(printer); });
        // Runs once exec has started its event loop. With the dialog as context the call is
        // dropped if the dialog goes first, so the captured reference is valid when used.
        if (OnPreviewShown)
            QTimer::singleShot(0, &preview, [this, &preview] { OnPreviewShown(&preview); });
        preview.exec();
    } catch (...) {
        ApplyLayout(savedOrientation, savedMargin);
        throw;
    }
    ApplyLayout(savedOrientation, savedMargin);
}

void TfrmHTMLPrint::Print(const QivRef<IQivHTMLPrintArgs>& i_args)
{
    QIV_ASSERT(i_args);
    IQivWait wait = QivWaitManager()->Wait();
    QPageLayout::Orientation savedOrientation = fPrinter->pageLayout().orientation();
    double savedMargin = fMarginTop;
    try {
        LoadDocument(i_args->GetHTML());
        ApplyLayout(i_args->GetOrientation(), i_args->GetPrintMarginTop());
        fLastOutputFile.clear();
        if (QPrinterInfo::defaultPrinter().isNull()) {
            // No printer on this machine: the pages go to a PDF file in the user's documents.
            QString dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
            if (dir.isEmpty() || !QDir().mkpath(dir))
                dir = QDir::tempPath();
            // A name of its own, reserved at once: two prints never share a file.
            const QString stem = QDir(dir).filePath(
                QStringLiteral("Kolvane-utskrift-%1").arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"))));
            for (int n = 1;; ++n) {
                fLastOutputFile = n == 1 ? stem + QStringLiteral(".pdf") : QStringLiteral("%1-%2.pdf").arg(stem).arg(n);
                QFile reserve(fLastOutputFile);
                // NewOnly fails if the file exists, so opening it both tests and takes the name.
                // Of two prints within one second, the first gets the stem with .pdf and the next
                // the stem with -2.pdf.
                if (reserve.open(QIODevice::WriteOnly | QIODevice::NewOnly))
                    break;
                // Opening also fails in a folder that cannot be written, where no number helps;
                // the limit ends the loop.
                if (n > 10000)
                    throw Exception(QStringLiteral("Kan ikke lage utskriftsfilen i %1").arg(dir));
            }
            fPrinter->setOutputFormat(QPrinter::PdfFormat);
            fPrinter->setOutputFileName(fLastOutputFile);
        } else {
            fPrinter->setOutputFormat(QPrinter::NativeFormat);
            fPrinter->setPrinterName(QPrinterInfo::defaultPrinter().printerName());
        }
        fPrinter->setPrintRange(QPrinter::PageRange);
        // Pages count from 1 and the end is never before the start: 0 to 0 gives 1 to 1, 3 to 2
        // gives 3 to 3, and 2 to 5 is kept.
        fPrinter->setFromTo(qMax(1, i_args->GetFromPage()), qMax(qMax(1, i_args->GetFromPage()), i_args->GetToPage()));
        fViewer->document()->print(fPrinter.get());
        // Without this reset the next preview would inherit the page range and the file name.
        fPrinter->setPrintRange(QPrinter::AllPages);
        fPrinter->setFromTo(0, 0);
        fPrinter->setOutputFileName(QString());
    } catch (...) {
        ApplyLayout(savedOrientation, savedMargin);
        throw;
    }
    ApplyLayout(savedOrientation, savedMargin);
}

void QivHTMLPrint_CreateArgs(QivRef<IQivHTMLPrintArgs>& Args)
{
    auto args = std::make_shared<TQivHTMLPrintArgs>();
    TfrmHTMLPrint* form = TfrmHTMLPrint::Existing();
    // Follows the form's current orientation if there is a form; otherwise a temporary default
    // printer is asked, so that no form is made just for this.
    args->fOrientation = form ? form->Printer()->pageLayout().orientation() : QPrinter().pageLayout().orientation();
    Args = args;
}

void QivHTMLPrint_PrintPreview(const QivRef<IQivHTMLPrintArgs>& Args)
{
    TfrmHTMLPrint::KanskjeLagForm()->PrintPreview(Args);
}

void QivHTMLPrint_Print(const QivRef<IQivHTMLPrintArgs>& Args)
{
    TfrmHTMLPrint::KanskjeLagForm()->Print(Args);
}
