#pragma once
// An in-memory log with nested sections, and the window that shows it.
#include "basis/QIV_Basis.h"
#include "basis/QIV_Interaction.h"
#include <QDialog>
#include <QStringList>

class QPlainTextEdit;
class QPushButton;

class TQivLogging : public TInterfacedObject, public IQivLogging {
public:
    void CopyLinesTo(QStringList& ALines) override;
    void Clear() override;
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

// The "Logg" window.
class TfrmLogViewer : public QDialog {
    Q_OBJECT
public:
    explicit TfrmLogViewer(QWidget* AParent = nullptr);
    // Shows the log modally, through the user interaction.
    static void Execute(const QivRef<IQivLogging>& i_logging);
    void SetLogging(const QivRef<IQivLogging>& i_logging);

    QPlainTextEdit* Memo1 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* BtnClose = nullptr;

private:
    void Button1Click();
    void CopyLogToMemo();
    QivRef<IQivLogging> fLogging;
};
