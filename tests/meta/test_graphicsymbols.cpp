// Graphic symbols: the provider's lookups and mappings, loading formats, named images and table
// icons from the database, and the table image lists of the meta controller.
#include "basis/QIV_DOABasis.h"
#include "meta/D_QIV_MetaData.h"
#include "meta/QIV_DoaMetaController.h"
#include "meta/QIV_GraphicSymbols_Imp.h"
#include "meta/QIV_Package_MetaData_Pakke.h"
#include "support/FakeInteraction.h"
#include "support/KolvaneTestDb.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QSet>
#include <gtest/gtest.h>
#include <memory>

namespace {

// One solid colour means that a single pixel is enough to tell which picture lies at an index. A
// pixmap needs a running GUI application.
QPixmap Square(int i_size, QColor i_colour)
{
    QPixmap p(i_size, i_size);
    p.fill(i_colour);
    return p;
}

// The buffer writes straight into the byte array, so the array holds the complete file once save
// returns. A format that Qt cannot write leaves it empty.
QByteArray Encoded(const QImage& i_image, const char* i_format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    i_image.save(&buffer, i_format);
    return bytes;
}

// Equality of two QImage objects also takes in their pixel format, and a pixmap may keep its
// pixels in another format than the file it came from. Both sides are therefore brought to one
// format first, and what remains is a comparison of size and pixels.
bool SameImage(const QPixmap& a, const QImage& b)
{
    return a.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied) ==
           b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

TEST(GraphicSymbolProvider, SymbolsFormatsAndImageIndices)
{
    TQivGraphicSymbolProvider provider;
    // Formats have to be registered before an image list is asked for: the list is created from
    // the format found by name, and an unknown name such as 64x64 throws below.
    provider.AddGraphicFormat(std::make_shared<TQIVGraphicFormat>(QStringLiteral("16x16"), 16, 16));
    provider.AddGraphicFormat(std::make_shared<TQIVGraphicFormat>(QStringLiteral("32x32"), 32, 32));

    auto a = provider.FindOrCreateSymbol(QStringLiteral("ObjectType:NH.OBJEKT"));
    auto b = provider.FindOrCreateSymbol(QStringLiteral("Tre:Mappe"));
    EXPECT_EQ(provider.FindOrCreateSymbol(QStringLiteral("objecttype:nh.objekt")), a); // letter case is ignored
    EXPECT_EQ(provider.FindSymbol(QStringLiteral("TRE:MAPPE"), true), b);
    // Internal IDs follow the order of creation. Asking for the first symbol again in lower case
    // used up no ID and added no symbol, which the count of 2 confirms.
    EXPECT_EQ(b->GetInternalID(), a->GetInternalID() + 1);
    EXPECT_EQ(provider.SymbolCount(), 2);
    EXPECT_EQ(provider.FindSymbol(QStringLiteral("Ukjent"), false), nullptr);
    try {
        // The exception is caught by hand instead of with EXPECT_THROW because the message is
        // checked too. FAIL is reached only if nothing is thrown.
        provider.FindSymbol(QStringLiteral("Ukjent"), true);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("Klarte ikke finne grafisk symbol med navn: Ukjent")));
        EXPECT_TRUE(e.Message().contains(QStringLiteral("TQivGraphicSymbolProvider.FindSymbol")));
    }
    try {
        provider.FindOrCreateImageList(QStringLiteral("64x64"));
        FAIL();
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("Klarte ikke finne \"grafikk-format\" med navn: 64x64")));
    }
    // Registering a format does not create its list. Until FindOrCreateImageList has run, the
    // lookup gives null, or throws when the caller demands a result.
    EXPECT_EQ(provider.FindImageList(QStringLiteral("16x16"), false), nullptr);
    EXPECT_THROW(provider.FindImageList(QStringLiteral("16x16"), true), Exception);

    // The format is found although the X is a capital, and the list takes its name from the
    // registered format, not from the text asked for.
    auto small = provider.FindOrCreateImageList(QStringLiteral("16X16"));
    EXPECT_EQ(provider.FindOrCreateImageList(QStringLiteral("16x16")), small);
    EXPECT_EQ(small->GetFormatName(), QStringLiteral("16x16"));
    auto large = provider.FindOrCreateImageList(QStringLiteral("32x32"));
    // Pictures are appended, so the index follows the order of adding: 0 for the first symbol and
    // 1 for the second.
    small->AddSymbolImage(a, Square(16, Qt::red));
    small->AddSymbolImage(b, Square(16, Qt::green));
    EXPECT_EQ(small->FindImageIndex(a, true), 0);
    EXPECT_EQ(small->FindImageIndex(b, true), 1);
    // Only in 16x16.
    EXPECT_EQ(large->FindImageIndex(a, false), -1);
    try {
        large->FindImageIndex(a, true);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().contains(
            QStringLiteral("Klarte ikke finne imageindex for: ObjectType:NH.OBJEKT i formatet: 32x32")));
        EXPECT_TRUE(e.Message().contains(QStringLiteral("TQivImageList.FindImageIndex")));
    }
    // A second picture for a symbol: the newer one wins.
    small->AddSymbolImage(a, Square(16, Qt::blue));
    // The new picture goes to the end at index 2 and the symbol's mapping moves there. The red one
    // stays at index 0, which is why the count is 3 and the index of the other symbol is not
    // disturbed.
    EXPECT_EQ(small->FindImageIndex(a, true), 2);
    EXPECT_EQ(small->GetImageList()->Count(), 3);
    EXPECT_EQ(small->GetImageList()->GetBitmap(2).toImage().pixelColor(4, 4), QColor(Qt::blue));
}

