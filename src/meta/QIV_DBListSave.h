#pragma once
// The saves into saved lists that may wait for the server (TQivDBListSave, made by the lists),
// run as tasks in the progress-and-stop window.
#include "meta/QIV_MetaData.h"

#include <QString>

class TQivTaskWindow;

// The save's window: "Lagre i liste", with "Lagrer i lista <name>"; a save of objects reports
// "%1 av %2 objekter lagret".
inline const QString QivListSaveCaption = QStringLiteral("Lagre i liste");
inline const QString QivListSaveMessage = QStringLiteral("Lagrer i lista %1");

// Starts the save as a task in its own progress-and-stop window and returns the window at once;
// the window tells how the save ended and shows its error. Its stop breaks the statement that
// waits, and the save is then rolled back.
TQivTaskWindow* QivStartListSave(const QString& AListName, TQivDBListSave ASave);
