/*
 * Shows a bar of buttons for the sub-windows of a QMdiArea, which activate, minimize and restore
 * them. The ll functions at the top are pure calculations: the widget feeds them a
 * TllTaskBarMetrics snapshot and applies the results. Events of the area schedule a deferred
 * Synchronize, which matches the button list to the sub-windows and then updates the active button
 * and the layout. FFirstButton, FPage and FButtonWidth describe the page shown; LayoutButtons
 * computes them afresh and PlaceButtons moves the buttons accordingly. In FActiveButton, -1 means
 * no active child and -2 forces the next update.
 */
#include "shell/widgets/llTaskBar.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QIcon>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>

#include <cfenv>
#include <cmath>

namespace {

// Division rounded up, so 7 buttons at 3 a line need 3 lines. Zero or negative operands give 0,
// which lets callers pass an empty bar.
int CeilDiv(int ANumerator, int ADenominator)
{
    if (ADenominator <= 0 || ANumerator <= 0)
        return 0;
    return (ANumerator + ADenominator - 1) / ADenominator;
}

// Dynamic property set on a sub-window that the bar itself has hidden, so that eventFilter shows
// only those again when they are restored.
const char* const kHiddenMinimized = "llHiddenMinimized";

} // namespace

int llRound(double AValue)
{
    // The current rounding mode is to the nearest, halves to even.
    return int(std::nearbyint(AValue));
}

// Works out one page of buttons. Example, horizontal without picture: width 400, height 26, button
// height 22, minimum width 80, scroll bar 16, 5 buttons. One line fits; 398 / 5 - 2 = 77 is below
// 80, so the scroll bar appears and the row shrinks to 380. Buttons become 80 wide, 380 / 82 gives
// 4 in the line, and the 5 buttons need 2 lines.
TllTaskBarLayout llComputeTaskBarLayout(const TllTaskBarMetrics& m)
{
    TllTaskBarLayout l;
    const int count = m.ButtonCount;
    // Each button takes a gap of 2 pixels with it, here and in the widths below.
    const int step = m.ButtonHeight + 2;
    if (m.Kind == lltbHorizontal) {
        l.VisibleLines = qMax(1, (m.Height - 2) / step);
        int rowWidth = m.Width - 2 - (m.HasPicture ? m.PictureWidth + 2 : 0);
        // The number of buttons a row must hold for all of them to fit in the visible lines
        // without scrolling.
        const int perRow = qMax(1, CeilDiv(count, l.VisibleLines));
        int candidate = rowWidth / perRow - 2;
        if (candidate < m.MinButtonWidth) {
            l.ScrollBarVisible = true;
            rowWidth -= m.ScrollBarWidth + 2;
            candidate = rowWidth / perRow - 2;
        }
        l.ButtonWidth = candidate < m.MinButtonWidth ? m.MinButtonWidth : qMin(candidate, m.MaxButtonWidth);
        l.ButtonsInLine = qMax(1, rowWidth / (l.ButtonWidth + 2));
        l.Lines = CeilDiv(count, l.ButtonsInLine);
    } else {
        l.VisibleLines = 1;
        // In a vertical bar the picture and the scroll bar lie across the column, so their widths
        // are taken from its height.
        int columnHeight = m.Height - 2 - (m.HasPicture ? m.PictureWidth + 2 : 0);
        l.ButtonsInLine = qMax(1, columnHeight / step);
        if (CeilDiv(count, l.ButtonsInLine) > 1) {
            l.ScrollBarVisible = true;
            columnHeight -= m.ScrollBarWidth + 2;
            l.ButtonsInLine = qMax(1, columnHeight / step);
        }
        l.ButtonWidth = m.Width - 4;
        l.Lines = CeilDiv(count, l.ButtonsInLine);
    }
    l.Page = l.ButtonsInLine * l.VisibleLines;
    // Puts the active button last on the page when it would not fit on the first one. With a page
    // of 4 and button 4 active, the page starts at button 1. The values -1 and -2 give 0.
    l.FirstButton = qMax(0, m.ActiveButton - l.Page + 1);
    // Buttons before the page count as whole pages of their own, since the page need not start on
    // a multiple of Page. First button 1 of 5 with a page of 4 gives 1 page before, ScrollMax 2
    // and position 2.
    const int pagesBefore = CeilDiv(l.FirstButton, l.Page);
    l.ScrollMax = pagesBefore + CeilDiv(count - l.FirstButton, l.Page);
    // An empty bar still gets the range 1 to 1, which keeps the bounds of qBound in order.
    if (l.ScrollMax == 0)
        l.ScrollMax = 1;
    l.ScrollPosition = qBound(1, pagesBefore + 1, l.ScrollMax);
    return l;
}

