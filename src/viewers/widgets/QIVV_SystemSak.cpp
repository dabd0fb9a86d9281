#include "viewers/widgets/QIVV_SystemSak.h"

#include "basis/QIV_Basis.h"
#include "basis/QIV_Interaction.h"
#include "forms/widgets/Qiv_ViewerFrameClass.h"
#include "meta/QIV_MetaData.h"
#include "platform/common/QivException.h"
#include "platform/oracle/OracleDataSet.h"
#include "platform/oracle/OracleError.h"
#include "platform/oracle/OracleQuery.h"

#include <QAction>
#include <QDate>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

const QString DatoFormat = QStringLiteral("dd.MM.yyyy");

bool ErDato(const QString& AKolonne)
{
    return AKolonne.endsWith(QLatin1String("DATO"));
}

QString Tekst(QWidget* AKontroll)
{
    if (auto* memo = qobject_cast<QPlainTextEdit*>(AKontroll))
        return memo->toPlainText();
    return static_cast<QLineEdit*>(AKontroll)->text();
}

void SettTekst(QWidget* AKontroll, const QString& ATekst)
{
    if (auto* memo = qobject_cast<QPlainTextEdit*>(AKontroll))
        memo->setPlainText(ATekst);
    else
        static_cast<QLineEdit*>(AKontroll)->setText(ATekst);
}

} // namespace

