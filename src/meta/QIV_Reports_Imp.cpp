/*
 * Reads report definitions from the qiv_metadata schema and runs XSL-style transforms of report
 * output inside the database. Registration hooks an extension into the metadata model, which
 * creates an empty catalogue first and gives it database services at load; only then does it have
 * a stylesheet cache and a package. Report lists are built per table through a factory, with
 * names, titles and formats read at once and the implementation text on first request. A transform
 * looks up its stylesheet in the current catalogue, then has the package write the result to a
 * temporary LOB that is read back as text.
 */
#include "meta/QIV_Reports_Imp.h"

#include "basis/L1DebugWindow.h"
#include "basis/L1String.h"
#include "basis/QIV_DOABasis.h"
#include "basis/QIV_Interaction.h"
#include "meta/QIV_OraclePackage_QivRapport.h"
#include "platform/oracle/OracleDataSet.h"
#include "platform/oracle/OracleObject.h"
#include "platform/oracle/OracleQuery.h"


namespace {

using TDataSetHolder = std::unique_ptr<TOracleDataSet>;

// Splits the catalogue's set-up in two: Create only puts an empty catalogue in the model, and Load
// initialises it. In between, GetStylesheets and GetReportPackage return null.
class TReportsExtension : public TInterfacedObject, public IQivMetaDataExtension {
public:
    void Create(TQIVMetaData* i_metaData) override { i_metaData->SetReports(std::make_shared<TQivReports>()); }
    void Load(TQIVMetaData* i_metaData) override
    {
        if (auto reports = i_metaData->GetReports())
            reports->Initialize(i_metaData->GetDBServices());
    }
};

} // namespace

QString QivReplaceReportPlaceholder(const QString& i_text, const QString& i_name, const QString& i_value)
{
    QString t = i_text;
    // Replaces every occurrence, not just the first. With name "id" and value "42", "a=[%ID%] or
    // b=[%id%]" becomes "a=42 or b=42". Text without the placeholder comes back unchanged.
    t.replace(QStringLiteral("[%") + i_name + QStringLiteral("%]"), i_value, Qt::CaseInsensitive);
    return t;
}

QivRef<IQivReports> QivCurrentReportCatalogue()
{
    QivRef<IQIVMetaData> model = QivCurrentMetaData();
    return model ? model->GetReports() : nullptr;
}

// --- Stylesheets ------------------------------------------------------------------------------

TQivReportStylesheet::TQivReportStylesheet(TOracleDataSet* i_dset, const QString& i_name) : fName(i_name)
{
    QIV_ASSERT(i_dset != nullptr);
    fDisplayName = i_dset->FieldByName(QStringLiteral("Display_Navn"))->AsString();
    fURL = i_dset->FieldByName(QStringLiteral("URL"))->AsString();
    // Only the exact text "1" means landscape; any other value, an empty one included, gives
    // portrait.
    fLandscape = i_dset->FieldByName(QStringLiteral("Landskap"))->AsString() == QLatin1String("1");
}

TQivReportStylesheets::TQivReportStylesheets(const QivRef<IQivDBServices>& i_dbServices) : fDBServices(i_dbServices)
{
    QIV_ASSERT(fDBServices != nullptr);
}

// Looks in the cache first and asks the database once per name, whatever its case. Misses are
// cached too, so a stylesheet added to the table after a failed lookup stays unknown for the life
// of this object.
QivRef<IQivReportStylesheet> TQivReportStylesheets::FindStylesheet(const QString& i_name)
{
    const QString key = i_name.toUpper();
    // The pair holds a position in fStylesheets, or -1 for a known miss. If the first lookup finds
    // "Liste" and the second fails on "Xyz", the entries are ("LISTE", 0) and ("XYZ", -1), and
    // asking for "xyz" again returns null without a query.
    for (const auto& entry : std::as_const(fStylesheetNameAndArrayIndex))
        if (entry.first == key)
            return entry.second < 0 ? nullptr : fStylesheets.at(entry.second);
    ++fDatabaseLookups;
    TDataSetHolder ds(fDBServices->OpenDataSet(
        QStringLiteral("select display_navn, url, landskap from qiv_metadata.rapport__stylesheet where "
                       "lower(navn)=lower(") +
        QivQuotedSQLString(i_name) + QStringLiteral(")")));
    int index = -1;
    QivRef<IQivReportStylesheet> result;
    ds->First();
    if (!ds->Eof()) {
        // The object keeps the name as the first caller spelled it; later callers using another
        // case share that same object.
        result = std::make_shared<TQivReportStylesheet>(ds.get(), i_name);
        fStylesheets.append(result);
        index = fStylesheets.size() - 1;
    }
    // Recorded only after the query has finished, so a lookup that throws leaves no entry and the
    // next call asks again.
    fStylesheetNameAndArrayIndex.append(qMakePair(key, index));
    return result;
}

