#include "basis/QIV_ImageList.h"

#include "platform/common/QivException.h"

int TImageList::Add(const QPixmap& i_image, const QBitmap& i_mask)
{
    Insert(fImages.size(), i_image, i_mask);
    return fImages.size() - 1;
}

void TImageList::Insert(int i_index, const QPixmap& i_image, const QBitmap& i_mask)
{
    QIV_ASSERT(i_index >= 0 && i_index <= fImages.size());
    // Pictures of another size are scaled into the list's size, as a list holds one size only.
    QPixmap image = i_image.size() == QSize(fWidth, fHeight)
                        ? i_image.copy()
                        : i_image.scaled(fWidth, fHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QBitmap mask = i_mask.isNull() ? QBitmap()
                                   : QBitmap::fromPixmap(i_mask.size() == QSize(fWidth, fHeight)
                                                             ? i_mask.copy()
                                                             : i_mask.scaled(fWidth, fHeight));
    fImages.insert(i_index, image);
    fMasks.insert(i_index, mask);
}

QPixmap TImageList::Pixmap(int i_index) const
{
    QPixmap p = fImages.at(i_index).copy();
    // A picture with its own transparency shows as it is; a plain bitmap through its mask.
    if (!p.hasAlphaChannel() && !fMasks.at(i_index).isNull())
        p.setMask(fMasks.at(i_index));
    return p;
}

void TImageList::Clear()
{
    fImages.clear();
    fMasks.clear();
    fOverlays.clear();
}

void TImageList::Overlay(int i_imageIndex, int i_overlay)
{
    QIV_ASSERT(i_overlay >= 0 && i_overlay < 15);
    QIV_ASSERT(i_imageIndex >= 0 && i_imageIndex < fImages.size());
    fOverlays.insert(i_overlay, i_imageIndex);
}
