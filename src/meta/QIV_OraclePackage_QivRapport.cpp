/*
 * Runs the stylesheet transform on the server by binding two CLOB locators and a URL to one stored
 * procedure call.
 */
#include "meta/QIV_OraclePackage_QivRapport.h"

#include "platform/common/QivException.h"
#include "platform/oracle/OracleRoutine.h"

void TQivRapport::ApplyStylesheet1(TLOBLocator* IXml, const QVariant& IStylesheeturl, TLOBLocator* OResult)
{
    // Built on the first call and then reused; the values passed to Call follow this parameter
    // order.
    static const TOracleRoutine routine =
        TOracleRoutine(QStringLiteral("QIV_METADATA"), QStringLiteral("QIV_RAPPORT"), QStringLiteral("APPLY_STYLESHEET1"))
            .In(QStringLiteral("I_XML"), otCLOB)
            .In(QStringLiteral("I_STYLESHEETURL"), otString)
            .InOut(QStringLiteral("O_RESULT"), otCLOB);
    QIV_ASSERT(IXml != nullptr);
    QIV_ASSERT(OResult != nullptr);
    routine.Call(*this, {IXml, IStylesheeturl, OResult});
}
