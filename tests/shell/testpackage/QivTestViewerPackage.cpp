// A small viewer package for the tests: a shared library with the two entry points of every
// viewer package (from the package template), holding one viewer class, "TQivTestViewer".
#include "viewers/widgets/QIV_ViewerPackage.h"

#include <QLabel>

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

// A reference held by the test, which makes the package refuse to be unregistered.
QivRef<IQIVDynamicLoadPackage>& Held()
{
    static QivRef<IQIVDynamicLoadPackage> held;
    return held;
}

} // namespace

TQivPackageUnit& QivPackageUnit()
{
    static TQivPackageUnit unit([](IQivDynamicLoadPackageEx& APackage) { APackage.AddViewer(&TestViewerClass); });
    return unit;
}

extern "C" {

// For the tests: holds (or lets go of) a reference to the package object.
__attribute__((visibility("default"))) void QivTestPackageHoldReference(bool AHold)
{
    if (AHold)
        Held() = QivPackageUnit().RegisterPackage(QivPackageUnit().Application());
    else
        Held().reset();
}
}
