#pragma once
// A plain viewer of media cards (photo and document cards): the card's title and default
// picture, and its media group units with everything the media frames offer. The media group
// package offers it for tables whose own viewer is not linked into the program. What the frames
// change on the viewer's session is stored with "Lagre", or when the window closes after a question.
#include "media/widgets/Fra_MediaGruppeEnhet_Enkel.h"
#include "media/widgets/Fra_ObjektMedMediaObjekter.h"

class QAction;
class QLabel;

class TQivMediakortViewer : public TframeObjektMedMediaObjekter, public IQivPhotoUploading_ExternalObjectViewer {
    Q_OBJECT
public:
    TQivMediakortViewer(QObject* AOwner, TQIV_MetaController* AMetaController, int ATableId);
    ~TQivMediakortViewer() override;

    void Init(const QivRef<IQivViewerInitArguments>& i_arguments) override;
    void ViewObject(const QString& i_idOfObjectToView, const QivRef<IQIVObjectViewerArgument>& i_customArgument) override;
    void ClearObject(bool i_createNew) override;
    void ParentWindowClosing(TCloseAction& Action) override;

    // IQivPhotoUploading_ExternalObjectViewer
    void RefreshObject() override;
    bool HasObject() override { return TframeObjektMedMediaObjekter::HasObject(); }
    void GetObjectID(QString& o_id) override { o_id = fObjektID; }
    // Stores what the media frames changed on the viewer's session.
    void SaveChanges() override;
    // The viewer's session holds changes not yet stored (the frames' calls, the lists' edits).
    bool HarEndringer();
    QAction* acLagre = nullptr;

    QLabel* lblTittel = nullptr;
    TfraMediaGruppeEnhet_Enkel* fraMediagrupper = nullptr;

private:
    void OppdaterLagre();
    QString fObjektID;
};
