/*
 * Hands the facade's calls on to the meta controller set on it. Each forwarded call looks the
 * controller up anew through Controller(), so one that is missing or already destroyed gives an
 * EAssertionFailed rather than a null dereference. The table image list is the exception: asking
 * for it raises even when a controller is set.
 */
#include "meta/QIV_InterfacedMetaControllerImp.h"

#include "platform/common/QivException.h"

TQIV_MetaController* TQIVInterfacedMetaController::Controller()
{
    // FMetaController is a QPointer, so it also tests as null after the controller has been
    // destroyed, not just before one was set.
    if (!FMetaController)
        throw EAssertionFailed(QStringLiteral("Ingen MetaController tilordna"));
    return FMetaController;
}

bool TQIVInterfacedMetaController::GetActive()
{
    return Controller()->Active();
}

void TQIVInterfacedMetaController::SetActive(bool i_value)
{
    Controller()->SetActive(i_value);
}

TQIVGUIController* TQIVInterfacedMetaController::GetGUIController()
{
    return Controller()->GUIController();
}

void TQIVInterfacedMetaController::SetGUIController(TQIVGUIController* i_value)
{
    Controller()->SetGUIController(i_value);
}

TImageList* TQIVInterfacedMetaController::GetMetaTableImagelist()
{
    // Called for its check alone: without a controller the caller gets that error, with one the
    // error below.
    Controller();
    throw EAssertionFailed(
        QStringLiteral("Egenskapen skal ikke brukes. Kontakt programleverandør for oppgradert versjon"));
}

TImageList* TQIVInterfacedMetaController::GetSmallImages()
{
    return Controller()->SmallImages();
}

TImageList* TQIVInterfacedMetaController::GetLargeImages()
{
    return Controller()->LargeImages();
}

void TQIVInterfacedMetaController::BrowseTable(const QivRef<IQivBrowseTableArguments>& i_arguments)
{
    Controller()->BrowseTable(i_arguments);
}

void TQIVInterfacedMetaController::BrowseTableByName(const QString& i_tableName, const QString& i_schemaName)
{
    Controller()->BrowseTableByName(i_tableName, i_schemaName);
}

void TQIVInterfacedMetaController::BrowseObject(TQivMetaData_Table* i_table, const QString& i_objectID,
                                                const QivRef<IQIVObjectViewerArgument>& i_argument)
{
    Controller()->BrowseObject(i_table, i_objectID, i_argument);
}

void TQIVInterfacedMetaController::BrowseList(const QivRef<IQivDBList>& i_list)
{
    Controller()->BrowseList(i_list);
}
