#pragma once
// The plain message box of the shell. Replaceable, so that tests can read what would be shown.
#include "basis/QIV_Basis.h"

#include <QString>
#include <functional>

using TQivShowMessageProc = std::function<void(const QString& AText, TMsgDlgType ADlgType)>;

// When set, every QivShowMessage goes here instead of to a message box.
extern TQivShowMessageProc QivShowMessageHook;

// A modal message box with the application title as caption and one OK button.
void QivShowMessage(const QString& AText, TMsgDlgType ADlgType = mtInformation);