// Returns a null rectangle for a button outside the page shown, which PlaceButtons takes as the
// sign to hide it. With 4 buttons of 80 by 22 in a line and no picture, the sixth on the page (k =
// 5) is in row 2 at position 1, so at x 84 and y 26.
QRect llTaskButtonRect(const TllTaskBarMetrics& m, const TllTaskBarLayout& l, int AIndex)
{
    const int k = AIndex - l.FirstButton;
    if (k < 0 || k >= l.Page || AIndex >= m.ButtonCount)
        return QRect();
    const int offset = m.HasPicture && m.PictureAlign == paLeftTop ? m.PictureWidth + 4 : 0;
    if (m.Kind == lltbHorizontal) {
        const int row = k / l.ButtonsInLine + 1;
        const int position = k % l.ButtonsInLine;
        return QRect((l.ButtonWidth + 2) * position + offset + 2, (m.ButtonHeight + 2) * (row - 1) + 2, l.ButtonWidth,
                     m.ButtonHeight);
    }
    return QRect(2, (m.ButtonHeight + 2) * k + offset + 2, l.ButtonWidth, m.ButtonHeight);
}

// Moves by a whole page and stops at the ends. Going down, the last page is kept full: from 4 with
// a page of 4 and 10 buttons, 8 would leave two places empty, so the result is 6.
int llScrollFirstButton(int AFirst, int APage, int AButtonCount, bool ADown)
{
    if (ADown) {
        int first = AFirst + APage;
        if (first + APage >= AButtonCount)
            first = qMax(0, AButtonCount - APage);
        return first;
    }
    return qMax(0, AFirst - APage);
}

// Snaps the height to a whole number of button rows, at least one, and raises the width to its
// minimum. With button height 22, a horizontal bar asked to be 40 high gets 38 / 24, rounded to 2
// rows, and so 50.
QSize llCorrectTaskBarSize(const TllTaskBarMetrics& m, const QSize& ARequested)
{
    const int step = m.ButtonHeight + 2;
    int width = ARequested.width();
    int height = ARequested.height();
    if (m.Kind == lltbHorizontal) {
        const int rows = qMax(1, llRound(double(height - 2) / step));
        height = rows * step + 2;
        const int minWidth = m.MinButtonWidth + m.ScrollBarWidth + (m.HasPicture ? m.PictureWidth + 8 : 6);
        width = qMax(width, minWidth);
    } else {
        width = qMax(width, m.MinButtonWidth + 4);
        // Room for the scroll bar is set aside in a vertical bar whether or not it is showing, so
        // its appearance does not change the bar's size.
        const int room = m.HasPicture ? height - m.ScrollBarWidth - m.PictureWidth - 6 : height - m.ScrollBarWidth - 4;
        const int rows = qMax(1, llRound(double(room) / step));
        height = rows * step + m.ScrollBarWidth + 4 + (m.HasPicture ? m.PictureWidth + 2 : 0);
    }
    return QSize(width, height);
}

// The scroll bar sits at the far end of the bar, moved inwards when the picture takes that end.
QRect llScrollBarRect(const TllTaskBarMetrics& m)
{
    const int pictureShift = m.HasPicture && m.PictureAlign == paRightBottom ? m.PictureWidth + 2 : 0;
    if (m.Kind == lltbHorizontal)
        return QRect(m.Width - 2 - m.ScrollBarWidth - pictureShift, 2, m.ScrollBarWidth, m.Height - 4);
    return QRect(2, m.Height - 2 - m.ScrollBarWidth - pictureShift, m.Width - 4, m.ScrollBarWidth);
}

// Returns where the picture is drawn inside its strip, or a null rectangle when there is no strip
// or the picture is at most one pixel wide or high.
QRect llPictureRect(const TllTaskBarMetrics& m, const QSize& APicture, const TllPictureOptions& o)
{
    if (!m.HasPicture || APicture.width() <= 1 || APicture.height() <= 1 || m.PictureWidth <= 2)
        return QRect();
    int left, top, right, bottom;
    if (m.PictureAlign == paLeftTop) {
        left = 2;
        top = 2;
        right = m.Kind == lltbHorizontal ? m.PictureWidth + 1 : m.Width - 3;
        bottom = m.Kind == lltbHorizontal ? m.Height - 3 : m.PictureWidth + 1;
    } else {
        left = m.Kind == lltbHorizontal ? m.Width - m.PictureWidth - 2 : 2;
        top = m.Kind == lltbHorizontal ? 2 : m.Height - m.PictureWidth - 2;
        right = m.Width - 3;
        bottom = m.Height - 3;
    }
    // Leaves one pixel on each side for the frame that paintEvent draws around the rectangle.
    if (o.Bevel) {
        ++left;
        ++top;
        --right;
        --bottom;
    }
    const int stripWidth = right - left;
    const int stripHeight = bottom - top;
    if (!o.Ratio)
        return QRect(left, top, stripWidth, stripHeight);
    int w = APicture.width();
    int h = APicture.height();
    // Width is fitted first and height second, so the second step can shrink what the first
    // enlarged. A 50 by 30 picture with Maximize in a strip of 100 by 40 becomes 100 by 60 and
    // then 67 by 40. Without Maximize a picture that fits keeps its size.
    if (w > stripWidth || (o.Maximize && w < stripWidth)) {
        h = llRound(double(h) * stripWidth / w);
        w = stripWidth;
    }
    if (h > stripHeight) {
        w = llRound(double(w) * stripHeight / h);
        h = stripHeight;
    }
    if (o.Centered) {
        left += (stripWidth - w) / 2;
        top += (stripHeight - h) / 2;
    }
    return QRect(left, top, w, h);
}

