#pragma once
// Wrapper of the server package QIV_METADATA.QIV_RAPPORT (the stylesheet transform).
#include "platform/oracle/OracleQuery.h"

#include <QObject>
#include <QVariant>

class TQivRapport : public TOracleQuery {
    Q_OBJECT
public:
    explicit TQivRapport(QObject* owner = nullptr) : TOracleQuery(owner) {}
    // Transforms the XML of IXml with the stylesheet at IStylesheeturl into OResult.
    void ApplyStylesheet1(TLOBLocator* IXml, const QVariant& IStylesheeturl, TLOBLocator* OResult);
};
