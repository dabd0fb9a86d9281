#pragma once
// The program's style: the machine's own style, with the frames that every card and form repaints
// as its values change drawn once per size and state and then copied. A viewer stepping through
// cards changes a dozen line edits at each step; their rounded, anti-aliased frames cost far more
// to draw than the texts in them, and they are the same pixels every time.

#include <QProxyStyle>

class TQivStyle : public QProxyStyle {
public:
    // Over the style Qt would choose for this machine, or over ABase (taken over) when given.
    explicit TQivStyle(QStyle* ABase = nullptr);

    void drawPrimitive(PrimitiveElement AElement, const QStyleOption* AOption, QPainter* APainter,
                       const QWidget* AWidget = nullptr) const override;
};

// Makes TQivStyle the application's style; call once, with the application object made.
void QivInstallStyle();
