/*
 * Provides the shared low-level services: cursors, error texts, message formatting, settings
 * access, command-line and keyboard queries, temporary files, the hourglass and the current drag
 * object. Hourglass tokens raise and lower one count in the wait manager, which sets the screen
 * cursor; the cursor routines turn that into at most one Qt override. The drag object sits in a
 * file-level pointer that its constructor and destructor maintain, and a post routine frees it
 * when the application goes. The cursor, wait and drag state has no locking; only the registration
 * of post routines takes a mutex.
 */
#include "basis/QIV_Basis.h"

#include <QGuiApplication>
#include <QCoreApplication>
#include <QMutex>
#include <QThread>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QRandomGenerator>
#include <QSettings>

#include <cerrno>
#include <cstring>

// ---------------------------------------------------------------------------------------------
// Cursors

namespace {

// A function-local static is built on first use, so the table is ready however early a cursor is
// installed.
QHash<int, QCursor>& InstalledCursors()
{
    static QHash<int, QCursor> cursors;
    return cursors;
}

TCursor gScreenCursor = crDefault;
// True while our entry is on Qt's stack of override cursors. It keeps each push matched by one
// pop.
bool gScreenCursorOverridden = false;

} // namespace

QCursor QivCursor(TCursor ACursor)
{
    switch (ACursor) {
    case crDefault:
    case crArrow: return QCursor(Qt::ArrowCursor);
    case crHourGlass: return QCursor(Qt::WaitCursor);
    case crDrag: return QCursor(Qt::DragMoveCursor);
    case crNoDrop: return QCursor(Qt::ForbiddenCursor);
    case crMultiDrag: return QCursor(Qt::DragCopyCursor);
    case crHandPoint: return QCursor(Qt::PointingHandCursor);
    default: break;
    }
    // The table is asked only for numbers the switch does not know, so a cursor installed under a
    // standard number such as crDrag is not used here.
    auto it = InstalledCursors().constFind(ACursor);
    return it != InstalledCursors().constEnd() ? *it : QCursor(Qt::ArrowCursor);
}

void QivSetScreenCursor(TCursor AId, const QCursor& ACursor)
{
    InstalledCursors().insert(AId, ACursor);
}

void QivSetScreenCursorValue(TCursor ACursor)
{
    // The number is remembered even without a GUI application, so QivScreenCursorValue answers the
    // same in a console program.
    gScreenCursor = ACursor;
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    if (ACursor == crDefault) {
        if (gScreenCursorOverridden) {
            QGuiApplication::restoreOverrideCursor();
            gScreenCursorOverridden = false;
        }
    } else if (gScreenCursorOverridden) {
        // Replaces the top entry instead of pushing a second one; otherwise the single restore for
        // crDefault would uncover the older override.
        QGuiApplication::changeOverrideCursor(QivCursor(ACursor));
    } else {
        QGuiApplication::setOverrideCursor(QivCursor(ACursor));
        gScreenCursorOverridden = true;
    }
}

TCursor QivScreenCursorValue()
{
    return gScreenCursor;
}

// ---------------------------------------------------------------------------------------------
// Errors

QString QivInternalErrorText(const QString& AMessage, const QString& AWhere)
{
    QString text = QStringLiteral("Intern feil: \r\n\r\n") + AMessage + QStringLiteral("\r\n\r\n")
                   + QStringLiteral("Vennligst kontakt support dersom dette er uventet.");
    if (!AWhere.isEmpty())
        text += QStringLiteral("\r\n") + QStringLiteral("Problemet oppstod i: ") + AWhere;
    return text;
}

void QivRaiseInternalError(const QString& AMessage, const QString& AWhere)
{
    throw Exception(QivInternalErrorText(AMessage, AWhere));
}

void QivAbort()
{
    throw EAbort(QStringLiteral("Operasjon avbrutt."));
}

QString QivNotImplementedText(const QString& AFeature)
{
    return QStringLiteral("Beklager, denne funksjonen er ikke implementert ennå:\r\n\r\n") + AFeature
           + QStringLiteral("\r\n\r\n") + QStringLiteral("Dersom det ser ut som om vi har glemt denne ")
           + QStringLiteral("funksjonen fullstendig, kontakt support!");
}

void QivRaiseNotImplemented(const QString& AFeature)
{
    throw Exception(QivNotImplementedText(AFeature));
}

