#pragma once
// The photo card viewer of a card table as the photo card search docks it, for the tests on the
// real server: on a session of its own whose current schema is the table's.
#include "forms/FormsTestSupport.h"

#include "shell/QIVF_DMain.h"
#include "shell/QIVF_UViewerDefinitions.h"
#include "shell/widgets/U_FotoStaticViewers.h"
#include "shell/widgets/QIVP_StaticLinkQIVFellesMediagrupper.h"
#include "viewers/widgets/QIVV_FotoKort1.h"

#include <QLineEdit>
#include <vector>

class FotokortViewerTest : public FormsTest {
protected:
    void SetUp() override
    {
        FormsTest::SetUp();
        QivStaticLinkFotoViewers();
        QivRegisterLinkedPackages();
    }
    void TearDown() override
    {
        for (auto& v : Viewers)
            v.reset();
        for (QPointer<QWidget>& f : Frames)
            delete f.data();
        Flush();
        QivStaticUnlinkFotoViewers();
        QivStaticUnlinkQIVFellesMediagrupper();
        FormsTest::TearDown();
    }
    TQIVVFotoark1* Kort(int ATabell, const QString& ASkjema)
    {
        Services = NewServices();
        Supports<IQivOracleDBServices>(Services)->SetCurrentSchema(ASkjema);
        QivRef<IQIVObjectViewer> viewer = QIVFdmMain->CreateViewer(QIVFdmMain, QIVFdmMain->MetaController(), ATabell, QString());
        if (!viewer)
            return nullptr;
        QWidget* frame = viewer->GetControl();
        viewer->SetBrowser(std::make_shared<TRecordingBrowser>(Services));
        frame->resize(1000, 700);
        frame->show();
        Viewers.push_back(viewer);
        Frames.push_back(frame);
        return qobject_cast<TQIVVFotoark1*>(frame);
    }
    // The user types into a line and leaves it.
    static void Skriv(QLineEdit* AEdit, const QString& ATekst)
    {
        AEdit->setText(ATekst);
        AEdit->setModified(true);
        Q_EMIT AEdit->editingFinished();
    }
    QivRef<IQivDBServices> Services;
    std::vector<QivRef<IQIVObjectViewer>> Viewers;
    std::vector<QPointer<QWidget>> Frames;
};
