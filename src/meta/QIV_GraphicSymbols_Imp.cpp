/*
 * Loads named pictures and table icons from the metadata schema and tells which image index a
 * symbol has in the list of a given format. The registered extension creates a provider for a
 * metadata model, publishes it in the global QivGraphicSymbolProvider and later fills it through
 * LoadImages. A symbol has one internal id, and each image list maps that id to an index of its
 * own, so one symbol can have pictures in several formats. Formats must be loaded before pictures,
 * because a list takes its size from its format. Symbols, lists and formats are all looked up
 * without regard to case.
 */
#include "meta/QIV_GraphicSymbols_Imp.h"

#include "basis/L1DebugWindow.h"
#include "basis/QIV_Basis.h"
#include "basis/QIV_DOABasis.h"
#include "basis/QIV_Graphics.h"
#include "meta/QIV_MetaData.h"
#include "platform/common/QivException.h"
#include "platform/oracle/OracleQuery.h"

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <memory>

QivRef<IQivGraphicSymbolProvider> QivGraphicSymbolProvider;

namespace {

// Shared by all providers, so ids stay unique when a new model brings a new provider. The counter
// is raised before use, which makes 1 the first id.
int gLastSymbolID = 0;

// The provider's pictures go while Qt still stands.
void ReleaseProvider()
{
    QivGraphicSymbolProvider.reset();
}

class TGraphicSymbolsExtension : public TInterfacedObject, public IQivMetaDataExtension {
public:
    void Create(TQIVMetaData* i_metaData) override
    {
        auto provider = std::make_shared<TQivGraphicSymbolProvider>();
        i_metaData->SetGraphicSymbolProvider(provider);
        QivGraphicSymbolProvider = provider;
        QivAddPostRoutine(ReleaseProvider);
    }
    void Load(TQIVMetaData* i_metaData) override
    {
        // Loading needs the builder interface; a provider that lacks it is left as it is.
        auto builder = Supports<IQivGraphicSymbolProviderBuilder>(i_metaData->GetGraphicSymbolProvider());
        if (builder)
            builder->LoadImages(i_metaData->GetDBServices(), i_metaData);
    }
};

// The registration runs with the library's static objects, and again from the meta controller.
struct TAutoRegister {
    TAutoRegister() { QivRegisterGraphicSymbolsWithMetaData(); }
} gAutoRegister;

QByteArray LobBytes(TOracleQuery* q, int i_index)
{
    // BLOB and long raw fields are read directly, other types through their LOB object, and a
    // field without one gives empty bytes.
    if (q->FieldType(i_index) == otBLOB || q->FieldType(i_index) == otLongRaw)
        return q->FieldAsBytes(i_index);
    if (auto* lob = q->LOBField(i_index))
        return lob->AsBytes();
    return QByteArray();
}

} // namespace

void QivRegisterGraphicSymbolsWithMetaData()
{
    // An extension already in the slot stays, so the later of the two registration calls does not
    // replace the first.
    if (!QivMetaDataExtension(mekGraphicSymbols))
        QivRegisterMetaDataExtension(mekGraphicSymbols, std::make_shared<TGraphicSymbolsExtension>());
}

// ---------------------------------------------------------------------------------------------
// Pictures

QPixmap QivLoadBitmapFromBytes(const QByteArray& i_bytes)
{
    QImage image;
    try {
        // Empty bytes, an exception from the decoder and a null image all end in the one error
        // below, so a caller gets either a usable picture or an exception.
        if (!i_bytes.isEmpty())
            image = QivDecodePicture(i_bytes);
    } catch (const Exception&) {
        image = QImage();
    }
    if (image.isNull())
        throw Exception(QStringLiteral("Bildet kunne ikke leses (ukjent eller ødelagt bildeformat)"));
    return QPixmap::fromImage(image);
}

QBitmap QivMakeImageMask(const QPixmap& i_bitmap)
{
    QImage image = i_bitmap.toImage();
    // A picture with an alpha channel brings its own transparency; the colour rule below is for
    // pictures without one.
    if (image.hasAlphaChannel())
        return QBitmap::fromImage(image.createAlphaMask());
    // The transparent colour is the lower-left pixel; a two-colour picture takes white.
    QRgb transparent = image.depth() == 1 ? qRgb(255, 255, 255) : image.pixel(0, image.height() - 1);
    // MaskOutColor makes all pixels of that colour transparent, those inside the picture too. In a
    // 16x16 picture the colour is read at (0, 15).
    return QBitmap::fromImage(image.createMaskFromColor(transparent, Qt::MaskOutColor));
}

