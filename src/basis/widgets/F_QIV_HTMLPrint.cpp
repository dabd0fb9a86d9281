/*
 * Prints HTML and shows it in a print preview, using one hidden form whose text browser holds the
 * document and whose printer is reused from job to job. LoadDocument sets the HTML, collects the
 * picture addresses, fetches those not yet cached in a task window and lays the document out again
 * with them. PrintPreview and Print then apply the orientation and top margin of the arguments,
 * run the job and put the previous layout back, also on failure. Without a default printer the
 * output goes to a PDF file. Since form, printer and picture map are shared, only one document can
 * be loaded at a time.
 */
#include "basis/widgets/F_QIV_HTMLPrint.h"

#include "basis/QIV_Basis.h"
#include "basis/widgets/QIV_InteractionDialogs.h"
#include "basis/QIV_PictureSource.h"
#include "basis/widgets/QIV_TaskWindow.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QActionGroup>
#include <QComboBox>
#include <QLineEdit>
#include <QLocale>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QSignalBlocker>
#include <QToolBar>
#include <cmath>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScopeGuard>
#include <QScreen>
#include <QStandardPaths>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QVBoxLayout>

namespace {
// The single form, made on first use and set back to null by its own destructor, so that a deleted
// form is not handed out again.
TfrmHTMLPrint* gForm = nullptr;
}

