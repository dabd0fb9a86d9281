#pragma once
// The window task bar: a strip with one button per MDI child of the main window, like the task
// bar of the desktop. A button shows the child's icon and its caption fitted to the button (the
// full caption as hint when it is cut); the button of the active child is down and bold; a click
// activates a child, or minimises the active one; minimised children can be hidden from the MDI
// area, so that the bar is the way back to them. The bar follows the MDI area by itself: its
// signals and an event filter on each sub-window tell it of children opening, closing,
// activating, minimising, and changing caption or icon.
//
// The geometry (rows of buttons, their width, paging, whole rows only, the picture strip) and the
// fitting of captions are plain functions below, tested on their own.
#include <QBitmap>
#include <QList>
#include <QMdiSubWindow>
#include <QPixmap>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>
#include <QToolButton>
#include <QWidget>

#include <functional>

class QMdiArea;
class QMdiSubWindow;
class QScrollBar;

enum TllTaskBarKind { lltbHorizontal, lltbVertical };
enum TPictureAlign { paLeftTop, paRightBottom };
// Where the bar stands in its parent; decides which edges resize it.
enum TllTaskBarAlign { llalNone, llalTop, llalBottom, llalLeft, llalRight, llalClient, llalCustom };
// The edges being dragged: left, top, right, bottom.
enum TResizingEdge { rXt = 1, rYt = 2, rXb = 4, rYb = 8 };
using TResizing = int;

// Rounds to the nearest integer, halves to even.
int llRound(double AValue);

// What the geometry of a bar depends on.
struct TllTaskBarMetrics {
    TllTaskBarKind Kind = lltbHorizontal;
    int Width = 44;
    int Height = 26;
    int ButtonHeight = 22;
    int MinButtonWidth = 22;
    int MaxButtonWidth = 150;
    int ScrollBarWidth = 16;
    // A picture strip at one end (a picture with a size and a strip wider than 2 pixels).
    bool HasPicture = false;
    int PictureWidth = 22;
    TPictureAlign PictureAlign = paRightBottom;
    int ButtonCount = 0;
    int ActiveButton = -1;
};

struct TllTaskBarLayout {
    int ButtonWidth = 0;
    int VisibleLines = 1;  // rows (horizontal); one column (vertical)
    int ButtonsInLine = 1; // per row, or per column
    int Lines = 0;         // rows needed for all buttons (horizontal)
    bool ScrollBarVisible = false;
    int FirstButton = 0;   // the first button shown
    int Page = 1;          // buttons shown at once
    int ScrollMax = 1;     // the scroll bar's range is 1 .. ScrollMax
    int ScrollPosition = 1;
};

// The layout of the buttons; the first shown button is chosen so that the active one is shown.
TllTaskBarLayout llComputeTaskBarLayout(const TllTaskBarMetrics& AMetrics);
// Where button i (FirstButton <= i < FirstButton + Page) stands; the others are hidden.
QRect llTaskButtonRect(const TllTaskBarMetrics& AMetrics, const TllTaskBarLayout& ALayout, int AIndex);
// The first shown button after a line down (ADown) or up on the scroll bar.
int llScrollFirstButton(int AFirst, int APage, int AButtonCount, bool ADown);
// The size a bar takes when asked for ARequested: whole rows of buttons, never below the minimum.
QSize llCorrectTaskBarSize(const TllTaskBarMetrics& AMetrics, const QSize& ARequested);
// Where the scroll bar stands.
QRect llScrollBarRect(const TllTaskBarMetrics& AMetrics);
// Where the picture is drawn (empty without one).
struct TllPictureOptions {
    bool Bevel = false;
    bool Ratio = true;
    bool Maximize = true;
    bool Centered = true;
};
QRect llPictureRect(const TllTaskBarMetrics& AMetrics, const QSize& APicture, const TllPictureOptions& AOptions);

// A caption fitted to a button: a prefix followed by "..." when the whole does not fit, and
// whether the full caption is to be shown as hint. ATextWidth measures a text in the button's
// font (bold while the button is down).
struct TllFittedCaption {
    QString Caption;
    bool ShowHint = false;
};
TllFittedCaption llFitCaption(const QString& AFullCaption, int AButtonWidth, int AGlyphWidth,
                              const std::function<int(const QString&)>& ATextWidth);

// The edges under the pointer that resize a bar of this alignment.
TResizing llResizeEdges(TllTaskBarAlign AAlign, const QPoint& APos, const QSize& ASize);

class TllTaskBar;

// One button: stands for one MDI child.
class TllTaskButton : public QToolButton {
    Q_OBJECT
public:
    explicit TllTaskButton(TllTaskBar* ABar);
    ~TllTaskButton() override;

    QMdiSubWindow* Form() const { return FForm; }
    void SetForm(QMdiSubWindow* AForm);
    // The child's whole caption, and whether it is shown as hint now.
    QString FullCaption() const { return FFullCaption; }
    void SetFullCaption(const QString& ACaption);
    bool HintShown() const { return FShowHint; }
    bool Down() const { return isChecked(); }
    void SetDown(bool AValue);
    // Fits the caption to the button.
    void FitCaption();
    // Draws the glyph from the child's icon (the application's when it has none).
    void SynchronizeIcon();

protected:
    void resizeEvent(QResizeEvent* AEvent) override;

private:
    TllTaskBar* FBar;
    QPointer<QMdiSubWindow> FForm;
    QString FFullCaption;
    bool FShowHint = false;
};

