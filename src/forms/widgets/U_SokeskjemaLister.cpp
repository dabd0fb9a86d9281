/*
 * Answers the search form's questions about actions, drags, drops and sorting with functions whose
 * results depend on their arguments alone. An action is first classified, then tested for whether
 * the form takes it and whether it is enabled. A drag is judged while it hovers, again at the drop
 * and once more at its end.
 */
#include "forms/widgets/U_SokeskjemaLister.h"

#include "basis/widgets/QIV_ExplorerDialogs.h"
#include "basis/widgets/Qiv_Actions.h"
#include "forms/U_Sokeskjema.h"

// A null action fails each cast and comes out as sfaOther, which QivSearchFormHandlesAction turns
// down.
TQivSearchFormAction QivSearchFormActionOf(QAction* AAction)
{
    // The list dialog's save action is a routed action of its own kind; test it before the
    // edit actions it is not.
    if (qobject_cast<TQivDirectoryContentObjectSaveAction*>(AAction))
        return sfaSaveInListDialog;
    if (qobject_cast<TQivDirectoryContentObjectSaveInObjectAction*>(AAction))
        return sfaSaveInList;
    if (qobject_cast<TQivActionCopy*>(AAction))
        return sfaCopy;
    if (qobject_cast<TQivActionCut*>(AAction))
        return sfaCut;
    if (qobject_cast<TQivActionPaste*>(AAction))
        return sfaPaste;
    if (qobject_cast<TQivActionSelectAll*>(AAction))
        return sfaSelectAll;
    return sfaOther;
}

bool QivSearchFormHandlesAction(TQivSearchFormAction AAction, bool AThroughGridHandler, bool AGridIsActive)
{
    return AAction != sfaOther && AThroughGridHandler && AGridIsActive;
}

bool QivSearchFormActionEnabled(TQivSearchFormAction AAction, const TQivSearchFormActionFacts& AFacts, bool AEnabledNow)
{
    switch (AAction) {
    case sfaCopy: return AFacts.Marked >= 1;
    case sfaPaste: return AFacts.ShowsList && AFacts.ClipboardHasTableIds;
    case sfaCut: return AFacts.ShowsList && AFacts.Marked >= 1;
    case sfaSelectAll: return true;
    case sfaSaveInListDialog: return AFacts.ResultOpen;
    case sfaSaveInList:
        switch (AFacts.SaveTarget) {
        case stNotAList: return AEnabledNow;
        case stOtherList: return false;
        case stPickListOfTable: return true;
        }
        return false;
    case sfaOther: return false;
    }
    return false;
}

TQivRowsDragOver QivRowsDragOver(const TQivRowsDragFacts& AFacts)
{
    if (!AFacts.TableObjects || AFacts.FromThisGrid)
        return doRefused;
    // SameTableName plays no part for a list form; a list that cannot be written may still take an
    // operation.
    if (AFacts.ShowsList)
        return AFacts.ListWriteable ? doAcceptedWithModifiers : doAskOperations;
    return AFacts.SameTableName ? doAccepted : doAskOperations;
}

TQivRowsDrop QivRowsDropOf(int AFittingOperations, bool ASameTable, bool AShowsList)
{
    // Three fitting operations give a choice and a single one runs at once; only with none do the
    // same table's objects reach the list or the search.
    if (AFittingOperations == 1)
        return rdRunOperation;
    if (AFittingOperations > 1)
        return rdChooseOperation;
    if (!ASameTable)
        return rdNothing;
    return AShowsList ? rdAddToList : rdSearchIDs;
}

bool QivRowsMovedAtDragEnd(bool AWriteableList, bool ADropFailed, TQivDragModifier AModifier, bool AAddedToList)
{
    // Without AAddedToList, a Shift drop elsewhere would remove rows that no list has received.
    return AWriteableList && !ADropFailed && AModifier == dmShift && AAddedToList;
}

bool QivIsAllRowsItem(const QString& ACaption)
{
    // The suffix starts with two spaces, so a caption with a single space before the bracket does
    // not match.
    return ACaption.endsWith(QivAllRowsSuffix, Qt::CaseInsensitive);
}

QString QivOrderByOfSortChoice(int AIndex, const QString& AText)
{
    // Index -1, a combo box without a selection, is stored like index 0.
    if (AIndex <= 0)
        return QStringLiteral(".NONE.");
    if (AIndex == 1)
        return QStringLiteral(".PK.");
    return AText;
}

QString QivSortChoiceTextOfOrderBy(const QString& AOrderBy)
{
    const QString orderBy = AOrderBy.trimmed();
    if (orderBy.isEmpty() || orderBy == QLatin1String(".NONE."))
        return QivSortNoneText;
    if (orderBy == QLatin1String(".PK."))
        return QivSortPrimaryKeyText;
    return orderBy;
}
