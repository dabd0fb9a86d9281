#include "media/widgets/Fra_MiniBilde.h"

#include "ui_Fra_MiniBilde.h"

#include "basis/L1DebugWindow.h"
#include "basis/widgets/QIV_ExplorerViewer.h"
#include "basis/Qiv_Misc.h"
#include "media/widgets/F_QIVFelles_MediumBildeViser.h"
#include "media/QIV_MediaInnlegging.h"
#include "meta/QIV_MetaData.h"
#include "platform/oracle/OracleSession.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QDropEvent>
#include <QLabel>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

TfraMiniBilde::TfraMiniBilde(QWidget* AParent) : QFrame(AParent)
{
    Ui::fraMiniBilde ui;
    ui.setupUi(this);
    imgThumbnail = ui.imgThumbnail;
    fLogikk = new TQivMiniBilde(this);
    fBilder = new TQivPictureSource(this);
    imgThumbnail->installEventFilter(this);
    installEventFilter(this);
    VisBilde(Plassholder(), true);
}

QImage TfraMiniBilde::Plassholder()
{
    // Drawn once: every unit without a picture shows it.
    static const QImage plassholder = TegnPlassholder();
    return plassholder;
}

QImage TfraMiniBilde::TegnPlassholder()
{
    // A grey picture frame with a question mark, 33 by 34 as the image list holds it.
    QImage image(33, 34, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setPen(QColor(120, 120, 120));
    p.setBrush(QColor(235, 235, 235));
    p.drawRect(1, 2, 30, 30);
    QFont font = p.font();
    font.setBold(true);
    font.setPixelSize(20);
    p.setFont(font);
    p.drawText(QRect(1, 2, 30, 30), Qt::AlignCenter, QStringLiteral("?"));
    return image;
}

void TfraMiniBilde::InitMiniBildeViewer(const QivRef<IQivDBServices>& i_dbServices, TQivMetaData_Table* i_table,
                                        IQivPhotoUploading_ExternalObjectViewer* i_externalObjectViewer)
{
    fLogikk->Init(i_dbServices, i_table, i_externalObjectViewer);
}

void TfraMiniBilde::VisBilde(const QImage& AImage, bool APlassholder)
{
    // The picture shown already (the placeholder from one card without a picture to the next)
    // is neither converted nor painted again.
    if (APlassholder == fPlassholder && AImage.cacheKey() == fBilde.cacheKey() && !imgThumbnail->pixmap().isNull())
        return;
    fBilde = AImage;
    fPlassholder = APlassholder;
    const QImage vist = AImage.width() > 120 || AImage.height() > 120
                            ? AImage.scaled(120, 120, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                            : AImage;
    imgThumbnail->setPixmap(QPixmap::fromImage(vist));
}

void TfraMiniBilde::VisMediaGruppe(int i_mediaGruppeEnhetsID)
{
    fBilder->Stop(); // the picture of a unit shown before is not wanted any more
    VisBilde(Plassholder(), true);
    try {
        if (!fLogikk->VisMediaGruppe(i_mediaGruppeEnhetsID))
            return;
        TOracleDataSet* ds = fLogikk->dsetMediagruppeEnhet;
        imgThumbnail->setToolTip(ds->FieldByName(QStringLiteral("TITTEL"))->AsString());
        const TQivPictureRequest frimerke = fLogikk->Frimerkebilde();
        // A card from before registration made stamp pictures shows its display file instead.
        const TQivPictureRequest visning = fLogikk->Visningsbilde();
        if (frimerke.SQL.isEmpty() && visning.SQL.isEmpty())
            return;
        // Read and decoded off the GUI thread, the placeholder until it has come. The source logs
        // on once, on its own, for all the units shown after: another logon (or another schema)
        // of the viewer's session gives it a logon anew.
        fBilder->UseLogonOf(ds->Session());
        const auto visVisning = [this, visning] {
            if (visning.SQL.isEmpty())
                return;
            fBilder->Request(visning, this, [this](const TQivPictureResult& r) {
                if (!r.Image.isNull())
                    VisBilde(r.Image.scaled(QivFrimerkebildeStorrelse, QivFrimerkebildeStorrelse, Qt::KeepAspectRatio,
                                            Qt::SmoothTransformation),
                             false);
                else
                    Advarsel(r);
            });
        };
        if (frimerke.SQL.isEmpty()) {
            visVisning();
            return;
        }
        fBilder->Request(frimerke, this, [this, visVisning](const TQivPictureResult& r) {
            if (!r.Image.isNull()) {
                VisBilde(r.Image, false);
                return;
            }
            Advarsel(r);
            // A stamp picture whose file is missing or empty: the display file; one that is no
            // picture: the placeholder.
            if (r.Data.isEmpty())
                visVisning();
        });
    } catch (const std::exception& e) {
        VisBilde(Plassholder(), true);
        const auto* ex = dynamic_cast<const Exception*>(&e);
        DebugWindow()->Warning(QivMediaFrameText::MinibildeFeil + QString::fromLatin1(ex ? ex->ClassName() : "Exception") +
                               QStringLiteral(": ") + (ex ? ex->Message() : QString::fromUtf8(e.what())));
    }
}

void TfraMiniBilde::Advarsel(const TQivPictureResult& AResult)
{
    const QString feil = AResult.Error.isEmpty() ? AResult.DecodeError : AResult.Error;
    if (!feil.isEmpty())
        DebugWindow()->Warning(QivMediaFrameText::MinibildeFeil + QStringLiteral("Exception: ") + feil);
}

void TfraMiniBilde::VisMediaGruppe(TOracleDataSet* i_dataset, const QString& i_mediagruppeEnhetsIDFeltNavn)
{
    QIV_ASSERT(i_dataset != nullptr);
    TOracleField* felt = i_dataset->FieldByName(i_mediagruppeEnhetsIDFeltNavn);
    VisMediaGruppe(felt->IsNull() ? 0 : int(felt->AsInteger()));
}

void TfraMiniBilde::StartDrag()
{
    QPointer<TQivTableObjectsDragObject> drag;
    QivRunCommand([&] {
        const int id = fLogikk->DraEnhetsID();
        TQivMetaData_Table* tabell = fLogikk->MediagruppeTabell();
        drag = new TQivTableObjectsDragObject(this, tabell);
        drag->ObjectIDs() << QString::number(id);
    });
    if (!drag)
        return;
    auto* qdrag = new QDrag(imgThumbnail);
    qdrag->setMimeData(new TQivDragMimeData(drag));
    if (!fBilde.isNull())
        qdrag->setPixmap(QPixmap::fromImage(fBilde.scaled(48, 48, Qt::KeepAspectRatio)));
    qdrag->exec(Qt::CopyAction, Qt::CopyAction);
}

bool TfraMiniBilde::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    switch (AEvent->type()) {
    case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(AEvent);
        // Only a press with Ctrl held may start a drag.
        fDragPending = e->button() == Qt::LeftButton && (e->modifiers() & Qt::ControlModifier);
        fPressPos = e->globalPosition().toPoint();
        break;
    }
    case QEvent::MouseMove: {
        auto* e = static_cast<QMouseEvent*>(AEvent);
        if (fDragPending && (e->buttons() & Qt::LeftButton) &&
            (e->globalPosition().toPoint() - fPressPos).manhattanLength() >= QApplication::startDragDistance()) {
            fDragPending = false;
            StartDrag();
            return true;
        }
        break;
    }
    case QEvent::MouseButtonRelease: fDragPending = false; break;
    case QEvent::MouseButtonDblClick:
        if (AWatched == imgThumbnail) {
            QivRunCommand([this] {
                // A document (a PDF) opens in the desktop's program, a picture in the picture window.
                const qint64 id = fLogikk->VisningsMediafilID();
                const TQivMediafilVisning visning = QivForberedMediafilVisning(fLogikk->DBServices(), id);
                if (visning.Art == mfaDokument)
                    QivShellOpen(visning.LokalFil);
                else
                    TfrmMediumBildeViser::VisMediaFilFoto(fLogikk->DBServices(), id);
            });
            return true;
        }
        break;
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return TQivDragMimeData::HandleDropEvent(
            AEvent, [this](QObject* ASource) { return fLogikk->Aksepterer(ASource); },
            [this](QObject* ASource) { QivRunCommand([&] { fLogikk->Slipp(ASource); }); });
    case QEvent::ContextMenu:
        // The popup is handled here: the relation is chosen again, no menu shows.
        if (AWatched == imgThumbnail) {
            QivRunCommand([this] { fLogikk->VelgRelasjon(); });
            return true;
        }
        break;
    default: break;
    }
    return QFrame::eventFilter(AWatched, AEvent);
}

TfraMiniBilde* CreateMiniBildeFrame(QWidget* AOwner, const QivRef<IQivDBServices>& i_dbServices,
                                    TQivMetaData_Table* i_table,
                                    IQivPhotoUploading_ExternalObjectViewer* i_externalObjectViewer)
{
    QIV_ASSERT(AOwner != nullptr);
    QIV_ASSERT(i_dbServices != nullptr);
    QIV_ASSERT(i_table != nullptr);
    QIV_ASSERT(i_externalObjectViewer != nullptr);
    auto* frame = new TfraMiniBilde(AOwner);
    frame->setObjectName(QString());
    frame->InitMiniBildeViewer(i_dbServices, i_table, i_externalObjectViewer);
    if (AOwner->layout())
        AOwner->layout()->addWidget(frame);
    frame->show();
    return frame;
}
