/*
 * Builds a dialog with two tabs: one shows the program's picture, name, version and download
 * address, the other lists version information for the program and its loaded modules. The picture
 * is copied from the splash screen in the constructor, so the dialog must be made while the splash
 * exists but does not need it afterwards. The module list is built anew at each show event:
 * showEvent calls FormShow, which asks ModuleFiles for the paths and reads the version strings of
 * each file. Mouse clicks on the two labels arrive through eventFilter.
 */
#include "shell/widgets/QIVF_FVersionInfo.h"

#include "basis/QIV_Utilities.h"
#include "platform/common/QivException.h"
#include "shell/widgets/QIVF_FSplash.h"
#include "shell/QIVF_UViewerDefinitions.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMouseEvent>
#include <QUrl>
#include <QVBoxLayout>

TFormVersionInfo* FormVersionInfo = nullptr;

TFormVersionInfo::TFormVersionInfo(QWidget* AParent)
    : QDialog(AParent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                           | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("FormVersionInfo"));
    setWindowTitle(QApplication::applicationDisplayName());

    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl);

    // Applikasjon
    auto* appPage = new QWidget;
    auto* appLayout = new QVBoxLayout(appPage);
    Image = new QLabel;
    Image->setObjectName(QStringLiteral("Image"));
    Image->setAlignment(Qt::AlignCenter);
    // A QLabel has no click signal, so the dialog watches the label's events and handles the mouse
    // release in eventFilter.
    Image->installEventFilter(this);
    appLayout->addWidget(Image, 1);
    LblApplicationName = new QLabel(QStringLiteral("Kolvane – fotoarkiv og samlingsforvaltning for museer"));
    LblApplicationName->setObjectName(QStringLiteral("LblApplicationName"));
    LblVersion = new QLabel;
    LblVersion->setObjectName(QStringLiteral("LblVersion"));
    LblHttpLink = new QLabel(QivDownloadPageAddress);
    LblHttpLink->setObjectName(QStringLiteral("LblHttpLink"));
    LblHttpLink->setCursor(Qt::PointingHandCursor);
    LblHttpLink->installEventFilter(this);
    appLayout->addWidget(LblApplicationName);
    appLayout->addWidget(LblVersion);
    appLayout->addWidget(LblHttpLink);
    PageControl->addTab(appPage, QStringLiteral("Applikasjon"));

    // Programmoduler
    auto* modulePage = new QWidget;
    auto* moduleLayout = new QVBoxLayout(modulePage);
    VersionInfo = new QPlainTextEdit;
    VersionInfo->setObjectName(QStringLiteral("VersionInfo"));
    VersionInfo->setReadOnly(true);
    VersionInfo->setLineWrapMode(QPlainTextEdit::NoWrap);
    VersionInfo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    VersionInfo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QPalette palette = VersionInfo->palette();
    // The read-only text gets the button colour as its background, so that it does not look like a
    // field to type in.
    palette.setColor(QPalette::Base, palette.color(QPalette::Button));
    VersionInfo->setPalette(palette);
    ActionCopy = new QAction(QStringLiteral("Kopier"), this);
    ActionCopy->setObjectName(QStringLiteral("ActionCopy"));
    connect(ActionCopy, &QAction::triggered, this, &TFormVersionInfo::ActionCopyExecute);
    // With this policy the context menu consists of the widget's own actions, so the action must
    // also be added to the widget to appear there.
    VersionInfo->setContextMenuPolicy(Qt::ActionsContextMenu);
    VersionInfo->addAction(ActionCopy);
    ButtonCopy = new QPushButton(QStringLiteral("Kopier"));
    ButtonCopy->setObjectName(QStringLiteral("ButtonCopy"));
    connect(ButtonCopy, &QPushButton::clicked, this, &TFormVersionInfo::ActionCopyExecute);
    moduleLayout->addWidget(VersionInfo, 1);
    moduleLayout->addWidget(ButtonCopy, 0, Qt::AlignRight);
    PageControl->addTab(modulePage, QStringLiteral("Programmoduler"));

    // FormCreate
    LblVersion->setText(QStringLiteral("Versjon ")
                        + FileVersionToText(GetFileVersionNumber(QCoreApplication::applicationFilePath())));
    QIV_ASSERT(SplashScreen);
    QIV_ASSERT(!SplashScreen->Picture().isNull());
    QImage picture = SplashScreen->Picture().toImage().convertToFormat(QImage::Format_ARGB32);
    // The top-left pixel lies in the splash picture's cut corner, so its value is the one that
    // marks the transparent area.
    const QRgb transparent = picture.pixel(0, 0);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (picture.pixel(x, y) == transparent)
                picture.setPixel(x, y, qRgba(0, 0, 0, 0));
    // The label holds a pixmap of its own from here on, so freeing the splash screen does not
    // affect the dialog.
    Image->setPixmap(QPixmap::fromImage(picture));
    Image->setMinimumSize(picture.size());
}