TEST(GraphicSymbolProvider, MappingGrowsAndAnswersMinusOneBeyondItsEnd)
{
    TQivIntToIntMapping mapping;
    // Reading beyond the end is no error and does not make the mapping longer.
    EXPECT_EQ(mapping.GetValue(5), -1);
    mapping.SetValue(1, 7);
    // Small mappings grow with room to spare: index 1 gives 4 places and index 5 gives 8. A far
    // index on an empty mapping gives just enough, so 1000 leads to a length of 1001.
    EXPECT_EQ(mapping.Length(), 4);
    mapping.SetValue(5, 3);
    EXPECT_EQ(mapping.Length(), 8);
    TQivIntToIntMapping big;
    big.SetValue(1000, 9);
    EXPECT_EQ(big.Length(), 1001);
    EXPECT_EQ(big.GetValue(1000), 9);
    // Places that were skipped while growing read as -1, the same answer as for an index past the
    // end. A negative index is a programming error and is asserted.
    EXPECT_EQ(big.GetValue(999), -1);
    EXPECT_EQ(big.GetValue(5000), -1);
    EXPECT_THROW(big.GetValue(-1), EAssertionFailed);
}

TEST(GraphicSymbolProvider, BitmapMaskTakesTheLowerLeftColour)
{
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(QColor(255, 0, 255));
    // The painter is a temporary and ends with this statement, so the drawing is finished before
    // the image is encoded. The square covers the pixels 4 to 11 in both directions.
    QPainter(&image).fillRect(4, 4, 8, 8, Qt::darkGreen);
    // An RGB32 image saved as BMP brings no transparency with it, so the mask can be made from the
    // colours alone.
    QPixmap bitmap = QivLoadBitmapFromBytes(Encoded(image, "BMP"));
    QImage mask = QivMakeImageMask(bitmap).toImage();
    // pixelIndex works here because a mask has one bit per pixel. Pixel (0, 15) is the lower left
    // corner, which decides the background colour.
    EXPECT_EQ(mask.pixelIndex(0, 15), mask.pixelIndex(1, 1));   // background: transparent
    EXPECT_NE(mask.pixelIndex(6, 6), mask.pixelIndex(0, 15));   // the picture: visible
    // Bytes that are no picture, and no bytes at all, throw instead of giving a null pixmap.
    EXPECT_THROW(QivLoadBitmapFromBytes(QByteArray("ikke et bilde")), Exception);
    EXPECT_THROW(QivLoadBitmapFromBytes(QByteArray()), Exception);
}

