/*
 * Finds the name of a photo schema's package by asking the schema itself, then calls the package's
 * routines by that name. The constructor does the lookup and prepares one query, which the later
 * calls share, so they all run on the same session and Commit ends the work they left pending
 * there.
 */
#include "viewers/U_PackageWrapper_GeneriskFoto_Imp.h"

#include "meta/QIV_MetaData.h"
#include "platform/oracle/OracleQuery.h"
#include "platform/oracle/OracleRoutine.h"
#include "platform/oracle/OracleSession.h"
#include "platform/oracle/QivSqlBridge.h"

TFotoPakkeWrapper::TFotoPakkeWrapper(const QivRef<IQivDBServices>& i_dbServices, TQivMetaData_Table* i_metaTable)
{
    QIV_ASSERT(i_dbServices != nullptr);
    QIV_ASSERT(i_metaTable != nullptr);
    fDBServices = i_dbServices;
    const QString schema = i_metaTable->SchemaName();
    // The schema's function takes no arguments and is named without parentheses.
    TQivSqlBridge::RegisterNoArgRoutine(schema + QStringLiteral(".GET_PHOTO_PACKAGE_NAME"));
    // The name is read with a plain select from dual; the empty default makes a missing answer
    // show up in the check below.
    fPakkenavn = fDBServices->SelectString(
        QStringLiteral("select ") + schema + QStringLiteral(".GET_PHOTO_PACKAGE_NAME from dual"), QString());
    if (fPakkenavn.isEmpty())
        QivAssertFailedText(QStringLiteral("Metoden GET_PHOTO_PACKAGE_NAME må implementeres i skjemaet: ") + schema,
                            __FILE__, __LINE__);
    fPakke = std::make_unique<TOracleQuery>();
    fDBServices->AssignConnectionTo(fPakke.get());
    fMetaTable = i_metaTable;
}

TFotoPakkeWrapper::~TFotoPakkeWrapper() = default;

void TFotoPakkeWrapper::Commit()
{
    QIV_ASSERT(fPakke != nullptr);
    // Commits through the query's session, which is the one the removals ran on.
    fPakke->Session()->Commit();
}

void TFotoPakkeWrapper::FjernArkivkort(const QVariant& V_FOTOARK_ID)
{
    // The package name stands as one quoted identifier, without a schema.
    TOracleRoutine(QString(), fPakkenavn, QStringLiteral("FJERN_ARKIVKORT"), TOracleCallLayout::WrapperCompact)
        .In(QStringLiteral("V_FOTOARK_ID"), otInteger)
        .Call(*fPakke, {V_FOTOARK_ID});
}

void TFotoPakkeWrapper::GetFotoarkRappHtml(int i_fotoarkID, QString& o_html)
{
    const TOracleCallResult result =
        TOracleRoutine(QString(), fPakkenavn, QStringLiteral("FOTOARK_RAPP_HTML"), TOracleCallLayout::WrapperCompact)
            .In(QStringLiteral("V_FOTOARK_ID"), otInteger)
            .Out(QStringLiteral("V_FOTOARK_HTML"), otString)
            .Call(*fPakke, {i_fotoarkID});
    // Params follows the order of declaration: index 0 is V_FOTOARK_ID and index 1 the HTML.
    // value(1) gives an invalid QVariant if it is absent, and the report is then an empty string.
    o_html = result.Params.value(1).toString();
}
