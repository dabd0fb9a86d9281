/*
 * Carries a picture from the screen to a file or a printer and keeps the list of resampling
 * filters. Dialogs run as request objects through QivInteraction, which hands the user's choice
 * back in the request. Filter names are matched without regard to letter case, and for drawing
 * they come down to smoothing on or off.
 */
#include "media/widgets/QIV_PictureCommands.h"

#include "basis/widgets/F_QIV_HTMLPrint.h"
#include "forms/widgets/D_L1ExpressGridExport.h"

#include <QFileInfo>
#include <QImageWriter>
#include <QPrinter>
#include <algorithm>

QString QivAskPictureFile(const QString& ACaption, const QString& AFilter, const QString& ADefaultSuffix,
                          const QString& AProposed)
{
    TQivSaveFileRequest request;
    request.Caption = ACaption;
    request.Filter = AFilter;
    request.DefaultSuffix = ADefaultSuffix;
    request.FileName = AProposed;
    if (!QivInteraction().ExecuteForm(request) || request.FileName.isEmpty())
        return QString();
    QString file = request.FileName;
    // The name "scan" becomes "scan.tif" with the suffix "tif", while "scan.png" is kept.
    if (QFileInfo(file).suffix().isEmpty())
        file += QLatin1Char('.') + request.DefaultSuffix;
    return file;
}

void QivWritePicture(const QImage& APicture, const QString& AFileName, int AQuality)
{
    QImageWriter writer(AFileName);
    // Lower case, so that "scan.TIF" is written as "tif".
    writer.setFormat(QFileInfo(AFileName).suffix().toLower().toLatin1());
    writer.setQuality(AQuality);
    if (!writer.write(APicture))
        throw Exception(QStringLiteral("Kunne ikke lagre bildet i %1: %2").arg(AFileName, writer.errorString()));
}

void QivPreviewPicturePrint(const std::function<void(QPrinter*)>& APaint)
{
    // The request holds only a pointer to this local printer, which is valid until the function
    // returns.
    QPrinter printer(QPrinter::HighResolution);
    TQivPrintPreviewRequest request;
    request.Printer = &printer;
    request.Caption = QStringLiteral("Forhåndsvisning");
    request.Paint = APaint;
    QivInteraction().ExecuteForm(request);
}

const QStringList& QivResampleFilterNames()
{
    static const QStringList names{QStringLiteral("Ingen filter"), QStringLiteral("Triangle"), QStringLiteral("Hermite"),
                                   QStringLiteral("Bell"),         QStringLiteral("BSpline"),  QStringLiteral("Lanczos3"),
                                   QStringLiteral("Mitchell"),     QStringLiteral("Nearest"),  QStringLiteral("Linear"),
                                   QStringLiteral("FastLinear")};
    return names;
}

const QStringList& QivResampleFilterNamesByName()
{
    static const QStringList names = [] {
        // The first entry, "Ingen filter", is kept out of the sorting and put back in front.
        QStringList sorted = QivResampleFilterNames().mid(1);
        std::sort(sorted.begin(), sorted.end(),
                  [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
        sorted.prepend(QivResampleFilterNames().first());
        return sorted;
    }();
    return names;
}

QString QivResampleFilter(const QString& AName)
{
    // Gives the list's own spelling, so "lanczos3" returns "Lanczos3".
    for (const QString& name : QivResampleFilterNames())
        if (name.compare(AName, Qt::CaseInsensitive) == 0)
            return name;
    return QString();
}

TQivImageView::TSmoothing QivFilterSmoothing(const QString& AFilter)
{
    // A name outside the list, even an empty one, counts as a smoothing filter.
    const bool plain = AFilter.compare(QStringLiteral("Ingen filter"), Qt::CaseInsensitive) == 0 ||
                       AFilter.compare(QStringLiteral("Nearest"), Qt::CaseInsensitive) == 0;
    return plain ? TQivImageView::smNever : TQivImageView::smAlways;
}
