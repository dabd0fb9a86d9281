#pragma once
// The metadata model: the in-memory picture of one application's part of the metadata schema
// (tables, fields, primary and foreign keys, the category tree, interval and image fields),
// its loading from the database, and the table-object drag objects and iterators.
//
// Ownership: the model owns its tables, foreign keys and categories; tables own their fields
// and keys. Tables and keys point back to the model without holding a reference, so nothing of
// a table, field or key may outlive the model.
#include "basis/QIV_Basis.h"
#include "platform/common/QivInterface.h"
#include "platform/oracle/OracleTypes.h"

#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>

class IQIVDatabaseConnection;
class IL1QueryDataset;
class IQivDBServices;
class TOracleDataSet;
class TOracleField;
class TOracleSession;
class TQivTaskContext;
class QWidget;

class TQIVMetaData;
class TQivMetaData_Table;
class TQivMetaData_Field;
class TQivMetaData_Key;
class TQivMetaData_ForeignKey;
class TQivMetaData_TableCategory;
class TQivMetaData_IntervalFieldInfo;
class TQivMetaData_ImageInfoForField;
class TQivMetaData_ForeignKeysToRelatedTables;
class TQivMetaData_ForeignKeysToRelatedTable;
class TQivMetaDataLoaderQuery;

// ---------------------------------------------------------------------------------------------
// Enumerations (the ordinal is what is stored or compared)

enum TQIVTableType { ttStandard, ttReference, ttOther };
enum TQivFieldSearchType { stNormal, stPopupList, stPopupListAndText };
enum TQivFieldPopupType { ptNormal, ptComboboxDropDownList, ptComboboxDropDown };
enum TQivDBListType { ltPickList, ltCustomSQL, ltQuery, ltShortcut };
enum TQivOperationType { otRowsToRows, otRowsToTable, otRows };
// Letter case of an edit control (BOKSTAV_TYPE 0, 1, 2).
enum TEditCharCase { ecNormal, ecUpperCase, ecLowerCase };

// ---------------------------------------------------------------------------------------------
// Interfaces declared with the model and defined by the units that implement them
// (saved lists, field layouts, table tree and paths, operations, tree-view node types,
// graphic symbols, reports, object selector).

class IQivDBList;
class IQivMetaData_FieldLayoutManager;
class IQivMetaData_FieldLayoutInfo;
class IQivMetaData_FieldLayout;
class IQivMetaData_FieldsInLayout;
class IQivMetaData_FieldInLayout;
class IQivInternalIDMapping;
class IQivTableNode;
class IQivTableNodes;
class IQIVTableJoin;
class IQIVTableJoins;
class IQIVPathExpression;
class IQivOperationSystem;
class IQivOperations;
class IQivOperation;
class IQivOperationArguments;
class IQivReportFormat;
class IQivReportFormats;
class IQivReportStylesheet;
class IQivReportStylesheets;
class IQivReport;
class IQivReports;
class IQivReportsForObjectType;
class IQIVObjectSelector;
class IQivTreeViewSystem;
class IQivGraphicSymbolProvider;

// The code that runs a metadata-defined operation.
class IQivOperationHandler : public virtual IInterface {
public:
    QIV_INTERFACE("{6A0E5B61-2C7E-4F59-9B1D-3F3B7E0C6A11}")
    virtual void Execute(const QivRef<IQivOperationArguments>& i_arguments) = 0;
    virtual bool CanHandle(const QivRef<IQivOperationArguments>& i_arguments) = 0;
    virtual int GetRefCount() = 0;
};

// Base of the operation handlers: CanHandle answers True.
class TQivOperationBase : public TInterfacedObject, public IQivOperationHandler {
public:
    bool CanHandle(const QivRef<IQivOperationArguments>& i_arguments) override;
    int GetRefCount() override;
};

// ---------------------------------------------------------------------------------------------
// Field pairs and foreign-key lists

class IQivMetaData_FieldPair : public virtual IInterface {
public:
    QIV_INTERFACE("{0D9A4B31-6B0F-4F0E-8C7B-2B1E4C7D9A01}")
    virtual TQivMetaData_Field* GetFromField() = 0;
    virtual TQivMetaData_Field* GetToField() = 0;
};

class IQivMetaData_FieldPairs : public virtual IInterface {
public:
    // The same identity as the single pair, as the two always were.
    QIV_INTERFACE("{0D9A4B31-6B0F-4F0E-8C7B-2B1E4C7D9A01}")
    virtual int Count() = 0;
    virtual QivRef<IQivMetaData_FieldPair> Item(int i) = 0;
    virtual void Add(const QivRef<IQivMetaData_FieldPair>& i_pair) = 0;
    virtual QivRef<IQivMetaData_FieldPair> Add(TQivMetaData_Field* i_fromField, TQivMetaData_Field* i_toField) = 0;
};

class IQivMetaData_ForeignKeys : public virtual IInterface {
public:
    QIV_INTERFACE("{7E2C1D41-93A8-4B8E-A3C2-6F5E9D1B2C02}")
    virtual int Count() = 0;
    virtual TQivMetaData_ForeignKey* Item(int i) = 0;
    virtual void Add(TQivMetaData_ForeignKey* i_key) = 0;
};

class TQivMetaData_FieldPair : public TInterfacedObject, public IQivMetaData_FieldPair {
public:
    TQivMetaData_FieldPair(TQivMetaData_Field* i_fromField, TQivMetaData_Field* i_toField)
        : fFromField(i_fromField), fToField(i_toField) {}
    TQivMetaData_Field* GetFromField() override { return fFromField; }
    TQivMetaData_Field* GetToField() override { return fToField; }
    TQivMetaData_Field* FromField() const { return fFromField; }
    TQivMetaData_Field* ToField() const { return fToField; }

private:
    TQivMetaData_Field* fFromField;
    TQivMetaData_Field* fToField;
};

class TQivMetaData_FieldPairs : public TInterfacedObject, public IQivMetaData_FieldPairs {
public:
    int Count() override { return fPairs.size(); }
    QivRef<IQivMetaData_FieldPair> Item(int i) override { return fPairs.at(i); }
    void Add(const QivRef<IQivMetaData_FieldPair>& i_pair) override;
    QivRef<IQivMetaData_FieldPair> Add(TQivMetaData_Field* i_fromField, TQivMetaData_Field* i_toField) override;

private:
    QVector<QivRef<IQivMetaData_FieldPair>> fPairs;
};

