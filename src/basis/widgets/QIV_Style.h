#pragma once
// The program's style: the machine's own style, with the frames that every card and form repaints
// as its values change drawn once per size and state and then copied. A viewer stepping through
// cards changes a dozen line edits at each step; their rounded, anti-aliased frames cost far more
// to draw than the texts in them, and they are the same pixels every time. The group boxes and tab
// panes behind those fields are painted into the scatter of rectangles the changed fields leave,
// one rectangle at a time. A tab widget's page paints the part of the pane behind it itself, so
// that a field changed on a page repaints the page and what is on it, not every tab widget and
// window it sits in. A group box's title is measured once per size and text, and a text that
// falls wholly outside the region being painted is not laid out to be clipped away. On a screen
// scaled by a fraction (1.25, 1.5) the frame of a scroll area (a memo, a list, a grid) is drawn on
// whole device pixels, so that none of its edges is lost.

#include <QCache>
#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QPixmap>
#include <QProxyStyle>
#include <QStyleOptionTabWidgetFrame>
#include <optional>

class TQivStyle : public QProxyStyle {
public:
    // Over the style Qt would choose for this machine, or over ABase (taken over) when given.
    explicit TQivStyle(QStyle* ABase = nullptr);

    void drawPrimitive(PrimitiveElement AElement, const QStyleOption* AOption, QPainter* APainter,
                       const QWidget* AWidget = nullptr) const override;
    void drawItemText(QPainter* APainter, const QRect& ARect, int AFlags, const QPalette& APalette, bool AEnabled,
                      const QString& AText, QPalette::ColorRole ATextRole = QPalette::NoRole) const override;
    QRect subControlRect(ComplexControl AControl, const QStyleOptionComplex* AOption, SubControl ASubControl,
                         const QWidget* AWidget = nullptr) const override;
    void polish(QWidget* AWidget) override;
    void unpolish(QWidget* AWidget) override;
    using QProxyStyle::polish;
    using QProxyStyle::unpolish;

protected:
    bool eventFilter(QObject* AObject, QEvent* AEvent) override;

private:
    // A page of a tab widget paints the pane behind it; one that cannot (its tab widget shows no
    // pane, or it paints its own background) is left to Qt again.
    void TakePage(QWidget* APage);
    void LeavePage(QWidget* APage);
    void PaintBehindPage(QWidget* APage, const QRegion& ARegion);

    // A tab widget's pane painted into a region of many rectangles, one rectangle at a time;
    // false where it is not (the caller draws it whole).
    bool DrawPaneByRects(const QStyleOption* AOption, QPainter* APainter, const QWidget* AWidget) const;

    // A styled panel's frame (a scroll area's: memos, lists, grids) on a painter scaled by a
    // fraction, as one device pixel along the outermost pixels the widget paints, in the colour
    // the base style draws it; false where it is not (the caller lets the base style draw it).
    bool DrawFrameOnWholePixels(const QStyleOption* AOption, QPainter* APainter, const QWidget* AWidget) const;

    // What the base style draws a copied element or a pane from: its kind, size, state, palette,
    // direction, device pixel ratio, the painter's render hints and what else the element is
    // drawn from.
    struct TDrawnFrom {
        int Element = -1;
        int Parts[5] = {0, 0, 0, 0, 0};
        uint State = 0;
        QSize Size;
        qint64 Palette = 0;
        qreal Dpr = 1;
        int Direction = 0;
        int Hints = 0;
        bool operator==(const TDrawnFrom& AOther) const;
    };
    friend size_t qHash(const TDrawnFrom& AKey, size_t ASeed);
    // The element as the base style draws it alone, kept by what it is drawn from (its bytes
    // count against the cache's size).
    mutable QCache<TDrawnFrom, QPixmap> fCopies{10 * 1024 * 1024};
    // The one colour inside a pane, or none where the base style paints more than one, by the
    // pane's kind, state and palette.
    mutable QHash<TDrawnFrom, std::optional<QRgb>> fPaneInside;
    // The one colour of a styled panel's frame line, or none where the base style draws more than
    // a line of one colour, by the frame's state and palette.
    mutable QHash<TDrawnFrom, std::optional<QRgb>> fFrameLine;
    // A group box's parts where the base style placed them last, and what it placed them from.
    struct TGroupBoxParts {
        QRect Rect;
        QString Text;
        QFontMetrics Metrics{QFont()};
        uint SubControls = 0, Features = 0, State = 0;
        int LineWidth = 0, MidLineWidth = 0, Alignment = 0, Direction = 0;
        QHash<int, QRect> Parts;
    };
    mutable QHash<const QWidget*, TGroupBoxParts> fGroupBoxes;
    // The pane each tab widget last painted, as it painted it: its pages paint their part of it.
    mutable QHash<const QWidget*, QStyleOptionTabWidgetFrame> fPanes;
    bool fBehindPage = false; // a page paints the pane behind it
};

// Whether AStyle is the machine's Fusion style, or a proxy over it: the style whose drawing the
// program's copies and kept layouts reproduce.
bool QivStyleIsFusionBased(const QStyle* AStyle);

// Makes TQivStyle the application's style; call once, with the application object made.
void QivInstallStyle();
