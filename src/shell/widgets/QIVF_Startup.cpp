/*
 * Brings the program up and down around an ordered list of units. QivRunProgram fills a
 * TQivUnitSequence, runs its initialisations, builds the main window, enters the message loop and
 * finally runs the finalisations backwards. The sequence keeps a single count of initialised
 * units, which decides both where Initialize goes on and what Finalize undoes. The order in
 * QivAddProgramUnits therefore carries meaning: a unit may rely on those added before it, during
 * start-up and shutdown alike.
 */
#include "shell/widgets/QIVF_Startup.h"
#include "shell/QIVF_UViewerDefinitions.h"

#include "basis/L1DebugWindow.h"
#include "basis/L1StopWatch.h"
#include "basis/L1basis.h"
#include "basis/QIV_Interaction.h"
#include "basis/widgets/L1misc.h"
#include "basis/L1dbmisc.h"
#include "basis/QIV_DoaSessionMonitor.h"
#include "basis/Qiv_ClipBrd.h"
#include "meta/QIV_MetaData_Operations_Imp.h"
#include "meta/QIV_Package_MetaData_Pakke.h"
#include "meta/QIV_QuerySystem.h"
#include "forms/Qiv_MultiObjectViewer.h"
#include "forms/widgets/Qiv_StandardBrowseImplementation.h"
#include "platform/oracle/OracleSession.h"
#include "shell/DoaNLS.h"
#include "shell/widgets/QIVF_ApplicationObject.h"
#include "shell/QIVF_DMain.h"
#include "shell/QIV_DBListOpenDialog.h"
#include "shell/widgets/QIVF_FMain.h"
#include "shell/widgets/QIVF_FSplash.h"
#include "shell/widgets/QIVF_FVersionInfo.h"
#include "shell/QIV_CursorsLoad.h"
#include "shell/QIV_ShowMessage.h"
#include "shell/widgets/QIVP_StaticLinkQIVFellesMediagrupper.h"
#include "shell/widgets/QIVP_StaticLinkMiniDokumentKort.h"
#include "shell/widgets/QIVP_StaticLinkQIVFellesViewer.h"
#include "shell/widgets/QIVP_StaticLinkQIV_NH_OBJEKT.h"
#include "shell/widgets/U_ToparkStaticViewers.h"
#include "shell/widgets/U_FotoStaticViewers.h"

#include <QApplication>
#include <QIcon>
#include <QFileInfo>

// ---------------------------------------------------------------------------------------------

TQivUnitSequence::~TQivUnitSequence()
{
    // Covers the case where an exception leaves the owner's scope before Finalize was called;
    // after an explicit call the count is 0 and nothing runs twice.
    Finalize();
}

void TQivUnitSequence::Add(const QString& AName, std::function<bool()> AInitialization,
                           std::function<void()> AFinalization)
{
    fUnits.push_back({AName, std::move(AInitialization), std::move(AFinalization)});
}

void TQivUnitSequence::AddSkipped(const QString& AName)
{
    // The name is captured by value, as the function runs later, in Initialize. It answers true,
    // so a skipped unit does not halt the start-up.
    Add(AName, [AName] {
        QivStartupSkipped(AName);
        return true;
    });
}

bool TQivUnitSequence::Initialize()
{
    // The count is also the index of the next unit. A unit added after a completed run would be
    // the only one initialised by a second call.
    while (fInitialized < int(fUnits.size())) {
        // This reference points into the vector, so an initialisation must not add units to the
        // sequence that is running it.
        TQivUnit& unit = fUnits[fInitialized];
        QivStartupLog()->BeginSection(unit.Name);
        bool goOn = true;
        try {
            // A unit without an initialisation counts as successful.
            goOn = !unit.Initialization || unit.Initialization();
        } catch (...) {
            // The log section is closed before the exception goes on. The count is not raised, so
            // a unit that throws is not finalised: if the third unit throws, the count stays at 2
            // and only the first two are undone.
            QivStartupLog()->EndSection(unit.Name);
            throw;
        }
        QivStartupLog()->EndSection(unit.Name);
        // A unit that asks for a halt has still made what its finalisation frees.
        ++fInitialized;
        if (!goOn) {
            QivStartupLog()->Print(QStringLiteral("Programmet avsluttes etter ") + unit.Name);
            return false;
        }
    }
    return true;
}

void TQivUnitSequence::Finalize()
{
    while (fInitialized > 0) {
        // The count goes down before the finalisation runs, so a unit whose finalisation throws is
        // not finalised again by a later call.
        TQivUnit& unit = fUnits[--fInitialized];
        if (unit.Finalization)
            unit.Finalization();
    }
}

QStringList TQivUnitSequence::UnitNames() const
{
    QStringList names;
    for (const TQivUnit& unit : fUnits)
        names << unit.Name;
    return names;
}

QStringList TQivUnitSequence::InitializedUnits() const
{
    QStringList names;
    for (int i = 0; i < fInitialized; ++i)
        names << fUnits[i].Name;
    return names;
}

