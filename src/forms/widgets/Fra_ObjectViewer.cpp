/*
 * Gives viewer frames their names, their tie to the owner and to a metadata table, and plain
 * answers that subclasses override. A frame is named twice: provisionally while it is constructed,
 * then by AfterConstruction once its real class is known. Attaching a browser stores it and then
 * runs Init; stepping and the database services both go through that stored browser.
 */
#include "forms/widgets/Fra_ObjectViewer.h"

#include "basis/L1DebugWindow.h"
#include "basis/QIV_DOABasis.h"
#include "basis/QIV_Interaction.h"
#include "meta/QIV_MetaController.h"
#include "meta/QIV_MetaData.h"
#include "platform/common/QivException.h"

#include <atomic>

namespace {

// Only ever goes up, so the number of a destroyed frame is not used again.
std::atomic<int> gCreatedFrames{0};

// Drops one leading T: "TQivViewHTML" gives "QivViewHTML"; a name without it is returned
// unchanged.
QString ResourceName(const QString& AClassName)
{
    return AClassName.startsWith(QLatin1Char('T')) ? AClassName.mid(1) : AClassName;
}

} // namespace

QString QivViewObjectNotReadyText(const QString& i_id)
{
    return QStringLiteral("Skal vise objekt: ") + i_id + QStringLiteral(", men vieweren er ikke ferdig ennå.");
}

int TQivObjectViewerFrame::CreatedFrames()
{
    return gCreatedFrames.load();
}

TQivObjectViewerFrame::TQivObjectViewerFrame(QObject* AOwner) : QFrame(qobject_cast<QWidget*>(AOwner))
{
    // A non-widget owner cannot be the Qt parent, so its destruction is tied to the frame's here.
    // With the frame as context, the connection ends if the frame goes first.
    if (AOwner && !qobject_cast<QWidget*>(AOwner))
        connect(AOwner, &QObject::destroyed, this, [this] { delete this; });
    fNumber = ++gCreatedFrames;
    setFrameShape(QFrame::NoFrame);
    setObjectName(ResourceName(fClassName) + QString::number(fNumber));
}

TQivObjectViewerFrame::TQivObjectViewerFrame(QObject* AOwner, TQIV_MetaController* AMetaController, int ATableId)
    : TQivObjectViewerFrame(AOwner)
{
    QIV_ASSERT(AMetaController != nullptr);
    QivRef<IQIVMetaData> metaData = AMetaController->MetaData();
    QIV_ASSERT(metaData != nullptr);
    fMetaTable = metaData->FindTableByID(ATableId);
    QIV_ASSERT(fMetaTable != nullptr);
}

TQivObjectViewerFrame::~TQivObjectViewerFrame()
{
    TL1DebugSection section(QStringLiteral("TQivObjectViewerFrame.Destroy [") + fClassName + QLatin1Char(']'));
    fBrowser.reset();
}

void TQivObjectViewerFrame::AfterConstruction()
{
    // metaObject() is virtual and answers the derived class only after all constructors have run,
    // so this cannot move into the constructor.
    fClassName = QString::fromLatin1(metaObject()->className());
    setObjectName(ResourceName(fClassName) + QString::number(fNumber));
}

void TQivObjectViewerFrame::ViewObject(const QString& i_idOfObjectToView, const QivRef<IQIVObjectViewerArgument>&)
{
    QivTell(QivViewObjectNotReadyText(i_idOfObjectToView));
}

void TQivObjectViewerFrame::ClearObject(bool)
{
    throw Exception(QivClearObjectNotImplementedText);
}

void TQivObjectViewerFrame::ParentWindowClosing(TCloseAction&)
{
}

QWidget* TQivObjectViewerFrame::GetControl()
{
    return this;
}

QivRef<IQIVObjectViewerBrowser> TQivObjectViewerFrame::GetBrowser()
{
    return fBrowser;
}

void TQivObjectViewerFrame::SetBrowser(const QivRef<IQIVObjectViewerBrowser>& ABrowser)
{
    // Stored before Init runs, because an Init override may ask for the browser's services.
    fBrowser = ABrowser;
    if (ABrowser)
        Init(nullptr);
}

bool TQivObjectViewerFrame::GotoNextObject()
{
    QIV_ASSERT(fBrowser != nullptr);
    return fBrowser->GotoNextObject(false);
}

bool TQivObjectViewerFrame::GotoPreviousObject()
{
    QIV_ASSERT(fBrowser != nullptr);
    return fBrowser->GotoPreviousObject(false);
}

void TQivObjectViewerFrame::BeforeVisible(bool&)
{
}

void TQivObjectViewerFrame::BeforeInvisible(bool&)
{
}

void TQivObjectViewerFrame::Init(const QivRef<IQivViewerInitArguments>&)
{
}

QivRef<IQivDBServices> TQivObjectViewerFrame::GetBrowserDBServices()
{
    return fBrowser ? fBrowser->GetDBServices() : nullptr;
}

QivRef<IQivDBServices> TQivObjectViewerFrame::GetDBServices()
{
    return GetBrowserDBServices();
}
