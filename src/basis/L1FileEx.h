#pragma once
// Folder routines.
#include <QFileDialog>
#include <QString>
#include <QStringList>

class QLineEdit;

// The select-folder dialog started at the edit's folder; the chosen folder goes back into the edit.
bool L1SelectDirectoryForEdit(QLineEdit* AEdit, QFileDialog::Options AOptions = QFileDialog::ShowDirsOnly,
                              int AHelpContext = 0);
// Adds every entry of the folder matching the mask (folders too, "." and ".." skipped) to the
// list, in directory order; returns the number added.
int L1ListFiles(const QString& AFolder, const QString& AMask, bool AFullPath, bool AKeepExtension,
                QStringList& AList);
