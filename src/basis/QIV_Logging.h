#pragma once
// An in-memory log with nested sections; its window (QIV_LogViewer) shows it.
#include "basis/QIV_Basis.h"
#include "basis/QIV_Interaction.h"
#include <QStringList>

class TQivLogging : public TInterfacedObject, public IQivLogging {
public:
    void CopyLinesTo(QStringList& ALines) override;
    void Clear() override;
    // Shows the log modally, through the user interaction (TQivLogViewerRequest).
    void ShowLog() override;
    void Print(const QString& AText) override;
    void Warning(const QString& AText) override;
    void Bug(const QString& AText, const QString& AWhere) override;
    void BeginSection(const QString& AName) override;
    void EndSection(const QString& AName) override;

private:
    void AddLine(const QString& AText);
    QStringList fLines;
    int fNestingLevel = 0;
};

// The "Logg" window over a log.
class TQivLogViewerRequest : public TQivFormRequest {
public:
    bool ShowForm() override { return QivShowRegisteredForm(*this); }
    QivRef<IQivLogging> Logging;
};
