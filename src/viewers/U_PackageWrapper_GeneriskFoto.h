#pragma once
// The operations of a photo schema's own package that differ between museums: removing a photo
// card and its HTML report.
#include "basis/QIV_Basis.h"

#include <QString>
#include <QVariant>

class IFotoPakkeWrapper : public virtual IInterface {
public:
    QIV_INTERFACE("{431DDFE2-426F-11D7-8981-00500440EA8A}")
    // Commits the session the package runs on (with everything else pending on it).
    virtual void Commit() = 0;
    // Removes the photo card on the server, without committing.
    virtual void FjernArkivkort(const QVariant& V_FOTOARK_ID) = 0;
    // The card's HTML report.
    virtual void GetFotoarkRappHtml(int i_fotoarkID, QString& o_html) = 0;
};
