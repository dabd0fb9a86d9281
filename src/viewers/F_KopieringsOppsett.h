#pragma once
// The copy set-up editor ("Kopieringsoppsett"): the set-ups of one type, created, named and deleted
// in a list, and for the chosen one a tree of the type's tables and fields whose marks say what it
// copies. The editor works on a session of its own, so that saving a set-up never commits the
// pending edits of the card it was opened from.
#include "basis/QIV_Basis.h"

#include <QDialog>

#include <memory>

class QPlainTextEdit;
class QTableView;
class QTreeWidget;
class QTreeWidgetItem;
class TOracleDataSet;
class TQIV_MetaController;
class TQivKopieringsoppsett;
class TQivKopieringsoppsettType;

class TfrmKopiOppsett : public QDialog {
    Q_OBJECT
public:
    TfrmKopiOppsett(QWidget* AOwner, int i_oppsettTypeID, TQIV_MetaController* i_metaController,
                    const QivRef<IQivDBServices>& i_dbServices, int i_selectedOppsettID);
    ~TfrmKopiOppsett() override;
    static int ExecuteModal(int i_oppsettTypeID, TQIV_MetaController* i_metaController,
                            const QivRef<IQivDBServices>& i_dbServices, int i_selectedOppsettID);

    int OppsettTypeID() const { return fOppsettTypeID; }
    TOracleDataSet* Dataset() const { return fDataset; }
    QTreeWidget* Tree() const { return fTree; }
    QPlainTextEdit* Memo() const { return fMemo; }
    QTableView* Grid() const { return fGrid; }
    QivRef<IQivDBServices> DBServices() const { return fDBServices; }
    bool IncludeInfoModified() const { return fIncludeInfoModified; }

    // "Lagre oppsett": the marks into the current set-up's XML, saved and committed on the editor's
    // own session.
    void LagreOppsett();
    // A new set-up of the type under a name the user gives, and the removal of the current one.
    void NyttOppsett();
    void SlettOppsett();
    // Moves to another set-up row; changed marks are offered for saving first (false: the user
    // cancelled and stays).
    bool GaTilRad(int i_row);
    // The node of a field or table by its name (a field as "TABLE.FIELD").
    QTreeWidgetItem* Node(const QString& i_name) const;
    void SetNodeIncluded(QTreeWidgetItem* i_node, bool i_included);
    bool IsNodeIncluded(const QTreeWidgetItem* i_node) const;

    // Closing: changed marks are offered for saving first.
    void reject() override;

private:
    void VisOppsettType();
    void VisGjeldendeOppsett();
    void LesFraOppsett();
    void SkrivTilOppsett();
    // Changed marks offered for saving, when leaving a set-up or closing; false when the user cancels.
    bool SporOmLagring();
    void NodeChanged(QTreeWidgetItem* i_node, int i_column);

    int fOppsettTypeID;
    TQIV_MetaController* fMetaController;
    QivRef<IQivDBServices> fDBServices;
    std::unique_ptr<TQivKopieringsoppsett> fOppsett;
    std::unique_ptr<TQivKopieringsoppsettType> fOppsettType;
    TOracleDataSet* fDataset = nullptr;
    QTableView* fGrid = nullptr;
    QPlainTextEdit* fMemo = nullptr;
    QTreeWidget* fTree = nullptr;
    bool fIncludeInfoModified = false;
    bool fFilling = false;
    int fCurrentRow = -1;
};
