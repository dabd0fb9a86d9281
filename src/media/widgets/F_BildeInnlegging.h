#pragma once
// The registration dialogs: "Bildeinnlegging" for photographs with their raw files and
// "Dokumentinnlegging" for PDF documents (F_DokumentInnlegging.h). The user picks files, sees how
// they pair, and registers them on new cards, on a given card or on a collection object; the work
// is TQivMediaInnlegging's, on the task runner, while the dialog shows each file as it is done,
// keeps the list of files closed to edits and lets the user stop between files. Above the files
// the set-up tabs describe the source ("Digital original", "Analog original", kept in set-up
// files) and the initial values of new cards ("Innhold, mediakort", "Innhold, samlingsobjekt");
// reduced to the set-up tabs the dialog edits a stored process string (RedigerXMLOppsett).
#include "basis/QIV_Interaction.h"
#include "media/QIV_MediaInnlegging.h"
#include "forms/widgets/QIV_SearchDialog.h"
#include "media/U_BildeInnlegging.h"
#include "platform/common/QivTask.h"

#include <QDialog>
#include <QStringList>

#include <memory>

class TFilnavnBehandler;

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class TQivMetaData_Table;
class TfraBildeInnlegging_InitOppsett;
namespace Ui {
class TfrmMediaInnlegging;
}

// The files the user picks for registration (a multi-select dialog of existing files).
class TQivVelgFilerRequest : public TQivFormRequest {
public:
    bool ShowForm() override { return QivShowRegisteredForm(*this); }
    QString Caption;
    QString Filter; // "Bilder (*.tif *.tiff);;Alle filer (*)"
    // One file only (a set-up file) instead of many.
    bool Single = false;
    // The folder the dialog starts in; empty for the dialog's own choice.
    QString Folder;
    QStringList Files;
};

// The person search of the set-up tabs: the persons of the universe (and those of none) whose
// name holds the typed text as it stands (upper-cased; %, _ and \ are no wildcards), by name.
struct TQivPersonSok {
    QString SQL;
    QString Pattern; // bound as :navn; empty without a search text
    int Univers = 0; // bound as :univers
};
TQivPersonSok QivPersonSok(const QString& ASearchText, int APersonUnivers);

class TfrmMediaInnlegging : public QDialog {
    Q_OBJECT
public:
    TfrmMediaInnlegging(QWidget* AParent, const QivRef<IQivDBServices>& i_dbServices, TQivInnleggingArt AArt);
    ~TfrmMediaInnlegging() override;

    // Sets the dialog up for registration: on media cards of the table (a collection-object table
    // of 0), on the given card or object (empty: new cards), with the relation of a new media card
    // to the collection object.
    void Open(int i_mediakortTabellId, int i_samlingsobjektTabellId, const QString& i_destinasjonsKort,
              int i_relasjonID);
    // The same on the tables of the metadata, with the person universe of the media card table
    // and the tabs of initial values of the tables that use initial layouts.
    void Open(TQivMetaData_Table* i_mediakortTable, TQivMetaData_Table* i_samlingsobjektTable,
              const QString& i_destinasjonsKort, int i_relasjonID);

    // The file list, as the user edits it.
    QStringList Filnavn() const;
    void SetFilnavn(const QStringList& AFiles);
    // Whether a batch is under way (from the start until its outcome is shown).
    bool Busy() const { return fBusy; }

    // The controls, for the user and for tests.
    QPlainTextEdit* memFilenames = nullptr;
    QPlainTextEdit* memLastetOpp = nullptr;
    QPlainTextEdit* memFeilmeldinger = nullptr;
    QLabel* lblAntall = nullptr;
    QLineEdit* edtLastetOpp = nullptr;
    QLineEdit* edtProblematiske = nullptr;
    QLineEdit* edtStatus = nullptr;
    QProgressBar* pbProgress = nullptr;
    QPushButton* btnVelg = nullptr;
    QPushButton* btnVelgIngen = nullptr;
    QPushButton* btnLeggInn = nullptr;
    QPushButton* btnAvbryt = nullptr;
    QCheckBox* cbFortsettVedFeil = nullptr;
    // The counters of the pairing (photographs only).
    QLineEdit* edtMedRaw = nullptr;
    QLineEdit* edtUtenRaw = nullptr;
    QLineEdit* edtRawUtenBilder = nullptr;
    QLineEdit* edtUkjente = nullptr;