// ---------------------------------------------------------------------------------------------
// Symbols, mapping

TQivGraphicSymbol::TQivGraphicSymbol(const QString& i_name) : fName(i_name), fInternalID(++gLastSymbolID) {}

void TQivIntToIntMapping::SetValue(int i_index, int i_value)
{
    QIV_ASSERT(i_index >= 0);
    if (i_index >= fLookupArray.size()) {
        int oldLength = fLookupArray.size();
        // Doubling keeps repeated growth cheap, and i_index + 1 covers a jump past the doubled
        // size. Setting index 5 in an empty array gives max(6, 4) = 6 slots; setting index 6 after
        // that gives max(7, 12) = 12.
        int newLength = std::max(i_index + 1, oldLength == 0 ? 4 : oldLength * 2);
        fLookupArray.resize(newLength);
        // Unset slots must hold -1, since 0 is the index of the first picture in a list.
        std::fill(fLookupArray.begin() + oldLength, fLookupArray.end(), -1);
    }
    QIV_ASSERT(i_index < fLookupArray.size());
    fLookupArray[i_index] = i_value;
}

int TQivIntToIntMapping::GetValue(int i_index)
{
    QIV_ASSERT(i_index >= 0);
    // An index past the end was never set and gives the same -1 as an unset slot, so a lookup does
    // not grow the array.
    return i_index < fLookupArray.size() ? fLookupArray.at(i_index) : -1;
}

// ---------------------------------------------------------------------------------------------
// TQivImageList

TQivImageList::TQivImageList(const QivRef<IQIVGraphicFormat>& i_format)
    : fSymbolID2ImageIndexMapping(std::make_shared<TQivIntToIntMapping>()), fFormat(i_format)
{
    QIV_ASSERT(i_format != nullptr);
    // The destructor deletes this list, so a pointer from GetImageList must not be used after this
    // object is gone.
    fImageList = new TImageList(i_format->GetWidth(), i_format->GetHeight());
}

TQivImageList::~TQivImageList()
{
    delete fImageList;
}

QString TQivImageList::GetFormatName()
{
    QIV_ASSERT(fFormat != nullptr);
    return fFormat->GetName();
}

int TQivImageList::FindImageIndex(const QivRef<IQIVGraphicSymbol>& i_symbol, bool i_mustExist)
{
    QIV_ASSERT(fSymbolID2ImageIndexMapping != nullptr);
    QIV_ASSERT(i_symbol != nullptr);
    // Ids come from the counter shared by all symbols, so an id this list has never seen is normal
    // and gives -1.
    int index = fSymbolID2ImageIndexMapping->GetValue(i_symbol->GetInternalID());
    if (index < 0 && i_mustExist)
        QivRaiseInternalError(QStringLiteral("Klarte ikke finne imageindex for: ") + i_symbol->GetName() +
                                  QStringLiteral(" i formatet: ") + GetFormatName(),
                              QStringLiteral("TQivImageList.FindImageIndex"));
    return index;
}

void TQivImageList::AddSymbolImage(const QivRef<IQIVGraphicSymbol>& i_symbol, const QPixmap& i_bitmap)
{
    QIV_ASSERT(i_symbol != nullptr);
    QIV_ASSERT(!i_bitmap.isNull());
    try {
        // The count before Add is the index the appended picture will get: 3 pictures in the list
        // make the new one index 3.
        int newIndex = fImageList->Count();
        QBitmap mask = QivMakeImageMask(i_bitmap);
        // A second picture for the same symbol takes over the mapping. The first one stays in the
        // list, so indexes already handed out do not shift.
        fSymbolID2ImageIndexMapping->SetValue(i_symbol->GetInternalID(), newIndex);
        fImageList->Add(i_bitmap, mask);
    } catch (const Exception& e) {
        // The symbol's name is put into the message so that the failing icon can be found in the
        // metadata.
        throw Exception(QStringLiteral("Metadata problem med å legge til ikon: ") + i_symbol->GetName() +
                        QStringLiteral("\r\n\r\n") + e.Message());
    }
}

// ---------------------------------------------------------------------------------------------
// TQivGraphicSymbolProvider

void TQivGraphicSymbolProvider::SortLookup()
{
    // This order must match the comparison in FindSymbol, or its binary search would miss entries.
    std::stable_sort(fGraphicSymbolsLookup.begin(), fGraphicSymbolsLookup.end(), [](const auto& a, const auto& b) {
        return QString::compare(a.first, b.first, Qt::CaseInsensitive) < 0;
    });
    fGraphicSymbolsLookupNeedsSorting = false;
}

