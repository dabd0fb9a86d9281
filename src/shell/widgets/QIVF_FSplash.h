#pragma once
// The splash screen shown from start-up until the main window is ready.
#include <QLabel>
#include <QPixmap>
#include <QWidget>

class TSplashScreen : public QWidget {
    Q_OBJECT
public:
    explicit TSplashScreen(QWidget* AParent = nullptr);
    ~TSplashScreen() override;
    QLabel* Image = nullptr;
    QLabel* Image1 = nullptr;
    QLabel* LblVersion = nullptr;
    // The picture with its rounded corners (transparent where the corners are cut).
    const QPixmap& Picture() const { return fPicture; }
private:
    QPixmap fPicture;
};

// Set while the splash screen exists.
extern TSplashScreen* SplashScreen;

// Creates the splash screen, shows it and paints it at once.
TSplashScreen* QivShowSplashScreen();
// Frees the splash screen (the start-up routine does this when the main window is ready).
void QivFreeSplashScreen();
// The splash picture's transparent colour and the corner pixels painted in it.
QRgb QivSplashTransparentColor();
QList<QPoint> QivSplashCornerPixels();
