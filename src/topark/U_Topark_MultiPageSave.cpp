#include "topark/U_Topark_MultiPageSave.h"

#include "basis/QIV_Graphics.h"
#include "basis/QIV_Interaction.h"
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
    case pfAllVersions:
        return QStringLiteral("SELECT    fil.mediafil_id bildeid, sidenr,  fil.icon_representation_bfile "
                              "DOKUMENTKOPI_FRIMERKE FROM qiv_felles.media_fil fil, qiv_felles.mediagruppe_eksterntobjekt,  "
                              "qiv_felles.mediagruppe_enhet e  where      mediagruppe_eksterntobjekt.mediagruppe_enhets_id = "
                              "fil.mediagruppe_enhets_id       and mediagruppe_eksterntobjekt.tabell_id_beskrivelse=") +
               t + QStringLiteral(" and mediagruppe_eksterntobjekt.rad_id_beskrivelse=") + n +
               QStringLiteral(" and e.mediagruppe_enhets_id=mediagruppe_eksterntobjekt.mediagruppe_enhets_id ") +
               QStringLiteral(" order by sidenr ") + order;
    case pfDefaultVersion:
        return QStringLiteral("SELECT mge.MEDIAGRUPPE_ENHETS_ID, mge.fremvisnings_mediafil_id bildeid, sidenr FROM "
                              "qiv_felles.v_mediagruppe_eksterntobjekt ok, qiv_felles.MEDIAGRUPPE_ENHET mge, "
                              "qiv_felles.media_fil fil WHERE ok.MEDIAGRUPPE_ENHETS_ID =mge.MEDIAGRUPPE_ENHETS_ID AND "
                              "ok.tabell_id_beskrivelse = ") +
               t + QStringLiteral(" AND ") + QStringLiteral(" rad_id_beskrivelse = ") + n +
               QStringLiteral(" and mge.fremvisnings_mediafil_id = fil.mediafil_id") + QStringLiteral(" order by sidenr ") +
               order;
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

int ToparkExecuteMultiPageOperation(const QivRef<IQivDBServices>& i_dbServices, TQivMetaData_Table* i_objectType,
                                    int i_dokNr, TToparkPageFilter i_filter, bool i_asc,
                                    TToparkMultiPageOperation& i_operation)
{
    return TToparkMultiPage::Instance().ExecuteMultiPageOperation(i_dbServices, i_objectType, i_dokNr, i_filter, i_asc,
                                                                  i_operation);
}

int TToparkMultiPage::ExecuteMultiPageOperation(const QivRef<IQivDBServices>& i_dbServices,
                                                TQivMetaData_Table* i_objectType, int i_dokNr,
                                                TToparkPageFilter i_filter, bool i_asc,
                                                TToparkMultiPageOperation& i_operation)
{
    QIV_ASSERT(i_dbServices != nullptr);
    QIV_ASSERT(i_objectType != nullptr);
    const QString sql = ToparkMultiPageSql(i_objectType->ID(), i_dokNr, i_filter, i_asc);
    const QivRef<IQivOracleBFileImage> image = QivMediaFilBFileImage(i_dbServices);
    std::unique_ptr<TOracleDataSet> pages(i_dbServices->OpenDataSet(sql));
    int index = 0;
    for (; !pages->Eof(); pages->Next()) {
        const QVariant id = pages->FieldByName(QStringLiteral("BILDEID"))->Value();
        // A page without its picture is told and skipped: never the page before in its place.
        const QByteArray picture = id.isNull() ? QByteArray() : QivReadOracleImage(image, id.toInt());
        if (picture.isEmpty()) {
            QivTell(ToparkManglendeFaksimileText);
            continue;
        }
        i_operation.Execute(index, picture);
        ++index;
    }
    return index;
}