// A non-owning list of foreign keys.
class TQivMetaData_ForeignKeys : public TInterfacedObject, public IQivMetaData_ForeignKeys {
public:
    int Count() override { return fKeys.size(); }
    TQivMetaData_ForeignKey* Item(int i) override { return fKeys.at(i); }
    void Add(TQivMetaData_ForeignKey* i_key) override;

private:
    QVector<TQivMetaData_ForeignKey*> fKeys;
};

// (name, object) lists handed to callers; the objects are not owned by the list.
using TQivMetaTableList = QList<QPair<QString, TQivMetaData_Table*>>;
using TQivMetaFieldList = QList<QPair<QString, TQivMetaData_Field*>>;
using TQivMetaIdList = QList<QPair<QString, int>>;

// ---------------------------------------------------------------------------------------------
// IQIVMetaData

class IQIVMetaData : public virtual IInterface {
public:
    QIV_INTERFACE("{3B6F0A21-5C4D-4E8A-9F1B-7A2D6C3E8B10}")
    virtual QivRef<IQivReports> GetReports() = 0;
    virtual QivRef<IQivGraphicSymbolProvider> GetGraphicSymbolProvider() = 0;
    virtual int GetApplicationID() = 0;
    virtual TQivMetaData_Table* CreateTable(const QString& i_name) = 0;
    virtual void BuildFromDatabaseConnection(const QivRef<IQIVDatabaseConnection>& i_connection,
                                             int i_applicationID) = 0;
    virtual TQivMetaData_Table* FindTableByID(int i_id) = 0;
    virtual TQivMetaData_Table* TableByName(const QString& i_name, const QString& i_schemaName = QString()) = 0;
    virtual TQivMetaData_Table* FindTableByName(const QString& i_name, const QString& i_schemaName = QString()) = 0;
    virtual TQivMetaData_Table* FindFirstTableByName(const QString& i_name,
                                                     const QString& i_schemaName = QString()) = 0;
    virtual int GetTableCount() = 0;
    virtual TQivMetaData_Table* GetTable(int i_index) = 0;
    virtual TQivMetaData_ForeignKey* GetForeignKey(int i) = 0;
    virtual int GetForeignKeyCount() = 0;
    virtual TQivMetaData_Table* FindTableOfField(int i_fieldID) = 0;
    virtual TQivMetaData_ForeignKey* FindForeignKeyOfField(TQivMetaData_Field* i_field) = 0;
    virtual TQivMetaData_TableCategory* FindTableCategoryByID(int i_id) = 0;
    virtual TQivMetaData_TableCategory* MustFindTableCategoryByID(int i_id, const QString& i_place) = 0;
    virtual int ListTablesTo(TQivMetaTableList& e_tables) = 0;
    virtual int ListForeignKeysToTable(int i_tableID, QList<TQivMetaData_ForeignKey*>& e_keys,
                                       bool i_onlyInverse) = 0;
    virtual TQivMetaData_ForeignKey* MustFindSingleForeignKeyRelatingTables(int i_fromTableID, int i_toTableID,
                                                                           const QString& i_place) = 0;
    virtual TQivMetaData_Field* FindFieldByID(int i_id) = 0;
    virtual TQivMetaData_Field* MustFindFieldByID(int i_id, const QString& i_place) = 0;
    virtual QivRef<IQIVDatabaseConnection> GetDBConnection() = 0;
    virtual QivRef<IQivDBServices> GetDBServices() = 0;
    virtual TQivMetaData_TableCategory* GetTopLevelTableCategory() = 0;
    virtual int GetTableCategoryCount() = 0;
    virtual TQivMetaData_TableCategory* GetTableCategory(int i_index) = 0;
    virtual QivRef<IQivOperationSystem> GetOperationSystem() = 0;
    virtual QivRef<IQivTreeViewSystem> GetTreeviewSystem() = 0;
};

// ---------------------------------------------------------------------------------------------
// Loading hooks

// Tells the user of a row skipped while the model loads (a warning, without the hourglass of
// the loading over it).
void QivReportMetaDataLoadProblem(const QString& i_message);

// The parts of the model that other units provide: the operation system, the graphic symbol
// provider, the tree-view node types and the report catalogue. Each unit registers one
// extension for its kind; the model calls Create when it is constructed (the extension sets its
// slot with the model's setter, for example SetOperationSystem) and Load at its step of
// BuildFromDatabaseConnection. A kind without an extension is skipped.
enum TQivMetaDataExtensionKind { mekOperations, mekGraphicSymbols, mekTreeViewNodeTypes, mekReports };

class IQivMetaDataExtension : public virtual IInterface {
public:
    QIV_INTERFACE("{B81E3F42-7C5A-4A9B-B6D0-2E4F8A1C9E04}")
    virtual void Create(TQIVMetaData* i_metaData) = 0;
    virtual void Load(TQIVMetaData* i_metaData) = 0;
};
void QivRegisterMetaDataExtension(TQivMetaDataExtensionKind i_kind, const QivRef<IQivMetaDataExtension>& i_extension);
QivRef<IQivMetaDataExtension> QivMetaDataExtension(TQivMetaDataExtensionKind i_kind);

// ---------------------------------------------------------------------------------------------
// Categories

class TQivMetaData_TableCategory {
public:
    TQivMetaData_TableCategory() = default;
    TQivMetaData_TableCategory(int i_id, const QString& i_name, int i_parentCategoryID)
        : ID(i_id), Name(i_name), ParentCategoryID(i_parentCategoryID) {}

    int ID = 0;
    QString Name;
    int ParentCategoryID = 0;
    TQivMetaData_TableCategory* ParentCategory = nullptr;
    QList<TQivMetaData_TableCategory*> SubCategories; // not owned
    QList<TQivMetaData_Table*> Tables;                // not owned

