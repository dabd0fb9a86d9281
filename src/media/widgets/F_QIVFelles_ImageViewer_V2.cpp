/*
 * Shows stored pictures in one shared window with zoom, a navigator, a lens, saving and printing.
 * ShowMediafile finds the file and starts a background task, which may post previews and ends in
 * ShowPicture; fGeneration numbers the requests, so that results of an older one are dropped. A
 * picture above sWholePictureLimit is held at about screen size and keeps its fReader, from which
 * ReadDetail fetches sharper parts once the view rests. For other pictures fReader stays null.
 * While fLoading is set, saving, printing, the lens and detail reads are held back.
 */
#include "media/widgets/F_QIVFelles_ImageViewer_V2.h"

#include "basis/widgets/L1misc.h"
#include "basis/widgets/F_QIV_HTMLPrint.h"
#include "basis/QIV_Blobs.h"
#include "basis/QIV_UserText.h"
#include "basis/QIV_Graphics.h"
#include "forms/widgets/D_L1ExpressGridExport.h"
#include "forms/QIV_MediafilePicture.h"
#include "media/D_QivFelles_ImageLoader.h"
#include "media/QIV_ImageViewerSteps.h"
#include "media/QIV_OraclePackage_MediaServerLes.h"
#include "media/widgets/QIV_PictureCommands.h"
#include "platform/oracle/OracleLob.h"
#include "platform/oracle/OracleSession.h"

#include <QAction>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageWriter>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPrinter>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>
#include <atomic>
#include <cmath>

namespace {
// The one open viewer, or null. The window deletes itself on close, and a QPointer does not dangle
// after that.
QPointer<TfrmImageViewerV2> gViewer;
// The forms open a media file's picture through the interaction service; this window shows it.
const bool gPictureOpenerRegistered = QivRegisterForm<TQivShowMediafilePictureRequest>([](TQivShowMediafilePictureRequest& ARequest) {
    QivImageViewerV2_ShowMediafile(ARequest.Services, ARequest.MediafileId);
    return true;
});
} // namespace

// --- The navigator -----------------------------------------------------------------------------

TQivNavigatorView::TQivNavigatorView(TQivImageView* AView, QWidget* AParent) : QWidget(AParent), fView(AView)
{
    // The red frame follows each zoom or scroll of the main view, so the navigator repaints on its
    // signal.
    connect(fView, &TQivImageView::ViewChanged, this, qOverload<>(&QWidget::update));
}

