/*
 * Builds a frame around one HTML browser and fills it with an information page obtained through
 * the database services. Init only stores the services, the table and the two ids, and ShowInfo
 * turns them into HTML, so Init has to come first. Clicked links come back as a signal and are
 * handed to the shell.
 */
#include "forms/widgets/Fra_ApplicationInfo.h"

#include "basis/QIV_DOABasis.h"
#include "basis/Qiv_Misc.h"
#include "forms/QIV_ApplicationInfo.h"
#include "meta/QIV_MetaData.h"
#include "platform/common/QivException.h"

#include <QFont>
#include <QPalette>
#include <QTextBrowser>
#include <QVBoxLayout>

TfraApplicationInfo::TfraApplicationInfo(QWidget* AParent) : QFrame(AParent)
{
    setObjectName(QStringLiteral("fraApplicationInfo"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    HTMLViewer = new QTextBrowser(this);
    HTMLViewer->setObjectName(QStringLiteral("HTMLViewer"));
    // Links are ours to handle: the viewer never follows them itself.
    HTMLViewer->setOpenLinks(false);
    HTMLViewer->setOpenExternalLinks(false);
    HTMLViewer->setFont(QFont(QStringLiteral("Times New Roman")));
    // Qt applies a default style sheet only to HTML set after it, so this has to be in place
    // before ShowInfo calls setHtml.
    HTMLViewer->document()->setDefaultStyleSheet(QStringLiteral("pre, code { font-family: \"Courier New\"; }"));
    QPalette palette = HTMLViewer->palette();
    palette.setColor(QPalette::Base, Qt::white);
    HTMLViewer->setPalette(palette);
    layout->addWidget(HTMLViewer);
    connect(HTMLViewer, &QTextBrowser::anchorClicked, this, &TfraApplicationInfo::HTMLViewerHotSpotClick);
}

void TfraApplicationInfo::Init(const QivRef<IQivDBServices>& i_dbServices, TQivMetaData_Table* i_objectType,
                               int i_applicationID, int i_platformID)
{
    QIV_ASSERT(i_dbServices != nullptr);
    QIV_ASSERT(i_objectType != nullptr);
    fDBServices = i_dbServices;
    // Only the pointer is kept, so the table must stay alive for as long as ShowInfo may be
    // called.
    fObjectType = i_objectType;
    fApplicationID = i_applicationID;
    fPlatformID = i_platformID;
}

void TfraApplicationInfo::ShowInfo()
{
    QIV_ASSERT(fDBServices != nullptr);
    QIV_ASSERT(fObjectType != nullptr);
    HTMLViewer->setHtml(QivGetApplicationInfo(fDBServices, fObjectType->ID(), fApplicationID, fPlatformID));
}

void TfraApplicationInfo::HTMLViewerHotSpotClick(const QUrl& SRC)
{
    QivShellOpen(SRC.toString());
}
