#pragma once
// The medium picture window: one media file's picture in its stored size, centred in a scroll
// box; one such window at a time, a child of the main window.
#include "basis/QIV_Basis.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

class QLabel;
class QMenu;
class QScrollArea;
class TQivPictureSource;

inline const QString QivMediumBildeNotSupportedText = QStringLiteral("Ikke støttet for ny type foto-applikasjon ennå.");

class TfrmMediumBildeViser : public QWidget {
    Q_OBJECT
public:
    explicit TfrmMediumBildeViser(QWidget* AParent = nullptr);
    ~TfrmMediumBildeViser() override;

    // The window, made on first call; shown and restored.
    static TfrmMediumBildeViser* VisDeg();
    // The open window, or null.
    static TfrmMediumBildeViser* Instance();
    // VisDeg, then shows the media file in it.
    static TfrmMediumBildeViser* VisMediaFilFoto(const QivRef<IQivDBServices>& AServices, qint64 AMediaFilID);

    // Loads the media file's picture, read and decoded off the GUI thread (the picture asked for
    // last is the one shown); any error (and a media file without a stored picture) shows the
    // fallback picture.
    void LoadMediaFil(const QivRef<IQivDBServices>& AServices, qint64 AMediaFilID);
    // The picture asked for last has not come yet.
    bool Loading() const { return fLoading; }

    // What the window shows, and whether it is the fallback picture.
    const QImage& Picture() const { return fPicture; }
    bool ShowsFallback() const { return fShowsFallback; }
    QLabel* image = nullptr;
    QScrollArea* ScrollBox1 = nullptr;
    QMenu* MenuFoto = nullptr;

    // The fallback picture.
    static QImage UnknownImage();

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    void ShowPicture(const QImage& APicture, bool AFallback);
    void PlaceImage();

    QWidget* fCanvas = nullptr;
    TQivPictureSource* fBilder = nullptr;
    QImage fPicture;
    bool fShowsFallback = false;
    bool fLoading = false;
};
