#include "basis/QIV_Blobs.h"

#include "platform/common/QivException.h"

namespace {

struct TQueryCloser {
    TOracleQuery* q;
    ~TQueryCloser() { q->Close(); }
};

} // namespace

bool QivQueryLobToFile(TOracleQuery* AQuery, const QString& AVariableName, const QString& AValue,
                       const QString& ALobColumnName, const QString& AFileName)
{
    QIV_ASSERT(AQuery != nullptr);
    TQueryCloser closer{AQuery};
    AQuery->SetVariable(AVariableName, AValue);
    AQuery->Execute();
    if (AQuery->Eof())
        return false;
    TLOBLocator* lob = AQuery->LOBField(ALobColumnName);
    if (!lob || lob->IsNull())
        return false;
    lob->Seek(0);
    lob->SaveToFile(AFileName);
    return true;
}

bool QivQueryLobToHandler(TOracleQuery* AQuery, const QString& AVariableName, qint64 AValue, const TQivLobHandler& AHandler,
                          const QString& ALobColumnName)
{
    QIV_ASSERT(static_cast<bool>(AHandler));
    QIV_ASSERT(AQuery != nullptr);
    TQueryCloser closer{AQuery};
    AQuery->SetVariable(AVariableName, AValue);
    AQuery->Execute();
    if (AQuery->Eof())
        return false;
    TLOBLocator* lob = AQuery->LOBField(ALobColumnName);
    if (!lob || lob->Size() <= 0)
        return false;
    lob->Seek(0);
    std::unique_ptr<QIODevice> stream = lob->OpenStream();
    AHandler(stream.get());
    return true;
}
