#pragma once
// The copy set-up editor ("Kopieringsoppsett"): the set-ups of one type, created, named and deleted
// in a list, and for the chosen one a tree of the type's tables and fields whose marks say what it
// copies. The editor works on a session of its own, so that saving a set-up never commits the
// pending edits of the card it was opened from.
#include "basis/QIV_Basis.h"

#include <QDialog>

#include <memory>

class QLineEdit;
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
    QLineEdit* NavnEdit() const { return fNavn; }
    QLineEdit* BeskrivelseEdit() const { return fBeskrivelse; }
    QTableView* Grid() const { return fGrid; }
    QivRef<IQivDBServices> DBServices() const { return fDBServices; }
    bool IncludeInfoModified() const { return fIncludeInfoModified; }

    // "Lagre oppsett": the marks into the current set-up's XML, saved and committed on the editor's
    // own session.
    void LagreOppsett();
    // A new set-up of the type under a name the user gives, and the removal of the current one.
    void NyttOppsett();
    // The name and description typed for the current set-up, saved at once.
    void LagreNavnOgBeskrivelse();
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
    QLineEdit* fNavn = nullptr;
    QLineEdit* fBeskrivelse = nullptr;
    QTreeWidget* fTree = nullptr;
    bool fIncludeInfoModified = false;
    bool fFilling = false;
    int fCurrentRow = -1;
};

class QComboBox;
class TQivKopieringsoppsett_RowDuplicators;

// The chooser of a viewer: a combo box with the set-ups of one type, and the rows of the card shown
// last read and written with the one chosen.
class IQivKopieringsoppsett_Combobox : public virtual IInterface {
public:
    QIV_INTERFACE("{16869F43-A9D9-44E5-9955-40450D66394C}")
    // True when the chosen item is a set-up (not the blank item, not nothing).
    virtual bool HasSelectedOppsett() = 0;
    // Opens the editor on the chosen set-up, then refills the box and forgets the set-up applied last.
    virtual void EditOppsett() = 0;
    virtual void AddDataset(const QString& i_name, bool i_copyAllRowsInDataset, TOracleDataSet* i_dataset,
                            bool i_preferMerge) = 0;
    // Reads the rows to copy with the chosen set-up; nothing without one.
    virtual void ReadFromDatasets() = 0;
    virtual void WriteToDatasets() = 0;
};

class TQivKopieringsoppsett_Combobox : public TInterfacedObject, public IQivKopieringsoppsett_Combobox {
public:
    // An unknown type name fails with "Ukjent kopi-oppsettstype: ".
    TQivKopieringsoppsett_Combobox(const QString& i_oppsettTypeNavn, QComboBox* i_comboBox,
                                   const QivRef<IQivDBServices>& i_dbServices, TQIV_MetaController* i_metaController);
    ~TQivKopieringsoppsett_Combobox() override;

    bool HasSelectedOppsett() override { return GetSelectedOppsettID() > 0; }
    void EditOppsett() override;
    void AddDataset(const QString& i_name, bool i_copyAllRowsInDataset, TOracleDataSet* i_dataset,
                    bool i_preferMerge) override;
    void ReadFromDatasets() override;
    void WriteToDatasets() override;

    int GetSelectedOppsettID() const;
    void FillComboBox();
    TQivKopieringsoppsett_RowDuplicators& RowDuplicators() { return *fRowDuplicators; }

private:
    int fOppsettTypeID;
    QivRef<IQivDBServices> fDBServices;
    TQIV_MetaController* fMetaController;
    QComboBox* fComboBox;
    std::unique_ptr<TQivKopieringsoppsett_RowDuplicators> fRowDuplicators;
};

// Refills the box with the type's set-ups and chooses again the one chosen before, when it is still there.
void Qiv_FillKopieringsoppsettCombo(const QivRef<IQivDBServices>& i_dbServices, int i_typeID, QComboBox* i_comboBox);
// Runs the editor on the chosen set-up, refills the box and makes the next read use the set-ups as saved.
void Qiv_EditKopieringsoppsett(int i_typeID, TQIV_MetaController* i_metaController,
                               const QivRef<IQivDBServices>& i_dbServices,
                               TQivKopieringsoppsett_RowDuplicators* i_rowDuplicators, QComboBox* i_comboBox);
