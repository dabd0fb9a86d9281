/*
 * Declares the dataset in which one table's layouts are listed and edited; the flag picks the
 * source and its matching key sequence together.
 */
#include "forms/U_SearchTreeLayouts.h"

TQivDatasetDecl QivSearchTreeLayouts(bool ASearchTrees, int ATableID)
{
    TQivDatasetDecl d;
    d.Name = QStringLiteral("dsetSearchLayouts");
    const QString source = ASearchTrees ? QStringLiteral("SKJEMA__SOEKE_OPPSETT")
                                        : QStringLiteral("QIV_METADATA.v_skjema__init_oppsett__som_so");
    d.SQL = {QStringLiteral("SELECT ROWID, t.* from ") + source + QStringLiteral(" t WHERE TYPE_ID=") + QString::number(ATableID)};
    d.Key = QStringLiteral("SOEKE_OPPSETT_ID");
    d.SequenceFields = {QStringLiteral("soeke_oppsett_id=") + (ASearchTrees ? QStringLiteral("skjema__soeke_oppsett_seq")
                                                                            : QStringLiteral("qiv_metadata.SKJEMA__INIT_OPPSETT_SEQ"))};
    // New rows get the TYPE_ID that the SELECT filters on, or the next read would miss them. The
    // id is captured by value because this runs after the function has returned.
    d.OnNewRecord = [ATableID](TOracleDataSet* ADataSet) {
        ADataSet->FieldByName(QStringLiteral("TYPE_ID"))->SetValue(ATableID);
    };
    return d;
}
