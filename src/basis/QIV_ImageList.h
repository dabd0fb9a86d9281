#pragma once
// A list of equally sized images, each with its mask, as the program's lists, trees and symbol
// tables draw them. Index -1 means "no image" everywhere an index into a list is kept.
#include <QBitmap>
#include <QIcon>
#include <QList>
#include <QMap>
#include <QPixmap>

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
