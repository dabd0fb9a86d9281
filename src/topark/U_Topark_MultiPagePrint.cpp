/*
 * Prints the page images of one document to a QPrinter, either into a single PDF or as one print
 * job per page. The print function makes a printer when the caller gave none, has the pages handed
 * in ascending order to a local operation object, and takes over that object's count before it is
 * destroyed. A count of zero is told to the user and returned like any other.
 */
#include "topark/U_Topark_MultiPagePrint.h"

#include "basis/QIV_Graphics.h"
#include "basis/QIV_Interaction.h"

#include <QPainter>
#include <QPrinter>
#include <memory>
#include <optional>

namespace {

class TToparkMultiPageOperation_Print : public TToparkMultiPageOperation {
public:
    explicit TToparkMultiPageOperation_Print(QPrinter* i_printer) : fPrinter(i_printer) {}
    ~TToparkMultiPageOperation_Print() override { EndJob(); }

    void Execute(int pageIndex, const QByteArray& picture) override
    {
        const QImage image = QivDecodePicture(picture);
        if (image.isNull())
            throw Exception(QStringLiteral("Side %1 er ikke et bilde som kan skrives ut").arg(pageIndex + 1));
        // A PDF file holds the pages of one job; on paper every page is a job of its own.
        const bool oneFile = fPrinter->outputFormat() == QPrinter::PdfFormat;
        // For PDF only the first page begins the painter and later ones take the newPage branch.
        // On paper each page begins its own, since the painter was ended after the page before.
        if (!oneFile || !fPainter) {
            EndJob();
            fPainter.emplace();
            if (!fPainter->begin(fPrinter)) {
                // Emptied so that fPainter holds a value only while a job is open, which is what
                // the test above and EndJob go by.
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
        ++fPrinted;
        if (!oneFile)
            EndJob();
    }
    void EndJob()
    {
        if (fPainter) {
            fPainter->end();
            fPainter.reset();
        }
    }
    int Printed() const { return fPrinted; }

private:
    // Not owned. It must outlive this object, whose destructor may still end a painter on it.
    QPrinter* fPrinter;
    std::optional<QPainter> fPainter;
    int fPrinted = 0;
};

} // namespace

int ToparkMultiPagePrint(const QivRef<IQivDBServices>& i_dbServices, TQivMetaData_Table* i_objectType, int i_dokNr,
                         TToparkPageFilter i_filter, QPrinter* i_printer)
{
    // Declared before the operation object, so a printer made here is destroyed after the painter
    // that draws on it.
    std::unique_ptr<QPrinter> own;
    if (!i_printer) {
        own = std::make_unique<QPrinter>(QPrinter::HighResolution);
        i_printer = own.get();
    }
    IQivWait wait = QivWaitManager()->Wait();
    int printed = 0;
    {
        TToparkMultiPageOperation_Print print(i_printer);
        ToparkExecuteMultiPageOperation(i_dbServices, i_objectType, i_dokNr, i_filter, true, print);
        print.EndJob();
        printed = print.Printed();
    }
    if (printed == 0)
        QivTell(ToparkIngenSiderSkrevetText);
    return printed;
}
