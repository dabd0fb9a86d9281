// The pictures of the explorer's database root: standard pictures of the platform's style.
#include "shell/QIV_ExplorerDBObjects.h"

#include <QApplication>
#include <QStyle>

namespace {

// The function is only stored here and draws when it is called, at the size asked for. With no
// style it returns an empty list.
const bool gRootPicturesSet = QivSetExplorerRootPictures([](int ASize) {
    QList<QPixmap> drawn;
    QStyle* style = QApplication::style();
    if (!style)
        return drawn;
    const QStyle::StandardPixmap pictures[] = {
        QStyle::SP_DirClosedIcon,   QStyle::SP_DirOpenIcon,     QStyle::SP_ComputerIcon,   QStyle::SP_DirIcon,
        QStyle::SP_DriveHDIcon,     QStyle::SP_DirLinkIcon,     QStyle::SP_DirLinkOpenIcon, QStyle::SP_DirLinkIcon,
        QStyle::SP_FileDialogContentsView, QStyle::SP_DialogApplyButton, QStyle::SP_FileDialogDetailedView,
    };
    // Pictures are told apart by their place in the list alone, so a repeated one keeps its own
    // entry and a changed count stops the build.
    static_assert(std::size(pictures) == QivExplorerRootImageCount);
    for (QStyle::StandardPixmap picture : pictures)
        drawn << style->standardIcon(picture).pixmap(ASize, ASize);
    return drawn;
});

} // namespace
