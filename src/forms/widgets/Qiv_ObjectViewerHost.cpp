#include "forms/widgets/Qiv_ObjectViewerHost.h"

#include "basis/L1DebugWindow.h"
#include "platform/common/QivException.h"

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
    fControl = AViewer->GetControl();
    try {
        QIV_ASSERT(fControl != nullptr);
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

bool TQivObjectViewerHost::CloseQuery()
{
    if (!fViewer)
        return true;
    TCloseAction action = caFree;
    fViewer->ParentWindowClosing(action);
    return action != caNone;
}

void TQivObjectViewerHost::Release()
{
    if (!fViewer && !fControl)
        return;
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
    delete fControl.data();
    fControl.clear();
}