// Returns a picture that fits in 400 x 400. One that already fits is returned as it is, not
// enlarged. It uses no widget, which lets the decoding task call it off the GUI thread.
QImage TQivNavigatorView::Thumbnail(const QImage& APicture)
{
    if (APicture.isNull())
        return QImage();
    if (APicture.width() <= 400 && APicture.height() <= 400)
        return APicture;
    // A large picture is first thinned out quickly, then smoothed: the same look at a fraction of the work.
    const QSize target = APicture.size().scaled(QSize(400, 400), Qt::KeepAspectRatio);
    // For example, 8000 x 6000 has the target 400 x 300. As 8000 is more than 1600, it is first
    // thinned to 1600 x 1200 and then smoothed down to 400 x 300. A picture 1600 wide or less goes
    // straight to the smooth step.
    QImage step = APicture;
    if (APicture.width() > 4 * target.width())
        step = APicture.scaled(target * 4, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    return step.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// With a null AThumbnail the copy is made from the image the view holds now, so the view must be
// given its new picture before this is called.
void TQivNavigatorView::PictureChanged(const QImage& AThumbnail)
{
    // A small copy once per picture; painting scales only that.
    fThumbnail = AThumbnail.isNull() ? Thumbnail(fView->Image()) : AThumbnail;
    update();
}

// The picture's place in this widget, centred and in proportion: 4000 x 3000 in a widget of 185 x
// 200 becomes 185 x 138.75, starting 30.625 from the top. Painting and mouse handling both use it,
// so they agree on the scale. It is empty when there is no picture.
QRectF TQivNavigatorView::PictureArea() const
{
    const QSizeF picture = fView->PictureSize();
    if (picture.isEmpty())
        return QRectF();
    const QSizeF shown = picture.scaled(QSizeF(size()), Qt::KeepAspectRatio);
    return QRectF(QPointF((width() - shown.width()) / 2, (height() - shown.height()) / 2), shown);
}

void TQivNavigatorView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRectF area = PictureArea();
    if (area.isEmpty() || fThumbnail.isNull())
        return;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(area, fThumbnail);
    // Widget pixels per picture pixel, such as 185 / 4000 = 0.04625. It is taken from the full
    // picture size and not from the thumbnail, because VisibleBitmapRect counts in picture pixels.
    const double f = area.width() / fView->PictureSize().width();
    const QRectF visible = fView->VisibleBitmapRect();
    painter.setPen(QPen(Qt::red, 1));
    // A one-pixel pen draws a rectangle one pixel wider and higher than its size, so the
    // adjustment keeps the right and bottom edges inside the area.
    painter.drawRect(QRectF(area.topLeft() + visible.topLeft() * f, visible.size() * f).adjusted(0, 0, -1, -1));
}

void TQivNavigatorView::mousePressEvent(QMouseEvent* AEvent)
{
    const QRectF area = PictureArea();
    if (area.isEmpty())
        return;
    // The inverse of the factor used in painting: with a 4000-pixel picture shown 185 wide, a
    // press 92.5 from the left edge of the area centres the view on x = 2000.
    const double f = fView->PictureSize().width() / area.width();
    fView->CenterOn((AEvent->position() - area.topLeft()) * f);
}

// Dragging repeats the press at each new position. The test uses buttons(), the buttons held down,
// since button() is Qt::NoButton for a move event.
void TQivNavigatorView::mouseMoveEvent(QMouseEvent* AEvent)
{
    if (AEvent->buttons() & Qt::LeftButton)
        mousePressEvent(AEvent);
}

// --- The window --------------------------------------------------------------------------------

static QWidget* CaptionPanel(const QString& AName, const QString& ACaption, QWidget* AParent)
{
    auto* label = new QLabel(ACaption, AParent);
    label->setObjectName(AName);
    label->setFixedHeight(25);
    label->setAlignment(Qt::AlignCenter);
    label->setFrameShape(QFrame::Panel);
    label->setFrameShadow(QFrame::Raised);
    return label;
}

TfrmImageViewerV2::TfrmImageViewerV2(QWidget* AParent) : QWidget(AParent)
{
    setObjectName(QStringLiteral("frmImageViewerV2"));
    setWindowTitle(QStringLiteral("Bildefremviser"));
    // Closing deletes the window, so the next VisDeg builds a new one; the destructor then stops
    // the running reads.
    setAttribute(Qt::WA_DeleteOnClose);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* toolBar = new QToolBar(this);
    toolBar->setObjectName(QStringLiteral("ToolBar1"));
    toolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    outer->addWidget(toolBar);

    const QStyle* style = this->style();
    acPrevPhoto = QivNewFormAction(this, QStringLiteral("acPrevPhoto"), QStringLiteral("Forrige"), QKeySequence(Qt::Key_PageUp));
    acPrevPhoto->setIcon(style->standardIcon(QStyle::SP_ArrowBack));
    acNextPhoto = QivNewFormAction(this, QStringLiteral("acNextPhoto"), QStringLiteral("Neste"), QKeySequence(Qt::Key_PageDown));
    acNextPhoto->setIcon(style->standardIcon(QStyle::SP_ArrowForward));
    acZoomIn = QivNewFormAction(this, QStringLiteral("acZoomIn"), QStringLiteral("Zoom inn"), QKeySequence::ZoomIn);
    acZoomIn->setIcon(style->standardIcon(QStyle::SP_ArrowUp));
    acZoomIn->setToolTip(QStringLiteral("Zoom inn"));
    acZoomOut = QivNewFormAction(this, QStringLiteral("acZoomOut"), QStringLiteral("Zoom ut"), QKeySequence::ZoomOut);
    acZoomOut->setIcon(style->standardIcon(QStyle::SP_ArrowDown));
    acZoomOut->setToolTip(QStringLiteral("Zoom ut"));
    acSaveCopy = QivNewFormAction(this, QStringLiteral("acSaveCopy"), QStringLiteral("Lagre kopi"), QKeySequence::Save);
    acSaveCopy->setIcon(style->standardIcon(QStyle::SP_DialogSaveButton));
    acFullSize = QivNewFormAction(this, QStringLiteral("acFullSize"), QStringLiteral("Full størrelse"));
    acFitToWindow = QivNewFormAction(this, QStringLiteral("acFitToWindow"), QStringLiteral("Tilpass størrelse"));
    acPrint = QivNewFormAction(this, QStringLiteral("acPrint"), QStringLiteral("Utskrift"), QKeySequence::Print);
    acPrint->setIcon(style->standardIcon(QStyle::SP_FileIcon));
    acPrint->setToolTip(QStringLiteral("Skriver bildet ut på skriver."));

    toolBar->addAction(acZoomIn);
    toolBar->addAction(acZoomOut);
    txtZoomLevel = new QLineEdit(toolBar);
    txtZoomLevel->setObjectName(QStringLiteral("txtZoomLevel"));
    txtZoomLevel->setReadOnly(true);
    txtZoomLevel->setFixedWidth(40);
    txtZoomLevel->setFocusPolicy(Qt::NoFocus);
    txtZoomLevel->setBackgroundRole(QPalette::Button);
    toolBar->addWidget(txtZoomLevel);
    toolBar->addSeparator();
    toolBar->addAction(acSaveCopy);
    toolBar->addSeparator();
    toolBar->addAction(acFullSize);
    toolBar->addAction(acFitToWindow);
    toolBar->addSeparator();
    toolBar->addAction(acPrint);
    // The separators and the action returned by addWidget are collected together with the two page
    // actions, so that UpdatePageControls can hide the whole group. A widget in a tool bar is
    // shown and hidden through its action.
    fPageControls << toolBar->addSeparator();
    toolBar->addAction(acPrevPhoto);
    toolBar->addAction(acNextPhoto);
    fPageControls << acPrevPhoto << acNextPhoto << toolBar->addSeparator();
    txtPageCount = new QLineEdit(toolBar);
    txtPageCount->setObjectName(QStringLiteral("txtPageCount"));
    txtPageCount->setReadOnly(true);
    txtPageCount->setFixedWidth(60);
    txtPageCount->setFocusPolicy(Qt::NoFocus);
    fPageControls << toolBar->addWidget(txtPageCount);

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("Splitter1"));
    outer->addWidget(splitter, 1);
    ImageEnView1 = new TQivImageView(splitter);
    ImageEnView1->setObjectName(QStringLiteral("ImageEnView1"));
    auto* panel1 = new QWidget(splitter);
    panel1->setObjectName(QStringLiteral("Panel1"));
    auto* side = new QVBoxLayout(panel1);
    side->setContentsMargins(0, 0, 0, 0);
    pnlNavigator = new QWidget(panel1);
    pnlNavigator->setObjectName(QStringLiteral("pnlNavigator"));
    auto* nav = new QVBoxLayout(pnlNavigator);
    nav->setContentsMargins(0, 0, 0, 0);
    nav->addWidget(CaptionPanel(QStringLiteral("pnlNavigatorCaption"), QStringLiteral("Navigator"), pnlNavigator));
    // The navigator connects to the view in its constructor, so ImageEnView1 must exist by now.
    navigatorView = new TQivNavigatorView(ImageEnView1, pnlNavigator);
    navigatorView->setObjectName(QStringLiteral("navigatorView"));
    nav->addWidget(navigatorView, 1);
    side->addWidget(pnlNavigator);
    side->addWidget(CaptionPanel(QStringLiteral("pnlZoomCaption"), QStringLiteral("Zoom"), panel1));
    zoomView = new QLabel(panel1);
    zoomView->setObjectName(QStringLiteral("zoomView"));
    zoomView->setAlignment(Qt::AlignCenter);
    // A label's minimum size otherwise follows its pixmap, and the lens picture, scaled to the
    // label, would keep the panel from being made smaller again.
    zoomView->setMinimumSize(1, 1);
    side->addWidget(zoomView, 1);
    splitter->setStretchFactor(0, 1);
    // The starting width of 1116, the same as in VisDeg, is split into 931 and 185. The stretch
    // factor gives extra width to the picture and leaves the side panel as it is.
    splitter->setSizes({1116 - 185, 185});

    fStatusBar = new QStatusBar(this);
    fStatusBar->setObjectName(QStringLiteral("StatusBar1"));
    fStatusBar->setSizeGripEnabled(false);
    outer->addWidget(fStatusBar);

    connect(acZoomIn, &QAction::triggered, this, [this] {
        ImageEnView1->SetZoom(QivZoomInStep(ImageEnView1->Zoom()));
        UpdateZoomText();
    });
    connect(acZoomOut, &QAction::triggered, this, [this] {
        ImageEnView1->SetZoom(QivZoomOutStep(ImageEnView1->Zoom()));
        UpdateZoomText();
    });
    connect(acFullSize, &QAction::triggered, this, [this] {
        ImageEnView1->SetZoom(100);
        UpdateZoomText();
    });
    connect(acFitToWindow, &QAction::triggered, this, [this] {
        ImageEnView1->Fit();
        UpdateZoomText();
    });
    connect(acPrevPhoto, &QAction::triggered, this, [this] { Step(-1); });
    connect(acNextPhoto, &QAction::triggered, this, [this] { Step(+1); });
    connect(acSaveCopy, &QAction::triggered, this, [this] { SaveCopy(); });
    connect(acPrint, &QAction::triggered, this, [this] { Print(); });
    connect(ImageEnView1, &TQivImageView::MouseMovedTo, this, &TfrmImageViewerV2::MoveLens);
    // A zoom or scroll that wants sharper pixels than the view holds reads them once the view
    // has come to rest.
    fDetailTimer = new QTimer(this);
    fDetailTimer->setSingleShot(true);
    fDetailTimer->setInterval(60);
    connect(fDetailTimer, &QTimer::timeout, this, &TfrmImageViewerV2::ReadDetail);
    // Starting a running timer begins its 60 ms anew, so a series of quick changes leads to one
    // ReadDetail, 60 ms after the last of them.
    connect(ImageEnView1, &TQivImageView::ViewChanged, fDetailTimer, qOverload<>(&QTimer::start));
    UpdateZoomText();
    UpdatePageControls();
    // Set last, so a constructor that throws before this point leaves no viewer registered.
    gViewer = this;
}

