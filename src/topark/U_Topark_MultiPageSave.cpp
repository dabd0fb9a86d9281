/*
 * Lists the media files behind a document's pages with one query, then reads each picture in a
 * background task and hands it to an operation that writes a TIFF or a PDF. The query runs before
 * the task starts, so its failure reaches the caller directly. Inside the task the operation gets
 * Execute for each page found and then Finish, or Discard if anything was thrown on the way. Both
 * save operations open their file at page index 0, so a document without a stored picture makes no
 * file.
 */
#include "topark/U_Topark_MultiPageSave.h"

#include "basis/QIV_Graphics.h"
#include "basis/QIV_DOABasis.h"
#include "basis/QIV_Interaction.h"
#include "basis/QIV_PictureSource.h"
#include "meta/QIV_MetaData.h"
#include "platform/oracle/OracleDataSet.h"
#include "topark/QIV_Oracle_BFileImage.h"
#include "topark/U_ToparkUpload.h"

#include <QFile>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <memory>

QString ToparkMultiPageSql(int i_tableId, int i_dokNr, TToparkPageFilter i_filter, bool i_asc)
{
    const QString order = i_asc ? QStringLiteral("asc") : QStringLiteral("desc");
    const QString t = QString::number(i_tableId);
    const QString n = QString::number(i_dokNr);
    switch (i_filter) {
    // Gives a row for each media file of a unit, so a page stored in three files comes three times
    // with the same sidenr. The order among those three is not fixed by the statement.
    case pfAllVersions:
        return QStringLiteral("SELECT    fil.mediafil_id bildeid, sidenr,  fil.icon_representation_bfile "
                              "DOKUMENTKOPI_FRIMERKE FROM qiv_felles.media_fil fil, qiv_felles.mediagruppe_eksterntobjekt,  "
                              "qiv_felles.mediagruppe_enhet e  where      mediagruppe_eksterntobjekt.mediagruppe_enhets_id = "
                              "fil.mediagruppe_enhets_id       and mediagruppe_eksterntobjekt.tabell_id_beskrivelse=") +
               t + QStringLiteral(" and mediagruppe_eksterntobjekt.rad_id_beskrivelse=") + n +
               QStringLiteral(" and e.mediagruppe_enhets_id=mediagruppe_eksterntobjekt.mediagruppe_enhets_id ") +
               QStringLiteral(" order by sidenr ") + order;
    // Joins through fremvisnings_mediafil_id, so a unit contributes the file chosen for display
    // and not its other files. The id is again named bildeid, the column ToparkMultiPageIds reads
    // whatever the filter.
    case pfDefaultVersion:
        return QStringLiteral("SELECT mge.MEDIAGRUPPE_ENHETS_ID, mge.fremvisnings_mediafil_id bildeid, sidenr FROM "
                              "qiv_felles.v_mediagruppe_eksterntobjekt ok, qiv_felles.MEDIAGRUPPE_ENHET mge, "
                              "qiv_felles.media_fil fil WHERE ok.MEDIAGRUPPE_ENHETS_ID =mge.MEDIAGRUPPE_ENHETS_ID AND "
                              "ok.tabell_id_beskrivelse = ") +
               t + QStringLiteral(" AND ") + QStringLiteral(" rad_id_beskrivelse = ") + n +
               QStringLiteral(" and mge.fremvisnings_mediafil_id = fil.mediafil_id") + QStringLiteral(" order by sidenr ") +
               order;
    // Thrown while the statement is being built, so no data set is opened and no task is started.
    case pfMonochromeVersions:
        throw Exception(ToparkMonokromText);
    }
    QIV_ASSERT(!"Ukjent versjonsfilter");
    return QString();
}

TToparkMultiPage& TToparkMultiPage::Instance()
{
    static TToparkMultiPage instance;
    return instance;
}

QList<QVariant> ToparkMultiPageIds(const QivRef<IQivDBServices>& i_dbServices, TQivMetaData_Table* i_objectType,
                                   int i_dokNr, TToparkPageFilter i_filter, bool i_asc)
{
    QIV_ASSERT(i_dbServices != nullptr);
    QIV_ASSERT(i_objectType != nullptr);
    const QString sql = ToparkMultiPageSql(i_objectType->ID(), i_dokNr, i_filter, i_asc);
    std::unique_ptr<TOracleDataSet> pages(i_dbServices->OpenDataSet(sql));
    QList<QVariant> ids;
    // Null ids stay in the list, so the job still counts them in its progress and tells the user
    // about them.
    for (; !pages->Eof(); pages->Next())
        ids << pages->FieldByName(QStringLiteral("BILDEID"))->Value();
    return ids;
}

