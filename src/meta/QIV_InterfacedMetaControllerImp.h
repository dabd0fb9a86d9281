/*
 * Declares a facade that forwards to a TQIV_MetaController. It can be created empty, bound later
 * with SetMetaController and rebound at will; the forwarding methods need a live controller at the
 * moment of the call.
 */
#pragma once
// The reference-counted facade of a meta controller, handed to viewer packages and other
// holders. It does not keep the controller alive.
#include "meta/QIV_MetaController.h"

class TQIVInterfacedMetaController : public TInterfacedObject, public IQIVMetaControllerEx {
public:
    explicit TQIVInterfacedMetaController(TQIV_MetaController* i_metaController = nullptr)
        : FMetaController(i_metaController) {}
    bool GetActive() override;
    void SetActive(bool i_value) override;
    TQIVGUIController* GetGUIController() override;
    void SetGUIController(TQIVGUIController* i_value) override;
    TImageList* GetMetaTableImagelist() override;
    TImageList* GetSmallImages() override;
    TImageList* GetLargeImages() override;
    void BrowseTable(const QivRef<IQivBrowseTableArguments>& i_arguments) override;
    void BrowseTableByName(const QString& i_tableName, const QString& i_schemaName) override;
    void BrowseObject(TQivMetaData_Table* i_table, const QString& i_objectID,
                      const QivRef<IQIVObjectViewerArgument>& i_argument) override;
    void BrowseList(const QivRef<IQivDBList>& i_list) override;
    // Answers null instead of raising when no controller is set or it is gone, so a holder can
    // test for one here before using the forwarding methods.
    TQIV_MetaController* GetMetaController() override { return FMetaController; }
    void SetMetaController(TQIV_MetaController* i_value) override { FMetaController = i_value; }

private:
    TQIV_MetaController* Controller();
    QPointer<TQIV_MetaController> FMetaController; // not owned
};