    // The set-up tabs.
    QTabWidget* pcOppsett = nullptr;
    QLineEdit* txtOpptaksdato = nullptr;
    QLineEdit* txtSamling = nullptr;
    QLineEdit* cboPerson = nullptr;
    QComboBox* cboRolle = nullptr;
    QCheckBox* chkErKopi = nullptr;
    QLineEdit* txtAnalogOpptaksDato = nullptr;
    QLineEdit* txtAnalogSamling = nullptr;
    QLineEdit* cboAnalogPerson = nullptr;
    QComboBox* cboAnalogRolle = nullptr;
    QComboBox* cboAnalogFormat = nullptr;
    QComboBox* cboAnalogBasemateriale = nullptr;
    QCheckBox* chkAnalogRefleksKopi = nullptr;
    QPushButton* btnOK = nullptr;
    TQivSearchDialog* PersonSearchDialog = nullptr;
    TfraBildeInnlegging_InitOppsett* MediakortInitOppsett() const { return fMediakortInitOppsett; }
    TfraBildeInnlegging_InitOppsett* SamlingsObjektInitOppsett() const { return fSamlingsObjektInitOppsett; }

    // The set-up as the tabs show it, and back.
    TFotoOppsettDataObjekt& DigitaleData() { return *fDigitaleData; }
    TFotoOppsettDataObjekt& AnalogeData() { return *fAnalogeData; }
    void LesOppsett();
    void VisOppsett();
    // Picks the person of the digital or the analog tab with the person search.
    void VelgPerson(bool i_digital);
    // The set-up files: loads one into the tabs, saves the tabs' process string into one.
    void HentOppsettFraFil();
    void LagreOppsettTilFil();
    void LoadFormDataFromXML(const QString& AXml);
    // The process string of the tabs.
    QString ProsessString();

    void reject() override;

protected:
    // Opens a dialog of the kind and shows it modally through the interaction service.
    template <class TDialog, class... TArgs>
    static void Vis(const QivRef<IQivDBServices>& i_dbServices, TArgs... AArgs)
    {
        std::unique_ptr<TDialog> dialog(new TDialog(nullptr, i_dbServices));
        dialog->Open(AArgs...);
        Show(dialog.get());
    }
    static void Show(TfrmMediaInnlegging* ADialog);
    // Asks for the media card type and relation ("Velg"), then registers on the collection object
    // in the dialog of the card type's kind (documents for a document card, else photographs).
    static void VelgOgLastOppTilSamlingsobjekt(const QivRef<IQivDBServices>& i_dbServices,
                                               TQivMetaData_Table* i_samlingsobjektTable,
                                               const QString& i_destinasjonsKort);
    // The files to register, in order, from the list; false when there are none to register.
    bool Forbered(TQivMediaInnlegging& AInnlegging);

private:
    void VelgFiler();
    void VelgIngen();
    // The pairing of the list's files (the overview's notes left out).
    TFilnavnBehandler Paring() const;
    // Shows the count of the list's lines and, with AParingen, the counters of its pairing.
    void Tell(bool AParingen);
    void VisParing(const TFilnavnBehandler& ABehandler);
    // Counts the list and replaces it by the pairing's overview.
    void Recount();
    void LeggInn();
    void FilFerdig(int AIndex, const TQivBatchOutcome& AOutcome);
    void Ferdig(const TQivTaskOutcome& AOutcome);
    void SetBusy(bool AValue);
    void FjernFilnavn(const QString& AName);
    void FyllFilmformater();
    void NyPerson(TQivSearchDialogCustomButton* AButton, TQivSearchDialogAction& ADialogAction);
    void SettOppsettModus();

    std::unique_ptr<Ui::TfrmMediaInnlegging> ui;
    std::unique_ptr<TFotoOppsettDataObjekt> fDigitaleData;
    std::unique_ptr<TFotoOppsettDataObjekt> fAnalogeData;
    int fPersonUnivers = 0;
    TfraBildeInnlegging_InitOppsett* fMediakortInitOppsett = nullptr;
    TfraBildeInnlegging_InitOppsett* fSamlingsObjektInitOppsett = nullptr;
    friend class TfrmBildeInnlegging;

