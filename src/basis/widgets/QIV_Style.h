#pragma once
// The program's style: the machine's own style, with the frames that every card and form repaints
// as its values change drawn once per size and state and then copied. A viewer stepping through
// cards changes a dozen line edits at each step; their rounded, anti-aliased frames cost far more
// to draw than the texts in them, and they are the same pixels every time. The group boxes and tab
// panes behind those fields are painted into the scatter of rectangles the changed fields leave,
// one rectangle at a time. A tab widget's page paints the part of the pane behind it itself, so
// that a field changed on a page repaints the page and what is on it, not every tab widget and
// window it sits in.

#include <QHash>
#include <QProxyStyle>
#include <QStyleOptionTabWidgetFrame>
#include <optional>

class TQivStyle : public QProxyStyle {
public:
    // Over the style Qt would choose for this machine, or over ABase (taken over) when given.
    explicit TQivStyle(QStyle* ABase = nullptr);

    void drawPrimitive(PrimitiveElement AElement, const QStyleOption* AOption, QPainter* APainter,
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

    // The one colour inside a pane, or none where the base style paints more than one, by the
    // pane's kind, state and palette.
    mutable QHash<QString, std::optional<QRgb>> fPaneInside;
    // The pane each tab widget last painted, as it painted it: its pages paint their part of it.
    mutable QHash<const QWidget*, QStyleOptionTabWidgetFrame> fPanes;
    bool fBehindPage = false; // a page paints the pane behind it
};

// Whether AStyle is the machine's Fusion style, or a proxy over it: the style whose drawing the
// program's copies and kept layouts reproduce.
bool QivStyleIsFusionBased(const QStyle* AStyle);

// Makes TQivStyle the application's style; call once, with the application object made.
void QivInstallStyle();
