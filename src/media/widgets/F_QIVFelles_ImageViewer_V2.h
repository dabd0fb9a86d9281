#pragma once
// The picture viewer: one stored media file in full resolution, zoomed in and out by steps, at
// full size or fitted to the window, with a navigator of the whole picture, a zoom lens that
// follows the mouse, a copy saved to a file, a print preview, and previous and next over a list of
// media files. One such window per run, a child of the main window; the rest of the program opens
// pictures through QivImageViewerV2_ShowMediafile.
#include "basis/QIV_Basis.h"
#include "media/QIV_PageStepper.h"
#include "media/widgets/QIV_ImageView.h"
#include "platform/common/QivTask.h"

#include <QImage>
#include <QPair>
#include <QPointer>
#include <QVector>
#include <QWidget>
#include <algorithm>
#include <memory>

class QAction;
class QLabel;
class QLineEdit;
class QPrinter;
class QStatusBar;
class QToolBar;
class QTimer;
class TQivPictureReader;

inline const QString QivImageViewerCreateFailedText =
    QStringLiteral("Klarte ikke opprette bildefremviser. Vet ikke hvorfor, bruker ikke den gamle ActiveX-komponenten lenger.");
inline const QString QivImageViewerNoTitleText = QStringLiteral("Ingen tittel");

// The whole picture, small, with the part in sight of its view marked; a click moves the view.
class TQivNavigatorView : public QWidget {
    Q_OBJECT
public:
    TQivNavigatorView(TQivImageView* AView, QWidget* AParent = nullptr);
    // The view shows another picture: its small copy (made here when not given).
    void PictureChanged(const QImage& AThumbnail = QImage());
    // The small copy the navigator shows of a picture.
    static QImage Thumbnail(const QImage& APicture);

protected:
    void paintEvent(QPaintEvent* AEvent) override;
    void mousePressEvent(QMouseEvent* AEvent) override;
    void mouseMoveEvent(QMouseEvent* AEvent) override;

private:
    QRectF PictureArea() const;
    TQivImageView* fView;
    QImage fThumbnail;
};

class TfrmImageViewerV2 : public QWidget {
    Q_OBJECT
public:
    explicit TfrmImageViewerV2(QWidget* AParent = nullptr);
    ~TfrmImageViewerV2() override;

    // The window, made on first call; with ABringToFront shown and restored.
    static TfrmImageViewerV2* VisDeg(bool ABringToFront);
    static bool ErAktiv();
    static TfrmImageViewerV2* Instance();

    // Shows one media file: its stored file is read now (errors pass on), and decoded off the GUI
    // thread; a file that is not a picture shows the fallback and says why in the status bar.
    void ShowMediafile(const QivRef<IQivDBServices>& AServices, qint64 AMediafileId);
    // Keeps the list and shows its first file.
    void ShowMediafiles(const QivRef<IQivDBServices>& AServices, const QVector<qint64>& AMediafileIds);
    void ShowMediafiles(const QivRef<IQivDBServices>& AServices, const QString& AMediafileIds);

    // The file name proposed for a copy: the stored file's name without folder and extension.
    QString SaveCopyTitle();
    // Saves a copy under the name: the stored file itself when the name's extension is of the
    // stored file's format, else the picture shown written in the format of the extension.
    void SaveCopyAs(const QString& AFileName);
    // Saves the picture shown, in the format of the file name's extension.
    void SaveCopyTo(const QString& AFileName);
    // Draws the picture fitted to the printer's page.
    void PrintTo(QPrinter* APrinter);
    // The lens at a position of the view (as a mouse move does).
    void MoveLens(const QPoint& APoint);

