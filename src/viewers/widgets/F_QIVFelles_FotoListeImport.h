#pragma once
// "FotoListeImport": a photo list read from a workbook, shown as it stands, sent to the database
// row by row with "Last inn i basen" (the run goes on the task runner in the task window, and
// "Avbryt" or the window's stop ends it before the next row), each row counted as changed, hint or
// problem; "Ok (lagre)" stores the import, "Avbryt (ikke lagre)" throws it away, and so does
// closing the window any other way (its X, Escape): the user has not asked to store what it did.
// The import writes on a session of its own, cloned from the viewer's, so that storing or
// throwing it away never stores or undoes the user's own unsaved edits of the cards.
#include "basis/QIV_Basis.h"
#include "viewers/QIV_FotolisteImportKjoring.h"
#include "viewers/QIV_OraclePackage_FotolisteImport.h"

#include <QDialog>
#include <QPointer>

#include <memory>

class QFormLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTableView;
class TQivTaskWindow;

enum class TSkjemaTilstand { BeforeDatabaseUpdate, AfterDatabaseUpdate };

class TfrmFotoListeImport : public QDialog {
    Q_OBJECT
public:
    // ADBServices: the viewer's; the import works on a clone of them.
    TfrmFotoListeImport(TFotolisteArk AArk, const QivRef<IQivDBServices>& ADBServices, int APersonUniversID,
                        int AFotokortTabellID, QWidget* AParent = nullptr);
    ~TfrmFotoListeImport() override;

    // Reads the workbook (its problems raised to the caller before anything is shown) and shows
    // the import modally: true when the user stored it with "Ok (lagre)".
    static bool ExecuteModal(const QString& AFilnavn, const QivRef<IQivDBServices>& ADBServices, int APersonUniversID,
                             int AFotokortTabellID);

    // "Last inn i basen": runs the import in the task window and waits, alive, for its end.
    void LastInnIBasen();
    bool UnderOpplasting() const { return fUnderOpplasting; }
    TSkjemaTilstand Tilstand() const { return fTilstand; }
    const TFotolisteImportKjoring& Kjoring() const { return *fKjoring; }

    QTabWidget* pgcSider = nullptr;
    QTableView* grdData = nullptr;
    QPlainTextEdit* memMeldinger = nullptr;
    QLabel* lblFremdrift = nullptr;
    QProgressBar* pbFremdrift = nullptr;
    QLineEdit *txtEndret = nullptr, *txtProblemer = nullptr, *txtHint = nullptr;
    QPushButton *btnLastInn = nullptr, *btnOk = nullptr, *btnAvbryt = nullptr;

private:
    void SettTilstand(TSkjemaTilstand ATilstand);
    void VisRad(int ARad);
    void Avslutt();
    void AvbrytKlikket();
    void OkKlikket();
    // Throws the import's writes away, once.
    void Forkast();
    void reject() override;

    TFotolisteArk fArk;
    QivRef<IQivDBServices> fDBServices; // the import's own session
    bool fAvsluttet = false;            // stored or thrown away
    TFotolisteImport* fPakke = nullptr;
    std::unique_ptr<TFotolisteImportKjoring> fKjoring;
    TSkjemaTilstand fTilstand = TSkjemaTilstand::BeforeDatabaseUpdate;
    int fPersonUniversID = 0, fFotokortTabellID = 0;
    bool fUnderOpplasting = false;
    QPointer<TQivTaskWindow> fVindu;
    QFormLayout* fTellere = nullptr;
};
