/*
 * Holds one full file name as given; the shorter names are computed from it on request, so
 * SetFullName changes what all three getters answer.
 */
#pragma once
// A file name passed between viewers and upload code.
#include "basis/QIV_Basis.h"

class TQIVFilename : public TInterfacedObject, public IQIVFilename {
public:
    explicit TQIVFilename(const QString& i_fullFilename = QString()) : fFullName(i_fullFilename) {}
    QString GetName() override;
    QString GetFullName() override { return fFullName; }
    QString GetNameWithoutExt() override;
    void SetFullName(const QString& AFullName) override { fFullName = AFullName; }

private:
    QString fFullName;
};
