#pragma once
// Opening files with their associated program, moving files, and why a file could not be written.
#include <QString>

// Opens the file or address with the desktop's associated program; failures are silent.
void QivShellOpen(const QString& AFileNameOrAddress);
// The same, started with the file's folder as working folder.
void QivShellOpenInFolder(const QString& AFileName);
// Moves the file (copying across file systems); an existing target is replaced only when asked.
// Failures to put the file in place raise with the message prefixed by what was being moved, and
// leave an existing target as it was. Answers False when the file was copied into place across
// file systems but the source could not be removed after (it stays; a warning is traced).
bool QivMoveFile(const QString& AFrom, const QString& ATo, bool AReplaceExisting);
// Whether a write to the file failed for want of space: the system said so right after it (AError,
// errno as the failing call left it), or the disk has next to nothing left (the error itself may
// be lost on the way through a library).
bool QivDiskFull(const QString& AFile, int AError);
