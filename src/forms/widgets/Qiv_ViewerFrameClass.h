#pragma once
// The record a viewer package lists a viewer frame class with (AddViewer): the class name, and
// the constructor (owner, meta controller, table id) through which the viewer factory makes the
// frame and gets its viewer interface.
#include "forms/widgets/Fra_ObjectViewer.h"
#include "meta/QIV_DoaMetaController.h"
#include "contract/QIV_DynamicLoadViewers.h"

template <class TFrame>
TQivViewerFrameClass QivViewerFrameClass()
{
    return {QString::fromLatin1(TFrame::staticMetaObject.className()),
            [](QObject* AOwner, TQIV_DOAMetaController* AMetaController, int ATableId) -> QivRef<IQIVObjectViewer> {
                return TQivObjectViewerFrame::Create<TFrame>(AOwner, AMetaController, ATableId)->ViewerRef();
            }};
}
