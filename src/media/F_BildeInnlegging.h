#pragma once
// The registration dialogs: "Bildeinnlegging" for photographs with their raw files and
// "Dokumentinnlegging" for PDF documents (F_DokumentInnlegging.h). The user picks files, sees how
// they pair, and registers them on new cards, on a given card or on a collection object; the work
// is TQivMediaInnlegging's, on the task runner, while the dialog shows each file as it is done,
// keeps the list of files closed to edits and lets the user stop between files.
#include "basis/QIV_Interaction.h"
#include "media/QIV_MediaInnlegging.h"
#include "platform/common/QivTask.h"

#include <QDialog>
#include <QStringList>

#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;

// The files the user picks for registration (a multi-select dialog of existing files).
class TQivVelgFilerRequest : public TQivFormRequest {
public:
    bool ShowForm() override { return QivShowRegisteredForm(*this); }
    QString Caption;
    QString Filter; // "Bilder (*.tif *.tiff);;Alle filer (*)"
    QStringList Files;
};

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

    void reject() override;

protected:
    // Opens a dialog of the kind and shows it modally through the interaction service.
    template <class TDialog>
    static void Vis(const QivRef<IQivDBServices>& i_dbServices, int i_mediakortTabellId, int i_samlingsobjektTabellId,
                    const QString& i_destinasjonsKort, int i_relasjonID)
    {
        std::unique_ptr<TDialog> dialog(new TDialog(nullptr, i_dbServices));
        dialog->Open(i_mediakortTabellId, i_samlingsobjektTabellId, i_destinasjonsKort, i_relasjonID);
        Show(dialog.get());
    }
    static void Show(TfrmMediaInnlegging* ADialog);
    // The process string of every file.
    virtual QString ProsessString();
    // The files to register, in order, from the list; false when there are none to register.
    bool Forbered(TQivMediaInnlegging& AInnlegging);

private:
    void VelgFiler();
    void VelgIngen();
    void Recount();
    void LeggInn();
    void FilFerdig(int AIndex, const TQivBatchOutcome& AOutcome);
    void Ferdig(const TQivTaskOutcome& AOutcome);
    void SetBusy(bool AValue);
    void FjernFilnavn(const QString& AName);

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

class TfrmBildeInnlegging : public TfrmMediaInnlegging {
    Q_OBJECT
public:
    TfrmBildeInnlegging(QWidget* AParent, const QivRef<IQivDBServices>& i_dbServices)
        : TfrmMediaInnlegging(AParent, i_dbServices, iaBilder)
    {}
    // Registers photographs on new cards of the media card table, or on the given card.
    static void LastOppTilMediakort(const QivRef<IQivDBServices>& i_dbServices, int i_mediakortTabellId,
                                    const QString& i_destinasjonsKort);
    // Registers photographs on the collection object through new media cards of the table.
    static void LastOppTilSamlingsobjektEx(const QivRef<IQivDBServices>& i_dbServices, int i_samlingsobjektTabellId,
                                           const QString& i_destinasjonsKort, int i_mediakortTabellId,
                                           int i_relasjonID);
};
