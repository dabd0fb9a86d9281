#pragma once
// Graphic symbols: named pictures from the metadata schema (node-type icons, table icons and
// other images), kept in one image list per graphic format ("16x16", "32x32" ...).
#include "platform/common/QivInterface.h"

#include <QBitmap>
#include <QIcon>
#include <QList>
#include <QMap>
#include <QPixmap>
#include <QString>

class IQivDBServices;
class IQIVMetaData;

// A list of equally sized images, each with its mask (set bits are the visible pixels).
class TImageList {
public:
    TImageList(int i_width, int i_height) : fWidth(i_width), fHeight(i_height) {}
    int Width() const { return fWidth; }
    int Height() const { return fHeight; }
    int Count() const { return fImages.size(); }
    // Appends (or inserts at i_index) a copy of the picture and its mask; answers the index.
    int Add(const QPixmap& i_image, const QBitmap& i_mask);
    void Insert(int i_index, const QPixmap& i_image, const QBitmap& i_mask);
    // The stored picture (with its own transparency, if it has one), and the mask.
    QPixmap GetBitmap(int i_index) const { return fImages.at(i_index); }
    QBitmap GetMask(int i_index) const { return fMasks.at(i_index); }
    // What a view draws: the picture with its transparency, or a plain bitmap through its mask.
    QPixmap Pixmap(int i_index) const;
    QIcon Icon(int i_index) const { return QIcon(Pixmap(i_index)); }
    void Clear();
    // Overlay pictures (state marks drawn over an item's picture): overlay number i_overlay
    // (0-14) shows image i_imageIndex of the list. OverlayImage answers -1 for an unset number.
    void Overlay(int i_imageIndex, int i_overlay);
    int OverlayImage(int i_overlay) const { return fOverlays.value(i_overlay, -1); }

private:
    int fWidth;
    int fHeight;
    QList<QPixmap> fImages;
    QList<QBitmap> fMasks;
    QMap<int, int> fOverlays;
};

class IQIVGraphicFormat : public virtual IInterface {
public:
    QIV_INTERFACE("{5C0B7A3E-1D2F-4E8B-9A6C-3F1E2D4B5A01}")
    virtual QString GetName() = 0;
    virtual int GetHeight() = 0;
    virtual int GetWidth() = 0;
};

class IQIVGraphicSymbol : public virtual IInterface {
public:
    QIV_INTERFACE("{5C0B7A3E-1D2F-4E8B-9A6C-3F1E2D4B5A02}")
    virtual QString GetName() = 0;
    virtual int GetInternalID() = 0;
};

class IQivIntToIntMapping : public virtual IInterface {
public:
    QIV_INTERFACE("{5C0B7A3E-1D2F-4E8B-9A6C-3F1E2D4B5A03}")
    virtual void SetValue(int i_index, int i_value) = 0;
    virtual int GetValue(int i_index) = 0;
};

class IQivImageList : public virtual IInterface {
public:
    QIV_INTERFACE("{5C0B7A3E-1D2F-4E8B-9A6C-3F1E2D4B5A04}")
    virtual QString GetFormatName() = 0;
    virtual TImageList* GetImageList() = 0;
    // The index of the symbol's image in this list; -1 when it has none (an internal error with
    // i_mustExist).
    virtual int FindImageIndex(const QivRef<IQIVGraphicSymbol>& i_symbol, bool i_mustExist) = 0;
    virtual void AddSymbolImage(const QivRef<IQIVGraphicSymbol>& i_symbol, const QPixmap& i_bitmap) = 0;
};

class IQivGraphicSymbolProvider : public virtual IInterface {
public:
    QIV_INTERFACE("{5C0B7A3E-1D2F-4E8B-9A6C-3F1E2D4B5A05}")
    virtual QivRef<IQIVGraphicSymbol> FindSymbol(const QString& i_name, bool i_mustExist) = 0;
    virtual QivRef<IQIVGraphicSymbol> FindOrCreateSymbol(const QString& i_name) = 0;
    virtual QivRef<IQivImageList> FindImageList(const QString& i_formatName, bool i_mustExist) = 0;
    virtual QivRef<IQIVGraphicFormat> FindGraphicFormat(const QString& i_formatName, bool i_mustExist) = 0;
};

class IQivGraphicSymbolProviderBuilder : public virtual IQivGraphicSymbolProvider {
public:
    QIV_INTERFACE("{5C0B7A3E-1D2F-4E8B-9A6C-3F1E2D4B5A06}")
    virtual QivRef<IQivImageList> FindOrCreateImageList(const QString& i_formatName) = 0;
    virtual void LoadImages(const QivRef<IQivDBServices>& i_dbServices, IQIVMetaData* i_metaData) = 0;
};

// The provider of the program: the one the most recent metadata model created.
extern QivRef<IQivGraphicSymbolProvider> QivGraphicSymbolProvider;

// Makes the metadata model create a provider and load the images at its graphic-symbol step.
// Runs once; later calls do nothing.
void QivRegisterGraphicSymbolsWithMetaData();