TQIVV_SystemSak::TQIVV_SystemSak(QObject* AOwner, TQIV_MetaController* AMetaController, int ATableId)
    : TQivCommonBasicObjectViewer(AOwner, AMetaController, ATableId)
{
    dsetSak = new TOracleDataSet(this);
    dsetSak->setObjectName(QStringLiteral("dsetSak"));

    auto* hoved = new QVBoxLayout(this);
    hoved->setContentsMargins(0, 0, 0, 0);
    auto* verktoy = new QToolBar(this);
    hoved->addWidget(verktoy);
    auto* rulle = new QScrollArea(this);
    rulle->setWidgetResizable(true);
    hoved->addWidget(rulle);
    auto* flate = new QWidget(rulle);
    rulle->setWidget(flate);
    auto* rutenett = new QGridLayout(flate);

    auto linje = [&](const char* kolonne, const char* etikett, bool memo, int rad, int kol) {
        auto* lbl = new QLabel(QString::fromUtf8(etikett), flate);
        QWidget* kontroll = memo ? static_cast<QWidget*>(new QPlainTextEdit(flate)) : new QLineEdit(flate);
        if (memo)
            kontroll->setMinimumHeight(60);
        lbl->setBuddy(kontroll);
        rutenett->addWidget(lbl, rad, kol * 2, Qt::AlignTop);
        rutenett->addWidget(kontroll, rad, kol * 2 + 1);
        kontroll->setObjectName(QString::fromLatin1(kolonne));
        fFelter << TFelt{QString::fromLatin1(kolonne), kontroll, lbl};
        return kontroll;
    };
    linje("SAKSNR", "SaksNr", false, 0, 0)->setEnabled(false);
    linje("STATUS", "Status", false, 0, 1);
    linje("PRIORITERING", "Prioritering", false, 1, 0);
    linje("KATEGORI", "Kategori", false, 1, 1);
    linje("ANSVARLIG", "Ansvarlig", false, 2, 0);
    linje("VARIANT_AV", "Variant av", false, 2, 1);
    linje("INNMELDTDATO", "Innmeldt, dato", false, 3, 0);
    linje("STATUSDATO", "Status, dato", false, 3, 1)->setToolTip(QStringLiteral("Dato for når status sist ble endret"));
    linje("LOSNINGSDATO", "Løsning, dato", false, 4, 0);
    linje("OBJEKTER", "Objekter", true, 5, 0);
    linje("BESKRIVELSE", "Beskrivelse", true, 5, 1);
    linje("FORSLAG", "Forslag", true, 6, 0);
    linje("LOSNING", "Løsning", true, 6, 1);
    int rad = 7;
    for (const char* kommentar : {"KOMMENTAR_BRUKER", "KOMMENTAR_FAGLIG", "KOMMENTAR_UTVIKLER"}) {
        const QString kolonne = QString::fromLatin1(kommentar);
        QString tittel = kolonne.mid(10).toLower();
        tittel[0] = tittel[0].toUpper();
        auto* gruppe = new QGroupBox(QStringLiteral("Kommentar, ") + tittel, flate);
        auto* g = new QGridLayout(gruppe);
        auto* memo = new QPlainTextEdit(gruppe);
        memo->setMinimumHeight(50);
        memo->setObjectName(kolonne);
        auto* dato = new QLineEdit(gruppe);
        dato->setObjectName(kolonne + QStringLiteral("_DATO"));
        g->addWidget(memo, 0, 0, 1, 2);
        g->addWidget(new QLabel(QStringLiteral("Dato"), gruppe), 1, 0);
        g->addWidget(dato, 1, 1);
        rutenett->addWidget(gruppe, rad++, 0, 1, 4);
        fFelter << TFelt{kolonne, memo, gruppe} << TFelt{kolonne + QStringLiteral("_DATO"), dato, nullptr};
    }
    for (const TFelt& felt : fFelter) {
        if (auto* memo = qobject_cast<QPlainTextEdit*>(felt.Kontroll))
            connect(memo, &QPlainTextEdit::textChanged, this, [this, felt] { Endret(felt, Tekst(felt.Kontroll)); });
        else
            connect(static_cast<QLineEdit*>(felt.Kontroll), &QLineEdit::textEdited, this,
                    [this, felt](const QString& t) { Endret(felt, t); });
        // A date that is not whole when the user leaves it is said so, and the stored date shown again.
        if (ErDato(felt.Kolonne))
            connect(static_cast<QLineEdit*>(felt.Kontroll), &QLineEdit::editingFinished, this, [this, felt] {
                const QString t = Tekst(felt.Kontroll).trimmed();
                if (fViser || t.isEmpty() || QDate::fromString(t, DatoFormat).isValid())
                    return;
                VisFelter();
                QivTell(QivSystemSakText_UgyldigDato.arg(t), mtWarning);
            });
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

QWidget* TQIVV_SystemSak::Kontroll(const QString& AKolonne) const
{
    for (const TFelt& felt : fFelter)
        if (felt.Kolonne == AKolonne)
            return felt.Kontroll;
    return nullptr;
}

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
        throw;
    } catch (const Exception& e) {
        QivError(QStringLiteral("Problem under init: \r\n\r\n") + e.Message());
    }
    if (QivRef<IQivDBServices> services = GetDBServices(); services && MetaTable()) {
        dsetSak->SetSQL(QStringLiteral("SELECT systemsak.*, ROWID\nFROM  %1 systemsak\nWHERE  saksnr = :saksnr")
                            .arg(MetaTable()->TableName()));
        dsetSak->DeclareVariable(QStringLiteral("SAKSNR"), otInteger);
        services->AssignConnectionToAll(this);
        dsetSak->Open();
    }
    UpdateActions();
}

