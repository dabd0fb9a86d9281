// A viewer package for the tests of the viewer bases: a shared library with the two entry points
// of every viewer package (from the package template), holding two viewers built on the bases, "TQivTestKortViewer" (a plain
// viewer frame) and "TQivTestRedigerViewer" (an editable one). What they were asked is left in
// properties of their frames.
#include "forms/widgets/Fra_CommonBasicObjectViewer.h"
#include "forms/widgets/Fra_ObjectViewer.h"
#include "forms/widgets/Qiv_ViewerFrameClass.h"
#include "viewers/widgets/QIV_ViewerPackage.h"

namespace {

class TQivTestKortViewer : public TQivObjectViewerFrame {
    Q_OBJECT
public:
    using TQivObjectViewerFrame::TQivObjectViewerFrame;
    void Init(const QivRef<IQivViewerInitArguments>& i_arguments) override
    {
        TQivObjectViewerFrame::Init(i_arguments);
        setProperty("inits", property("inits").toInt() + 1);
    }
    void ViewObject(const QString& i_id, const QivRef<IQIVObjectViewerArgument>&) override
    {
        setProperty("objekt", i_id);
    }
};

class TQivTestRedigerViewer : public TQivCommonBasicObjectViewer {
    Q_OBJECT
public:
    using TQivCommonBasicObjectViewer::TQivCommonBasicObjectViewer;
    void LoadObject() override { setProperty("lastet", property("lastet").toStringList() << FObjectId); }
};

const TQivViewerFrameClass KortViewer = QivViewerFrameClass<TQivTestKortViewer>();
const TQivViewerFrameClass RedigerViewer = QivViewerFrameClass<TQivTestRedigerViewer>();

} // namespace

TQivPackageUnit& QivPackageUnit()
{
    static TQivPackageUnit unit([](IQivDynamicLoadPackageEx& APackage) {
        APackage.AddViewer(&KortViewer);
        APackage.AddViewer(&RedigerViewer);
    });
    return unit;
}

#include "QivTestFormsPackage.moc"