// The viewer's document: its pictures are those the form fetched for it before the layout.
class TQivHTMLDocument : public QTextDocument {
public:
    TQivHTMLDocument(TfrmHTMLPrint* form, QObject* parent) : QTextDocument(parent), fForm(form) {}

protected:
    QVariant loadResource(int type, const QUrl& name) override
    {
        if (type != QTextDocument::ImageResource)
            return QTextDocument::loadResource(type, name);
        // Answers from the pictures already fetched and starts no download during layout. A
        // picture that is not there yet gives an empty QVariant; LoadDocument fetches it and lays
        // out again.
        auto cached = fForm->fImages.constFind(name.toString());
        return cached == fForm->fImages.constEnd() ? QVariant() : QVariant(cached.value());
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

// Null until the first preview or print; unlike KanskjeLagForm it never creates the form.
TfrmHTMLPrint* TfrmHTMLPrint::Existing()
{
    return gForm;
}

TfrmHTMLPrint::TfrmHTMLPrint() : QWidget(nullptr)
{
    // Qt lays the widget out without putting a window on the screen; the form serves as a holder
    // for the document and the printer.
    setAttribute(Qt::WA_DontShowOnScreen);
    auto* layout = new QVBoxLayout(this);
    auto* panel = new QWidget;
    panel->setFixedHeight(41);
    layout->addWidget(panel);
    fViewer = new QTextBrowser;
    fViewer->setOpenLinks(false);
    fViewer->setDocument(new TQivHTMLDocument(this, fViewer));
    QFont font(QStringLiteral("Times New Roman"));
    // Font and style sheet are set here once, before any HTML arrives, because Qt applies a
    // default style sheet only to HTML that is set after it.
    fViewer->document()->setDefaultFont(font);
    // Preformatted text in its own font.
    fViewer->document()->setDefaultStyleSheet(
        QStringLiteral("pre, code, tt, kbd, samp { font-family: \"Courier New\"; }"));
    fViewer->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    layout->addWidget(fViewer);
    fPictures = new TQivPictureSource(this);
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

// Walks the fragments of each text block and gathers the image names in order of first appearance.
// A picture used several times is listed once, so it is fetched once.
QStringList QivDocumentImageNames(QTextDocument* ADocument)
{
    QIV_ASSERT(ADocument != nullptr);
    QStringList names;
    for (QTextBlock block = ADocument->begin(); block.isValid(); block = block.next())
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.isValid() && fragment.charFormat().isImageFormat()) {
                const QString name = fragment.charFormat().toImageFormat().name();
                if (!name.isEmpty() && !names.contains(name))
                    names << name;
            }
        }
    return names;
}

void TfrmHTMLPrint::HTMLViewerImageRequest(const QStringList& sources)
{
    QList<TQivPictureRequest> wanted;
    for (const QString& source : sources) {
        TQivPictureResult cached;
        // A cached result without an image is skipped: it is neither shown nor asked for again.
        if (fPictures->Cached(source, &cached)) {
            if (!cached.Image.isNull())
                fImages.insert(source, cached.Image);
        } else {
            wanted << TQivPictureRequest::FromAddress(source);
        }
    }
    if (wanted.isEmpty())
        return;
    // Counts the pictures that have to be fetched; those found in the cache are not included.
    fImageRequests += int(wanted.size());
    // The pictures come in the window for long work, one after the other; the first that fails
    // ends the fetch.
    auto results = std::make_shared<QList<TQivPictureResult>>();
    // Guarded, because the window may be destroyed while WaitForEnd is running; the pointer is
    // then null, which counts as stopped below.
    QPointer<TQivTaskWindow> window =
        new TQivTaskWindow(QStringLiteral("Utskrift"), QStringLiteral("Henter bildene til utskriften"));
    // The task holds its own copy of the list and shares the results by shared_ptr, so it does not
    // depend on local variables of this method if the wait ends before the task does.
    window->Start([source = fPictures, wanted, results](TQivTaskContext& ctx) {
        for (int i = 0; i < wanted.size(); ++i) {
            // Progress counts finished pictures while the text names the current one: with 4
            // pictures, the third reports 50 percent and "Bilde 3 av 4".
            ctx.Progress(100.0 * i / wanted.size(), QStringLiteral("Bilde %1 av %2").arg(i + 1).arg(wanted.size()));
            const TQivPictureResult result = source->Read(wanted[i], ctx);
            if (result.Stopped)
                throw EAbort();
            // A failed result is stored before the task returns, so it is the last in the list and
            // the loop after the wait finds its error there.
            results->append(result);
            if (!result.Error.isEmpty())
                return;
        }
        ctx.Progress(100);
    });
    // While this is set, LoadDocument refuses another document, which would otherwise replace the
    // HTML and empty fImages under the one being loaded.
    fFetching = true;
    const TQivTaskOutcome outcome = window->WaitForEnd();
    fFetching = false;
    // Still running only when the program is ending: stopped without a word.
    const bool stopped = !window || window->Running() || outcome.State != TQivTaskOutcome::tsDone || outcome.StopRequested;
    if (window && window->Running())
        delete window;
    else if (window)
        window->close();
    // Leaves by exception so that LoadDocument and the print stop too; a plain return would go on
    // to print without the pictures.
    if (stopped)
        throw EAbort();
    // Pictures that arrived before a failure are still kept in the picture source. The error goes
    // into fImageError for LoadDocument to raise.
    for (const TQivPictureResult& result : std::as_const(*results)) {
        if (!result.Error.isEmpty()) {
            fImageError = QStringLiteral("Problemer med å hente ressursen: ") + result.Key + QStringLiteral(" via HHTP") +
                          QStringLiteral("\r\n\r\n") + result.Error;
            return;
        }
        fPictures->Keep(result);
        if (!result.Image.isNull())
            fImages.insert(result.Key, result.Image);
    }
}

void TfrmHTMLPrint::LoadDocument(const QString& html)
{
    // One document at a time: another print waits for the pictures of this one to come.
    if (fFetching)
        throw Exception(QStringLiteral("Utskriften henter fortsatt bildene til et annet dokument.\r\n\r\n"
                                       "Vent til den er ferdig, eller stopp den, og prøv igjen."));
    fImageError.clear();
    // The pictures of the previous document are dropped here; those needed again come back through
    // the picture source's cache.
    fImages.clear();
    QTextDocument* document = fViewer->document();
    // The first pass exists to find the pictures: their names can be read from the document only
    // once the HTML has been parsed.
    document->setHtml(html);
    HTMLViewerImageRequest(QivDocumentImageNames(document));
    if (!fImageError.isEmpty()) {
        QString message = fImageError;
        fImageError.clear();
        throw Exception(message);
    }
    // Laid out anew with the pictures that came.
    for (auto it = fImages.constBegin(); it != fImages.constEnd(); ++it)
        document->addResource(QTextDocument::ImageResource, QUrl(it.key()), it.value());
    // The blocks were laid out before the pictures were known, so the whole text is marked for a
    // new layout. Asking for the size then makes that layout finish now.
    document->markContentsDirty(0, document->characterCount());
    document->size();
}

// The top margin arrives in centimetres and the printer takes millimetres, so 1.5 becomes 15; the
// other three margins stay at 10 mm. fMarginTop keeps the value in centimetres, so that callers
// can save it and pass it back here.
void TfrmHTMLPrint::ApplyLayout(QPageLayout::Orientation orientation, double marginTopCm)
{
    fPrinter->setPageOrientation(orientation);
    fMarginTop = marginTopCm;
    fPrinter->setPageMargins(QMarginsF(10, marginTopCm * 10.0, 10, 10), QPageLayout::Millimeter);
}

// Puts an editable zoom box in place of the one in Qt's preview toolbar, with percentages written
// in the user's locale. It relies on the inner structure of Qt's dialog, so if the preview, the
// box or its action is not found, the dialog is left as it was.
void QivNorwegianPreviewZoom(QPrintPreviewDialog* ADialog)
{
    auto* preview = ADialog->findChild<QPrintPreviewWidget*>();
    auto* toolbar = ADialog->findChild<QToolBar*>();
    auto* qtBox = toolbar ? toolbar->findChild<QComboBox*>() : nullptr;
    QAction* qtBoxAction = nullptr;
    // A widget in a toolbar is placed and hidden through its action, so the action that carries
    // Qt's box is needed, not just the box.
    for (QAction* a : toolbar ? toolbar->actions() : QList<QAction*>())
        if (toolbar->widgetForAction(a) == qtBox)
            qtBoxAction = a;
    if (!preview || !qtBox || !qtBoxAction)
        return;
    auto* box = new QComboBox(toolbar);
    box->setObjectName(QStringLiteral("zoomFaktor"));
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setMinimumContentsLength(7);
    const auto text = [](double APercent) {
        // Whole percentages are shown without decimals and others with one: 100 gives "100 %", and
        // 12.5 gives "12,5 %" where the locale uses a decimal comma.
        return QLocale().toString(APercent, 'f', std::round(APercent) == APercent ? 0 : 1) + QStringLiteral(" %");
    };
    for (double percent : {12.5, 25.0, 50.0, 75.0, 100.0, 125.0, 150.0, 200.0, 400.0, 800.0, 1600.0})
        box->addItem(text(percent));
    toolbar->insertWidget(qtBoxAction, box);
    // Hidden but not deleted: its text still changes with the zoom factor, and that change is the
    // signal our box follows.
    qtBoxAction->setVisible(false);
    const auto show = [box, preview, text] {
        const QSignalBlocker quiet(box);
        // Rounds to a tenth of a percent: a factor of 0.33333 becomes 333 after rounding and is
        // shown as 33.3.
        box->setEditText(text(std::round(preview->zoomFactor() * 1000.0) / 10.0));
    };
    // Qt writes every new factor in its own box (zooming in and out, fitting): ours follows it.
    QObject::connect(qtBox->lineEdit(), &QLineEdit::textChanged, box, show);
    QObject::connect(preview, &QPrintPreviewWidget::previewChanged, box, show);
    const auto apply = [box, preview, show, ADialog] {
        QString typed = box->currentText();
        typed.remove(u'%');
        typed = typed.trimmed();
        bool ok = false;
        // The user's locale is tried first and the C locale second, so both "12,5" and "12.5" are
        // understood where the comma is the decimal sign.
        double percent = QLocale().toDouble(typed, &ok);
        if (!ok)
            percent = QLocale::c().toDouble(typed, &ok);
        // Text that is not a number changes nothing; the box goes back to showing the current
        // factor.
        if (!ok) {
            show();
            return;
        }
        // A factor chosen lets go of "Tilpass til bredden" and "Tilpass til siden", as Qt's box does.
        for (const char* name : {"fitWidthAction", "fitPageAction"})
            if (auto* fit = ADialog->findChild<QAction*>(QLatin1String(name))) {
                // Qt does not let the checked action of an exclusive group be unchecked, so the
                // group has to give up its exclusiveness first.
                if (QActionGroup* group = fit->actionGroup())
                    group->setExclusive(false);
                fit->setChecked(false);
            }
        preview->setZoomFactor(qBound(1.0, percent, 1000.0) / 100.0);
        show();
    };
    // Typing ends in editingFinished and a choice from the list in activated, so both are needed.
    // If both fire for one entry, the same factor is simply set twice.
    QObject::connect(box->lineEdit(), &QLineEdit::editingFinished, box, apply);
    QObject::connect(box, &QComboBox::activated, box, apply);
    show();
}

// The dialog asks for the pages through paintRequested, possibly several times, so Paint must be
// able to run repeatedly. Capturing this is sound because exec returns before the request can go
// away. Without a Paint function the pages stay blank.
bool TQivPrintPreviewRequest::ShowForm()
{
    QIV_ASSERT(Printer != nullptr);
    QPrintPreviewDialog preview(Printer);
    preview.setWindowTitle(Caption);
    QivNorwegianPreviewZoom(&preview);
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview, [this](QPrinter* printer) {
        if (Paint)
            Paint(printer);
    });
    QivStandAboveWindowsOnTop(&preview);
    return preview.exec() == QDialog::Accepted;
}

