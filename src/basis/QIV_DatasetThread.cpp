#include "basis/QIV_DatasetThread.h"

#include "basis/L1DebugWindow.h"
#include "platform/common/QivException.h"
#include "platform/oracle/OracleError.h"

#include <QCoreApplication>
#include <QList>
#include <QMessageBox>
#include <QMutex>

namespace {

QMutex gBusyLock;
QList<TOracleSession*> gBusySessions;

void addBusy(TOracleSession* ASession)
{
    QMutexLocker l(&gBusyLock);
    if (gBusySessions.contains(ASession))
        throw Exception(QStringLiteral("Duplicates not allowed"));
    gBusySessions << ASession;
}

void removeBusy(TOracleSession* ASession)
{
    QMutexLocker l(&gBusyLock);
    gBusySessions.removeAll(ASession);
}

} // namespace

std::function<void(const QString& AText)>& QivDataSetThreadShowError()
{
    static std::function<void(const QString&)> show = [](const QString& AText) {
        QMessageBox box(QMessageBox::NoIcon, QCoreApplication::applicationName(), AText, QMessageBox::Ok);
        box.exec();
    };
    return show;
}

bool QivSessionHasDataSetThread(TOracleSession* ASession)
{
    QMutexLocker l(&gBusyLock);
    return gBusySessions.contains(ASession);
}

TQIVDataSetThread::TQIVDataSetThread(TOracleDataSet* ADataSet, TQIVDatasetThreadTerminate AOnTerminate)
    : fOracleDataSet(ADataSet), fOnTerminate(std::move(AOnTerminate)), fSession(ADataSet->Session())
{
    addBusy(fSession);
    // Completion runs on the GUI thread (the thread object lives there), after run() ended.
    connect(this, &QThread::finished, this, &TQIVDataSetThread::Completed, Qt::QueuedConnection);
}

TQIVDataSetThread::~TQIVDataSetThread()
{
    wait();
    removeBusy(fSession);
}

void TQIVDataSetThread::run()
{
    auto fail = [this](const QString& text) {
        fReturnValue = 1;
        fOracleError = true;
        fErrorMessage = text;
        // The worker waits while the user reads the message.
        QMetaObject::invokeMethod(QCoreApplication::instance(), [text] { QivDataSetThreadShowError()(text); },
                                  Qt::BlockingQueuedConnection);
    };
    try {
        fOracleDataSet->SetActive(true);
    } catch (const EOracleError& e) {
        fail(e.Message());
    } catch (const Exception& e) {
        // Not only database errors: any failure is shown and reported as one.
        fail(e.Message());
    } catch (const std::exception& e) {
        fail(QString::fromUtf8(e.what()));
    } catch (...) {
        fail(QStringLiteral("Ukjent feil under søket"));
    }
}

void TQIVDataSetThread::Completed()
{
    QIV_ASSERT(sender() == this);
    try {
        if (fOnTerminate)
            fOnTerminate(this);
    } catch (...) {
        delete this;
        throw;
    }
    delete this;
}

void QivStartDataSetThread(TOracleDataSet* ADataSet, const QString& ASQL, TQIVDatasetThreadTerminate AOnTerminate)
{
    QIV_ASSERT(ADataSet != nullptr);
    if (QivSessionHasDataSetThread(ADataSet->Session()))
        throw Exception(QStringLiteral("Kan ikkje starte søk før det forrige er avslutta eller avbrutt"));
    ADataSet->Close();
    if (!ASQL.isEmpty())
        ADataSet->SetSQL(ASQL);
    DebugWindow()->xBegin(QStringLiteral("TQIVDataSetThread.Create"));
    auto* thread = new TQIVDataSetThread(ADataSet, std::move(AOnTerminate));
    thread->start();
    DebugWindow()->xEnd(QStringLiteral("TQIVDataSetThread.Create"));
}
