#pragma once
// The program's style: the machine's own style, with the frames that every card and form repaints
// as its values change drawn once per size and state and then copied. A viewer stepping through
// cards changes a dozen line edits at each step; their rounded, anti-aliased frames cost far more
// to draw than the texts in them, and they are the same pixels every time. The group boxes and tab
// panes behind those fields are painted into the scatter of rectangles the changed fields leave,
// one rectangle at a time.

#include <QHash>
#include <QProxyStyle>
#include <optional>

class TQivStyle : public QProxyStyle {
public:
    // Over the style Qt would choose for this machine, or over ABase (taken over) when given.
    explicit TQivStyle(QStyle* ABase = nullptr);

    void drawPrimitive(PrimitiveElement AElement, const QStyleOption* AOption, QPainter* APainter,
                       const QWidget* AWidget = nullptr) const override;

private:
    // A tab widget's pane painted into a region of many rectangles, one rectangle at a time;
    // false where it is not (the caller draws it whole).
    bool DrawPaneByRects(const QStyleOption* AOption, QPainter* APainter, const QWidget* AWidget) const;

    // The one colour inside a pane, or none where the base style paints more than one, by the
    // pane's kind, state and palette.
    mutable QHash<QString, std::optional<QRgb>> fPaneInside;
};

// Makes TQivStyle the application's style; call once, with the application object made.
void QivInstallStyle();
