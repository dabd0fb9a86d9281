#pragma once
// What a window that docks a viewer does with it, in one place. The window attaches its browser
// (which initialises the viewer), asks the viewer before it closes, and lets the viewer go on
// every path: when the close is granted, when the window is destroyed and when attaching fails.
// Letting go detaches the browser first and then frees the viewer's control with the datasets it
// holds, so a viewer never outlives the session of the window that fed it.
#include "basis/QIV_Basis.h"

#include <QPointer>
#include <QWidget>

class TQivObjectViewerHost {
public:
    TQivObjectViewerHost() = default;
    TQivObjectViewerHost(const TQivObjectViewerHost&) = delete;
    TQivObjectViewerHost& operator=(const TQivObjectViewerHost&) = delete;
    ~TQivObjectViewerHost();

    // Holds the viewer and attaches the browser. When attaching fails the viewer is let go and
    // the error goes to the caller.
    void Attach(const QivRef<IQIVObjectViewer>& AViewer, const QivRef<IQIVObjectViewerBrowser>& ABrowser);
    QivRef<IQIVObjectViewer> Viewer() const { return fViewer; }
    // What the window docks: the viewer's control in a frameless scroll area, so that a viewer
    // laid out wider or taller than the room the window gives it (a scaled screen) scrolls
    // instead of being cut or making the window wider than the screen (asserted while a viewer
    // is held).
    QWidget* Control() const;
    // The viewer's own control inside it.
    QWidget* ViewerControl() const;

    // The window is about to close: the viewer gets the close action free and may keep the
    // window open by setting none. True when the window may close.
    bool CloseQuery();
    // Detaches the browser, drops the viewer and frees its control. Nothing when none is held.
    void Release();

private:
    QivRef<IQIVObjectViewer> fViewer;
    QPointer<QWidget> fControl;
    QPointer<QWidget> fViewerControl;
};
