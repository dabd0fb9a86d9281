#pragma once
// The plain message box of the shell: the application title as caption and one OK button,
// asked through the program's user interaction (so it stands above the splash screen too).
#include "basis/QIV_Basis.h"

#include <QString>

void QivShowMessage(const QString& AText, TMsgDlgType ADlgType = mtInformation);
