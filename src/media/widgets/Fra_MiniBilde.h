#pragma once
// The stamp-size picture of one media group unit in a viewer: a double click opens the medium
// picture window on the unit's display file, a drag with Ctrl held carries the unit to another
// object, and units dropped on it are linked to the viewer's object (TQivMiniBilde does the work).
// A right click chooses the relation that dropped units get. The stamp picture is read and decoded
// off the GUI thread, the unit asked for last the one shown; a unit without a stamp picture shows
// its display file.
#include "media/QIV_MediaFrames.h"

#include <QFrame>
#include <QImage>
#include <QPoint>

class QLabel;
class TOracleDataSet;

class TfraMiniBilde : public QFrame {
    Q_OBJECT
public:
    explicit TfraMiniBilde(QWidget* AParent = nullptr);

    void InitMiniBildeViewer(const QivRef<IQivDBServices>& i_dbServices, TQivMetaData_Table* i_table,
                             IQivPhotoUploading_ExternalObjectViewer* i_externalObjectViewer);
    // Shows the unit, the placeholder picture for an id not above 0 or a picture that cannot be
    // read; never raises.
    void VisMediaGruppe(int i_mediaGruppeEnhetsID);
    void VisMediaGruppe(TOracleDataSet* i_dataset, const QString& i_mediagruppeEnhetsIDFeltNavn);

    TQivMiniBilde* Logikk() const { return fLogikk; }
    QLabel* imgThumbnail = nullptr;
    // The picture shown (the placeholder when the unit has none).
    QImage Bilde() const { return fBilde; }
    bool ViserPlassholder() const { return fPlassholder; }
    // The placeholder picture (the first image of imglistUnknown).
    static QImage Plassholder();

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    static QImage TegnPlassholder();
    void VisBilde(const QImage& AImage, bool APlassholder);
    // The debug warning of a picture that could not be read or decoded.
    void Advarsel(const TQivPictureResult& AResult);
    void StartDrag();
    TQivMiniBilde* fLogikk = nullptr;
    TQivPictureSource* fBilder = nullptr;
    QImage fBilde;
    bool fPlassholder = true;
    QPoint fPressPos;
    bool fDragPending = false;
};

// Makes the mini picture of a viewer in the panel (several may share an owner, so it has no name).
TfraMiniBilde* CreateMiniBildeFrame(QWidget* AOwner, const QivRef<IQivDBServices>& i_dbServices,
                                    TQivMetaData_Table* i_table,
                                    IQivPhotoUploading_ExternalObjectViewer* i_externalObjectViewer);
