#pragma once
// The archive's document viewer: one physical document (its number, folder, storage place and
// page count) with its logical documents in a grid on the right; under the current logical
// document its fields, journal numbers, senders, recipients, localities and map cabinets
// ("Dokument"), the cases it concerns with their themes, archive types, places, museum numbers
// and special folders ("Saker"), its page copies ("Kopier") and media groups ("Mediagrupper").
//
// The datasets and their rules are the model's (U_Topark_DokumentModel); the frame lays them out
// (V_Topark_Dokument.ui), binds the fields and grids to them and follows the model's answer on
// pending changes. Every dataset runs on the viewer's session and none commits: the package's
// writers take each insert, update and delete, and the whole stays in the session's transaction
// until "Lagre" (commit) or "Angre" (rollback and load again). A user without write access to the
// archive sees the same document with nothing he could change.
#include "forms/widgets/Fra_CommonBasicObjectViewer.h"
#include "forms/widgets/QIV_SearchDialog.h"
#include "media/QIV_PhotoUploading.h"
#include "platform/common/QivTask.h"
#include "topark/U_ToparkRecordUpdates.h"
#include "topark/U_ToparkVelgere.h"
#include "topark/U_Topark_DokumentModel.h"

#include <QAction>
#include <QHash>
#include <QLabel>
#include <QPointer>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QToolBar;
class QWidget;
class TOracleDataSet;
class TOracleQuery;
class TQivFieldBinder;
class TQivGrid;


class TTopark;
class TfraMediaGruppeEnhet_Enkel;
class TframeImageEnSingleImage;


