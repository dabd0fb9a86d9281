#pragma once
// Copy set-ups: which tables, and which fields of each, are carried from the card shown last into
// the card shown now. A set-up type names the tables that may take part (their fields come from the
// metadata model); a set-up is a named choice among them, stored as XML. The row-duplicator object
// binds a set-up to named datasets and copies their rows through the row duplicator.
#include "basis/QIV_Basis.h"
#include "forms/QIV_DatasetKit.h"

#include <QDomElement>
#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>
#include <vector>

class IqivWriterWithIndentHandling;
class TOracleDataSet;
class TQIV_MetaController;
class TQivMetaData_Field;
class TQivMetaData_Table;
class TQivKopieringsoppsett_Tabell;

class TQivKopieringsoppsett_Felt {
public:
    TQivKopieringsoppsett_Felt(TQivKopieringsoppsett_Tabell* i_parent, TQivMetaData_Field* i_meta);
    virtual ~TQivKopieringsoppsett_Felt() = default;
    TQivMetaData_Field* Meta() const { return fMeta; }
    TQivKopieringsoppsett_Tabell* Parent() const { return fParent; }
    virtual void WriteXML(IqivWriterWithIndentHandling& i_writer);

private:
    TQivMetaData_Field* fMeta;
    TQivKopieringsoppsett_Tabell* fParent;
};

class TQivKopieringsoppsett_Felter {
public:
    explicit TQivKopieringsoppsett_Felter(TQivKopieringsoppsett_Tabell* i_parent) : fParent(i_parent) {}
    TQivKopieringsoppsett_Felt* AddNew(TQivKopieringsoppsett_Tabell* i_oppsettTabell, TQivMetaData_Field* i_metaField);
    TQivKopieringsoppsett_Felt* FindFieldWithMetaField(const TQivMetaData_Field* i_metaField) const;
    TQivKopieringsoppsett_Felt* GetItem(int i_index) const { return fFelter.at(i_index).get(); }
    TQivKopieringsoppsett_Felt* Items(int i_index) const { return GetItem(i_index); }
    int Count() const { return int(fFelter.size()); }

private:
    TQivKopieringsoppsett_Tabell* fParent;
    std::vector<std::unique_ptr<TQivKopieringsoppsett_Felt>> fFelter;
};

class TQivKopieringsoppsett_Tabell {
public:
    explicit TQivKopieringsoppsett_Tabell(TQivMetaData_Table* i_meta);
    virtual ~TQivKopieringsoppsett_Tabell() = default;
    TQivMetaData_Table* Meta() const { return fMeta; }
    // The table's name without its schema.
    QString AliasName() const { return fAliasName; }
    TQivKopieringsoppsett_Felter& Felter() { return fFelter; }
    const TQivKopieringsoppsett_Felter& Felter() const { return fFelter; }
    // Every field the metadata marks for copying, in the table's field order.
    void AddRowDuplicatorFields();
    // The felt elements inside a tabell element; a field the table lacks is reported and skipped.
    void LesFelterFraTabellElement(const QDomElement& i_element);
    virtual void WriteXML(IqivWriterWithIndentHandling& i_writer);

private:
    TQivMetaData_Table* fMeta;
    QString fAliasName;
    TQivKopieringsoppsett_Felter fFelter;
};

class TQivKopieringsoppsett_Tabeller {
public:
    explicit TQivKopieringsoppsett_Tabeller(TQIV_MetaController* i_metaController) : fMetaController(i_metaController) {}
    TQivKopieringsoppsett_Tabell* AddNew(int i_tableID);
    TQivKopieringsoppsett_Tabell* AddNew(TQivMetaData_Table* i_metaTable);
    TQivKopieringsoppsett_Tabell* FindTableWithMetaTable(const TQivMetaData_Table* i_metaTable) const;
    TQivKopieringsoppsett_Tabell* FindTableWithAliasName(const QString& i_aliasName) const;
    void Clear() { fTabeller.clear(); }
    TQivKopieringsoppsett_Tabell* GetItem(int i_index) const { return fTabeller.at(i_index).get(); }
    TQivKopieringsoppsett_Tabell* Items(int i_index) const { return GetItem(i_index); }
    int Count() const { return int(fTabeller.size()); }
    // Every tabell element of the document, in document order.
    void LesOppsettFraOppsettElement(const QDomElement& i_root);

private:
    TQIV_MetaController* fMetaController;
    std::vector<std::unique_ptr<TQivKopieringsoppsett_Tabell>> fTabeller;
};

// The set-ups of one type as their editor lists them (the dataset "dsetKopiOppsett", every
// column); a new row is of that type.
TQivDatasetDecl QivKopieringsoppsett_Oppsettliste(int i_typeID);

class TQivKopieringsoppsettType {
public:
    explicit TQivKopieringsoppsettType(TQIV_MetaController* i_metaController);
    void LesFraDatabase(int i_typeID);
    TQivKopieringsoppsett_Tabeller& Tabeller() { return *fTabeller; }
    int TypeID() const { return fTypeID; }
    QString Navn() const { return fNavn; }
    QString Beskrivelse() const { return fBeskrivelse; }
    int DefaultOppsettID() const { return fDefaultOppsettID; }
    bool VisUtflatet() const { return fVisUtflatet; }

private:
    TQIV_MetaController* fMetaController;
    std::unique_ptr<TQivKopieringsoppsett_Tabeller> fTabeller;
    int fTypeID = 0;
    int fDefaultOppsettID = 0;
    QString fNavn;
    QString fBeskrivelse;
    bool fVisUtflatet = false;
};

