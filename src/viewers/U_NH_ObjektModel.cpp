/*
 * Declares one dataset for an object and three for its short lists, and hands them out by name.
 * VisObjekt loads the lists and then the object; the reading methods all go through ViserObjekt
 * first, so they give empty values or 0 while no object is shown.
 */
#include "viewers/U_NH_ObjektModel.h"

#include "platform/oracle/OracleDataSet.h"

namespace {

QList<TQivDatasetDecl> Tabell()
{
    TQivDatasetDecl objekt;
    objekt.Name = QStringLiteral("OracleDataSet");
    objekt.SQL = {QStringLiteral("SELECT t.*, ROWID"), QStringLiteral("FROM  OBJEKT t"), QStringLiteral("WHERE  OBJEKTID = :ID")};
    objekt.Key = QStringLiteral("OBJEKTID");
    objekt.Variables = {{QStringLiteral("ID"), otInteger}};
    QList<TQivDatasetDecl> t{objekt};
    // The short lists: each list's id and name are the column of the object without and with "ID".
    for (const char* tabell : {"FAGOMR", "SAMLING", "OBJEKTTYPE"}) {
        TQivDatasetDecl liste;
        const QString navn = QString::fromLatin1(tabell);
        // Turns "FAGOMR" into "dsetFagomr" and "OBJEKTTYPE" into "dsetObjekttype". The constructor
        // looks the datasets up by these exact names, so the two places must change together.
        liste.Name = QStringLiteral("dset") + navn.at(0) + navn.mid(1).toLower();
        liste.SQL = {QStringLiteral("SELECT t.*, ROWID"), QStringLiteral("FROM  ") + navn + QStringLiteral(" t")};
        liste.Key = navn + QStringLiteral("ID");
        liste.ShortList = true;
        t << liste;
    }
    return t;
}

} // namespace

TQivNHObjektModel::TQivNHObjektModel(QObject* AOwner) : QObject(AOwner)
{
    setObjectName(QStringLiteral("NHObjektModel"));
    fKit = new TQivDatasetKit(this, Tabell());
    OracleDataSet = fKit->DataSet(QStringLiteral("OracleDataSet"));
    dsetFagomr = fKit->DataSet(QStringLiteral("dsetFagomr"));
    dsetSamling = fKit->DataSet(QStringLiteral("dsetSamling"));
    dsetObjekttype = fKit->DataSet(QStringLiteral("dsetObjekttype"));
}

void TQivNHObjektModel::VisObjekt(const QString& AObjektID)
{
    // Only the object is closed; the lists keep the rows they have.
    if (AObjektID.isEmpty()) {
        OracleDataSet->Close();
        return;
    }
    // Closing first makes the open read the rows again. The lists are ready before the object is
    // opened.
    for (TOracleDataSet* liste : {dsetFagomr, dsetSamling, dsetObjekttype}) {
        liste->Close();
        liste->Open();
    }
    fKit->OpenOn(OracleDataSet->objectName(), {{QStringLiteral("ID"), AObjektID.toLongLong()}});
}

bool TQivNHObjektModel::ViserObjekt() const
{
    return OracleDataSet->Active() && !OracleDataSet->IsEmpty();
}

TQivNHObjektForrige TQivNHObjektModel::Verdier() const
{
    if (!ViserObjekt())
        return {};
    // A null column becomes an invalid QVariant, so no value looks the same whatever the column's
    // type.
    const auto verdi = [this](const char* AKolonne) {
        TOracleField* f = OracleDataSet->FieldByName(QLatin1String(AKolonne));
        return f->IsNull() ? QVariant() : f->Value();
    };
    return {verdi("FAGOMRID"), verdi("SAMLINGID"), verdi("OBJEKTTYPEID")};
}

int TQivNHObjektModel::MediagruppeEnhet() const
{
    // A null unit gives 0 through toInt.
    return ViserObjekt() ? OracleDataSet->FieldByName(QStringLiteral("MEDIAGRUPPE_ENHETS_ID"))->Value().toInt() : 0;
}
