#pragma once
// A plain viewer of media cards (photo and document cards): the card's title and default
// picture, and its media group units with everything the media frames offer. The media group
// package offers it for tables whose own viewer is not linked into the program.
#include "media/Fra_MediaGruppeEnhet_Enkel.h"
#include "media/Fra_ObjektMedMediaObjekter.h"

class QLabel;

class TQivMediakortViewer : public TframeObjektMedMediaObjekter, public IQivPhotoUploading_ExternalObjectViewer {
    Q_OBJECT
public:
    TQivMediakortViewer(QObject* AOwner, TQIV_MetaController* AMetaController, int ATableId);

    void Init(const QivRef<IQivViewerInitArguments>& i_arguments) override;
    void ViewObject(const QString& i_idOfObjectToView, const QivRef<IQIVObjectViewerArgument>& i_customArgument) override;
    void ClearObject(bool i_createNew) override;
    void ParentWindowClosing(TCloseAction& Action) override;

    // IQivPhotoUploading_ExternalObjectViewer
    void RefreshObject() override { TframeObjektMedMediaObjekter::RefreshObject(); }
    bool HasObject() override { return TframeObjektMedMediaObjekter::HasObject(); }
    void GetObjectID(QString& o_id) override { o_id = fObjektID; }
    void SaveChanges() override {}

    QLabel* lblTittel = nullptr;
    TfraMediaGruppeEnhet_Enkel* fraMediagrupper = nullptr;

private:
    QString fObjektID;
};