// Collects the paths without duplicates in three steps: the program, then what the process has
// mapped, then loaded packages that the map did not show. If the map cannot be opened, the program
// and the packages are still listed.
QStringList TFormVersionInfo::ModuleFiles()
{
    const QString program = QCoreApplication::applicationFilePath();
    QStringList files{program};
    // The package files loaded during the run, wherever they were loaded from.
    QStringList packageFiles;
    if (TQivLoadablePackageList* packages = QivLoadablePackages())
        for (int i = 0; i < packages->Count(); ++i)
            if (packages->Item(i)->Loaded()) {
                // The map shows resolved paths, so symbolic links are resolved here to make the
                // comparison below match. canonicalFilePath answers an empty string for a file
                // that no longer exists, and such a package is left out.
                const QString path = QFileInfo(packages->Item(i)->FullPath()).canonicalFilePath();
                if (!path.isEmpty() && !packageFiles.contains(path))
                    packageFiles << path;
            }
    // The shared objects of the program's own folder and the package files, in the order the
    // process has them mapped.
    const QString folder = QFileInfo(program).absolutePath() + u'/';
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (maps.open(QIODevice::ReadOnly | QIODevice::Text)) {
        // Files under /proc report a size of 0, so the whole text is read in one go instead of
        // looping until atEnd().
        const QList<QByteArray> lines = maps.readAll().split('\n');
        for (const QByteArray& line : lines) {
            // In a line of the map the path comes last, so it starts at the first slash. Lines
            // without one, such as anonymous memory, name no file.
            const int slash = int(line.indexOf('/'));
            if (slash < 0)
                continue;
            const QString path = QString::fromLocal8Bit(line.mid(slash)).trimmed();
            const bool ownLibrary = path.startsWith(folder) && path.contains(QStringLiteral(".so"));
            // A library is usually mapped in several segments, each with a line of its own; only
            // the first adds the path.
            if ((ownLibrary || packageFiles.contains(path)) && !files.contains(path))
                files << path;
        }
    }
    for (const QString& path : packageFiles)
        if (!files.contains(path))
            files << path;
    return files;
}

void TFormVersionInfo::FormShow()
{
    VersionInfo->clear();
    QStringList lines;
    for (const QString& file : ModuleFiles()) {
        QStringList block;
        GetFileVersionStrings(file, block);
        // Each file's block is followed by an empty line, a rule and another empty line.
        lines << block << QString() << QStringLiteral("--------------") << QString();
    }
    VersionInfo->setPlainText(lines.join(u'\n'));
}

// The list is refreshed before the base class handles the event, so packages loaded since the last
// time are included.
void TFormVersionInfo::showEvent(QShowEvent* AEvent)
{
    FormShow();
    QDialog::showEvent(AEvent);
}

bool TFormVersionInfo::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    if (AEvent->type() == QEvent::MouseButtonRelease) {
        if (AWatched == Image) {
            // accept() hides the dialog without deleting it, so FormVersionInfo stays valid and
            // the box can be shown again.
            accept();
            return true;
        }
        if (AWatched == LblHttpLink) {
            LblHttpLinkClick();
            return true;
        }
    }
    return QDialog::eventFilter(AWatched, AEvent);
}

void TFormVersionInfo::ActionCopyExecute()
{
    // The whole text is copied whatever the user had selected, and it stays selected afterwards as
    // a sign of what was taken.
    VersionInfo->selectAll();
    QApplication::clipboard()->setText(VersionInfo->toPlainText());
}

void TFormVersionInfo::LblHttpLinkClick()
{
    QDesktopServices::openUrl(QUrl(LblHttpLink->text()));
}
