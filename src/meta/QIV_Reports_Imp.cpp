#include "meta/QIV_Reports_Imp.h"

#include "basis/F_QIV_HTMLPrint.h"
#include "basis/L1DebugWindow.h"
#include "basis/QIV_DOABasis.h"
#include "basis/QIV_Interaction.h"
#include "meta/QIV_OraclePackage_QivRapport.h"
#include "platform/oracle/OracleDataSet.h"
#include "platform/oracle/OracleObject.h"
#include "platform/oracle/OracleQuery.h"

#include <QMenu>

namespace {

using TDataSetHolder = std::unique_ptr<TOracleDataSet>;


// An SQL string literal: single quotes, inner quotes doubled.
QString Quoted(const QString& i_text)
{
    QString t = i_text;
    t.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + t + QLatin1Char('\'');
}

QString ReplacePlaceholder(const QString& i_text, const QString& i_name, const QString& i_value)
{
    QString t = i_text;
    t.replace(QStringLiteral("[%") + i_name + QStringLiteral("%]"), i_value, Qt::CaseInsensitive);
    return t;
}

QivRef<IQivReports> CurrentCatalogue()
{
    QivRef<IQIVMetaData> model = QivCurrentMetaData();
    return model ? model->GetReports() : nullptr;
}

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

// --- Stylesheets ------------------------------------------------------------------------------

TQivReportStylesheet::TQivReportStylesheet(TOracleDataSet* i_dset, const QString& i_name) : fName(i_name)
{
    QIV_ASSERT(i_dset != nullptr);
    fDisplayName = i_dset->FieldByName(QStringLiteral("Display_Navn"))->AsString();
    fURL = i_dset->FieldByName(QStringLiteral("URL"))->AsString();
    fLandscape = i_dset->FieldByName(QStringLiteral("Landskap"))->AsString() == QLatin1String("1");
}

TQivReportStylesheets::TQivReportStylesheets(const QivRef<IQivDBServices>& i_dbServices) : fDBServices(i_dbServices)
{
    QIV_ASSERT(fDBServices != nullptr);
}

QivRef<IQivReportStylesheet> TQivReportStylesheets::FindStylesheet(const QString& i_name)
{
    const QString key = i_name.toUpper();
    for (const auto& entry : std::as_const(fStylesheetNameAndArrayIndex))
        if (entry.first == key)
            return entry.second < 0 ? nullptr : fStylesheets.at(entry.second);
    ++fDatabaseLookups;
    TDataSetHolder ds(fDBServices->OpenDataSet(
        QStringLiteral("select display_navn, url, landskap from qiv_metadata.rapport__stylesheet where "
                       "lower(navn)=lower(") +
        Quoted(i_name) + QStringLiteral(")")));
    int index = -1;
    QivRef<IQivReportStylesheet> result;
    ds->First();
    if (!ds->Eof()) {
        result = std::make_shared<TQivReportStylesheet>(ds.get(), i_name);
        fStylesheets.append(result);
        index = fStylesheets.size() - 1;
    }
    fStylesheetNameAndArrayIndex.append(qMakePair(key, index));
    return result;
}

// --- Formats and reports ----------------------------------------------------------------------

void TQivReportFormats::LoadFromSQL(const QivRef<IQivDBServices>& i_dbServices, const QString& i_sql)
{
    QIV_ASSERT(i_dbServices != nullptr);
    TDataSetHolder ds(i_dbServices->OpenDataSet(i_sql));
    for (ds->First(); !ds->Eof(); ds->Next())
        fFormats.append(std::make_shared<TQivReportFormat>(ds->FieldByName(QStringLiteral("Formatnavn"))->AsString(),
                                                           ds->FieldByName(QStringLiteral("Stylesheetnavn"))->AsString()));
}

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
    if (!fHarLestImplementasjon) {
        QivRef<IQivDBServices> db = fObjektType->DBServices();
        QIV_ASSERT(db != nullptr);
        fSQLImplementation = db->SelectString(
            QStringLiteral("select implementasjon from qiv_metadata.rapport__rapport where rapportnavn=") + Quoted(fName),
            QString());
        fHarLestImplementasjon = true;
    }
    return fSQLImplementation;
}

TQivReportsForObjectType::TQivReportsForObjectType(TQivMetaData_Table* i_objektType) : fObjektType(i_objektType)
{
    QIV_ASSERT(fObjektType != nullptr);
}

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
        report->GetFormats()->LoadFromSQL(
            db, QStringLiteral("select f.formatnavn, rf.stylesheetnavn from qiv_metadata.rapport__rapport_med_format rf, "
                               "qiv_metadata.rapport__format f  where rf.rapportnavn= ") +
                    Quoted(report->GetName()) +
                    QStringLiteral(" and rf.formatnavn=f.formatnavn order by f.sorteringsnr"));
    }
}

// --- Catalogue --------------------------------------------------------------------------------

TQivReports::TQivReports() = default;

