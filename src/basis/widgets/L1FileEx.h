#pragma once
// Folder routines.
#include "basis/QIV_Interaction.h"

#include <QFileDialog>
#include <QString>
#include <QStringList>

class QLineEdit;

// The select-folder dialog, asked through the user interaction: Folder goes in as the folder to
// start at and comes out as the one chosen.
class TQivSelectDirectoryRequest : public TQivFormRequest {
public:
    bool ShowForm() override;

    QWidget* Parent = nullptr;
    QString Folder;
    QFileDialog::Options Options = QFileDialog::ShowDirsOnly;
};

// Qt's own file dialog sizes the columns of its detail view for English texts, which cuts the
// sizes, types and dates as the program writes them ("13.12.2026 21:41"). This fits those
// columns to what each folder shows once it is read; the user may still widen them.
void QivFitFileDialogColumns(QFileDialog* ADialog);

// The select-folder dialog started at the edit's folder; the chosen folder goes back into the edit.
bool L1SelectDirectoryForEdit(QLineEdit* AEdit, QFileDialog::Options AOptions = QFileDialog::ShowDirsOnly,
                              int AHelpContext = 0);
// Adds every entry of the folder matching the mask (folders too, "." and ".." skipped) to the
// list, in directory order; returns the number added.
int L1ListFiles(const QString& AFolder, const QString& AMask, bool AFullPath, bool AKeepExtension,
                QStringList& AList);