// Shortens a caption to the room on the button and tells whether the full text is needed as a
// hint. The measuring function is passed in, so the result depends on nothing but the arguments.
TllFittedCaption llFitCaption(const QString& AFullCaption, int AButtonWidth, int AGlyphWidth,
                              const std::function<int(const QString&)>& ATextWidth)
{
    TllFittedCaption fitted{AFullCaption, false};
    const int w = ATextWidth(AFullCaption);
    if (w == 0)
        return fitted;
    int r = AButtonWidth - 6;
    if (AGlyphWidth > 0)
        r -= AGlyphWidth + 6;
    // No room at all: the caption is left whole and the hint is switched on.
    if (r <= 0) {
        fitted.ShowHint = true;
        return fitted;
    }
    if (r >= w)
        return fitted;
    fitted.ShowHint = true;
    const QString dots = QStringLiteral("...");
    r -= ATextWidth(dots);
    if (r <= 0) {
        fitted.Caption = AFullCaption.left(1) + dots;
        return fitted;
    }
    // Guesses the length from the average character width, plus one, and then trims by measuring.
    // For 20 characters of 7 pixels in a room of 62, the guess is 9 + 1 = 10 characters; 70 and 63
    // pixels are too wide, so 8 remain.
    QString text = AFullCaption.left(llRound(AFullCaption.size() / (double(w) / r)) + 1);
    while (!text.isEmpty() && ATextWidth(text) > r)
        text.chop(1);
    // At least one character stays in front of the dots, even when it is wider than the room.
    if (text.isEmpty())
        text = AFullCaption.left(1);
    fitted.Caption = text + dots;
    return fitted;
}

// Tells which edges a mouse position can drag, as a set of flags; 0 means none. An aligned bar
// offers only the edge facing away from the side it is attached to, a free one all four, and a
// client-aligned one none. Each edge is a band of two pixels, and the top wins over the bottom on
// a very low bar.
TResizing llResizeEdges(TllTaskBarAlign AAlign, const QPoint& APos, const QSize& ASize)
{
    if (AAlign == llalClient)
        return 0;
    const bool free = AAlign == llalNone || AAlign == llalCustom;
    TResizing edges = 0;
    if ((AAlign == llalBottom || free) && APos.y() <= 1)
        edges |= rYt;
    else if ((AAlign == llalTop || free) && APos.y() > ASize.height() - 3)
        edges |= rYb;
    if ((AAlign == llalRight || free) && APos.x() < 2)
        edges |= rXt;
    if ((AAlign == llalLeft || free) && APos.x() > ASize.width() - 3)
        edges |= rXb;
    return edges;
}

// ---------------------------------------------------------------------------------------------

TllTaskButton::TllTaskButton(TllTaskBar* ABar) : QToolButton(ABar), FBar(ABar)
{
    setCheckable(true);
    setFocusPolicy(Qt::NoFocus);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setIconSize(QSize(16, 16));
    setContentsMargins(2, 2, 2, 2);
    connect(this, &QToolButton::clicked, this, [this] { FBar->ButtonClick(this); });
}

// The event filter on the sub-window is the bar, not the button, so it has to be taken off here
// explicitly.
TllTaskButton::~TllTaskButton()
{
    if (FForm)
        FForm->removeEventFilter(FBar);
}

// Moves the button to another sub-window, or detaches it when given null. The filter leaves the
// old window before the pointer is replaced, so the bar does not go on hearing from a window the
// button no longer stands for.
void TllTaskButton::SetForm(QMdiSubWindow* AForm)
{
    if (FForm) {
        FForm->removeEventFilter(FBar);
        FFullCaption.clear();
    }
    FForm = AForm;
    if (AForm) {
        FFullCaption = AForm->windowTitle();
        SynchronizeIcon();
        AForm->installEventFilter(FBar);
    }
    FitCaption();
}

void TllTaskButton::SetFullCaption(const QString& ACaption)
{
    FFullCaption = ACaption;
    FitCaption();
}

void TllTaskButton::SynchronizeIcon()
{
    if (!FForm)
        return;
    QIcon icon = FForm->windowIcon();
    // A sub-window without an icon of its own shows the application's.
    if (icon.isNull())
        icon = QApplication::windowIcon();
    setIcon(icon.isNull() ? QIcon() : QIcon(icon.pixmap(16, 16)));
    // An icon takes room from the text, so the caption is fitted again.
    FitCaption();
}

// Sets the checked state and the bold font together. Bold text is wider, so the caption is fitted
// again, but only when either of the two really changed.
void TllTaskButton::SetDown(bool AValue)
{
    const bool changed = AValue != isChecked() || font().bold() != AValue;
    setChecked(AValue);
    QFont f = font();
    f.setBold(AValue);
    setFont(f);
    if (changed)
        FitCaption();
}