TfrmImageViewerV2::~TfrmImageViewerV2()
{
    // A picture still being decoded is not wanted any more.
    if (fDecode.IsValid())
        fDecode.Cancel();
    if (fDetailRead.IsValid())
        fDetailRead.Cancel();
    // Cleared here already, so Instance() and ErAktiv() stop reporting the window while its
    // destruction is still going on. The test leaves another viewer's registration alone.
    if (gViewer == this)
        gViewer = nullptr;
}

TfrmImageViewerV2* TfrmImageViewerV2::Instance()
{
    return gViewer;
}

bool TfrmImageViewerV2::ErAktiv()
{
    return gViewer != nullptr;
}

// Reuses the open window or creates one. A failure during creation is thrown again with a text for
// the user, followed by the cause. Without ABringToFront a window that is already open keeps its
// place.
TfrmImageViewerV2* TfrmImageViewerV2::VisDeg(bool ABringToFront)
{
    if (!gViewer) {
        try {
            // The new object is not kept here: its constructor stores it in gViewer, which the
            // rest of the method relies on.
            QivShowAsMdiChild(new TfrmImageViewerV2, QSize(1116, 568));
        } catch (const std::exception& e) {
            throw Exception(QivImageViewerCreateFailedText + QStringLiteral("\n\n") + QivUserText(e, ecWithClass));
        }
    }
    if (ABringToFront)
        L1ShowForm(gViewer);
    return gViewer;
}