void TQIVV_SystemSak::SettOverskrifter()
{
    QIV_ASSERT(MetaTable() != nullptr);
    static const char* const rekkefolge[] = {"KOMMENTAR_BRUKER", "KOMMENTAR_FAGLIG", "KOMMENTAR_UTVIKLER", "OBJEKTER",
                                             "SAKSNR", "BESKRIVELSE", "FORSLAG", "LOSNING", "PRIORITERING", "STATUS",
                                             "INNMELDTDATO", "LOSNINGSDATO", "STATUSDATO", "KATEGORI", "ANSVARLIG",
                                             "VARIANT_AV"};
    for (const char* navn : rekkefolge) {
        const QString kolonne = QString::fromLatin1(navn);
        TQivMetaData_Field* felt = MetaTable()->MustFindFieldByName(kolonne);
        const QString visning = felt->DisplayName();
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
    dsetSak->Close();
    if (!FObjectId.isEmpty()) {
        dsetSak->SetVariable(QStringLiteral("SAKSNR"), FObjectId.toInt());
        dsetSak->Open();
    }
    VisFelter();
    UpdateActions();
}

void TQIVV_SystemSak::VisFelter()
{
    const bool har = dsetSak->Active() && !dsetSak->IsEmpty();
    fViser = true;
    for (const TFelt& felt : fFelter) {
        QString tekst;
        if (har) {
            TOracleField* f = dsetSak->FieldByName(felt.Kolonne);
            tekst = f->IsNull() ? QString()
                    : ErDato(felt.Kolonne) ? f->Value().toDateTime().date().toString(DatoFormat)
                                           : f->AsString();
        }
        SettTekst(felt.Kontroll, tekst);
        if (felt.Kolonne != QLatin1String("SAKSNR"))
            felt.Kontroll->setEnabled(har);
    }
    fViser = false;
}

void TQIVV_SystemSak::Endret(const TFelt& AFelt, const QString& ATekst)
{
    if (fViser || !dsetSak->Active() || dsetSak->IsEmpty())
        return;
    QivRunCommand([&] {
        QVariant verdi;
        const QString t = ATekst.trimmed();
        if (!t.isEmpty()) {
            if (ErDato(AFelt.Kolonne)) {
                const QDate dato = QDate::fromString(t, DatoFormat);
                // A date is stored once it is whole.
                if (!dato.isValid())
                    return;
                verdi = QDateTime(dato, QTime(0, 0));
            } else {
                verdi = ATekst;
            }
        }
        if (dsetSak->State() == dsBrowse)
            dsetSak->Edit();
        dsetSak->FieldByName(AFelt.Kolonne)->SetValue(verdi);
    });
    UpdateActions();
}

QString TQIVV_SystemSak::CreateNewObject()
{
    QIV_ASSERT(MetaTable() != nullptr);
    QivRef<IQivDBServices> services = GetDBServices();
    const QString tabell = MetaTable()->PrefixedTableName();
    const int nummer = services->SelectInteger(QStringLiteral("select max(saksnr) from ") + tabell, 0) + 1;
    // The date is bound as a date: the session's date format plays no part.
    TOracleQuery query;
    services->AssignConnectionTo(&query);
    query.SetSQL(QStringLiteral("INSERT INTO ") + tabell + QStringLiteral(" (Saksnr, innmeldtdato) VALUES (") +
                 QString::number(nummer) + QStringLiteral(", :innmeldtdato)"));
    query.DeclareVariable(QStringLiteral("INNMELDTDATO"), otDate);
    query.SetVariable(QStringLiteral("INNMELDTDATO"), QDateTime(QDate::currentDate(), QTime(0, 0)));
    {
        IQivWait vent = QivWaitManager()->Wait();
        try {
            query.Execute();
        } catch (const EOracleError& e) {
            // The transaction holds nothing but this insert (the open case was closed first).
            // Another user who took the same number at the same moment keeps his case.
            services->Rollback();
            if (e.ErrorCode() == 1)
                throw Exception(QivSystemSakText_Opptatt.arg(nummer));
            throw;
        }
    }
    if (QWidget* objekter = Kontroll(QStringLiteral("OBJEKTER")))
        objekter->setFocus();
    return QString::number(nummer);
}

void TQIVV_SystemSak::Slett()
{
    if (!dsetSak->Active() || dsetSak->IsEmpty())
        return;
    if (QivShowHideableMessage(QStringLiteral("Slett objekt"), mtConfirmation, QStringLiteral("Vil du slette objektet?"), {},
                               {QStringLiteral("&Slett"), QStringLiteral("&Avbryt")}, 0, 1, QivHiddenMessagesKey) != 0)
        return;
    dsetSak->Delete();
    VisFelter();
}

void TQIVV_SystemSak::UpdateActions()
{
    QivRef<IQivDBServices> services = IsConnected() ? GetDBServices() : nullptr;
    const bool endret = services && services->HasPendingChanges(this, true);
    ActionNew->setEnabled(services && !endret);
    ActionCommit->setEnabled(endret);
    ActionRollback->setEnabled(endret);
    ActionDelete->setEnabled(dsetSak->Active() && !dsetSak->IsEmpty() && !dsetSak->ReadOnly);
    ActionPrevious->setEnabled(GetBrowser() != nullptr);
    ActionNext->setEnabled(GetBrowser() != nullptr);
}
