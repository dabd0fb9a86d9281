/*
 * Turns stored copy set-ups into a tree of tables and fields bound to metadata objects, writes
 * that tree back as XML, and uses it to steer row duplicators. A type fills its tree from table
 * ids and the fields marked in the metadata, while a set-up fills its own from XML. For copying,
 * datasets are registered first, a read then resolves the set-up and collects rows, and a later
 * write puts those rows into the same datasets. The tree owns its table and field entries but only
 * points to the metadata objects, which must outlive it.
 */
#include "viewers/QIV_Kopieringsoppsett.h"

#include "basis/L1DebugWindow.h"
#include "basis/QIV_Interaction.h"
#include "basis/QIV_Writer_Imp.h"
#include "meta/QIV_MetaController.h"
#include "meta/QIV_MetaData.h"
#include "platform/common/QivException.h"
#include "platform/oracle/OracleDataSet.h"
#include "platform/oracle/OracleQuery.h"

#include <QDomDocument>

namespace {

using TDataSetHolder = std::unique_ptr<TOracleDataSet>;

// An attribute value between double quotes; plain names come out as they are.
QString AttributeValue(const QString& AValue)
{
    QString v = AValue;
    // The ampersand must go first. Replaced later, it would also hit the entities made by the
    // other lines, so that a<b would end as a&amp;lt;b instead of a&lt;b.
    v.replace(u'&', QStringLiteral("&amp;"));
    v.replace(u'<', QStringLiteral("&lt;"));
    v.replace(u'>', QStringLiteral("&gt;"));
    v.replace(u'"', QStringLiteral("&quot;"));
    return u'"' + v + u'"';
}

QivRef<IQIVMetaData> MetaDataOf(TQIV_MetaController* AController)
{
    QIV_ASSERT(AController != nullptr);
    QivRef<IQIVMetaData> meta = AController->MetaData();
    QIV_ASSERT(meta != nullptr);
    return meta;
}

} // namespace

// Fields -----------------------------------------------------------------------------------------

TQivKopieringsoppsett_Felt::TQivKopieringsoppsett_Felt(TQivKopieringsoppsett_Tabell* i_parent,
                                                       TQivMetaData_Field* i_meta)
    : fMeta(i_meta), fParent(i_parent)
{
}

// Only the name is stored; LesFelterFraTabellElement later looks it up again in the metadata of
// the enclosing table.
void TQivKopieringsoppsett_Felt::WriteXML(IqivWriterWithIndentHandling& i_writer)
{
    i_writer.WriteIndentedLine(QStringLiteral("<felt navn=") + AttributeValue(fMeta->FieldName()) + QStringLiteral("/>"));
}

TQivKopieringsoppsett_Felt* TQivKopieringsoppsett_Felter::AddNew(TQivKopieringsoppsett_Tabell* i_oppsettTabell,
                                                                 TQivMetaData_Field* i_metaField)
{
    QIV_ASSERT(i_oppsettTabell != nullptr);
    QIV_ASSERT(i_metaField != nullptr);
    // The list owns the field. As it holds pointers, the returned address stays valid when later
    // additions make the vector grow. Nothing checks for a field that is already listed.
    fFelter.push_back(std::make_unique<TQivKopieringsoppsett_Felt>(i_oppsettTabell, i_metaField));
    return fFelter.back().get();
}

TQivKopieringsoppsett_Felt* TQivKopieringsoppsett_Felter::FindFieldWithMetaField(const TQivMetaData_Field* i_metaField) const
{
    // Compares the address of the metadata object, not the field name, and gives null when there
    // is no match.
    for (const auto& f : fFelter)
        if (f->Meta() == i_metaField)
            return f.get();
    return nullptr;
}

// Tables -----------------------------------------------------------------------------------------