void TfrmImageViewerV2::ShowMediafile(const QivRef<IQivDBServices>& AServices, qint64 AMediafileId)
{
    QIV_ASSERT(AServices != nullptr);
    fDBServices = AServices;
    std::shared_ptr<TLOBLocator> file;
    std::shared_ptr<TQivPictureBytes> stored;
    {
        IQivWait wait = QivWaitManager()->Wait();
        file = QivStoredFile(AServices, QivMediafilBilde(AMediafileId));
        // The file is read on the caller's session, so that a file not committed yet is seen: in
        // the task below when the session may be used from another thread, else here and now.
        if (file && !(file->Session() && file->Session()->ThreadSafe())) {
            stored = QivStoredFileBytes(file);
            file.reset();
        }
    }
    fCurrentMediafileID = AMediafileId;
    // Step and the list variants end up in this method too, so the page buttons and the page text
    // are refreshed here for them all.
    UpdatePageControls();
    // The picture before is not wanted any more; this one is decoded off the GUI thread.
    if (fDecode.IsValid())
        fDecode.Cancel();
    if (fDetailRead.IsValid())
        fDetailRead.Cancel();
    // The old reader must go before the new picture arrives, or ReadDetail and WholePicture would
    // read from the previous file. A detail read still running holds its own reference.
    fReader.reset();
    ImageEnView1->SetLensRect(QRect());
    if (!file && !stored) {
        // No task is started here, but the number is raised all the same, so that late previews or
        // the end of the previous task do not replace the fallback picture.
        ++fGeneration;
        SetLoading(false);
        ShowPicture(QivUnknownPicture(), true, QStringLiteral("Mediefilen har ikke noe lagret bilde."));
        return;
    }
    fStatusBar->showMessage(QStringLiteral("Leser bildet ..."));
    SetLoading(true);
    // Only the last picture asked for is shown, also when an earlier one ends after it.
    const quint64 generation = ++fGeneration;
    struct TDecoded {
        std::shared_ptr<TQivPictureReader> Reader;
        QImage Picture;
        QImage Thumbnail;
        QSize Size;
        bool Whole = true;
    };
    auto decoded = std::make_shared<TDecoded>();
    // A viewport that is very small still gives a usable target size: 30 x 900 becomes 64 x 900.
    const QSize screen = ImageEnView1->viewport()->size().expandedTo(QSize(64, 64));
    const qint64 wholeLimit = sWholePictureLimit;
    // The task writes its results into decoded and touches the window just through Post and
    // OnFinished. What it needs from the widgets, such as the screen size, is read beforehand and
    // captured by value.
    fDecode = TQivTask::Start(
        this,
        [this, decoded, file, stored, screen, generation, wholeLimit](TQivTaskContext& AContext) {
            // The stored file is copied into a temporary file in large pieces and decoded where
            // it lies there, from its first piece on: its bytes are never held whole beside the
            // picture.
            std::shared_ptr<TQivPictureBytes> bytes = stored ? stored : QivStoredFileBytes(file);
            // A stop ends the copy too, and every read that waits for it.
            const auto stopCopy = AContext.OnCancel([bytes] { bytes->Stop(); });
            try {
                // An empty file ends as a failed task, so OnFinished shows the fallback picture
                // with this text.
                if (bytes->Size() <= 0)
                    throw Exception(QStringLiteral("Mediefilen har ikke noe lagret bilde."));
                AContext.ThrowIfCanceled();
                auto reader = std::make_shared<TQivPictureReader>(bytes);
                const QSize size = reader->Size();
                decoded->Size = size;
                // The product is formed in 64 bits: 50000 x 50000 is 2,500,000,000, which does not
                // fit in an int.
                decoded->Whole = qint64(size.width()) * size.height() <= wholeLimit;
                const bool tiff = QivIsTiff(bytes->Head(4));
                // A first view at the size of the screen: a JPEG decodes small at once, a TIFF shows
                // its rows as they come.
                if (decoded->Whole && !tiff && (size.width() > screen.width() || size.height() > screen.height())) {
                    const QImage preview = reader->Fitted(screen);
                    AContext.Post([this, preview, generation] { ShowPreview(preview, generation, -1); });
                    AContext.ThrowIfCanceled();
                }
                QElapsedTimer sincePosted;
                sincePosted.start();
                // The rows done so far over a grey ground, shown now and then while the rest comes.
                const auto post = [&](const QImage& APicture, int ARowsDone, int APercent) {
                    // Views come at least 250 ms apart. The finished picture is left out, as
                    // OnFinished shows it.
                    if (sincePosted.elapsed() < 250 || ARowsDone >= APicture.height() || ARowsDone <= 0)
                        return;
                    sincePosted.restart();
                    // The posted image is a new one, because the decoder goes on writing to its
                    // own buffer. The inner QImage merely wraps the first ARowsDone rows of that
                    // buffer without copying them, so unfinished rows stay grey. The painter is
                    // ended before the image is handed over.
                    QImage shown(APicture.size(), QImage::Format_RGB32);
                    shown.fill(Qt::lightGray);
                    QPainter painter(&shown);
                    painter.drawImage(0, 0, QImage(APicture.constBits(), APicture.width(), ARowsDone, APicture.bytesPerLine(),
                                                   APicture.format()));
                    painter.end();
                    AContext.Post([this, shown, generation, APercent] { ShowPreview(shown, generation, APercent); });
                };
                if (!decoded->Whole) {
                    // Too large to hold whole: the screen's worth of it, box-filtered from its strips as
                    // they come; a zoom reads the part it needs.
                    decoded->Picture = reader->Fitted(screen, [&](const QImage& APicture, int ARowsDone) {
                        // Throwing from the row callback is what stops a long read midway after a
                        // cancel.
                        AContext.ThrowIfCanceled();
                        post(APicture, ARowsDone, int(100LL * ARowsDone / APicture.height()));
                    });
                    // The reader is kept for pictures too large to hold whole, and for no others.
                    // A non-null fReader therefore tells the rest of the window that the view does
                    // not hold all the pixels.
                    decoded->Reader = reader;
                } else if (tiff) {
                    QImage screenView;
                    int rowsShown = 0;
                    const auto band = [&](const QImage& APicture, int ARowsDone) {
                        AContext.ThrowIfCanceled();
                        // The screen-sized view is made at the first band, when the picture's size
                        // is known. The lower bound matters for extreme shapes: 20000 x 5 fitted
                        // into 900 x 500 gets height 0 in whole numbers, which is raised to 1.
                        if (screenView.isNull()) {
                            screenView = QImage(APicture.size().scaled(screen, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)),
                                                QImage::Format_RGB32);
                            screenView.fill(Qt::lightGray);
                        }
                        // With a view of 500 rows and a picture of 4000, f is 0.125: picture rows
                        // 800 to 999 go into view rows 100 to 124.
                        const double f = double(screenView.height()) / APicture.height();
                        const int top = int(rowsShown * f);
                        // The last band is stretched to the bottom edge, so that rounding down
                        // does not leave a grey line there.
                        const int bottom = ARowsDone == APicture.height() ? screenView.height() : int(ARowsDone * f);
                        // A band too thin to fill a view row is not drawn, and rowsShown stays put
                        // so that its rows join the next band. With f = 0.125 and 800 rows shown,
                        // 804 rows still give row 100 and nothing happens; at 808 the rows 800 to
                        // 807 are drawn together.
                        if (bottom > top) {
                            // Only the new rows are scaled, read where they lie (no copy of the band).
                            const QImage rows = QImage(APicture.constScanLine(rowsShown), APicture.width(), ARowsDone - rowsShown,
                                                       APicture.bytesPerLine(), APicture.format())
                                                    .scaled(screenView.width(), bottom - top, Qt::IgnoreAspectRatio,
                                                            Qt::SmoothTransformation);
                            QPainter painter(&screenView);
                            painter.drawImage(0, top, rows);
                            rowsShown = ARowsDone;
                        }
                        post(screenView, bottom < screenView.height() ? bottom : screenView.height(),
                             int(100LL * ARowsDone / APicture.height()));
                    };
                    decoded->Picture = QivDecodePicture(bytes, 0, band);
                } else {
                    // The target size equals the source size, so the picture is read unscaled.
                    decoded->Picture = reader->Read(QRect(QPoint(0, 0), size), size);
                }
                // In the form the screen is painted from, turned in place: a paint never converts
                // the whole picture again.
                const QImage::Format paintable =
                    decoded->Picture.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
                // Limited to 32-bit pictures, whose pixels can be changed in the same buffer.
                // Another depth would need a second whole picture in memory, so it is left as it
                // is.
                if (decoded->Picture.format() != paintable && decoded->Picture.depth() == 32)
                    decoded->Picture.convertTo(paintable);
                AContext.ThrowIfCanceled();
                // Made in the task, so the GUI thread does not have to scale the whole picture for
                // the navigator.
                decoded->Thumbnail = TQivNavigatorView::Thumbnail(decoded->Picture);
            } catch (...) {
                // A decoder that failed because the file could not be read says why.
                if (!AContext.Canceled())
                    bytes->CheckWhole();
                throw;
            }
        },
        {.OnProgress = nullptr,
         .OnFinished =
             [this, decoded, generation](const TQivTaskOutcome& AOutcome) {
                 if (generation != fGeneration)
                     return;
                 // Loading ends before the picture is shown, because ReadDetail and UpdateLensView
                 // return at once while it is on. A cancelled task shows nothing, as neither
                 // branch below applies.
                 SetLoading(false);
                 if (AOutcome.State == TQivTaskOutcome::tsDone) {
                     fReader = decoded->Reader;
                     ShowPicture(decoded->Picture, false, QString(), decoded->Thumbnail, decoded->Size);
                 } else if (AOutcome.State == TQivTaskOutcome::tsFailed) {
                     // Marked as a fallback, so that SaveStoredFileTo refuses to save the file
                     // under a picture that is not its own.
                     ShowPicture(QivUnknownPicture(), true, QStringLiteral("Bildet kan ikke vises: ") + AOutcome.Error);
                 }
                 // The window holds its own copy; the task's goes with it.
                 decoded->Picture = QImage();
                 decoded->Thumbnail = QImage();
                 decoded->Reader.reset();
             }},
        {.Kind = tkCompute, .Caption = QStringLiteral("Leser bildet")});
}