    int SubCategoryCount() const { return SubCategories.size(); }
    int TableCount() const { return Tables.size(); }
    TQivMetaData_TableCategory* GetSubCategory(int i_index) const { return SubCategories.at(i_index); }
    TQivMetaData_Table* GetTable(int i_index) const { return Tables.at(i_index); }
    bool HasTables_Recursive() const;
    // Tables by OrderNr, then display name upper-cased.
    void SortTables();
};

// ---------------------------------------------------------------------------------------------
// Keys, intervals, images

class TQivMetaData_Key {
public:
    int FieldCount() const { return fFieldNames.size(); }
    QString GetFieldName(int i_index) const { return fFieldNames.at(i_index); }
    void AddFieldName(const QString& i_name) { fFieldNames.append(i_name); }
    void Clear() { fFieldNames.clear(); }

private:
    QStringList fFieldNames;
};

class TQivMetaData_IntervalFieldInfo {
public:
    TQivMetaData_IntervalFieldInfo(TQivMetaData_Field* i_fromField, TQivMetaData_Field* i_toField);
    TQivMetaData_Field* FromField() const { return fFromField; }
    TQivMetaData_Field* ToField() const { return fToField; }

private:
    TQivMetaData_Field* fFromField;
    TQivMetaData_Field* fToField;
};

class TQivMetaData_ImageInfoForField {
public:
    TQivMetaData_ImageInfoForField(const QString& i_format, int i_maxWidth, int i_maxHeight)
        : Format(i_format), MaxWidth(i_maxWidth), MaxHeight(i_maxHeight) {}
    bool HasFormat(const QString& i_formatName) const;
    QString Format;
    int MaxWidth = 0;
    int MaxHeight = 0;
};

// ---------------------------------------------------------------------------------------------
// Fields

class TQivMetaData_Field {
public:
    TQivMetaData_Field(TQivMetaData_Table* i_table, const QString& i_name);
    ~TQivMetaData_Field();
    TQivMetaData_Field(const TQivMetaData_Field&) = delete;
    TQivMetaData_Field& operator=(const TQivMetaData_Field&) = delete;

    TQivMetaData_Table* Table() const { return fTable; }
    void SetTable(TQivMetaData_Table* i_table) { fTable = i_table; }
    int ID() const { return fID; }
    void SetID(int i_id) { fID = i_id; }
    QString FieldName() const { return fFieldName; }

    // The details below come from the table's full field read, run on first need.
    QString DisplayName();
    int DefaultWidth();
    bool HasDefaultWidth();
    QString DatatypeAsString();
    int DataLength();
    TFieldType DataType();
    bool IsContextField();
    bool Ignore();
    bool IsStringType();
    // A yes/no field: the collection database keeps yes and no as "1" and "0" in a text field of
    // one character.
    bool IsYesNo();
    bool IsRowDuplicatorField();
    bool IsRequired();
    TEditCharCase CharCase();
    QString TypeIndicator();
    QString DisplayNameWithTypeIndicator();
    TQivFieldSearchType DefaultSearchType();
    TQivFieldPopupType PopupType();
    QString PopupQuery();
    QString Summary();
    int SortOrder();
    // Read on first use.
    QString Description();

    // Set by the loader.
    bool IsIntervalField() const { return fIntervalInfo != nullptr; }
    TQivMetaData_IntervalFieldInfo* IntervalInfo() const { return fIntervalInfo; }
    void SetIntervalInfo(TQivMetaData_IntervalFieldInfo* i_info); // takes ownership
    TQivMetaData_ImageInfoForField* ImageInfo() const { return fImageInfo; }
    void SetImageInfo(TQivMetaData_ImageInfoForField* i_info); // takes ownership, replaces
    QivRef<IQivDBServices> DBServices() const;

    // Reads the current row of the full field statement (FELT_ID, DISPLAY_NAVN, ...).
    virtual void ReadFullFromDataset(TOracleDataSet* i_dataset);
    // Back to the state of the minimal read (after a failed full read).
    void ResetToMinimal();

private:
    void EnsureFullRead();
    TQivMetaData_Table* fTable;
    int fID = 0;
    QString fFieldName;
    QString fDisplayName;
    int fDefaultWidth = 0;
    QString fDatatypeAsString;
    int fDataLength = 0;
    TFieldType fDataType = ftUnknown;
    bool fIsContextField = false;
    bool fIgnore = false;
    bool fIsRowDuplicatorField = false;
    bool fIsRequired = false;
    TEditCharCase fCharCase = ecNormal;
    TQivFieldSearchType fDefaultSearchType = stNormal;
    TQivFieldPopupType fPopupType = ptNormal;
    QString fPopupQuery;
    QString fSummary;
    int fSortOrder = 0;
    bool fHarHentetDescription = false;
    QString fDescription;
    TQivMetaData_IntervalFieldInfo* fIntervalInfo = nullptr;
    TQivMetaData_ImageInfoForField* fImageInfo = nullptr;
};

// ---------------------------------------------------------------------------------------------
// Foreign keys

class TQivMetaData_ForeignKey {
public:
    TQivMetaData_ForeignKey(const QString& i_name, TQIVMetaData* i_metaData);
    virtual ~TQivMetaData_ForeignKey() = default;

    int ID() const { return fID; }
    QString Name() const { return fName; }
    QString DisplayName() const { return fDisplayName; }
    void SetDisplayName(const QString& i_value) { fDisplayName = i_value; }
    TQivMetaData_Table* FromTable() const { return fFromTable; }
    TQivMetaData_Table* ToTable() const { return fToTable; }
    QivRef<IQivMetaData_FieldPairs> FieldPairs() const { return fFieldPairs; }
    int FieldPairCount() const { return fFieldPairs->Count(); }
    bool UseInverse() const { return fUseInverse; }
    bool UseForward() const { return !fUseInverse; }
    TQIVMetaData* MetaData() const { return fMetaData; }
    virtual QString GetDebugInfo() const;

    // Reads the current row of the foreign-key statement (raises on bad rows).
    void ReadFromDataset(TOracleDataSet* i_dataset);
    // For hand-built models.
    void Setup(int i_id, TQivMetaData_Table* i_fromTable, TQivMetaData_Table* i_toTable, bool i_useInverse);

private:
    int fID = 0;
    QString fName;
    QString fDisplayName;
    TQivMetaData_Table* fFromTable = nullptr;
    TQivMetaData_Table* fToTable = nullptr;
    QivRef<IQivMetaData_FieldPairs> fFieldPairs;
    bool fUseInverse = false;
    TQIVMetaData* fMetaData;
};

