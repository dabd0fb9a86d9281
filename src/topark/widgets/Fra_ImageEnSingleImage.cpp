/*
 * Shows one stored page as a picture, with a toolbar for zooming, filtering, stepping, saving and
 * printing. SetDBServicesAndInit() has to run before a page can be requested. ViewObject() then
 * clears the view and sends a request, and ShowPage() gets the decoded picture later; fGeneration
 * ties the two together so that an outdated answer is dropped. The zoom commands change the viewer
 * and then call ApplyFilter() and ShowZoom(). Mouse events on the viewer pass through
 * eventFilter(), which scrolls or zooms depending on the checked tool.
 */
#include "topark/widgets/Fra_ImageEnSingleImage.h"

#include "basis/L1DebugWindow.h"
#include "basis/L1String.h"
#include "basis/QIV_Graphics.h"
#include "basis/QIV_Interaction.h"
#include "basis/QIV_PictureSource.h"
#include "media/QIV_ImageViewerSteps.h"
#include "media/widgets/QIV_ImageView.h"
#include "media/widgets/QIV_PictureCommands.h"
#include "topark/widgets/QIV_ImageEnExt.h"
#include "topark/U_ToparkUpload.h"
#include "topark/U_Topark_MultiPageSave.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPrinter>
#include <QScrollBar>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <cstdlib>

TframeImageEnSingleImage::TframeImageEnSingleImage(QObject* AOwner) : TQivObjectViewerFrame(AOwner)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Each call also appends to the toolbar, so the order of the calls is the order of the
    // buttons. An empty hint falls back to the button text.
    auto action = [this, bar](const QString& AText, const QString& AHint, auto ASlot) {
        auto* a = new QAction(AText, this);
        a->setToolTip(AHint.isEmpty() ? AText : AHint);
        connect(a, &QAction::triggered, this, ASlot);
        bar->addAction(a);
        return a;
    };
    acZoomIn = action(QStringLiteral("+"), QStringLiteral("Zoom inn"), [this] { ZoomIn(); });
    acZoomOut = action(QStringLiteral("-"), QStringLiteral("Zoom ut"), [this] { ZoomOut(); });
    cboZoomLevel = new QComboBox(bar);
    cboZoomLevel->setEditable(true);
    cboZoomLevel->addItems({QStringLiteral("25%"), QStringLiteral("50%"), QStringLiteral("100%"), QStringLiteral("200%"),
                            QStringLiteral("400%")});
    cboZoomLevel->setEditText(QStringLiteral("100%"));
    // Enter in the box is taken by eventFilter(), which applies the typed text; textActivated
    // below serves the choices from the list.
    cboZoomLevel->installEventFilter(this);
    connect(cboZoomLevel, &QComboBox::textActivated, this, [this](const QString& t) { SetZoomText(t); });
    bar->addWidget(cboZoomLevel);
    acFitToWindow = action(QStringLiteral("Tilpass"), QStringLiteral("Tilpass bildet til vinduet"), [this] { FitToWindow(); });
    acSave = action(QStringLiteral("Lagre"), QString(), [this] { Save(); });
    acPrint = action(QStringLiteral("Utskrift"), QString(), [this] { Print(); });
    bar->addSeparator();
    // The two tools have empty handlers because only their checked state matters: eventFilter()
    // looks at acZoomTool on each mouse press.
    acScrollTool = action(QStringLiteral("Scrolle"),
                          QStringLiteral("For å flytte på bildet når man flytter på musa (og holder knappen nede)"), [] {});
    acZoomTool = action(QStringLiteral("Zoome"),
                        QStringLiteral("For å zoome når man trykker på musa (samt når man markerer område)"), [] {});
    for (QAction* tool : {acScrollTool, acZoomTool})
        tool->setCheckable(true);
    acScrollTool->setChecked(true);
    // The two connections keep exactly one tool checked. Turning "Zoome" on unchecks "Scrolle",
    // whose signal sets "Zoome" to on again; that changes nothing, emits nothing, and the chain
    // ends. Clicking the checked tool switches to the other one.
    connect(acScrollTool, &QAction::toggled, this, [this](bool on) { acZoomTool->setChecked(!on); });
    connect(acZoomTool, &QAction::toggled, this, [this](bool on) { acScrollTool->setChecked(!on); });
    acGotoPrevPage = action(QStringLiteral("Forrige"), QStringLiteral("Forrige side"), [this] { Step(false); });
    acGotoNextPage = action(QStringLiteral("Neste"), QStringLiteral("Neste side"), [this] { Step(true); });
    bar->addSeparator();
    // triggered comes after the check mark has changed, so ApplyFilter() already sees the new
    // state.
    acForsinkelse = action(QStringLiteral("Forsinkelse"),
                           QStringLiteral("Filteret brukes først når zoomingen har stoppet opp"), [this] { ApplyFilter(); });
    acForsinkelse->setCheckable(true);
    acForsinkelse->setChecked(true);
    cboFilter = new QComboBox(bar);
    connect(cboFilter, &QComboBox::textActivated, this, [this](const QString& t) { SelectFilter(t); });
    bar->addWidget(cboFilter);
    layout->addWidget(bar);

    Viewer = new TQivImageView(this);
    // A scroll area gets its mouse events on the viewport, so the filter must sit there and not on
    // Viewer itself.
    Viewer->viewport()->installEventFilter(this);
    QivImageEnExt1 = new TQivImageEnExt(this);
    layout->addWidget(Viewer, 1);
    fFilterDelay = new QTimer(this);
    fFilterDelay->setSingleShot(true);
    fFilterDelay->setInterval(250);
    // The filter name is read when the timer fires, so a choice made during the wait counts.
    connect(fFilterDelay, &QTimer::timeout, this, [this] { Viewer->SetSmoothing(QivFilterSmoothing(cboFilter->currentText())); });
    connect(Viewer, &TQivImageView::ViewChanged, this, [this] { ShowZoom(); });
}