// Fetches the part of a large picture that the view wants sharper than it has. It runs when
// fDetailTimer fires and does nothing for a picture held whole, while loading, or when the view
// wants no detail.
void TfrmImageViewerV2::ReadDetail()
{
    QRect rect;
    QSize size;
    if (!fReader || fLoading || !ImageEnView1->WantedDetail(&rect, &size))
        return;
    if (fDetailRead.IsValid() && fDetailRead.Running()) {
        // A running read for the same part and size is left to finish; restarting it would delay
        // the result. One for another part is cancelled first.
        if (rect == fDetailWanted.first && size == fDetailWanted.second)
            return;
        fDetailRead.Cancel();
    }
    fDetailWanted = qMakePair(rect, size);
    // Only the last part asked for is shown; a part of a picture no longer shown is not.
    const quint64 generation = fGeneration;
    // The task shares ownership of the reader, so ShowMediafile can reset fReader while a read is
    // still going on.
    auto reader = fReader;
    auto detail = std::make_shared<QImage>();
    fDetailRead = TQivTask::Start(
        this,
        [reader, detail, rect, size](TQivTaskContext& AContext) {
            *detail = reader->Read(rect, size, [&AContext](const QImage&, int) { AContext.ThrowIfCanceled(); });
            if (detail->format() != QImage::Format_RGB32 && !detail->hasAlphaChannel())
                detail->convertTo(QImage::Format_RGB32);
        },
        {.OnProgress = nullptr,
         .OnFinished =
             [this, detail, rect, generation](const TQivTaskOutcome& AOutcome) {
                 // A read replaced by a newer one ends as cancelled and is dropped by its state.
                 // The generation catches reads that belong to an earlier picture; detail reads do
                 // not raise it, as the picture stays the same.
                 if (generation != fGeneration ||
                     (AOutcome.State != TQivTaskOutcome::tsDone && AOutcome.State != TQivTaskOutcome::tsFailed))
                     return;
                 if (AOutcome.State == TQivTaskOutcome::tsFailed) {
                     fStatusBar->showMessage(QStringLiteral("Bildet kan ikke vises: ") + AOutcome.Error);
                     return;
                 }
                 ImageEnView1->SetDetail(*detail, rect);
                 // The lens copies from the view, so it is redrawn after the sharper pixels are in
                 // place.
                 UpdateLensView();
                 // The view may have moved on meanwhile.
                 fDetailTimer->start();
             }},
        {.Kind = tkCompute, .Caption = QStringLiteral("Leser bildet")});
}

