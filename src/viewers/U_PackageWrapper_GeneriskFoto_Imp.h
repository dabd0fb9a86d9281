#pragma once
// The photo schema's package, called by the name the schema gives through its function
// GET_PHOTO_PACKAGE_NAME (asked once per wrapper), so one client serves every photo schema.
#include "viewers/U_PackageWrapper_GeneriskFoto.h"

#include <memory>

class TOracleQuery;
class TQivMetaData_Table;

class TFotoPakkeWrapper : public TInterfacedObject, public IFotoPakkeWrapper {
public:
    // Asks the table's schema for its package name; a schema that gives none fails an assertion.
    TFotoPakkeWrapper(const QivRef<IQivDBServices>& i_dbServices, TQivMetaData_Table* i_metaTable);
    ~TFotoPakkeWrapper() override;

    void Commit() override;
    void FjernArkivkort(const QVariant& V_FOTOARK_ID) override;
    void GetFotoarkRappHtml(int i_fotoarkID, QString& o_html) override;

    QString Pakkenavn() const { return fPakkenavn; }

private:
    std::unique_ptr<TOracleQuery> fPakke;
    QString fPakkenavn;
    TQivMetaData_Table* fMetaTable = nullptr;
    QivRef<IQivDBServices> fDBServices;
};
