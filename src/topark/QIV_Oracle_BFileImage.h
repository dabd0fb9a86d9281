#pragma once
// The stored file of one row as its BFILE column names it: the locator, to read while the caller
// holds the query, or the file written to a local file. The page frame and the multi-page save
// and print read the archive's page images through it.
#include "basis/QIV_Basis.h"
#include "basis/QIV_DOABasis.h"

#include <QByteArray>
#include <QVariant>

class QObject;
class TLOBLocator;
class TQivPictureSource;
struct TQivPictureRequest;

class IQivOracleBFileImage : public virtual IInterface {
public:
    QIV_INTERFACE("{BFE80552-6EDA-11D5-7876-00500440EA8A}")
    virtual void SaveImageToFile(const QVariant& i_ID, const QString& i_filename) = 0;
    // The locator of the row's file (null when the row names none); valid while the holder lives.
    virtual TLOBLocator* GetImageLob(int i_ID, QivRef<IQivOracleQueryHolder>& o_queryHolder, bool i_forUpdate) = 0;
};

class TQivOracleBFileImage : public TInterfacedObject, public IQivOracleBFileImage {
public:
    TQivOracleBFileImage(const QivRef<IQivDBServices>& i_dbServices, const QString& i_tableName,
                         const QString& i_idFieldName, const QString& i_BFileImageFieldName);
    void SaveImageToFile(const QVariant& i_ID, const QString& i_filename) override;
    TLOBLocator* GetImageLob(int i_ID, QivRef<IQivOracleQueryHolder>& o_queryHolder, bool i_forUpdate) override;
    // The statement that reads the row's file.
    QString Sql(const QVariant& i_ID, bool i_forUpdate) const;
    // The row's file as the picture source reads it (the statement above, the id checked).
    TQivPictureRequest PictureRequest(const QVariant& i_ID) const;

private:
    void CheckID(const QVariant& i_ID) const;
    QivRef<IQivDBServices> fDBServices;
    QString fTableName;
    QString fIDFieldName;
    QString fBfileImageFieldName;
};

// The service over the page images of the media files.
std::shared_ptr<TQivOracleBFileImage> QivMediaFilBFileImage(const QivRef<IQivDBServices>& i_dbServices);
// A picture source (the one reader of stored pictures) that reads on a session of its own, logged
// on as the services' session is.
TQivPictureSource* QivPictureSourceFor(const QivRef<IQivDBServices>& i_dbServices, QObject* AParent);
// The whole stored file of the id; empty when the row names no file, or an empty one.
QByteArray QivReadOracleImage(const QivRef<IQivOracleBFileImage>& i_image, int i_ID);