// ---------------------------------------------------------------------------------------------
// Formatting of message texts

QString QivFormat(const QString& AFormat, const QVariantList& AArgs)
{
    // Builds the one exception used for every formatting error: a format that ends too early, an
    // unknown type, too few arguments or a value that does not convert.
    auto invalid = [&AFormat]() -> Exception {
        return Exception(QStringLiteral("Formatet '%1' er ugyldig eller passer ikke med argumentene").arg(AFormat));
    };
    QString out;
    int argIndex = 0;
    const int n = int(AFormat.size());
    for (int i = 0; i < n; ++i) {
        const QChar c = AFormat[i];
        if (c != u'%') {
            out += c;
            continue;
        }
        if (++i >= n)
            throw invalid();
        if (AFormat[i] == u'%') {
            out += u'%';
            continue;
        }
        // [index ":"] ["-"] [width] ["." prec] type
        auto readNumber = [&](int& value) {
            bool any = false;
            value = 0;
            if (i < n && AFormat[i] == u'*') {
                if (argIndex >= AArgs.size())
                    throw invalid();
                value = AArgs[argIndex++].toInt();
                ++i;
                return true;
            }
            while (i < n && AFormat[i].isDigit()) {
                value = value * 10 + AFormat[i].digitValue();
                ++i;
                any = true;
            }
            return any;
        };
        int number = 0;
        bool hasNumber = readNumber(number);
        if (hasNumber && i < n && AFormat[i] == u':') {
            // The first number was an index, not a width. Later specifiers without an index go on
            // from here: in "%1:s %s" the second one takes argument 2.
            argIndex = number;
            ++i;
            hasNumber = false;
        }
        bool leftAlign = false;
        if (i < n && AFormat[i] == u'-') {
            leftAlign = true;
            ++i;
        }
        int width = -1;
        if (hasNumber)
            width = number;
        else if (readNumber(number))
            width = number;
        int precision = -1;
        if (i < n && AFormat[i] == u'.') {
            ++i;
            // A point without digits leaves number at 0, so "%.f" means precision 0, while a
            // missing point keeps -1 and selects the default of the type.
            readNumber(number);
            precision = number;
        }
        if (i >= n || argIndex >= AArgs.size())
            throw invalid();
        const QVariant& arg = AArgs[argIndex++];
        QString piece;
        switch (AFormat[i].toLower().unicode()) {
        case 's':
            piece = arg.toString();
            if (precision >= 0)
                piece = piece.left(precision);
            break;
        case 'd':
        case 'u': {
            bool ok = false;
            const qlonglong v = arg.toLongLong(&ok);
            if (!ok)
                throw invalid();
            // Zeros are added to the bare digits and the sign comes last, so that "%.4d" with -42
            // gives "-0042" and not "0-42".
            piece = QString::number(qAbs(v));
            if (precision > 0)
                piece = piece.rightJustified(precision, u'0');
            if (v < 0)
                piece.prepend(u'-');
            break;
        }
        case 'x': {
            bool ok = false;
            const qulonglong v = arg.toULongLong(&ok);
            if (!ok)
                throw invalid();
            piece = QString::number(v, 16).toUpper();
            if (precision > 0)
                piece = piece.rightJustified(precision, u'0');
            break;
        }
        case 'f':
        case 'e':
        case 'g':
        case 'n':
        case 'm': {
            bool ok = false;
            const double v = arg.toDouble(&ok);
            if (!ok)
                throw invalid();
            const char t = char(AFormat[i].toLower().unicode());
            if (t == 'g')
                piece = QString::number(v, 'g', precision < 0 ? 15 : precision);
            else if (t == 'e')
                piece = QString::number(v, 'e', precision < 0 ? 15 : precision);
            else
                piece = QString::number(v, 'f', precision < 0 ? 2 : precision);
            break;
        }
        case 'p':
            piece = QString::number(arg.toULongLong(), 16).toUpper().rightJustified(8, u'0');
            break;
        default: throw invalid();
        }
        // The width is a minimum: shorter text is filled with spaces, on the right after "-" and
        // otherwise on the left, and longer text is kept whole.
        if (width > piece.size())
            piece = leftAlign ? piece.leftJustified(width) : piece.rightJustified(width);
        out += piece;
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// Registry

std::unique_ptr<QSettings> QivUserRegistry()
{
    return std::make_unique<QSettings>(QSettings::UserScope, QStringLiteral("QIV"), QStringLiteral("Kolvane"));
}

QString QivRegistryGroup(const QString& ARegistryKey)
{
    // QSettings separates groups with "/", so backslashes are converted first; the loops then
    // strip every leading and trailing separator. A key of separators alone gives an empty group.
    QString group = ARegistryKey;
    group.replace(u'\\', u'/');
    while (group.startsWith(u'/'))
        group.remove(0, 1);
    while (group.endsWith(u'/'))
        group.chop(1);
    return group;
}

// ---------------------------------------------------------------------------------------------
// Command line and keyboard

QString QivGetCmdLineSwitchValue(const QStringList& AArguments, const QString& ASwitch, const QString& ASwitchChars,
                                 bool AIgnoreCase)
{
    const QString wanted = AIgnoreCase ? ASwitch.toUpper() : ASwitch;
    auto isSwitch = [&ASwitchChars](const QString& p) { return !p.isEmpty() && ASwitchChars.contains(p[0]); };
    QString current;
    bool haveCurrent = false;
    for (int i = 0; i < AArguments.size(); ++i) {
        const QString& param = AArguments[i];
        if (isSwitch(param)) {
            current = param.mid(1);
            if (AIgnoreCase)
                current = current.toUpper();
            haveCurrent = true;
        }
        // The next parameter counts as a value only when it does not itself begin with a switch
        // character. A switch without a value does not end the search: for "u", the list "-u -v -u
        // x" still gives "x".
        if (haveCurrent && current == wanted && i + 1 < AArguments.size() && !isSwitch(AArguments[i + 1]))
            return AArguments[i + 1];
    }
    return QString();
}

QString QivGetCmdLineSwitchValue(const QString& ASwitch, const QString& ASwitchChars, bool AIgnoreCase)
{
    return QivGetCmdLineSwitchValue(QCoreApplication::arguments(), ASwitch, ASwitchChars, AIgnoreCase);
}

Qt::KeyboardModifiers QivGetAsyncShiftState()
{
    // The mask drops other modifiers, such as the keypad flag, so callers can compare the result
    // directly with combinations of Shift, Alt and Ctrl.
    return QGuiApplication::queryKeyboardModifiers() & (Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier);
}

Qt::MouseButtons QivGetAsyncMouseButtons()
{
    // Qt already reports the logical buttons, so a swapped mouse needs no exchange here.
    return QGuiApplication::mouseButtons() & (Qt::LeftButton | Qt::RightButton | Qt::MiddleButton);
}

bool QivIsCtrlDown()
{
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ControlModifier);
}

// ---------------------------------------------------------------------------------------------
// Small routines

bool QivVarHasValue(const QVariant& V)
{
    return V.isValid() && !V.isNull();
}

QString QivGetTempPath()
{
    const QString path = QDir::tempPath();
    if (path.isEmpty() || !QDir(path).exists())
        throw Exception(QStringLiteral("Finner ikke mappen for midlertidige filer: %1").arg(path));
    // The separator is added only if missing, because a root folder already ends with one, and the
    // whole path then gets the platform's separators.
    return QDir::toNativeSeparators(path.endsWith(u'/') ? path : path + u'/');
}

QString QivGetTempFileName(const QString& AFolder, const QString& APrefix, bool ACreateUnique)
{
    QString folder = AFolder;
    if (!folder.isEmpty() && !folder.endsWith(u'/') && !folder.endsWith(QDir::separator()))
        folder += QDir::separator();
    // At most three characters of the prefix are used: "ABCD" with number 1 gives "ABC1.tmp".
    const QString prefix = APrefix.left(3);
    auto nameOf = [&](quint32 n) { return folder + prefix + QString::number(n, 16).toUpper() + QStringLiteral(".tmp"); };
    if (!ACreateUnique)
        return nameOf(1);
    if (!QDir(folder.isEmpty() ? QStringLiteral(".") : folder).exists())
        throw Exception(QStringLiteral("Kan ikke lage midlertidig fil i %1: %2")
                            .arg(AFolder, QString::fromLocal8Bit(std::strerror(ENOENT))));
    quint32 start = QRandomGenerator::global()->bounded(1u, 0xFFFFu);
    for (quint32 k = 0; k < 0xFFFFu; ++k) {
        // Visits each number from 1 to 65535 once, from a random start, and wraps around. With
        // start 65534 the first try is 65535 (FFFF.tmp) and the next is 1.
        const quint32 n = (start + k) % 0xFFFFu + 1;
        QFile file(nameOf(n));
        if (file.exists())
            continue;
        // NewOnly makes the check and the creation one step, so a file that another process
        // creates after exists() is not taken over.
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            file.close();
            return file.fileName();
        }
        // If the file exists by now, someone else took the name and the next number is tried. An
        // open error without a file, as in a folder that cannot be written, would probably repeat
        // for each number, so it is raised at once.
        if (file.error() != QFileDevice::OpenError || file.exists())
            continue;
        throw Exception(QStringLiteral("Kan ikke lage midlertidig fil i %1: %2").arg(AFolder, file.errorString()));
    }
    throw Exception(QStringLiteral("Kan ikke lage midlertidig fil i %1: for mange filer").arg(AFolder));
}

