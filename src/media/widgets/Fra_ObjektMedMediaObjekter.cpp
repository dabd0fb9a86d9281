/*
 * Builds the frame around a viewer's picture panel and answers its host's requests by showing the
 * open object again. The object's id lives in the subclass, reached by casting this frame to
 * IQivPhotoUploading_ExternalObjectViewer. Init has to run before VisMediaGruppe, since the mini
 * picture is made there.
 */
#include "media/widgets/Fra_ObjektMedMediaObjekter.h"

#include "ui_Fra_ObjektMedMediaObjekter.h"

#include <QAction>
#include <QToolBar>

TframeObjektMedMediaObjekter::TframeObjektMedMediaObjekter(QObject* AOwner, TQIV_MetaController* AMetaController,
                                                           int ATableId)
    : TQivObjectViewerFrame(AOwner, AMetaController, ATableId)
{
    // The ui object lasts only for the constructor, but the widgets it makes are children of this
    // frame, so the pointers copied from it stay valid.
    Ui::frameObjektMedMediaObjekter ui;
    ui.setupUi(this);
    ControlBar1 = ui.ControlBar1;
    pnlToolbar = ui.pnlToolbar;
    Panel1 = ui.Panel1;
    pnlImageThumbnail = ui.pnlImageThumbnail;
    pnlHeader = ui.pnlHeader;
    pnlClient = ui.pnlClient;
    acGotoPrev = ui.acGotoPrev;
    acGotoNext = ui.acGotoNext;
    ControlBar1->addAction(acGotoPrev);
    ControlBar1->addAction(acGotoNext);
    connect(acGotoPrev, &QAction::triggered, this, [this] { QivRunCommand([this] { GotoPreviousObject(); }); });
    connect(acGotoNext, &QAction::triggered, this, [this] { QivRunCommand([this] { GotoNextObject(); }); });
}

QString TframeObjektMedMediaObjekter::ObjektID()
{
    // A cast across to an interface this class does not declare: it succeeds only when the
    // concrete subclass does, and not yet while this base's constructor runs.
    auto* viewer = dynamic_cast<IQivPhotoUploading_ExternalObjectViewer*>(this);
    QIV_ASSERT(viewer != nullptr);
    QString id;
    viewer->GetObjectID(id);
    return id;
}

void TframeObjektMedMediaObjekter::Init(const QivRef<IQivViewerInitArguments>& i_arguments)
{
    TQivObjectViewerFrame::Init(i_arguments);
    QivRef<IQivDBServices> services = GetDBServices();
    QIV_ASSERT(services != nullptr);
    services->AssignConnectionToAll(this);
    auto* viewer = dynamic_cast<IQivPhotoUploading_ExternalObjectViewer*>(this);
    QIV_ASSERT(viewer != nullptr);
    // A repeated Init binds the existing mini picture to the new services and viewer, so the panel
    // never holds two.
    if (!fMiniBildeFrame)
        fMiniBildeFrame = CreateMiniBildeFrame(pnlImageThumbnail, services, MetaTable(), viewer);
    else
        fMiniBildeFrame->InitMiniBildeViewer(services, MetaTable(), viewer);
}

void TframeObjektMedMediaObjekter::RefreshObject()
{
    ViewObject(ObjektID(), nullptr);
}

bool TframeObjektMedMediaObjekter::HasObject()
{
    return !ObjektID().isEmpty();
}

void TframeObjektMedMediaObjekter::SaveChanges()
{
    ViewObject(ObjektID(), nullptr);
}

void TframeObjektMedMediaObjekter::VisMediaGruppe(int i_mediaGruppeEnhetsID)
{
    QIV_ASSERT(fMiniBildeFrame != nullptr);
    fMiniBildeFrame->VisMediaGruppe(i_mediaGruppeEnhetsID);
}
