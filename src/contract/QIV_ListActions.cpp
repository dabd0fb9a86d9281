/*
 * Links list actions to their dialog through checked casts, so unsuitable objects become null.
 */
#include "contract/QIV_ListActions.h"

void TQivListAction::SetDialog(QObject* ADialog)
{
    // An object of another kind clears the dialog held before.
    FDialog = dynamic_cast<IQivListOpenDialog*>(ADialog) ? ADialog : nullptr;
}

IQivListOpenDialog* TQivListAction::Dialog() const
{
    return dynamic_cast<IQivListOpenDialog*>(FDialog.data());
}

void SetListActionTableId(QAction* AAction, int ATableId)
{
    auto* action = qobject_cast<TQivListAction*>(AAction);
    if (IQivListOpenDialog* dialog = action ? action->Dialog() : nullptr)
        dialog->SetTableId(ATableId);
}