QString QivBoolTo01(bool B)
{
    return B ? QStringLiteral("1") : QStringLiteral("0");
}

// ---------------------------------------------------------------------------------------------
// Hourglass

TQivWaitManager* QivWaitManager()
{
    static TQivWaitManager manager;
    return &manager;
}

IQivWait TQivWaitManager::Wait()
{
    IQivWait token;
    TurnOn();
    // Marked after TurnOn, so the token owns exactly the level just raised. Returning it moves or
    // elides it and leaves the count alone.
    token.fHeld = true;
    return token;
}

void TQivWaitManager::TurnOn()
{
    ++fWaitLevel;
    QivSetScreenCursorValue(crHourGlass);
}

// Every call must match an earlier TurnOn. The default cursor returns when the count reaches 0;
// below 0 it is also set first, and then the assertion is raised.
void TQivWaitManager::TurnOff()
{
    --fWaitLevel;
    if (fWaitLevel <= 0)
        QivSetScreenCursorValue(crDefault);
    if (fWaitLevel < 0)
        throw EAssertionFailed(QStringLiteral("TQivWaitManager.TurnOff, unbalanced On Off\r\n(Too many offs)"));
}

// Leaves the count alone, so the outstanding tokens still balance. The next TurnOn shows the
// hourglass again.
void TQivWaitManager::UnexpectedTurnOff()
{
    QivSetScreenCursorValue(crDefault);
}

