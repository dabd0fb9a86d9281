// HTML print and preview: arguments, restored printer settings, page ranges, image failures.
#include "basis/F_QIV_HTMLPrint.h"

#include <QBuffer>
#include <QFile>
#include <QHostAddress>
#include <QImage>
#include <QPrinter>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTextBrowser>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

int pdfPageCount(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    QString pdf = QString::fromLatin1(f.readAll());
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?!s)"));
    return int(pdf.count(page));
}

// The size of the first page of a PDF file, in points (empty when none is given).
QSizeF pdfFirstPageSize(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    static const QRegularExpression box(QStringLiteral("/MediaBox\\s*\\[\\s*([-\\d.]+)\\s+([-\\d.]+)\\s+([-\\d.]+)\\s+([-\\d.]+)"));
    const QRegularExpressionMatch m = box.match(QString::fromLatin1(f.readAll()));
    if (!m.hasMatch())
        return {};
    return QSizeF(m.captured(3).toDouble() - m.captured(1).toDouble(), m.captured(4).toDouble() - m.captured(2).toDouble());
}

// A small picture server on this machine, run by the test's own event loop: every GET gets the
// same red PNG; the requests are counted.
class TPictureServer : public QObject {
public:
    TPictureServer()
    {
        QImage picture(8, 8, QImage::Format_RGB32);
        picture.fill(Qt::red);
        QBuffer buffer(&fPng);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
        fServer.listen(QHostAddress::LocalHost, 0);
        connect(&fServer, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = fServer.nextPendingConnection()) {
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    const QByteArray request = socket->property("request").toByteArray() + socket->readAll();
                    socket->setProperty("request", request);
                    if (!request.contains("\r\n\r\n"))
                        return;
                    ++Requests;
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nConnection: close\r\nContent-Length: " +
                                  QByteArray::number(fPng.size()) + "\r\n\r\n" + fPng);
                    socket->disconnectFromHost();
                });
            }
        });
    }
    QString Url(const QString& path) const
    {
        return QStringLiteral("http://127.0.0.1:%1/%2").arg(fServer.serverPort()).arg(path);
    }
    int Requests = 0;

private:
    QTcpServer fServer;
    QByteArray fPng;
};

QString longDocument()
{
    QString html = QStringLiteral("<html><body><h1>Fotokort</h1>");
    for (int i = 0; i < 400; ++i)
        html += QStringLiteral("<p>Rad %1: Tromsø, Lofoten, Røros og Kautokeino.</p>").arg(i);
    return html + QStringLiteral("</body></html>");
}

TEST(HTMLPrint, FreshArguments)
{
    QivRef<IQivHTMLPrintArgs> args;
    QivHTMLPrint_CreateArgs(args);
    ASSERT_TRUE(args);
    EXPECT_EQ(args->GetFromPage(), 1);
    EXPECT_EQ(args->GetToPage(), 9999);
    EXPECT_EQ(args->GetHTML(), QString());
    EXPECT_EQ(args->GetPrintMarginTop(), 0.0);
    EXPECT_EQ(args->GetOrientation(), QPrinter().pageLayout().orientation());
}

TEST(HTMLPrint, PreviewRestoresOrientationAndMargin)
{
    TfrmHTMLPrint* form = TfrmHTMLPrint::KanskjeLagForm();
    form->Printer()->setPageOrientation(QPageLayout::Portrait);
    QivRef<IQivHTMLPrintArgs> args;
    QivHTMLPrint_CreateArgs(args);
    args->SetHTML(QStringLiteral("<p>Rapport</p>"));
    args->SetOrientation(QPageLayout::Landscape);
    args->SetPrintMarginTop(0.5);
    QPageLayout::Orientation during = QPageLayout::Portrait;
    double marginDuring = 0;
    form->OnPreviewShown = [&](QWidget* preview) {
        during = form->Printer()->pageLayout().orientation();
        marginDuring = form->PrintMarginTop();
        preview->close();
    };
    QivHTMLPrint_PrintPreview(args);
    form->OnPreviewShown = nullptr;
    EXPECT_EQ(during, QPageLayout::Landscape);
    EXPECT_DOUBLE_EQ(marginDuring, 0.5);
    EXPECT_EQ(form->Printer()->pageLayout().orientation(), QPageLayout::Portrait);
    EXPECT_DOUBLE_EQ(form->PrintMarginTop(), 1.0);
}

