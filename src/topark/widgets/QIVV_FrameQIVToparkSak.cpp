/*
 * Shows one case record and carries its actions through to the database session. A dataset kit
 * supplies the case and the event list, a field binder joins them to the edit and the combo box,
 * and the object id held by the base class decides which case LoadObject opens. Init has to
 * connect the datasets and create the package before a case can be loaded or made. Edits, loads,
 * deletions and undo all end in UpdateActions, which derives the enabled actions from the
 * connection, the pending changes and the state of the case dataset.
 */
#include "topark/widgets/QIVV_FrameQIVToparkSak.h"

#include "basis/QIV_Interaction.h"
#include "forms/widgets/QIV_FieldBinder.h"
#include "platform/oracle/OracleDataSet.h"
#include "topark/QIV_OraclePackage_Topark.h"
#include "topark/U_Topark_SakModel.h"
#include "ui_QIVV_FrameQIVToparkSak.h"

#include <QComboBox>
#include <QLineEdit>
#include <QToolBar>

TQIVV_ToparkSak::TQIVV_ToparkSak(QObject* AOwner, TQIV_MetaController* AMetaController, int ATableId)
    : TQivCommonBasicObjectViewer(AOwner, AMetaController, ATableId)
{
    fKit = new TQivDatasetKit(this, ToparkSakDatasett());
    SetDatasetKit(fKit);
    dsetHendelse = fKit->DataSet(QStringLiteral("dsetHendelse"));
    dsetSak = fKit->DataSet(QStringLiteral("dsetSak"));
    // Both signals are needed: the dataset's state decides whether deletion is offered, the kit's
    // pending answer whether saving and undoing are.
    connect(dsetSak, &TOracleDataSet::StateChanged, this, [this] { UpdateActions(); });
    connect(fKit, &TQivDatasetKit::PendingChanged, this, [this] { UpdateActions(); });

    // The screen; the case number is the case's key: the archive gives it, nobody types it.
    Ui::ToparkSak ui;
    ui.setupUi(this);
    ToolBar = ui.ToolBar;
    edtSaksNr = ui.edtSaksNr;
    cboHendelse = ui.cboHendelse;
    ActionNew = ui.ActionNew;
    ActionCommit = ui.ActionCommit;
    ActionRollback = ui.ActionRollback;
    ActionDelete = ui.ActionDelete;
    ActionPrevious = ui.ActionPrevious;
    ActionNext = ui.ActionNext;
    // The event chosen goes to the case at once: the session holds it until "Lagre" or "Angre".
    fBinder = new TQivFieldBinder(dsetSak, this);
    fBinder->AfterWrite = [this] { AskAgain(); };
    fBinder->Bind(edtSaksNr, QStringLiteral("ID"));
    fBinder->Bind(cboHendelse, QStringLiteral("ID_HENDELSE"), dsetHendelse, QStringLiteral("ID"), QStringLiteral("BESKRIVELSE"));

    connect(ActionNew, &QAction::triggered, this, [this] {
        QivRunCommand([this] { ClearObject(true); });
        AskAgain();
    });
    connect(ActionCommit, &QAction::triggered, this, [this] {
        QivRunCommand([this] { Commit(); });
        AskAgain();
    });
    connect(ActionRollback, &QAction::triggered, this, [this] { QivRunCommand([this] { Undo(); }); });
    connect(ActionDelete, &QAction::triggered, this, [this] { QivRunCommand([this] { Delete(); }); });
    connect(ActionPrevious, &QAction::triggered, this, [this] { QivRunCommand([this] { GotoPreviousObject(); }); });
    connect(ActionNext, &QAction::triggered, this, [this] { QivRunCommand([this] { GotoNextObject(); }); });
}

TQIVV_ToparkSak::~TQIVV_ToparkSak()
{
    // The datasets close as the frame goes: nothing of the frame may hear it then.
    disconnect(dsetSak, nullptr, this, nullptr);
    // StateChanged or PendingChanged arriving from here on would run UpdateActions on a viewer
    // that is half gone.
    disconnect(fKit, nullptr, this, nullptr);
    delete fBinder;
}

void TQIVV_ToparkSak::Init(const QivRef<IQivViewerInitArguments>& i_arguments)
{
    TQivCommonBasicObjectViewer::Init(i_arguments);
    if (!fToparkPackage) {
        // Created before AssignConnectionToAll and with the viewer as its owner, since no other
        // call here gives the package a connection. A second Init keeps the package it finds.
        fToparkPackage = new TTopark(this);
        fToparkPackage->setObjectName(QStringLiteral("fToparkPackage"));
    }
    if (QivRef<IQivDBServices> services = GetDBServices()) {
        services->AssignConnectionToAll(this);
        fKit->SetSession(dsetSak->Session());
        // Closing first makes a repeated Init read the lists again on the session just assigned.
        fKit->Close();
        fKit->Open();
    }
    AskAgain();
}

void TQIVV_ToparkSak::LoadObject()
{
    // With an empty id the dataset stays closed, and UpdateActions then offers no deletion.
    dsetSak->Close();
    if (!FObjectId.isEmpty()) {
        dsetSak->SetVariable(QStringLiteral("ID"), FObjectId.toInt());
        dsetSak->Open();
    }
    // The question before it may have saved or discarded the last case.
    AskAgain();
}

QString TQIVV_ToparkSak::CreateNewObject()
{
    QIV_ASSERT(fToparkPackage != nullptr);
    QVariant id;
    // The package hands the new key back through id; the null variant leaves the event unset.
    fToparkPackage->NewSak(id, QVariant());
    return id.toString();
}

void TQIVV_ToparkSak::Delete()
{
    // The answer is the index of the button, so anything but 0 (&Slett) leaves the case alone.
    if (QivShowHideableMessage(ToparkSlettObjektCaption, mtConfirmation, ToparkSlettObjektText, {},
                               {QStringLiteral("&Slett"), QStringLiteral("&Avbryt")}, 0, 1, QivHiddenMessagesKey) != 0)
        return;
    dsetSak->Delete();
    AskAgain();
}

void TQIVV_ToparkSak::Undo()
{
    // The id is kept across CloseObject because LoadObject opens whatever FObjectId names, and an
    // empty one would show no case.
    const QString id = FObjectId;
    CloseObject(false);
    FObjectId = id;
    LoadObject();
    AskAgain();
}

void TQIVV_ToparkSak::AskAgain()
{
    // A new case or another case shown changes what the actions offer (the kit follows the session).
    UpdateActions();
}

bool TQIVV_ToparkSak::HasPendingUpdates()
{
    return IsConnected() && fKit->Pending();
}

void TQIVV_ToparkSak::UpdateActions()
{
    // Without a connection or a case nothing counts as pending, so saving and undoing are off. A
    // new case is offered only while nothing is pending.
    const bool pending = IsConnected() && !FObjectId.isEmpty() ? HasPendingUpdates() : false;
    ActionNew->setEnabled(IsConnected() && !pending);
    ActionCommit->setEnabled(pending);
    ActionRollback->setEnabled(pending);
    ActionDelete->setEnabled(dsetSak->Active() && !dsetSak->IsEmpty() && !dsetSak->ReadOnly);
    ActionPrevious->setEnabled(GetBrowser() != nullptr);
    ActionNext->setEnabled(GetBrowser() != nullptr);
}
