#pragma once
// Bitmaps from hexadecimal text, file versions, the search path and replacing a file while
// keeping a backup. (Drag detection: QIV_DragDetect.)
#include <QString>
#include <QStringList>

class QImage;

// Loads the bitmap from a whole bitmap file written as hexadecimal text.
void QivHexToBitmap(const QString& AHex, QImage* ABitmap);

// The file name, then "name: value" for each version string the file carries, or "???".
void GetFileVersionStrings(const QString& AFileName, QStringList& AList);
// The file version as (major << 48) + (minor << 32) + (release << 16) + build; -1 when the
// file does not exist or carries no version block. The block is the file's section
// ".kolvane_version" (cmake/KolvaneVersion.cmake puts it there), read without loading the file.
qint64 GetFileVersionNumber(const QString& AFileName);
// The file names of the shared libraries an ELF file needs (empty for any other file).
QStringList GetRequiredModules(const QString& AFileName);
// The folders where an ELF file looks for the shared libraries it needs (its run path), as
// written in the file: "$ORIGIN" is not replaced. Empty for any other file.
QStringList GetLibrarySearchPath(const QString& AFileName);
// The four 16-bit parts joined by ".", for example 2.1.0.35.
QString FileVersionToText(qint64 AVersion);
// The version this program was built as, in the form of GetFileVersionNumber.
qint64 QivBuildFileVersion();

// The file's full path found along the search path (program folder, working folder, PATH);
// the name unchanged when it is not found.
QString SearchFileInPath(const QString& AFileName, const QString& AExtension);
// Moves the source into the target's place; with AKeepBackup the old target is kept as
// target + ".bak". The target is never lost: when the move fails it stays as it was. Answers
// whether the target now holds the source's file, also when a source copied across file
// systems could not be removed after.
bool ReplaceFileWithBackup(const QString& ASource, const QString& ATarget, bool AKeepBackup);
