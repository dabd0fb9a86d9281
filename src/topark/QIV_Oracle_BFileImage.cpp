#include "topark/QIV_Oracle_BFileImage.h"

#include "basis/QIV_Blobs.h"
#include "basis/QIV_PictureSource.h"
#include "meta/QIV_QuerySystem_Imp.h"
#include "platform/oracle/OracleLob.h"
#include "platform/oracle/OracleQuery.h"

TQivOracleBFileImage::TQivOracleBFileImage(const QivRef<IQivDBServices>& i_dbServices, const QString& i_tableName,
                                           const QString& i_idFieldName, const QString& i_BFileImageFieldName)
    : fDBServices(i_dbServices), fTableName(i_tableName), fIDFieldName(i_idFieldName),
      fBfileImageFieldName(i_BFileImageFieldName)
{
    QIV_ASSERT(fDBServices != nullptr);
}

void TQivOracleBFileImage::CheckID(const QVariant& i_ID) const
{
    bool bad = !i_ID.isValid() || i_ID.isNull();
    if (!bad && (i_ID.typeId() == QMetaType::QString || i_ID.typeId() == QMetaType::QByteArray))
        bad = i_ID.toString().isEmpty();
    else if (!bad)
        bad = i_ID.toLongLong() < 0;
    if (bad)
        QivRaiseInternalError(QStringLiteral("Manglende ID"), QStringLiteral("TQivOracleBFileImage.CheckID"));
}

QString TQivOracleBFileImage::Sql(const QVariant& i_ID, bool i_forUpdate) const
{
    const bool text = i_ID.typeId() == QMetaType::QString || i_ID.typeId() == QMetaType::QByteArray;
    const QString id = text ? QivQuotedSQLString(i_ID.toString()) : QString::number(i_ID.toLongLong());
    return QStringLiteral("select ") + fBfileImageFieldName + QStringLiteral(" lobColumn from ") + fTableName +
           QStringLiteral(" T WHERE ") + fIDFieldName + u'=' + id + (i_forUpdate ? QStringLiteral(" for update") : QString());
}

TQivPictureRequest TQivOracleBFileImage::PictureRequest(const QVariant& i_ID) const
{
    CheckID(i_ID);
    return TQivPictureRequest::FromQuery(Sql(i_ID, false), QString(), QVariant(), QStringLiteral("LOBCOLUMN"));
}

TLOBLocator* TQivOracleBFileImage::GetImageLob(int i_ID, QivRef<IQivOracleQueryHolder>& o_queryHolder, bool i_forUpdate)
{
    CheckID(i_ID);
    IQivWait wait = QivWaitManager()->Wait();
    auto* query = new TOracleQuery;
    fDBServices->AssignConnectionTo(query);
    query->SetSQL(Sql(i_ID, i_forUpdate));
    o_queryHolder = std::make_shared<TQivOracleQueryHolder>(query);
    query->Execute();
    if (query->Eof() || query->FieldIsNull(QStringLiteral("LOBCOLUMN")))
        return nullptr;
    return query->LOBField(QStringLiteral("LOBCOLUMN"));
}

void TQivOracleBFileImage::SaveImageToFile(const QVariant& i_ID, const QString& i_filename)
{
    CheckID(i_ID);
    QivRef<IQivOracleQueryHolder> holder;
    TLOBLocator* lob = GetImageLob(i_ID.toInt(), holder, false);
    if (!lob)
        throw Exception(QStringLiteral("Klarte ikke lagre bildet til fil fordi bildet=NULL.") + QStringLiteral("\r\n") +
                        QStringLiteral("Fil: ") + i_filename + QStringLiteral("\r\n") + QStringLiteral("(ID=") +
                        i_ID.toString() + u')');
    lob->Seek(0);
    lob->SaveToFile(i_filename);
}

TQivPictureSource* QivPictureSourceFor(const QivRef<IQivDBServices>& i_dbServices, QObject* AParent)
{
    auto* source = new TQivPictureSource(AParent);
    if (auto doa = std::dynamic_pointer_cast<IQivOracleDOADBServices>(i_dbServices))
        source->SetLogonOf(doa->GetSession());
    return source;
}

std::shared_ptr<TQivOracleBFileImage> QivMediaFilBFileImage(const QivRef<IQivDBServices>& i_dbServices)
{
    return std::make_shared<TQivOracleBFileImage>(i_dbServices, QStringLiteral("QIV_FELLES.MEDIA_FIL"),
                                                  QStringLiteral("MEDIAFIL_ID"), QStringLiteral("BILDE_BFILE"));
}

QByteArray QivReadOracleImage(const QivRef<IQivOracleBFileImage>& i_image, int i_ID)
{
    QivRef<IQivOracleQueryHolder> holder;
    TLOBLocator* lob = i_image->GetImageLob(i_ID, holder, false);
    QByteArray bytes;
    if (lob) {
        lob->Seek(0);
        QivReadStreamWhole(lob->OpenStream().get(), bytes);
    }
    return bytes;
}