QivRef<IQIVGraphicSymbol> TQivGraphicSymbolProvider::FindSymbol(const QString& i_name, bool i_mustExist)
{
    // Sorting waits until a lookup needs it; adding a symbol only sets the flag.
    if (fGraphicSymbolsLookupNeedsSorting)
        SortLookup();
    auto it = std::lower_bound(fGraphicSymbolsLookup.begin(), fGraphicSymbolsLookup.end(), i_name,
                               [](const auto& entry, const QString& name) {
                                   return QString::compare(entry.first, name, Qt::CaseInsensitive) < 0;
                               });
    // The search stops at the first entry that is not less than the name, which may be another
    // name or the end. With the entries Bil and Hus, a search for Dag stops at Hus and counts as
    // not found.
    if (it != fGraphicSymbolsLookup.end() && QString::compare(it->first, i_name, Qt::CaseInsensitive) == 0)
        return it->second;
    if (i_mustExist)
        QivRaiseInternalError(QStringLiteral("Klarte ikke finne grafisk symbol med navn: ") + i_name,
                              QStringLiteral("TQivGraphicSymbolProvider.FindSymbol"));
    return nullptr;
}

QivRef<IQIVGraphicSymbol> TQivGraphicSymbolProvider::FindOrCreateSymbol(const QString& i_name)
{
    // Names that differ only in case share one symbol, which keeps the spelling it was first
    // created with.
    if (auto symbol = FindSymbol(i_name, false))
        return symbol;
    QivRef<IQIVGraphicSymbol> symbol = std::make_shared<TQivGraphicSymbol>(i_name);
    fGraphicSymbols.append(symbol);
    fGraphicSymbolsLookup.append({i_name, symbol});
    // The entry was appended without regard to its place in the order, so the next lookup has to
    // sort first.
    fGraphicSymbolsLookupNeedsSorting = true;
    return symbol;
}

QivRef<IQivImageList> TQivGraphicSymbolProvider::FindImageList(const QString& i_formatName, bool i_mustExist)
{
    for (const auto& list : fImageLists)
        if (QString::compare(list->GetFormatName(), i_formatName, Qt::CaseInsensitive) == 0)
            return list;
    if (i_mustExist)
        QivRaiseInternalError(QStringLiteral("Klarte ikke å finne imagelist med navn: ") + i_formatName,
                              QStringLiteral("TQivGraphicSymbolProvider.FindImageList"));
    return nullptr;
}

QivRef<IQIVGraphicFormat> TQivGraphicSymbolProvider::FindGraphicFormat(const QString& i_formatName, bool i_mustExist)
{
    for (const auto& format : fGraphicFormats)
        if (QString::compare(format->GetName(), i_formatName, Qt::CaseInsensitive) == 0)
            return format;
    if (i_mustExist)
        QivRaiseInternalError(QStringLiteral("Klarte ikke finne \"grafikk-format\" med navn: ") + i_formatName,
                              QStringLiteral("TQivGraphicSymbolProvider.FindGraphicFormat"));
    return nullptr;
}

QivRef<IQivImageList> TQivGraphicSymbolProvider::FindOrCreateImageList(const QString& i_formatName)
{
    if (auto list = FindImageList(i_formatName, false))
        return list;
    // An unknown format name raises an internal error here, so no list is made without a known
    // width and height.
    QivRef<IQivImageList> list = std::make_shared<TQivImageList>(FindGraphicFormat(i_formatName, true));
    fImageLists.append(list);
    return list;
}

