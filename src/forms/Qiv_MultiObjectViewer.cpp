#include "forms/Qiv_MultiObjectViewer.h"

#include "basis/QIV_Interaction.h"

namespace {

QivRef<IQIVObjectViewerBrowser>& SharedDummyBrowser()
{
    static QivRef<IQIVObjectViewerBrowser> browser;
    return browser;
}

} // namespace

bool TQivMultiObjectViewerDummyBrowser::GotoNextObject(bool)
{
    QivTell(QivNoBrowserDefinedText);
    return false;
}

bool TQivMultiObjectViewerDummyBrowser::GotoPreviousObject(bool)
{
    QivTell(QivNoBrowserDefinedText);
    return false;
}

void TQivMultiObjectViewerDummyBrowser::BrowseObjects(const QStringList&)
{
    QivTell(QivNoBrowserDefinedText);
}

QivRef<IQIVObjectViewerBrowser> QivMultiObjectViewerDummyBrowser()
{
    return SharedDummyBrowser();
}

void QivCreateMultiObjectViewerDummyBrowser()
{
    // A repeated call keeps the existing instance instead of replacing it.
    if (!SharedDummyBrowser())
        SharedDummyBrowser() = std::make_shared<TQivMultiObjectViewerDummyBrowser>();
}

void QivFreeMultiObjectViewerDummyBrowser()
{
    SharedDummyBrowser().reset();
}
