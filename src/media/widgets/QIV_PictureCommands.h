#pragma once
// What both picture windows (the picture viewer and the archive's page frame) do with the picture
// they show: save it to a file chosen in the save dialog, print it through the print preview, and
// draw it through a chosen resampling filter.
//
//   const QString file = QivAskPictureFile(QStringLiteral("Lagre"), QivImageSaveFilter("tif"), "tif", "uten tittel");
//   if (!file.isEmpty()) QivWritePicture(picture, file);
//   QivPreviewPicturePrint([this](QPrinter* APrinter) { PrintTo(APrinter); });
#include "media/widgets/QIV_ImageView.h"

#include <QImage>
#include <QString>
#include <QStringList>
#include <functional>

class QPrinter;

// The file the user chooses in the save dialog, with ADefaultSuffix added when the name has no
// extension; empty when the user cancels.
QString QivAskPictureFile(const QString& ACaption, const QString& AFilter, const QString& ADefaultSuffix,
                          const QString& AProposed);
// Writes the picture in the format that the file name's extension names (AQuality as QImageWriter
// takes it); raises "Kunne ikke lagre bildet i ..." with the writer's reason.
void QivWritePicture(const QImage& APicture, const QString& AFileName, int AQuality = -1);
// The print preview of a picture; APaint draws the picture on the printer it is given.
void QivPreviewPicturePrint(const std::function<void(QPrinter*)>& APaint);

// The resampling filters a picture is drawn through, in the order of the page frame's list.
const QStringList& QivResampleFilterNames();
// The same filters as the magnifier lists them: "Ingen filter" first, then by name.
const QStringList& QivResampleFilterNamesByName();
// The filter of the list that the name gives, letter case aside; empty for none.
QString QivResampleFilter(const QString& AName);
// How the view draws through the filter: smoothed, except through "Ingen filter" and "Nearest".
TQivImageView::TSmoothing QivFilterSmoothing(const QString& AFilter);
