#pragma once
// The system case viewer's model, without a window: the case read from the viewer's case table,
// declared for the dataset kit, and a new case numbered one above the highest with today's date.
// Nothing commits: a new case and the edits wait in the session's transaction for "Lagre".
#include "basis/QIV_Basis.h"
#include "forms/QIV_DatasetKit.h"

#include <QObject>

inline const QString QivSystemSakText_Opptatt =
    QStringLiteral("Saksnummer %1 ble tatt av en annen bruker i samme øyeblikk. Trykk «Ny» for å opprette saken på nytt.");
inline const QString QivSystemSakText_UgyldigDato =
    QStringLiteral("«%1» er ingen gyldig dato. Skriv datoen som dd.mm.åååå, for eksempel 24.03.2025.");

class TQivSystemSakModel : public QObject {
    Q_OBJECT
public:
    // ATabell: the case table as the session names it.
    TQivSystemSakModel(QObject* AOwner, const QString& ATabell);

    TQivDatasetKit* Kit() const { return fKit; }
    // The case with that number; an empty number closes it.
    void VisSak(const QString& ASaksnr);
    bool ViserSak() const;
    // Inserts a case numbered one above the highest in the table (its name with the schema) with
    // today's date, and answers the number. A number taken by another user at the same moment
    // rolls the insert back and is refused with QivSystemSakText_Opptatt.
    static int NySak(IQivDBServices& AServices, const QString& ATabell);

    TOracleDataSet* dsetSak = nullptr;

private:
    TQivDatasetKit* fKit = nullptr;
};