    qint64 CurrentMediafileID() const { return fCurrentMediafileID; }
    int CurrentMediaFileIndex() const { return std::max(0, fPages.Current()); }
    const QVector<qint64>& MediafileIds() const { return fPages.Ids(); }
    // The picture shown (null until the first has been decoded), and whether it is the fallback:
    // the picture itself, or, for a picture too large to hold whole, its copy at the size of the
    // screen (a zoom reads the part in sight from the stored file).
    const QImage& Picture() const { return ImageEnView1->Image(); }
    // The size of the picture shown.
    QSize PictureSize() const { return ImageEnView1->PictureSize(); }
    // Whether the picture shown is held whole (else through a copy and parts, see Picture).
    bool HoldsWholePicture() const { return !fReader; }
    // A part of the picture is being read for the view.
    bool ReadingDetail() const { return fDetailRead.IsValid() && fDetailRead.Running(); }
    // Pictures of more pixels than this are never decoded whole to be shown (see Picture).
    static void SetWholePictureLimit(qint64 APixels) { sWholePictureLimit = APixels; }
    static qint64 WholePictureLimit() { return sWholePictureLimit; }
    bool ShowsFallback() const { return fShowsFallback; }
    // A picture is being decoded (what the window shows meanwhile is a first view of it).
    bool Loading() const { return fLoading; }
    // A first view of the picture being decoded is shown.
    bool ShowsPreview() const { return fLoading && !Picture().isNull(); }
    QString StatusText() const;
    // The lens's copy of the picture.
    const QImage& LensPicture() const { return fLensPicture; }

    QAction* acPrevPhoto = nullptr;
    QAction* acNextPhoto = nullptr;
    QAction* acZoomIn = nullptr;
    QAction* acZoomOut = nullptr;
    QAction* acSaveCopy = nullptr;
    QAction* acFullSize = nullptr;
    QAction* acFitToWindow = nullptr;
    QAction* acPrint = nullptr;
    QLineEdit* txtZoomLevel = nullptr;
    QLineEdit* txtPageCount = nullptr;
    TQivImageView* ImageEnView1 = nullptr;
    TQivNavigatorView* navigatorView = nullptr;
    QLabel* zoomView = nullptr;
    QWidget* pnlNavigator = nullptr;

protected:
    void resizeEvent(QResizeEvent* AEvent) override;

private:
    void Step(int ADelta);
    void ShowPicture(const QImage& APicture, bool AFallback, const QString& AStatus, const QImage& AThumbnail = QImage(),
                     const QSize& ASize = QSize());
    // Reads the part of the picture the view wants sharper, off the GUI thread, the last wanted shown.
    void ReadDetail();
    // The whole picture at most of this size: the picture held, or read from the stored file.
    QImage WholePicture(const QSize& AAtMost);
    void ShowPreview(const QImage& APreview, quint64 AGeneration, int APercent);
    void SetLoading(bool AOn);
    void UpdateZoomText();
    void UpdatePageControls();
    void UpdateLensView();
    void SaveCopy();
    // The stored file's name without folder (empty when none is shown).
    QString StoredFileName();
    // Writes the stored file's bytes to the file; false when there are none.
    bool SaveStoredFileTo(const QString& AFileName);
    void Print();

    // The list of media files "Forrige" and "Neste" step through; empty for one picture.
    TQivPageStepper fPages;
    qint64 fCurrentMediafileID = 0;
    QivRef<IQivDBServices> fDBServices;
    struct {
        int xpos = 0, ypos = 0, rectWidth = 50, rectHeight = 50;
    } fZoomState;
    QList<QAction*> fPageControls;
    QStatusBar* fStatusBar = nullptr;
    TQivTask fDecode;
    // A picture too large to hold whole: where its parts are read.
    std::shared_ptr<TQivPictureReader> fReader;
    TQivTask fDetailRead;
    QPair<QRect, QSize> fDetailWanted;
    QTimer* fDetailTimer = nullptr;
    static inline qint64 sWholePictureLimit = 16'000'000;
    quint64 fGeneration = 0;
    bool fShowsFallback = false;
    bool fLoading = false;
    QImage fLensPicture;
};

// Opens the window (or brings it forward) and shows the media file in it.
void QivImageViewerV2_ShowMediafile(const QivRef<IQivDBServices>& AServices, qint64 AMediafileId);