IQivWait::IQivWait(const IQivWait& AOther)
{
    if (AOther.fHeld) {
        QivWaitManager()->TurnOn();
        fHeld = true;
    }
}

IQivWait::IQivWait(IQivWait&& AOther) noexcept : fHeld(AOther.fHeld)
{
    // The level passes to the new token without being raised or lowered; the emptied source has
    // nothing left to release.
    AOther.fHeld = false;
}

IQivWait& IQivWait::operator=(const IQivWait& AOther)
{
    if (this != &AOther) {
        // As with interface references: the new one is counted before the old one is released.
        if (AOther.fHeld)
            QivWaitManager()->TurnOn();
        Release();
        fHeld = AOther.fHeld;
    }
    return *this;
}

IQivWait& IQivWait::operator=(IQivWait&& AOther) noexcept
{
    if (this != &AOther) {
        // Gives up our own level before taking over the other's: two held tokens at level 2 end as
        // one held token at level 1.
        Release();
        fHeld = AOther.fHeld;
        AOther.fHeld = false;
    }
    return *this;
}

IQivWait::~IQivWait()
{
    Release();
}

void IQivWait::Release()
{
    if (fHeld) {
        // Cleared before TurnOff, so a second Release or the destructor cannot lower the level
        // again.
        fHeld = false;
        QivWaitManager()->TurnOff();
    }
}

void IQivWait::UnexpectedTurnOff()
{
    QIV_ASSERT(QivWaitManager());
    QivWaitManager()->UnexpectedTurnOff();
}

// ---------------------------------------------------------------------------------------------
// Drag object

namespace {

// The current drag object, deleted through SetCurrent when it is replaced or cleared.
TQivDragControlObject* gCurrentDragObject = nullptr;

void FreeCurrentDragObjectAtExit()
{
    TQivDragControlObject::FreeCurrent();
}

} // namespace

