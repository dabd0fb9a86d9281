#pragma once
// The base of viewers whose objects carry photographs: the mini picture of the object in the
// upper left corner, "Forrige" and "Neste", and defaults of what the media frames ask of their
// host. A subclass declares IQivPhotoUploading_ExternalObjectViewer, maps RefreshObject, HasObject
// and SaveChanges to the operations here and supplies GetObjectID; it puts its own controls in
// pnlHeader (beside the picture) and pnlClient (below).
#include "forms/widgets/Fra_ObjectViewer.h"
#include "media/widgets/Fra_MiniBilde.h"

class QAction;
class QToolBar;
class QWidget;

class TframeObjektMedMediaObjekter : public TQivObjectViewerFrame {
    Q_OBJECT
public:
    TframeObjektMedMediaObjekter(QObject* AOwner, TQIV_MetaController* AMetaController, int ATableId);

    void Init(const QivRef<IQivViewerInitArguments>& i_arguments) override;
    // Shows the object again (the id GetObjectID gives).
    virtual void RefreshObject();
    // GetObjectID gives an id.
    virtual bool HasObject();
    // Stores pending edits; the base shows the object again.
    virtual void SaveChanges();
    void VisMediaGruppe(int i_mediaGruppeEnhetsID);

    TfraMiniBilde* MiniBildeFrame() const { return fMiniBildeFrame; }

    QToolBar* ControlBar1 = nullptr;
    QWidget* pnlToolbar = nullptr;
    QWidget* Panel1 = nullptr;
    QWidget* pnlImageThumbnail = nullptr;
    QWidget* pnlHeader = nullptr;
    QWidget* pnlClient = nullptr;
    QAction* acGotoPrev = nullptr;
    QAction* acGotoNext = nullptr;

protected:
    // The id of the open object, through the interface the subclass declares.
    QString ObjektID();
    TfraMiniBilde* fMiniBildeFrame = nullptr;
};
