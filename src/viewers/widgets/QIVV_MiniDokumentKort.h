#pragma once
// The small viewer of document cards: the card's id, file name and media group unit with its
// stamp picture, "Vis på web" that opens the document in the web document service, and a tool
// bar that registers new document cards, saves, refreshes and browses. Edits of the file name
// live in the viewer's session until "Lagre Dokumentkort", or until leaving the card asks.
#include "media/widgets/Fra_ObjektMedMediaObjekter.h"
#include "media/QIV_PhotoUploading.h"

class QAction;
class QLineEdit;
class QPushButton;
class TOracleDataSet;
class TQivFieldBinder;
class TQivMiniDokumentKortModel;

// The page of a document in the web document service: by media group unit when there is one,
// else by the stored file name (percent-encoded, so '&', '#', spaces and letters like 'ø' reach
// the service as they are stored).
QString QivWebDokumentAdresse(int i_mediagruppeEnhetsID, const QString& i_filnavn);

class TQIVV_MiniDokumentKort : public TframeObjektMedMediaObjekter, public IQivPhotoUploading_ExternalObjectViewer {
    Q_OBJECT
public:
    TQIVV_MiniDokumentKort(QObject* AOwner, TQIV_MetaController* AMetaController, int ATableId);
    ~TQIVV_MiniDokumentKort() override;

    void Init(const QivRef<IQivViewerInitArguments>& i_arguments) override;
    void ViewObject(const QString& i_idOfObjectToView, const QivRef<IQIVObjectViewerArgument>& i_customArgument) override;
    void ParentWindowClosing(TCloseAction& Action) override;

    // IQivPhotoUploading_ExternalObjectViewer
    void RefreshObject() override { TframeObjektMedMediaObjekter::RefreshObject(); }
    bool HasObject() override { return TframeObjektMedMediaObjekter::HasObject(); }
    void GetObjectID(QString& o_id) override;
    void SaveChanges() override;

    // The current card's id, 0 without one.
    int DokumentkortID() const;
    // Opens the current card's document in the web document service.
    void VisPaaWeb();
    void UpdateActions();

    TOracleDataSet* dsetDokumentkort = nullptr;
    QLineEdit* edtDokumentkortID = nullptr;
    QLineEdit* edtFilnavn = nullptr;
    QLineEdit* edtMediagruppeEnhetsID = nullptr;
    QPushButton* btnVisPaaWeb = nullptr;
    QAction* acNyttDokumentKort = nullptr;
    QAction* acNyeDokumentKort = nullptr;
    QAction* acLagre = nullptr;
    QAction* acOppfrisk = nullptr;
    QAction* acSlett = nullptr;

protected:
    void resizeEvent(QResizeEvent* AEvent) override;

private:
    bool HarEndringer();
    // Yes saves, No discards, Cancel is the silent abort.
    void TilbyLagring();
    void Forkast();
    TQivMiniDokumentKortModel* fModel = nullptr;
    TQivFieldBinder* fFelter = nullptr;
};

inline const QString QivMiniDokumentKortText_Lagre =
    QStringLiteral("Ønsker du å lagre endringene du nettopp har foretatt på dokumentkortet?");
inline const QString QivMiniDokumentKortText_IngenKort =
    QStringLiteral("Ikke noe aktivt dokumentkort, derfor ingenting å vise.");
inline const QString QivMiniDokumentKortText_IngentingAVise =
    QStringLiteral("Vi har verken mediagruppe eller filnavn for dette dokumentkortet, så vi kan ikke vise noe.");