// Recomputes the visible text from FFullCaption, so widening the button brings cut characters
// back. The tool tip is set only while the caption is cut. Without a sub-window the old text stays
// and only the hint goes.
void TllTaskButton::FitCaption()
{
    if (!FForm) {
        FShowHint = false;
        setToolTip(QString());
        return;
    }
    const QFontMetrics metrics(font());
    const TllFittedCaption fitted = llFitCaption(FFullCaption, width(), icon().isNull() ? 0 : iconSize().width(),
                                                 [&metrics](const QString& t) { return metrics.horizontalAdvance(t); });
    setText(fitted.Caption);
    FShowHint = fitted.ShowHint;
    setToolTip(FShowHint ? FFullCaption : QString());
}

void TllTaskButton::resizeEvent(QResizeEvent* AEvent)
{
    QToolButton::resizeEvent(AEvent);
    FitCaption();
}

// ---------------------------------------------------------------------------------------------

TllTaskBar::TllTaskBar(QWidget* AOwner) : QWidget(AOwner)
{
    setObjectName(QStringLiteral("TaskBar"));
    FColor = palette().color(QPalette::Button);
    // Qt no longer clears the background with this attribute, so paintEvent must fill the whole
    // rectangle.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, mouseMoveEvent would come only while a button is held, and the resize
    // cursor would not show on hovering.
    setMouseTracking(true);
    FScrollBar = new QScrollBar(Qt::Vertical, this);
    FScrollBar->setObjectName(QStringLiteral("TaskBarScrollBar"));
    FScrollBar->setRange(1, 1);
    FScrollBar->setGeometry(0, 0, FScrollBarWidth, FButtonHeight);
    FScrollBar->hide();
    // actionTriggered reports the user's actions only; the setValue in LayoutButtons does not
    // raise it and so cannot scroll the bar by itself.
    connect(FScrollBar, &QScrollBar::actionTriggered, this, &TllTaskBar::ScrollAction);
    resize(FMinButtonWidth + FScrollBarWidth + 6, FButtonHeight + 4);
    FindForm();
}

// Detaches the buttons while the bar is still whole. They are destroyed later as its children, and
// with no sub-window left their destructors do not touch the bar.
TllTaskBar::~TllTaskBar()
{
    for (TllTaskButton* button : std::as_const(FButtons))
        button->SetForm(nullptr);
    if (FViewport)
        FViewport->removeEventFilter(this);
}

QSize TllTaskBar::sizeHint() const
{
    return QSize(FMinButtonWidth + FScrollBarWidth + 6, height());
}

void TllTaskBar::changeEvent(QEvent* AEvent)
{
    QWidget::changeEvent(AEvent);
    if (AEvent->type() == QEvent::ParentChange)
        FindForm();
}

// Looks upwards for the nearest main window and takes its central widget if that is an MDI area.
// An area already set is kept. The constructor tries it first, and changeEvent tries again when
// the bar gets another parent.
void TllTaskBar::FindForm()
{
    if (FForm)
        return;
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* main = qobject_cast<QMainWindow*>(w)) {
            if (auto* area = qobject_cast<QMdiArea*>(main->centralWidget()))
                SetForm(area);
            return;
        }
}

// Leaves the old area before the pointers are replaced, then listens to the new one. With null the
// scheduled Synchronize finds no children and removes all the buttons.
void TllTaskBar::SetForm(QMdiArea* AForm)
{
    if (FForm == AForm)
        return;
    if (FViewport)
        FViewport->removeEventFilter(this);
    if (FForm)
        disconnect(FForm, nullptr, this, nullptr);
    FForm = AForm;
    FViewport = AForm ? AForm->viewport() : nullptr;
    if (AForm) {
        // Sub-windows are children of the area's viewport: their coming and going is heard there.
        FViewport->installEventFilter(this);
        connect(AForm, &QMdiArea::subWindowActivated, this, [this] {
            UpdateActiveButton();
            ScheduleSynchronize();
        });
    }
    ScheduleSynchronize();
}

QList<QMdiSubWindow*> TllTaskBar::Children() const
{
    return FForm ? FForm->subWindowList(QMdiArea::CreationOrder) : QList<QMdiSubWindow*>();
}

TllTaskButton* TllTaskBar::ButtonOf(QMdiSubWindow* AForm) const
{
    for (TllTaskButton* button : FButtons)
        if (button->Form() == AForm)
            return button;
    return nullptr;
}

// Gathers any number of events into one pass that runs from the event loop, when the area's list
// of sub-windows has settled. The bar is the timer's context, so the call is dropped if the bar is
// destroyed first.
void TllTaskBar::ScheduleSynchronize()
{
    if (FSyncPending)
        return;
    FSyncPending = true;
    QTimer::singleShot(0, this, [this] { Synchronize(); });
}