TframeImageEnSingleImage::~TframeImageEnSingleImage()
{
    TL1DebugSection section(QStringLiteral("TframeImageEnSingleImage.Destroy"));
}

// A later call replaces the services, the browser and the picture source; the old source is
// deleted first and the new one gets this frame as parent.
void TframeImageEnSingleImage::SetDBServicesAndInit(const QivRef<IQivDBServices>& i_dbServices,
                                                    const QivRef<IQIVObjectViewerBrowser>& i_browser)
{
    QIV_ASSERT(i_browser != nullptr);
    fDBServices = i_dbServices;
    QIV_ASSERT(fDBServices != nullptr);
    fBrowserAsPointer = i_browser.get();
    TQivObjectViewerFrame::SetBrowser(i_browser);
    fOracleImage = QivMediaFilBFileImage(fDBServices);
    delete fPictures;
    fPictures = QivPictureSourceFor(fDBServices, this);
    acScrollTool->setChecked(true);
    fHasDoneInit = true;
}

QivRef<IQIVObjectViewerBrowser> TframeImageEnSingleImage::GetBrowser()
{
    // Catches a call made before SetDBServicesAndInit() has set the browser.
    QIV_ASSERT(fBrowserAsPointer != nullptr);
    return TQivObjectViewerFrame::GetBrowser();
}

QivRef<IQivDBServices> TframeImageEnSingleImage::GetDBServices()
{
    return fDBServices;
}

// The old page is cleared before the id is examined. The id "0" therefore leaves an empty view
// with no request and no PageShown, and text that is not a whole number throws with the view
// already empty.
void TframeImageEnSingleImage::ViewObject(const QString& i_idOfObjectToView, const QivRef<IQIVObjectViewerArgument>&)
{
    // The filter list is filled here and not in the constructor, so an empty list marks the first
    // call; ShowPage() then fits the page to the window instead of restoring a zoom.
    const bool firstTime = cboFilter->count() == 0;
    if (firstTime) {
        cboFilter->addItems(QivResampleFilterNames());
        cboFilter->setCurrentText(QStringLiteral("FastLinear"));
        ApplyFilter();
    }
    // Read before the image is cleared, since this is the zoom ShowPage() sets again on the next
    // page.
    const double zoom = Viewer->Zoom();
    // The last page asked for wins: what is on its way for an earlier one is not wanted.
    const quint64 generation = ++fGeneration;
    if (fPictures)
        fPictures->Stop();
    fLoading = false;
    Viewer->SetImage(QImage());
    fStored.clear();
    fCurrentId = 0;
    if (i_idOfObjectToView.trimmed() == QStringLiteral("0"))
        return;
    bool ok = false;
    const int id = i_idOfObjectToView.trimmed().toInt(&ok);
    if (!ok)
        throw Exception(QStringLiteral("'%1' er ikke et gyldig heltall").arg(i_idOfObjectToView));
    QIV_ASSERT(fOracleImage != nullptr && fPictures != nullptr);
    fCurrentId = id;
    fLoading = true;
    // Read and decoded off the GUI thread; the window goes on meanwhile.
    fPictures->Request(fOracleImage->PictureRequest(id), this, [this, generation, firstTime, zoom](const TQivPictureResult& r) {
        // Stop() alone is not relied on. If two pages are requested as generations 1 and 2, an
        // answer to the first still carries 1, finds fGeneration at 2 and is ignored.
        if (generation == fGeneration)
            ShowPage(r, firstTime, zoom);
    });
}

