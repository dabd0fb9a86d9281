#pragma once
// The rules by which the search form moves objects between windows, without its window: which of
// the routed edit and list actions it takes and when they are enabled, which dragged objects its
// grid takes and what a drop there does, when a drag out of a list moves the rows rather than
// copying them, the "(Alle rader)" items of the row operations, and how the sorting choice of a
// result layout is stored.
#include "basis/QIV_Basis.h"

#include <QString>

class QAction;

// The messages of the form's lists, clipboard and drags.
inline const QString QivNoKeyForClipboardText =
    QStringLiteral("Tabellen må ha primærnøkkel bestående av nøyaktig ett felt for klipp og lim");
inline const QString QivNoKeyForDragText =
    QStringLiteral("Tabellen må ha primærnøkkel bestående av nøyaktig ett felt for drag'n-drop");
inline const QString QivNoKeyForDropText = QStringLiteral("Du må først utføre søket (ingen PrimaryKeyField).");
inline const QString QivSearchFirstForOperationText = QStringLiteral("Du må først utføre et søk.");
inline const QString QivAllRowsQuestionText = QStringLiteral(
    "Utføre operasjonen på alle radene i resultatsettet? (Det kan ta *LANG* tid, om det er mange rader)");
inline const QString QivCutFromListCaption = QStringLiteral("Slett fra liste");
inline const QString QivCutFromListText = QStringLiteral("Denne operasjonen vil slette markerte objekter fra listen '%s'");
inline const QString QivMarkManyCaption = QStringLiteral("Marker mange");
inline const QString QivMarkManyText = QStringLiteral("Denne operasjonen %s alle felt under dette hovedfeltet");
inline const QString QivMarkedRowsSuffix = QStringLiteral("  (Markerte rader)");
inline const QString QivAllRowsSuffix = QStringLiteral("  (Alle rader)");
// A list the dragged or pasted objects cannot go into.
inline const QString QivListNotWriteableText = QStringLiteral("Lista kan ikke endres.");

// The actions the form may take over from the action family.
enum TQivSearchFormAction { sfaCopy, sfaCut, sfaPaste, sfaSelectAll, sfaSaveInListDialog, sfaSaveInList, sfaOther };
TQivSearchFormAction QivSearchFormActionOf(QAction* AAction);

// The target of the save-in-list action: no list, a list that is not a pick list of the form's
// table, or one that is.
enum TQivSaveInListTarget { stNotAList, stOtherList, stPickListOfTable };

// What decides whether an action is enabled.
struct TQivSearchFormActionFacts {
    int Marked = 0;                   // marked grid rows
    bool ShowsList = false;           // the form shows a saved list
    bool ClipboardHasTableIds = false; // the private format on the clipboard, with ids of the form's table
    bool ResultOpen = false;          // the result dataset is open
    TQivSaveInListTarget SaveTarget = stNotAList;
};

// The form takes an action only through the grid's handler while the grid (or an editor in it)
// is the active control, and never one that is not its own.
bool QivSearchFormHandlesAction(TQivSearchFormAction AAction, bool AThroughGridHandler, bool AGridIsActive);
// Whether the action is enabled; AEnabledNow is kept where the facts say nothing (a save-in-list
// target that is no list).
bool QivSearchFormActionEnabled(TQivSearchFormAction AAction, const TQivSearchFormActionFacts& AFacts, bool AEnabledNow);

// A drag over the grid: what is known of it.
struct TQivRowsDragFacts {
    bool TableObjects = false;  // a table-objects drag object
    bool FromThisGrid = false;  // started from this very grid
    bool SameTableName = false; // its source table has the form's table name
    bool ShowsList = false;
    bool ListWriteable = false;
};
enum TQivRowsDragOver {
    doRefused,
    doAccepted,
    // Accepted, and the drag object is told that the target honours modifier keys.
    doAcceptedWithModifiers,
    // Accepted only when a rows-to-rows operation of the form's table fits the dragged objects.
    doAskOperations,
};
TQivRowsDragOver QivRowsDragOver(const TQivRowsDragFacts& AFacts);

// What a drop on the grid does: operations first, then the same table's objects go into the list
// (a list form) or are searched (a form without list).
enum TQivRowsDrop { rdNothing, rdRunOperation, rdChooseOperation, rdAddToList, rdSearchIDs };
TQivRowsDrop QivRowsDropOf(int AFittingOperations, bool ASameTable, bool AShowsList);

// At the end of a drag out of the grid: the marked rows leave the list (moved, not copied) only
// from a writeable list, with Shift, when the drop did not fail and the target has put the
// objects into a saved list.
bool QivRowsMovedAtDragEnd(bool AWriteableList, bool ADropFailed, TQivDragModifier AModifier, bool AAddedToList);

// An operation item that runs on all rows of the result: its caption ends with "  (Alle rader)"
// (in any case).
bool QivIsAllRowsItem(const QString& ACaption);

// The order-by value stored in a result layout for the sorting choice at that index ("...ingen...",
// "...primærnøkkel...", then the fields by display name), and the choice's text for a stored value.
QString QivOrderByOfSortChoice(int AIndex, const QString& AText);
QString QivSortChoiceTextOfOrderBy(const QString& AOrderBy);
