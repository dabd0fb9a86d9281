/*
 * Prints the pages of a document through the shared multi-page operation, which hands over the
 * images one at a time. The painter's presence tells whether a print job is open: a PDF keeps one
 * painter for all its pages, while on paper each page opens and closes its own.
 */
#include "topark/widgets/U_Topark_MultiPagePrint.h"

#include "basis/QIV_Interaction.h"

#include <QPainter>
#include <QPrinter>
#include <memory>
#include <optional>

namespace {

class TToparkMultiPageOperation_Print : public TToparkMultiPageOperation {
public:
    explicit TToparkMultiPageOperation_Print(std::shared_ptr<QPrinter> i_printer) : fPrinter(std::move(i_printer)) {}
    // Ends a job still open when the operation goes without Finish or Discard.
    ~TToparkMultiPageOperation_Print() override { EndJob(); }

    void Execute(int pageIndex, const QByteArray&, const QImage& image) override
    {
        if (image.isNull())
            throw Exception(QStringLiteral("Side %1 er ikke et bilde som kan skrives ut").arg(pageIndex + 1));
        // A PDF file holds the pages of one job; on paper every page is a job of its own.
        const bool oneFile = fPrinter->outputFormat() == QPrinter::PdfFormat;
        // Beginning a painter already provides the first page, so newPage is called only from the
        // second page of a PDF. Three pages make one begin and two newPage calls in a PDF, but
        // three begins on paper.
        if (!oneFile || !fPainter) {
            EndJob();
            fPainter.emplace();
            if (!fPainter->begin(fPrinter.get())) {
                // An empty painter means no open job; left in place, the failed one would send the
                // next PDF page to newPage.
                fPainter.reset();
                throw Exception(fPrinter->printerName().isEmpty() && fPrinter->outputFileName().isEmpty()
                                    ? QStringLiteral("Kan ikke starte utskriften: ingen skriver er satt opp")
                                    : QStringLiteral("Kan ikke starte utskriften på %1")
                                          .arg(fPrinter->outputFileName().isEmpty() ? fPrinter->printerName()
                                                                                    : fPrinter->outputFileName()));
            }
        } else {
            fPrinter->newPage();
        }
        ToparkDrawPageFitted(*fPainter, fPrinter->pageLayout(), fPrinter->resolution(), image);
        if (!oneFile)
            EndJob();
    }
    void Finish(int pages) override
    {
        EndJob();
        if (pages == 0)
            QivTell(ToparkIngenSiderSkrevetText);
    }
    void Discard() override { EndJob(); }
    // May be called repeatedly, since without a painter it does nothing.
    void EndJob()
    {
        if (fPainter) {
            fPainter->end();
            fPainter.reset();
        }
    }
private:
    std::shared_ptr<QPrinter> fPrinter;
    // Declared after the printer and therefore destroyed before it, as a painter must not outlive
    // its device.
    std::optional<QPainter> fPainter;
};

} // namespace

TQivTask ToparkMultiPagePrint(const QivRef<IQivDBServices>& i_dbServices, TQivMetaData_Table* i_objectType, int i_dokNr,
                              TToparkPageFilter i_filter, std::shared_ptr<QPrinter> i_printer)
{
    if (!i_printer)
        i_printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    return TToparkMultiPage::Instance().ExecuteMultiPageOperation(
        ToparkSkriverUtSiderCaption.arg(i_dokNr), i_dbServices, i_objectType, i_dokNr, i_filter, true,
        std::make_shared<TToparkMultiPageOperation_Print>(std::move(i_printer)));
}