TQivKopieringsoppsett_Tabell::TQivKopieringsoppsett_Tabell(TQivMetaData_Table* i_meta)
    : fMeta(i_meta), fFelter(this)
{
    QIV_ASSERT(i_meta != nullptr);
    const QString name = i_meta->TableName();
    // Cuts at the first dot: "S.FOTO" becomes "FOTO", and a name without a dot is kept whole.
    // Datasets are matched with tables by this short name.
    const int dot = name.indexOf(u'.');
    fAliasName = dot >= 0 ? name.mid(dot + 1) : name;
}

void TQivKopieringsoppsett_Tabell::AddRowDuplicatorFields()
{
    for (TQivMetaData_Field* f : fMeta->Fields())
        if (f->IsRowDuplicatorField())
            fFelter.AddNew(this, f);
}

void TQivKopieringsoppsett_Tabell::LesFelterFraTabellElement(const QDomElement& i_element)
{
    // Searches at every depth below the element, not just among its direct children. The fields
    // found are added to those the table already has.
    const QDomNodeList felter = i_element.elementsByTagName(QStringLiteral("felt"));
    for (int i = 0; i < felter.count(); ++i) {
        const QString navn = felter.at(i).toElement().attribute(QStringLiteral("navn"));
        // An absent attribute also reads as an empty string, so this one test covers both a
        // missing and an empty name.
        if (navn.isEmpty())
            QivRaiseInternalError(QStringLiteral("Manglende Feltnavn for <Felt> element"),
                                  QStringLiteral("TQivKopieringsoppsett_Tabell.LesFelterFraTabellElement"));
        TQivMetaData_Field* field = fMeta->FieldByName(navn);
        // A name unknown to the metadata costs only that field: the warning is given and the rest
        // of the set-up is still read.
        if (field == nullptr) {
            QivWarn(QStringLiteral("Fant ikke meta-felt: ") + navn + QStringLiteral(" i metabasen. Dette for tabellen: ") +
                    fMeta->TableName());
            continue;
        }
        fFelter.AddNew(this, field);
    }
}

void TQivKopieringsoppsett_Tabell::WriteXML(IqivWriterWithIndentHandling& i_writer)
{
    // Name and schema are written as separate attributes because LesOppsettFraOppsettElement hands
    // them separately to the metadata lookup.
    i_writer.WriteIndentedLine(QStringLiteral("<tabell navn=") + AttributeValue(fAliasName) + QStringLiteral(" skjema=") +
                               AttributeValue(fMeta->SchemaName()) + u'>');
    i_writer.Indent();
    for (int i = 0; i < fFelter.Count(); ++i)
        fFelter.GetItem(i)->WriteXML(i_writer);
    // The indent goes back before the end tag is written, so that it lines up with its start tag.
    i_writer.Outdent();
    i_writer.WriteIndentedLine(QStringLiteral("</tabell>"));
}

TQivKopieringsoppsett_Tabell* TQivKopieringsoppsett_Tabeller::AddNew(int i_tableID)
{
    TQivMetaData_Table* table = MetaDataOf(fMetaController)->FindTableByID(i_tableID);
    // An unknown id stops here, before anything is added to the list.
    if (table == nullptr)
        throw Exception(QStringLiteral("Klarte ikke finne tabell_id med ID= ") + QString::number(i_tableID));
    return AddNew(table);
}

TQivKopieringsoppsett_Tabell* TQivKopieringsoppsett_Tabeller::AddNew(TQivMetaData_Table* i_metaTable)
{
    // Adding the same metadata table twice gives two entries; the find methods return the first of
    // them.
    fTabeller.push_back(std::make_unique<TQivKopieringsoppsett_Tabell>(i_metaTable));
    return fTabeller.back().get();
}

TQivKopieringsoppsett_Tabell* TQivKopieringsoppsett_Tabeller::FindTableWithMetaTable(const TQivMetaData_Table* i_metaTable) const
{
    for (const auto& t : fTabeller)
        if (t->Meta() == i_metaTable)
            return t.get();
    return nullptr;
}

