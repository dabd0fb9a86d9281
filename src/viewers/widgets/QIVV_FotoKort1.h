#pragma once
// The photo card viewer: one row of a photo schema's FOTOARK table, docked beside the result of
// the photo card search. The head of the card and its "Klassifikasjon" page are edited on the
// search form's session and stored with "Lagre Fotokort" (or after the question when the user
// leaves the card); "Fotografier" holds the card's media group units.
#include "media/widgets/Fra_MediaGruppeEnhet_Enkel.h"
#include "media/widgets/Fra_ObjektMedMediaObjekter.h"
#include "viewers/widgets/Fra_FotokortKlassifikasjon.h"
#include "viewers/widgets/QIVFrame_Fotokort1_Fotoliste.h"
#include "viewers/U_PackageWrapper_GeneriskFoto.h"
#include "viewers/QIV_FotoMuseum.h"
#include "viewers/widgets/QIVV_FotoKortCustomizer.h"
#include "viewers/U_FotoKortModel.h"

#include <functional>

class QAction;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QTabWidget;
class QToolBar;
class TOracleDataSet;
class TQivFeltSkjema;
class IQivKopieringsoppsett_Combobox;
class TQivFieldBinder;


class TQIVVFotoark1 : public TframeObjektMedMediaObjekter,
                      public IQivPhotoUploading_ExternalObjectViewer,
                      public IQivFotolisteKort,
                      public IQivFotoKortViewerForm {
    Q_OBJECT
public:
    TQIVVFotoark1(QObject* AOwner, TQIV_MetaController* AMetaController, int ATableId);
    ~TQIVVFotoark1() override;

    void Init(const QivRef<IQivViewerInitArguments>& i_arguments) override;
    void ViewObject(const QString& i_idOfObjectToView, const QivRef<IQIVObjectViewerArgument>& i_customArgument) override;
    void ClearObject(bool i_createNew) override;
    void ParentWindowClosing(TCloseAction& Action) override;

    // IQivPhotoUploading_ExternalObjectViewer
    void RefreshObject() override { TframeObjektMedMediaObjekter::RefreshObject(); }
    bool HasObject() override { return TframeObjektMedMediaObjekter::HasObject(); }
    void GetObjectID(QString& o_id) override;
    void SaveChanges() override { SaveUpdates(); }

    // A dataset of the viewer holds edits, or the session an open transaction.
    bool HasPendingUpdates();
    void SaveUpdates();
    // With pending updates: asks whether to store them (Yes stores, No throws them away,
    // Cancel aborts the calling operation silently).
    void MaybeSaveUpdates();
    // Removes the card: its own edits are thrown away, the other pending edits asked about.
    void SlettFotokort(int i_fotokort_id);
    // Shows the card; the search's grid follows it to its row.
    void VisObjekt(int i_fotokort_id);
    void VisLagredeEndringer();
    // Creates a card of the viewer's table, made by the current user, and shows it unsaved with
    // today's registration date.
    void NyttFotokort();
    // The card's HTML report: printed, previewed, or saved to a file the user names and opened
    // in the default browser.
    void SkrivUt(bool AForhaandsvisning);
    void RapportTilFil();

    int GjeldendeFotoArkID() const;
    bool ViserObjekt() const;
    int FotokortTabellID() const;
    int PersonUniversID() const;
    QivRef<IQivOracleDBServices> OracleDBServices();

    TOracleDataSet* dsetFotoArk = nullptr;
    TOracleDataSet* dsetBruker = nullptr;

    QAction *acNyttFotokort = nullptr, *acLagre = nullptr, *acOppfrisk = nullptr, *acSlett = nullptr,
            *acForhaandsvisning = nullptr, *acSkrivUt = nullptr, *acRapportTilFil = nullptr;
    QLineEdit *edtFotokortID = nullptr, *edtTittel = nullptr, *edtFilmnr = nullptr, *edtFilnavn = nullptr,
              *edtLokalitetsID = nullptr, *edtDato = nullptr, *edtRegistrertDato = nullptr, *edtKorrDato = nullptr,
              *edtEmneord = nullptr, *edtRetningSettMot = nullptr, *edtStrukturnr = nullptr, *edtRute = nullptr,
              *edtDatoFra = nullptr, *edtDatoTil = nullptr;
    QCheckBox *chkWebpubliseres = nullptr, *chkRegistrert = nullptr, *chkKorrekturlest = nullptr;
    QComboBox *cbPeriode = nullptr, *cbRegistrertAv = nullptr, *cbKorrAv = nullptr;
    QPlainTextEdit *memMotivbeskrivelse = nullptr, *memInternMerknad = nullptr;
    QTabWidget* pgcHoved = nullptr;
    TfraMediaGruppeEnhet_Enkel* frameMediaGrupper = nullptr;

    // The museum of the card table's schema, and what it sees differently on its cards.
    TKulturMuseum Museum() const;
    // IQivFotoKortViewerForm
    QString FotokortSkjema() const override;
    const TQivFotoMuseer& FotoMuseer() const override;
    QLineEdit* DatoFraEdit() const override { return edtDatoFra; }
    QLineEdit* DatoTilEdit() const override { return edtDatoTil; }
    TOracleDataSet* OspelidEkstraDataset() const override { return dset_fotoark_ospelid_ekstra; }
    TQivFeltSkjema* OspelidEkstraSkjema() const override { return cxdbInspector_Ospelid; }
    QivRef<IQivFotoKortViewerCustomizer> Customizer() const { return fCustomizer; }
    // One museum's extra fields of the card, below the classification (hidden unless its
    // customiser shows them).
    TOracleDataSet* dset_fotoark_ospelid_ekstra = nullptr;
    TQivFeltSkjema* cxdbInspector_Ospelid = nullptr;

    // Copy set-up: the chosen fields and rows of the card left last carried into this one.
    QToolBar* tbKopiOppsett = nullptr;
    QComboBox* cboKopiOppsett = nullptr;
    QAction *acRedigerKopiOppsett = nullptr, *acKopier = nullptr;
    QivRef<IQivKopieringsoppsett_Combobox> Kopieringsoppsett() const { return fKopieringsoppsett; }
    // The card whose rows were read last for copying (0: none).
    int IDforKopiertObjekt() const { return fIDforKopiertObjekt; }
    // "Lim inn": the rows read into the shown card's datasets, pending until the card is stored.
    void LimInnKopi();

private:
    void BuildScreen();
    // The head of the card and its fields on "Klassifikasjon", bound to the card's row.
    void KobleFelter();
    void UpdateActions();
    // What the user typed into the editor that has the focus goes to the card before it is
    // stored or left.
    void TaMedRedigering();

    TFotoKortModel* fModel = nullptr;
    TQivFieldBinder* fBinder = nullptr;
    // A card is being shown (its datasets close and open).
    bool fVisesNaa = false;
    // The users and the value types have been read (with the first card or the last "Oppfrisk").
    bool fOppslagLest = false;
    QivRef<IFotoPakkeWrapper> fFotoPakkeWrapper;

    // The museum of the schema and its customiser.
    void InitCustomizer();
    QivRef<IQivFotoKortViewerCustomizer> fCustomizer;

    // Copy set-up.
    void InitKopieringsoppsett();
    // The card being left, read for copying when it should be (a failure is told, not raised).
    void LesKortForKopiering(const QString& i_nesteID);
    void UpdateKopiActions();
    TQIV_MetaController* fKopiMetaController = nullptr;
    QivRef<IQivKopieringsoppsett_Combobox> fKopieringsoppsett;
    int fIDforKopiertObjekt = 0;
    // --- The "Klassifikasjon" page: the fields above are on it, with the card's links --------
    // Objects, places, ethnic groups and typed values, all written on the viewer's session and
    // stored with the card.
public:
    TOracleDataSet* dsetGjenstandPaaFoto = nullptr;
    TOracleDataSet* dsetSteder = nullptr;
    TOracleDataSet* dsetFolkegruppe = nullptr;
    TOracleDataSet* dsetFotokortVerdi = nullptr;
    TOracleDataSet* dsetVerditype = nullptr;
    TfraFotokortKlassifikasjon* Klassifikasjon = nullptr;
    QLineEdit *edtBilag = nullptr, *edtRetningSettFra = nullptr, *edtDateringKomm = nullptr;
    QAction* acNyeFotokort = nullptr;
    // "Nye Fotokort": photographs registered on new cards of this table.
    void NyeFotokort();
    // The search form the card is docked in.
    QivRef<IQIVObjectViewerBrowser_SearchForm> SearchForm();

    // --- The photo list on the "Fotoliste" page ---------------------------------------------
public:
    TframeFotoliste* fFotolisteFrame = nullptr;
    // The datasets and statements of the card, without a window.
    TFotoKortModel* Model() override { return fModel; }
};