// Two counters run here: row follows the ids, index the pages handed over. With the ids 11, null,
// 13 the progress text goes from 1 to 3 of 3, while the operation gets index 0 and 1 and the
// answer is 2. Operations depend on index starting at 0 without gaps, because they open their file
// at 0.
int ToparkExecuteMultiPageOperation(TQivTaskContext& ATask, const QivRef<IQivDBServices>& i_dbServices,
                                    const QList<QVariant>& i_ids, TToparkMultiPageOperation& i_operation)
{
    const std::shared_ptr<TQivOracleBFileImage> image = QivMediaFilBFileImage(i_dbServices);
    // The source's session is its own: made here, and gone with the job.
    TQivPictureSource source;
    QivUsePictureLogonOf(&source, i_dbServices);
    int index = 0;
    for (int row = 0; row < i_ids.size(); ++row) {
        ATask.ThrowIfCanceled();
        // Reported before the page is read: four ids give 0, 25, 50 and 75 percent, and 100
        // follows after the loop. An empty list never gets here, so there is no division by zero.
        ATask.Progress(100.0 * row / i_ids.size(), ToparkSideAvText.arg(row + 1).arg(i_ids.size()));
        const QVariant& id = i_ids.at(row);
        // Made anew each round. A null id skips the read and leaves Data empty, which leads to the
        // skip below.
        TQivPictureResult page;
        if (!id.isNull()) {
            page = source.Read(image->PictureRequest(id.toInt()), ATask);
            // A stop during the read is tested before the error text, so it ends the job as an
            // abort and not as a failure with a message.
            if (page.Stopped)
                throw EAbort();
            if (!page.Error.isEmpty())
                throw Exception(page.Error);
        }
        // A page without its picture is told and skipped: never the page before in its place.
        if (page.Data.isEmpty()) {
            QivTell(ToparkManglendeFaksimileText);
            continue;
        }
        i_operation.Execute(index, page.Data, page.Image);
        ++index;
    }
    ATask.Progress(100, ToparkSideAvText.arg(i_ids.size()).arg(i_ids.size()));
    return index;
}

// Returns as soon as the task is started. The task holds its own copies of the ids and of the
// shared pointers, so the operation lives as long as the task needs it. i_objectType is used only
// for the query and is not captured.
TQivTask TToparkMultiPage::ExecuteMultiPageOperation(const QString& ACaption, const QivRef<IQivDBServices>& i_dbServices,
                                                     TQivMetaData_Table* i_objectType, int i_dokNr,
                                                     TToparkPageFilter i_filter, bool i_asc,
                                                     std::shared_ptr<TToparkMultiPageOperation> i_operation)
{
    QIV_ASSERT(i_operation != nullptr);
    // The list of pages is one short statement; the pages themselves are read by the job.
    const QList<QVariant> ids = ToparkMultiPageIds(i_dbServices, i_objectType, i_dokNr, i_filter, i_asc);
    return TQivTask::Start(
        nullptr,
        [i_dbServices, ids, i_operation](TQivTaskContext& ctx) {
            try {
                const int pages = ToparkExecuteMultiPageOperation(ctx, i_dbServices, ids, *i_operation);
                // A stop that comes after the last page still counts: it throws before Finish, and
                // the file is discarded.
                ctx.ThrowIfCanceled();
                i_operation->Finish(pages);
            } catch (...) {
                // Reached for a stop, a failed page and a failing Finish alike. The exception is
                // passed on so that the task's outcome reflects it.
                i_operation->Discard();
                throw;
            }
        },
        {.OnProgress = nullptr,
         .OnFinished =
             [ACaption](const TQivTaskOutcome& AOutcome) {
                 // Only a failure is shown; a task that ended in another state gets no message
                 // from here.
                 if (AOutcome.State == TQivTaskOutcome::tsFailed)
                     QivError(ACaption + QStringLiteral(" feilet:\r\n\r\n") + AOutcome.Error);
             }},
        {.Kind = tkCompute, .Caption = ACaption});
}