class TQivMetaData_ForeignKeysToRelatedTable {
public:
    TQivMetaData_Table* RelatedTable = nullptr;
    QivRef<IQivMetaData_ForeignKeys> ForeignKeys;
};

// Keys grouped by the table at the other end, keyed by the decimal text of its id.
class TQivMetaData_ForeignKeysToRelatedTables {
public:
    ~TQivMetaData_ForeignKeysToRelatedTables();
    TQivMetaData_ForeignKeysToRelatedTable* Find(int i_relatedTableID) const;
    TQivMetaData_ForeignKeysToRelatedTable* FindOrAdd(TQivMetaData_Table* i_relatedTable);
    int Count() const { return fEntries.size(); }

private:
    QList<QPair<QString, TQivMetaData_ForeignKeysToRelatedTable*>> fEntries; // sorted by key
};

// ---------------------------------------------------------------------------------------------
// Tables

class TQivMetaData_Table {
public:
    TQivMetaData_Table(const QString& i_tableName, TQIVMetaData* i_metaData);
    virtual ~TQivMetaData_Table();
    TQivMetaData_Table(const TQivMetaData_Table&) = delete;
    TQivMetaData_Table& operator=(const TQivMetaData_Table&) = delete;

    // Reads the current row of the tables statement.
    virtual void ReadFromDataset(TOracleDataSet* i_dataset);

    int ID() const { return fID; }
    void SetID(int i_id) { fID = i_id; }
    QString TableName() const { return fTableName; }
    QString DisplayName() const { return fDisplayName.isEmpty() ? fTableName : fDisplayName; }
    void SetDisplayName(const QString& i_value) { fDisplayName = i_value; }
    TQIVTableType TableType() const { return fTableType; }
    void SetTableType(TQIVTableType i_value) { fTableType = i_value; }
    bool Normalizable() const { return fNormalizable; }
    int DefaultFieldLayoutID() const { return fDefaultFieldLayoutID; }
    // Writes the id to MA_SKJEMA__TABELL on a session of its own and commits there, so the
    // choice survives whatever happens to the caller's session; the stored value changes only
    // after the write succeeded.
    void SetDefaultFieldLayoutID(int i_value);
    int DefaultSearchLayoutID() const { return fDefaultSearchLayoutID; }
    void SetDefaultSearchLayoutID(int i_value);
    QString ObjectViewerTabsheetCaption() const;
    QString SchemaName() const;
    void SetSchemaName(const QString& i_value) { fSchemaName = i_value; }
    int TableCategoryID() const { return fTableCategoryID; }
    void SetTableCategoryID(int i_value) { fTableCategoryID = i_value; }
    int ImageIndex() const { return fImageIndex; }
    void SetImageIndex(int i_value) { fImageIndex = i_value; }
    int ImageIndex_SmallIcon() const { return fImageIndex; }
    TQIVMetaData* MetaData() const { return fMetaData; }
    QString ListQuery() const { return fListQuery; }
    QString SequenceName() const { return fSequenceName; }
    int OrderNr() const { return fOrderNr; }
    void SetOrderNr(int i_value) { fOrderNr = i_value; }
    QString Summary() const { return fSummary; }
    QString PrimarySearchFieldName() const { return fPrimarySearchFieldName; }
    TQivMetaData_Key* PrimaryKey() { return &fPrimaryKey; }
    QivRef<IQivMetaData_ForeignKeys> RelatedForeignKeys() const { return fRelatedForeignKeys; }
    TQivMetaData_ForeignKeysToRelatedTables* ForeignKeysByRelatedTable() { return &fKeysByRelatedTable; }

    // Fields, in creation order.
    int FieldCount() const { return fFields.size(); }
    TQivMetaData_Field* GetField(int i_index) const { return fFields.at(i_index); }
    const QVector<TQivMetaData_Field*>& Fields() const { return fFields; }
    TQivMetaData_Field* CreateField(const QString& i_name);
    TQivMetaData_Field* FieldByID(int i_id) const;
    TQivMetaData_Field* FieldByName(const QString& i_name) const;
    TQivMetaData_Field* MustFindFieldByName(const QString& i_name) const;

    bool HasName(const QString& i_name, const QString& i_schemaName) const;
    QString UnprefixedTableName() const;
    QString PrefixedTableName() const;
    QString PrefixedOrUnprefixedTableName() const;
    QString GraphicSymbolName() const;

    bool HasPrimaryKey() const { return fPrimaryKey.FieldCount() > 0; }
    TQivMetaData_Field* FindSinglePrimaryKeyField() const;
    TQivMetaData_Field* MustFindSinglePrimaryKeyField(const QString& i_methodToReportProblemsIn) const;
    QString PrimaryKeyFieldName() const;
    TQivMetaData_Field* PrimarySearchField() const;
    TQivMetaData_Field* MustFindSingleFieldBeingForeignKeyToTable(int i_toTableID,
                                                                  const QString& i_callingMethod = QString());
    QivRef<IQivMetaData_ForeignKeys> FindForeignKeysBetweenTable(TQivMetaData_Table* i_otherTable) const;
    int ListRelatedTablesTo(TQivMetaTableList& e_relatedTables) const;
    int ListAllRelatedTablesTo(TQivMetaTableList& e_relatedTables) const;
    int AddFieldsWithImageInfoTo(TQivMetaFieldList& i_destList) const;
    void AddRowDuplicatorFieldNamesTo(const QivRef<IQivRowDuplicator>& i_rowDuplicator);
    int ListSearchLayoutsTo(TQivMetaIdList& e_searchLayouts);
    int ListPersonalAndPublicInitLayoutsTo(TQivMetaIdList& e_layouts);
    QivRef<IQIVObjectSelector> CreateObjectSelector(const QivRef<IQivDBServices>& i_dbServices);
    QivRef<IQivReportsForObjectType> Reports();
    // Report list factory (set by the report unit); without it Reports answers null.
    static std::function<QivRef<IQivReportsForObjectType>(TQivMetaData_Table*)> ReportsFactory;
    // Object selector factory (set by the object selector unit).
    static std::function<QivRef<IQIVObjectSelector>(TQivMetaData_Table*, const QivRef<IQivDBServices>&)>
        ObjectSelectorFactory;