void TllTaskBar::Synchronize()
{
    // Cleared first, so that a change arriving during the pass schedules another one.
    FSyncPending = false;
    const QList<QMdiSubWindow*> children = Children();
    bool added = false;
    for (QMdiSubWindow* child : children)
        if (!ButtonOf(child)) {
            AddButton(child);
            added = true;
        }
    bool removed = false;
    for (int i = 0; i < FButtons.size();) {
        TllTaskButton* button = FButtons[i];
        // A button goes when its sub-window is gone or no longer in the area. Removal moves the
        // next button to index i, so i advances only when the button stays.
        if (!button->Form() || !children.contains(button->Form())) {
            FButtons.removeAt(i);
            button->SetForm(nullptr);
            button->hide();
            button->deleteLater();
            removed = true;
        } else {
            ++i;
        }
    }
    // Indexes may have shifted, so the old one means nothing. The -2 matches no index and makes
    // UpdateActiveButton set every button again; it also keeps that method from laying out, which
    // is done once below.
    FActiveButton = added || removed ? -2 : FActiveButton;
    UpdateActiveButton();
    if (added || removed)
        LayoutButtons();
}

TllTaskButton* TllTaskBar::AddButton(QMdiSubWindow* AForm)
{
    auto* button = new TllTaskButton(this);
    button->hide();
    FButtons << button;
    // The counter does not go down when a button is removed, so object names are not used twice.
    ++FCountButton;
    button->setObjectName(objectName() + QStringLiteral("llTaskButton") + QString::number(FCountButton));
    button->setProperty("tag", FCountButton);
    const int index = int(FButtons.size()) - 1;
    // A provisional place: the button stays hidden until PlaceButtons gives it its rectangle.
    button->setGeometry(index * (FButtonWidth + 2) + 1, 1, FButtonWidth, FButtonHeight);
    button->setAutoRaise(FFlat);
    button->setAttribute(Qt::WA_TranslucentBackground, FButtonTransparent);
    button->SetForm(AForm);
    if (FHideMinimizedMDI && AForm->isMinimized())
        HideMinimized(AForm);
    return button;
}

// Finds the button of the area's current sub-window and presses it alone. Nothing happens when the
// index is unchanged, so callers that need a full pass set FActiveButton to -2 first.
void TllTaskBar::UpdateActiveButton()
{
    QMdiSubWindow* current = FForm ? FForm->currentSubWindow() : nullptr;
    int index = -1;
    for (int i = 0; i < FButtons.size(); ++i)
        if (current && FButtons[i]->Form() == current)
            index = i;
    if (index == FActiveButton)
        return;
    const int old = FActiveButton;
    FActiveButton = index;
    for (int i = 0; i < FButtons.size(); ++i)
        FButtons[i]->SetDown(i == index);
    // The active button must be on the page shown.
    if (index >= 0 && old != -2 && (index < FFirstButton || index >= FFirstButton + FPage))
        LayoutButtons();
}

TllTaskBarMetrics TllTaskBar::Metrics() const
{
    TllTaskBarMetrics m;
    m.Kind = FKind;
    m.Width = width();
    m.Height = height();
    m.ButtonHeight = FButtonHeight;
    m.MinButtonWidth = FMinButtonWidth;
    m.MaxButtonWidth = FMaxButtonWidth;
    m.ScrollBarWidth = FScrollBarWidth;
    // An empty pixmap or a width of 0 counts as no picture, so no room is kept for it in any
    // calculation.
    m.HasPicture = !FPicture.isNull() && FPictureWidth > 0;
    m.PictureWidth = FPictureWidth;
    m.PictureAlign = FPictureAlign;
    m.ButtonCount = int(FButtons.size());
    m.ActiveButton = FActiveButton;
    return m;
}

// Computes the page from the active button, so a page the user has scrolled to is given up.
// PlaceButtons alone keeps it.
void TllTaskBar::LayoutButtons()
{
    const TllTaskBarMetrics m = Metrics();
    const TllTaskBarLayout l = llComputeTaskBarLayout(m);
    FButtonWidth = l.ButtonWidth;
    FFirstButton = l.FirstButton;
    FPage = l.Page;
    FScrollBar->setVisible(l.ScrollBarVisible);
    FScrollBar->setRange(1, l.ScrollMax);
    FScrollBar->setValue(l.ScrollPosition);
    PlaceButtons();
}

void TllTaskBar::PlaceButtons()
{
    FNotRePaint = true;
    TllTaskBarMetrics m = Metrics();
    TllTaskBarLayout l = llComputeTaskBarLayout(m);
    // The fresh layout would jump back to the active button's page, so the stored first button and
    // width replace its own.
    l.FirstButton = FFirstButton;
    l.ButtonWidth = FButtonWidth;
    for (int i = 0; i < FButtons.size(); ++i) {
        const QRect r = llTaskButtonRect(m, l, i);
        if (r.isEmpty()) {
            FButtons[i]->hide();
            continue;
        }
        FButtons[i]->setGeometry(r);
        FButtons[i]->show();
    }
    // paintEvent draws nothing while the flag is set; the update that follows asks for one repaint
    // of the finished bar.
    FNotRePaint = false;
    update();
}

