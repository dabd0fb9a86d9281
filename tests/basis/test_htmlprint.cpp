// HTML print and preview: arguments, restored printer settings, page ranges, image failures.
#include "basis/widgets/F_QIV_HTMLPrint.h"
#include "basis/QIV_PictureSource.h"
#include "basis/widgets/QIV_TaskWindow.h"
#include "support/FakeInteraction.h"
#include "support/FileSystemHelpers.h"
#include "support/PictureServer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QScopeGuard>
#include <QToolBar>
#include <QToolButton>
#include <QPrinterInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QWidget>
#include <QTest>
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

// The picture server of these tests: every path gets the same red PNG.
class TRedPictureServer : public KolvaneTest::TPictureServer {
public:
    TRedPictureServer() { SetDefault(KolvaneTest::PngOf(Qt::red, 8, 8)); }
};

// The user's documents in a folder of the test's own, for as long as the object lives: the tests
// run side by side, and a name the preview offers is taken only when it prints.
class TPrivateDocuments {
public:
    TPrivateDocuments() : fHome(qgetenv("HOME"))
    {
        qputenv("HOME", QFile::encodeName(fDir.path()));
        QDir().mkpath(Path());
    }
    ~TPrivateDocuments() { qputenv("HOME", fHome); }
    QString Path() const { return fDir.filePath(QStringLiteral("Documents")); }
    QStringList Files() const { return QDir(Path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot); }

private:
    QTemporaryDir fDir;
    QByteArray fHome;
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
    TScopedFakeInteraction user;
    user->AnswerForm<TQivPrintPreviewRequest>([&](TQivPrintPreviewRequest& r) {
        EXPECT_EQ(r.Printer, form->Printer());
        EXPECT_EQ(r.Caption, QStringLiteral("Forhåndsvisning"));
        during = r.Printer->pageLayout().orientation();
        marginDuring = form->PrintMarginTop();
        return false;
    });
    QivHTMLPrint_PrintPreview(args);
    EXPECT_EQ(user->Unanswered(), 0);
    EXPECT_EQ(during, QPageLayout::Landscape);
    EXPECT_DOUBLE_EQ(marginDuring, 0.5);
    EXPECT_EQ(form->Printer()->pageLayout().orientation(), QPageLayout::Portrait);
    EXPECT_DOUBLE_EQ(form->PrintMarginTop(), 1.0);
}

TEST(HTMLPrint, PageRangeAndPdfWithoutPrinter)
{
    TPrivateDocuments documents;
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

// Without a printer, what the preview prints goes where printing without a printer puts it: a new
// PDF file in the user's documents, offered by the print dialog and never an existing file.
TEST(HTMLPrint, ThePreviewPrintsToANewPdfInTheDocumentsWithoutAPrinter)
{
    if (!QPrinterInfo::defaultPrinter().isNull())
        GTEST_SKIP() << "this machine has a printer";
    TPrivateDocuments privateDocuments;
    TfrmHTMLPrint* form = TfrmHTMLPrint::KanskjeLagForm();
    QivRef<IQivHTMLPrintArgs> args;
    QivHTMLPrint_CreateArgs(args);
    args->SetHTML(longDocument());
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    ASSERT_EQ(documents, privateDocuments.Path());
    QString offered;
    TScopedFakeInteraction user;
    user->AnswerForm<TQivPrintPreviewRequest>([&](TQivPrintPreviewRequest& r) {
        EXPECT_EQ(r.Printer->outputFormat(), QPrinter::PdfFormat);
        offered = r.Printer->outputFileName();
        EXPECT_FALSE(QFileInfo::exists(offered)) << offered.toStdString();
        // what the print dialog's "Skriv ut" does with the name it offers
        r.Paint(r.Printer);
        return true;
    });
    QivHTMLPrint_PrintPreview(args);
    EXPECT_EQ(user->Unanswered(), 0);
    EXPECT_EQ(QFileInfo(offered).absolutePath(), QFileInfo(documents).absoluteFilePath());
    EXPECT_TRUE(QFileInfo(offered).fileName().startsWith(QStringLiteral("Kolvane-utskrift-")));
    EXPECT_GT(pdfPageCount(offered), 2);
    EXPECT_TRUE(form->Printer()->outputFileName().isEmpty()) << "the printer is set back after the preview";
    QFile::remove(offered);
}

// Pictures come over HTTP while the document is laid out, once per address; the preview and the
// print draw them without asking the server again, and they reach the printed file.
TEST(HTMLPrint, PicturesAreFetchedOverHttpOncePerDocument)
{
    TPrivateDocuments documents;
    TRedPictureServer server;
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

    // The preview loads the document anew and paints its pages from the pictures kept.
    int previews = 0;
    QTemporaryDir dir;
    const QString painted = dir.filePath(QStringLiteral("forhandsvisning.pdf"));
    TScopedFakeInteraction user;
    user->AnswerForm<TQivPrintPreviewRequest>([&](TQivPrintPreviewRequest& r) {
        ++previews;
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(painted);
        r.Paint(&printer);
        return false;
    });
    QivHTMLPrint_PrintPreview(args);
    EXPECT_EQ(previews, 1);
    EXPECT_EQ(server.Requests, 1);
    QFile preview(painted);
    ASSERT_TRUE(preview.open(QIODevice::ReadOnly));
    EXPECT_TRUE(preview.readAll().contains("/Subtype /Image")) << "the preview shows the picture";
    form->Pictures()->ClearCache();
}

namespace {

// The window in which the print fetches its pictures, while it is there.
TQivTaskWindow* PictureWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<TQivTaskWindow*>(w); window && window->Running())
            return window;
    return nullptr;
}

} // namespace