TQivKopieringsoppsett_Tabell* TQivKopieringsoppsett_Tabeller::FindTableWithAliasName(const QString& i_aliasName) const
{
    // Ignores case and does not look at the schema, so of two tables with the same short name in
    // different schemas the one added first is returned.
    for (const auto& t : fTabeller)
        if (t->AliasName().compare(i_aliasName, Qt::CaseInsensitive) == 0)
            return t.get();
    return nullptr;
}

void TQivKopieringsoppsett_Tabeller::LesOppsettFraOppsettElement(const QDomElement& i_root)
{
    const QivRef<IQIVMetaData> meta = MetaDataOf(fMetaController);
    const QString where = QStringLiteral("TQivKopieringsoppsett_Tabeller.LesOppsettFraOppsettElement");
    // The old tables go before the new ones are checked. If an element below raises an error, the
    // list holds just the tables read up to that point.
    Clear();
    // The root itself counts too when it is a tabell element.
    QVector<QDomElement> tabeller;
    if (i_root.tagName() == QLatin1String("tabell"))
        tabeller << i_root;
    // This call returns descendants only, never the element it is called on, so a root added above
    // is not entered twice.
    const QDomNodeList below = i_root.elementsByTagName(QStringLiteral("tabell"));
    for (int i = 0; i < below.count(); ++i)
        tabeller << below.at(i).toElement();
    for (const QDomElement& element : tabeller) {
        const QString navn = element.attribute(QStringLiteral("navn"));
        if (navn.isEmpty())
            QivRaiseInternalError(QStringLiteral("Manglende Tabellnavn for <Tabell> element"), where);
        const QString skjema = element.attribute(QStringLiteral("skjema"));
        TQivMetaData_Table* table = meta->FindTableByName(navn, skjema);
        // A missing table ends the whole reading, unlike a missing field, which is only skipped.
        if (table == nullptr)
            QivRaiseInternalError(QStringLiteral("Fant ikke meta-tabell: ") + navn + QStringLiteral(" i metabasen."), where);
        // The table is added before its fields are read, since each field entry keeps a pointer to
        // its table.
        AddNew(table)->LesFelterFraTabellElement(element);
    }
}

// The type ---------------------------------------------------------------------------------------

TQivKopieringsoppsettType::TQivKopieringsoppsettType(TQIV_MetaController* i_metaController)
    : fMetaController(i_metaController)
{
    QIV_ASSERT(i_metaController != nullptr);
    fTabeller = std::make_unique<TQivKopieringsoppsett_Tabeller>(fMetaController);
}

// Reads the type's tables first and its own row afterwards. With an unknown id the exception
// therefore comes when the table list and the type id have already been replaced.
void TQivKopieringsoppsettType::LesFraDatabase(int i_typeID)
{
    QIV_ASSERT(fMetaController != nullptr);
    const QivRef<IQivDBServices> db = fMetaController->DBServices();
    QIV_ASSERT(db != nullptr);
    // A fresh list keeps a second call from adding to the tables of the first. References earlier
    // obtained from Tabeller() are no longer valid after this.
    fTabeller = std::make_unique<TQivKopieringsoppsett_Tabeller>(fMetaController);
    fTypeID = i_typeID;
    const QString id = QString::number(i_typeID);
    {
        // The enclosing block destroys this dataset before the next one is opened, also when a
        // table id is not found and AddNew throws.
        TDataSetHolder ds(db->OpenDataSet(QStringLiteral("SELECT TABELL_ID FROM KOPI_OPPSETT__TABELL_FOR_TYPE WHERE TYPE_ID=") + id));
        // The fields come from the metadata marks here, not from any XML, so a type lists
        // everything that may be copied from its tables.
        for (ds->First(); !ds->Eof(); ds->Next())
            fTabeller->AddNew(int(ds->FieldByName(QStringLiteral("TABELL_ID"))->AsInteger()))->AddRowDuplicatorFields();
    }
    TDataSetHolder ds(db->OpenDataSet(QStringLiteral("SELECT * FROM KOPI_OPPSETT__TYPE WHERE TYPE_ID=") + id));
    if (ds->IsEmpty())
        throw Exception(QStringLiteral("Fant ikke oppsettType med type_id= ") + id +
                        QStringLiteral(" KOPI_OPPSETT__TYPE meta-tabellen."));
    TOracleField* defaultID = ds->FieldByName(QStringLiteral("DEFAULT_OPPSETT_ID"));
    // A null default becomes 0, the same id that the blank entry has in Qiv_ListKopieringsoppsett.
    fDefaultOppsettID = defaultID->IsNull() ? 0 : int(defaultID->AsInteger());
    fNavn = ds->FieldByName(QStringLiteral("NAVN"))->AsString();
    fBeskrivelse = ds->FieldByName(QStringLiteral("BESKRIVELSE"))->AsString();
    // The flag is compared as text; anything other than "1" gives false.
    fVisUtflatet = ds->FieldByName(QStringLiteral("VIS_UTFLATET"))->AsString() == QLatin1String("1");
}