void TllTaskBar::RefreshTaskBar()
{
    const TllTaskBarMetrics m = Metrics();
    FPictureRect = llPictureRect(m, FPicture.size(), FPictureOptions);
    // The scroll bar stands across the direction of the buttons: a horizontal bar scrolls its rows
    // up and down.
    FScrollBar->setOrientation(FKind == lltbHorizontal ? Qt::Vertical : Qt::Horizontal);
    FScrollBar->setGeometry(llScrollBarRect(m));
    LayoutButtons();
}

void TllTaskBar::ScrollAction(int AAction)
{
    // Single steps and page steps both move a whole page. Other actions leave the page as it is.
    int first = FFirstButton;
    if (AAction == QAbstractSlider::SliderSingleStepAdd || AAction == QAbstractSlider::SliderPageStepAdd)
        first = llScrollFirstButton(FFirstButton, FPage, ButtonCount(), true);
    else if (AAction == QAbstractSlider::SliderSingleStepSub || AAction == QAbstractSlider::SliderPageStepSub)
        first = llScrollFirstButton(FFirstButton, FPage, ButtonCount(), false);
    if (first != FFirstButton) {
        FFirstButton = first;
        PlaceButtons();
    }
}

// A click on the active button minimizes its sub-window, or restores it if it is minimized
// already. A click on another button restores that window if needed and brings it to the front.
void TllTaskBar::ButtonClick(TllTaskButton* AButton)
{
    const int index = int(FButtons.indexOf(AButton));
    QMdiSubWindow* form = AButton->Form();
    if (index < 0 || !form || !FForm) {
        AButton->SetDown(false);
        return;
    }
    if (index == FActiveButton) {
        if (form->isMinimized())
            form->showNormal();
        else
            form->showMinimized();
    } else {
        if (form->isMinimized())
            form->showNormal();
        form->raise();
        FForm->setActiveSubWindow(form);
    }
    // Forces the update even when the index is the same as before, without a new layout from this
    // call.
    FActiveButton = -2;
    UpdateActiveButton();
    // A click toggles the button by itself: the state of the child decides.
    for (int i = 0; i < FButtons.size(); ++i)
        FButtons[i]->SetDown(i == FActiveButton);
}

void TllTaskBar::HideMinimized(QMdiSubWindow* AWindow)
{
    QPointer<QMdiSubWindow> window = AWindow;
    // After the state change has been dealt with by the area.
    QTimer::singleShot(0, this, [this, window] {
        // Everything is tested again, because before the timer fires the window may have been
        // closed or restored, or the option switched off.
        if (window && FHideMinimizedMDI && window->isMinimized() && window->isVisible()) {
            window->setProperty(kHiddenMinimized, true);
            window->hide();
            UpdateActiveButton();
        }
    });
}

