#pragma once
// The standard GUI controller: passes browse requests to its event or to the registered browse
// implementation, and viewer requests to its viewer event.
#include "meta/QIV_MetaController.h"

using TBrowseTableEvent = std::function<void(const QivRef<IQivBrowseTableArguments>& i_arguments)>;
using TCreateViewerEvent =
    std::function<void(TQivMetaData_Table* i_table, TObjectViewerState i_state, QivRef<IQIVObjectViewer>& o_viewer)>;

class TQIVStandardGUIController : public TQIVGUIController {
    Q_OBJECT
public:
    explicit TQIVStandardGUIController(QObject* i_owner = nullptr) : TQIVGUIController(i_owner) {}
    void BrowseTable(const QivRef<IQivBrowseTableArguments>& i_arguments) override;
    void BrowseList(const QivRef<IQivDBList>& i_list) override;
    QivRef<IQIVObjectViewer> CreateViewerFor(TQivMetaData_Table* i_table, TObjectViewerState i_state) override;
    QString ClassName() const override { return QStringLiteral("TQIVStandardGUIController"); }

    TBrowseTableEvent OnBrowseTable;
    TCreateViewerEvent OnCreateViewer;

    // The name of a saved list, for the message shown when no browse implementation is
    // registered. The unit of the saved lists sets it; without it the message names no list.
    static std::function<QString(const QivRef<IQivDBList>&)> ListNameOf;
};
