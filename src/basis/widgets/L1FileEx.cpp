/*
 * Asks the user for a folder, fits the columns of Qt's file dialog and lists the entries of a
 * folder. The edit's text goes into a request, the user interaction has it answered, and ShowForm
 * carries the chosen folder back in the same Folder field. The column fitting hangs on the dialog
 * as an event filter and does its work from the first show on.
 */
#include "basis/widgets/L1FileEx.h"
#include <QDir>
#include <QEvent>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QTreeView>
#include <QLineEdit>

bool L1SelectDirectoryForEdit(QLineEdit* AEdit, QFileDialog::Options AOptions, int AHelpContext)
{
    Q_UNUSED(AHelpContext);
    TQivSelectDirectoryRequest request;
    request.Parent = AEdit;
    request.Folder = AEdit ? AEdit->text() : QString();
    request.Options = AOptions;
    // An empty folder counts as a cancelled dialog, so the edit keeps its text.
    if (!QivInteraction().ExecuteForm(request) || request.Folder.isEmpty())
        return false;
    if (AEdit)
        AEdit->setText(QDir::toNativeSeparators(request.Folder));
    return true;
}

namespace {
// Fits the columns when the dialog first shows, once its widgets and model are made.
class TFileDialogColumns : public QObject {
public:
    explicit TFileDialogColumns(QFileDialog* ADialog) : QObject(ADialog) { ADialog->installEventFilter(this); }
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override
    {
        // The filter returns false on every path, so the dialog still handles each event itself.
        if (AEvent->type() != QEvent::Show || fDone)
            return false;
        auto* dialog = static_cast<QFileDialog*>(AWatched);
        auto* model = dialog->findChild<QFileSystemModel*>();
        auto* view = dialog->findChild<QTreeView*>();
        // A dialog without this model and view is left as it is; fDone stays false, so a later
        // show tries again.
        if (!model || !view)
            return false;
        fDone = true;
        // Rows come in batches after a folder is read: each batch may widen the columns, never
        // narrow them, so a width the user gave stays.
        const auto fit = [view] {
            // Column 0 keeps its width. A column 120 wide with a hint of 90 stays at 120, and with
            // a hint of 150 grows to 150. The cast is needed because QTreeView makes
            // sizeHintForColumn protected, while it is public in QAbstractItemView.
            for (int column = 1; column < view->header()->count(); ++column)
                view->header()->resizeSection(column, qMax(view->header()->sectionSize(column),
                                                           static_cast<QAbstractItemView*>(view)->sizeHintForColumn(column)));
        };
        // Queued, so the fit runs from the event loop after the view has taken in the new rows.
        // The view as context ends the connection when it is destroyed, which keeps the captured
        // pointer valid.
        connect(model, &QFileSystemModel::rowsInserted, view, fit, Qt::QueuedConnection);
        connect(model, &QFileSystemModel::directoryLoaded, view, fit, Qt::QueuedConnection);
        fit();
        return false;
    }

private:
    bool fDone = false;
};
} // namespace

void QivFitFileDialogColumns(QFileDialog* ADialog)
{
    // The dialog owns the filter as its parent and frees it. Call this before the dialog is shown,
    // since the filter waits for the Show event.
    new TFileDialogColumns(ADialog);
}

bool TQivSelectDirectoryRequest::ShowForm()
{
    QFileDialog dialog(Parent, QString(), Folder);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOptions(Options);
    QivFitFileDialogColumns(&dialog);
    // Cancelling leaves Folder as it came in.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    Folder = dialog.selectedFiles().constFirst();
    return true;
}

int L1ListFiles(const QString& AFolder, const QString& AMask, bool AFullPath, bool AKeepExtension,
                QStringList& AList)
{
    QString folder = AFolder;
    // The folder also serves as the prefix of full paths, so it must end in a separator: "C:/Data"
    // becomes "C:/Data/".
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
    // Counts only this call's entries; whatever the list held before stays in front of them.
    return added;
}