// For saving and printing. With a reader the picture is read again from the file, fitted to
// AAtMost, while the caller waits. Without one the held picture is returned and AAtMost has no
// effect, so a caller must accept a larger picture.
QImage TfrmImageViewerV2::WholePicture(const QSize& AAtMost)
{
    if (!fReader)
        return Picture();
    IQivWait wait = QivWaitManager()->Wait();
    return fReader->Fitted(AAtMost);
}

void TfrmImageViewerV2::SetLoading(bool AOn)
{
    fLoading = AOn;
    // A first view is no copy to save or print.
    acSaveCopy->setEnabled(!AOn);
    acPrint->setEnabled(!AOn);
}

void TfrmImageViewerV2::ShowPreview(const QImage& APreview, quint64 AGeneration, int APercent)
{
    // Two kinds of late preview are dropped: those of an earlier request, and those of this
    // request that arrive after the finished picture, when fLoading is already off.
    if (AGeneration != fGeneration || !fLoading)
        return;
    ImageEnView1->SetImage(APreview);
    ImageEnView1->Fit();
    navigatorView->PictureChanged(APreview);
    fStatusBar->showMessage(APercent < 0 ? QStringLiteral("Leser bildet ...")
                                         : QStringLiteral("Leser bildet ... %1 %").arg(APercent));
}

