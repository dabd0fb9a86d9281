/*
 * Shows one row of the case table in editors that are found on the form by their column names. The
 * constructor gathers editors and labels in a list; Init makes the model once the meta table is
 * there, binds that list to its dataset and opens it; LoadObject then moves the model to the
 * wanted case. A write to a field runs UpdateActions, which sets the tool bar from the connection,
 * the pending changes and the open case. Until Init has made the model, fModel and dsetSak are
 * null, and LoadObject, Slett and UpdateActions test for that.
 */
#include "viewers/widgets/QIVV_SystemSak.h"

#include "basis/QIV_Basis.h"
#include "basis/QIV_Interaction.h"
#include "forms/widgets/Qiv_ViewerFrameClass.h"
#include "meta/QIV_MetaData.h"
#include "platform/common/QivException.h"
#include "forms/widgets/QIV_FieldBinder.h"
#include "platform/oracle/OracleDataSet.h"
#include "viewers/U_SystemSakModel.h"

#include "ui_QIVV_SystemSak.h"

#include <QAction>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QToolBar>
#include <QVBoxLayout>

TQIVV_SystemSak::TQIVV_SystemSak(QObject* AOwner, TQIV_MetaController* AMetaController, int ATableId)
    : TQivCommonBasicObjectViewer(AOwner, AMetaController, ATableId)
{
    Ui::SystemSak ui;
    ui.setupUi(this);
    auto* verktoy = new QToolBar(this);
    ui.layViser->insertWidget(0, verktoy);
    // Each column's editor carries its name; its label is "lbl" and the name, or the group box
    // "grp" and the name of a comment.
    for (const char* navn : {"SAKSNR", "STATUS", "PRIORITERING", "KATEGORI", "ANSVARLIG", "VARIANT_AV", "INNMELDTDATO",
                             "STATUSDATO", "LOSNINGSDATO", "OBJEKTER", "BESKRIVELSE", "FORSLAG", "LOSNING",
                             "KOMMENTAR_BRUKER", "KOMMENTAR_BRUKER_DATO", "KOMMENTAR_FAGLIG", "KOMMENTAR_FAGLIG_DATO",
                             "KOMMENTAR_UTVIKLER", "KOMMENTAR_UTVIKLER_DATO"}) {
        const QString kolonne = QString::fromLatin1(navn);
        QWidget* etikett = findChild<QGroupBox*>(QStringLiteral("grp") + kolonne);
        // A KOMMENTAR_ column without a group box of its own is left without a label, and Etikett
        // gives an empty string for it.
        if (!etikett && !kolonne.startsWith(QLatin1String("KOMMENTAR_")))
            etikett = findChild<QLabel*>(QStringLiteral("lbl") + kolonne);
        fFelter << TFelt{kolonne, findChild<QWidget*>(kolonne), etikett};
        // Koble binds every editor without a null test, so a column missing from the form has to
        // show up here.
        QIV_ASSERT(fFelter.last().Kontroll != nullptr);
    }

    std::tie(ActionNew, ActionCommit, ActionRollback, ActionDelete, ActionPrevious, ActionNext) =
        QivAddViewerActions(this, verktoy);
    connect(ActionNew, &QAction::triggered, this, [this] { QivRunCommand([this] { ClearObject(true); }); UpdateActions(); });
    connect(ActionCommit, &QAction::triggered, this, [this] { QivRunCommand([this] { Commit(); }); UpdateActions(); });
    connect(ActionRollback, &QAction::triggered, this, [this] {
        QivRunCommand([this] { ReloadObject(); });
        UpdateActions();
    });
    connect(ActionDelete, &QAction::triggered, this, [this] { QivRunCommand([this] { Slett(); }); UpdateActions(); });
    connect(ActionPrevious, &QAction::triggered, this, [this] { QivRunCommand([this] { GotoPreviousObject(); }); });
    connect(ActionNext, &QAction::triggered, this, [this] { QivRunCommand([this] { GotoNextObject(); }); });
    UpdateActions();
}

TQIVV_SystemSak::~TQIVV_SystemSak() = default;

void TQIVV_SystemSak::Koble()
{
    // The fields are written as they are typed (a date once it is whole); the row is posted when
    // the case is saved.
    fBinder = new TQivFieldBinder(dsetSak, this);
    fBinder->WriteAsTyped = true;
    fBinder->PostAtOnce = false;
    fBinder->InvalidDateText = QivSystemSakText_UgyldigDato;
    fBinder->AfterWrite = [this] { UpdateActions(); };
    for (const TFelt& felt : std::as_const(fFelter)) {
        // Whatever is not a QPlainTextEdit is taken for a QLineEdit by a static cast, so another
        // kind of editor needs a branch of its own. Names ending in DATO, such as STATUSDATO and
        // KOMMENTAR_FAGLIG_DATO, are bound as dates.
        if (auto* memo = qobject_cast<QPlainTextEdit*>(felt.Kontroll))
            fBinder->Bind(memo, felt.Kolonne);
        else
            fBinder->Bind(static_cast<QLineEdit*>(felt.Kontroll), felt.Kolonne,
                          felt.Kolonne.endsWith(QLatin1String("DATO")) ? TQivLineKind::Date : TQivLineKind::Text);
    }
}

// The match is exact, case included; a column outside the constructor's list gives null.
QWidget* TQIVV_SystemSak::Kontroll(const QString& AKolonne) const
{
    for (const TFelt& felt : fFelter)
        if (felt.Kolonne == AKolonne)
            return felt.Kontroll;
    return nullptr;
}

