/*
 * Reads one document card by its id through a dataset declared for the kit, and answers 0 for ids
 * that have no value to give.
 */
#include "viewers/U_MiniDokumentKortModel.h"

#include "platform/oracle/OracleDataSet.h"

TQivMiniDokumentKortModel::TQivMiniDokumentKortModel(QObject* AOwner, const QString& ATabell) : QObject(AOwner)
{
    setObjectName(QStringLiteral("MiniDokumentKortModel"));
    TQivDatasetDecl kort;
    kort.Name = QStringLiteral("dsetDokumentkort");
    // Oracle wants the star qualified when another column stands beside it, hence the fixed alias
    // whatever table name fills %1.
    kort.SQL = {QStringLiteral("select rowid, dokumentkort.* from %1 dokumentkort where dokumentkort_id=:dokumentkort_id").arg(ATabell)};
    kort.Key = QStringLiteral("DOKUMENTKORT_ID");
    kort.Variables = {{QStringLiteral("DOKUMENTKORT_ID"), otInteger}};
    fKit = new TQivDatasetKit(this, {kort});
    dsetDokumentkort = fKit->DataSet(kort.Name);
}

void TQivMiniDokumentKortModel::VisKort(const QString& AID)
{
    // An empty id binds null, and a comparison with null matches no row, so the dataset opens
    // without a card.
    fKit->OpenOn(dsetDokumentkort->objectName(),
                 {{QStringLiteral("DOKUMENTKORT_ID"), AID.isEmpty() ? QVariant() : QVariant(AID.toInt())}});
}

int TQivMiniDokumentKortModel::DokumentkortID() const
{
    if (!dsetDokumentkort->Active() || dsetDokumentkort->IsEmpty())
        return 0;
    return int(dsetDokumentkort->FieldByName(QStringLiteral("DOKUMENTKORT_ID"))->AsInteger());
}

int TQivMiniDokumentKortModel::MediagruppeEnhet() const
{
    if (DokumentkortID() == 0)
        return 0;
    TOracleField* felt = dsetDokumentkort->FieldByName(QStringLiteral("MEDIAGRUPPE_ENHETS_ID"));
    // A null unit is answered as 0, the same as no card.
    return felt->IsNull() ? 0 : int(felt->AsInteger());
}