void TfrmHTMLPrint::PrintPreview(const QivRef<IQivHTMLPrintArgs>& i_args)
{
    QIV_ASSERT(i_args);
    // Read before anything is changed, since the printer is shared and the layout of this job must
    // not carry over to the next.
    QPageLayout::Orientation savedOrientation = fPrinter->pageLayout().orientation();
    double savedMargin = fMarginTop;
    try {
        LoadDocument(i_args->GetHTML());
        ApplyLayout(i_args->GetOrientation(), i_args->GetPrintMarginTop());
        // No printer on this machine: the preview's print dialog offers a PDF file in the user's
        // documents, where printing without a printer puts it.
        if (QPrinterInfo::defaultPrinter().isNull()) {
            fPrinter->setOutputFormat(QPrinter::PdfFormat);
            // The name is only looked up, not reserved: the user may close the preview without
            // printing, and no empty file should be left behind.
            fPrinter->setOutputFileName(FreeOutputFile());
        }
        // Runs on return as well as on an exception. An empty name turns printing to a file off
        // again, so a later job does not write to this one.
        auto forget = qScopeGuard([this] { fPrinter->setOutputFileName(QString()); });
        TQivPrintPreviewRequest request;
        request.Printer = fPrinter.get();
        request.Caption = QStringLiteral("Forhåndsvisning");
        request.Paint = [this](QPrinter* printer) { fViewer->document()->print(printer); };
        // The dialog does any printing itself, so its answer is not used.
        QivInteraction().ExecuteForm(request);
    } catch (...) {
        ApplyLayout(savedOrientation, savedMargin);
        throw;
    }
    ApplyLayout(savedOrientation, savedMargin);
}