namespace {

// Writes the stored bytes of each page straight to the TIFF writer and leaves the decoded image
// unused.
class TToparkMultiPageOperation_Save : public TToparkMultiPageOperation {
public:
    explicit TToparkMultiPageOperation_Save(const QString& i_filename) : fFilename(i_filename) {}
    void Execute(int pageIndex, const QByteArray& stored, const QImage&) override
    {
        // The file is made anew by the first page, so an older file of the name is replaced.
        if (pageIndex == 0)
            fWriter = std::make_unique<TToparkTiffSkriver>(fFilename);
        fWriter->LeggTil(stored);
    }
    void Finish(int pages) override
    {
        // There is no writer when no page was handed over, and then only the message remains to be
        // given.
        if (fWriter)
            fWriter->Close();
        if (pages == 0)
            QivTell(ToparkIngenSiderLagretText);
    }
    void Discard() override
    {
        // a file cut short is no copy of the document
        if (!fWriter)
            return;
        // An error from closing is swallowed here, so that the one that caused the discard is the
        // one passed on.
        try {
            fWriter->Close();
        } catch (const std::exception&) {
        }
        fWriter.reset();
        QFile::remove(fFilename);
    }

private:
    QString fFilename;
    std::unique_ptr<TToparkTiffSkriver> fWriter;
};

// Draws the decoded image of each page on A4, so a page that cannot be decoded fails the whole
// job, unlike in the TIFF operation. Writer and painter stay open from the first page until Close.
class TToparkMultiPageOperation_SavePdf : public TToparkMultiPageOperation {
public:
    explicit TToparkMultiPageOperation_SavePdf(const QString& i_filename) : fFilename(i_filename) {}
    void Execute(int pageIndex, const QByteArray&, const QImage& image) override
    {
        if (image.isNull())
            throw Exception(QStringLiteral("Side %1 er ikke et bilde som kan lagres").arg(pageIndex + 1));
        if (pageIndex == 0) {
            fWriter = std::make_unique<QPdfWriter>(fFilename);
            // Page size and resolution are set before the painter begins, so that they hold from
            // the first page on.
            fWriter->setPageSize(QPageSize(QPageSize::A4));
            fWriter->setResolution(300);
            fPainter = std::make_unique<QPainter>();
            if (!fPainter->begin(fWriter.get())) {
                // With fWriter emptied, the Discard that follows this exception returns at once
                // and does not remove a file that could not be opened for writing.
                fPainter.reset();
                fWriter.reset();
                throw Exception(QStringLiteral("Kunne ikke skrive til %1").arg(fFilename));
            }
        } else {
            fWriter->newPage();
        }
        ToparkDrawPageFitted(*fPainter, fWriter->pageLayout(), fWriter->resolution(), image);
    }
    void Finish(int pages) override
    {
        Close();
        if (pages == 0)
            QivTell(ToparkIngenSiderLagretText);
    }
    void Discard() override
    {
        if (!fWriter)
            return;
        Close();
        QFile::remove(fFilename);
    }

private:
    // The painter has to end before its device is destroyed, so the writer goes last. A second
    // call finds both pointers empty and does nothing.
    void Close()
    {
        if (fPainter)
            fPainter->end();
        fPainter.reset();
        fWriter.reset();
    }
    QString fFilename;
    std::unique_ptr<QPdfWriter> fWriter;
    // Declared after fWriter and therefore destroyed before it, which keeps the same order when
    // Close was not called.
    std::unique_ptr<QPainter> fPainter;
};

} // namespace

// Works in device pixels. At 300 dpi an A4 sheet is about 2480 by 3508 and the margin about 118,
// leaving some 2244 by 3272. A square image of 1000 pixels then becomes 2244 by 2244, placed about
// 632 pixels below the top edge of the paper.
void ToparkDrawPageFitted(QPainter& APainter, const QPageLayout& ALayout, int AResolution, const QImage& AImage)
{
    const QRectF paper = ALayout.fullRectPixels(AResolution);
    const qreal margin = AResolution / 2.54; // one centimetre
    // The margin is measured from the edge of the paper, but the painter's origin is the corner of
    // the printable area, so the rectangle is moved back by that offset.
    const QRectF area =
        paper.adjusted(margin, margin, -margin, -margin).translated(-ALayout.paintRectPixels(AResolution).topLeft());
    QSizeF size = AImage.size();
    // Enlarges small images as well as shrinking large ones; the side that reaches the area first
    // sets the scale.
    size.scale(area.size(), Qt::KeepAspectRatio);
    const QRectF target(area.center() - QPointF(size.width() / 2, size.height() / 2), size);
    APainter.setRenderHint(QPainter::SmoothPixmapTransform);
    APainter.drawImage(target, AImage);
}

TQivTask TToparkMultiPage::MultiPageSave(const QivRef<IQivDBServices>& i_dbServices, TQivMetaData_Table* i_objectType,
                                         int i_dokNr, const QString& i_filename, TToparkPageFilter i_filter)
{
    // The writer appends each page, so the pages come in ascending order.
    return ExecuteMultiPageOperation(ToparkLagrerSiderCaption.arg(i_dokNr), i_dbServices, i_objectType, i_dokNr, i_filter,
                                     true, std::make_shared<TToparkMultiPageOperation_Save>(i_filename));
}

TQivTask TToparkMultiPage::MultiPageSavePdf(const QivRef<IQivDBServices>& i_dbServices, TQivMetaData_Table* i_objectType,
                                            int i_dokNr, const QString& i_filename, TToparkPageFilter i_filter)
{
    // Ascending here too, since newPage only adds at the end.
    return ExecuteMultiPageOperation(ToparkLagrerSiderCaption.arg(i_dokNr), i_dbServices, i_objectType, i_dokNr, i_filter,
                                     true, std::make_shared<TToparkMultiPageOperation_SavePdf>(i_filename));
}

TQivTask ToparkMultiPageSave(const QivRef<IQivDBServices>& i_dbServices, TQivMetaData_Table* i_objectType, int i_dokNr,
                             const QString& i_filename, TToparkPageFilter i_filter)
{
    return TToparkMultiPage::Instance().MultiPageSave(i_dbServices, i_objectType, i_dokNr, i_filename, i_filter);
}