void TframeImageEnSingleImage::ShowPage(const TQivPictureResult& APage, bool AFirstTime, double AZoom)
{
    fLoading = false;
    // A page whose file is missing, empty or no picture shows an empty view.
    if (!APage.Image.isNull()) {
        // The undecoded bytes are kept for SaveTo(), and only together with a picture that could
        // be shown, so the two belong to the same page.
        fStored = APage.Data;
        Viewer->SetImage(APage.Image);
    }
    if (AFirstTime) {
        FitToWindow();
    } else {
        // stepping through the pages keeps the zoom the user chose
        Viewer->SetZoom(AZoom);
        ShowZoom();
    }
    const qint64 shown = fCurrentId;
    // Sent for an unreadable page too, and before the error is reported, so listeners learn of the
    // page in either case.
    emit PageShown(shown);
    if (!APage.Error.isEmpty())
        QivError(QStringLiteral("Siden kunne ikke leses:\r\n\r\n") + APage.Error);
}

void TframeImageEnSingleImage::ParentWindowClosing(TCloseAction& Action)
{
    TL1DebugSection section(QStringLiteral("TframeImageEnSingleImage.ParentWindowClosing"));
    TQivObjectViewerFrame::ParentWindowClosing(Action);
}

double TframeImageEnSingleImage::Zoom() const
{
    return Viewer->Zoom();
}

// The image is null while a page is loading or when it could not be read; saving and printing test
// for that first.
const QImage& TframeImageEnSingleImage::Picture() const
{
    return Viewer->Image();
}

void TframeImageEnSingleImage::ZoomIn()
{
    Viewer->SetZoom(Viewer->Zoom() + 10);
    ApplyFilter();
    ShowZoom();
}

void TframeImageEnSingleImage::ZoomOut()
{
    // Steps are 10 points, not a factor, with 2 as the floor: from 15 the zoom goes to 5, and the
    // next step would give -5 and becomes 2.
    const double zoom = Viewer->Zoom() - 10;
    Viewer->SetZoom(zoom > 2 ? zoom : 2);
    ApplyFilter();
    ShowZoom();
}

void TframeImageEnSingleImage::FitToWindow()
{
    Viewer->Fit();
    ApplyFilter();
    ShowZoom();
}

void TframeImageEnSingleImage::ShowZoom()
{
    const double zoom = Viewer->Zoom();
    // Whole values are shown without decimals and others with one, in the user's number format:
    // 100 stays "100", while 62.5 gets its decimal.
    cboZoomLevel->setEditText(QLocale().toString(zoom, 'f', zoom == qRound(zoom) ? 0 : 1));
}

void TframeImageEnSingleImage::SetZoomText(const QString& AText)
{
    // Only the leading digits count, so "200%" from the list and a plain "200" both give 200. Text
    // without them leaves the zoom as it is.
    const QString digits = L1LeadingDigits(AText.trimmed());
    if (digits.isEmpty())
        return;
    Viewer->SetZoom(digits.toDouble());
    ApplyFilter();
    ShowZoom();
}

void TframeImageEnSingleImage::SelectFilter(const QString& AName)
{
    // An unknown name comes back empty and changes nothing. A known one takes effect at once,
    // without the delay used for zooming.
    const QString name = QivResampleFilter(AName);
    if (name.isEmpty())
        return;
    cboFilter->setCurrentText(name);
    Viewer->SetSmoothing(QivFilterSmoothing(name));
}

void TframeImageEnSingleImage::ApplyFilter()
{
    // With the delay the view draws plainly while zooming and through the filter afterwards.
    if (acForsinkelse->isChecked()) {
        Viewer->SetSmoothing(TQivImageView::smNever);
        // start() on a running timer begins the 250 ms again, so a quick series of zoom steps is
        // drawn unfiltered and smoothed once, after the last step.
        fFilterDelay->start();
    } else {
        // Cancels a wait begun while the delay was still on.
        fFilterDelay->stop();
        Viewer->SetSmoothing(QivFilterSmoothing(cboFilter->currentText()));
    }
}

void TframeImageEnSingleImage::Step(bool ANext)
{
    // The beep tells the user that there was no page to go to in that direction.
    if (!(ANext ? GotoNextObject() : GotoPreviousObject()))
        QApplication::beep();
}

void TframeImageEnSingleImage::SaveTo(const QString& AFileName)
{
    const QString suffix = QFileInfo(AFileName).suffix().toLower();
    // For TIFF the stored bytes are handed to the writer instead of the decoded picture. Other
    // formats, or a page without stored bytes, are written from the picture on screen. The suffix
    // was lowercased, so "SIDE.TIF" counts as well.
    if ((suffix == QStringLiteral("tif") || suffix == QStringLiteral("tiff")) && !fStored.isEmpty()) {
        TToparkTiffSkriver writer(AFileName);
        writer.LeggTil(fStored);
        writer.Close();
        return;
    }
    QivWritePicture(Picture(), AFileName);
}