// ---------------------------------------------------------------------------------------------

void QivAddProgramUnits(TQivUnitSequence& ASequence, const QStringList& AArguments)
{
    // The splash screen comes first so that it stands while the other units start. Its
    // finalisation matters when start-up ends early; otherwise QivCreateMainWindow has freed the
    // splash already.
    ASequence.Add(
        QStringLiteral("QIVF_FSplash"),
        [] {
            // Every window of the program, the picture windows among them, carries its icon.
            QApplication::setWindowIcon(QIcon(QStringLiteral(":/qiv/main/kolvane.svg")));
            QivShowSplashScreen();
            return true;
        },
        [] { QivFreeSplashScreen(); });
    ASequence.Add(QStringLiteral("L1DebugWindow"), [] {
        // Reads the display name, which QivRunProgram sets before it runs the sequence.
        DebugWindow()->SetApplicationName(QApplication::applicationDisplayName());
        return true;
    });
    ASequence.Add(
        QStringLiteral("QIV_Basis"),
        [] {
            // Here and in several units below the result is ignored: the call itself is the
            // initialisation, made at a fixed place in the order.
            QivWaitManager();
            TQivDragControlObject::FreeCurrent();
            return true;
        },
        [] { TQivDragControlObject::FreeCurrent(); });
    ASequence.Add(QStringLiteral("L1Basis"), [] {
        L1WaitCursor();
        return true;
    });
    ASequence.Add(QStringLiteral("L1DBMisc"), [] {
        L1Bookmark();
        return true;
    });
    ASequence.Add(QStringLiteral("QIV_QuerySystem_Imp"), [] {
        QivConstraintReaders();
        QivConstraintHandlers();
        return true;
    });
    // This unit has nothing to initialise and stands in the list for its finalisation.
    ASequence.Add(
        QStringLiteral("F_BekreftOperasjon"), [] { return true; }, [] { QivClearOperationExemptions(); });
    ASequence.Add(
        QStringLiteral("DoaNLS"),
        [] {
            // Norwegian whatever the machine's locale; a machine without Qt's translations keeps
            // Qt's own English texts.
            if (!QivUseNorwegianLocale())
                QivStartupLog()->Warning(QStringLiteral("Fant ikke Qt sine norske oversettelser"));
            // QLocale() takes the default locale at the moment of the call, so the Norwegian
            // locale has to be chosen first.
            DoaNLSInitialize(QLocale());
            return true;
        },
        [] { QivForgetNorwegianLocale(); });
    // The list of running dataset threads is the unit's own, there from the start.
    ASequence.Add(QStringLiteral("QIV_DatasetThread"), [] { return true; });
    ASequence.Add(QStringLiteral("QIV_DoaSessionMonitor"), [] {
        QivDoaSessionMonitor();
        return true;
    });
    ASequence.Add(QStringLiteral("L1misc"), [] {
        L1ProgressBarStatusReporter();
        return true;
    });
    ASequence.Add(QStringLiteral("L1StopWatch"), [] {
        StopWatch();
        return true;
    });
    ASequence.Add(QStringLiteral("QIV_Package_MetaData_Pakke"), [] {
        Package_PAKKA();
        return true;
    });
    ASequence.Add(QStringLiteral("Qiv_ClipBrd"), [] {
        TQivTableObjectsClipboardObject::MimeType();
        return true;
    });
    ASequence.AddSkipped(QStringLiteral("Qiv_Actions"));
    ASequence.Add(
        QStringLiteral("QIV_MultiObjectViewerDummyBrowser"),
        [] {
            QivCreateMultiObjectViewerDummyBrowser();
            return true;
        },
        [] { QivFreeMultiObjectViewerDummyBrowser(); });
    ASequence.Add(
        QStringLiteral("QIV_DBList"),
        [] {
            TQivDBListOpenDialog::SetRememberedDirId(0);
            return true;
        },
        [] { QivSetListLookups({}); });
    // The arguments are captured by value, since the function runs later than this call. Its
    // answer goes straight to Initialize, so false halts the program here, before the units of the
    // main window and the viewers.
    ASequence.Add(
        QStringLiteral("QIVF_DMain"), [AArguments] { return QivCreateMainDataModule(AArguments); },
        [] { QivFreeMainDataModule(); });
    ASequence.Add(QStringLiteral("QIVF_UViewerDefinitions"), [] {
        DebugWindow()->Print(QStringLiteral("Initaliserer QIVF_UViewerDefinitions"));
        return true;
    });
    ASequence.AddSkipped(QStringLiteral("QIVF_FDynamicVersionControl"));
    ASequence.Add(
        QStringLiteral("QIVF_FMain"),
        [] {
            QivInitializeMainWindowUnit();
            return true;
        },
        [] {
            // The application object owns the main window and the version box.
            delete FormVersionInfo;
            FormVersionInfo = nullptr;
            // The version box is a child of the main window, which deletes its children. It must
            // go first, or FormVersionInfo would point to freed memory when deleted. If the
            // windows were never made, both pointers are null and nothing happens.
            delete FormMain;
            FormMain = nullptr;
        });
    ASequence.Add(
        QStringLiteral("QIVStandardBrowseImplementation"),
        [] {
            QivInstallStandardBrowseImplementation();
            return true;
        },
        [] { QivRemoveStandardBrowseImplementation(); });
    ASequence.Add(QStringLiteral("QIV_CursorsLoad"), [] {
        QivLoadCursors();
        return true;
    });
    // The viewer packages linked into the program register themselves here.
    ASequence.Add(
        QStringLiteral("fremviserpakkene"),
        [] {
            QivStaticLinkQIVFellesViewer();
            QivStaticLinkFotoViewers();
            QivStaticLinkMiniDokumentKort();
            QivStaticLinkQIVFellesMediagrupper();
            QivStaticLinkTopark();
            QivStaticLinkQIV_NH_OBJEKT();
            // Registration needs both the main data module and its package list; without either,
            // the packages stay linked but unregistered.
            if (QIVFdmMain && QivLoadablePackages())
                QivRegisterLinkedPackages();
            return true;
        },
        [] {
            // Unlinks in the reverse order of the linking above. As the last unit in the list this
            // one is finalised first, so the viewers are unlinked before the main window and the
            // data module are freed.
            QivStaticUnlinkQIV_NH_OBJEKT();
            QivStaticUnlinkTopark();
            QivStaticUnlinkQIVFellesMediagrupper();
            QivStaticUnlinkMiniDokumentKort();
            QivStaticUnlinkFotoViewers();
            QivStaticUnlinkQIVFellesViewer();
        });
}