    // Read on first use.
    int PersonUniverse();
    QString Description();
    TQivMetaData_Table* Representerer_IkkeRekursiv();
    TQivMetaData_Table* Representerer_Rekursiv();
    bool UseInitLayout();

    // The full field metadata has been read (or its read has been started).
    bool FieldsAreFullyRead() const { return fFelteneErLestFullstendigInn; }
    // The full field read of this table; runs once.
    void EnsureFieldsFullyRead();
    // Marks the table as fully read without reading (hand-built models).
    void SetFieldsFullyRead() { fFelteneErLestFullstendigInn = true; }
    QivRef<IQivDBServices> DBServices() const;

    // Loader: records a key in the related-key structures.
    void AddRelatedForeignKey(TQivMetaData_ForeignKey* i_key, TQivMetaData_Table* i_otherTable);

    QString ClassName() const { return QStringLiteral("TQivMetaData_Table"); }

private:
    void WriteDefaultLayoutID(const QString& i_column, int i_value);

    int fID = 0;
    QString fTableName;
    QString fDisplayName;
    TQIVTableType fTableType = ttStandard;
    bool fNormalizable = false;
    int fDefaultFieldLayoutID = 0;
    int fDefaultSearchLayoutID = 0;
    QString fObjectViewerTabsheetCaption;
    QString fSchemaName;
    int fTableCategoryID = 0;
    int fImageIndex = 7;
    TQIVMetaData* fMetaData;
    QString fListQuery;
    QString fSequenceName;
    int fOrderNr = 1000000000;
    QString fSummary;
    QString fPrimarySearchFieldName;
    TQivMetaData_Key fPrimaryKey;
    QVector<TQivMetaData_Field*> fFields;
    QivRef<IQivMetaData_ForeignKeys> fRelatedForeignKeys;
    TQivMetaData_ForeignKeysToRelatedTables fKeysByRelatedTable;
    bool fFelteneErLestFullstendigInn = false;
    int fPersonUniverse = -2;
    bool fHarHentetDescription = false;
    QString fDescription;
    QivRef<IQivReportsForObjectType> fReports;
    TQivMetaData_Table* fRepresenterer_IkkeRekursiv = nullptr;
    TQivMetaData_Table* fRepresenterer_Rekursiv = nullptr;
    TQivBoolean3 fUseInitLayout = b3Null;
};

// ---------------------------------------------------------------------------------------------
// The model

class TQIVMetaData : public TInterfacedObject, public IQIVMetaData {
public:
    TQIVMetaData();
    ~TQIVMetaData() override;
    TQIVMetaData(const TQIVMetaData&) = delete;
    TQIVMetaData& operator=(const TQIVMetaData&) = delete;
    // Creates a model held by a reference (use this rather than the constructor).
    static QivRef<TQIVMetaData> Create();

    QivRef<IQivReports> GetReports() override { return fReports; }
    QivRef<IQivGraphicSymbolProvider> GetGraphicSymbolProvider() override { return fGraphicSymbolProvider; }
    int GetApplicationID() override { return fApplicationID; }
    TQivMetaData_Table* CreateTable(const QString& i_name) override;
    void BuildFromDatabaseConnection(const QivRef<IQIVDatabaseConnection>& i_connection, int i_applicationID) override;
    TQivMetaData_Table* FindTableByID(int i_id) override;
    TQivMetaData_Table* TableByName(const QString& i_name, const QString& i_schemaName = QString()) override;
    TQivMetaData_Table* FindTableByName(const QString& i_name, const QString& i_schemaName = QString()) override;
    TQivMetaData_Table* FindFirstTableByName(const QString& i_name, const QString& i_schemaName = QString()) override;
    int GetTableCount() override { return fTables.size(); }
    TQivMetaData_Table* GetTable(int i_index) override { return fTables.at(i_index); }
    TQivMetaData_ForeignKey* GetForeignKey(int i) override { return fForeignKeys.at(i); }
    int GetForeignKeyCount() override { return fForeignKeys.size(); }
    TQivMetaData_Table* FindTableOfField(int i_fieldID) override;
    TQivMetaData_ForeignKey* FindForeignKeyOfField(TQivMetaData_Field* i_field) override;
    TQivMetaData_TableCategory* FindTableCategoryByID(int i_id) override;
    TQivMetaData_TableCategory* MustFindTableCategoryByID(int i_id, const QString& i_place) override;
    int ListTablesTo(TQivMetaTableList& e_tables) override;
    int ListForeignKeysToTable(int i_tableID, QList<TQivMetaData_ForeignKey*>& e_keys, bool i_onlyInverse) override;
    TQivMetaData_ForeignKey* MustFindSingleForeignKeyRelatingTables(int i_fromTableID, int i_toTableID,
                                                                   const QString& i_place) override;
    TQivMetaData_Field* FindFieldByID(int i_id) override;
    TQivMetaData_Field* MustFindFieldByID(int i_id, const QString& i_place) override;
    QivRef<IQIVDatabaseConnection> GetDBConnection() override { return fDBConnection; }
    QivRef<IQivDBServices> GetDBServices() override;
    TQivMetaData_TableCategory* GetTopLevelTableCategory() override { return fTopLevelTableCategory; }
    int GetTableCategoryCount() override { return fTableCategories.size(); }
    TQivMetaData_TableCategory* GetTableCategory(int i_index) override { return fTableCategories.at(i_index); }
    QivRef<IQivOperationSystem> GetOperationSystem() override { return fOperationSystem; }
    QivRef<IQivTreeViewSystem> GetTreeviewSystem() override { return fTreeviewsystem; }

    // Loading over plain database services (what BuildFromDatabaseConnection runs; also for
    // tools that have no connection object).
    void BuildFromDBServices(const QivRef<IQivDBServices>& i_dbServices, int i_applicationID);
    // Services for a hand-built model.
    void SetDBServices(const QivRef<IQivDBServices>& i_dbServices) { fDBServices = i_dbServices; }