void TQivGraphicSymbolProvider::LoadImages(const QivRef<IQivDBServices>& i_dbServices, IQIVMetaData* i_metaData)
{
    QIV_ASSERT(i_dbServices != nullptr);
    QIV_ASSERT(i_metaData != nullptr);
    // The queries below need the Oracle interface of the services; any other implementation stops
    // at the assertion.
    auto db = Supports<IQivOracleDOADBServices>(i_dbServices);
    QIV_ASSERT(db != nullptr);
    IQivWait wait = QivWaitManager()->Wait();
    // The destructor closes the debug section when an exception leaves the method too.
    struct TSection {
        TSection() { DebugWindow()->xBegin(QStringLiteral("TQivGraphicSymbolProvider.LoadImages")); }
        ~TSection() { DebugWindow()->xEnd(QStringLiteral("TQivGraphicSymbolProvider.LoadImages")); }
    } section;

    // Formats.
    {
        // The unique_ptr frees the query at the end of the block, before the next one is run.
        std::unique_ptr<TOracleQuery> q(db->ExecuteQuery(QStringLiteral("SELECT * FROM QIV_METADATA.QIV__IMAGE_FORMAT"), false));
        for (; !q->Eof(); q->Next())
            fGraphicFormats.append(std::make_shared<TQIVGraphicFormat>(
                q->FieldAsString("NAME"), int(q->FieldAsInteger("WIDTH")), int(q->FieldAsInteger("HEIGHT"))));
    }

    // Named images.
    {
        std::unique_ptr<TOracleQuery> q(db->ExecuteQuery(
            // The object attribute path T.IMAGE.SOURCE.localData is written the way the database
            // spells attributes of composite columns.
            QStringLiteral("select Name, Format, T.IMAGE.SOURCE.localData lobColumn from QIV_METADATA.QIV__IMAGE T "
                           "order by format"),
            false));
        int lobIndex = q->FieldIndex(QStringLiteral("LOBCOLUMN"));
        QivRef<IQivImageList> list;
        for (; !q->Eof(); q->Next()) {
            const QString name = q->FieldAsString("NAME");
            // The index is tested first, so FieldIsNull is not called with a negative one. A row
            // without a picture is reported and skipped, while a picture that cannot be decoded
            // throws and ends the load.
            if (lobIndex < 0 || q->FieldIsNull(lobIndex)) {
                QivReportMetaDataLoadProblem(
                    QStringLiteral("Intern feil: Ikke noe bilde for bilderaden: ") + name +
                    QStringLiteral(" i tabellen QIV__Image"));
                continue;
            }
            QPixmap bitmap = QivLoadBitmapFromBytes(LobBytes(q.get(), lobIndex));
            const QString format = q->FieldAsString("FORMAT");
            // Rows come ordered by format, so the list is looked up again only when the format
            // changes.
            if (!list || QString::compare(list->GetFormatName(), format, Qt::CaseInsensitive) != 0)
                list = FindOrCreateImageList(format);
            list->AddSymbolImage(FindOrCreateSymbol(name), bitmap);
        }
    }

    // Table icons of the application's tables.
    const QString condition =
        QStringLiteral("tabell_id in (SELECT TABELL_ID FROM MA_SKJEMA__TABELL_FOR_APPL WHERE APPLIKASJON_ID = ") +
        QString::number(i_metaData->GetApplicationID()) + QStringLiteral(")");
    // Each icon column feeds one fixed format, and both format names must be among the rows read
    // from QIV__IMAGE_FORMAT.
    const struct {
        const char* column;
        const char* format;
    } sizes[] = {{"ikon_lite", "16x16"}, {"ikon_stort", "32x32"}};
    for (const auto& size : sizes) {
        const QString column = QString::fromLatin1(size.column);
        std::unique_ptr<TOracleQuery> q(db->ExecuteQuery(QStringLiteral("select Tabell_ID, ") + column +
                                                             QStringLiteral(" lobColumn from QIV_METADATA.skjema__tabell T where ") +
                                                             column + QStringLiteral(" is not null and ") + condition,
                                                         false));
        // Fetched before the rows are read, so the list exists after loading even when no table
        // has an icon of this size.
        QivRef<IQivImageList> list = FindOrCreateImageList(QString::fromLatin1(size.format));
        int lobIndex = q->FieldIndex(QStringLiteral("LOBCOLUMN"));
        for (; !q->Eof(); q->Next()) {
            TQivMetaData_Table* table = i_metaData->FindTableByID(int(q->FieldAsInteger("TABELL_ID")));
            QIV_ASSERT(table != nullptr);
            // The query already leaves out null icons, so a null here means that the query and
            // this loop no longer agree.
            QIV_ASSERT(lobIndex >= 0 && !q->FieldIsNull(lobIndex));
            const QByteArray bytes = LobBytes(q.get(), lobIndex);
            // A LOB can be non-null and still hold no bytes. Such an icon is passed over, because
            // QivLoadBitmapFromBytes would throw on it.
            if (bytes.isEmpty())
                continue;
            // Both sizes of a table's icon hang on the same symbol. When a named image of this
            // format already uses that symbol name, the table icon takes over its mapping.
            list->AddSymbolImage(FindOrCreateSymbol(table->GraphicSymbolName()), QivLoadBitmapFromBytes(bytes));
        }
    }
}