namespace {

class TToparkMultiPageOperation_Save : public TToparkMultiPageOperation {
public:
    explicit TToparkMultiPageOperation_Save(const QString& i_filename) : fFilename(i_filename) {}
    void Execute(int pageIndex, const QByteArray& picture) override
    {
        // The file is made anew by the first page, so an older file of the name is replaced.
        if (pageIndex == 0)
            fWriter = std::make_unique<TToparkTiffSkriver>(fFilename);
        fWriter->LeggTil(picture);
    }
    void Close()
    {
        if (fWriter)
            fWriter->Close();
    }
    bool Written() const { return fWriter != nullptr; }

private:
    QString fFilename;
    std::unique_ptr<TToparkTiffSkriver> fWriter;
};

class TToparkMultiPageOperation_SavePdf : public TToparkMultiPageOperation {
public:
    explicit TToparkMultiPageOperation_SavePdf(const QString& i_filename) : fFilename(i_filename) {}
    void Execute(int pageIndex, const QByteArray& picture) override
    {
        const QImage image = QivDecodePicture(picture);
        if (image.isNull())
            throw Exception(QStringLiteral("Side %1 er ikke et bilde som kan lagres").arg(pageIndex + 1));
        if (pageIndex == 0) {
            fWritten = true;
            fWriter = std::make_unique<QPdfWriter>(fFilename);
            fWriter->setPageSize(QPageSize(QPageSize::A4));
            fWriter->setResolution(300);
            fPainter = std::make_unique<QPainter>();
            if (!fPainter->begin(fWriter.get())) {
                fPainter.reset();
                fWriter.reset();
                throw Exception(QStringLiteral("Kunne ikke skrive til %1").arg(fFilename));
            }
        } else {
            fWriter->newPage();
        }
        ToparkDrawPageFitted(*fPainter, fWriter->pageLayout(), fWriter->resolution(), image);
    }
    void Close()
    {
        if (fPainter)
            fPainter->end();
        fPainter.reset();
        fWriter.reset();
    }
    bool Written() const { return fWritten; }

private:
    QString fFilename;
    bool fWritten = false;
    std::unique_ptr<QPdfWriter> fWriter;
    std::unique_ptr<QPainter> fPainter;
};

// Runs a save of the pages into one file; a file cut short by a failure is removed, and a
// document without pages writes none and says so.
template <typename TSave>
void SaveAll(const QivRef<IQivDBServices>& i_dbServices, TQivMetaData_Table* i_objectType, int i_dokNr,
             const QString& i_filename, TToparkPageFilter i_filter)
{
    IQivWait wait = QivWaitManager()->Wait();
    TSave save(i_filename);
    try {
        TToparkMultiPage::Instance().ExecuteMultiPageOperation(i_dbServices, i_objectType, i_dokNr, i_filter, true, save);
        save.Close();
    } catch (...) {
        // a file cut short is no copy of the document
        if (save.Written()) {
            try {
                save.Close();
            } catch (const std::exception&) {
            }
            QFile::remove(i_filename);
        }
        throw;
    }
    if (!save.Written())
        QivTell(ToparkIngenSiderLagretText);
}

} // namespace

void ToparkDrawPageFitted(QPainter& APainter, const QPageLayout& ALayout, int AResolution, const QImage& AImage)
{
    const QRectF paper = ALayout.fullRectPixels(AResolution);
    const qreal margin = AResolution / 2.54; // one centimetre
    const QRectF area =
        paper.adjusted(margin, margin, -margin, -margin).translated(-ALayout.paintRectPixels(AResolution).topLeft());
    QSizeF size = AImage.size();
    size.scale(area.size(), Qt::KeepAspectRatio);
    const QRectF target(area.center() - QPointF(size.width() / 2, size.height() / 2), size);
    APainter.setRenderHint(QPainter::SmoothPixmapTransform);
    APainter.drawImage(target, AImage);
}

void TToparkMultiPage::MultiPageSave(const QivRef<IQivDBServices>& i_dbServices, TQivMetaData_Table* i_objectType,
                                     int i_dokNr, const QString& i_filename, TToparkPageFilter i_filter)
{
    SaveAll<TToparkMultiPageOperation_Save>(i_dbServices, i_objectType, i_dokNr, i_filename, i_filter);
}

void TToparkMultiPage::MultiPageSavePdf(const QivRef<IQivDBServices>& i_dbServices, TQivMetaData_Table* i_objectType,
                                        int i_dokNr, const QString& i_filename, TToparkPageFilter i_filter)
{
    SaveAll<TToparkMultiPageOperation_SavePdf>(i_dbServices, i_objectType, i_dokNr, i_filename, i_filter);
}

void ToparkMultiPageSave(const QivRef<IQivDBServices>& i_dbServices, TQivMetaData_Table* i_objectType, int i_dokNr,
                         const QString& i_filename, TToparkPageFilter i_filter)
{
    TToparkMultiPage::Instance().MultiPageSave(i_dbServices, i_objectType, i_dokNr, i_filename, i_filter);
}