// The set-up -------------------------------------------------------------------------------------

TQivKopieringsoppsett::TQivKopieringsoppsett(TQIV_MetaController* i_metaController,
                                             const QivRef<IQivDBServices>& i_dbServices)
    : fMetaController(i_metaController), fTabeller(i_metaController), fDBServices(i_dbServices)
{
    QIV_ASSERT(i_metaController != nullptr);
    QIV_ASSERT(i_dbServices != nullptr);
}

void TQivKopieringsoppsett::LesFraDatabase(int i_oppsettID)
{
    QIV_ASSERT(fDBServices != nullptr);
    const QString id = QString::number(i_oppsettID);
    // The id is an int turned into digits, so it can be joined to the statement without quoting.
    TDataSetHolder ds(fDBServices->OpenDataSet(QStringLiteral("SELECT * FROM KOPI_OPPSETT__OPPSETT WHERE KOPI_OPPSETT_ID=") + id));
    if (ds->IsEmpty())
        throw Exception(QStringLiteral("Fant ikke oppsett med kopi_oppsett_id= ") + id +
                        QStringLiteral(" KOPI_OPPSETT__OPPSETT meta-tabellen."));
    LesFraDataset(ds.get());
}

void TQivKopieringsoppsett::LesFraDataset(TOracleDataSet* i_oppsettDataset)
{
    QIV_ASSERT(i_oppsettDataset != nullptr);
    // The caller must have placed the dataset on the wanted row; this method does not move it.
    if (i_oppsettDataset->IsEmpty())
        QivRaiseInternalError(QStringLiteral("Ingen gjeldende post i oppsettdatasett."),
                              QStringLiteral("TQivKopieringsoppsett.LesFraDataset"));
    fOppsettID = int(i_oppsettDataset->FieldByName(QStringLiteral("KOPI_OPPSETT_ID"))->AsInteger());
    // Invalid XML throws from here, at which point the id is already the new one while name and
    // description are still the old ones.
    LesFraXML(i_oppsettDataset->FieldByName(QStringLiteral("KOPI_OPPSETT_INNHOLD"))->AsString());
    fNavn = i_oppsettDataset->FieldByName(QStringLiteral("NAVN"))->AsString();
    fBeskrivelse = i_oppsettDataset->FieldByName(QStringLiteral("BESKRIVELSE"))->AsString();
}

void TQivKopieringsoppsett::LesDefaultOppsettFraDatabase(int i_oppsettTypeID)
{
    QIV_ASSERT(fDBServices != nullptr);
    // The -1 is passed as the fallback result and is read below as no such type. With a default of
    // 12, the set-up with id 12 is loaded as if asked for directly.
    const int id = fDBServices->SelectInteger(
        QStringLiteral("SELECT DEFAULT_OPPSETT_ID FROM KOPI_OPPSETT__TYPE WHERE TYPE_ID=") + QString::number(i_oppsettTypeID), -1);
    if (id == -1)
        QivRaiseInternalError(QStringLiteral("Klarte ikke finne oppsettType med type_id=") + QString::number(i_oppsettTypeID),
                              QStringLiteral("TQivKopieringsoppsett.LesDefaultOppsettFraDatabase"));
    LesFraDatabase(id);
}