TQivReports::~TQivReports()
{
    delete fReportPackage;
}

void TQivReports::Initialize(const QivRef<IQivDBServices>& i_dbServices)
{
    QIV_ASSERT(i_dbServices != nullptr);
    fStylesheets = std::make_shared<TQivReportStylesheets>(i_dbServices);
    QIV_ASSERT(fReportPackage == nullptr);
    fReportPackage = new TQivRapport(nullptr);
    i_dbServices->AssignConnectionTo(fReportPackage);
}

TOracleSession* TQivReports::GetSession()
{
    QIV_ASSERT(fReportPackage != nullptr);
    QIV_ASSERT(fReportPackage->Session() != nullptr);
    return fReportPackage->Session();
}

// --- Transform --------------------------------------------------------------------------------

QString QivTransformWithStylesheet(TLOBLocator* i_lob, const QString& i_stylesheetName)
{
    QIV_ASSERT(i_lob != nullptr);
    if (i_stylesheetName.compare(QStringLiteral("Identitet"), Qt::CaseInsensitive) == 0)
        return i_lob->AsString();
    TL1DebugSection section(QStringLiteral("QivTransformWithStylesheet: ") + i_stylesheetName);
    QivRef<IQivReports> catalogue = CurrentCatalogue();
    QivRef<IQivReportStylesheet> stylesheet =
        catalogue && catalogue->GetStylesheets() ? catalogue->GetStylesheets()->FindStylesheet(i_stylesheetName) : nullptr;
    if (!stylesheet)
        throw Exception(QStringLiteral("Intern feil, fant ikke stylesheet for denne rapporten: ") + i_stylesheetName);
    auto internal = std::dynamic_pointer_cast<IQivReports_Internal>(catalogue);
    QIV_ASSERT(internal != nullptr && internal->GetReportPackage() != nullptr);
    i_lob->Seek(0);
    std::unique_ptr<TLOBLocator> result = TLOBLocator::CreateTemporary(internal->GetSession(), otCLOB);
    internal->GetReportPackage()->ApplyStylesheet1(i_lob, stylesheet->GetURL(), result.get());
    return result->AsString();
}

// --- Menu entries -----------------------------------------------------------------------------

TQivReportAction::TQivReportAction(QObject* AOwner, const QivRef<IQivReport>& i_report,
                                   const QivRef<IQivReportFormat>& i_format, bool i_includeAll,
                                   const QivRef<IQivDBServices>& i_dbServicesMaster,
                                   const QivRef<IQivTableObjectIteratorProvider>& i_iteratorProvider)
    : QAction(AOwner), fReport(i_report), fFormat(i_format), fDBServicesMaster(i_dbServicesMaster),
      fIteratorProvider(i_iteratorProvider), fIncludeAll(i_includeAll)
{
    QIV_ASSERT(fReport != nullptr);
    QIV_ASSERT(fDBServicesMaster != nullptr);
    QIV_ASSERT(fIteratorProvider != nullptr);
    QIV_ASSERT(fFormat != nullptr);
    setEnabled(true);
    MakeCaption();
}

void TQivReportAction::MakeCaption()
{
    QivRef<IQivReports> catalogue = CurrentCatalogue();
    if (catalogue && catalogue->GetStylesheets())
        fStylesheet = catalogue->GetStylesheets()->FindStylesheet(fFormat->GetStylesheetName());
    QString shown = fStylesheet ? fStylesheet->GetDisplayName() : QString();
    if (shown.isEmpty())
        shown = fFormat->GetStylesheetName();
    setText(fReport->GetTitle() + QStringLiteral("  [") + shown + QStringLiteral(", ") + fFormat->GetFormatName() +
            QStringLiteral("]  ") + (fIncludeAll ? QStringLiteral("(alle)") : QStringLiteral("(markerte)")));
}