// While a picture comes, the print shows its progress in the window for long work, where the user
// can stop it.
TEST(HTMLPrint, APictureThatTakesLongShowsProgressAndCanBeStopped)
{
    TPrivateDocuments documents;
    TScopedFakeInteraction user;
    TRedPictureServer server;
    server.Hold(QStringLiteral("sakte.png"));
    TfrmHTMLPrint* form = TfrmHTMLPrint::KanskjeLagForm();
    form->Pictures()->ClearCache();
    QivRef<IQivHTMLPrintArgs> args;
    QivHTMLPrint_CreateArgs(args);
    args->SetHTML(QStringLiteral("<p>Bilde:</p><img src=\"%1\">").arg(server.Url(QStringLiteral("sakte.png"))));
    // What the test does while the print waits: note the window, then let the picture come.
    QString shownWhileWaiting;
    QTimer step;
    QObject::connect(&step, &QTimer::timeout, [&] {
        TQivTaskWindow* window = PictureWindow();
        if (server.Waiting() != 1 || !window)
            return;
        shownWhileWaiting = window->windowTitle();
        server.Release(QStringLiteral("sakte.png"));
    });
    step.start(10);
    QivHTMLPrint_Print(args);
    EXPECT_TRUE(shownWhileWaiting.endsWith(QStringLiteral(" - Utskrift"))) << shownWhileWaiting.toStdString();
    EXPECT_EQ(PictureWindow(), nullptr) << "the window goes with the fetch";
    QFile pdf(form->LastOutputFile());
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.readAll().contains("/Subtype /Image"));
    pdf.close();
    QFile::remove(pdf.fileName());

    // Stopped while the picture does not come: nothing printed, nothing said, the printer as it was.
    form->Pictures()->ClearCache();
    server.Hold(QStringLiteral("sakte.png"));
    form->Printer()->setPageOrientation(QPageLayout::Portrait);
    args->SetOrientation(QPageLayout::Landscape);
    QObject::disconnect(&step, nullptr, nullptr, nullptr);
    QObject::connect(&step, &QTimer::timeout, [&] {
        TQivTaskWindow* window = PictureWindow();
        if (server.Waiting() != 1 || !window)
            return;
        step.stop();
        user->AnswerButton(QStringLiteral("&Stopp"));
        window->StopButtonClick();
    });
    step.start(10);
    QElapsedTimer clock;
    clock.start();
    EXPECT_THROW(QivHTMLPrint_Print(args), EAbort);
    EXPECT_LT(clock.elapsed(), 20000);
    EXPECT_TRUE(form->LastOutputFile().isEmpty());
    EXPECT_EQ(form->Printer()->pageLayout().orientation(), QPageLayout::Portrait);
    EXPECT_EQ(user->Messages().size(), 1) << "only the question whether to stop";
    EXPECT_EQ(PictureWindow(), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.Waiting() == 0; })) << "the fetch has ended";
}

TEST(HTMLPrint, ImagesAreFetchedAndFailuresReported)
{
    TPrivateDocuments documents;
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
    TScopedFakeInteraction user;
    EXPECT_THROW(QivHTMLPrint_PrintPreview(args), Exception);
    EXPECT_TRUE(user->Forms().isEmpty()) << "the preview is abandoned";
    EXPECT_EQ(form->Printer()->pageLayout().orientation(), QPageLayout::Portrait);
    EXPECT_DOUBLE_EQ(form->PrintMarginTop(), 1.0);
}

