#include "platform/common/QivException.h"
#include <QFileInfo>

void QivAssertFailed(const char* expr, const char* file, int line)
{
    throw EAssertionFailed(QStringLiteral("Assertion failed: %1 (%2, line %3)")
                               .arg(QString::fromUtf8(expr), QFileInfo(QString::fromUtf8(file)).fileName())
                               .arg(line));
}

void QivAssertFailedText(const QString& text, const char* file, int line)
{
    throw EAssertionFailed(QStringLiteral("%1 (%2, line %3)")
                               .arg(text, QFileInfo(QString::fromUtf8(file)).fileName())
                               .arg(line));
}