// --- Formats and reports ----------------------------------------------------------------------

void TQivReportFormats::LoadFromSQL(const QivRef<IQivDBServices>& i_dbServices, const QString& i_sql)
{
    QIV_ASSERT(i_dbServices != nullptr);
    TDataSetHolder ds(i_dbServices->OpenDataSet(i_sql));
    // Rows are appended in the order the query gives, so the caller's "order by" decides the order
    // of the formats. A second load adds to the list instead of replacing it.
    for (ds->First(); !ds->Eof(); ds->Next())
        fFormats.append(std::make_shared<TQivReportFormat>(ds->FieldByName(QStringLiteral("Formatnavn"))->AsString(),
                                                           ds->FieldByName(QStringLiteral("Stylesheetnavn"))->AsString()));
}

// The format list exists, empty, from the start, so GetFormats can be filled or counted before
// anything is loaded.
TQivReport::TQivReport(TQivMetaData_Table* i_objektType)
    : fObjektType(i_objektType), fFormats(std::make_shared<TQivReportFormats>())
{
    QIV_ASSERT(fObjektType != nullptr);
}

TQivMetaData_Table* TQivReport::GetObjectType()
{
    QIV_ASSERT(fObjektType != nullptr);
    return fObjektType;
}

QString TQivReport::GetSQLImplementation()
{
    // The flag, not the text, tells whether the query has run, so an empty implementation is not
    // fetched again. The name must be set before the first call, as a later SetName does not
    // refresh the text.
    if (!fHarLestImplementasjon) {
        QivRef<IQivDBServices> db = fObjektType->DBServices();
        QIV_ASSERT(db != nullptr);
        fSQLImplementation = db->SelectString(
            QStringLiteral("select implementasjon from qiv_metadata.rapport__rapport where rapportnavn=") + QivQuotedSQLString(fName),
            QString());
        fHarLestImplementasjon = true;
    }
    return fSQLImplementation;
}

TQivReportsForObjectType::TQivReportsForObjectType(TQivMetaData_Table* i_objektType) : fObjektType(i_objektType)
{
    QIV_ASSERT(fObjektType != nullptr);
}

// Runs one query for the table's reports and one more per report for its formats: five reports
// make six queries. It appends, so calling it twice on the same object would list each report
// twice.
void TQivReportsForObjectType::Load()
{
    QivRef<IQivDBServices> db = fObjektType->DBServices();
    QIV_ASSERT(db != nullptr);
    TDataSetHolder ds(db->OpenDataSet(
        QStringLiteral("select t.rapportnavn, t.tittel from qiv_metadata.rapport__rapport t, "
                       "qiv_metadata.rapport__rapport_objekttype rop where t.rapportnavn=rop.rapportnavn and "
                       "rop.tabell_id=") +
        QString::number(fObjektType->ID())));
    for (ds->First(); !ds->Eof(); ds->Next()) {
        auto report = std::make_shared<TQivReport>(fObjektType);
        fReports.append(report);
        report->SetName(ds->FieldByName(QStringLiteral("RAPPORTNAVN"))->AsString());
        report->SetTitle(ds->FieldByName(QStringLiteral("TITTEL"))->AsString());
        // Needs the name set above, since the format query selects on it.
        report->GetFormats()->LoadFromSQL(
            db, QStringLiteral("select f.formatnavn, rf.stylesheetnavn from qiv_metadata.rapport__rapport_med_format rf, "
                               "qiv_metadata.rapport__format f  where rf.rapportnavn= ") +
                    QivQuotedSQLString(report->GetName()) +
                    QStringLiteral(" and rf.formatnavn=f.formatnavn order by f.sorteringsnr"));
    }
}

// --- Catalogue --------------------------------------------------------------------------------

TQivReports::TQivReports() = default;