// Only listens: it returns false throughout, so the watched objects handle their events as usual.
bool TllTaskBar::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    // Nothing of the area is asked here: its viewport and sub-windows also report while the area,
    // or the window itself, is being destroyed and no longer is what it was.
    if (FViewport && AWatched == FViewport) {
        if ((AEvent->type() == QEvent::ChildAdded || AEvent->type() == QEvent::ChildRemoved) &&
            qobject_cast<QMdiSubWindow*>(static_cast<QChildEvent*>(AEvent)->child()))
            ScheduleSynchronize();
        return false;
    }
    auto* window = qobject_cast<QMdiSubWindow*>(AWatched);
    TllTaskButton* button = window ? ButtonOf(window) : nullptr;
    if (!button)
        return false;
    switch (AEvent->type()) {
    case QEvent::WindowStateChange:
        if (window->isMinimized()) {
            if (FHideMinimizedMDI)
                HideMinimized(window);
        } else if (window->property(kHiddenMinimized).toBool()) {
            window->setProperty(kHiddenMinimized, false);
            window->show();
        }
        break;
    case QEvent::WindowTitleChange:
        if (FSynchronizeCaption)
            button->SetFullCaption(window->windowTitle());
        break;
    case QEvent::WindowIconChange:
        if (FSynchronizeIcon)
            button->SynchronizeIcon();
        break;
    case QEvent::Close:
    case QEvent::Destroy:
        // A close can still be refused, so the button is not removed here; the later pass decides
        // by the area's list.
        ScheduleSynchronize();
        break;
    default:
        break;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// Properties

void TllTaskBar::SetMinButtonWidth(int AValue)
{
    // Refuses a value above the maximum, as SetMaxButtonWidth refuses one below the minimum, so
    // the two limits stay in order for the layout. The bar is laid out again only when the present
    // button width breaks the new limit.
    if (AValue == FMinButtonWidth || AValue > FMaxButtonWidth)
        return;
    FMinButtonWidth = AValue;
    if (FButtonWidth < AValue) {
        FButtonWidth = AValue;
        CorrectSize();
        LayoutButtons();
    }
}

void TllTaskBar::SetMaxButtonWidth(int AValue)
{
    if (AValue == FMaxButtonWidth || AValue < FMinButtonWidth)
        return;
    FMaxButtonWidth = AValue;
    if (FButtonWidth > AValue) {
        FButtonWidth = AValue;
        LayoutButtons();
    }
}

void TllTaskBar::SetFlat(bool AValue)
{
    if (AValue == FFlat)
        return;
    FFlat = AValue;
    for (TllTaskButton* button : std::as_const(FButtons))
        button->setAutoRaise(AValue);
}

void TllTaskBar::SetButtonTransparent(bool AValue)
{
    if (AValue == FButtonTransparent)
        return;
    FButtonTransparent = AValue;
    for (TllTaskButton* button : std::as_const(FButtons))
        button->setAttribute(Qt::WA_TranslucentBackground, AValue);
}

void TllTaskBar::SetKind(TllTaskBarKind AValue)
{
    if (AValue == FKind)
        return;
    FKind = AValue;
    CorrectSize();
    RefreshTaskBar();
}

void TllTaskBar::SetHideMinimizedMDI(bool AValue)
{
    FHideMinimizedMDI = AValue;
    for (QMdiSubWindow* child : Children()) {
        if (!child->isMinimized())
            continue;
        if (AValue) {
            HideMinimized(child);
        } else if (child->isHidden()) {
            // Clears the mark, then shows the child without asking for activation. The attribute
            // is taken off again so that later shows behave normally.
            child->setProperty(kHiddenMinimized, false);
            child->setAttribute(Qt::WA_ShowWithoutActivating);
            child->show();
            child->setAttribute(Qt::WA_ShowWithoutActivating, false);
        }
    }
}

void TllTaskBar::SetSynchronizeCaption(bool AValue)
{
    if (AValue == FSynchronizeCaption)
        return;
    FSynchronizeCaption = AValue;
    // Catches up with titles that changed while the option was off; eventFilter ignored those.
    if (AValue)
        for (TllTaskButton* button : std::as_const(FButtons))
            if (button->Form())
                button->SetFullCaption(button->Form()->windowTitle());
}

void TllTaskBar::SetSynchronizeIcon(bool AValue)
{
    if (AValue == FSynchronizeIcon)
        return;
    FSynchronizeIcon = AValue;
    if (AValue)
        for (TllTaskButton* button : std::as_const(FButtons))
            button->SynchronizeIcon();
}

void TllTaskBar::SetColor(const QColor& AValue)
{
    FColor = AValue;
    update();
}

void TllTaskBar::SetBitmap(const QPixmap& AValue)
{
    FBitmap = AValue;
    update();
}

void TllTaskBar::SetPicture(const QPixmap& AValue)
{
    FPicture = AValue;
    if (!FPicture.isNull()) {
        if (FPictureTransparent)
            FPicture.setMask(FPicture.createHeuristicMask());
        // Room for the picture beside at least one button.
        if (FKind == lltbHorizontal)
            setMinimumWidth(qMax(minimumWidth(), FMinButtonWidth + FScrollBarWidth + FPictureWidth + 8));
        else
            setMinimumHeight(qMax(minimumHeight(), FButtonHeight + FScrollBarWidth + FPictureWidth + 8));
    }
    // The picture strip counts in the minimum size, so the size is corrected before the parts are
    // placed.
    CorrectSize();
    RefreshTaskBar();
}

void TllTaskBar::SetPictureWidth(int AValue)
{
    if (AValue == FPictureWidth)
        return;
    FPictureWidth = AValue;
    CorrectSize();
    RefreshTaskBar();
}

void TllTaskBar::SetPictureAlign(TPictureAlign AValue)
{
    if (AValue == FPictureAlign)
        return;
    FPictureAlign = AValue;
    // The alignment moves the parts but does not enter into the bar's size, so no size correction
    // is needed.
    RefreshTaskBar();
}

void TllTaskBar::SetPictureOptions(const TllPictureOptions& AValue)
{
    FPictureOptions = AValue;
    FPictureRect = llPictureRect(Metrics(), FPicture.size(), FPictureOptions);
    update();
}

void TllTaskBar::SetPictureTransparent(bool AValue)
{
    if (AValue == FPictureTransparent)
        return;
    FPictureTransparent = AValue;
    // An empty bitmap takes the mask off again.
    if (!FPicture.isNull())
        FPicture.setMask(AValue ? FPicture.createHeuristicMask() : QBitmap());
    update();
}

// ---------------------------------------------------------------------------------------------
// Size, painting and resizing by mouse

void TllTaskBar::CorrectSize()
{
    ApplySize(size());
}

// Fixes the size across the bar and sets a minimum along it; asking for a length of 0 makes
// llCorrectTaskBarSize answer that minimum. FInternalCorrectSize tells resizeEvent that a size set
// here is already corrected, which stops the two from calling each other in turn.
void TllTaskBar::ApplySize(const QSize& ARequested)
{
    const QSize corrected = llCorrectTaskBarSize(Metrics(), ARequested);
    FInternalCorrectSize = true;
    if (FKind == lltbHorizontal) {
        setMinimumWidth(llCorrectTaskBarSize(Metrics(), QSize(0, corrected.height())).width());
        setFixedHeight(corrected.height());
    } else {
        setMinimumHeight(llCorrectTaskBarSize(Metrics(), QSize(corrected.width(), 0)).height());
        setFixedWidth(corrected.width());
    }
    // Inside a layout the parent decides the size from the limits above; otherwise the bar resizes
    // itself.
    if (!parentWidget() || !parentWidget()->layout())
        resize(corrected);
    FInternalCorrectSize = false;
}

void TllTaskBar::resizeEvent(QResizeEvent* AEvent)
{
    QWidget::resizeEvent(AEvent);
    if (!FInternalCorrectSize) {
        const QSize corrected = llCorrectTaskBarSize(Metrics(), size());
        if (corrected.height() != height() || (FKind == lltbVertical && corrected.width() != width())) {
            ApplySize(size());
            // The corrected size brings a resize event of its own, and that one refreshes the bar.
            return;
        }
    }
    RefreshTaskBar();
}

void TllTaskBar::paintEvent(QPaintEvent*)
{
    if (FNotRePaint)
        return;
    QPainter p(this);
    p.fillRect(rect(), FColor);
    if (!FBitmap.isNull())
        p.drawTiledPixmap(rect(), FBitmap);
    if (!FPicture.isNull() && FPictureWidth > 0 && !FPicture.size().isEmpty()) {
        if (FPictureRect.isEmpty())
            FPictureRect = llPictureRect(Metrics(), FPicture.size(), FPictureOptions);
        if (FPictureOptions.Bevel) {
            // One pixel outside the picture, in the margin llPictureRect left for it. Dark lines
            // at top and left and light ones at bottom and right make it look sunken.
            const QRect frame = FPictureRect.adjusted(-1, -1, 0, 0);
            p.setPen(palette().color(QPalette::Dark));
            p.drawLine(frame.topLeft(), frame.topRight());
            p.drawLine(frame.topLeft(), frame.bottomLeft());
            p.setPen(palette().color(QPalette::Light));
            p.drawLine(frame.bottomLeft(), frame.bottomRight());
            p.drawLine(frame.topRight(), frame.bottomRight());
        }
        p.drawPixmap(FPictureRect, FPicture);
    }
}

void TllTaskBar::mousePressEvent(QMouseEvent* AEvent)
{
    if (AEvent->button() == Qt::LeftButton && AEvent->modifiers() == Qt::NoModifier) {
        FResizing = llResizeEdges(FAlign, AEvent->position().toPoint(), size());
        if (FResizing) {
            // Global coordinates and the starting size are kept, because the bar's own edges move
            // under the mouse during the drag.
            FMouse = AEvent->globalPosition().toPoint();
            FOldSize = size();
        }
    }
    QWidget::mousePressEvent(AEvent);
}

void TllTaskBar::mouseMoveEvent(QMouseEvent* AEvent)
{
    if (!FResizing) {
        const TResizing edges = llResizeEdges(FAlign, AEvent->position().toPoint(), size());
        const bool vertical = edges & (rYt | rYb);
        const bool horizontal = edges & (rXt | rXb);
        // Left with top and right with bottom share one diagonal cursor; the two other corners
        // share the opposite one.
        if (vertical && horizontal)
            setCursor(bool(edges & rXt) == bool(edges & rYt) ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor);
        else if (vertical)
            setCursor(Qt::SizeVerCursor);
        else if (horizontal)
            setCursor(Qt::SizeHorCursor);
        else
            unsetCursor();
        QWidget::mouseMoveEvent(AEvent);
        return;
    }
    const QPoint moved = AEvent->globalPosition().toPoint() - FMouse;
    QSize requested = FOldSize;
    // Dragging the left or top edge outwards gives a negative movement, so it is subtracted: 30
    // pixels to the left make the bar 30 wider.
    if (FResizing & rXt)
        requested.setWidth(FOldSize.width() - moved.x());
    if (FResizing & rXb)
        requested.setWidth(FOldSize.width() + moved.x());
    if (FResizing & rYt)
        requested.setHeight(FOldSize.height() - moved.y());
    if (FResizing & rYb)
        requested.setHeight(FOldSize.height() + moved.y());
    // The width goes first, not below the minimum, so that width() is the new one in the next
    // call. That call snaps the height to rows: with button height 22, a drag to 37 stays at 26
    // and one to 39 jumps to 50.
    if (FResizing & (rXt | rXb))
        setFixedWidth(qMax(requested.width(), llCorrectTaskBarSize(Metrics(), QSize(0, height())).width()));
    ApplySize(QSize(width(), requested.height()));
}

void TllTaskBar::mouseReleaseEvent(QMouseEvent* AEvent)
{
    FResizing = 0;
    unsetCursor();
    QWidget::mouseReleaseEvent(AEvent);
}

void TllTaskBar::leaveEvent(QEvent* AEvent)
{
    // During a drag the pointer may leave the bar, and the resize cursor must stay until the
    // release.
    if (!FResizing)
        unsetCursor();
    QWidget::leaveEvent(AEvent);
}
