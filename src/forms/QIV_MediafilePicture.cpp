/*
 * Finds the media file that stands for an object and asks for its picture to be shown. The lookup
 * chooses its query by the kind of table and returns 0 when there is nothing to show; the display
 * function turns 0 or below into an exception, so the one's result can go straight into the other.
 */
#include "forms/QIV_MediafilePicture.h"

#include "meta/QIV_MetaData.h"
#include "platform/oracle/OracleQuery.h"

qint64 QivMediafileOfObject(const QivRef<IQivDBServices>& AServices, TQivMetaData_Table* ATable, const QString& AObjectId)
{
    QIV_ASSERT(AServices != nullptr);
    QIV_ASSERT(ATable);
    if (AObjectId.trimmed().isEmpty())
        return 0;
    QString sql;
    // The two names are tried before the field: the unit table has MEDIAGRUPPE_ENHETS_ID too, and
    // would otherwise be joined with itself.
    if (ATable->HasName(QStringLiteral("MEDIA_FIL"), QStringLiteral("QIV_FELLES")))
        sql = QStringLiteral("select mf.mediafil_id from qiv_felles.media_fil mf where mf.mediafil_id = :ID");
    else if (ATable->HasName(QStringLiteral("MEDIAGRUPPE_ENHET"), QStringLiteral("QIV_FELLES")))
        sql = QStringLiteral("select mg.fremvisnings_mediafil_id from qiv_felles.mediagruppe_enhet mg "
                             "where mg.mediagruppe_enhets_id = :ID");
    else if (ATable->FieldByName(QStringLiteral("MEDIAGRUPPE_ENHETS_ID")) && ATable->HasPrimaryKey())
        sql = QStringLiteral("select mg.fremvisnings_mediafil_id from qiv_felles.mediagruppe_enhet mg, %1.%2 t "
                             "where t.%3 = :ID and mg.mediagruppe_enhets_id = t.mediagruppe_enhets_id")
                  .arg(ATable->SchemaName(), ATable->UnprefixedTableName(),
                       ATable->MustFindSinglePrimaryKeyField(QStringLiteral("QivMediafileOfObject"))->FieldName());
    else
        return 0;
    TOracleQuery query;
    AServices->AssignConnectionTo(&query);
    query.SetSQL(sql);
    // Keys of the collection are numbers; a key of another kind goes as text.
    bool number = false;
    // " 42 " is bound as the number 42; "A7" does not convert and is bound as the text it came as.
    const qint64 id = AObjectId.trimmed().toLongLong(&number);
    query.DeclareVariable(QStringLiteral("ID"), number ? otInteger : otString);
    query.SetVariable(QStringLiteral("ID"), number ? QVariant(id) : QVariant(AObjectId));
    query.Execute();
    // No row and a row without a display file both come out as 0.
    const qint64 mediafile = query.Eof() || query.FieldIsNull(0) ? 0 : query.FieldAsInteger(0);
    query.Close();
    return mediafile;
}

void QivShowMediafilePicture(const QivRef<IQivDBServices>& AServices, qint64 AMediafileId)
{
    QIV_ASSERT(AServices != nullptr);
    if (AMediafileId <= 0)
        throw Exception(QivNoMediafileText);
    TQivShowMediafilePictureRequest request;
    request.Services = AServices;
    request.MediafileId = AMediafileId;
    QivInteraction().ExecuteForm(request);
}