void TfrmImageViewerV2::ShowPicture(const QImage& APicture, bool AFallback, const QString& AStatus,
                                    const QImage& AThumbnail, const QSize& ASize)
{
    fShowsFallback = AFallback;
    // ASize is the picture's real size when APicture is a reduced copy. For a file of 20000 x
    // 15000 held as 900 x 675 the view is told 20000 x 15000, so zoom and coordinates count in
    // real picture pixels. Without it APicture counts as full size.
    const QSize size = ASize.isValid() ? ASize : APicture.size();
    ImageEnView1->SetPicture(APicture, size);
    navigatorView->PictureChanged(AThumbnail);
    // A picture larger than the window comes fitted; a smaller one at full size.
    const QSize area = ImageEnView1->viewport()->size();
    // One side too large is enough: in a viewport of 900 x 500, 800 x 600 is fitted and 800 x 400
    // is shown at 100.
    if (size.width() > area.width() || size.height() > area.height())
        ImageEnView1->Fit();
    else
        ImageEnView1->SetZoom(100);
    UpdateZoomText();
    // The lens content belongs to the picture before; it stays empty until the mouse moves over
    // the view or a detail read arrives.
    fLensPicture = QImage();
    zoomView->clear();
    if (AStatus.isEmpty())
        fStatusBar->clearMessage();
    else
        fStatusBar->showMessage(AStatus);
}

QString TfrmImageViewerV2::StatusText() const
{
    return fStatusBar->currentMessage();
}

void TfrmImageViewerV2::ShowMediafiles(const QivRef<IQivDBServices>& AServices, const QVector<qint64>& AMediafileIds)
{
    QIV_ASSERT(AServices != nullptr);
    fDBServices = AServices;
    if (AMediafileIds.isEmpty())
        throw Exception(QivImageViewerNoPicturesText);
    // The list starts at its first picture; Step later moves within it.
    fPages.SetIds(AMediafileIds, 0);
    ShowMediafile(AServices, fPages.CurrentId());
}

void TfrmImageViewerV2::ShowMediafiles(const QivRef<IQivDBServices>& AServices, const QString& AMediafileIds)
{
    ShowMediafiles(AServices, QivParseMediafileIds(AMediafileIds));
}

// Going past either end is an internal error and not a wrap-around, since UpdatePageControls
// disables the buttons there. From index 0 a step of -1 gives -1 and is stopped before Goto is
// asked.
void TfrmImageViewerV2::Step(int ADelta)
{
    QIV_ASSERT(fDBServices != nullptr);
    // The range is checked before the index moves: a refused step leaves the window as it was.
    const int index = fPages.Current() + ADelta;
    if (index < 0)
        QivRaiseInternalError(QStringLiteral("Negativ fCurrentMediaFileIndex"));
    if (!fPages.Goto(index))
        QivRaiseInternalError(QStringLiteral("For stor fCurrentMediaFileIndex"));
    ShowMediafile(fDBServices, fPages.CurrentId());
}

// ViewChanged is not connected to this, so a command that changes the zoom has to call it itself.
void TfrmImageViewerV2::UpdateZoomText()
{
    txtZoomLevel->setText(QString::number(QivRoundHalfEven(ImageEnView1->Zoom())));
}

// Without a list the page group is hidden. With one, the buttons and their shortcuts are switched
// off at the first and the last picture, which keeps Step within its range.
void TfrmImageViewerV2::UpdatePageControls()
{
    const bool list = !fPages.IsEmpty();
    for (QAction* control : fPageControls)
        control->setVisible(list);
    if (list)
        txtPageCount->setText(fPages.PageText());
    acPrevPhoto->setEnabled(fPages.HasPrevious());
    acNextPhoto->setEnabled(fPages.HasNext());
}

void TfrmImageViewerV2::MoveLens(const QPoint& APoint)
{
    fZoomState.xpos = APoint.x();
    fZoomState.ypos = APoint.y();
    const QRect screen = QivZoomLensScreenRect(APoint, fZoomState.rectWidth, fZoomState.rectHeight);
    // The lens must be square, because UpdateLensView works out the picture side from the width
    // alone and uses it for both directions.
    QIV_ASSERT(screen.width() == screen.height());
    ImageEnView1->SetLensRect(screen);
    UpdateLensView();
}

// Runs on mouse movement and again when a detail read has come in. It takes the lens place from
// the view, so MoveLens must set it there first.
void TfrmImageViewerV2::UpdateLensView()
{
    const QRect screen = ImageEnView1->LensRect();
    // A first view is not the picture's pixels: the lens waits for the picture.
    if (ImageEnView1->Image().isNull() || screen.isEmpty() || fLoading)
        return;
    const int side = QivZoomLensPictureSide(screen.width(), ImageEnView1->Zoom());
    const QPoint corner = ImageEnView1->ScreenToBitmap(screen.topLeft());
    // Only the part inside the picture is copied, from the best pixels the view holds; the rest
    // of the lens stays background.
    fLensPicture = ImageEnView1->Grab(QRect(corner, QSize(side + 1, side + 1)), palette().color(QPalette::Button));
    // The fast transformation does not blend neighbouring pixels, so enlarged picture pixels keep
    // sharp edges in the lens.
    zoomView->setPixmap(QPixmap::fromImage(fLensPicture).scaled(zoomView->size(), Qt::KeepAspectRatio, Qt::FastTransformation));
}

void TfrmImageViewerV2::resizeEvent(QResizeEvent* AEvent)
{
    QWidget::resizeEvent(AEvent);
    // The navigator gets half the height less a margin, and the zoom view takes the rest: 568
    // gives (568 - 12) / 2 = 278. The lower bound keeps a window under 12 pixels high from giving
    // a negative height.
    pnlNavigator->setFixedHeight(std::max(0, (height() - 12) / 2));
}

