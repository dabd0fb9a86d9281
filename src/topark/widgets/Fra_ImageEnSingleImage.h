#pragma once
// One stored page of an archive document, by its media file id: zoomed by steps, by a typed level
// or to the window, drawn through a chosen resampling filter (at once, or once zooming has
// settled), moved by dragging or zoomed by clicking, saved to a file, printed through the print
// preview, and stepped to the previous or next page through the host's browser. The picture view
// is the one of the picture viewer.
#include "forms/widgets/Fra_ObjectViewer.h"
#include "topark/QIV_Oracle_BFileImage.h"

#include <QImage>
#include <QStringList>

class QAction;
class QComboBox;
class QPrinter;
class QTimer;
class TQivImageEnExt;
class TQivImageView;
class TQivPictureSource;
struct TQivPictureResult;

class ISetDBServicesAndInit : public virtual IInterface {
public:
    QIV_INTERFACE("{62538047-75DB-4F0F-BF5F-DBC7EA817316}")
    virtual void SetDBServicesAndInit(const QivRef<IQivDBServices>& i_dbServices,
                                      const QivRef<IQIVObjectViewerBrowser>& i_browser) = 0;
};

class TframeImageEnSingleImage : public TQivObjectViewerFrame, public virtual ISetDBServicesAndInit {
    Q_OBJECT
public:
    explicit TframeImageEnSingleImage(QObject* AOwner);
    ~TframeImageEnSingleImage() override;

    // Once, before the first page: the services to read the pages with and the browser that steps
    // through them.
    void SetDBServicesAndInit(const QivRef<IQivDBServices>& i_dbServices,
                              const QivRef<IQIVObjectViewerBrowser>& i_browser) override;
    // Shows the page of the media file id; "0" only blanks the view. The page is read and decoded
    // off the GUI thread and shown when it comes (PageShown); a page asked for meanwhile takes its
    // place. The first page is fitted to the window; later pages keep the zoom the user chose.
    void ViewObject(const QString& i_idOfObjectToView, const QivRef<IQIVObjectViewerArgument>& i_customArgument) override;
    void ParentWindowClosing(TCloseAction& Action) override;
    QivRef<IQIVObjectViewerBrowser> GetBrowser() override;
    QivRef<IQivDBServices> GetDBServices() override;

    void ZoomIn();
    void ZoomOut();
    void FitToWindow();
    // A typed or chosen zoom level: its leading digits after blanks; none changes nothing.
    void SetZoomText(const QString& AText);
    double Zoom() const;
    void SelectFilter(const QString& AName);
    // Saves the page shown under the name, in the format its extension names.
    void SaveTo(const QString& AFileName);
    // Draws the page fitted to the printer's page.
    void PrintTo(QPrinter* APrinter);
    const QImage& Picture() const;
    qint64 CurrentId() const { return fCurrentId; }
    // Whether the page asked for last is still on its way.
    bool Loading() const { return fLoading; }

    TQivImageView* Viewer = nullptr;
    // The magnifier the frame carries; it is not attached to the view.
    TQivImageEnExt* QivImageEnExt1 = nullptr;
    QComboBox* cboZoomLevel = nullptr;
    QComboBox* cboFilter = nullptr;
    QAction* acScrollTool = nullptr;
    QAction* acZoomTool = nullptr;
    QAction* acZoomIn = nullptr;
    QAction* acZoomOut = nullptr;
    QAction* acFitToWindow = nullptr;
    QAction* acSave = nullptr;
    QAction* acPrint = nullptr;
    QAction* acGotoPrevPage = nullptr;
    QAction* acGotoNextPage = nullptr;
    QAction* acForsinkelse = nullptr;

Q_SIGNALS:
    // The page of the media file id has come and shows (an empty view when it has no picture).
    void PageShown(qint64 AMediafilID);

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    void ShowPage(const TQivPictureResult& APage, bool AFirstTime, double AZoom);
    void ShowZoom();
    void ApplyFilter();
    void Save();
    void Print();
    void Step(bool ANext);

    IQIVObjectViewerBrowser* fBrowserAsPointer = nullptr;
    bool fHasDoneInit = false;
    QivRef<IQivDBServices> fDBServices;
    std::shared_ptr<TQivOracleBFileImage> fOracleImage;
    TQivPictureSource* fPictures = nullptr;
    quint64 fGeneration = 0;
    bool fLoading = false;
    QByteArray fStored; // the stored file of the page shown
    qint64 fCurrentId = 0;
    QTimer* fFilterDelay = nullptr;
    QPoint fDragStart;
    QPoint fDragScroll;
    bool fDragging = false;
    // the zoom tool's press, from which a drag marks the rectangle to zoom to
    QPoint fZoomStart;
    bool fZoomPressed = false;
};
