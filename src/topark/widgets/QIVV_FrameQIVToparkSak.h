#pragma once
// The viewer of one case of the archive: its case number and the event it belongs to. A new case
// is made in the database at once through the package; edits, the new case and a deletion stay in
// the session's transaction until "Lagre" (or "Angre", or the save question's discard).
#include "forms/widgets/Fra_CommonBasicObjectViewer.h"

#include <QAction>

class TOracleDataSet;
class TQivDatasetKit;
class TQivFieldBinder;
class TTopark;
class QComboBox;
class QLineEdit;
class QToolBar;

class TQIVV_ToparkSak : public TQivCommonBasicObjectViewer {
    Q_OBJECT
public:
    TQIVV_ToparkSak(QObject* AOwner, TQIV_MetaController* AMetaController, int ATableId);
    ~TQIVV_ToparkSak() override;

    void Init(const QivRef<IQivViewerInitArguments>& i_arguments) override;
    void LoadObject() override;
    QString CreateNewObject() override;

    // The actions' states, as the tool bar shows them (they follow the pending changes).
    void UpdateActions();
    // Pending changes: the kit's answer, followed from the case's signals and the transaction.
    bool HasPendingUpdates() override;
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
    // After something changed the transaction: the pending changes are asked again.
    void AskAgain();
    TQivDatasetKit* fKit = nullptr;
    TQivFieldBinder* fBinder = nullptr;
};

inline const QString ToparkSlettObjektCaption = QStringLiteral("Slett objekt");
inline const QString ToparkSlettObjektText = QStringLiteral("Vil du slette objektet?");
