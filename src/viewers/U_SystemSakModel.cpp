#include "viewers/U_SystemSakModel.h"

#include "basis/QIV_Interaction.h"
#include "platform/common/QivException.h"
#include "platform/oracle/OracleDataSet.h"
#include "platform/oracle/OracleError.h"
#include "platform/oracle/OracleQuery.h"

#include <QDate>

TQivSystemSakModel::TQivSystemSakModel(QObject* AOwner, const QString& ATabell) : QObject(AOwner)
{
    setObjectName(QStringLiteral("SystemSakModel"));
    TQivDatasetDecl sak;
    sak.Name = QStringLiteral("dsetSak");
    sak.SQL = {QStringLiteral("SELECT systemsak.*, ROWID"), QStringLiteral("FROM  %1 systemsak").arg(ATabell),
               QStringLiteral("WHERE  saksnr = :saksnr")};
    sak.Key = QStringLiteral("SAKSNR");
    sak.Variables = {{QStringLiteral("SAKSNR"), otInteger}};
    fKit = new TQivDatasetKit(this, {sak});
    dsetSak = fKit->DataSet(sak.Name);
}

void TQivSystemSakModel::VisSak(const QString& ASaksnr)
{
    if (ASaksnr.isEmpty())
        dsetSak->Close();
    else
        fKit->OpenOn(dsetSak->objectName(), {{QStringLiteral("SAKSNR"), ASaksnr.toInt()}});
}

bool TQivSystemSakModel::ViserSak() const
{
    return dsetSak->Active() && !dsetSak->IsEmpty();
}

int TQivSystemSakModel::NySak(IQivDBServices& AServices, const QString& ATabell)
{
    const int nummer = AServices.SelectInteger(QStringLiteral("select max(saksnr) from ") + ATabell, 0) + 1;
    // The date is bound as a date: the session's date format plays no part.
    TOracleQuery query;
    AServices.AssignConnectionTo(&query);
    query.SetSQL(QStringLiteral("INSERT INTO ") + ATabell + QStringLiteral(" (Saksnr, innmeldtdato) VALUES (") +
                 QString::number(nummer) + QStringLiteral(", :innmeldtdato)"));
    query.DeclareVariable(QStringLiteral("INNMELDTDATO"), otDate);
    query.SetVariable(QStringLiteral("INNMELDTDATO"), QDateTime(QDate::currentDate(), QTime(0, 0)));
    IQivWait vent = QivWaitManager()->Wait();
    try {
        query.Execute();
    } catch (const EOracleError& e) {
        // The transaction holds nothing but this insert (the open case was closed first).
        // Another user who took the same number at the same moment keeps his case.
        AServices.Rollback();
        if (e.ErrorCode() == 1)
            throw Exception(QivSystemSakText_Opptatt.arg(nummer));
        throw;
    }
    return nummer;
}