TQivDragControlObject::TQivDragControlObject(QObject* AControl) : QObject(nullptr), FControl(AControl)
{
    static bool cleanupRegistered = false;
    // QivAddPostRoutine does nothing without an application object, so the flag is set only when
    // one exists and a later drag object can try again.
    if (!cleanupRegistered && QCoreApplication::instance()) {
        QivAddPostRoutine(FreeCurrentDragObjectAtExit);
        cleanupRegistered = true;
    }
    SetCurrent(this);
}

TQivDragControlObject::~TQivDragControlObject()
{
    // Keeps the pointer from dangling when the object is deleted directly. When SetCurrent deletes
    // it, the pointer has already moved on and is left alone.
    if (gCurrentDragObject == this)
        gCurrentDragObject = nullptr;
}

TQivDragControlObject* TQivDragControlObject::Current()
{
    return gCurrentDragObject;
}

void TQivDragControlObject::SetCurrent(TQivDragControlObject* ADragObject)
{
    // Setting the same object again must not delete it.
    if (gCurrentDragObject == ADragObject)
        return;
    TQivDragControlObject* previous = gCurrentDragObject;
    // The pointer changes before the delete, so code run by the old object's destruction already
    // sees the new current object.
    gCurrentDragObject = ADragObject;
    delete previous;
}

void TQivDragControlObject::FreeCurrent()
{
    SetCurrent(nullptr);
}

TQivDragModifier TQivDragControlObject::GetModifier() const
{
    const Qt::KeyboardModifiers keys = QGuiApplication::queryKeyboardModifiers();
    const bool shift = keys.testFlag(Qt::ShiftModifier);
    const bool ctrl = keys.testFlag(Qt::ControlModifier);
    if (shift && ctrl)
        return dmBoth;
    if (shift)
        return dmShift;
    if (ctrl)
        return dmControl;
    return dmNone;
}

// Picks the cursor for one drag-over step and updates the stored modifier. The target's
// AcceptModifier call counts for one query only, since each path clears it; the target has to
// repeat it on each drag-over.
TCursor TQivDragControlObject::GetDragCursor(bool Accepted, int X, int Y)
{
    QObject* target = FAcceptModifier;
    if (!Accepted) {
        if (OnChangeModifier && FModifier != dmUnknown) {
            bool modify = false;
            // The handler is told that the modifier is gone, but its answer is not used: the
            // stored value is reset in any case.
            OnChangeModifier(this, target, X, Y, dmUnknown, modify);
        }
        FModifier = dmUnknown;
        FAcceptModifier = nullptr;
        return crNoDrop;
    }
    // Keys count only when a target has accepted modifiers and the feature is switched on;
    // otherwise the state is dmUnknown and the plain drag cursor results.
    const TQivDragModifier newModifier = (target && FActivateModifier) ? GetModifier() : dmUnknown;
    if (OnChangeModifier && newModifier != FModifier) {
        bool modify = false;
        OnChangeModifier(this, target, X, Y, newModifier, modify);
        // The handler may refuse the change. The old modifier then stays, its cursor is shown, and
        // the handler is asked again at the next query while the keys still differ.
        if (modify)
            FModifier = newModifier;
    } else {
        FModifier = newModifier;
    }
    FAcceptModifier = nullptr;
    switch (FModifier) {
    case dmShift: return FShiftCursor;
    case dmControl: return FControlCursor;
    case dmBoth: return FBothCursor;
    default: return crDrag;
    }
}

namespace {
// The routines this copy of the code registered; its static destructor takes them out again.
struct TPostRoutines {
    QList<void (*)()> routines;
    ~TPostRoutines()
    {
        for (auto r : std::as_const(routines)) {
            // Taken off Qt's list first, so Qt cannot later call into code that is gone or run the
            // routine twice. It is run here only while the application object still exists.
            qRemovePostRoutine(r);
            if (QCoreApplication::instance())
                r();
        }
    }
};
TPostRoutines& PostRoutines()
{
    static TPostRoutines list;
    return list;
}
} // namespace

void QivAddPostRoutine(void (*ARoutine)())
{
    // Registered from whatever thread first needs the service.
    static QMutex lock;
    QMutexLocker locker(&lock);
    // A routine already in the list is not added again, so repeated registration leaves one call
    // at exit. Without an application object the request is dropped, not stored for later.
    if (!QCoreApplication::instance() || PostRoutines().routines.contains(ARoutine))
        return;
    PostRoutines().routines << ARoutine;
    qAddPostRoutine(ARoutine);
}

