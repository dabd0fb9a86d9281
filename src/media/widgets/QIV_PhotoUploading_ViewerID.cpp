/*
 * Asks the media viewer for its IQIVObjectViewer interface, which it must have, and takes the
 * class name from that as the id.
 */
#include "media/widgets/QIV_PhotoUploading_ViewerID.h"

#include "basis/widgets/QIV_BasisWidgets.h"

void QivPhotoUploading_GetViewerID(const QivRef<IQivPhotoUploading_ExternalObjectViewer>& i_externalObjectViewer,
                                   QString& o_viewerID)
{
    const QivRef<IQIVObjectViewer> viewer = Supports<IQIVObjectViewer>(i_externalObjectViewer);
    QIV_ASSERT(viewer != nullptr);
    o_viewerID = QivObjectViewerClassName(viewer);
}
