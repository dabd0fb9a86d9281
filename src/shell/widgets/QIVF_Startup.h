#pragma once
// How the program comes up and goes down. The global services are made by an explicit, ordered
// list of unit initialisations; the main data module logs on in the middle of them; then the
// start-up routine builds the main window and runs the message loop. At the end the
// finalisations run in the reverse order of the initialisations that ran.
#include "basis/QIV_Basis.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class TFormMain;
class TFormVersionInfo;

// The product's full name: the application title, and the start of the session names.
inline const QString QivApplicationTitle = QStringLiteral("Kolvane samlingsforvaltning");
// The help file of the program.
inline const QString QivHelpFile = QStringLiteral("qiv.hlp");
// The suffixes of the two sessions' application names.
inline const QString QivMainSessionSuffix = QStringLiteral(" - Hovudsesjon");
inline const QString QivListSessionSuffix = QStringLiteral(" - Listesesjon");

// One unit of the start-up order. Its initialisation answers False when the program must halt.
struct TQivUnit {
    QString Name;
    std::function<bool()> Initialization;
    std::function<void()> Finalization;
};

class TQivUnitSequence {
public:
    TQivUnitSequence() = default;
    TQivUnitSequence(const TQivUnitSequence&) = delete;
    TQivUnitSequence& operator=(const TQivUnitSequence&) = delete;
    ~TQivUnitSequence();

    void Add(const QString& AName, std::function<bool()> AInitialization, std::function<void()> AFinalization = {});
    // A unit whose initialisation this program does not have yet: skipped visibly.
    void AddSkipped(const QString& AName);

    // Runs the initialisations in order; stops at the first that asks for a halt and answers
    // False then. An exception stops the sequence too and goes to the caller.
    bool Initialize();
    // Runs the finalisations of the units initialised so far, in reverse order (once).
    void Finalize();

    QStringList UnitNames() const;
    QStringList InitializedUnits() const;

private:
    std::vector<TQivUnit> fUnits;
    int fInitialized = 0;
};

// The units of the program in their order, with the main data module reading AArguments (the
// program's own command line when empty).
void QivAddProgramUnits(TQivUnitSequence& ASequence, const QStringList& AArguments = QStringList());

// The start-up routine up to the message loop: title, main window, version box, status bar,
// caption, session names; the splash screen is freed at the end. ACaption empty: the title.
TFormMain* QivCreateMainWindow(const QString& ACaption = QString());

// The whole program: units, start-up routine, message loop, finalisations. Answers the exit code.
int QivRunProgram(const QStringList& AArguments = QStringList());
