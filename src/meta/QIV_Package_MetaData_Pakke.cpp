#include "meta/QIV_Package_MetaData_Pakke.h"

#include "platform/common/QivException.h"

#include <QStringList>
#include <memory>

void TOraclePackage::CallProcedure(const QString& i_procedureName, const QVariantList& i_arguments)
{
    QIV_ASSERT(!fPackageName.isEmpty());
    QIV_ASSERT(Session() != nullptr);
    QStringList params;
    DeleteVariables();
    for (int i = 0; i < i_arguments.size(); ++i) {
        const QString name = QStringLiteral("p") + QString::number(i + 1);
        params << QStringLiteral(":") + name;
        const QVariant& v = i_arguments.at(i);
        TOracleType type = otString;
        switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong: type = otInteger; break;
        case QMetaType::Double:
        case QMetaType::Float: type = otFloat; break;
        default: type = otString; break;
        }
        DeclareVariable(name, type);
        SetVariable(name, v.isNull() ? QVariant() : (type == otString ? QVariant(v.toString()) : v));
    }
    SetSQL(QStringLiteral("begin ") + fPackageName + QStringLiteral(".") + i_procedureName + QStringLiteral("(") +
           params.join(QStringLiteral(", ")) + QStringLiteral("); end;"));
    Execute();
}

void TPackage_PAKKA::MERGE_ENTITIES(const QString& i_schemaName, const QVariant& TABLE_ID, const QVariant& MERGE_IDS,
                                    const QVariant& TO_ID)
{
    if (!fOraclePackage)
        throw EAssertionFailed(QStringLiteral("The OraclePackage property was not set, please assign a DOA "
                                              "OraclePacakge component to this property."));
    fOraclePackage->CallProcedure(QStringLiteral("MERGE_ENTITIES"), {QVariant(i_schemaName), TABLE_ID, MERGE_IDS, TO_ID});
}

TPackage_PAKKA* Package_PAKKA()
{
    static std::unique_ptr<TPackage_PAKKA> instance = std::make_unique<TPackage_PAKKA>();
    return instance.get();
}
