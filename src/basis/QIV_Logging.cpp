/*
 * Gathers log lines in memory; messages and section tags alike go through AddLine, which fixes
 * their indent from the nesting level at that moment.
 */
#include "basis/QIV_Logging.h"

void TQivLogging::AddLine(const QString& AText)
{
    fLines.append(QStringLiteral("   ").repeated(qMax(fNestingLevel, 0)) + AText);
}

void TQivLogging::CopyLinesTo(QStringList& ALines)
{
    // Appends, so lines already in ALines stay.
    ALines.append(fLines);
}

void TQivLogging::Clear()
{
    // The nesting level stays, so sections still open can end evenly.
    fLines.clear();
}

void TQivLogging::ShowLog()
{
    TQivLogViewerRequest request;
    request.Logging = SelfRef<IQivLogging>();
    QivInteraction().ExecuteForm(request);
}

void TQivLogging::Print(const QString& AText)
{
    AddLine(AText);
}

void TQivLogging::Warning(const QString& AText)
{
    AddLine(QStringLiteral("Advarsel: ") + AText);
}

void TQivLogging::Bug(const QString& AText, const QString& AWhere)
{
    AddLine(QStringLiteral("BUG!! ") + AText + QStringLiteral(" [") + AWhere + QStringLiteral("]"));
}

void TQivLogging::BeginSection(const QString& AName)
{
    AddLine(u'<' + AName + u'>');
    ++fNestingLevel;
}

void TQivLogging::EndSection(const QString& AName)
{
    // Lowered first, so the end tag lines up with its start tag.
    --fNestingLevel;
    AddLine(QStringLiteral("</") + AName + u'>');
}
