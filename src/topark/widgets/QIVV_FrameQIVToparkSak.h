#pragma once
// The viewer of one case of the archive: its case number and the event it belongs to. A new case
// is made in the database at once through the package; edits, the new case and a deletion stay in
// the session's transaction until "Lagre" (or "Angre", or the save question's discard).
#include "forms/widgets/Fra_CommonBasicObjectViewer.h"

#include <QAction>

class TOracleDataSet;
class TTopark;
class QComboBox;
class QLineEdit;
class QTimer;
class QToolBar;

class TQIVV_ToparkSak : public TQivCommonBasicObjectViewer {
    Q_OBJECT
public:
    TQIVV_ToparkSak(QObject* AOwner, TQIV_MetaController* AMetaController, int ATableId);
    ~TQIVV_ToparkSak() override;

    void Init(const QivRef<IQivViewerInitArguments>& i_arguments) override;
    void LoadObject() override;
    QString CreateNewObject() override;

    // The actions' states, as the tool bar shows them (kept up to date while the viewer is shown).
    void UpdateActions();
    // "Slett": the hideable question; "&Slett" deletes the case (in the transaction).
    void Delete();
    // "Angre": the case as stored.
    void Undo();

    TOracleDataSet* dsetSak = nullptr;
    TOracleDataSet* dsetHendelse = nullptr;
    TTopark* fToparkPackage = nullptr;
    QAction* ActionNew = nullptr;
    QAction* ActionCommit = nullptr;
    QAction* ActionRollback = nullptr;
    QAction* ActionDelete = nullptr;
    QAction* ActionPrevious = nullptr;
    QAction* ActionNext = nullptr;
    QToolBar* ToolBar = nullptr;
    QLineEdit* edtSaksNr = nullptr;
    QComboBox* cboHendelse = nullptr;

private:
    // The controls show the case's values; the event chosen goes to the case.
    void ShowValues();
    void HendelseChosen(int AIndex);
    // After something changed the transaction: the pending changes are asked again.
    void AskAgain();
    QTimer* fActionTimer = nullptr;
    bool fShowing = false;
};

inline const QString ToparkSlettObjektCaption = QStringLiteral("Slett objekt");
inline const QString ToparkSlettObjektText = QStringLiteral("Vil du slette objektet?");