void TframeImageEnSingleImage::Save()
{
    if (Picture().isNull())
        return;
    const QString file = QivAskPictureFile(QStringLiteral("Lagre"), QivImageSaveFilter(QStringLiteral("tif")),
                                           QStringLiteral("tif"), QStringLiteral("uten tittel"));
    // An empty name means that no file was chosen.
    if (!file.isEmpty())
        SaveTo(file);
}

void TframeImageEnSingleImage::PrintTo(QPrinter* APrinter)
{
    const QImage& picture = Picture();
    // Tested before the painter is opened on the printer, so without a picture no print job is
    // begun.
    if (picture.isNull())
        return;
    // One page is printed as "Alle sider" prints each of them.
    QPainter painter(APrinter);
    ToparkDrawPageFitted(painter, APrinter->pageLayout(), APrinter->resolution(), picture);
}

void TframeImageEnSingleImage::Print()
{
    if (Picture().isNull())
        return;
    // The preview gets a callback rather than a finished page, so drawing happens against the
    // printer it passes in.
    QivPreviewPicturePrint([this](QPrinter* APrinter) { PrintTo(APrinter); });
}

// Serves two watched objects: the zoom box, for Enter only, and the viewer's viewport, for the
// mouse. Returning true consumes the event; what is not handled goes to the base class or on to
// the widget.
bool TframeImageEnSingleImage::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    if (AWatched == cboZoomLevel && AEvent->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(AEvent)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            SetZoomText(cboZoomLevel->currentText());
            return true;
        }
    }
    // The zoom box gets its filter before Viewer is created, so an event can arrive while there is
    // no viewer yet.
    if (!Viewer || AWatched != Viewer->viewport())
        return TQivObjectViewerFrame::eventFilter(AWatched, AEvent);
    switch (AEvent->type()) {
    case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(AEvent);
        if (acZoomTool->isChecked()) {
            // With the zoom tool any button starts a mark; which one it was matters only at the
            // release.
            fZoomPressed = true;
            fZoomStart = e->position().toPoint();
            return true;
        }
        // Only the left button drags; for the others false is returned and the viewer gets the
        // press.
        fDragging = e->button() == Qt::LeftButton;
        fDragStart = e->position().toPoint();
        fDragScroll = QPoint(Viewer->horizontalScrollBar()->value(), Viewer->verticalScrollBar()->value());
        return fDragging;
    }
    case QEvent::MouseMove:
        if (fZoomPressed) {
            // the rectangle being marked
            const QPoint at = static_cast<QMouseEvent*>(AEvent)->position().toPoint();
            // Normalized so that a mark drawn up or to the left is a proper rectangle too.
            Viewer->SetLensRect(QRect(fZoomStart, at).normalized());
            return true;
        }
        if (fDragging) {
            const QPoint moved = static_cast<QMouseEvent*>(AEvent)->position().toPoint() - fDragStart;
            // Measured from the press and not from the last move, so the picture follows the
            // pointer without drift. Pressed at x 200 with the bar at 50, a move to 170 gives -30
            // and sets the bar to 80.
            Viewer->horizontalScrollBar()->setValue(fDragScroll.x() - moved.x());
            Viewer->verticalScrollBar()->setValue(fDragScroll.y() - moved.y());
            return true;
        }
        break;
    case QEvent::MouseButtonRelease: {
        fDragging = false;
        if (!fZoomPressed)
            break;
        fZoomPressed = false;
        // An empty rectangle takes the marking off the view.
        Viewer->SetLensRect(QRect());
        auto* e = static_cast<QMouseEvent*>(AEvent);
        const QPoint end = e->position().toPoint();
        // Both sides must exceed 4 pixels, so a small shake of the hand, or a mark of 100 x 3,
        // still counts as a click.
        if (std::abs(end.x() - fZoomStart.x()) > 4 && std::abs(end.y() - fZoomStart.y()) > 4) {
            // a dragged rectangle fills the view
            Viewer->ZoomToRect(QRect(Viewer->ScreenToBitmap(fZoomStart), Viewer->ScreenToBitmap(end)).normalized());
        } else {
            // a click zooms in on the point (out with the right button)
            const QPoint at = Viewer->ScreenToBitmap(fZoomStart);
            // The clicked point was mapped to the picture before this change, because the mapping
            // depends on the current zoom. The floor is 2 here as well: a right click at 20 would
            // give -5 and ends at 2.
            const double zoom = Viewer->Zoom() + (e->button() == Qt::RightButton ? -25 : 25);
            Viewer->SetZoom(zoom > 2 ? zoom : 2);
            Viewer->CenterOn(at);
        }
        ApplyFilter();
        ShowZoom();
        return true;
    }
    default:
        break;
    }
    return TQivObjectViewerFrame::eventFilter(AWatched, AEvent);
}
