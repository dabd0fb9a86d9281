#pragma once
// The viewer id of a viewer with media: the class name of the control it shows, under which the
// automatic upload keeps its settings.
#include "media/QIV_PhotoUploading.h"

void QivPhotoUploading_GetViewerID(const QivRef<IQivPhotoUploading_ExternalObjectViewer>& i_externalObjectViewer,
                                   QString& o_viewerID);
