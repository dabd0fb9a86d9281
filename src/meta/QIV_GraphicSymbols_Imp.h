#pragma once
// The graphic symbol provider, its image lists, symbols and formats.
#include "meta/QIV_GraphicSymbols.h"

#include <QStringList>
#include <QVector>

class TQIVGraphicFormat : public TInterfacedObject, public IQIVGraphicFormat {
public:
    TQIVGraphicFormat(const QString& i_name, int i_width, int i_height)
        : fName(i_name), fHeight(i_height), fWidth(i_width) {}
    QString GetName() override { return fName; }
    int GetHeight() override { return fHeight; }
    int GetWidth() override { return fWidth; }

private:
    QString fName;
    int fHeight;
    int fWidth;
};

class TQivGraphicSymbol : public TInterfacedObject, public IQIVGraphicSymbol {
public:
    // Takes the next internal id of the process (1, 2, 3 ...).
    explicit TQivGraphicSymbol(const QString& i_name);
    QString GetName() override { return fName; }
    int GetInternalID() override { return fInternalID; }

private:
    QString fName;
    int fInternalID;
};

class TQivIntToIntMapping : public TInterfacedObject, public IQivIntToIntMapping {
public:
    void SetValue(int i_index, int i_value) override;
    int GetValue(int i_index) override;
    int Length() const { return fLookupArray.size(); }

private:
    QVector<int> fLookupArray; // index: symbol internal id; value: image index, -1 for none
};

class TQivImageList : public TInterfacedObject, public IQivImageList {
public:
    explicit TQivImageList(const QivRef<IQIVGraphicFormat>& i_format);
    ~TQivImageList() override;
    QString GetFormatName() override;
    TImageList* GetImageList() override { return fImageList; }
    int FindImageIndex(const QivRef<IQIVGraphicSymbol>& i_symbol, bool i_mustExist) override;
    void AddSymbolImage(const QivRef<IQIVGraphicSymbol>& i_symbol, const QPixmap& i_bitmap) override;

private:
    TImageList* fImageList;
    int fSymbolCount = 0; // not used
    QivRef<IQivIntToIntMapping> fSymbolID2ImageIndexMapping;
    QivRef<IQIVGraphicFormat> fFormat;
};

class TQivGraphicSymbolProvider : public TInterfacedObject, public IQivGraphicSymbolProviderBuilder {
public:
    QivRef<IQIVGraphicSymbol> FindSymbol(const QString& i_name, bool i_mustExist) override;
    QivRef<IQIVGraphicSymbol> FindOrCreateSymbol(const QString& i_name) override;
    QivRef<IQivImageList> FindImageList(const QString& i_formatName, bool i_mustExist) override;
    QivRef<IQIVGraphicFormat> FindGraphicFormat(const QString& i_formatName, bool i_mustExist) override;
    QivRef<IQivImageList> FindOrCreateImageList(const QString& i_formatName) override;
    void LoadImages(const QivRef<IQivDBServices>& i_dbServices, IQIVMetaData* i_metaData) override;

    int SymbolCount() const { return fGraphicSymbols.size(); }
    int FormatCount() const { return fGraphicFormats.size(); }
    // Appends a format (what loading does per row of the formats table).
    void AddGraphicFormat(const QivRef<IQIVGraphicFormat>& i_format) { fGraphicFormats.append(i_format); }

private:
    void SortLookup();

    QList<QivRef<IQivImageList>> fImageLists;
    QList<QivRef<IQIVGraphicFormat>> fGraphicFormats;
    QList<QivRef<IQIVGraphicSymbol>> fGraphicSymbols;
    QList<QPair<QString, QivRef<IQIVGraphicSymbol>>> fGraphicSymbolsLookup; // sorted case-insensitively when needed
    bool fGraphicSymbolsLookupNeedsSorting = false;
};

// The picture in the bytes (Windows bitmap, or any format Qt reads); raises when it cannot be read.
QPixmap QivLoadBitmapFromBytes(const QByteArray& i_bytes);
// The mask of a picture: its alpha channel when it has one, else every pixel of the colour of its
// lower-left pixel counts as transparent.
QBitmap QivMakeImageMask(const QPixmap& i_bitmap);