    // Slots that the extensions fill when the model is created.
    void SetOperationSystem(const QivRef<IQivOperationSystem>& i_value) { fOperationSystem = i_value; }
    void SetTreeviewSystem(const QivRef<IQivTreeViewSystem>& i_value) { fTreeviewsystem = i_value; }
    void SetGraphicSymbolProvider(const QivRef<IQivGraphicSymbolProvider>& i_value) { fGraphicSymbolProvider = i_value; }
    void SetReports(const QivRef<IQivReports>& i_value) { fReports = i_value; }

    // Creates a foreign key (hand-built models); the key is owned by the model.
    TQivMetaData_ForeignKey* AddForeignKey(TQivMetaData_ForeignKey* i_key);
    // Links every key to its tables (the relations step of loading).
    void BuildRelations();
    void BuildCategoryHierarchy();

    QString ClassName() const { return QStringLiteral("TQIVMetaData"); }

private:
    void ClearAll();
    void CreateTablesFromDataset(TQivMetaDataLoaderQuery& i_query);
    void CreateMinimalFields(TQivMetaDataLoaderQuery& i_query);
    void CreateForeignKeysFromDataset(TQivMetaDataLoaderQuery& i_query);
    void CreateIntervals(TQivMetaDataLoaderQuery& i_query);
    void CreateTableCategoriesFromDataset(TQivMetaDataLoaderQuery& i_query);
    void ReadImageFields(TQivMetaDataLoaderQuery& i_query);
    void RunExtension(TQivMetaDataExtensionKind i_kind);

    QVector<TQivMetaData_Table*> fTables;            // sorted by name, case-insensitive
    QVector<TQivMetaData_ForeignKey*> fForeignKeys;  // sorted by key name
    QivRef<IQIVDatabaseConnection> fDBConnection;
    QivRef<IQivDBServices> fDBServices;
    QVector<TQivMetaData_TableCategory*> fTableCategories; // reading order
    TQivMetaData_TableCategory* fTopLevelTableCategory;
    QivRef<IQivOperationSystem> fOperationSystem;
    QivRef<IQivTreeViewSystem> fTreeviewsystem;
    QivRef<IQivGraphicSymbolProvider> fGraphicSymbolProvider;
    int fApplicationID = 0;
    QivRef<IQivReports> fReports;
};

// The model most recently created (read by the report code); empty when none lives.
QivRef<IQIVMetaData> QivCurrentMetaData();
// The slot the object-edit form and the report explorer test before running reports; nothing
// fills it.
extern QivRef<IInterface> QivReportRunnerSlot;

// ---------------------------------------------------------------------------------------------
// Path atoms (one step of a compiled path expression)

class TQIVPathExpressionAtom {
public:
    explicit TQIVPathExpressionAtom(const QString& i_name = QString()) : Name(i_name) {}
    QString Name;
    bool IsTableName = false;
    TQivMetaData_Table* Table() const { return fTable; }
    TQivMetaData_Table* GetTable() const;
    void SetTable(TQivMetaData_Table* i_table) { fTable = i_table; IsTableName = true; }
    TQivMetaData_Field* Field() const { return fField; }
    void SetField(TQivMetaData_Field* i_field, TQivMetaData_Table* i_table);
    TQivMetaData_ForeignKey* ForeignKey() const { return fForeignKey; }
    void SetForeignKey(TQivMetaData_ForeignKey* i_key) { fForeignKey = i_key; }
    bool ForeignKeyIsForward() const;
    bool IsValid(bool i_isLastInExpression) const;
    QString ClassName() const { return QStringLiteral("TQIVPathExpressionAtom"); }

private:
    TQivMetaData_Table* fTable = nullptr;
    TQivMetaData_Field* fField = nullptr;
    TQivMetaData_ForeignKey* fForeignKey = nullptr;
};

// ---------------------------------------------------------------------------------------------
// Free routines for grids and the reference-table editor

// Sets Required of every dataset field the table knows from the field's IsRequired.
void QivSetRequiredFieldsFromMetaData(TOracleDataSet* i_dataset, TQivMetaData_Table* i_table);
// Display labels of the dataset's columns: the metadata display name per column name.
QStringList QivDisplayLabelsFromMetaData(TOracleDataSet* i_dataset, TQivMetaData_Table* i_table);
// Turns on the roles of the table before its data is opened.
void QivEnableRolesForMetaTable(const QivRef<IQivDBServices>& i_dbServices, TQivMetaData_Table* i_table);

// ---------------------------------------------------------------------------------------------
// Table-object drag objects and iterators

class TQivTableObjectsDragObject : public TQivDragControlObject {
    Q_OBJECT
public:
    TQivTableObjectsDragObject(QObject* AControl, TQivMetaData_Table* i_sourceTable);
    virtual QStringList& GetObjectIDs() { return fObjectIDs; }
    QStringList& ObjectIDs() { return GetObjectIDs(); }
    virtual TQivMetaData_Table* GetSourceTable() { return fSourceTable; }
    virtual void SetSourceTable(TQivMetaData_Table* i_table) { fSourceTable = i_table; }
    TQivMetaData_Table* SourceTable() { return GetSourceTable(); }
    // Set by a drop target that has put the objects into a saved list: only then may a drag that
    // moves them take them out of the list they came from.
    bool AddedToList() const { return fAddedToList; }
    void SetAddedToList(bool i_value) { fAddedToList = i_value; }

private:
    TQivMetaData_Table* fSourceTable;
    QStringList fObjectIDs;
    bool fAddedToList = false;
};

class TQivQueryDragObject : public TQivDragControlObject {
    Q_OBJECT
public:
    explicit TQivQueryDragObject(QObject* AControl) : TQivDragControlObject(AControl) {}
    virtual int GetTableID() = 0;
    virtual QString GetQueryText() = 0;
    int TableID() { return GetTableID(); }
    QString QueryText() { return GetQueryText(); }
};