// Reads the text from the label itself, so after Init it may be the display name instead of the
// form's own text.
QString TQIVV_SystemSak::Etikett(const QString& AKolonne) const
{
    for (const TFelt& felt : fFelter)
        if (felt.Kolonne == AKolonne) {
            if (auto* gruppe = qobject_cast<QGroupBox*>(felt.Etikett))
                return gruppe->title();
            if (auto* lbl = qobject_cast<QLabel*>(felt.Etikett))
                return lbl->text();
        }
    return QString();
}

void TQIVV_SystemSak::Init(const QivRef<IQivViewerInitArguments>& i_arguments)
{
    TQivCommonBasicObjectViewer::Init(i_arguments);
    try {
        SettOverskrifter();
        QivSetViewerActionTexts(ActionNew, ActionCommit, ActionRollback, ActionDelete, ActionPrevious, ActionNext);
        QIV_ASSERT(GetDBServices() != nullptr);
    } catch (const EAbort&) {
        // An abort passes on as it is, without a message; other exceptions go to QivError with a
        // heading in front.
        throw;
    } catch (const Exception& e) {
        QivError(QStringLiteral("Problem under init: \r\n\r\n") + e.Message());
    }
    if (QivRef<IQivDBServices> services = GetDBServices(); services && MetaTable()) {
        // Only the first Init that finds services and a meta table builds the model and binds the
        // editors. A later one keeps them, and just assigns the connection and opens the dataset
        // again.
        if (!fModel) {
            fModel = new TQivSystemSakModel(this, MetaTable()->TableName());
            dsetSak = fModel->dsetSak;
            SetDatasetKit(fModel->Kit());
            Koble();
        }
        // Has to come before the kit takes its session from dsetSak, and before Open.
        services->AssignConnectionToAll(this);
        fModel->Kit()->SetSession(dsetSak->Session());
        dsetSak->Open();
    }
    UpdateActions();
}

void TQIVV_SystemSak::SettOverskrifter()
{
    QIV_ASSERT(MetaTable() != nullptr);
    // The constructor's columns without the three comment dates. Each must exist in the meta
    // table, since it is looked up with MustFindFieldByName.
    static const char* const rekkefolge[] = {"KOMMENTAR_BRUKER", "KOMMENTAR_FAGLIG", "KOMMENTAR_UTVIKLER", "OBJEKTER",
                                             "SAKSNR", "BESKRIVELSE", "FORSLAG", "LOSNING", "PRIORITERING", "STATUS",
                                             "INNMELDTDATO", "LOSNINGSDATO", "STATUSDATO", "KATEGORI", "ANSVARLIG",
                                             "VARIANT_AV"};
    for (const char* navn : rekkefolge) {
        const QString kolonne = QString::fromLatin1(navn);
        TQivMetaData_Field* felt = MetaTable()->MustFindFieldByName(kolonne);
        const QString visning = felt->DisplayName();
        // An empty display name, or one that only repeats the column name (Saksnr for SAKSNR),
        // leaves the form's text standing.
        if (visning.isEmpty() || visning.compare(kolonne, Qt::CaseInsensitive) == 0)
            continue;
        for (const TFelt& f : fFelter)
            if (f.Kolonne == kolonne) {
                if (auto* gruppe = qobject_cast<QGroupBox*>(f.Etikett))
                    gruppe->setTitle(visning);
                else if (auto* lbl = qobject_cast<QLabel*>(f.Etikett))
                    lbl->setText(visning);
            }
    }
}

void TQIVV_SystemSak::LoadObject()
{
    if (fModel) {
        fBinder->BeginUpdate();
        fModel->VisSak(FObjectId);
        fBinder->EndUpdate();
    }
    UpdateActions();
}

QString TQIVV_SystemSak::CreateNewObject()
{
    QIV_ASSERT(MetaTable() != nullptr);
    QivRef<IQivDBServices> services = GetDBServices();
    // The new case's number doubles as its object id: 57 is returned as "57".
    const int nummer = TQivSystemSakModel::NySak(*services, MetaTable()->PrefixedTableName());
    if (QWidget* objekter = Kontroll(QStringLiteral("OBJEKTER")))
        objekter->setFocus();
    return QString::number(nummer);
}

void TQIVV_SystemSak::Slett()
{
    if (!fModel || !fModel->ViserSak())
        return;
    // The answer is the index of the button: 0 is Slett, and anything else leaves the case alone.
    if (QivShowHideableMessage(QStringLiteral("Slett objekt"), mtConfirmation, QStringLiteral("Vil du slette objektet?"), {},
                               {QStringLiteral("&Slett"), QStringLiteral("&Avbryt")}, 0, 1, QivHiddenMessagesKey) != 0)
        return;
    dsetSak->Delete();
}

void TQIVV_SystemSak::UpdateActions()
{
    // Without a connection services is null, which turns Ny, Lagre and Angre off together. With
    // one, pending changes enable Lagre and Angre, and their absence enables Ny.
    QivRef<IQivDBServices> services = IsConnected() ? GetDBServices() : nullptr;
    const bool endret = services && services->HasPendingChanges(this, true);
    ActionNew->setEnabled(services && !endret);
    ActionCommit->setEnabled(endret);
    ActionRollback->setEnabled(endret);
    // fModel is tested first, because the constructor calls this before dsetSak is set.
    ActionDelete->setEnabled(fModel && fModel->ViserSak() && !dsetSak->ReadOnly);
    ActionPrevious->setEnabled(GetBrowser() != nullptr);
    ActionNext->setEnabled(GetBrowser() != nullptr);
}