namespace {

// The resolution the document is laid out in on screen; printing scales from it.
qreal ScreenDpi(Qt::Orientation AOrientation)
{
    if (QCoreApplication::testAttribute(Qt::AA_Use96Dpi))
        return 96;
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        return qRound(AOrientation == Qt::Horizontal ? screen->logicalDotsPerInchX() : screen->logicalDotsPerInchY());
    return 100;
}

QString PagesText(int APages)
{
    return APages == 1 ? QStringLiteral("1 side") : QStringLiteral("%1 sider").arg(APages);
}

} // namespace

int TfrmHTMLPrint::PrintedPageCount() const
{
    return QivPrintedPageCount(fViewer->document(), fPrinter.get());
}

// Counts the pages without printing and without touching the source document, so Print can turn
// down a range that lies beyond the end.
int QivPrintedPageCount(QTextDocument* source, QPrinter* printer)
{
    // Laid out on the printer's pages the way the document prints itself: a copy with margins
    // of 2 cm inside the printer's page.
    QIV_ASSERT(source != nullptr && printer != nullptr);
    // A document with a bounded page size of its own is already divided into pages, and its own
    // count holds; a height of INT_MAX means no division.
    const QSizeF size = source->pageSize();
    if (size.isValid() && !size.isNull() && size.height() != INT_MAX)
        return source->pageCount();
    std::unique_ptr<QTextDocument> copy(source->clone(source));
    // Additional formats belong to the layout of each block and do not come along with clone, so
    // they are copied block by block; they can change the width of the text and with it the page
    // breaks.
    for (QTextBlock from = source->firstBlock(), to = copy->firstBlock(); from.isValid() && to.isValid();
         from = from.next(), to = to.next())
        to.layout()->setFormats(from.layout()->formats());
    // Text must be measured with the printer's font metrics, not the screen's, or lines and pages
    // would break in other places.
    copy->documentLayout()->setPaintDevice(printer);
    // Converts 2 cm to pixels by way of inches: at 96 dots per inch, 2 / 2.54 * 96 is 75.6, cut to
    // 75.
    const int horizontalMargin = int((2 / 2.54) * ScreenDpi(Qt::Horizontal));
    const int verticalMargin = int((2 / 2.54) * ScreenDpi(Qt::Vertical));
    QTextFrameFormat format = copy->rootFrame()->frameFormat();
    format.setLeftMargin(horizontalMargin);
    format.setRightMargin(horizontalMargin);
    format.setTopMargin(verticalMargin);
    format.setBottomMargin(verticalMargin);
    copy->rootFrame()->setFrameFormat(format);
    // The page size is what divides the copy into pages; pageCount then finishes the layout and
    // returns the number.
    copy->setPageSize(QSizeF(printer->width(), printer->height()));
    return copy->pageCount();
}

