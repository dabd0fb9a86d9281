#include "topark/widgets/QIVV_FrameQIVToparkSak.h"

#include "basis/QIV_Interaction.h"
#include "platform/oracle/OracleDataSet.h"
#include "topark/QIV_OraclePackage_Topark.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <limits>

TQIVV_ToparkSak::TQIVV_ToparkSak(QObject* AOwner, TQIV_MetaController* AMetaController, int ATableId)
    : TQivCommonBasicObjectViewer(AOwner, AMetaController, ATableId)
{
    dsetHendelse = new TOracleDataSet(this);
    dsetHendelse->setObjectName(QStringLiteral("dsetHendelse"));
    dsetHendelse->SetSQL(QStringLiteral("SELECT * from hendelse order by beskrivelse"));
    dsetHendelse->ReadOnly = true;
    dsetSak = new TOracleDataSet(this);
    dsetSak->setObjectName(QStringLiteral("dsetSak"));
    dsetSak->AddSQL(QStringLiteral("SELECT sak.*, ROWID"));
    dsetSak->AddSQL(QStringLiteral("FROM  sak"));
    dsetSak->AddSQL(QStringLiteral("WHERE  ID = :ID"));
    dsetSak->DeclareVariable(QStringLiteral("ID"), otInteger);
    connect(dsetSak, &TOracleDataSet::StateChanged, this, [this] { UpdateActions(); });

    auto* layout = new QVBoxLayout(this);
    ToolBar = new QToolBar(this);
    ToolBar->setObjectName(QStringLiteral("ToolBar"));
    ToolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    const auto action = [this](const char* AName) {
        auto* a = new QAction(this);
        a->setObjectName(QString::fromLatin1(AName));
        ToolBar->addAction(a);
        return a;
    };
    ActionNew = action("ActionNew");
    ActionCommit = action("ActionCommit");
    ActionRollback = action("ActionRollback");
    ActionDelete = action("ActionDelete");
    ToolBar->addSeparator();
    ActionPrevious = action("ActionPrevious");
    ActionNext = action("ActionNext");
    layout->addWidget(ToolBar);

    auto* form = new QFormLayout;
    edtSaksNr = new QLineEdit(this);
    edtSaksNr->setObjectName(QStringLiteral("edtSaksNr"));
    // The case number is the case's key: the archive gives it, nobody types it.
    edtSaksNr->setReadOnly(true);
    cboHendelse = new QComboBox(this);
    cboHendelse->setObjectName(QStringLiteral("cboHendelse"));
    form->addRow(QStringLiteral("SaksNr"), edtSaksNr);
    form->addRow(QStringLiteral("Hendelse"), cboHendelse);
    layout->addLayout(form);
    layout->addStretch();
    connect(cboHendelse, &QComboBox::activated, this, [this](int AIndex) { QivRunCommand([this, AIndex] { HendelseChosen(AIndex); }); });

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
    // The pending changes are asked of the database at most every other second (the base keeps
    // the answer meanwhile), so the states follow while the viewer is shown.
    fActionTimer = new QTimer(this);
    fActionTimer->setInterval(500);
    connect(fActionTimer, &QTimer::timeout, this, [this] {
        if (isVisible())
            UpdateActions();
    });
    fActionTimer->start();
}

TQIVV_ToparkSak::~TQIVV_ToparkSak()
{
    // The datasets close as the frame goes: nothing of the frame may hear it then.
    disconnect(dsetSak, nullptr, this, nullptr);
    fActionTimer->stop();
}

