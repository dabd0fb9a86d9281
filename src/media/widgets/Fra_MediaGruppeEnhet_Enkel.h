#pragma once
// The media group units of one object in its viewer: the list of units (stamp picture, relation,
// file name, title), the persons of the current unit, its files with their recording, media
// object and analog data, and the tool bar: new photographs or documents, save, default picture,
// unlink, delete, and the auto-upload controls. TQivMediagruppeEnheter does the work; the host
// viewer hands the frame an IQivPhotoUploading_ExternalObjectViewer and follows it with
// VisMediaGrupper.
#include "forms/widgets/Fra_ObjectViewer.h"
#include "media/QIV_CaptureOne.h"
#include "media/QIV_MediaFrames.h"

#include <functional>
#include <memory>

class QCheckBox;
class QGroupBox;
class QLabel;
class QTabWidget;
class QToolButton;
class TQivGrid;
class TQivLookupDelegate;

class TfraMediaGruppeEnhet_Enkel : public TQivObjectViewerFrame, public IPersonuniversProvider {
    Q_OBJECT
public:
    explicit TfraMediaGruppeEnhet_Enkel(QWidget* AParent);
    TfraMediaGruppeEnhet_Enkel(QObject* AOwner, TQIV_MetaController* AMetaController, int ATableId);
    ~TfraMediaGruppeEnhet_Enkel() override;

    void InitForMediakortViewer(const QivRef<IQivDBServices>& i_dbServices, TQivMetaData_Table* i_mediakortTabell,
                                IQivPhotoUploading_ExternalObjectViewer* i_externalObjectViewer);
    void InitForSamlingsobjektViewer(const QivRef<IQivDBServices>& i_dbServices,
                                     TQivMetaData_Table* i_samlingsobjektTabell,
                                     IQivPhotoUploading_ExternalObjectViewer* i_externalObjectViewer);
    // Shows the units of the object; a failure shows in the frame, never reaches the caller.
    void VisMediaGrupper(const QString& i_objektID);

    void ViewObject(const QString& i_idOfObjectToView, const QivRef<IQIVObjectViewerArgument>& i_customArgument) override;
    void ParentWindowClosing(TCloseAction& Action) override;
    void Init(const QivRef<IQivViewerInitArguments>& i_arguments) override;
    QivRef<IQivDBServices> GetDBServices() override;
    int GetPersonUniversID() override { return fEnheter->GetPersonUniversID(); }

    // The image file the user chooses; aborts silently when none.
    virtual QString VelgBildefil();

    // The auto-upload of the frame's object (made at initialisation with the user's stored
    // settings), and its folder listener while the "Autoopplasting" box is on; the box is on only
    // while the listener runs. Switched on with settings that do not hold, the box goes off again,
    // the reason is told, and "Instillinger" stays at hand: after OK there it is tried again.
    bool AutoOpplastingAktivert() const { return fAutoOpplastingAktivert; }
    void SetAutoOpplastingAktivert(bool AAktivert);
    const QivRef<IQivMediaAutoOpplasting>& MediaAutoOpplastingsobjekt() const { return fMediaAutoOpplastingsobjekt; }
    const QivRef<IQivPhotoDevelopDirectoryListener>& PhotoDevelopDirectoryListener() const
    {
        return fPhotoDevelopDirectoryListener;
    }
    // "Instillinger": the settings window; after OK the auto-upload starts again on the new settings.
    void Instillinger();

    TQivMediagruppeEnheter* Enheter() const { return fEnheter; }
    int GjeldendeMediagruppeEnhetsID() const { return fEnheter->GjeldendeMediagruppeEnhetsID(); }
    // Shows the current file: the picture window, the desktop's program for a document.
    void VisMediafil();
    // Saves the current file where the user chooses.
    void LastNedMediafil();
    // The operations of the tool bar, as its buttons run them.
    void NyttFoto();
    void UpdateActions();

    QToolButton *btnNyttFoto = nullptr, *btnKamera = nullptr, *btnFremkalling = nullptr, *btnLagre = nullptr,
                *btnSettDefault = nullptr, *btnFjernKobling = nullptr, *btnSlettFoto = nullptr,
                *btnInstillinger = nullptr, *btnStatus = nullptr, *btnLogg = nullptr, *btnTilknyttRawFil = nullptr;
    QToolButton *btnPersonNy = nullptr, *btnPersonSlett = nullptr, *btnPersonLagre = nullptr,
                *btnPersonAngre = nullptr, *btnPersonOppfrisk = nullptr;
    QCheckBox* chkAutoopplasting = nullptr;
    QLabel* lblException = nullptr;
    TQivGrid *grdMediagrupper = nullptr, *grdPersoner = nullptr, *grdFiler = nullptr, *grdOpptak = nullptr,
             *grdMediaobjekt = nullptr, *grdAvansert = nullptr, *grdAnalog = nullptr;
    QTabWidget* pcDetaljer = nullptr;

private:
    void Build();
    void InternalInit(const QivRef<IQivDBServices>& i_dbServices, TQivMetaData_Table* i_samlingsobjektTabell,
                      IQivPhotoUploading_ExternalObjectViewer* i_externalObjectViewer,
                      TQivMetaData_Table* i_mediakortTabell);
    void Kjoer(const std::function<void()>& ACommand);
    void SettKolonner();
    void StartDragAvEnheter();
    void AnvendAutoOpplasting();

    TQivMediagruppeEnheter* fEnheter = nullptr;
    TQivLookupDelegate* fRelasjonOppslag = nullptr;
    TQivLookupDelegate* fPersonOppslag = nullptr;
    TQivLookupDelegate* fRolleOppslag = nullptr;
    QivRef<IQivMediaAutoOpplasting> fMediaAutoOpplastingsobjekt;
    QivRef<IQivPhotoDevelopDirectoryListener> fPhotoDevelopDirectoryListener;
    std::unique_ptr<IQivPhotoUploading_ExternalObjectViewer> fEgenVert;
    bool fAutoOpplastingAktivert = false;
    bool fAutoOpplastingVenter = false; // switched on, but its settings did not hold
    QPoint fPressPos;
    bool fDragPending = false;
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;
};