// ---------------------------------------------------------------------------------------------

TFormMain* QivCreateMainWindow(const QString& ACaption)
{
    // The data module is made by the unit QIVF_DMain, so the sequence must have run before this
    // call.
    QIV_ASSERT(QIVFdmMain);
    if (SplashScreen)
        SplashScreen->repaint();
    QApplication::setApplicationDisplayName(QivApplicationTitle);
    qApp->setProperty("helpFile", QivHelpFile);

    FormMain = new TFormMain();
    // The version box needs the splash screen, so it is made while the splash still stands.
    FormVersionInfo = new TFormVersionInfo(FormMain);

    FormMain->SetPanelText(2, QIVFdmMain->OracleDBServices()->GetLogonUsername() + QLatin1Char('@') +
                                  QIVFdmMain->OracleDBServices()->GetLogonDatabase());
    FormMain->SetPanelText(1, QFileInfo(QCoreApplication::applicationFilePath()).fileName());
    // The window system adds the program's name to every title (the display name set above).
    FormMain->setWindowTitle(ACaption == QivApplicationTitle ? QString() : ACaption);

    // The server shows each session under the program's name.
    try {
        // The names only serve to recognise the sessions, so a failure is logged as a warning and
        // start-up goes on. If the first call throws, the second is not tried.
        QIVFdmMain->mainSession->SetApplicationName(QivApplicationTitle + QivMainSessionSuffix);
        QIVFdmMain->listSession->SetApplicationName(QivApplicationTitle + QivListSessionSuffix);
    } catch (const Exception& e) {
        QivStartupLog()->Warning(QStringLiteral("Kunne ikke sette navn på sesjonene: ") + e.Message());
    }

    // The splash stays on top of other windows, so it is removed before the main window and a
    // possible message appear. The version box has its copy of the picture by now.
    QivFreeSplashScreen();
    FormMain->show();
    // Started without an application, the window would stand empty without a word.
    if (!QIVFdmMain->ApplicationsToOffer().isEmpty())
        QivTell(QivNoApplicationMessage(QIVFdmMain->ApplicationsToOffer()), mtInformation);
    return FormMain;
}

int QivRunProgram(const QStringList& AArguments)
{
    // Set before the units run, because the debug window's unit reads it.
    QApplication::setApplicationDisplayName(QivApplicationTitle);
    // Declared outside the try block, so that the units initialised before an exception can still
    // be finalised below.
    TQivUnitSequence units;
    QivAddProgramUnits(units, AArguments);
    int exitCode = 0;
    try {
        // A request to end that came during start-up ends the program before its window opens.
        if (units.Initialize() && !QivCloseRequested()) {
            // When a unit asks for a halt or an end was requested, this part is passed over and
            // the exit code stays 0.
            QivCreateMainWindow();
            exitCode = QApplication::exec();
        }
    } catch (const Exception& e) {
        // The message is shown before the finalisations, while the units that did start are still
        // in place.
        QivShowMessage(e.Message(), mtError);
        exitCode = 1;
    } catch (const std::exception& e) {
        QivShowMessage(QString::fromUtf8(e.what()), mtError);
        exitCode = 1;
    }
    // Reached after a normal end, a halt and both kinds of caught exception.
    units.Finalize();
    return exitCode;
}