// Returns the last part of the name after a backslash, slash or colon: "C:\bilder\a.jpg" gives
// "a.jpg". A name without any of them comes back whole, and without a media file the result is
// empty.
QString TfrmImageViewerV2::StoredFileName()
{
    QString name;
    if (fCurrentMediafileID != 0) {
        TMediaServerLes server;
        fDBServices->AssignConnectionTo(&server);
        name = server.GetMediafilFilnavn(fCurrentMediafileID, true).toString();
    }
    // The stored name may carry a folder of either kind.
    return name.section(QRegularExpression(QStringLiteral("[\\\\/:]")), -1);
}

// The suggested name has no extension: "kirke.1.jpg" gives "kirke.1". A name such as ".jpg" has no
// base name and is used whole, so the suggestion does not become empty.
QString TfrmImageViewerV2::SaveCopyTitle()
{
    QString title = StoredFileName();
    if (title.isEmpty())
        title = QivImageViewerNoTitleText;
    return QFileInfo(title).completeBaseName().isEmpty() ? title : QFileInfo(title).completeBaseName();
}

void TfrmImageViewerV2::SaveCopyTo(const QString& AFileName)
{
    // A copy in another format than the stored file's is made as good as the format allows; a
    // picture too large to hold whole is read whole for the copy, at its own size.
    QivWritePicture(WholePicture(PictureSize()), AFileName, 100);
}

// Copies the stored bytes unchanged. False means that nothing was written, because there is no
// media file, no stored content, or a fallback on the screen; SaveCopyAs then writes the shown
// picture instead.
bool TfrmImageViewerV2::SaveStoredFileTo(const QString& AFileName)
{
    if (fCurrentMediafileID == 0 || fShowsFallback)
        return false;
    IQivWait wait = QivWaitManager()->Wait();
    const std::shared_ptr<TLOBLocator> file = QivStoredFile(fDBServices, QivMediafilBilde(fCurrentMediafileID));
    if (!file || file->IsNull())
        return false;
    // The copy has to begin at the first byte, wherever the locator stands.
    file->Seek(0);
    file->SaveToFile(AFileName);
    return true;
}

void TfrmImageViewerV2::SaveCopyAs(const QString& AFileName)
{
    // The stored file's own bytes when the copy is to be of its format; the picture written anew
    // only when the user asks for another one.
    const QString stored = QFileInfo(StoredFileName()).suffix();
    // SaveStoredFileTo must stand last in the test, since it does the writing. With "a.tif"
    // stored, a copy to "b.tif" takes the stored bytes, while "b.png" goes on to SaveCopyTo.
    if (!stored.isEmpty() && QivSameImageFormat(QFileInfo(AFileName).suffix(), stored) && SaveStoredFileTo(AFileName))
        return;
    SaveCopyTo(AFileName);
}

void TfrmImageViewerV2::SaveCopy()
{
    if (fLoading)
        return;
    // The stored file's format comes first, and is what a name without extension gets.
    const QString stored = fShowsFallback ? QString() : QFileInfo(StoredFileName()).suffix().toLower();
    const QString file = QivAskPictureFile(QStringLiteral("Lagre kopi"), QivImageSaveFilter(stored),
                                           stored.isEmpty() ? QStringLiteral("jpg") : stored, SaveCopyTitle());
    if (!file.isEmpty())
        SaveCopyAs(file);
}

// Draws the picture as large as the page allows, in proportion, centred sideways and placed at the
// top. With no picture nothing is drawn.
void TfrmImageViewerV2::PrintTo(QPrinter* APrinter)
{
    if (Picture().isNull())
        return;
    QPainter painter(APrinter);
    const QRect page = painter.viewport();
    // A picture too large to hold whole is read at the size of the page (at most 4096 pixels a
    // side: finer than any printer shows a picture).
    const QSize box = page.width() > 4096 || page.height() > 4096 ? page.size().scaled(4096, 4096, Qt::KeepAspectRatio)
                                                                  : page.size();
    // For a page of 9600 x 6400 the box is 4096 x 2730. It limits just what is read through
    // fReader; a picture held whole comes at its own size and is scaled while drawing.
    const QImage picture = WholePicture(box);
    // On a page of 4800 x 6800 a picture of 1000 x 2000 becomes 3400 x 6800 and starts (4800 -
    // 3400) / 2 = 700 from the left.
    const QSize size = picture.size().scaled(page.size(), Qt::KeepAspectRatio);
    painter.drawImage(QRect(QPoint(page.x() + (page.width() - size.width()) / 2, page.y()), size), picture);
}

void TfrmImageViewerV2::Print()
{
    if (fLoading)
        return;
    // The drawing is handed over as a callback, so PrintTo works on whichever printer the preview
    // gives it.
    QivPreviewPicturePrint([this](QPrinter* APrinter) { PrintTo(APrinter); });
}

// Opens the viewer if needed and brings it to the front before the picture is asked for; the
// registered request handler comes in this way too.
void QivImageViewerV2_ShowMediafile(const QivRef<IQivDBServices>& AServices, qint64 AMediafileId)
{
    TfrmImageViewerV2::VisDeg(true)->ShowMediafile(AServices, AMediafileId);
}
