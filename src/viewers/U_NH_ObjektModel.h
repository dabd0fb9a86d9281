#pragma once
// The natural-history object viewer's model, without a window: the object and the short lists of
// subject areas, collections and object types, declared for the dataset kit. The object is read
// with its lists read again, so that a list grown since shows; edits stay in the row until the
// viewer saves.
#include "forms/QIV_DatasetKit.h"
#include "viewers/QIV_NH_Objekt.h"

#include <QObject>

class TQivNHObjektModel : public QObject {
    Q_OBJECT
public:
    explicit TQivNHObjektModel(QObject* AOwner);

    TQivDatasetKit* Kit() const { return fKit; }
    // The object of that id, its lists read again; an empty id closes it.
    void VisObjekt(const QString& AObjektID);
    bool ViserObjekt() const;
    // Subject area, collection and object type of the object shown.
    TQivNHObjektForrige Verdier() const;
    // The media group unit of the object shown; 0 when none.
    int MediagruppeEnhet() const;

    TOracleDataSet* OracleDataSet = nullptr;
    TOracleDataSet* dsetFagomr = nullptr;
    TOracleDataSet* dsetSamling = nullptr;
    TOracleDataSet* dsetObjekttype = nullptr;

private:
    TQivDatasetKit* fKit = nullptr;
};