void TQivKopieringsoppsett::LesFraXML(const QString& i_xml)
{
    // Blank content means a set-up without tables. It has to be caught before the parse, because
    // an empty text is not a well-formed document and would be reported as an error.
    if (i_xml.trimmed().isEmpty()) {
        fTabeller.Clear();
        return;
    }
    QDomDocument doc;
    QString error;
    int line = 0;
    int column = 0;
    // Parsing is finished before the table list is touched, so text that is not valid XML leaves
    // the previous tables in place.
    if (!doc.setContent(i_xml, &error, &line, &column))
        throw Exception(QStringLiteral("Kopieringsoppsettet er ikke gyldig XML (linje %1, kolonne %2): %3")
                            .arg(line)
                            .arg(column)
                            .arg(error));
    const QDomElement root = doc.documentElement();
    if (root.isNull())
        QivRaiseInternalError(QStringLiteral("XML kopi-oppsett hovedelement."), QStringLiteral("TQivKopieringsoppsett.LesFraXML"));
    // The root's own name is not checked; only the tabell elements matter, and the root may be one
    // of them.
    fTabeller.LesOppsettFraOppsettElement(root);
}

// Writes the tables and fields in list order, in the form LesFraXML reads back. The id, name and
// description are not part of the XML; they live in their own columns.
QString TQivKopieringsoppsett::GetAsXML()
{
    TqivWriterWithIndentHandling writer;
    writer.SetIndentAtom(QStringLiteral("   "));
    writer.WriteIndentedLine(QStringLiteral("<oppsett>"));
    writer.Indent();
    for (int i = 0; i < fTabeller.Count(); ++i)
        fTabeller.GetItem(i)->WriteXML(writer);
    writer.Outdent();
    writer.WriteIndentedLine(QStringLiteral("</oppsett>"));
    return writer.GetText();
}

// Row duplicators --------------------------------------------------------------------------------

TQivKopieringsoppsett_RowDuplicators_Item::TQivKopieringsoppsett_RowDuplicators_Item(const QString& i_name,
                                                                                     bool i_copyAllRows,
                                                                                     TOracleDataSet* i_dataset,
                                                                                     bool i_preferMerge)
    : fName(i_name), fDataset(i_dataset), fCopyAllRows(i_copyAllRows), fPreferMerge(i_preferMerge)
{
    QIV_ASSERT(i_dataset != nullptr);
    // This duplicator has no columns yet, and the item stays disabled until ConfigureFromTabell
    // has given it some.
    fRowDuplicator = QivCreateRowDuplicator(fPreferMerge);
}

void TQivKopieringsoppsett_RowDuplicators_Item::ConfigureFromTabell(const TQivKopieringsoppsett_Tabell& i_tabell)
{
    // Starting with a new duplicator drops the columns of the previous set-up, which would
    // otherwise be joined by the new ones.
    fRowDuplicator = QivCreateRowDuplicator(fPreferMerge);
    QStringList names;
    for (int i = 0; i < i_tabell.Felter().Count(); ++i)
        names << i_tabell.Felter().GetItem(i)->Meta()->FieldName();
    fRowDuplicator->AddColumnNames(names);
    // An item without fields is passed over by both the read and the write, so its dataset is left
    // untouched.
    fEnabled = !names.isEmpty();
}

