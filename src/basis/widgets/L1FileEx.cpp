#include "basis/widgets/L1FileEx.h"
#include <QDir>
#include <QLineEdit>

bool L1SelectDirectoryForEdit(QLineEdit* AEdit, QFileDialog::Options AOptions, int AHelpContext)
{
    Q_UNUSED(AHelpContext);
    TQivSelectDirectoryRequest request;
    request.Parent = AEdit;
    request.Folder = AEdit ? AEdit->text() : QString();
    request.Options = AOptions;
    if (!QivInteraction().ExecuteForm(request) || request.Folder.isEmpty())
        return false;
    if (AEdit)
        AEdit->setText(QDir::toNativeSeparators(request.Folder));
    return true;
}

bool TQivSelectDirectoryRequest::ShowForm()
{
    const QString chosen = QFileDialog::getExistingDirectory(Parent, QString(), Folder, Options);
    if (chosen.isEmpty())
        return false;
    Folder = chosen;
    return true;
}

int L1ListFiles(const QString& AFolder, const QString& AMask, bool AFullPath, bool AKeepExtension,
                QStringList& AList)
{
    QString folder = AFolder;
    if (!folder.endsWith(u'/') && !folder.endsWith(u'\\'))
        folder += u'/';
    // "*.*" means every entry, with or without a point in its name; masks ignore case.
    const QString mask = (AMask == QStringLiteral("*.*")) ? QStringLiteral("*") : AMask;
    const QStringList entries = QDir(folder).entryList(
        QStringList{mask}, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
    int added = 0;
    for (QString name : entries) {
        if (!AKeepExtension) {
            const qsizetype dot = name.indexOf(u'.');
            if (dot >= 0)
                name.truncate(dot);
        }
        if (AFullPath)
            name.prepend(folder);
        AList.append(name);
        ++added;
    }
    return added;
}
