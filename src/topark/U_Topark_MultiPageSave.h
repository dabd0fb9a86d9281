#pragma once
// All pages of an archive document at once: saved as one multi-page TIFF file, or handed page by
// page to the print (the window side prints). The stored version of each page is chosen by a
// filter; the pages come in page order.
#include "basis/QIV_Basis.h"

#include <QByteArray>
#include <functional>

class QImage;
class QPageLayout;
class QPainter;
class TQivMetaData_Table;

enum TToparkPageFilter {
    pfAllVersions,        // every stored file of every page
    pfDefaultVersion,     // the display version of each page
    pfMonochromeVersions, // only the black-and-white versions: refused
};

// The statement that lists the pages' media files (column bildeid) of the document.
QString ToparkMultiPageSql(int i_tableId, int i_dokNr, TToparkPageFilter i_filter, bool i_asc);

// One operation on each page image of a document.
class TToparkMultiPageOperation {
public:
    virtual ~TToparkMultiPageOperation() = default;
    // Called once per page with the running index of the pages handed over (0 for the first) and
    // the page's stored file.
    virtual void Execute(int pageIndex, const QByteArray& picture) = 0;
};

// Runs the operation on the document's pages; a page without a stored picture (no media file, or
// a null or empty file) is told with "Manglende (default?) faksimile for side." and skipped.
// Answers the number of pages handed over.
int ToparkExecuteMultiPageOperation(const QivRef<IQivDBServices>& i_dbServices, TQivMetaData_Table* i_objectType,
                                    int i_dokNr, TToparkPageFilter i_filter, bool i_asc,
                                    TToparkMultiPageOperation& i_operation);

// The operations on all pages of a document; one serves the whole program.
class TToparkMultiPage {
public:
    static TToparkMultiPage& Instance();
    int ExecuteMultiPageOperation(const QivRef<IQivDBServices>& i_dbServices, TQivMetaData_Table* i_objectType,
                                  int i_dokNr, TToparkPageFilter i_filter, bool i_asc,
                                  TToparkMultiPageOperation& i_operation);
    // One multi-page TIFF file in ascending page order.
    void MultiPageSave(const QivRef<IQivDBServices>& i_dbServices, TQivMetaData_Table* i_objectType, int i_dokNr,
                       const QString& i_filename, TToparkPageFilter i_filter);
    // One PDF file with a page of A4 for each page, in ascending page order.
    void MultiPageSavePdf(const QivRef<IQivDBServices>& i_dbServices, TQivMetaData_Table* i_objectType, int i_dokNr,
                          const QString& i_filename, TToparkPageFilter i_filter);
};

// Draws a page image on a page of the layout: fitted inside a margin of one centimetre and centred.
void ToparkDrawPageFitted(QPainter& APainter, const QPageLayout& ALayout, int AResolution, const QImage& AImage);

// Saves the document's pages as one multi-page TIFF file in ascending page order. A document
// without pages writes no file and says so.
void ToparkMultiPageSave(const QivRef<IQivDBServices>& i_dbServices, TQivMetaData_Table* i_objectType, int i_dokNr,
                         const QString& i_filename, TToparkPageFilter i_filter);

inline const QString ToparkManglendeFaksimileText = QStringLiteral("Manglende (default?) faksimile for side.");
inline const QString ToparkMonokromText = QStringLiteral(
    "Beklager, grunnet overgang til Oracle19 har vi ikke lenger noen enkel mulighet til å sjekke hvorvidt bilder er "
    "monokromme og kan derfor ikke støtte lagring av kun disse for øyeblikket.");
inline const QString ToparkIngenSiderLagretText = QStringLiteral("Dokumentet har ingen sider med bilde. Ingenting ble lagret.");
inline const QString ToparkIngenSiderSkrevetText =
    QStringLiteral("Dokumentet har ingen sider med bilde. Ingenting ble skrevet ut.");
