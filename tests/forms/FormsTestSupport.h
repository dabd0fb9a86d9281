#pragma once
// What the tests of the forms share: the started main data module of the demo's photo archive
// (application 1) with its meta controller, a browser that records what its viewer asks of it,
// and a way to let windows that were closed go.
#include "shell/ShellTestSupport.h"

#include "basis/QIV_DOABasis.h"
#include "meta/QIV_DoaMetaController.h"
#include "meta/QIV_MetaController.h"
#include "meta/QIV_MetaData.h"
#include "platform/oracle/OracleQuery.h"
#include "platform/oracle/OracleSession.h"

#include <QCoreApplication>
#include <QEvent>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

// A browser over given services that counts the steps its viewer asks for.
class TRecordingBrowser : public TInterfacedObject, public IQIVObjectViewerBrowser {
public:
    explicit TRecordingBrowser(QivRef<IQivDBServices> AServices = nullptr) : Services(std::move(AServices)) {}
    bool GotoNextObject(bool i_stepOverWithSameID) override
    {
        Steps << (i_stepOverWithSameID ? QStringLiteral("neste over") : QStringLiteral("neste"));
        return Answer;
    }
    bool GotoPreviousObject(bool i_stepOverWithSameID) override
    {
        Steps << (i_stepOverWithSameID ? QStringLiteral("forrige over") : QStringLiteral("forrige"));
        return Answer;
    }
    void BrowseObjects(const QStringList& i_objectIDs) override { Browsed = i_objectIDs; }
    QivRef<IQivDBServices> GetDBServices() override { return Services; }

    QivRef<IQivDBServices> Services;
    QStringList Steps;
    QStringList Browsed;
    bool Answer = true;
};

class FormsTest : public MainDataModuleTest {
protected:
    void SetUp() override
    {
        MainDataModuleTest::SetUp();
        StartDataModule();
    }
    TQIV_MetaController* Controller() const { return QIVFdmMain->TheMetaController; }
    TQivMetaData_Table* Table(int AId) const { return Controller()->MetaData()->FindTableByID(AId); }
    // New services on a session of their own, as a search form gets them.
    QivRef<IQivDBServices> NewServices() const { return QIVFdmMain->OracleDBServices()->Clone(); }
    // Lets the windows that were closed (and everything else deleted later) go.
    static void Flush() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
    // The server process of the services' session.
    static QString BackendPid(const QivRef<IQivDBServices>& AServices)
    {
        return AServices->SelectString(QStringLiteral("select to_number(sys_context('userenv', 'sessionid')) from dual"),
                                       QString());
    }
};