class TllTaskBar : public QWidget {
    Q_OBJECT
public:
    explicit TllTaskBar(QWidget* AOwner = nullptr);
    ~TllTaskBar() override;

    // The MDI area whose children the bar follows (found through the parents when not set: the
    // central widget of the main window that holds the bar).
    QMdiArea* Form() const { return FForm; }
    void SetForm(QMdiArea* AForm);

    int ButtonCount() const { return int(FButtons.size()); }
    TllTaskButton* Buttons(int AIndex) const { return FButtons.value(AIndex); }
    TllTaskButton* ButtonOf(QMdiSubWindow* AForm) const;
    int ActiveButton() const { return FActiveButton; }
    int FirstButton() const { return FFirstButton; }
    int ButtonWidth() const { return FButtonWidth; }
    int ButtonHeight() const { return FButtonHeight; }
    QScrollBar* ScrollBar() const { return FScrollBar; }

    int MinButtonWidth() const { return FMinButtonWidth; }
    void SetMinButtonWidth(int AValue);
    int MaxButtonWidth() const { return FMaxButtonWidth; }
    void SetMaxButtonWidth(int AValue);
    bool Flat() const { return FFlat; }
    void SetFlat(bool AValue);
    bool ButtonTransparent() const { return FButtonTransparent; }
    void SetButtonTransparent(bool AValue);
    TllTaskBarKind Kind() const { return FKind; }
    void SetKind(TllTaskBarKind AValue);
    TllTaskBarAlign Align() const { return FAlign; }
    void SetAlign(TllTaskBarAlign AValue) { FAlign = AValue; }
    bool HideMinimizedMDI() const { return FHideMinimizedMDI; }
    void SetHideMinimizedMDI(bool AValue);
    bool SynchronizeCaption() const { return FSynchronizeCaption; }
    void SetSynchronizeCaption(bool AValue);
    bool SynchronizeIcon() const { return FSynchronizeIcon; }
    void SetSynchronizeIcon(bool AValue);
    QColor Color() const { return FColor; }
    void SetColor(const QColor& AValue);
    QPixmap Bitmap() const { return FBitmap; }
    void SetBitmap(const QPixmap& AValue);
    QPixmap Picture() const { return FPicture; }
    void SetPicture(const QPixmap& AValue);
    int PictureWidth() const { return FPictureWidth; }
    void SetPictureWidth(int AValue);
    TPictureAlign PictureAlign() const { return FPictureAlign; }
    void SetPictureAlign(TPictureAlign AValue);
    TllPictureOptions PictureOptions() const { return FPictureOptions; }
    void SetPictureOptions(const TllPictureOptions& AValue);
    bool PictureTransparent() const { return FPictureTransparent; }
    void SetPictureTransparent(bool AValue);
    QRect PictureRect() const { return FPictureRect; }

    // Full relayout: picture, scroll bar, buttons.
    void RefreshTaskBar();
    // Compares the buttons with the MDI children now (the bar does so by itself, soon after any
    // change it hears of).
    void Synchronize();
    // The metrics of the bar now.
    TllTaskBarMetrics Metrics() const;

    void ButtonClick(TllTaskButton* AButton);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* AEvent) override;
    void resizeEvent(QResizeEvent* AEvent) override;
    void mousePressEvent(QMouseEvent* AEvent) override;
    void mouseMoveEvent(QMouseEvent* AEvent) override;
    void mouseReleaseEvent(QMouseEvent* AEvent) override;
    void leaveEvent(QEvent* AEvent) override;
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;
    void changeEvent(QEvent* AEvent) override;

private:
    friend class TllTaskButton;
    void ScheduleSynchronize();
    void FindForm();
    void Watch(QMdiSubWindow* AWindow);
    TllTaskButton* AddButton(QMdiSubWindow* AForm);
    void UpdateActiveButton();
    void LayoutButtons();
    void PlaceButtons();
    void CorrectSize();
    void ApplySize(const QSize& ARequested);
    void ScrollAction(int AAction);
    void ButtonWentDown(TllTaskButton* AButton);
    void HideMinimized(QMdiSubWindow* AWindow);
    QList<QMdiSubWindow*> Children() const;

    QPointer<QMdiArea> FForm;
    // The area's viewport, watched for sub-windows coming and going. Its events are told apart by
    // this pointer alone: they also come while the area around it is being destroyed.
    QPointer<QWidget> FViewport;
    QList<TllTaskButton*> FButtons;
    int FMinButtonWidth = 22;
    int FMaxButtonWidth = 150;
    int FButtonWidth = 150;
    int FButtonHeight = 22;
    int FCountButton = 0;
    bool FFlat = false;
    bool FButtonTransparent = false;
    int FActiveButton = -1;
    int FFirstButton = 0;
    int FPage = 1;
    QPixmap FBitmap;
    QPixmap FPicture;
    int FPictureWidth = 22;
    TPictureAlign FPictureAlign = paRightBottom;
    TllPictureOptions FPictureOptions;
    bool FPictureTransparent = false;
    QRect FPictureRect;
    int FScrollBarWidth = 16;
    QScrollBar* FScrollBar = nullptr;
    bool FHideMinimizedMDI = true;
    TllTaskBarKind FKind = lltbHorizontal;
    TllTaskBarAlign FAlign = llalBottom;
    QColor FColor;
    QPoint FMouse;
    QSize FOldSize;
    TResizing FResizing = 0;
    bool FNotRePaint = false;
    bool FInternalCorrectSize = false;
    bool FSynchronizeIcon = true;
    bool FSynchronizeCaption = true;
    bool FSyncPending = false;
};