void TQIVV_ToparkSak::Init(const QivRef<IQivViewerInitArguments>& i_arguments)
{
    TQivCommonBasicObjectViewer::Init(i_arguments);
    if (!fToparkPackage) {
        fToparkPackage = new TTopark(this);
        fToparkPackage->setObjectName(QStringLiteral("fToparkPackage"));
    }
    const auto set = [](QAction* AAction, const QString& ACaption, const QString& AHint) {
        AAction->setText(ACaption);
        AAction->setToolTip(AHint.section(QLatin1Char('|'), 1));
        AAction->setStatusTip(AHint);
    };
    set(ActionNew, QStringLiteral("Ny"), QStringLiteral("Ny|Opprett nytt objekt"));
    set(ActionCommit, QStringLiteral("Lagre"), QStringLiteral("Lagre|Lagre gjeldene objekt"));
    set(ActionRollback, QStringLiteral("Angre"), QStringLiteral("Angre|Angre alle endringer på gjeldene objekt"));
    set(ActionDelete, QStringLiteral("Slett"), QStringLiteral("Slett|Slett objekt"));
    set(ActionPrevious, QStringLiteral("Forrige"), QStringLiteral("Forrige|Vis forrige fra søkeresultat"));
    set(ActionNext, QStringLiteral("Neste"), QStringLiteral("Neste|Vis neste fra søkeresultat"));
    if (QivRef<IQivDBServices> services = GetDBServices()) {
        services->AssignConnectionToAll(this);
        dsetHendelse->Close();
        dsetHendelse->Open();
        {
            fShowing = true;
            cboHendelse->clear();
            cboHendelse->addItem(QString(), QVariant());
            for (dsetHendelse->First(); !dsetHendelse->Eof(); dsetHendelse->Next())
                cboHendelse->addItem(dsetHendelse->FieldByName(QStringLiteral("BESKRIVELSE"))->AsString(),
                                     dsetHendelse->FieldByName(QStringLiteral("ID"))->Value());
            fShowing = false;
        }
        dsetSak->Close();
        dsetSak->Open();
    }
    ShowValues();
    UpdateActions();
}

void TQIVV_ToparkSak::LoadObject()
{
    dsetSak->Close();
    if (!FObjectId.isEmpty()) {
        dsetSak->SetVariable(QStringLiteral("ID"), FObjectId.toInt());
        dsetSak->Open();
    }
    ShowValues();
    UpdateActions();
}

QString TQIVV_ToparkSak::CreateNewObject()
{
    QIV_ASSERT(fToparkPackage != nullptr);
    QVariant id;
    fToparkPackage->NewSak(id, QVariant());
    return id.toString();
}

void TQIVV_ToparkSak::ShowValues()
{
    fShowing = true;
    const bool row = dsetSak->Active() && !dsetSak->IsEmpty();
    edtSaksNr->setText(row ? dsetSak->FieldByName(QStringLiteral("ID"))->AsString() : QString());
    const QVariant hendelse = row ? dsetSak->FieldByName(QStringLiteral("ID_HENDELSE"))->Value() : QVariant();
    int index = 0;
    for (int i = 1; i < cboHendelse->count(); ++i)
        if (!hendelse.isNull() && cboHendelse->itemData(i).toInt() == hendelse.toInt())
            index = i;
    cboHendelse->setCurrentIndex(index);
    cboHendelse->setEnabled(row && !dsetSak->ReadOnly);
    fShowing = false;
}

void TQIVV_ToparkSak::HendelseChosen(int AIndex)
{
    if (fShowing || !dsetSak->Active() || dsetSak->IsEmpty())
        return;
    dsetSak->Edit();
    dsetSak->FieldByName(QStringLiteral("ID_HENDELSE"))->SetValue(cboHendelse->itemData(AIndex));
    // Pending at once: the session holds the change until "Lagre" or "Angre".
    dsetSak->Post();
    AskAgain();
}

void TQIVV_ToparkSak::Delete()
{
    if (QivShowHideableMessage(ToparkSlettObjektCaption, mtConfirmation, ToparkSlettObjektText, {},
                               {QStringLiteral("&Slett"), QStringLiteral("&Avbryt")}, 0, 1, QivHiddenMessagesKey) != 0)
        return;
    dsetSak->Delete();
    ShowValues();
    AskAgain();
}

void TQIVV_ToparkSak::Undo()
{
    const QString id = FObjectId;
    CloseObject(false);
    FObjectId = id;
    LoadObject();
    AskAgain();
}

void TQIVV_ToparkSak::AskAgain()
{
    // The last answer on pending changes is old now.
    FPendingUpdatesTime = std::numeric_limits<qint64>::min() / 2;
    UpdateActions();
}

void TQIVV_ToparkSak::UpdateActions()
{
    const bool pending = IsConnected() && !FObjectId.isEmpty() ? HasPendingUpdates() : false;
    ActionNew->setEnabled(IsConnected() && !pending);
    ActionCommit->setEnabled(pending);
    ActionRollback->setEnabled(pending);
    ActionDelete->setEnabled(dsetSak->Active() && !dsetSak->IsEmpty() && !dsetSak->ReadOnly);
    ActionPrevious->setEnabled(GetBrowser() != nullptr);
    ActionNext->setEnabled(GetBrowser() != nullptr);
}
