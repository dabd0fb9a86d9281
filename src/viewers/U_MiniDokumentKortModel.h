#pragma once
// The mini document card's model, without a window: the card read from the viewer's card table,
// declared for the dataset kit. An edited file name waits in the row until the card is saved.
#include "forms/QIV_DatasetKit.h"

#include <QObject>

class TQivMiniDokumentKortModel : public QObject {
    Q_OBJECT
public:
    // ATabell: the card table as the session names it.
    TQivMiniDokumentKortModel(QObject* AOwner, const QString& ATabell);

    TQivDatasetKit* Kit() const { return fKit; }
    // The card with that id; an empty id shows none.
    void VisKort(const QString& AID);
    // The card's id, 0 without one; its media group unit, 0 without one.
    int DokumentkortID() const;
    int MediagruppeEnhet() const;

    TOracleDataSet* dsetDokumentkort = nullptr;

private:
    TQivDatasetKit* fKit = nullptr;
};
