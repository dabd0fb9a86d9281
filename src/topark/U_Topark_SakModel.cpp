/*
 * Declares two queries: the whole event table sorted by description, and one case bound by :ID.
 */
#include "topark/U_Topark_SakModel.h"

QList<TQivDatasetDecl> ToparkSakDatasett()
{
    TQivDatasetDecl hendelse;
    hendelse.Name = QStringLiteral("dsetHendelse");
    hendelse.SQL = {QStringLiteral("SELECT * from hendelse order by beskrivelse")};
    hendelse.Key = QStringLiteral("ID");
    hendelse.ShortList = true;
    TQivDatasetDecl sak;
    sak.Name = QStringLiteral("dsetSak");
    // ROWID is a pseudocolumn that sak.* leaves out, so it is selected by name.
    sak.SQL = {QStringLiteral("SELECT sak.*, ROWID"), QStringLiteral("FROM  sak"), QStringLiteral("WHERE  ID = :ID")};
    sak.Key = QStringLiteral("ID");
    sak.Variables = {{QStringLiteral("ID"), otInteger}};
    sak.RequiredFields = {QStringLiteral("ID")};
    return {hendelse, sak};
}