// The demo database, with a few changes made before the model is built: a table with only a
// large icon and an empty small one, one without icons, and a named image without a picture.
class GraphicSymbolsDbTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        QImage large(32, 32, QImage::Format_ARGB32);
        large.fill(QColor(10, 20, 200));
        // Kept to be compared later with the icon that table 109 got by way of the database. PNG
        // is lossless, so the pixels must come back unchanged.
        largeOnly = large;
        // The two ways of having no icon are both set up: a value of zero length for the small
        // icon of table 109, and NULL for both icons of table 105.
        KolvaneTest::AdminExec(
            QStringLiteral("UPDATE qiv_metadata.skjema__tabell SET ikon_lite = ''::bytea, ikon_stort = decode('") +
            QString::fromLatin1(Encoded(large, "PNG").toBase64()) +
            QStringLiteral("', 'base64') WHERE tabell_id = 109;"
                           "UPDATE qiv_metadata.skjema__tabell SET ikon_lite = NULL, ikon_stort = NULL WHERE tabell_id = 105;"
                           "INSERT INTO qiv_metadata.qiv__image (name, format, image) VALUES ('Tom', '16x16', NULL);"));
        // The problems the loading reports are collected, not answered one by one.
        user = std::make_unique<TScopedFakeInteraction>();
        (*user)->AcceptEverything();

        auto logon = KolvaneTest::MainUser();
        session = new TOracleSession;
        session->SetLogonUsername(logon.user);
        session->SetLogonPassword(logon.password);
        session->SetLogonDatabase(logon.database);
        session->LogOn();
        package = new TOracleQuery;
        controller = new TQIV_DOAMetaController;
        // The session, the package and the application number are given before the controller is
        // activated, since activation builds the model from them. The number decides which tables
        // the model holds.
        controller->SetSession(session);
        controller->SetGenericOperationsPackage(package);
        controller->ApplicationID = 1;
        controller->SetActive(true);
    }
    static void TearDownTestSuite()
    {
        // The controller goes first because it was given the package and the session. The fake
        // interaction is released last, so it is still in place while the controller closes.
        delete controller;
        delete package;
        delete session;
        user.reset();
    }
    // Binary data is fetched as base64 text, because AdminSelect answers with a string. PostgreSQL
    // breaks such text into lines, and the line feeds are removed before decoding. A missing value
    // gives a null image.
    static QImage DbImage(const QString& i_sql)
    {
        QByteArray bytes =
            QByteArray::fromBase64(KolvaneTest::AdminSelect(QStringLiteral("SELECT encode((") + i_sql +
                                                            QStringLiteral("), 'base64')"))
                                       .remove(QLatin1Char('\n'))
                                       .toLatin1());
        QImage image;
        image.loadFromData(bytes);
        return image;
    }

    // Static members let the tests of the suite share one session and one built model. A test that
    // reactivates the controller changes it for the tests that follow.
    static inline TOracleSession* session = nullptr;
    static inline TOracleQuery* package = nullptr;
    static inline TQIV_DOAMetaController* controller = nullptr;
    static inline std::unique_ptr<TScopedFakeInteraction> user;
    static inline QImage largeOnly;
};

TEST_F(GraphicSymbolsDbTest, ImagesAndTableIconsLoadIntoTheirFormats)
{
    auto model = controller->MetaData();
    ASSERT_NE(model, nullptr);
    // The model's provider must be the very object that the global variable holds, so code that
    // uses either one sees the same symbols.
    auto provider = model->GetGraphicSymbolProvider();
    ASSERT_NE(provider, nullptr);
    EXPECT_EQ(provider, QivGraphicSymbolProvider);
    auto small = provider->FindImageList(QStringLiteral("16x16"), true);
    auto large = provider->FindImageList(QStringLiteral("32x32"), true);
    EXPECT_EQ(small->GetImageList()->Width(), 16);
    EXPECT_EQ(large->GetImageList()->Height(), 32);

    // A node-type picture from QIV__IMAGE.
    auto mappe = provider->FindSymbol(QStringLiteral("Tre:Mappe"), true);
    // The symbol gives the index and the index gives the bitmap, which is compared with the stored
    // bytes decoded independently of the loader.
    EXPECT_TRUE(SameImage(small->GetImageList()->GetBitmap(small->FindImageIndex(mappe, true)),
                          DbImage(QStringLiteral("SELECT ((image).source).localdata FROM qiv_metadata.qiv__image "
                                                 "WHERE name = 'Tre:Mappe' AND format = '16x16'"))));
    // A table icon of each size.
    auto fotoark = provider->FindSymbol(QStringLiteral("ObjectType:FOTO_SOLGRAN.FOTOARK"), true);
    EXPECT_TRUE(SameImage(small->GetImageList()->GetBitmap(small->FindImageIndex(fotoark, true)),
                          DbImage(QStringLiteral("SELECT ikon_lite FROM qiv_metadata.skjema__tabell WHERE tabell_id = 101"))));
    EXPECT_TRUE(SameImage(large->GetImageList()->GetBitmap(large->FindImageIndex(fotoark, true)),
                          DbImage(QStringLiteral("SELECT ikon_stort FROM qiv_metadata.skjema__tabell WHERE tabell_id = 101"))));
    // Another application's table gets no symbol; the empty small icon is skipped silently.
    EXPECT_EQ(provider->FindSymbol(QStringLiteral("ObjectType:NH.OBJEKT"), false), nullptr);
    auto verditype = provider->FindSymbol(QStringLiteral("ObjectType:FOTO_SOLGRAN.VERDITYPE"), true);
    // One icon is enough for a symbol to exist. The list of the size that is missing answers -1,
    // so callers that accept a gap must pass false.
    EXPECT_EQ(small->FindImageIndex(verditype, false), -1);
    EXPECT_GE(large->FindImageIndex(verditype, false), 0);
    // The row without a picture was reported and skipped.
    EXPECT_TRUE((*user)->MessageTexts().contains(
        QStringLiteral("Intern feil: Ikke noe bilde for bilderaden: Tom i tabellen QIV__Image")));
    EXPECT_EQ(provider->FindSymbol(QStringLiteral("Tom"), false), nullptr);
}

