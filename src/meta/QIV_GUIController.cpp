/*
 * Passes requests to show tables, lists and objects on to whoever can show them. A table goes to
 * the OnBrowseTable event or else to the registered browse implementation, a list to that
 * implementation or into a message, and a viewer comes from OnCreateViewer alone.
 */
#include "meta/QIV_GUIController.h"

#include "basis/QIV_Interaction.h"
#include "platform/common/QivException.h"


std::function<QString(const QivRef<IQivDBList>&)> TQIVStandardGUIController::ListNameOf;

void TQIVStandardGUIController::BrowseTable(const QivRef<IQivBrowseTableArguments>& i_arguments)
{
    QIV_ASSERT(i_arguments != nullptr);
    CheckMetaController();
    if (OnBrowseTable)
        OnBrowseTable(i_arguments);
    else if (auto implementation = QivGetBrowseImplementation())
        implementation->BrowseTable(MetaController(), i_arguments);
}

void TQIVStandardGUIController::BrowseList(const QivRef<IQivDBList>& i_list)
{
    if (auto implementation = QivGetBrowseImplementation()) {
        implementation->BrowseList(MetaController(), i_list);
        return;
    }
    // An unset hook or a null list gives an empty name, and the message is still shown.
    const QString name = ListNameOf && i_list ? ListNameOf(i_list) : QString();
    QivTell(QStringLiteral("Kunne ikke vise lista: ") + name + QStringLiteral("\r\n\r\n") +
            QStringLiteral("Du må inkludere QIV_StandardBrowseImplementation i prosjektet ditt!"));
}

QivRef<IQIVObjectViewer> TQIVStandardGUIController::CreateViewerFor(TQivMetaData_Table* i_table,
                                                                    TObjectViewerState i_state)
{
    QIV_ASSERT(i_table != nullptr);
    QivRef<IQIVObjectViewer> viewer;
    if (OnCreateViewer)
        OnCreateViewer(i_table, i_state, viewer);
    // Null when no event is set or the event leaves the viewer unset, so callers must test it.
    return viewer;
}
