#include "meta/QIV_OraclePackage_QivRapport.h"

#include "platform/common/QivException.h"

void TQivRapport::ApplyStylesheet1(TLOBLocator* IXml, const QVariant& IStylesheeturl, TLOBLocator* OResult)
{
    QIV_ASSERT(IXml != nullptr);
    QIV_ASSERT(OResult != nullptr);
    Clear();
    DeclareVariable(QStringLiteral("I_XML"), otCLOB);
    SetComplexVariable(QStringLiteral("I_XML"), IXml);
    DeclareVariable(QStringLiteral("I_STYLESHEETURL"), otString);
    SetVariable(QStringLiteral("I_STYLESHEETURL"), IStylesheeturl);
    DeclareVariable(QStringLiteral("O_RESULT"), otCLOB);
    SetComplexVariable(QStringLiteral("O_RESULT"), OResult);
    AddSQL(QStringLiteral("begin"));
    AddSQL(QStringLiteral("  \"QIV_METADATA\".\"QIV_RAPPORT\".\"APPLY_STYLESHEET1\"("));
    AddSQL(QStringLiteral("    I_XML => :I_XML,"));
    AddSQL(QStringLiteral("    I_STYLESHEETURL => :I_STYLESHEETURL,"));
    AddSQL(QStringLiteral("    O_RESULT => :O_RESULT);"));
    AddSQL(QStringLiteral("end;"));
    Execute();
}