void TQivReportAction::Execute()
{
    TL1DebugSection section(QStringLiteral("Execute report"));
    TQivMetaData_Table* table = fReport->GetObjectType();
    QIV_ASSERT(table != nullptr);
    // The format is checked before anything runs in the database.
    if (fFormat->GetFormatName().compare(QStringLiteral("XHTML"), Qt::CaseInsensitive) != 0)
        throw Exception(QStringLiteral("Rapportsystemet er ikke ferdig i denne versjonen av applikasjonen, formatet: ") +
                        fFormat->GetFormatName() +
                        QStringLiteral(" er ennå ikke støttet. Muligens hjelper det å oppgradere til nyere versjon av "
                                       "applikasjonen."));

    QivRef<IQivDBServices> clone = fDBServicesMaster->Clone();
    auto doa = std::dynamic_pointer_cast<IQivOracleDOADBServices>(clone);
    QIV_ASSERT(doa != nullptr && doa->GetSession() != nullptr);
    TOracleSession* session = doa->GetSession();

    QString sql = fReport->GetSQLImplementation();
    sql = ReplacePlaceholder(sql, QStringLiteral("ObjektIDListe"), QStringLiteral(":ObjektIDListe"));
    sql = ReplacePlaceholder(sql, QStringLiteral("Resultatobjekt"), QStringLiteral(":ResultatObjekt"));
    sql = ReplacePlaceholder(sql, QStringLiteral("ObjektTypeID"), QString::number(table->ID()));

    QString resultText;
    try {
        TOracleQuery query;
        query.SetSession(session);
        DebugWindow()->Print(QStringLiteral("create writer"));
        TOracleObject writer(session, QStringLiteral("QIV_Metadata.qiv_writer_t"));
        DebugWindow()->Print(QStringLiteral("create liste"));
        TOracleObject list(session, QStringLiteral("QIV_Metadata.objekt_id_liste_t"));
        writer.SetAttr(QStringLiteral("ResultatBuffer"), QStringLiteral(""));
        QIV_ASSERT(!writer.IsNull());

        QivRef<IQivTableObjectIterator> iterator = fIteratorProvider->GetObjectIterator(fIncludeAll);
        QIV_ASSERT(iterator != nullptr);
        list.ElementClear();
        QIV_ASSERT(list.ElementCount() == 0);
        int i = 0;
        for (iterator->First(); !iterator->GetEOF(); iterator->Next())
            list.SetElement(i++, iterator->GetID());

        query.SetSQL(sql);
        query.DeclareVariable(QStringLiteral("ResultatObjekt"), otObject);
        query.DeclareVariable(QStringLiteral("ObjektIDListe"), otObject);
        query.SetComplexVariable(QStringLiteral("ResultatObjekt"), &writer);
        query.SetComplexVariable(QStringLiteral("ObjektIDListe"), &list);
        {
            TL1DebugSection executing(QStringLiteral("executing report query"));
            query.Execute();
        }
        resultText = writer.GetAttr(QStringLiteral("RESULTATBUFFER")).toString();
        // Whatever the implementation changed is not kept.
        clone->Rollback();
    } catch (...) {
        try {
            clone->Rollback();
        } catch (const std::exception&) {
        }
        throw;
    }

    auto internal = std::dynamic_pointer_cast<IQivReports_Internal>(CurrentCatalogue());
    QIV_ASSERT(internal != nullptr);
    std::unique_ptr<TLOBLocator> copy = TLOBLocator::CreateTemporary(internal->GetSession(), otCLOB);
    copy->SetString(resultText);

    const QString stylesheetName = fFormat->GetStylesheetName();
    const QString html = stylesheetName.isEmpty() ? resultText : QivTransformWithStylesheet(copy.get(), stylesheetName);

    QivRef<IQivHTMLPrintArgs> args;
    QivHTMLPrint_CreateArgs(args);
    args->SetHTML(html);
    args->SetPrintMarginTop(0.5);
    if (fStylesheet)
        args->SetOrientation(fStylesheet->GetLandscape() ? QPageLayout::Landscape : QPageLayout::Portrait);
    fLastHTML = html;
    QivHTMLPrint_PrintPreview(args);
}

void QivBuildReportMenu(const QivRef<IQivReportsForObjectType>& i_reports, QMenu* i_menuItem,
                        const QivRef<IQivTableObjectIteratorProvider>& i_iteratorProvider)
{
    QIV_ASSERT(i_reports != nullptr);
    QIV_ASSERT(i_menuItem != nullptr);
    if (i_reports->Count() == 0)
        return;
    i_menuItem->menuAction()->setVisible(true);
    QObject* owner = i_menuItem->parent() ? i_menuItem->parent() : i_menuItem;
    QivRef<IQivDBServices> db = i_reports->GetObjectType()->DBServices();
    auto addEntries = [&](bool i_includeAll) {
        for (int r = 0; r < i_reports->Count(); ++r) {
            QivRef<IQivReport> report = i_reports->GetItem(r);
            QivRef<IQivReportFormats> formats = report->GetFormats();
            for (int f = 0; f < formats->Count(); ++f) {
                auto* action = new TQivReportAction(owner, report, formats->GetItem(f), i_includeAll, db,
                                                    i_iteratorProvider);
                QObject::connect(action, &QAction::triggered, action, [action]() {
                    // A failed run is shown to the user here: nothing may escape into the event loop.
                    try {
                        action->Execute();
                    } catch (const std::exception& e) {
                        QivError(QString::fromUtf8(e.what()));
                    }
                });
                i_menuItem->addAction(action);
            }
        }
    };
    addEntries(false);
    i_menuItem->addSeparator();
    addEntries(true);
}

void QivRegisterReportsWithMetaData()
{
    if (!QivMetaDataExtension(mekReports))
        QivRegisterMetaDataExtension(mekReports, std::make_shared<TReportsExtension>());
    TQivMetaData_Table::ReportsFactory = [](TQivMetaData_Table* i_table) -> QivRef<IQivReportsForObjectType> {
        auto reports = std::make_shared<TQivReportsForObjectType>(i_table);
        reports->Load();
        return reports;
    };
}
