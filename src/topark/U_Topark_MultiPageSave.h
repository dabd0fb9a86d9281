#pragma once
// All pages of an archive document at once: saved as one multi-page TIFF file, or handed page by
// page to the print (the window side prints). The stored version of each page is chosen by a
// filter; the pages come in page order. The pages are read and handled as a job of the user's on
// the task runner, listed among the running jobs with its progress, where it can be stopped: the
// window goes on meanwhile.
#include "basis/QIV_Basis.h"
#include "platform/common/QivTask.h"

#include <QByteArray>
#include <QList>
#include <QVariant>
#include <functional>
#include <memory>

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

// The media files of the document's pages (null where a page has none of the version), in page
// order; the filter of the black-and-white versions is refused here, before anything is read.
QList<QVariant> ToparkMultiPageIds(const QivRef<IQivDBServices>& i_dbServices, TQivMetaData_Table* i_objectType,
                                   int i_dokNr, TToparkPageFilter i_filter, bool i_asc);

// One operation on each page image of a document, run inside the job.
class TToparkMultiPageOperation {
public:
    virtual ~TToparkMultiPageOperation() = default;
    // Called once per page with the running index of the pages handed over (0 for the first),
    // the page's stored file and its picture (null when the file is no picture).
    virtual void Execute(int pageIndex, const QByteArray& stored, const QImage& picture) = 0;
    // After the last page, with the number of pages handed over (0: the document had none).
    virtual void Finish(int pages) = 0;
    // After a failure or a stop: what was begun is undone.
    virtual void Discard() {}
};

// Runs the operation, inside a task, on the pages of the media files given: each read through the
// one picture source on a session of its own, a stop seen between the pages and within a read. A
// page without a stored picture (no media file, or a null or empty file) is told with
// "Manglende (default?) faksimile for side." and skipped. Answers the number of pages handed over.
int ToparkExecuteMultiPageOperation(TQivTaskContext& ATask, const QivRef<IQivDBServices>& i_dbServices,
                                    const QList<QVariant>& i_ids, TToparkMultiPageOperation& i_operation);

// The operations on all pages of a document; one serves the whole program. Each starts a job
// named by ACaption and answers it; a failure is shown to the user when the job ends, a stop
// leaves nothing behind.
class TToparkMultiPage {
public:
    static TToparkMultiPage& Instance();
    TQivTask ExecuteMultiPageOperation(const QString& ACaption, const QivRef<IQivDBServices>& i_dbServices,
                                       TQivMetaData_Table* i_objectType, int i_dokNr, TToparkPageFilter i_filter,
                                       bool i_asc, std::shared_ptr<TToparkMultiPageOperation> i_operation);
    // One multi-page TIFF file in ascending page order.
    TQivTask MultiPageSave(const QivRef<IQivDBServices>& i_dbServices, TQivMetaData_Table* i_objectType, int i_dokNr,
                           const QString& i_filename, TToparkPageFilter i_filter);
    // One PDF file with a page of A4 for each page, in ascending page order.
    TQivTask MultiPageSavePdf(const QivRef<IQivDBServices>& i_dbServices, TQivMetaData_Table* i_objectType,
                              int i_dokNr, const QString& i_filename, TToparkPageFilter i_filter);
};

// Draws a page image on a page of the layout: fitted inside a margin of one centimetre and centred.
void ToparkDrawPageFitted(QPainter& APainter, const QPageLayout& ALayout, int AResolution, const QImage& AImage);

// Saves the document's pages as one multi-page TIFF file in ascending page order, as a job. A
// document without pages writes no file and says so.
TQivTask ToparkMultiPageSave(const QivRef<IQivDBServices>& i_dbServices, TQivMetaData_Table* i_objectType, int i_dokNr,
                             const QString& i_filename, TToparkPageFilter i_filter);

inline const QString ToparkManglendeFaksimileText = QStringLiteral("Manglende (default?) faksimile for side.");
inline const QString ToparkMonokromText = QStringLiteral(
    "Beklager, grunnet overgang til Oracle19 har vi ikke lenger noen enkel mulighet til å sjekke hvorvidt bilder er "
    "monokromme og kan derfor ikke støtte lagring av kun disse for øyeblikket.");
inline const QString ToparkSideAvText = QStringLiteral("Side %1 av %2");
inline const QString ToparkLagrerSiderCaption = QStringLiteral("Lagrer sidene i dokument %1");
inline const QString ToparkSkriverUtSiderCaption = QStringLiteral("Skriver ut sidene i dokument %1");
inline const QString ToparkIngenSiderLagretText = QStringLiteral("Dokumentet har ingen sider med bilde. Ingenting ble lagret.");
inline const QString ToparkIngenSiderSkrevetText =
    QStringLiteral("Dokumentet har ingen sider med bilde. Ingenting ble skrevet ut.");
