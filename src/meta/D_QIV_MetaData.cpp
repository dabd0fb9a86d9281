/*
 * Keeps two parallel lists of table pictures, 16 and 32 pixels in size, in one shared data module.
 * Both start with the same drawn stock pictures; BuildImageListsForMetaTables then appends the
 * symbols that the tables name and stores each new position in its table. One index serves both
 * lists, so whatever is added to one has to be added to the other. The module is made by the first
 * call of dmQivMetadata.
 */
#include "meta/D_QIV_MetaData.h"

#include "meta/QIV_MetaData.h"
#include "platform/common/QivException.h"
#include "platform/oracle/OracleQuery.h"
#include "platform/oracle/OracleSession.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPointer>

namespace {

// Turns null by itself when the module is deleted, so the accessors below never return a dangling
// pointer.
QPointer<TdmQivMetadata> gDataModule;

// One stock picture: a coloured shape on a transparent ground, drawn for the list's size.
QPixmap StockPicture(int i_index, int i_size)
{
    QImage image(i_size, i_size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    // Shapes are given on a grid of 16 by 16 units. At size 32 a unit is 2 pixels, so r(2, 3, 12,
    // 10) becomes a rectangle at (4, 6) of 24 by 20.
    const double u = i_size / 16.0;
    auto r = [u](double x, double y, double w, double h) { return QRectF(x * u, y * u, w * u, h * u); };
    static const QColor colours[] = {QColor(0x2e, 0x6d, 0xb4), QColor(0xc0, 0x8a, 0x2b), QColor(0x3c, 0x8d, 0x3c),
                                     QColor(0x8e, 0x44, 0xad), QColor(0xb0, 0x3a, 0x2e), QColor(0x55, 0x55, 0x55),
                                     QColor(0x1f, 0x8a, 0x8a), QColor(0x44, 0x66, 0x99), QColor(0xa0, 0x70, 0x30)};
    // Colours repeat after nine, while shapes do not: index 9 has the colour of index 0 on the
    // rounded rectangle of the default case.
    const QColor c = colours[i_index % 9];
    p.setPen(QPen(Qt::black, u));
    switch (i_index) {
    case 0: p.setBrush(c); p.drawRect(r(2, 3, 12, 10)); break;                       // card
    case 1: p.setBrush(c); p.drawRect(r(1, 4, 14, 10)); p.drawRect(r(1, 2, 6, 2)); break; // folder
    case 2: p.setBrush(c); p.drawEllipse(r(2, 2, 12, 12)); break;                    // object
    case 3: p.setBrush(c); p.drawEllipse(r(5, 1, 6, 6)); p.drawRect(r(3, 8, 10, 7)); break; // person
    case 4: p.setBrush(c); p.drawPolygon(QPolygonF({QPointF(8 * u, 1 * u), QPointF(15 * u, 14 * u), QPointF(1 * u, 14 * u)})); break;
    case 5: p.setBrush(c); p.drawRect(r(3, 1, 10, 14)); break;                       // document
    case 6: p.setBrush(c); p.drawRect(r(1, 1, 14, 14)); p.drawLine(r(1, 1, 14, 14).topLeft(), r(1, 1, 14, 14).bottomRight()); break;
    case 7: {                                                                         // table
        p.setBrush(Qt::white);
        p.drawRect(r(1, 2, 14, 12));
        p.fillRect(r(1, 2, 14, 3), c);
        p.drawLine(QPointF(1 * u, 8 * u), QPointF(15 * u, 8 * u));
        p.drawLine(QPointF(1 * u, 11 * u), QPointF(15 * u, 11 * u));
        p.drawLine(QPointF(6 * u, 2 * u), QPointF(6 * u, 14 * u));
        break;
    }
    default: p.setBrush(c); p.drawRoundedRect(r(2, 2, 12, 12), 3 * u, 3 * u); break;
    }
    // The painter has to let go of the image before it is turned into a pixmap.
    p.end();
    return QPixmap::fromImage(image);
}

} // namespace

void QivFillStockTableImages(TImageList* i_list)
{
    QIV_ASSERT(i_list != nullptr);
    for (int i = 0; i < QivStockTableImageCount; ++i) {
        QPixmap pixmap = StockPicture(i, i_list->Width());
        // The mask comes from the alpha channel, so the transparent ground around the shape stays
        // see-through.
        i_list->Add(pixmap, QBitmap::fromImage(pixmap.toImage().createAlphaMask()));
    }
}

// Copies picture i_source within the same list: appended when i_index is negative, else inserted
// there, which moves the later pictures up by one. Picture and mask are fetched before the list
// changes.
void QivCopyImageOfList(TImageList* i_list, int i_source, int i_index)
{
    QIV_ASSERT(i_list != nullptr);
    QPixmap image = i_list->GetBitmap(i_source);
    QBitmap mask = i_list->GetMask(i_source);
    if (i_index < 0)
        i_list->Add(image, mask);
    else
        i_list->Insert(i_index, image, mask);
}

TdmQivMetadata::TdmQivMetadata(QObject* i_owner)
    : QObject(i_owner), metaTableSmallImages(new TImageList(16, 16)), metaTableLargeImages(new TImageList(32, 32)),
      qryHentLiteIkon(new TOracleQuery(this)), qryHentStortIkon(new TOracleQuery(this))
{
    setObjectName(QStringLiteral("dmQivMetadata"));
    QivFillStockTableImages(metaTableSmallImages);
    QivFillStockTableImages(metaTableLargeImages);
    // The queries are only prepared here; they get their session in BuildImageListsForMetaTables.
    qryHentLiteIkon->SetSQL(QStringLiteral("select tabell_id, ikon_lite from skjema__tabell where tabell_id=:tabell_id"));
    qryHentLiteIkon->DeclareVariable(QStringLiteral("tabell_id"), otInteger);
    qryHentStortIkon->SetSQL(QStringLiteral("select tabell_id, ikon_stort from skjema__tabell where tabell_id=:tabell_id"));
    qryHentStortIkon->DeclareVariable(QStringLiteral("tabell_id"), otInteger);
}

TdmQivMetadata::~TdmQivMetadata()
{
    // The lists are made without an owner, unlike the queries, which go with this object as their
    // parent.
    delete metaTableSmallImages;
    delete metaTableLargeImages;
}

// Gives a picture of its own to each table whose symbol is found in at least one size.
// QivGraphicSymbolProvider has to be set before the call.
void TdmQivMetadata::BuildImageListsForMetaTables(TOracleSession* i_session, IQIVMetaData* i_metaData)
{
    QIV_ASSERT(i_session != nullptr);
    QIV_ASSERT(i_metaData != nullptr);
    QIV_ASSERT(QivGraphicSymbolProvider != nullptr);
    fSmallQIVImageList = QivGraphicSymbolProvider->FindImageList(QStringLiteral("16x16"), true);
    fLargeQIVImageList = QivGraphicSymbolProvider->FindImageList(QStringLiteral("32x32"), true);
    qryHentLiteIkon->SetSession(i_session);
    qryHentStortIkon->SetSession(i_session);

    // Fetches a table's symbol from one list. The outputs count only when it returns true; a
    // missing symbol, a missing image and an exception all give false, so one bad table does not
    // stop the rest.
    auto lookUp = [](const QivRef<IQivImageList>& i_list, TQivMetaData_Table* i_table, QPixmap& e_image,
                     QBitmap& e_mask) {
        try {
            auto symbol = QivGraphicSymbolProvider->FindSymbol(i_table->GraphicSymbolName(), false);
            if (!symbol)
                return false;
            int index = i_list->FindImageIndex(symbol, false);
            if (index < 0)
                return false;
            e_image = i_list->GetImageList()->GetBitmap(index);
            e_mask = i_list->GetImageList()->GetMask(index);
            return true;
        } catch (...) {
            return false; // any trouble here leaves the table with the generic picture
        }
    };

    for (int i = 0; i < i_metaData->GetTableCount(); ++i) {
        TQivMetaData_Table* table = i_metaData->GetTable(i);
        QPixmap smallImage, largeImage;
        QBitmap smallMask, largeMask;
        const bool hasSmall = lookUp(fSmallQIVImageList, table, smallImage, smallMask);
        const bool hasLarge = lookUp(fLargeQIVImageList, table, largeImage, largeMask);
        // The single index stored per table is right only while both lists are equally long.
        QIV_ASSERT(metaTableSmallImages->Count() == metaTableLargeImages->Count());
        // A table without a symbol in either size keeps the image index it had.
        if (!hasSmall && !hasLarge)
            continue;
        // Taken before the pictures are added, so it is the position they are about to get: with
        // 12 pictures in each list the table gets 12 and the next one found gets 13.
        table->SetImageIndex(metaTableSmallImages->Count());
        // A size that is missing is filled with a copy of the default picture, since skipping it
        // would shift every later index in that list.
        if (hasSmall)
            metaTableSmallImages->Add(smallImage, smallMask);
        else
            QivCopyImageOfList(metaTableSmallImages, QivDefaultTableImageIndex);
        if (hasLarge)
            metaTableLargeImages->Add(largeImage, largeMask);
        else
            QivCopyImageOfList(metaTableLargeImages, QivDefaultTableImageIndex);
    }
}

TdmQivMetadata* dmQivMetadata()
{
    // The application object becomes the owner and deletes the module at its own end. The
    // constructor draws pixmaps, so the first call has to come after the GUI application is made.
    if (!gDataModule)
        gDataModule = new TdmQivMetadata(QCoreApplication::instance());
    return gDataModule;
}

// Never creates the module: null before the first dmQivMetadata call and after the module is
// deleted, so callers must check.
TdmQivMetadata* dmQivMetadataIfExists()
{
    return gDataModule;
}