class TQIVV_Topark_Dokument : public TQivCommonBasicObjectViewer,
                              public IMappeVelgerKlient,
                              public IStedVelgerKlient,
                              public IQivPhotoUploading_ExternalObjectViewer {
    Q_OBJECT
public:
    TQIVV_Topark_Dokument(QObject* AOwner, TQIV_MetaController* AMetaController, int ATableId);
    ~TQIVV_Topark_Dokument() override;

    void Init(const QivRef<IQivViewerInitArguments>& i_arguments) override;
    void LoadObject() override;
    void ParentWindowClosing(TCloseAction& Action) override;

    // The document with that number (0: none); asks to save first.
    void VisDokument(int ADokNr);
    // 0 when no document is open; else the number shown, or the number asked for when there is
    // no such document.
    int GjeldendeDokNr() const { return fModel->GjeldendeDokNr(); }
    // The municipality of the current document's folder; -1 when there is none.
    int KommuneIDForGjeldendeDokument() { return fModel->KommuneIDForGjeldendeDokument(); }
    // The id of the current logical document; an error when there is none.
    int GjeldendeLogiskDokumentID() const { return fModel->GjeldendeLogiskDokumentID(); }

    // Saving and access.
    bool HarSkrivetilgang() { return fModel->HarSkrivetilgang(); }
    void SaveChanges() override;
    // Yes saves, No discards, Cancel aborts silently; asked only with changes pending.
    void SporOmLagring();
    // The header's actions.
    void Lagre() { SaveChanges(); }
    void Angre();
    void Slett();
    void Oppfrisk() { ViewObject(QString::number(GjeldendeDokNr()), nullptr); }
    void UpdateActions();
    bool ReadOnlyMode() const { return fReadOnlyMode; }

    // The grids' navigators: a new row (its masters stored first) and the removal of the current row.
    void NyRad(TOracleDataSet* ADataSet);
    void SlettRad(TOracleDataSet* ADataSet);
    // The person search of a sender or recipient row: true when a person was put into the row.
    bool VelgPerson(TOracleDataSet* ADataSet, const QString& ASokeTekst);
    // The user gave a date: empty passes, before 1500 or after today is refused.
    static void KontrollerDato(const QDateTime& ADato) { TToparkDokumentModel::KontrollerDato(ADato); }
    // Pending work: the model's answer, followed from its datasets' signals.
    bool HasPendingUpdates() override { return IsConnected() && fModel->Kit()->Pending(); }
    TToparkDokumentModel* Model() const { return fModel; }

    // IMappeVelgerKlient, IStedVelgerKlient
    bool LeggTilMappeForSakIDokument(int i_mappeID) override { return fModel->LeggTilMappe(i_mappeID); }
    bool LeggTilStedForSakIDokument(int i_stedID) override { return fModel->LeggTilSted(i_stedID); }
    void VelgMapper() { ToparkMappeVelgerExecute(GetDBServices(), this); }
    void VelgSteder() { ToparkStedVelgerExecute(KommuneIDForGjeldendeDokument(), GetDBServices(), this); }

    // IQivPhotoUploading_ExternalObjectViewer
    void RefreshObject() override { Oppfrisk(); }
    bool HasObject() override { return GjeldendeDokNr() > 0; }
    void GetObjectID(QString& o_id) override { o_id = GjeldendeDokNr() == 0 ? QString() : QString::number(GjeldendeDokNr()); }

    // The logical document's field as the user gives it: stored at once in the transaction.
    void SettLogiskFelt(const QString& AField, const QVariant& AValue);
    void SettAvskjermetDokument(bool AOn);

    // "Kopier": shows the page of the media file id in the page frame (0 blanks it); marks that
    // something has been shown for the current document.
    void VisSide(qint64 AMediafilID);
    // Blanks the page view once per document, while "Kopier" is the tab showing.
    void BlankSidevisningVedBehov();
    // The next or previous row of the page list, shown; false at the end.
    bool GaaTilSide(bool ANeste);
    // A double click on the page list.
    void VisValgtSide();
    // "Alle sider": all pages of the document in the chosen version, saved as one TIFF or printed.
    // All pages saved or printed, as a job among the running jobs.
    TQivTask LagreAlleSider(const QString& AFilnavn);
    TQivTask SkrivUtAlleSider();
    bool HarBlanketUtEllerVistNoe() const { return fHarBlanketUtBildeSideEllerVistNoeFraGjeldendeDokument; }
    TframeImageEnSingleImage* frameSide = nullptr;
    QComboBox* cboVersion = nullptr;
    QPushButton *btnLagreAlleSider = nullptr, *btnSkrivUtAlleSider = nullptr;

    TTopark* fToparkPackage = nullptr;
    TOracleDataSet* fGjeldendePersonDataset = nullptr;
    TfraMediaGruppeEnhet_Enkel* fraMediagrupper = nullptr;

    TOracleDataSet *dsetFysiskDokument, *dsetLogiskDokument, *dsetAvsender, *dsetMottaker, *dsetJournalNrForDokument,
        *dsetLokalitetForDokument, *dsetKartskapForDokument, *dsetSakIDokument, *dsetTemaForSakIDokument,
        *dsetArkivTypeForSakIDokument, *dsetStedForSakIDokument, *dsetGjenstandISakIDokument,
        *dsetMappeForSakIDokument, *dsetSideKopi;
    TOracleDataSet *qryJuridiskPerson, *dsetPerson, *qryDokumentType, *dsetHendelse, *dsetArkivType,
        *dsetOppbevaringssted;
    TOracleQuery* qryKommuneIDForDokument = nullptr;
    TQivSearchDialog* searchPerson = nullptr;

    QAction *ActionLagre, *ActionAngre, *ActionSlett, *ActionNytt, *ActionOppfrisk, *ActionForrige, *ActionNeste;
    QLineEdit *edtDokNr, *edtMappe, *edtSider;
    QComboBox* cboOppbevaringssted;
    QCheckBox* chkAvskjermetDokument;
    QTabWidget* pcSider;
    QWidget *tsDokument, *tsSaker, *tsKopier, *tsMediagrupper;
    // Where the page image stands on "Kopier".
    QWidget* pnlSidevisning;
    QLineEdit *edtID, *edtDato, *edtFradato, *edtTildato, *edtRegDato, *edtSideHenvisning, *edtKorrekturDato,
        *edtFagligKorrekturDato;
    QComboBox *cboDokumentType, *cboRegistreringssignatur, *cboKorrekturPerson, *cboFagligKorrekturPerson;
    QLabel* lblRegistreringssignatur;
    QPlainTextEdit* memMerknad;
    QCheckBox *chkErVedlegg, *chkUsikker, *chkAvskjermetAvsenderMottaker;
    QGroupBox *grpKorrektur, *grpFagligKorrektur;
    QPushButton *btnSteder, *btnMapper, *btnFilerTilServer;
    QLabel* lblHendelse;
    // The grids and their navigators, by dataset.
    QHash<TOracleDataSet*, TQivGrid*> Grids;
    QHash<TOracleDataSet*, QToolBar*> Navigators;

private:
    // A grid of the model's list with its columns and, where the user may change it, a navigator
    // with "+" (a new row) and "−".
    void Liste(const TToparkListe& AListe, TQivGrid* AGrid);
    void BindFelter();
    void KobleHandlinger();
    void FysiskDokumentFlyttet();
    // The media groups of the current document, when their tab is the one showing.
    void VisMediagrupperVedBehov();
    void VisSakIDokument() { lblHendelse->setText(fModel->HendelseTekst()); }
    void NyPerson(TQivSearchDialogCustomButton* AButton, TQivSearchDialogAction& AAction);
    void SettReadOnly();

    TToparkDokumentModel* fModel = nullptr;
    TQivFieldBinder* fLogiskBinder = nullptr;
    TQivFieldBinder* fFysiskBinder = nullptr;
    bool fHarBlanketUtBildeSideEllerVistNoeFraGjeldendeDokument = false;
    bool fReadOnlyMode = false;
    bool fInitDone = false;
    // The media groups' tab shows another document than the current one.
    bool fMediagrupperUtdatert = true;
};