void TQivKopieringsoppsett_RowDuplicators_Item::ReadFromDataset()
{
    // In the single-row case it matters where the dataset stands at this moment. The rows stay
    // with the duplicator until WriteToDataset.
    if (fCopyAllRows)
        fRowDuplicator->ReadAllRows(fDataset);
    else
        fRowDuplicator->ReadCurrentRow(fDataset);
}

void TQivKopieringsoppsett_RowDuplicators_Item::WriteToDataset()
{
    const QString section = QStringLiteral("TQivKopieringsoppsett_RowDuplicators_Item.WriteToDataset: ") + fDataset->objectName();
    DebugWindow()->xBegin(section);
    // This only warns, and the write goes ahead in any state. With merge preferred, a dataset
    // outside browse mode is not reported.
    if (!fPreferMerge && fDataset->State() != dsBrowse)
        DebugWindow()->Warning(QStringLiteral("Datasettet: ") + fDataset->objectName() +
                               QStringLiteral(" er ikke i browse mode under TQivKopieringsoppsett_RowDuplicators_Item.WriteToDataset"));
    fRowDuplicator->WriteTo(fDataset);
    DebugWindow()->xEnd(section);
}

TQivKopieringsoppsett_RowDuplicators::TQivKopieringsoppsett_RowDuplicators(int i_oppsettTypeID,
                                                                           TQIV_MetaController* i_metaController,
                                                                           const QivRef<IQivDBServices>& i_dbServices)
{
    // The type is loaded here, while the set-up object stays empty until the first read that names
    // a set-up.
    fOppsettType = std::make_unique<TQivKopieringsoppsettType>(i_metaController);
    fOppsettType->LesFraDatabase(i_oppsettTypeID);
    fOppsett = std::make_unique<TQivKopieringsoppsett>(i_metaController, i_dbServices);
}

TQivKopieringsoppsett_RowDuplicators::~TQivKopieringsoppsett_RowDuplicators() = default;

void TQivKopieringsoppsett_RowDuplicators::AddDataset(const QString& i_name, bool i_copyAllRowsInDataset,
                                                      TOracleDataSet* i_dataset, bool i_preferMerge)
{
    // The name must equal the table's short name, ignoring case. The dataset is not owned and must
    // outlive this object. A new item starts disabled, so one added after a set-up was read takes
    // part only once the set-up is applied again, through RefreshKopiOppsett or another id.
    fRowDuplicatorEntries.push_back(std::make_unique<TQivKopieringsoppsett_RowDuplicators_Item>(
        i_name, i_copyAllRowsInDataset, i_dataset, i_preferMerge));
}

void TQivKopieringsoppsett_RowDuplicators::RefreshRowDuplicators(int i_kopiOppsettID)
{
    // Cleared first and set again only at the end, so if loading throws, the next read with this
    // id does not take a half-applied set-up for a finished one.
    fForrigeKopiOppsettID = 0;
    fOppsett->LesFraDatabase(i_kopiOppsettID);
    for (const auto& item : fRowDuplicatorEntries) {
        // The link between dataset and set-up is made by name alone; tables in the set-up that
        // have no registered dataset are simply not used.
        const TQivKopieringsoppsett_Tabell* tabell = fOppsett->Tabeller().FindTableWithAliasName(item->Name());
        if (tabell != nullptr) {
            item->ConfigureFromTabell(*tabell);
        } else {
            DebugWindow()->Warning(QStringLiteral("Klarte ikke finne TabellInfo for tabell med alias-/tabellnavn: ") +
                                   item->Name() + QStringLiteral("\r\n") +
                                   QStringLiteral("metode: TQivKopieringsoppsett_RowDuplicators.RefreshRowDuplicators"));
            // Needed when an earlier set-up had enabled the item: left on, it would go on copying
            // with that set-up's fields.
            item->SetEnabled(false);
        }
    }
    fForrigeKopiOppsettID = i_kopiOppsettID;
}

