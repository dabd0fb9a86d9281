// A small viewer package for the tests: a shared library with the two entry points of every
// viewer package, holding one viewer class, "TQivTestViewer".
#include "shell/contract/QIV_Application.h"
#include "shell/contract/QIV_DynamicLoadViewers_Imp.h"

#include <QLabel>

// What the host reads of the package before loading it: the package interface and the version
// of the program it is built for.
class TQivTestViewerPackagePlugin : public QObject {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QIV_DYNAMIC_LOAD_PACKAGE_IID FILE "QivPackage.json")
};

namespace {

class TQivTestViewer : public TInterfacedObject, public IQIVObjectViewerEx {
public:
    TQivTestViewer(QObject* AOwner, int ATableId)
        : fLabel(new QLabel(QStringLiteral("Testfremviser %1").arg(ATableId), qobject_cast<QWidget*>(AOwner)))
    {
        fLabel->setObjectName(QStringLiteral("TQivTestViewer"));
    }
    void ViewObject(const QString& i_idOfObjectToView, const QivRef<IQIVObjectViewerArgument>&) override
    {
        fObjectId = i_idOfObjectToView;
    }
    void ClearObject(bool) override { fObjectId.clear(); }
    void ParentWindowClosing(TCloseAction&) override {}
    QWidget* GetControl() override { return fLabel; }
    QivRef<IQIVObjectViewerBrowser> GetBrowser() override { return fBrowser; }
    void SetBrowser(const QivRef<IQIVObjectViewerBrowser>& ABrowser) override { fBrowser = ABrowser; }
    bool GotoNextObject() override { return false; }
    bool GotoPreviousObject() override { return false; }
    QString GetObjectId() override { return fObjectId; }

private:
    QLabel* fLabel;
    QString fObjectId;
    QivRef<IQIVObjectViewerBrowser> fBrowser;
};

const TQivViewerFrameClass TestViewerClass{
    QStringLiteral("TQivTestViewer"),
    [](QObject* AOwner, TQIV_DOAMetaController* AMetaController, int ATableId) -> QivRef<IQIVObjectViewer> {
        QIV_ASSERT(AMetaController != nullptr);
        return std::make_shared<TQivTestViewer>(AOwner, ATableId);
    }};

TQivPackageUnit& Unit()
{
    static TQivPackageUnit unit([](IQivDynamicLoadPackageEx& APackage) { APackage.AddViewer(&TestViewerClass); });
    return unit;
}

// A reference held by the test, which makes the package refuse to be unregistered.
QivRef<IQIVDynamicLoadPackage>& Held()
{
    static QivRef<IQIVDynamicLoadPackage> held;
    return held;
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) void RegisterPackage(const QivRef<IQIVApplication>& AnApplication,
                                                            QivRef<IQIVDynamicLoadPackage>& Result)
{
    Result = Unit().RegisterPackage(AnApplication);
}

__attribute__((visibility("default"))) bool UnRegisterPackage()
{
    return Unit().UnRegisterPackage();
}

// For the tests: holds (or lets go of) a reference to the package object.
__attribute__((visibility("default"))) void QivTestPackageHoldReference(bool AHold)
{
    if (AHold)
        Held() = Unit().RegisterPackage(Unit().Application());
    else
        Held().reset();
}
}

#include "QivTestViewerPackage.moc"