TEST_F(GraphicSymbolsDbTest, TableImageListsHoldTheRightIconsAtTheRightIndices)
{
    TImageList* small = controller->SmallImages();
    TImageList* large = controller->LargeImages();
    ASSERT_NE(small, nullptr);
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(controller->MetaTableImagelist(), small);
    EXPECT_EQ(small, dmQivMetadata()->metaTableSmallImages);
    // A table has one image index that serves both lists, so the lists have to stay equally long.
    EXPECT_EQ(small->Count(), large->Count());
    EXPECT_EQ(small->Width(), 16);
    EXPECT_EQ(large->Width(), 32);

    auto model = controller->MetaData();
    int withIcons = 0;
    for (int i = 0; i < model->GetTableCount(); ++i) {
        TQivMetaData_Table* table = model->GetTable(i);
        const QString id = QString::number(table->ID());
        // For NULL the comparison gives NULL and for zero length it gives false. Neither is read
        // as "t", so both count as having no icon.
        const bool hasSmall = KolvaneTest::AdminSelect(QStringLiteral("SELECT length(ikon_lite) > 0 FROM "
                                                                      "qiv_metadata.skjema__tabell WHERE tabell_id = ") + id) == QStringLiteral("t");
        const bool hasLarge = KolvaneTest::AdminSelect(QStringLiteral("SELECT length(ikon_stort) > 0 FROM "
                                                                      "qiv_metadata.skjema__tabell WHERE tabell_id = ") + id) == QStringLiteral("t");
        SCOPED_TRACE(table->TableName().toStdString());
        if (!hasSmall && !hasLarge) {
            // A table without icons shares the stock default picture and is left out of the count
            // of tables with icons.
            EXPECT_EQ(table->ImageIndex(), QivDefaultTableImageIndex);
            continue;
        }
        ++withIcons;
        const int index = table->ImageIndex();
        // The stock pictures come first in the lists; the tables' own are added after them.
        EXPECT_GE(index, QivStockTableImageCount);
        if (hasSmall) {
            EXPECT_TRUE(SameImage(small->GetBitmap(index),
                                  DbImage(QStringLiteral("SELECT ikon_lite FROM qiv_metadata.skjema__tabell WHERE tabell_id = ") + id)));
        } else {
            // With only a large icon, the place in the small list is filled with the default
            // picture. Without this filler the following indices would differ between the two
            // lists.
            EXPECT_EQ(small->GetBitmap(index).toImage(), small->GetBitmap(QivDefaultTableImageIndex).toImage());
        }
        if (hasLarge) {
            EXPECT_TRUE(SameImage(large->GetBitmap(index),
                                  DbImage(QStringLiteral("SELECT ikon_stort FROM qiv_metadata.skjema__tabell WHERE tabell_id = ") + id)));
        }
    }
    // Every demo table of the photo archive has a picture of its own, but the one whose icons were
    // taken away above; the table with only a large one among them.
    EXPECT_EQ(withIcons, model->GetTableCount() - 1);
    // Table 105 is alone in using the default index, so the set still reaches the number of
    // tables.
    QSet<int> indices;
    for (int i = 0; i < model->GetTableCount(); ++i)
        indices.insert(model->GetTable(i)->ImageIndex());
    EXPECT_EQ(indices.size(), model->GetTableCount()) << "no two tables share a picture";
    // A table without icons takes up no place: the length is the stock pictures plus one for each
    // table counted above.
    EXPECT_EQ(small->Count(), QivStockTableImageCount + withIcons);
    TQivMetaData_Table* verditype = model->FindTableByID(109);
    EXPECT_TRUE(SameImage(large->GetBitmap(verditype->ImageIndex()), largeOnly));
    EXPECT_EQ(model->FindTableByID(105)->ImageIndex(), QivDefaultTableImageIndex);

    // Later requests keep the lists, also after a new model.
    controller->SetActive(false);
    controller->SetActive(true);
    // The same object must come back, so controls that hold the pointer keep working. The
    // unchanged length shows that building the model again does not append the icons a second
    // time.
    EXPECT_EQ(controller->SmallImages(), small);
    EXPECT_EQ(small->Count(), QivStockTableImageCount + withIcons);
}

} // namespace