class TQivStandardQueryDragObject : public TQivQueryDragObject {
    Q_OBJECT
public:
    TQivStandardQueryDragObject(QObject* AControl, int i_tableID, const QString& i_queryText)
        : TQivQueryDragObject(AControl), fTableID(i_tableID), fQueryText(i_queryText) {}
    int GetTableID() override { return fTableID; }
    QString GetQueryText() override { return fQueryText; }

private:
    int fTableID;
    QString fQueryText;
};

class IQivTableObjectIterator : public virtual IInterface {
public:
    QIV_INTERFACE("{C52F7A13-1E9D-4B6C-9A48-3D7E0F2B5C05}")
    virtual TQivMetaData_Table* GetTable() = 0;
    virtual TQivMetaData_Table* GetSingleType() = 0;
    virtual QString GetID() = 0;
    virtual bool First() = 0;
    virtual bool Next() = 0;
    virtual bool GetEOF() = 0;
};

class IQivSimpleTableObjectIteratorBuilder : public virtual IInterface {
public:
    QIV_INTERFACE("{D63A8B24-2F0E-4C7D-8B59-4E8F1A3C6D06}")
    virtual void Add(TQivMetaData_Table* i_table, const QString& i_id) = 0;
};

// An iterator over the rows of a query that it reads itself, through a cursor of its own, where
// it is walked, so that the thread that hands it on (to work on a task) copies no id. It reads
// through the session given it before its first First(), one nothing else uses meanwhile.
class IQivQueryTableObjectIterator : public virtual IInterface {
public:
    QIV_INTERFACE("{0646E96B-2552-4D02-986C-D75975F8CDF4}")
    virtual void SetSession(TOracleSession* i_session) = 0;
    // The number of rows when known beforehand, else -1.
    virtual int RowCountHint() = 0;
    // Lets the cursor go, on the thread that walked it; a First() opens it again.
    virtual void Close() = 0;
};

class IQivTableObjectIteratorProvider : public virtual IInterface {
public:
    QIV_INTERFACE("{EF0717C3-56BE-481E-A9F1-96D4CEE8B027}")
    virtual QivRef<IQivTableObjectIterator> GetObjectIterator(bool i_allRows) = 0;
};

// A save into a saved list that may wait for the server (a frozen server, a list another user
// holds): Work runs off the GUI thread, as a task, on a connection of the save's own with the
// logon of Session (the list's session, which stays free for the window meanwhile); it commits
// there, or rolls back what it did when it fails or is stopped. Done, when set, runs on the GUI
// thread after Work has succeeded: the list takes what was saved. Start it with QivStartListSave
// (meta/QIV_DBListSave.h).
struct TQivDBListSave {
    TOracleSession* Session = nullptr;
    std::function<void(TOracleSession& ASession, TQivTaskContext& AContext)> Work;
    std::function<void()> Done;
};
// The progress of a save of objects.
inline const QString QivListSaveProgress = QStringLiteral("%1 av %2 objekter lagret");

// A saved list of objects (the saved lists of the shell implement it).
class IQivDBList : public virtual IInterface {
public:
    QIV_INTERFACE("{EDADB144-69ED-11D4-87CA-00500440EA8A}")
    virtual QString GetComment() = 0;
    virtual int GetListId() = 0;
    virtual QString GetName() = 0;
    // The stored query text.
    virtual QString GetQuery() = 0;
    // 0 for a list of objects of several tables.
    virtual int GetTableId() = 0;
    virtual TQivDBListType GetListType() = 0;
    virtual bool GetWriteable() = 0;
    virtual QivRef<IQivTableObjectIterator> CreateObjectIterator() = 0;
    // The SQL that selects the ids of the list's objects, with the rule it runs under (a list's
    // own SQL and its stored query run read-only).
    virtual TOracleSQL GetObjectIDsSQLQuery() = 0;
    virtual void SetQuery(const QString& i_query) = 0;
    // Removes the objects and commits.
    virtual void RemoveObjects(int i_tableId, const QStringList& i_objectIDs) = 0;
    // Adds the objects and commits; o_addedIDs gets the ids actually added.
    virtual void Add(int i_tableId, const QStringList& i_objectIDs, QStringList& o_addedIDs) = 0;
    // The save of Add (the ids are checked now), and that of SetQuery, made to run as a task.
    virtual TQivDBListSave SaveObjects(int i_tableId, const QStringList& i_objectIDs) = 0;
    virtual TQivDBListSave SaveQuery(const QString& i_query) = 0;
};

// ---------------------------------------------------------------------------------------------
// Metadata-defined operations (implemented in QIV_MetaData_Operations_Imp)

// The click handler of operation menu items (the item is the sender).
using TQivOperationMenuClick = std::function<void(QObject* Sender)>;

class IQivOperationArguments : public virtual IInterface {
public:
    QIV_INTERFACE("{2E7C4A90-5B1D-4C3E-9F6A-8D0B1E2C3A41}")
    virtual QivRef<IQivTableObjectIterator> GetSourceObjects() = 0;
    virtual QivRef<IQivTableObjectIterator> GetTargetObjects() = 0;
    virtual TQivOperationType GetOperationType() = 0;
    virtual QivRef<IQivOperation> GetOperation() = 0;
    virtual void SetOperation(const QivRef<IQivOperation>& i_operation) = 0;
};

class IQivOperation : public virtual IInterface {
public:
    QIV_INTERFACE("{2E7C4A90-5B1D-4C3E-9F6A-8D0B1E2C3A42}")
    virtual QivRef<IQivOperationHandler> GetHandler() = 0;
    virtual void SetHandler(const QivRef<IQivOperationHandler>& i_handler) = 0;
    virtual QString GetCaption() = 0;
    virtual void SetCaption(const QString& i_caption) = 0;
    virtual QString GetSchemaName() = 0;
    virtual QString GetTableName() = 0;
    virtual QString GetName() = 0;
    virtual TQivMetaData_Table* GetTable() = 0;
    virtual bool GetSupportsRowsToRows() = 0;
    virtual bool GetSupportsRowsToTable() = 0;
    virtual bool GetSupportsOperationOnRows() = 0;
    virtual bool GetSupportsAllRowsInResultSet() = 0;
    virtual bool GetIsAvailable() = 0;
    virtual int GetInternalID() = 0;
    virtual TQivMetaData_Table* GetSourceTable() = 0;
    virtual bool GetIsDrastic() = 0;
    virtual bool ConfirmAndExecute(const QivRef<IQivTableObjectIterator>& i_sourceObjects,
                                   const QivRef<IQivTableObjectIterator>& i_targetObjects,
                                   TQivOperationType i_operationType) = 0;
    virtual void Execute(const QivRef<IQivTableObjectIterator>& i_sourceObjects,
                         const QivRef<IQivTableObjectIterator>& i_targetObjects, TQivOperationType i_operationType) = 0;
    virtual bool ConfirmDrastic() = 0;
    virtual bool Supports(TQivOperationType i_operationType) = 0;
    virtual void ReadFromDataset(TOracleDataSet* i_dataset, IQIVMetaData* i_metaData) = 0;
};

