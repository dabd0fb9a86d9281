#pragma once
// The viewer of one natural-history object: number, description, Latin and Norwegian name,
// subject area, collection and object type from their lists, storage place, old number, barcode
// id and the web-publishing flag, with the object's stamp picture and its picture from the web
// image service ("Last bilde"). New objects come one at a time ("Ny") or many at once
// ("Opprett nye objekter"), optionally with subject area, collection and object type of the object
// shown before ("Kopier fra forrige"). Users with the photo role upload and link photos on the
// tab "Foto". Edits live in the viewer's session until "Lagre" or "Angre".
#include "forms/widgets/Fra_CommonBasicObjectViewer.h"
#include "media/QIV_PhotoUploading.h"
#include "viewers/U_NH_ObjektModel.h"

#include <QHash>
#include <functional>
#include <utility>

class QAction;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;
class TOracleDataSet;
class TQivFieldBinder;
class TQivImageView;
class TQivPictureSource;
class TfraMediaGruppeEnhet_Enkel;
class TfraMiniBilde;

class TQIV_NH_OBJEKT_VIEWER : public TQivCommonBasicObjectViewer, public IQivPhotoUploading_ExternalObjectViewer {
    Q_OBJECT
public:
    TQIV_NH_OBJEKT_VIEWER(QObject* AOwner, TQIV_MetaController* AMetaController, int ATableId);
    ~TQIV_NH_OBJEKT_VIEWER() override;

    void Init(const QivRef<IQivViewerInitArguments>& i_arguments) override;
    QString CreateNewObject() override;
    void LoadObject() override;

    // IQivPhotoUploading_ExternalObjectViewer
    void RefreshObject() override;
    bool HasObject() override { return !FObjectId.isEmpty(); }
    void GetObjectID(QString& o_id) override { o_id = FObjectId; }
    void SaveChanges() override {}

    // "Opprett nye objekter": asks how many and creates them; the object shown stays.
    void OpprettNyeObjekter();
    // Deletes the object shown after the hideable question; "Lagre" stores the deletion.
    void SlettObjekt();
    // Fetches the object's picture from the web image service into the image view.
    void LastBilde();
    // The address "Last bilde" fetched last.
    QString BildeAdresse() const { return fBildeAdresse; }
    void UpdateActions();
    // Prints the label of one object (i_sted: of a storage place, by its id alone) and keeps its
    // text in fSisteStrekkode.
    void SkrivUtStrekkode(qlonglong i_objectID, bool i_sted);
    // The same, shown in the print preview first.
    void SkrivUtStrekkodeUI(qlonglong i_objectID, bool i_sted);
    // "Skriv ut strekkode for gjenstand": the label of the object shown.
    void SkrivUtStrekkodeForGjenstand();
    // "Lag strekkoder for gjenstander": the labels of the objects from "Fra ID" to "Til ID", one
    // a page, in the print preview, and their lines, laid out for a sheet of labels, on the
    // clipboard.
    void LagStrekkoderGjenstander();
    // "Lag strekkoder for magasin": the same for every storage place that carries a barcode.
    void LagStrekkoderMagasin();

    bool FotoOpplasting() const { return Ffoto_opplasting; }
    const TQivNHObjektForrige& Forrige() const { return fSiste; }
    // The control that shows a column of the object.
    QWidget* Kontroll(const QString& AKolonne) const;

    TOracleDataSet* OracleDataSet = nullptr;
    TOracleDataSet* dsetFagomr = nullptr;
    TOracleDataSet* dsetSamling = nullptr;
    TOracleDataSet* dsetObjekttype = nullptr;
    QAction* ActionNew = nullptr;
    QAction* ActionCommit = nullptr;
    QAction* ActionRollback = nullptr;
    QAction* ActionDelete = nullptr;
    QAction* ActionPrevious = nullptr;
    QAction* ActionNext = nullptr;
    QAction* acDebug = nullptr;
    QTabWidget* pgcHoved = nullptr;
    QCheckBox* chkKopierFraForrige = nullptr;
    QPushButton* btnLastBilde = nullptr;
    QPushButton* btnOpprettNye = nullptr;
    QPushButton* btnSkrivUtStrekkode = nullptr;
    QPushButton* btnStrekkoderGjenstander = nullptr;
    QPushButton* btnStrekkoderMagasin = nullptr;
    QWidget* pnlMiniBilde = nullptr;
    QWidget* pnlBilde = nullptr;
    QLineEdit *edtFraID = nullptr, *edtTilID = nullptr, *edtKolonner = nullptr, *edtRader = nullptr;
    TfraMediaGruppeEnhet_Enkel* FFotoFrame = nullptr;
    TfraMiniBilde* FfraMinibilde = nullptr;
    TQivImageView* FImageEnView = nullptr;
    QString fSisteStrekkode;

    TQivNHObjektModel* Model() const { return fModel; }

private:
    void HuskVerdier();
    bool ViserObjekt() const;
    QString StrekkodeTekst(qlonglong AID, bool ASted);
    // Labels as a page: printed, or with AForhaandsvisning shown in the print preview.
    void SkrivUtEtiketter(const QString& AHtml, bool AForhaandsvisning);
    // "Kolonner" and "Rader pr etikett", checked before anything is printed.
    std::pair<int, int> StrekkodeOppsett() const;
    // The labels shown in the print preview as a sheet of the layout, laid out on the clipboard
    // and the message told.
    void LeggUtStrekkoder(const QStringList& ATekster, int AKolonner, int ARader, const QString& AMelding);
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

    TQivNHObjektModel* fModel = nullptr;
    TQivFieldBinder* fFelter = nullptr;
    QHash<QString, QWidget*> fKontroller;
    TQivNHObjektForrige fSiste;
    bool Ffoto_opplasting = false;
    TQivPictureSource* fBilder = nullptr;
    QString fBildeAdresse;
};
