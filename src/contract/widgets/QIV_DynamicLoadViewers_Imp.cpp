/*
 * Keeps a package's viewer classes and operation handlers, creates viewers by class name, and
 * decides when the package may be let go. TQivPackageUnit holds the package: its setup callback
 * fills it, RegisterPackage passes the handlers to the application and hands the package out, and
 * UnRegisterPackage drops it once CanUnregister agrees. That check rests on reference counts,
 * where one reference belongs to the holder, and on the record of viewers made. Registering again
 * after a drop builds a fresh package.
 */
#include "contract/widgets/QIV_DynamicLoadViewers_Imp.h"

#include "basis/L1DebugWindow.h"
#include "meta/QIV_MetaData.h"
#include "platform/common/QivException.h"
#include "contract/QIV_Application.h"

#include <QStringList>

// A class is entered once, compared by address: with two entries, adding the first pointer again
// returns 0 and the count stays 2.
int TQivDynamicLoadViewerList::Add(const TQivViewerFrameClass* AViewer)
{
    const int index = fItems.indexOf(AViewer);
    if (index >= 0)
        return index;
    fItems.append(AViewer);
    return fItems.size() - 1;
}

// Names match without regard to case and the first match wins, so a later class of the same name
// is not reached by name.
int TQivDynamicLoadViewerList::IndexOf(const QString& AClassName) const
{
    for (int i = 0; i < fItems.size(); ++i)
        if (fItems[i]->ClassName.compare(AClassName, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int TQivOperationNameHandlerConnectionList::Add(std::unique_ptr<TQivOperationNameHandlerConnection> AItem)
{
    fItems.push_back(std::move(AItem));
    return int(fItems.size()) - 1;
}

void TQivOperationNameHandlerConnectionList::SetItem(int AIndex,
                                                     std::unique_ptr<TQivOperationNameHandlerConnection> AItem)
{
    fItems.at(AIndex) = std::move(AItem);
}

// ---------------------------------------------------------------------------------------------

TQivDynamicLoadPackage::~TQivDynamicLoadPackage()
{
    DebugWindow()->Print(QStringLiteral("Sletter dynamisk pakke ") + GetViewerList());
    FViewerList.Clear();
    FOperationHandlerList.Clear();
}

QivRef<IQIVObjectViewer> TQivDynamicLoadPackage::CreateViewer(const QString& ViewerName,
                                                              const QivRef<IQIVDynamicLoadViewerData>& ViewerData)
{
    // An unknown name gives null before ViewerData is looked at; only a known one needs it.
    const int index = FViewerList.IndexOf(ViewerName);
    if (index < 0)
        return nullptr;
    QIV_ASSERT(ViewerData != nullptr);
    const TQivViewerFrameClass* viewerClass = FViewerList.Item(index);
    QIV_ASSERT(viewerClass->Create != nullptr);
    QivRef<IQIVObjectViewer> viewer =
        viewerClass->Create(ViewerData->GetOwner(), ViewerData->GetMetaController(), ViewerData->GetTableID());
    if (viewer) {
        LiveViewerCount(); // forgets the viewers that are gone
        // The viewer is recorded weakly, so this entry does not keep it alive.
        FMadeViewers.push_back({viewer, viewer->GetControl()});
    }
    return viewer;
}

int TQivDynamicLoadPackage::LiveViewerCount()
{
    // An entry goes only when the viewer is released and its control is destroyed too; either one
    // left still counts, and CanUnregister then refuses.
    std::erase_if(FMadeViewers, [](const TMadeViewer& v) { return v.Viewer.expired() && v.Control.isNull(); });
    return int(FMadeViewers.size());
}

bool TQivDynamicLoadPackage::ViewerExists(const QString& ViewerName)
{
    return FViewerList.IndexOf(ViewerName) >= 0;
}

QString TQivDynamicLoadPackage::GetViewerList()
{
    QStringList names;
    for (int i = 0; i < FViewerList.Count(); ++i)
        names << FViewerList.Item(i)->ClassName;
    return names.join(QStringLiteral(", "));
}

void TQivDynamicLoadPackage::InitializePackage(const QivRef<IQIVDynamicLoadPackageData>& PackageData)
{
    FPackageData = PackageData;
}

int TQivDynamicLoadPackage::AddViewer(const TQivViewerFrameClass* AViewer)
{
    // A null class takes index -1 and so ends in the exception; a repeated one returns its
    // existing index.
    const int index = AViewer ? FViewerList.Add(AViewer) : -1;
    if (index < 0)
        throw EAssertionFailed(QStringLiteral("Klarte ikkje å legge viewer til viewerliste"));
    return index;
}

int TQivDynamicLoadPackage::AddOperationHandler(const QString& AName, const QivRef<IQivOperationHandler>& AHandler)
{
    QIV_ASSERT(!AName.isEmpty());
    QIV_ASSERT(AHandler != nullptr);
    auto item = std::make_unique<TQivOperationNameHandlerConnection>();
    item->FName = AName;
    item->FHandler = AHandler;
    return FOperationHandlerList.Add(std::move(item));
}

void TQivDynamicLoadPackage::RegisterOperationHandlers(const QivRef<IQIVApplication>& AnApplication)
{
    for (int i = 0; i < FOperationHandlerList.Count(); ++i) {
        TQivOperationNameHandlerConnection* item = FOperationHandlerList.GetItem(i);
        AnApplication->RegisterOperationHandler(item->FName, item->FHandler);
    }
}

bool TQivDynamicLoadPackage::CanUnregister()
{
    // The unit's own reference makes the count 1; a second means that the package is still held
    // elsewhere.
    if (RefCount() > 1)
        return false;
    // A viewer window still open would run code of a package that is gone.
    if (LiveViewerCount() > 0)
        return false;
    // The list itself holds one reference to each handler, so a count of 2 means something else,
    // such as an operation, still has it.
    for (int i = 0; i < FOperationHandlerList.Count(); ++i)
        if (FOperationHandlerList.GetItem(i)->FHandler->GetRefCount() > 1)
            return false;
    return true;
}

void TQivDynamicLoadPackage::AssertIfRefCountIsLarge()
{
    const long count = RefCount();
    if (count != 1)
        throw EAssertionFailed(QStringLiteral("Reference count for object %1, classname %2, is %3")
                                   .arg(QString::asprintf("%p", static_cast<void*>(this)),
                                        QStringLiteral("TQivDynamicLoadPackage"))
                                   .arg(count));
}

// ---------------------------------------------------------------------------------------------

TQivPackageUnit::TQivPackageUnit(TSetup ASetup) : fSetup(std::move(ASetup))
{
    MakePackage();
}

TQivPackageUnit::~TQivPackageUnit()
{
    // A package still held by the host at the end is a fault of the host; never throw here.
    if (fPackage && fPackage->RefCount() != 1)
        DebugWindow()->Warning(QStringLiteral("Reference count for object %1, classname %2, is %3")
                                   .arg(QString::asprintf("%p", static_cast<void*>(fPackage.get())),
                                        QStringLiteral("TQivDynamicLoadPackage"))
                                   .arg(fPackage->RefCount()));
    fPackage.reset();
}

void TQivPackageUnit::MakePackage()
{
    fPackage = std::make_shared<TQivDynamicLoadPackage>();
    if (fSetup)
        fSetup(*fPackage);
    // Classes added through the unit outlive a dropped package and are entered again here; one
    // that the setup has already added keeps its index.
    for (const TQivViewerFrameClass* viewer : std::as_const(fAddedViewers))
        fPackage->AddViewer(viewer);
}

int TQivPackageUnit::AddViewer(const TQivViewerFrameClass* AViewer)
{
    if (AViewer && !fAddedViewers.contains(AViewer))
        fAddedViewers << AViewer;
    // Without a package the class is only remembered for the next MakePackage, and the result is
    // -1.
    return fPackage ? fPackage->AddViewer(AViewer) : -1;
}

QivRef<IQIVDynamicLoadPackage> TQivPackageUnit::RegisterPackage(const QivRef<IQIVApplication>& AnApplication)
{
    QIV_ASSERT(AnApplication != nullptr);
    if (!fPackage)
        MakePackage();
    fApplication = AnApplication;
    fPackage->RegisterOperationHandlers(AnApplication);
    return fPackage;
}

bool TQivPackageUnit::UnRegisterPackage()
{
    if (!fPackage)
        return true;
    // A refusal leaves the package and the application reference as they were, so the call can be
    // repeated once the viewers and references are gone.
    if (!fPackage->CanUnregister())
        return false;
    fPackage.reset();
    fApplication.reset();
    return true;
}
