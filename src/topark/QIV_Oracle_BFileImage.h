#pragma once
// The stored file of one row as its BFILE column names it, as the picture source reads it (the
// row's id bound). The page frame and the multi-page save and print read the archive's page
// images through it.
#include "basis/QIV_Basis.h"
#include "basis/QIV_PictureSource.h"

#include <QString>
#include <QVariant>

class IQivOracleBFileImage : public virtual IInterface {
public:
    QIV_INTERFACE("{BFE80552-6EDA-11D5-7876-00500440EA8A}")
    // The row's file as the picture source reads it; raises "Manglende ID" for a missing or
    // negative id.
    virtual TQivPictureRequest PictureRequest(const QVariant& i_ID) const = 0;
};

class TQivOracleBFileImage : public TInterfacedObject, public IQivOracleBFileImage {
public:
    TQivOracleBFileImage(const QivRef<IQivDBServices>& i_dbServices, const QString& i_tableName,
                         const QString& i_idFieldName, const QString& i_BFileImageFieldName);
    // The statement that reads the row's file, its id the bind variable ID.
    QString Sql() const;
    TQivPictureRequest PictureRequest(const QVariant& i_ID) const override;

private:
    void CheckID(const QVariant& i_ID) const;
    QivRef<IQivDBServices> fDBServices;
    QString fTableName;
    QString fIDFieldName;
    QString fBfileImageFieldName;
};

// The service over the page images of the media files.
std::shared_ptr<TQivOracleBFileImage> QivMediaFilBFileImage(const QivRef<IQivDBServices>& i_dbServices);
