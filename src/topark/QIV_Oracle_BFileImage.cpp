/*
 * Builds the request by which the picture source reads one row's stored file through its BFILE
 * column. PictureRequest first lets CheckID stop an unusable id, then pairs the statement from Sql
 * with the id as bind variable. Table and column names are fixed when the object is made, so one
 * object serves one column, and QivMediaFilBFileImage makes the one for the media files.
 */
#include "topark/QIV_Oracle_BFileImage.h"

TQivOracleBFileImage::TQivOracleBFileImage(const QivRef<IQivDBServices>& i_dbServices, const QString& i_tableName,
                                           const QString& i_idFieldName, const QString& i_BFileImageFieldName)
    : fDBServices(i_dbServices), fTableName(i_tableName), fIDFieldName(i_idFieldName),
      fBfileImageFieldName(i_BFileImageFieldName)
{
    QIV_ASSERT(fDBServices != nullptr);
}

void TQivOracleBFileImage::CheckID(const QVariant& i_ID) const
{
    // Text is tested for being empty only, other types for being negative, so the number 0 passes.
    bool bad = !i_ID.isValid() || i_ID.isNull();
    if (!bad && (i_ID.typeId() == QMetaType::QString || i_ID.typeId() == QMetaType::QByteArray))
        bad = i_ID.toString().isEmpty();
    else if (!bad)
        bad = i_ID.toLongLong() < 0;
    if (bad)
        QivRaiseInternalError(QStringLiteral("Manglende ID"), QStringLiteral("TQivOracleBFileImage.CheckID"));
}

QString TQivOracleBFileImage::Sql() const
{
    // Oracle folds the unquoted alias to upper case, hence LOBCOLUMN in PictureRequest.
    return QStringLiteral("select ") + fBfileImageFieldName + QStringLiteral(" lobColumn from ") + fTableName +
           QStringLiteral(" T WHERE ") + fIDFieldName + QStringLiteral("=:ID");
}

TQivPictureRequest TQivOracleBFileImage::PictureRequest(const QVariant& i_ID) const
{
    CheckID(i_ID);
    // An id held as text goes to the database as text, any other as a number.
    const bool text = i_ID.typeId() == QMetaType::QString || i_ID.typeId() == QMetaType::QByteArray;
    return TQivPictureRequest::FromQuery(Sql(), QStringLiteral("ID"), text ? QVariant(i_ID.toString()) : QVariant(i_ID.toLongLong()),
                                         QStringLiteral("LOBCOLUMN"));
}

std::shared_ptr<TQivOracleBFileImage> QivMediaFilBFileImage(const QivRef<IQivDBServices>& i_dbServices)
{
    return std::make_shared<TQivOracleBFileImage>(i_dbServices, QStringLiteral("QIV_FELLES.MEDIA_FIL"),
                                                  QStringLiteral("MEDIAFIL_ID"), QStringLiteral("BILDE_BFILE"));
}