// A range that begins after the last page starts no job: the user is told so and no file is
// written. The last page itself still prints alone, in either orientation.
TEST(HTMLPrint, RangeAfterTheLastPagePrintsNothing)
{
    TPrivateDocuments documents;
    ASSERT_EQ(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation), documents.Path());
    TfrmHTMLPrint* form = TfrmHTMLPrint::KanskjeLagForm();
    for (QPageLayout::Orientation orientation : {QPageLayout::Portrait, QPageLayout::Landscape}) {
        QivRef<IQivHTMLPrintArgs> args;
        QivHTMLPrint_CreateArgs(args);
        args->SetHTML(longDocument());
        args->SetOrientation(orientation);
        args->SetPrintMarginTop(1.0);
        QivHTMLPrint_Print(args);
        const int pages = pdfPageCount(form->LastOutputFile());
        ASSERT_GT(pages, 2) << orientation;
        QFile::remove(form->LastOutputFile());

        args->SetFromPage(pages + 1);
        try {
            QivHTMLPrint_Print(args);
            ADD_FAILURE() << "a range after the last page must be reported";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Ingenting å skrive ut: dokumentet har bare %1 sider, og utskriften "
                                                  "skulle begynne på side %2.")
                                       .arg(pages)
                                       .arg(pages + 1));
        }
        EXPECT_EQ(form->LastOutputFile(), QString());
        EXPECT_EQ(documents.Files(), QStringList()) << "no file is written";
        EXPECT_EQ(form->Printer()->pageLayout().orientation(), QPageLayout::Portrait);
        EXPECT_DOUBLE_EQ(form->PrintMarginTop(), 1.0);

        args->SetFromPage(pages);
        QivHTMLPrint_Print(args);
        EXPECT_EQ(pdfPageCount(form->LastOutputFile()), 1) << orientation;
        QFile::remove(form->LastOutputFile());
    }

    QivRef<IQivHTMLPrintArgs> args;
    QivHTMLPrint_CreateArgs(args);
    args->SetHTML(QStringLiteral("<p>Kort</p>"));
    args->SetFromPage(2);
    try {
        QivHTMLPrint_Print(args);
        ADD_FAILURE() << "a one-page document has no page 2";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(),
                  QStringLiteral("Ingenting å skrive ut: dokumentet har bare 1 side, og utskriften skulle begynne på side 2."));
    }
    EXPECT_EQ(documents.Files(), QStringList());
}

// Output that cannot be opened is no print: the user is told, nothing counts as printed and
// the printer is set back.
TEST(HTMLPrint, OutputThatCannotBeOpenedIsReported)
{
    TPrivateDocuments documents;
    TfrmHTMLPrint* form = TfrmHTMLPrint::KanskjeLagForm();
    form->Printer()->setPageOrientation(QPageLayout::Portrait);
    QivRef<IQivHTMLPrintArgs> args;
    QivHTMLPrint_CreateArgs(args);
    args->SetHTML(longDocument());
    args->SetOrientation(QPageLayout::Landscape);

    // The file to print into is a folder.
    const QString output = QDir(documents.Path()).filePath(QStringLiteral("utskrift.pdf"));
    ASSERT_TRUE(QDir().mkpath(output));
    try {
        form->Print(args, output);
        ADD_FAILURE() << "an output file that cannot be opened must be reported";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Kan ikke skrive utskriftsfilen %1.\r\n\r\nIngenting ble skrevet ut.")
                                   .arg(QDir::toNativeSeparators(output)));
    }
    EXPECT_EQ(form->LastOutputFile(), QString());
    EXPECT_EQ(form->Printer()->pageLayout().orientation(), QPageLayout::Portrait);
    EXPECT_TRUE(QFileInfo(output).isDir()) << "the folder is left alone";
    QDir().rmdir(output);

    // A file of the caller's that prints is kept, and counts as printed.
    const QString chosen = QDir(documents.Path()).filePath(QStringLiteral("valgt.pdf"));
    form->Print(args, chosen);
    EXPECT_EQ(form->LastOutputFile(), chosen);
    EXPECT_GT(pdfPageCount(chosen), 2);
    QFile::remove(chosen);

    // A documents folder that takes no new files.
    {
        TLockedFolder locked(documents.Path());
        if (!locked.Locked())
            GTEST_SKIP() << "cannot protect a folder here";
        try {
            QivHTMLPrint_Print(args);
            ADD_FAILURE() << "a folder that takes no files must be reported";
        } catch (const Exception& e) {
            EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Kan ikke lage utskriftsfilen ") +
                                               QDir::toNativeSeparators(documents.Path())))
                << e.what();
            EXPECT_TRUE(e.Message().endsWith(QStringLiteral("Ingenting ble skrevet ut."))) << e.what();
        }
        EXPECT_EQ(form->LastOutputFile(), QString());
        EXPECT_EQ(form->Printer()->pageLayout().orientation(), QPageLayout::Portrait);
    }
    EXPECT_EQ(documents.Files(), QStringList());

    // And with the folder open again the same arguments print.
    QivHTMLPrint_Print(args);
    EXPECT_GT(pdfPageCount(form->LastOutputFile()), 2);
    QFile::remove(form->LastOutputFile());
}