    QivRef<IQivDBServices> fDBServices;
    TQivInnleggingArt fArt;
    int fMediakortTabellId = 0;
    int fSamlingsobjektTabellId = 0;
    int fRelasjonID = 0;
    QString fDestinasjonsKort;
    QStringList fAksepterteFormater_Fremkalte;
    QStringList fAksepterteFormater_Raw;

    std::shared_ptr<TQivMediaInnlegging> fInnlegging;
    std::shared_ptr<TQivInnleggingResultat> fResultat;
    TQivTask fTask;
    bool fBusy = false;
    int fLastetOpp = 0;
    int fProblemer = 0;
    int fTotal = 0;
};

// The entry points of the registration dialogs, declared once for both: each opens TDialog, the
// dialog of photographs or of documents, modally through the interaction service.
template <class TDialog, TQivInnleggingArt Art>
class TfrmMediaInnleggingAv : public TfrmMediaInnlegging {
public:
    TfrmMediaInnleggingAv(QWidget* AParent, const QivRef<IQivDBServices>& i_dbServices)
        : TfrmMediaInnlegging(AParent, i_dbServices, Art)
    {}
    // Registers on new cards of the media card table, or on the given card.
    static void LastOppTilMediakort(const QivRef<IQivDBServices>& i_dbServices, int i_mediakortTabellId,
                                    const QString& i_destinasjonsKort)
    {
        Vis<TDialog>(i_dbServices, i_mediakortTabellId, 0, i_destinasjonsKort, 0);
    }
    // Registers on the collection object through new media cards of the table.
    static void LastOppTilSamlingsobjektEx(const QivRef<IQivDBServices>& i_dbServices, int i_samlingsobjektTabellId,
                                           const QString& i_destinasjonsKort, int i_mediakortTabellId,
                                           int i_relasjonID)
    {
        Vis<TDialog>(i_dbServices, i_mediakortTabellId, i_samlingsobjektTabellId, i_destinasjonsKort, i_relasjonID);
    }
    // The same on the tables of the metadata (with their initial values and person universe).
    static void LastOppTilMediakort(const QivRef<IQivDBServices>& i_dbServices, TQivMetaData_Table* i_mediakortTable,
                                    const QString& i_destinasjonsKort)
    {
        Vis<TDialog>(i_dbServices, i_mediakortTable, static_cast<TQivMetaData_Table*>(nullptr), i_destinasjonsKort, 0);
    }
    static void LastOppTilSamlingsobjektEx(const QivRef<IQivDBServices>& i_dbServices,
                                           TQivMetaData_Table* i_samlingsobjektTable, const QString& i_destinasjonsKort,
                                           TQivMetaData_Table* i_mediakortTable, int i_relasjonID)
    {
        QIV_ASSERT(i_mediakortTable != nullptr);
        Vis<TDialog>(i_dbServices, i_mediakortTable, i_samlingsobjektTable, i_destinasjonsKort, i_relasjonID);
    }
    // Asks for the media card type and the relation ("Velg"), then registers on the collection
    // object (a document card type in the document dialog); nothing happens when the user cancels.
    static void LastOppTilSamlingsobjekt(const QivRef<IQivDBServices>& i_dbServices,
                                         TQivMetaData_Table* i_samlingsobjektTable, const QString& i_destinasjonsKort)
    {
        VelgOgLastOppTilSamlingsobjekt(i_dbServices, i_samlingsobjektTable, i_destinasjonsKort);
    }
};

class TfrmBildeInnlegging : public TfrmMediaInnleggingAv<TfrmBildeInnlegging, iaBilder> {
    Q_OBJECT
public:
    using TfrmMediaInnleggingAv::TfrmMediaInnleggingAv;
    // The set-up tabs alone, editing a stored process string: true and the edited string after
    // OK; false and the string as it came after "Avbryt".
    static bool RedigerXMLOppsett(const QivRef<IQivDBServices>& i_dbServices, TQivMetaData_Table* i_mediakortTable,
                                  const QString& i_inputXML, QString& o_outputXML);
};