class TQivKopieringsoppsett {
public:
    TQivKopieringsoppsett(TQIV_MetaController* i_metaController, const QivRef<IQivDBServices>& i_dbServices);
    void Clear() { fTabeller.Clear(); }
    void LesFraDatabase(int i_oppsettID);
    // The current row of a dataset over KOPI_OPPSETT__OPPSETT.
    void LesFraDataset(TOracleDataSet* i_oppsettDataset);
    void LesDefaultOppsettFraDatabase(int i_oppsettTypeID);
    void LesFraXML(const QString& i_xml);
    QString GetAsXML();
    QString AsXML() { return GetAsXML(); }

    TQivKopieringsoppsett_Tabeller& Tabeller() { return fTabeller; }
    int OppsettID() const { return fOppsettID; }
    void SetOppsettID(int i_value) { fOppsettID = i_value; }
    QString Navn() const { return fNavn; }
    void SetNavn(const QString& i_value) { fNavn = i_value; }
    QString Beskrivelse() const { return fBeskrivelse; }
    void SetBeskrivelse(const QString& i_value) { fBeskrivelse = i_value; }
    TQIV_MetaController* MetaController() const { return fMetaController; }
    QivRef<IQivDBServices> DBServices() const { return fDBServices; }

private:
    TQIV_MetaController* fMetaController;
    TQivKopieringsoppsett_Tabeller fTabeller;
    QivRef<IQivDBServices> fDBServices;
    int fOppsettID = 0;
    QString fNavn;
    QString fBeskrivelse;
};

// One table of a set-up over one dataset.
class TQivKopieringsoppsett_RowDuplicators_Item {
public:
    TQivKopieringsoppsett_RowDuplicators_Item(const QString& i_name, bool i_copyAllRows, TOracleDataSet* i_dataset,
                                              bool i_preferMerge);
    QString Name() const { return fName; }
    TOracleDataSet* Dataset() const { return fDataset; }
    bool Enabled() const { return fEnabled; }
    void SetEnabled(bool i_value) { fEnabled = i_value; }
    QivRef<IQivRowDuplicator> RowDuplicator() const { return fRowDuplicator; }
    // A new duplicator over the table's fields; disabled when the table lists none.
    void ConfigureFromTabell(const TQivKopieringsoppsett_Tabell& i_tabell);
    void ReadFromDataset();
    void WriteToDataset();

private:
    QString fName;
    TOracleDataSet* fDataset;
    bool fCopyAllRows;
    QivRef<IQivRowDuplicator> fRowDuplicator;
    bool fEnabled = false;
    bool fPreferMerge;
};

class TQivKopieringsoppsett_RowDuplicators {
public:
    // Reads the type at once; an unknown type raises.
    TQivKopieringsoppsett_RowDuplicators(int i_oppsettTypeID, TQIV_MetaController* i_metaController,
                                         const QivRef<IQivDBServices>& i_dbServices);
    ~TQivKopieringsoppsett_RowDuplicators();
    void AddDataset(const QString& i_name, bool i_copyAllRowsInDataset, TOracleDataSet* i_dataset, bool i_preferMerge);
    // The next read applies the set-up again from the database.
    void RefreshKopiOppsett() { fForrigeKopiOppsettID = 0; }
    // Reads the rows to copy with the set-up (re-read from the database only when another set-up is
    // asked for, or after RefreshKopiOppsett).
    void ReadFromDatasets(int i_kopiOppsettID);
    void WriteToDatasets();
    TQivKopieringsoppsett_RowDuplicators_Item* GetItem(int i_index) const { return fRowDuplicatorEntries.at(i_index).get(); }
    TQivKopieringsoppsett_RowDuplicators_Item* Items(int i_index) const { return GetItem(i_index); }
    int Count() const { return int(fRowDuplicatorEntries.size()); }
    TQivKopieringsoppsett& Oppsett() { return *fOppsett; }
    TQivKopieringsoppsettType& OppsettType() { return *fOppsettType; }

private:
    void RefreshRowDuplicators(int i_kopiOppsettID);

    int fForrigeKopiOppsettID = 0;
    std::vector<std::unique_ptr<TQivKopieringsoppsett_RowDuplicators_Item>> fRowDuplicatorEntries;
    std::unique_ptr<TQivKopieringsoppsettType> fOppsettType;
    std::unique_ptr<TQivKopieringsoppsett> fOppsett;
};

// The id of the set-up type of this name (which may hold LIKE wildcards); -1 when there is none,
// or an internal error with i_raise.
int Qiv_FinnKopieringsoppsettType(const QivRef<IQivDBServices>& i_dbServices, const QString& i_typeNavn, bool i_raise);
// "..blank.." (id 0) and then the names of the type's set-ups, with their ids in e_ids.
void Qiv_ListKopieringsoppsett(const QivRef<IQivDBServices>& i_dbServices, int i_typeID, QStringList& e_names,
                               QVector<int>& e_ids);