TQivReports::~TQivReports()
{
    // The catalogue owns the package, and GetReportPackage only lends it out, so no borrowed
    // pointer may outlive the catalogue. If Initialize never ran, the pointer is null and the
    // delete does nothing.
    delete fReportPackage;
}

void TQivReports::Initialize(const QivRef<IQivDBServices>& i_dbServices)
{
    QIV_ASSERT(i_dbServices != nullptr);
    fStylesheets = std::make_shared<TQivReportStylesheets>(i_dbServices);
    // Initialize is meant to run once per catalogue; a second package would overwrite the only
    // pointer to the first.
    QIV_ASSERT(fReportPackage == nullptr);
    fReportPackage = new TQivRapport(nullptr);
    i_dbServices->AssignConnectionTo(fReportPackage);
}

// Valid only after Initialize, and once the package has been given a session.
TOracleSession* TQivReports::GetSession()
{
    QIV_ASSERT(fReportPackage != nullptr);
    QIV_ASSERT(fReportPackage->Session() != nullptr);
    return fReportPackage->Session();
}

// --- Transform --------------------------------------------------------------------------------

QivRef<IQivReportStylesheet> QivFindTransformStylesheet(const QString& i_stylesheetName)
{
    // Tested before the catalogue is fetched, so "Identitet" works even with no metadata loaded.
    // Null is thereby reserved for "no transform", which is why a missing stylesheet has to throw
    // below.
    if (i_stylesheetName.compare(QStringLiteral("Identitet"), Qt::CaseInsensitive) == 0)
        return nullptr;
    QivRef<IQivReports> catalogue = QivCurrentReportCatalogue();
    QivRef<IQivReportStylesheet> stylesheet =
        catalogue && catalogue->GetStylesheets() ? catalogue->GetStylesheets()->FindStylesheet(i_stylesheetName) : nullptr;
    if (!stylesheet)
        throw Exception(QStringLiteral("Intern feil, fant ikke stylesheet for denne rapporten: ") + i_stylesheetName);
    return stylesheet;
}

QString QivApplyStylesheet(TLOBLocator* i_lob, const QivRef<IQivReportStylesheet>& i_stylesheet, TQivRapport* i_package)
{
    QIV_ASSERT(i_lob != nullptr);
    if (!i_stylesheet)
        return i_lob->AsString();
    QIV_ASSERT(i_package != nullptr && i_package->Session() != nullptr);
    TL1DebugSection section(QStringLiteral("QivTransformWithStylesheet: ") + i_stylesheet->GetName());
    i_lob->Seek(0);
    // The temporary CLOB belongs to the same session as the package call that fills it. Its text
    // is read out in the return statement before the holder destroys the locator.
    std::unique_ptr<TLOBLocator> result = TLOBLocator::CreateTemporary(i_package->Session(), otCLOB);
    i_package->ApplyStylesheet1(i_lob, i_stylesheet->GetURL(), result.get());
    return result->AsString();
}

QString QivTransformWithStylesheet(TLOBLocator* i_lob, const QString& i_stylesheetName)
{
    QIV_ASSERT(i_lob != nullptr);
    QivRef<IQivReportStylesheet> stylesheet = QivFindTransformStylesheet(i_stylesheetName);
    if (!stylesheet)
        return i_lob->AsString();
    // The package is reachable only through the internal interface, hence the cast across from
    // IQivReports. The resulting reference also keeps the catalogue, and so the package it owns,
    // alive until the transform is done.
    auto internal = std::dynamic_pointer_cast<IQivReports_Internal>(QivCurrentReportCatalogue());
    QIV_ASSERT(internal != nullptr && internal->GetReportPackage() != nullptr);
    return QivApplyStylesheet(i_lob, stylesheet, internal->GetReportPackage());
}

void QivRegisterReportsWithMetaData()
{
    if (!QivMetaDataExtension(mekReports))
        QivRegisterMetaDataExtension(mekReports, std::make_shared<TReportsExtension>());
    // The factory returns a list that is already loaded, so the queries run when a table asks for
    // its reports, not at registration. This assignment is made on every call, outside the check
    // above.
    TQivMetaData_Table::ReportsFactory = [](TQivMetaData_Table* i_table) -> QivRef<IQivReportsForObjectType> {
        auto reports = std::make_shared<TQivReportsForObjectType>(i_table);
        reports->Load();
        return reports;
    };
}