// The print preview's zoom box writes and reads its factor as the program writes numbers, with a
// decimal comma, whatever the user types it with; zooming with Qt's buttons shows in it too.
TEST(PrintPreviewZoom, TheFactorIsWrittenAndReadWithADecimalComma)
{
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::NorwegianBokmal, QLocale::Norway));
    auto restore = qScopeGuard([&] { QLocale::setDefault(before); });
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    QPrintPreviewDialog dialog(&printer);
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [](QPrinter* APrinter) {
        QPainter painter(APrinter);
        painter.drawText(100, 100, QStringLiteral("Side"));
    });
    QivNorwegianPreviewZoom(&dialog);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    auto* box = dialog.findChild<QComboBox*>(QStringLiteral("zoomFaktor"));
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->isVisible());
    for (QComboBox* other : dialog.findChildren<QComboBox*>())
        EXPECT_TRUE(other == box || !other->isVisible()) << "Qt's own box is out of sight";
    auto* preview = dialog.findChild<QPrintPreviewWidget*>();
    ASSERT_TRUE(preview);
    static const QRegularExpression norwegian(QStringLiteral("^\\d+(,\\d)? %$"));
    EXPECT_TRUE(norwegian.match(box->currentText()).hasMatch()) << box->currentText().toStdString();

    struct Case {
        const char* typed;
        double factor;
        const char* shown;
    };
    for (const Case& c : {Case{"50", 0.5, "50 %"}, Case{"37,5", 0.375, "37,5 %"}, Case{"37.5 %", 0.375, "37,5 %"},
                          Case{"tolv", 0.375, "37,5 %"}}) {
        box->lineEdit()->selectAll();
        QTest::keyClicks(box->lineEdit(), QString::fromUtf8(c.typed));
        QTest::keyClick(box->lineEdit(), Qt::Key_Return);
        EXPECT_NEAR(preview->zoomFactor(), c.factor, 1e-6) << c.typed;
        EXPECT_EQ(box->currentText(), QString::fromUtf8(c.shown)) << c.typed;
    }
    box->setCurrentIndex(box->findText(QStringLiteral("200 %")));
    Q_EMIT box->activated(box->currentIndex());
    EXPECT_NEAR(preview->zoomFactor(), 2.0, 1e-6);
    EXPECT_EQ(preview->zoomMode(), QPrintPreviewWidget::CustomZoom);

    // Qt's own buttons: fitting the page and zooming out show in the box.
    auto* fit = dialog.findChild<QAction*>(QStringLiteral("fitPageAction"));
    ASSERT_TRUE(fit);
    fit->trigger();
    EXPECT_EQ(preview->zoomMode(), QPrintPreviewWidget::FitInView);
    const auto shownPercent = [box] { return QLocale().toDouble(QString(box->currentText()).remove(QStringLiteral(" %"))); };
    EXPECT_TRUE(norwegian.match(box->currentText()).hasMatch()) << box->currentText().toStdString();
    EXPECT_NEAR(shownPercent(), preview->zoomFactor() * 100.0, 0.051);
    box->lineEdit()->selectAll();
    QTest::keyClicks(box->lineEdit(), QStringLiteral("80"));
    QTest::keyClick(box->lineEdit(), Qt::Key_Return);
    EXPECT_FALSE(fit->isChecked()) << "a factor chosen lets go of the fitting";
    QAction* out = nullptr;
    for (QAction* a : dialog.findChildren<QAction*>())
        if (a->text() == QCoreApplication::translate("QPrintPreviewDialog", "Zoom out"))
            out = a;
    ASSERT_TRUE(out);
    auto* toolbar = dialog.findChild<QToolBar*>();
    ASSERT_TRUE(toolbar);
    auto* outButton = qobject_cast<QToolButton*>(toolbar->widgetForAction(out));
    ASSERT_TRUE(outButton);
    QTest::mouseClick(outButton, Qt::LeftButton);
    EXPECT_LT(preview->zoomFactor(), 0.8);
    EXPECT_TRUE(norwegian.match(box->currentText()).hasMatch()) << box->currentText().toStdString();
    EXPECT_NEAR(shownPercent(), preview->zoomFactor() * 100.0, 0.051);
}

} // namespace
