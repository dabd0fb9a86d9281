#pragma once
// The browser of a viewer that nothing feeds: every step and every request tells the user that
// no browser is defined. The program keeps one shared instance while it runs.
#include "basis/QIV_Basis.h"

// The message every request of the dummy browser shows.
inline const QString QivNoBrowserDefinedText = QStringLiteral("Ingen \"Browser\" definert");

class TQivMultiObjectViewerDummyBrowser : public TInterfacedObject, public IQIVObjectViewerBrowser {
public:
    bool GotoNextObject(bool i_stepOverWithSameID) override;
    bool GotoPreviousObject(bool i_stepOverWithSameID) override;
    void BrowseObjects(const QStringList& i_objectIDs) override;
    QivRef<IQivDBServices> GetDBServices() override { return nullptr; }
};

// The shared instance: made at start-up, released at the end; null outside that time.
QivRef<IQIVObjectViewerBrowser> QivMultiObjectViewerDummyBrowser();
void QivCreateMultiObjectViewerDummyBrowser();
void QivFreeMultiObjectViewerDummyBrowser();
