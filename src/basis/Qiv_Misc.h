#pragma once
// Opening files with their associated program and moving files.
#include <QString>

// Opens the file or address with the desktop's associated program; failures are silent.
void QivShellOpen(const QString& AFileNameOrAddress);
// The same, started with the file's folder as working folder.
void QivShellOpenInFolder(const QString& AFileName);
// Moves the file (copying across file systems); an existing target is replaced only when asked.
// Failures raise with the message prefixed by what was being moved.
void QivMoveFile(const QString& AFrom, const QString& ATo, bool AReplaceExisting);
