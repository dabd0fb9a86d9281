#pragma once
// The metadata data module: the two image lists with one picture per table of the model, used
// by navigators, explorers and trees to show tables.
#include "meta/QIV_GraphicSymbols.h"

#include <QObject>

class IQIVMetaData;
class TOracleQuery;
class TOracleSession;

// The number of stock pictures at the start of both lists, and the generic table picture.
constexpr int QivStockTableImageCount = 9;
constexpr int QivDefaultTableImageIndex = 7;

class TdmQivMetadata : public QObject {
    Q_OBJECT
public:
    explicit TdmQivMetadata(QObject* i_owner = nullptr);
    ~TdmQivMetadata() override;

    // Appends one picture per table that has a table icon in the graphic symbols and sets the
    // table's ImageIndex; tables without icons keep the generic picture.
    void BuildImageListsForMetaTables(TOracleSession* i_session, IQIVMetaData* i_metaData);

    TImageList* metaTableSmallImages;
    TImageList* metaTableLargeImages;
    TOracleQuery* qryHentLiteIkon;
    TOracleQuery* qryHentStortIkon;

private:
    QivRef<IQivImageList> fSmallQIVImageList;
    QivRef<IQivImageList> fLargeQIVImageList;
};

// The data module of the program, made on first use (owned by the application object).
TdmQivMetadata* dmQivMetadata();
// The data module if it exists.
TdmQivMetadata* dmQivMetadataIfExists();

// The stock pictures of one size (9 of them; index 7 is the generic table).
void QivFillStockTableImages(TImageList* i_list);
// Appends (or inserts at i_index when it is not negative) a copy of image i_source of the list.
void QivCopyImageOfList(TImageList* i_list, int i_source, int i_index = -1);