void TQivKopieringsoppsett_RowDuplicators::ReadFromDatasets(int i_kopiOppsettID)
{
    // Reading with ids 5, 5 and 8 loads the set-up at the first and third call only. Changes
    // stored under the same id are thus not seen until RefreshKopiOppsett is called.
    if (i_kopiOppsettID != fForrigeKopiOppsettID)
        RefreshRowDuplicators(i_kopiOppsettID);
    for (const auto& item : fRowDuplicatorEntries)
        if (item->Enabled())
            item->ReadFromDataset();
}

void TQivKopieringsoppsett_RowDuplicators::WriteToDatasets()
{
    // Writes in the order the datasets were added, using the rows from the last ReadFromDatasets,
    // which must have come first.
    for (const auto& item : fRowDuplicatorEntries)
        if (item->Enabled())
            item->WriteToDataset();
}

// Unit functions ---------------------------------------------------------------------------------

int Qiv_FinnKopieringsoppsettType(const QivRef<IQivDBServices>& i_dbServices, const QString& i_typeNavn, bool i_raise)
{
    QIV_ASSERT(i_dbServices != nullptr);
    // The name is bound; it may hold LIKE wildcards.
    TOracleQuery query;
    i_dbServices->AssignConnectionTo(&query);
    // Upper case on both sides makes the match ignore case, so "foto%" finds "FOTOKORT". There is
    // no ordering, and when several names match, the first row delivered is used.
    query.SetSQL(QStringLiteral("SELECT type_id from qiv_metadata.kopi_oppsett__type where upper(navn) like upper(:NAVN)"));
    query.DeclareVariable(QStringLiteral("NAVN"), otString);
    query.SetVariable(QStringLiteral("NAVN"), i_typeNavn);
    query.Execute();
    // No row and a null id are treated alike, as not found.
    const int id = query.Eof() || query.FieldIsNull(0) ? -1 : int(query.FieldAsInteger(0));
    if (id == -1 && i_raise)
        QivRaiseInternalError(QStringLiteral("Ukjent kopi-oppsettstype: ") + i_typeNavn,
                              QStringLiteral("Qiv_FinnKopieringsoppsettType"));
    return id;
}

void Qiv_ListKopieringsoppsett(const QivRef<IQivDBServices>& i_dbServices, int i_typeID, QStringList& e_names,
                               QVector<int>& e_ids)
{
    QIV_ASSERT(i_dbServices != nullptr);
    e_names.clear();
    e_ids.clear();
    QStringList names;
    QVector<int> ids;
    // Names and ids are collected in local lists and joined on afterwards, which keeps the blank
    // entry first whatever the call does with the lists it is given.
    i_dbServices->FillStrings(QStringLiteral("select navn, kopi_oppsett_id from kopi_oppsett__oppsett where type_id=") +
                                  QString::number(i_typeID),
                              names, true, -1, &ids);
    // Both lists get one leading entry so that their positions agree: ids 4 and 9 come out as 0,
    // 4, 9, and position 1 is the first real set-up.
    e_names << QStringLiteral("..blank..") << names;
    e_ids << 0 << ids;
}

TQivDatasetDecl QivKopieringsoppsett_Oppsettliste(int i_typeID)
{
    TQivDatasetDecl d;
    d.Name = QStringLiteral("dsetKopiOppsett");
    // The alias is needed because Oracle does not accept a bare * next to another selected column.
    // The variable is only declared here; its value has to be set before the dataset is opened.
    d.SQL = {QStringLiteral("select rowid, t1.* from kopi_oppsett__oppsett t1 where type_id=:type_id")};
    d.Key = QStringLiteral("KOPI_OPPSETT_ID");
    d.Variables = {{QStringLiteral("type_id"), otInteger}};
    // The type id is captured by value, since the handler runs long after this function has
    // returned. It gives a new row the type that the list is meant to show.
    d.OnNewRecord = [i_typeID](TOracleDataSet* ADataset) {
        ADataset->FieldByName(QStringLiteral("TYPE_ID"))->SetValue(i_typeID);
    };
    return d;
}