TEST(HTMLPrint, PageRangeAndPdfWithoutPrinter)
{
    QivRef<IQivHTMLPrintArgs> args;
    QivHTMLPrint_CreateArgs(args);
    args->SetHTML(longDocument());
    QivHTMLPrint_Print(args);
    QString all = TfrmHTMLPrint::Existing()->LastOutputFile();
    ASSERT_FALSE(all.isEmpty());
    int pages = pdfPageCount(all);
    EXPECT_GT(pages, 2);

    args->SetToPage(2);
    args->SetOrientation(QPageLayout::Landscape);
    args->SetPrintMarginTop(1.0);
    QivHTMLPrint_Print(args);
    QString two = TfrmHTMLPrint::Existing()->LastOutputFile();
    EXPECT_NE(two, all);
    EXPECT_EQ(pdfPageCount(two), 2);
    // The pages are printed in the orientation asked for, and the printer is set back after.
    const QSizeF portrait = pdfFirstPageSize(all), landscape = pdfFirstPageSize(two);
    EXPECT_LT(portrait.width(), portrait.height()) << "portrait first";
    EXPECT_GT(landscape.width(), landscape.height()) << "then landscape";
    EXPECT_EQ(TfrmHTMLPrint::Existing()->Printer()->pageLayout().orientation(), QPageLayout::Portrait);
    QFile::remove(all);
    QFile::remove(two);
}

// Pictures come over HTTP while the document is laid out, once per address; the preview and the
// print draw them without asking the server again, and they reach the printed file.
TEST(HTMLPrint, PicturesAreFetchedOverHttpOncePerDocument)
{
    TPictureServer server;
    TfrmHTMLPrint* form = TfrmHTMLPrint::KanskjeLagForm();
    QivRef<IQivHTMLPrintArgs> args;
    QivHTMLPrint_CreateArgs(args);
    const QString url = server.Url(QStringLiteral("bilder/rod.png"));
    args->SetHTML(QStringLiteral("<p>Bilde:</p><img src=\"%1\"><p>Det samme bildet:</p><img src=\"%1\">").arg(url));
    const int before = form->ImageRequests();
    QivHTMLPrint_Print(args);
    EXPECT_EQ(server.Requests, 1);
    EXPECT_EQ(form->ImageRequests(), before + 1);
    QFile pdf(form->LastOutputFile());
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.readAll().contains("/Subtype /Image")) << "the picture is printed";
    pdf.close();
    QFile::remove(pdf.fileName());

    // The preview loads the document anew (one fetch) and paints its pages from it.
    int previews = 0;
    form->OnPreviewShown = [&](QWidget* preview) {
        ++previews;
        preview->close();
    };
    QivHTMLPrint_PrintPreview(args);
    form->OnPreviewShown = nullptr;
    EXPECT_EQ(previews, 1);
    EXPECT_EQ(server.Requests, 2);
}

TEST(HTMLPrint, ImagesAreFetchedAndFailuresReported)
{
    TfrmHTMLPrint* form = TfrmHTMLPrint::KanskjeLagForm();
    QivRef<IQivHTMLPrintArgs> args;
    QivHTMLPrint_CreateArgs(args);
    args->SetHTML(QStringLiteral("<p>Ingen bilder her</p>"));
    int before = form->ImageRequests();
    QivHTMLPrint_Print(args);
    EXPECT_EQ(form->ImageRequests(), before) << "no request for a document without images";
    QFile::remove(form->LastOutputFile());

    args->SetHTML(QStringLiteral("<p>Bilde:</p><img src=\"http://127.0.0.1:1/bilde.png\">"));
    try {
        QivHTMLPrint_Print(args);
        FAIL() << "an unreachable image must be reported";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Problemer med å hente ressursen: http://127.0.0.1:1/bilde.png")))
            << e.what();
    }
    EXPECT_EQ(form->ImageRequests(), before + 1);
    EXPECT_DOUBLE_EQ(form->PrintMarginTop(), 1.0);

    // A failed preview in landscape sets the printer back as well.
    form->Printer()->setPageOrientation(QPageLayout::Portrait);
    args->SetOrientation(QPageLayout::Landscape);
    args->SetPrintMarginTop(2.5);
    bool shown = false;
    form->OnPreviewShown = [&](QWidget* preview) {
        shown = true;
        preview->close();
    };
    EXPECT_THROW(QivHTMLPrint_PrintPreview(args), Exception);
    form->OnPreviewShown = nullptr;
    EXPECT_FALSE(shown) << "the preview is abandoned";
    EXPECT_EQ(form->Printer()->pageLayout().orientation(), QPageLayout::Portrait);
    EXPECT_DOUBLE_EQ(form->PrintMarginTop(), 1.0);
}

} // namespace
