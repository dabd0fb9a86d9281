// A small program that upgrades itself from the database as the real one does at start-up. Built
// twice with two versions compiled in; the self-update test registers the newer build and starts
// the older one.
//
//   kolvane_selvtest -u user/password@database -resultat FILE [--registrer] [-vent MS]
//
// With --registrer it stores its own file as a new version of itself, with its library. Otherwise
// it runs the upgrade step of start-up (answering every question with the default button, as a
// user who presses Enter) and, when it was not replaced and restarted, writes the version of the
// library it loaded and where from, its own version and its parameters to FILE. With -vent it waits that long at each question and each piece of the
// download, so that the windows can be looked at.
#include "basis/QIV_Utilities.h"
#include "platform/oracle/OracleSession.h"
#include "shell/QIV_DynamicModuleVersionControl.h"
#include "basis/widgets/QIV_InteractionDialogs.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <array>
#include <cstdint>
#include <dlfcn.h>

// The program's own library, beside it.
extern "C" const char* KolvaneSelvtestLibraryVersion();

namespace {

// The framework's code is in shared libraries, so this file alone would be tiny. Bytes that do not
// compress give it the size of a real program file, which the download tests rely on (a transfer
// in many pieces, larger than the disk they fill).
constexpr std::array<unsigned char, 256 * 1024> MakeBallast()
{
    std::array<unsigned char, 256 * 1024> bytes{};
    std::uint32_t x = 2463534242u;
    for (unsigned char& b : bytes) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = static_cast<unsigned char>(x);
    }
    return bytes;
}
[[gnu::used]] constexpr std::array<unsigned char, 256 * 1024> Ballast = MakeBallast();

void Append(const QString& AFile, const QString& ALine)
{
    QFile f(AFile);
    if (f.open(QIODevice::Append))
        f.write((ALine + QLatin1Char('\n')).toUtf8());
}

// The version the loaded library answers and the file it was loaded from.
QString LoadedLibrary()
{
    const char* version = KolvaneSelvtestLibraryVersion();
    Dl_info info{};
    const QString file = dladdr(version, &info) && info.dli_fname ? QString::fromLocal8Bit(info.dli_fname) : QString();
    return QString::fromLatin1(version) + QLatin1Char(' ') + QFileInfo(file).canonicalFilePath();
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    // The result file is a full path, which the switch reader would take for a switch.
    const QString result = args.value(args.indexOf(QStringLiteral("-resultat")) + 1);
    // The program's dialogs, each message also written to the result.
    class TRecordingInteraction : public TQivDialogInteraction {
    public:
        QString Result;
        TQivMessageAnswer ShowMessage(const TQivMessageRequest& ARequest) override
        {
            Append(Result, QStringLiteral("melding ") + ARequest.Text);
            return TQivDialogInteraction::ShowMessage(ARequest);
        }
    };
    auto interaction = std::make_shared<TRecordingInteraction>();
    interaction->Result = result;
    QivSetInteraction(interaction);
    try {
        TOracleSession session;
        if (!QivLogonFromValue(&session, QivStartupLogonValue(args))) {
            Append(result, QStringLiteral("ingen pålogging"));
            return 2;
        }
        session.LogOn();
        TQivModuleVersionControl control;
        control.SetSession(&session);
        if (args.contains(QStringLiteral("--registrer"))) {
            control.RegisterApplication();
            session.Commit();
            Append(result, QStringLiteral("registrert ") +
                               FileVersionToText(GetFileVersionNumber(QCoreApplication::applicationFilePath())));
            return 0;
        }
        // The user presses Enter at every question.
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [] {
            if (QWidget* modal = QApplication::activeModalWidget())
                for (QPushButton* button : modal->findChildren<QPushButton*>())
                    if (button->isDefault() || modal->findChildren<QPushButton*>().size() == 1) {
                        button->click();
                        return;
                    }
        });
        const int pause = args.value(args.indexOf(QStringLiteral("-vent")) + 1).toInt();
        answer.start(qMax(20, pause));
        if (pause > 0)
            control.OnProgress = [pause](qint64, qint64) { QThread::msleep(ulong(pause)); };
        QivUpgradeAtStartup(&control, &session);
        Append(result, QStringLiteral("bibliotek ") + LoadedLibrary());
        Append(result, QStringLiteral("versjon ") +
                           FileVersionToText(GetFileVersionNumber(QCoreApplication::applicationFilePath())));
        Append(result, QStringLiteral("argumenter ") + args.mid(1).join(QLatin1Char(' ')));
    } catch (const Exception& e) {
        Append(result, QStringLiteral("feil ") + e.Message());
        return 1;
    }
    return 0;
}
