/*
 * Holds a viewer, its control and the scroll area around it as one set, built by Attach and taken
 * down by Release. Attaching again, a failure while wrapping or connecting, and the destructor all
 * go through Release, so the teardown order is kept in one place. The widgets are held by QPointer
 * because Qt may delete them first, through their parent.
 */
#include "forms/widgets/Qiv_ObjectViewerHost.h"

#include "basis/L1DebugWindow.h"
#include "platform/common/QivException.h"

#include <QScrollArea>

TQivObjectViewerHost::~TQivObjectViewerHost()
{
    Release();
}

void TQivObjectViewerHost::Attach(const QivRef<IQIVObjectViewer>& AViewer,
                                  const QivRef<IQIVObjectViewerBrowser>& ABrowser)
{
    QIV_ASSERT(AViewer != nullptr);
    Release();
    fViewer = AViewer;
    fViewerControl = AViewer->GetControl();
    try {
        QIV_ASSERT(fViewerControl != nullptr);
        auto* frame = new QScrollArea;
        frame->setObjectName(QStringLiteral("ViewerScrollArea"));
        frame->setFrameShape(QFrame::NoFrame);
        frame->setFocusPolicy(Qt::NoFocus);
        frame->setWidgetResizable(true);
        frame->resize(fViewerControl->size());
        frame->setWidget(fViewerControl);
        fControl = frame;
        fViewer->SetBrowser(ABrowser);
    } catch (...) {
        Release();
        throw;
    }
}

QWidget* TQivObjectViewerHost::Control() const
{
    QIV_ASSERT(fViewer != nullptr);
    return fControl;
}

QWidget* TQivObjectViewerHost::ViewerControl() const
{
    QIV_ASSERT(fViewer != nullptr);
    return fViewerControl;
}

bool TQivObjectViewerHost::CloseQuery()
{
    if (!fViewer)
        return true;
    // A viewer that leaves the action alone agrees to the close; caNone alone refuses, so another
    // action also answers true.
    TCloseAction action = caFree;
    fViewer->ParentWindowClosing(action);
    return action != caNone;
}

void TQivObjectViewerHost::Release()
{
    if (!fViewer && !fControl && !fViewerControl)
        return;
    // Emptied before the viewer is called, so Viewer() already answers null during the detach.
    QivRef<IQIVObjectViewer> viewer = std::move(fViewer);
    fViewer.reset();
    if (viewer) {
        // Also on the way out of a failure or a destructor: the viewer must let go of the browser
        // whatever else goes wrong.
        try {
            viewer->SetBrowser(nullptr);
        } catch (const std::exception& e) {
            DebugWindow()->Warning(QStringLiteral("Kunne ikke koble vieweren fra: ") + QString::fromUtf8(e.what()));
        }
    }
    viewer.reset();
    // the scroll area takes the viewer's control along
    QWidget* const owner = fControl ? fControl.data() : fViewerControl.data();
    // Without a scroll area, as when Attach failed before fControl was set, the bare control is
    // deleted instead. Where Qt has already deleted both, the pointers read null and this does
    // nothing.
    delete owner;
    fControl.clear();
    fViewerControl.clear();
}
