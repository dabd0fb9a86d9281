#pragma once
// Exceptions of the program. Every failure is an exception carrying the text the user sees.
#include <QString>
#include <QByteArray>
#include <exception>

class Exception : public std::exception {
public:
    explicit Exception(QString message) : fMessage(std::move(message)), fUtf8(fMessage.toUtf8()) {}
    const QString& Message() const noexcept { return fMessage; }
    const char* what() const noexcept override { return fUtf8.constData(); }
    // The run-time class name, as callers that name the error kind need it.
    virtual const char* ClassName() const noexcept { return "Exception"; }
private:
    QString fMessage;
    QByteArray fUtf8;
};

// The silent cancel: every caller treats it as "leave everything as it was" and shows nothing.
class EAbort : public Exception {
public:
    EAbort() : Exception(QStringLiteral("Operation aborted")) {}
    explicit EAbort(const QString& message) : Exception(message) {}
    const char* ClassName() const noexcept override { return "EAbort"; }
};

// A broken assertion: a programming error, named by source file and line.
class EAssertionFailed : public Exception {
public:
    using Exception::Exception;
    const char* ClassName() const noexcept override { return "EAssertionFailed"; }
};

[[noreturn]] void QivAssertFailed(const char* expr, const char* file, int line);
// A broken assertion that carries its own text ("text (file, line n)").
[[noreturn]] void QivAssertFailedText(const QString& text, const char* file, int line);

#define QIV_ASSERT(cond) \
    do { if (!(cond)) QivAssertFailed(#cond, __FILE__, __LINE__); } while (0)

#define QIV_ASSERT_MSG(cond, text) \
    do { if (!(cond)) QivAssertFailedText(QStringLiteral(text), __FILE__, __LINE__); } while (0)
