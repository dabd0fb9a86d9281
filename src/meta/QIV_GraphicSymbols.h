#pragma once
// Graphic symbols: named pictures from the metadata schema (node-type icons, table icons and
// other images), kept in one image list per graphic format ("16x16", "32x32" ...).
#include "basis/QIV_ImageList.h"
#include "platform/common/QivInterface.h"

#include <QBitmap>
#include <QIcon>
#include <QList>
#include <QMap>
#include <QPixmap>
#include <QString>

class IQivDBServices;
class IQIVMetaData;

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