QString TfrmHTMLPrint::OutputFileStem() const
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The temporary folder takes over when there is no documents folder or it cannot be created.
    if (dir.isEmpty() || !QDir().mkpath(dir))
        dir = QDir::tempPath();
    // The time goes down to the second, so two prints within the same second get the same stem;
    // the callers add a number to tell them apart.
    return QDir(dir).filePath(
        QStringLiteral("Kolvane-utskrift-%1").arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"))));
}

// Tries the plain stem, then "-2", "-3" and so on, without creating anything. The search ends at
// 10000.
QString TfrmHTMLPrint::FreeOutputFile() const
{
    const QString stem = OutputFileStem();
    for (int n = 1;; ++n) {
        const QString name = n == 1 ? stem + QStringLiteral(".pdf") : QStringLiteral("%1-%2.pdf").arg(stem).arg(n);
        const QFileInfo taken(name);
        // A link whose target is gone does not count as existing, so links are tested for
        // separately and their names passed over.
        if ((!taken.exists() && !taken.isSymLink()) || n >= 10000)
            return name;
    }
}

QString TfrmHTMLPrint::ReserveOutputFile() const
{
    // A name of its own, reserved at once: two prints never share a file.
    const QString stem = OutputFileStem();
    for (int n = 1;; ++n) {
        const QString name = n == 1 ? stem + QStringLiteral(".pdf") : QStringLiteral("%1-%2.pdf").arg(stem).arg(n);
        QFile reserve(name);
        // NewOnly makes the test and the creation one step: the open fails if the name is taken,
        // so no other print can slip in between. The empty file left behind holds the name until
        // the print fills it.
        if (reserve.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return name;
        // A name already taken gives way to the next one; any other refusal is the folder's.
        const QFileInfo taken(name);
        if ((!taken.exists() && !taken.isSymLink()) || n >= 10000)
            throw Exception(QStringLiteral("Kan ikke lage utskriftsfilen %1:\r\n%2\r\n\r\nIngenting ble skrevet ut.")
                                .arg(QDir::toNativeSeparators(name), reserve.errorString()));
    }
}

// Prints the chosen pages to AOutputFile if one is given, else to the default printer, or to a
// newly reserved PDF file if there is none. The order matters: load, lay out, choose the output,
// check the range and reserve the file last. Failures are raised as exceptions once the printer
// settings have been put back.
void TfrmHTMLPrint::Print(const QivRef<IQivHTMLPrintArgs>& i_args, const QString& AOutputFile)
{
    QIV_ASSERT(i_args);
    IQivWait wait = QivWaitManager()->Wait();
    QPageLayout::Orientation savedOrientation = fPrinter->pageLayout().orientation();
    double savedMargin = fMarginTop;
    // Filled in again only at the end of a successful print, so after a failure it is empty; it is
    // also empty after a print on paper.
    fLastOutputFile.clear();
    QString outputFile;
    // Only a file reserved here is removed when the print fails.
    bool reserved = false;
    try {
        LoadDocument(i_args->GetHTML());
        ApplyLayout(i_args->GetOrientation(), i_args->GetPrintMarginTop());
        // No printer on this machine: the pages go to a PDF file in the user's documents.
        const bool toPdf = !AOutputFile.isEmpty() || QPrinterInfo::defaultPrinter().isNull();
        if (toPdf) {
            fPrinter->setOutputFormat(QPrinter::PdfFormat);
        } else {
            // Set each time, since an earlier job on the same printer object may have left it in
            // PDF format.
            fPrinter->setOutputFormat(QPrinter::NativeFormat);
            fPrinter->setPrinterName(QPrinterInfo::defaultPrinter().printerName());
        }
        // The range is brought into order first: from 0 becomes 1, and an end before the start
        // becomes the start, so from 3 to 0 prints page 3 alone.
        const int fromPage = qMax(1, i_args->GetFromPage());
        const int toPage = qMax(fromPage, i_args->GetToPage());
        // A range that starts after the last page prints nothing: no job is started for it.
        const int pages = PrintedPageCount();
        // Checked before the file is reserved, so a range beyond the end leaves no file behind.
        if (fromPage > pages)
            throw Exception(QStringLiteral("Ingenting å skrive ut: dokumentet har bare %1, og utskriften skulle begynne "
                                           "på side %2.")
                                .arg(PagesText(pages))
                                .arg(fromPage));
        if (toPdf) {
            // A file named by the caller is not marked as reserved, and so the clean-up after a
            // failure never removes it.
            reserved = AOutputFile.isEmpty();
            outputFile = reserved ? ReserveOutputFile() : AOutputFile;
            fPrinter->setOutputFileName(outputFile);
        }
        fPrinter->setPrintRange(QPrinter::PageRange);
        fPrinter->setFromTo(fromPage, toPage);
        fViewer->document()->print(fPrinter.get());
        // A printer or file that could not be opened leaves the printer in its error state
        // without a word from the printing itself.
        const bool failed = fPrinter->printerState() == QPrinter::Error;
        // The state and the name are read before the settings below are put back, so that they
        // describe the job just run.
        const QString printerName = fPrinter->printerName();
        fPrinter->setPrintRange(QPrinter::AllPages);
        fPrinter->setFromTo(0, 0);
        fPrinter->setOutputFileName(QString());
        if (failed) {
            if (toPdf)
                throw Exception(QStringLiteral("Kan ikke skrive utskriftsfilen %1.\r\n\r\nIngenting ble skrevet ut.")
                                    .arg(QDir::toNativeSeparators(outputFile)));
            throw Exception(QStringLiteral("Kan ikke skrive ut på skriveren %1.\r\n\r\nIngenting ble skrevet ut.")
                                .arg(printerName));
        }
        fLastOutputFile = outputFile;
    } catch (...) {
        // The reserved file of a print that failed is left empty: it goes (a directory in its
        // place is not ours to remove).
        if (reserved && QFileInfo(outputFile).isFile() && QFileInfo(outputFile).size() == 0)
            QFile::remove(outputFile);
        // Repeats the resets above, because the exception may have come before they were reached;
        // doing them twice changes nothing.
        fPrinter->setPrintRange(QPrinter::AllPages);
        fPrinter->setFromTo(0, 0);
        if (!outputFile.isEmpty())
            fPrinter->setOutputFileName(QString());
        ApplyLayout(savedOrientation, savedMargin);
        // Passed on unchanged, so that the caller can still tell a stop by the user (EAbort) from
        // an error.
        throw;
    }
    ApplyLayout(savedOrientation, savedMargin);
}

// Gives the new arguments the orientation in use: that of the form's printer if the form exists,
// else the system's default through a temporary QPrinter. The form is not created just to answer
// this.
void QivHTMLPrint_CreateArgs(QivRef<IQivHTMLPrintArgs>& Args)
{
    auto args = std::make_shared<TQivHTMLPrintArgs>();
    TfrmHTMLPrint* form = TfrmHTMLPrint::Existing();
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
