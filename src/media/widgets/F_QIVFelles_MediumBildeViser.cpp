/*
 * Shows one picture at its own size and scrolls when it is larger than the window. A load request
 * stops the one before it, and its answer arrives in a callback that stores the picture, hands it
 * to the label and places it. Placement is worked out from the visible area, so it runs again
 * whenever that area changes size. The window registers itself in a file-wide pointer, through
 * which the static methods find it.
 */
#include "media/widgets/F_QIVFelles_MediumBildeViser.h"

#include "basis/widgets/L1misc.h"
#include "basis/widgets/QIV_MenuMerge.h"
#include "media/D_QivFelles_ImageLoader.h"
#include "media/QIV_ImageViewerSteps.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPixmap>
#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {
// Becomes null by itself when the window is destroyed, so the next VisDeg makes a new one.
QPointer<TfrmMediumBildeViser> gWindow;
}

TfrmMediumBildeViser::TfrmMediumBildeViser(QWidget* AParent) : QWidget(AParent)
{
    setObjectName(QStringLiteral("frmMediumBildeViser"));
    setWindowTitle(QStringLiteral("Medium bilde"));
    // Closing frees the window, so a pointer got from VisDeg must not be used after that.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    ScrollBox1 = new QScrollArea(this);
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    // The canvas keeps the size PlaceImage gives it; with a resizable widget the scroll area would
    // set the size itself.
    ScrollBox1->setWidgetResizable(false);
    fCanvas = new QWidget;
    image = new QLabel(fCanvas);
    image->setObjectName(QStringLiteral("image"));
    image->setAlignment(Qt::AlignCenter);
    ScrollBox1->setWidget(fCanvas);
    layout->addWidget(ScrollBox1);
    // The viewport is watched rather than the window, because it also changes size when a scroll
    // bar appears or goes away.
    ScrollBox1->viewport()->installEventFilter(this);
    fBilder = new TQivPictureSource(this);

    MenuFoto = new QMenu(QStringLiteral("Foto"), this);
    QAction* back = QivNewFormAction(this, QStringLiteral("miTilbake"), QStringLiteral("Tilbake til registreringsskjemaet"),
                                     QKeySequence(Qt::Key_F5));
    MenuFoto->addAction(back);
    connect(back, &QAction::triggered, this, [] { L1ShowInformation(QivMediumBildeNotSupportedText); });
    QivSetMenuGroupIndex(MenuFoto, 1);
    QivSetMergedMenus(this, {MenuFoto});
    gWindow = this;
}

TfrmMediumBildeViser::~TfrmMediumBildeViser()
{
    if (gWindow == this)
        gWindow = nullptr;
}

TfrmMediumBildeViser* TfrmMediumBildeViser::Instance()
{
    return gWindow;
}

TfrmMediumBildeViser* TfrmMediumBildeViser::VisDeg()
{
    // The constructor sets gWindow, so the pointer is valid below on a first call as well.
    if (!gWindow)
        QivShowAsMdiChild(new TfrmMediumBildeViser, QSize(564, 415));
    L1ShowForm(gWindow);
    return gWindow;
}

TfrmMediumBildeViser* TfrmMediumBildeViser::VisMediaFilFoto(const QivRef<IQivDBServices>& AServices, qint64 AMediaFilID)
{
    TfrmMediumBildeViser* window = VisDeg();
    window->LoadMediaFil(AServices, AMediaFilID);
    return window;
}

QImage TfrmMediumBildeViser::UnknownImage()
{
    return QivUnknownPicture();
}

void TfrmMediumBildeViser::LoadMediaFil(const QivRef<IQivDBServices>& AServices, qint64 AMediaFilID)
{
    QIV_ASSERT(AMediaFilID > 0);
    // The picture asked for before is not wanted any more.
    fBilder->Stop();
    QivUsePictureLogonOf(fBilder, AServices);
    // Set before the request, so an answer delivered at once would still leave the flag false. The
    // earlier picture stays in view until the answer comes.
    fLoading = true;
    fBilder->Request(QivMediafilBilde(AMediaFilID), this, [this](const TQivPictureResult& r) {
        fLoading = false;
        // A media file without a stored picture shows the fallback too, never the picture before it.
        if (!r.Image.isNull())
            ShowPicture(r.Image, false);
        else
            ShowPicture(UnknownImage(), true);
    });
}

void TfrmMediumBildeViser::ShowPicture(const QImage& APicture, bool AFallback)
{
    fPicture = APicture;
    fShowsFallback = AFallback;
    image->setPixmap(QPixmap::fromImage(APicture));
    PlaceImage();
}

// Centres the picture along each axis where it fits and puts it at 0 where it does not. With a box
// of 600x400 and a picture of 400x500, left is (600-400)/2 = 100, top is 0 and the canvas becomes
// 600x500, so only the height scrolls.
void TfrmMediumBildeViser::PlaceImage()
{
    const QSize box = ScrollBox1->viewport()->size();
    const QSize picture = fPicture.size();
    const int left = picture.width() > box.width() ? 0 : (box.width() - picture.width()) / 2;
    const int top = picture.height() > box.height() ? 0 : (box.height() - picture.height()) / 2;
    image->setGeometry(left, top, picture.width(), picture.height());
    fCanvas->resize(std::max(box.width(), picture.width()), std::max(box.height(), picture.height()));
}

bool TfrmMediumBildeViser::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    // The box's visible area changed size: the picture is placed again.
    if (AWatched == ScrollBox1->viewport() && AEvent->type() == QEvent::Resize)
        PlaceImage();
    // The event is passed on, so the scroll area still does its own work on a resize.
    return QWidget::eventFilter(AWatched, AEvent);
}