class IQivOperations : public virtual IInterface {
public:
    QIV_INTERFACE("{2E7C4A90-5B1D-4C3E-9F6A-8D0B1E2C3A43}")
    virtual void Add(const QivRef<IQivOperation>& i_operation) = 0;
    virtual QivRef<IQivOperation> GetItem(int i_index) = 0;
    virtual int Count() = 0;
    virtual QivRef<IQivOperation> FindByName(const QString& i_schemaName, const QString& i_tableName,
                                             const QString& i_operationName) = 0;
    virtual QivRef<IQivOperation> FindByTableAndName(TQivMetaData_Table* i_table, const QString& i_operationName) = 0;
    virtual QivRef<IQivOperation> FindByInternalID(int i_internalID) = 0;
    virtual bool HasOperationsFor(const QivRef<IQivTableObjectIterator>& i_sourceObjects,
                                  TQivOperationType i_operationType, TQivMetaData_Table* i_table) = 0;
    virtual QivRef<IQivOperations> ListOperationsFor(const QivRef<IQivTableObjectIterator>& i_sourceObjects,
                                                     const QivRef<IQivTableObjectIterator>& i_targetObjects,
                                                     QivRef<IQivOperations>& e_list, TQivOperationType i_operationType,
                                                     TQivMetaData_Table* i_table) = 0;
};

class IQivOperationSystem : public virtual IInterface {
public:
    QIV_INTERFACE("{2E7C4A90-5B1D-4C3E-9F6A-8D0B1E2C3A44}")
    virtual bool RegisterOperationHandler(const QString& i_schemaName, const QString& i_tableName,
                                          const QString& i_operationName,
                                          const QivRef<IQivOperationHandler>& i_handler) = 0;
    virtual QivRef<IQivOperations> GetAllOperations() = 0;
    virtual void LoadOperations(const QivRef<IQIVDatabaseConnection>& i_connection, IQIVMetaData* i_metaData,
                                int i_applicationID) = 0;
};

class TQivTableObjectIterator_DragObjectWrapper : public TInterfacedObject, public IQivTableObjectIterator {
public:
    explicit TQivTableObjectIterator_DragObjectWrapper(TQivTableObjectsDragObject* i_dragObject);
    TQivMetaData_Table* GetTable() override;
    TQivMetaData_Table* GetSingleType() override;
    QString GetID() override;
    bool First() override;
    bool Next() override;
    bool GetEOF() override;

private:
    // The drag machinery frees the drag object when the next drag starts; a wrapper kept beyond
    // that sees an empty set rather than freed memory.
    QPointer<TQivTableObjectsDragObject> fDragObject;
    int fIndex = 0;
    bool fSingleTypeKnown = false;
    TQivMetaData_Table* fSingleType = nullptr;
};

class TQivSimpleTableObjectIterator : public TInterfacedObject,
                                      public IQivTableObjectIterator,
                                      public IQivSimpleTableObjectIteratorBuilder {
public:
    TQivSimpleTableObjectIterator() = default;
    static QivRef<TQivSimpleTableObjectIterator> Create();
    static QivRef<TQivSimpleTableObjectIterator> CreateCopyOf(const QivRef<IQivTableObjectIterator>& i_iterator);
    TQivMetaData_Table* GetTable() override;
    TQivMetaData_Table* GetSingleType() override { return fSingleType; }
    QString GetID() override;
    bool First() override;
    bool Next() override;
    bool GetEOF() override;
    void Add(TQivMetaData_Table* i_table, const QString& i_id) override;
    int Count() const { return fItems.size(); }

private:
    QList<QPair<QString, TQivMetaData_Table*>> fItems;
    int fIndex = 0;
    TQivMetaData_Table* fSingleType = nullptr;
};

// The objects of a dataset's rows, read again through a query iterator (above): made from the
// dataset on its own thread, it takes the dataset's query and variables and the rows' count when
// all are fetched, nothing of the rows. Unless given another session it reads through the
// dataset's.
class TQivQueryTableObjectIterator : public TInterfacedObject,
                                     public IQivTableObjectIterator,
                                     public IQivQueryTableObjectIterator {
public:
    TQivQueryTableObjectIterator(TOracleDataSet* i_dataset, TQivMetaData_Table* i_table);
    ~TQivQueryTableObjectIterator() override;
    TQivMetaData_Table* GetTable() override;
    TQivMetaData_Table* GetSingleType() override { return fTable; }
    QString GetID() override;
    bool First() override;
    bool Next() override;
    bool GetEOF() override;
    void SetSession(TOracleSession* i_session) override { fSession = i_session; }
    int RowCountHint() override { return fCountHint; }
    void Close() override;

private:
    std::unique_ptr<TOracleDataSet> fRows;
    TOracleSession* fSession;
    TQivMetaData_Table* fTable;
    QString fKeyFieldName;
    TOracleField* fKeyField = nullptr;
    int fCountHint = -1;
};

class TQivDatasetTableObjectIterator : public TInterfacedObject, public IQivTableObjectIterator {
public:
    TQivDatasetTableObjectIterator(TOracleDataSet* i_dataset, TQivMetaData_Table* i_table);
    TQivMetaData_Table* GetTable() override;
    TQivMetaData_Table* GetSingleType() override { return fTable; }
    QString GetID() override;
    bool First() override;
    bool Next() override;
    bool GetEOF() override;

private:
    TOracleDataSet* fDataset;
    TQivMetaData_Table* fTable;
    TOracleField* fKeyField;
};
