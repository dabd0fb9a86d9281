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
// A save that went well closes its window, and the program's status bar says where it went:
// "Lagre i liste ferdig: 2 av 2 objekter lagret i lista «Utstilling»".
inline const QString QivListSavedInStatus = QStringLiteral("%1 i lista «%2»");
inline const QString QivListSavedStatus = QStringLiteral("Lagret i lista «%1»");

// Starts the save as a task in its own progress-and-stop window and returns the window at once;
// a save that went well closes the window and says so in the status bar, a failed one shows its
// error and leaves the window standing. Its stop breaks the statement that
// waits, and the save is then rolled back.
TQivTaskWindow* QivStartListSave(const QString& AListName, TQivDBListSave ASave);
