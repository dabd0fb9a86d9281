/*
 * Joins the model of an archive document to its screen: lists, bound fields, page view, media
 * groups and actions. The constructor builds the widgets and connections, Init supplies session,
 * package and access rights, and only then does VisDokument open documents. Moving to another
 * document row refreshes the header, the page count and the media groups, while the lists on
 * hidden tabs are left until the user turns to them. Every way away from a document passes the
 * save question first, which may abort the step by an exception. Page viewing shares one flag that
 * tells whether the view still shows something from the former document.
 */
#include "topark/widgets/V_Topark_Dokument.h"

#include "basis/widgets/QIV_BasisWidgets.h"

#include "basis/L1DebugWindow.h"
#include "basis/QIV_Interaction.h"
#include "forms/widgets/D_L1ExpressGridExport.h"
#include "forms/widgets/QIV_ExpressGrid.h"
#include "forms/widgets/QIV_FieldBinder.h"
#include "media/widgets/Fra_MediaGruppeEnhet_Enkel.h"
#include "meta/QIV_MetaData.h"
#include "platform/common/QivException.h"
#include "platform/oracle/OracleDataSet.h"
#include "platform/oracle/OracleQuery.h"
#include "topark/QIV_OraclePackage_Topark.h"
#include "topark/U_ToparkDokumentKopier.h"
#include "topark/U_Topark_Operasjoner.h"
#include "topark/widgets/F_FilerTilServer.h"
#include "topark/widgets/Fra_ImageEnSingleImage.h"
#include "topark/widgets/U_Topark_MultiPagePrint.h"
#include "ui_V_Topark_Dokument.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>

TQIVV_Topark_Dokument::TQIVV_Topark_Dokument(QObject* AOwner, TQIV_MetaController* AMetaController, int ATableId)
    : TQivCommonBasicObjectViewer(AOwner, AMetaController, ATableId)
{
    fModel = new TToparkDokumentModel(this);
    SetDatasetKit(fModel->Kit());
    // The model asks for a person through this callback, so it needs no knowledge of the search
    // window.
    fModel->VelgPerson = [this](TOracleDataSet* ADataSet, const QString& ATekst) { return VelgPerson(ADataSet, ATekst); };
    // The model's datasets, under the names the frame has always given them.
    TToparkDokumentModel& m = *fModel;
    dsetFysiskDokument = m.dsetFysiskDokument; dsetLogiskDokument = m.dsetLogiskDokument;
    dsetAvsender = m.dsetAvsender; dsetMottaker = m.dsetMottaker;
    dsetJournalNrForDokument = m.dsetJournalNrForDokument; dsetLokalitetForDokument = m.dsetLokalitetForDokument;
    dsetKartskapForDokument = m.dsetKartskapForDokument; dsetSakIDokument = m.dsetSakIDokument;
    dsetTemaForSakIDokument = m.dsetTemaForSakIDokument;
    dsetArkivTypeForSakIDokument = m.dsetArkivTypeForSakIDokument;
    dsetStedForSakIDokument = m.dsetStedForSakIDokument; dsetGjenstandISakIDokument = m.dsetGjenstandISakIDokument;
    dsetMappeForSakIDokument = m.dsetMappeForSakIDokument; dsetSideKopi = m.dsetSideKopi;
    qryJuridiskPerson = m.qryJuridiskPerson; dsetPerson = m.dsetPerson; qryDokumentType = m.qryDokumentType;
    dsetHendelse = m.dsetHendelse; dsetArkivType = m.dsetArkivType; dsetOppbevaringssted = m.dsetOppbevaringssted;
    qryKommuneIDForDokument = m.qryKommuneIDForDokument;

    // The person search.
    searchPerson = new TQivSearchDialog(this);
    searchPerson->setObjectName(QStringLiteral("searchPerson"));
    searchPerson->SetAutoSearch(true);
    searchPerson->SetAutoReturn(false);
    searchPerson->SetMultiSelect(false);
    searchPerson->SetKeyField(QStringLiteral("ID"));
    searchPerson->HiddenFields().push_back({QStringLiteral("ID")});
    searchPerson->Headers().push_back({QStringLiteral("NAVN"), QStringLiteral("Navn")});
    searchPerson->Headers().push_back({QStringLiteral("ADRESSE"), QStringLiteral("Adresse")});
    searchPerson->SetWidth(380);
    searchPerson->SetHeigth(280);
    searchPerson->SetSearchTextLabel(QStringLiteral("Søke&tekst"));
    searchPerson->SetPosition(dpOwnerFormCenter);
    searchPerson->SetReopenPosition(roLastPosition);
    TQivSearchDialogCustomButton* ny = searchPerson->CustomButtons().Add();
    ny->SetButtonName(QStringLiteral("NyPerson"));
    ny->SetCaption(QStringLiteral("Ny Person"));
    // The button closes the search as cancelled, so Execute reports no choice; VelgPerson finds
    // out by comparing the row before and after. NyPerson sets this result anew at each click.
    ny->SetModalResult(QivSearchDialogResult::Cancel);
    // The typed text is bound, never written into the statement.
    searchPerson->OnQueryRequest = [](QString& ASearch, TQivSearchDialogQuery& AQuery) {
        // The statement has a variable named navn, and the typed text only reaches it as the bound
        // value, in upper case and made into a contains pattern.
        AQuery.SQL = TToparkDokumentModel::PersonSokSql();
        AQuery.Bind(QStringLiteral("navn"), QivSearchDialogContainsPattern(ASearch.toUpper()));
    };
    searchPerson->OnCustomButtonClick = [this](TQivSearchDialog*, TQivSearchDialogCustomButton* AButton,
                                               TQivSearchDialogAction& AAction) { NyPerson(AButton, AAction); };

    // The screen.
    Ui::ToparkDokument ui;
    // The ui structure lives only as long as this constructor, so the widgets used later are
    // copied into members below. The widgets themselves belong to the frame.
    ui.setupUi(this);
    edtDokNr = ui.edtDokNr; edtMappe = ui.edtMappe; edtSider = ui.edtSider;
    cboOppbevaringssted = ui.cboOppbevaringssted; chkAvskjermetDokument = ui.chkAvskjermetDokument;
    btnFilerTilServer = ui.btnFilerTilServer; pcSider = ui.pcSider; tsDokument = ui.tsDokument; tsSaker = ui.tsSaker;
    tsKopier = ui.tsKopier; tsMediagrupper = ui.tsMediagrupper; pnlSidevisning = ui.pnlSidevisning;
    frameSide = ui.frameSide; cboVersion = ui.cboVersion; btnLagreAlleSider = ui.btnLagreAlleSider;
    btnSkrivUtAlleSider = ui.btnSkrivUtAlleSider; edtID = ui.edtID; edtDato = ui.edtDato; edtFradato = ui.edtFradato;
    edtTildato = ui.edtTildato; edtRegDato = ui.edtRegDato; edtSideHenvisning = ui.edtSideHenvisning;
    edtKorrekturDato = ui.edtKorrekturDato; edtFagligKorrekturDato = ui.edtFagligKorrekturDato;
    cboDokumentType = ui.cboDokumentType; cboRegistreringssignatur = ui.cboRegistreringssignatur;
    cboKorrekturPerson = ui.cboKorrekturPerson; cboFagligKorrekturPerson = ui.cboFagligKorrekturPerson;
    lblRegistreringssignatur = ui.lblRegistreringssignatur; memMerknad = ui.memMerknad;
    chkErVedlegg = ui.chkErVedlegg; chkUsikker = ui.chkUsikker;
    chkAvskjermetAvsenderMottaker = ui.chkAvskjermetAvsenderMottaker; grpKorrektur = ui.grpKorrektur;
    grpFagligKorrektur = ui.grpFagligKorrektur; btnSteder = ui.btnSteder; btnMapper = ui.btnMapper;
    lblHendelse = ui.lblHendelse;
    // Sizes from the font: the dates and numbers as wide as their digits, the remark three lines
    // high, the logical document's panel no higher than its fields ask.
    for (QLineEdit* dato : {edtDato, edtFradato, edtTildato, edtRegDato, edtKorrekturDato, edtFagligKorrekturDato})
        dato->setMaximumWidth(QivLineEditWidth(dato, QStringLiteral("00.00.00000")));
    edtID->setMaximumWidth(QivLineEditWidth(edtID, QStringLiteral("0000000000")));
    edtSider->setMaximumWidth(QivLineEditWidth(edtSider, QStringLiteral("00000")));
    edtSideHenvisning->setMaximumWidth(QivLineEditWidth(edtSideHenvisning, QStringLiteral("000000")));
    memMerknad->setMaximumHeight(QivMemoHeight(memMerknad, 3));
    ui.pnlLogiskDokument->setSizePolicy(ui.pnlLogiskDokument->sizePolicy().horizontalPolicy(), QSizePolicy::Maximum);
    // The first pane keeps its size, and spare room goes to the second.
    ui.splDokument->setStretchFactor(0, 0);
    ui.splDokument->setStretchFactor(1, 1);
    btnLagreAlleSider->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    btnSkrivUtAlleSider->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    cboVersion->setToolTip(ToparkVersjonHint);

    ActionForrige = ui.ActionForrige; ActionNeste = ui.ActionNeste; ActionOppfrisk = ui.ActionOppfrisk;
    ActionLagre = ui.ActionLagre; ActionAngre = ui.ActionAngre; ActionSlett = ui.ActionSlett; ActionNytt = ui.ActionNytt;
    // The frame's pop-up menu.
    addAction(ActionLagre);

    // The grids, as the model lists them.
    for (const TToparkListe& liste : fModel->Lister())
        Liste(liste, findChild<TQivGrid*>(liste.Grid));

    // The lists have to be set up before this point, because KobleHandlinger looks up the page
    // list's grid in Grids and uses it at once.
    BindFelter();
    KobleHandlinger();
}

TQIVV_Topark_Dokument::~TQIVV_Topark_Dokument()
{
    TL1DebugSection section(QStringLiteral("TfrmFysiskDokument.Destroy"));
    // The datasets close as the frame goes: nothing of the frame may hear it then.
    for (TOracleDataSet* ds : findChildren<TOracleDataSet*>()) {
        disconnect(ds, nullptr, this, nullptr);
        // AfterScroll is a plain callback and not a signal, so disconnect does not reach it; left
        // set, a closing dataset could still call FysiskDokumentFlyttet.
        ds->AfterScroll = nullptr;
    }
    // The binders go while the datasets and the fields they join still exist.
    delete fLogiskBinder;
    delete fFysiskBinder;
    disconnect(fModel->Kit(), nullptr, this, nullptr);
    try {
        // An exception leaving a destructor would end the program, so a browser that fails to let
        // go is ignored.
        SetBrowser(nullptr);
    } catch (const Exception&) {
        // going anyway
    }
    // The package was created without an owner, so nothing else deletes it.
    delete fToparkPackage;
    fToparkPackage = nullptr;
}

// Sets up one list from the model's description: a small tool bar if the list has one, then the
// columns, the dataset and whether it may be edited. Navigators and Grids remember the result by
// dataset, for NyRad, GaaTilSide and SettReadOnly to find.
void TQIVV_Topark_Dokument::Liste(const TToparkListe& AListe, TQivGrid* AGrid)
{
    // The grid is looked up by the name in the model's list, so a grid renamed in the form stops
    // here.
    QIV_ASSERT(AGrid != nullptr);
    TOracleDataSet* ds = AListe.DataSet;
    if (AListe.Navigator) {
        auto* nav = new QToolBar(AGrid->parentWidget());
        // The first four letters of the dataset's name are replaced: dsetSideKopi gives
        // navSideKopi.
        nav->setObjectName(QStringLiteral("nav") + ds->objectName().mid(4));
        nav->setIconSize(QSize(12, 12));
        nav->setToolButtonStyle(Qt::ToolButtonTextOnly);
        // Makes one button whose click runs the given method on this list's dataset. The dataset
        // and the method are captured by value, since the click comes long after Liste has
        // returned.
        const auto knapp = [&](const char* AName, const QString& ATekst, const QString& ATips, void (TQIVV_Topark_Dokument::*AGjor)(TOracleDataSet*)) {
            QAction* a = nav->addAction(ATekst);
            a->setObjectName(QString::fromLatin1(AName));
            a->setToolTip(ATips);
            connect(a, &QAction::triggered, this, [this, ds, AGjor] { QivRunCommand([this, ds, AGjor] { (this->*AGjor)(ds); }); });
        };
        if (AListe.Ny)
            knapp("Ny", QStringLiteral("+"), AListe.NyTips, &TQIVV_Topark_Dokument::NyRad);
        knapp("Slett", QStringLiteral("−"), AListe.SlettTips, &TQIVV_Topark_Dokument::SlettRad);
        // The cast is unchecked, so a grid with a tool bar must stand in a parent with a box
        // layout; index 0 places the bar ahead of the grid.
        static_cast<QBoxLayout*>(AGrid->parentWidget()->layout())->insertWidget(0, nav);
        Navigators.insert(ds, nav);
    }
    AGrid->SetGroupByBoxVisible(false);
    AGrid->BeginUpdate();
    for (const auto& [field, caption] : AListe.Kolonner) {
        TQivGridColumn column;
        column.FieldName = field;
        column.Caption = caption;
        AGrid->AddColumn(column);
    }
    AGrid->SetDataSet(ds);
    AGrid->EndUpdate();
    QivExpressGrid_SetEditing(AGrid, AListe.Redigerbar);
    Grids.insert(ds, AGrid);
}

void TQIVV_Topark_Dokument::BindFelter()
{
    // The logical document's fields go to it as the user leaves them (dates checked first); the
    // physical document's folder, storage place and screening in the header.
    fLogiskBinder = new TQivFieldBinder(dsetLogiskDokument, this);
    TQivFieldBinder& logisk = *fLogiskBinder;
    // Only date values go to KontrollerDato; a value of another type is accepted as it is.
    logisk.Validate = [](const QString&, const QVariant& AValue) {
        if (AValue.typeId() == QMetaType::QDateTime)
            KontrollerDato(AValue.toDateTime());
    };
    logisk.Bind(edtID, QStringLiteral("ID"));
    for (auto [e, field] : {std::pair{edtDato, "DATO"}, std::pair{edtFradato, "FRADATO"}, std::pair{edtTildato, "TILDATO"},
                            std::pair{edtRegDato, "REGISTRERINGSDATO"}, std::pair{edtKorrekturDato, "KORREKTURDATO"},
                            std::pair{edtFagligKorrekturDato, "FAGLIG_KORREKTURDATO"}})
        logisk.Bind(e, QString::fromLatin1(field), TQivLineKind::Date);
    logisk.Bind(edtSideHenvisning, QStringLiteral("SIDE_HENVISNING"), TQivLineKind::Number);
    logisk.Bind(memMerknad, QStringLiteral("MERKNAD"));
    logisk.Bind(cboDokumentType, QStringLiteral("ID_DOKUMENTTYPE"), qryDokumentType, QStringLiteral("ID"), QStringLiteral("BESKRIVELSE"));
    // The three boxes take their choices from the same person dataset, each storing the chosen ID
    // in its own field.
    for (auto [box, field] : {std::pair{cboRegistreringssignatur, "ID_REGISTRERINGSSIGNATUR"},
                              std::pair{cboKorrekturPerson, "ID_KORREKTURPERSON"},
                              std::pair{cboFagligKorrekturPerson, "ID_FAGLIG_KORREKTURPERSON"}})
        logisk.Bind(box, QString::fromLatin1(field), dsetPerson, QStringLiteral("ID"), QStringLiteral("NAVN"));
    logisk.Bind(chkErVedlegg, QStringLiteral("ER_VEDLEGG"));
    logisk.Bind(chkUsikker, QStringLiteral("USIKKER"));
    logisk.Bind(chkAvskjermetAvsenderMottaker, QStringLiteral("AVSENDERMOTTAKER_ER_AVSKJERMET"));

    // A second binder is needed because a binder serves one dataset, and these fields belong to
    // the physical document.
    fFysiskBinder = new TQivFieldBinder(dsetFysiskDokument, this);
    fFysiskBinder->Bind(edtMappe, QStringLiteral("MAPPE_NAVN"));
    fFysiskBinder->Bind(cboOppbevaringssted, QStringLiteral("ID_OPPBEVARINGSSTED"), dsetOppbevaringssted,
                        QStringLiteral("ID"), QStringLiteral("PAASKRIFT"));
    fFysiskBinder->Bind(chkAvskjermetDokument, QStringLiteral("DOKUMENTET_ER_AVSKJERMET"));
}

// Connects the actions, buttons, tabs and datasets to their methods. User commands go through
// QivRunCommand, while signals from the datasets call their methods directly.
void TQIVV_Topark_Dokument::KobleHandlinger()
{
    connect(ActionLagre, &QAction::triggered, this, [this] { QivRunCommand([this] { Lagre(); }); });
    connect(ActionAngre, &QAction::triggered, this, [this] { QivRunCommand([this] { Angre(); }); });
    connect(ActionSlett, &QAction::triggered, this, [this] { QivRunCommand([this] { Slett(); }); });
    connect(ActionOppfrisk, &QAction::triggered, this, [this] { QivRunCommand([this] { Oppfrisk(); }); });
    connect(ActionForrige, &QAction::triggered, this, [this] { QivRunCommand([this] { GotoPreviousObject(); }); });
    connect(ActionNeste, &QAction::triggered, this, [this] { QivRunCommand([this] { GotoNextObject(); }); });
    connect(ActionNytt, &QAction::triggered, this, [this] {
        QivRunCommand([this] {
            // The question comes before the new row: if it aborts, Append is not reached and the
            // present document stays.
            SporOmLagring();
            dsetFysiskDokument->Append();
            edtDokNr->setReadOnly(false);
        });
    });
    // The number is typed only into a new document that was never stored: an edit of a stored
    // number would address another document.
    connect(edtDokNr, &QLineEdit::editingFinished, this, [this] {
        // The signal also comes when the user merely leaves the field, so the number is written
        // only while a new row is being inserted.
        if (edtDokNr->isReadOnly() || dsetFysiskDokument->State() != dsInsert)
            return;
        QivRunCommand([this] { dsetFysiskDokument->FieldByName(QStringLiteral("DOKNR"))->SetAsString(edtDokNr->text()); });
    });
    connect(btnFilerTilServer, &QPushButton::clicked, this,
            [this] { QivRunCommand([this] { TfrmFilerTilServer::Execute(GetDBServices(), MetaTable()); }); });
    connect(btnSteder, &QPushButton::clicked, this, [this] { QivRunCommand([this] { VelgSteder(); }); });
    connect(btnMapper, &QPushButton::clicked, this, [this] { QivRunCommand([this] { VelgMapper(); }); });
    connect(Grids.value(dsetSideKopi)->View(), &QAbstractItemView::doubleClicked, this,
            [this] { QivRunCommand([this] { VisValgtSide(); }); });
    connect(btnLagreAlleSider, &QPushButton::clicked, this, [this] {
        QivRunCommand([this] {
            TQivSaveFileRequest request;
            request.Caption = QStringLiteral("Lagre alle sider");
            request.Filter = QStringLiteral("TIFF Bitmap (TIF)|*.tif");
            request.DefaultSuffix = QStringLiteral("tif");
            // Nothing is saved if the dialog is cancelled or returns no name.
            if (QivInteraction().ExecuteForm(request) && !request.FileName.isEmpty())
                LagreAlleSider(request.FileName);
        });
    });
    connect(btnSkrivUtAlleSider, &QPushButton::clicked, this, [this] { QivRunCommand([this] { SkrivUtAlleSider(); }); });
    // Only the user turning to the tab blanks the page view, not the program bringing it forward.
    connect(pcSider, &QTabWidget::tabBarClicked, this, [this](int AIndex) {
        // The check is put off to the next round of the event loop, when the click has taken
        // effect on the current tab. If another tab is current by then, nothing is blanked.
        QTimer::singleShot(0, this, [this, AIndex] {
            if (pcSider->currentIndex() == AIndex)
                BlankSidevisningVedBehov();
        });
    });
    // The lists of a tab are read when the user turns to it.
    connect(pcSider, &QTabWidget::currentChanged, this, [this] {
        // The lists on hidden tabs are not read when a document opens, so turning to a tab wakes
        // its dataset. The media groups are read again only if they were skipped for the present
        // document.
        QivRunCommand([this] {
            if (pcSider->currentWidget() == tsSaker)
                fModel->Kit()->Wake(dsetSakIDokument);
            else if (pcSider->currentWidget() == tsKopier)
                fModel->Kit()->Wake(dsetSideKopi);
            else if (fMediagrupperUtdatert && pcSider->currentWidget() == tsMediagrupper)
                VisMediagrupperVedBehov();
        });
    });
    // The actions follow the model's answer on pending work: no timer asks for it.
    connect(fModel->Kit(), &TQivDatasetKit::PendingChanged, this, [this] { UpdateActions(); });
    connect(dsetFysiskDokument, &TOracleDataSet::StateChanged, this, [this] { UpdateActions(); });
    // The header, page count and media groups hang on this callback, so they follow the row
    // however the dataset came to move.
    dsetFysiskDokument->AfterScroll = [this](TOracleDataSet*) { FysiskDokumentFlyttet(); };
    connect(dsetSakIDokument, &TOracleDataSet::CurrentChanged, this, [this] { VisSakIDokument(); });
    connect(dsetSakIDokument, &TOracleDataSet::StateChanged, this, [this] { VisSakIDokument(); });
}

void TQIVV_Topark_Dokument::NyRad(TOracleDataSet* ADataSet)
{
    fModel->NyRad(ADataSet);
    if (ADataSet == dsetLogiskDokument) {
        // The focus goes to the date only if it can be seen, as the row may be added while another
        // tab is in front.
        if (edtDato->isVisible())
            edtDato->setFocus();
    } else if (TQivGrid* grid = Grids.value(ADataSet)) {
        grid->View()->setFocus();
    }
}

void TQIVV_Topark_Dokument::SlettRad(TOracleDataSet* ADataSet)
{
    fModel->SlettRad(ADataSet);
}

void TQIVV_Topark_Dokument::SettLogiskFelt(const QString& AField, const QVariant& AValue)
{
    fLogiskBinder->Write(AField, AValue);
}

void TQIVV_Topark_Dokument::SettAvskjermetDokument(bool AOn)
{
    fModel->SettAvskjermetDokument(AOn);
}

// Lets the user pick a person for the row and returns whether the row got one. There are two ways
// to succeed: a person chosen in the search, which is written here, and a person made with the
// extra button, which NyPerson has already written.
bool TQIVV_Topark_Dokument::VelgPerson(TOracleDataSet* ADataSet, const QString& ASokeTekst)
{
    QIV_ASSERT(ADataSet != nullptr);
    fGjeldendePersonDataset = ADataSet;
    // The row is forgotten on every way out, exceptions included, so NyPerson cannot write to the
    // row of an earlier search.
    const auto slutt = qScopeGuard([this] { fGjeldendePersonDataset = nullptr; });
    searchPerson->SetDBServices(GetDBServices());
    searchPerson->SetSearchText(ASokeTekst);
    const QVariant before = ADataSet->FieldByName(QStringLiteral("JURIDISK_PERSON_ID"))->Value();
    if (searchPerson->Execute()) {
        TToparkDokumentModel::SettPerson(ADataSet, searchPerson->GetFieldValueByName(QStringLiteral("ID")));
        return true;
    }
    // "Ny Person" filled the row and closed the search.
    const QVariant after = ADataSet->FieldByName(QStringLiteral("JURIDISK_PERSON_ID"))->Value();
    // With the search cancelled, a changed person is the sign that one was made: empty before and
    // 17 after is true, 17 before and after is false, and an empty value after is false.
    return !after.isNull() && (before.isNull() || after != before);
}

void TQIVV_Topark_Dokument::NyPerson(TQivSearchDialogCustomButton* AButton, TQivSearchDialogAction& AAction)
{
    QIV_ASSERT(fGjeldendePersonDataset != nullptr);
    // A person made fills the row and closes the search; else the search stays open.
    const bool laget = fModel->NyPerson(fGjeldendePersonDataset, searchPerson->SearchText());
    // daNone goes with the None result below: together they keep the search open, with its text,
    // when no person was made.
    if (!laget)
        AAction = daNone;
    AButton->SetModalResult(laget ? QivSearchDialogResult::Cancel : QivSearchDialogResult::None);
}

// The order matters: the connection is assigned before the model takes over its session, the model
// opens before the lists are shown, and read-only mode is set only after the media group frame
// exists. Without database services it returns early, and fInitDone stays false, so VisDokument
// opens nothing.
void TQIVV_Topark_Dokument::Init(const QivRef<IQivViewerInitArguments>& i_arguments)
{
    TQivCommonBasicObjectViewer::Init(i_arguments);
    QivRef<IQivDBServices> services = GetDBServices();
    if (!services)
        return;
    if (!fToparkPackage) {
        fToparkPackage = new TTopark();
        fToparkPackage->setObjectName(QStringLiteral("fToparkPackage"));
    }
    services->AssignConnectionToAll(this);
    // The package has no owner and is not a child of the frame, so it is connected by a call of
    // its own.
    services->AssignConnectionTo(fToparkPackage);
    fModel->SetPackage(fToparkPackage);
    fModel->SetSession(dsetFysiskDokument->Session());
    const bool skrive = HarSkrivetilgang();
    fModel->Open();
    pcSider->setCurrentWidget(tsDokument);

    // The archive's operations on documents, for the metadata that holds the viewer's table.
    if (TQivMetaData_Table* table = MetaTable())
        if (TQIVMetaData* meta = table->MetaData())
            ToparkRegisterOperations(meta->GetOperationSystem(), table, services);
    // The media groups of the document, read-only until their own tab is given its tools.
    if (!fraMediagrupper && MetaTable()) {
        // Made once and kept over later calls; without a table in the metadata there is no media
        // group frame, and the methods that use it check for that.
        fraMediagrupper = new TfraMediaGruppeEnhet_Enkel(tsMediagrupper);
        fraMediagrupper->setObjectName(QStringLiteral("fraMediagrupper"));
        tsMediagrupper->layout()->addWidget(fraMediagrupper);
        fraMediagrupper->InitForMediakortViewer(services, MetaTable(), this);
    }
    // The page frame steps through the page list through the viewer.
    frameSide->SetDBServicesAndInit(services, std::make_shared<TQivPageBrowser>(services, [self = QPointer(this)](bool ANeste) {
        // The page frame holds the browser by shared reference and could call it after the viewer
        // is gone; the guarded pointer then makes the step answer false.
        return self && self->GaaTilSide(ANeste);
    }));
    // Cleared first so that a second Init does not list the versions twice. Each item carries its
    // page filter as a number, which LagreAlleSider and SkrivUtAlleSider read back.
    cboVersion->clear();
    for (const TToparkVersjon& versjon : ToparkVersjoner())
        cboVersion->addItem(versjon.Tekst, int(versjon.Filter));
    cboVersion->setCurrentIndex(0);
    btnFilerTilServer->setEnabled(MetaTable() != nullptr);
    // Set before FysiskDokumentFlyttet is called below, because that method leaves the page count
    // empty until then.
    fInitDone = true;
    if (!skrive)
        SettReadOnly();
    if (fraMediagrupper) {
        // The datasets of the media groups are read-only even for a user with write access.
        for (TOracleDataSet* ds : fraMediagrupper->findChildren<TOracleDataSet*>())
            ds->ReadOnly = true;
        for (TOracleDataSet* ds : fraMediagrupper->Enheter()->findChildren<TOracleDataSet*>())
            ds->ReadOnly = true;
    }
    FysiskDokumentFlyttet();
    fLogiskBinder->Show();
    fFysiskBinder->Show();
    UpdateActions();
}

// Closes every way to change something: tool bars, datasets, grids, bound fields and the widgets
// the model names. It is one-way, as nothing here turns fReadOnlyMode off again, so a viewer set
// read-only stays so.
void TQIVV_Topark_Dokument::SettReadOnly()
{
    fReadOnlyMode = true;
    for (QToolBar* nav : std::as_const(Navigators))
        nav->hide();
    fModel->Kit()->SetReadOnly(true);
    // The search covers the children at all levels, so the datasets inside the media group frame
    // are included, provided that it has been created.
    for (TOracleDataSet* ds : findChildren<TOracleDataSet*>())
        ds->ReadOnly = true;
    for (TQivGrid* grid : std::as_const(Grids))
        QivExpressGrid_SetEditing(grid, false);
    fLogiskBinder->SetReadOnly(true);
    fFysiskBinder->SetReadOnly(true);
    for (const QString& name : TToparkDokumentModel::SkjultUtenSkrivetilgang())
        if (QWidget* w = findChild<QWidget*>(name))
            w->hide();
    // What the server would refuse is not offered.
    btnFilerTilServer->setEnabled(false);
    UpdateActions();
}

void TQIVV_Topark_Dokument::LoadObject()
{
    // Cleared before the new document opens: what the page view shows now belongs to the former
    // one, and BlankSidevisningVedBehov blanks only while this is false.
    fHarBlanketUtBildeSideEllerVistNoeFraGjeldendeDokument = false;
    VisDokument(FObjectId.isEmpty() ? 0 : FObjectId.toInt());
    BlankSidevisningVedBehov();
    // Opened on a page or a page copy (from the files-to-server window): that page, on "Kopier".
    if (fViewObjectArgument)
        if (auto visning = std::dynamic_pointer_cast<ITopark_DocumentViewerArgument>(fViewObjectArgument->GetCustomInterface()))
            if (visning->GetViewType() != vtDocument && visning->GetID() > 0) {
                // Shown after the blanking above, which would otherwise wipe the page. Bringing
                // the tab forward from the program is not a click, so the handler of tab clicks
                // does not blank it either.
                pcSider->setCurrentWidget(tsKopier);
                VisSide(visning->GetID());
            }
    UpdateActions();
}

void TQIVV_Topark_Dokument::VisSide(qint64 AMediafilID)
{
    QIV_ASSERT_MSG(frameSide, "Sidevisningen mangler");
    // Set for id 0 too, so a blanked view counts as dealt with and is not blanked again for the
    // same document.
    fHarBlanketUtBildeSideEllerVistNoeFraGjeldendeDokument = true;
    frameSide->ViewObject(QString::number(AMediafilID), nullptr);
}

// Blanks the page view if it may still show a page of another document. The decision is the
// helper's, made afresh each time from the flag and from whether the page list's tab is in front.
void TQIVV_Topark_Dokument::BlankSidevisningVedBehov()
{
    TToparkSideBlanking blanking;
    if (fHarBlanketUtBildeSideEllerVistNoeFraGjeldendeDokument)
        blanking.MerkVist();
    if (!blanking.SkalBlanke(pcSider->currentWidget() == tsKopier))
        return;
    DebugWindow()->Print(QStringLiteral("Blanker sidevisning"));
    VisSide(0);
}

// Steps the page list and shows the page it lands on; the page frame's previous and next come here
// through the browser given in Init. An id of 0 means there is no page to go to: the view keeps
// its page and the caller gets false.
bool TQIVV_Topark_Dokument::GaaTilSide(bool ANeste)
{
    const qint64 side = fModel->GaaTilSide(ANeste);
    if (side == 0)
        return false;
    // The page list marks the page shown: the list is read-only, so its rows are the dataset's.
    if (TQivGrid* grid = Grids.value(dsetSideKopi); grid && grid->IsGridMode()) {
        // Row numbers of the grid match those of the dataset only in grid mode, which is why the
        // mark is left out otherwise.
        const QModelIndex row = grid->View()->model()->index(dsetSideKopi->RecNo(), 0);
        if (row.isValid()) {
            grid->View()->selectionModel()->setCurrentIndex(row, QItemSelectionModel::ClearAndSelect |
                                                                     QItemSelectionModel::Rows);
            grid->View()->scrollTo(row);
        }
    }
    VisSide(side);
    return true;
}

void TQIVV_Topark_Dokument::VisValgtSide()
{
    VisSide(fModel->ValgtSide());
}

// Hands the work over as a task and returns it. The document number and the chosen version are
// read now, so changing either afterwards does not affect this job.
TQivTask TQIVV_Topark_Dokument::LagreAlleSider(const QString& AFilnavn)
{
    return ToparkMultiPageSave(GetDBServices(), MetaTable(), GjeldendeDokNr(), AFilnavn,
                               TToparkPageFilter(cboVersion->currentData().toInt()));
}

TQivTask TQIVV_Topark_Dokument::SkrivUtAlleSider()
{
    return ToparkMultiPagePrint(GetDBServices(), MetaTable(), GjeldendeDokNr(), TToparkPageFilter(cboVersion->currentData().toInt()));
}

// The save question comes first, while the former document is still open and can be saved. If it
// aborts, nothing below runs and that document stays on the screen.
void TQIVV_Topark_Dokument::VisDokument(int ADokNr)
{
    SporOmLagring();
    IQivWait wait = QivWaitManager()->Wait();
    if (!fInitDone)
        return;
    // The fields show the new document once it is open, not every dataset on its way.
    fLogiskBinder->BeginUpdate();
    fFysiskBinder->BeginUpdate();
    // Updating is resumed even if opening the document throws; without it the fields would stay
    // frozen on the old values.
    const auto vist = qScopeGuard([this] {
        fLogiskBinder->EndUpdate();
        fFysiskBinder->EndUpdate();
    });
    // Tells the model which lists are in view before it opens the document. With the document tab
    // in front both are false, and the lists wait for the tab change to wake them.
    fModel->FolgLister(pcSider->currentWidget() == tsSaker, pcSider->currentWidget() == tsKopier);
    fModel->VisDokument(ADokNr, MetaTable() ? MetaTable()->ID() : 0);
}

// Brings everything that depends on the physical document's row up to date. It also runs without a
// row, during Init and for an empty document, and must cope with both.
void TQIVV_Topark_Dokument::FysiskDokumentFlyttet()
{
    const bool row = dsetFysiskDokument->Active() && !dsetFysiskDokument->IsEmpty();
    const int doknr = GjeldendeDokNr();
    // Without a row the current number is shown if there is one: 52 shows as 52, while 0 gives an
    // empty field.
    edtDokNr->setText(row ? dsetFysiskDokument->FieldByName(QStringLiteral("DOKNR"))->AsString()
                          : (doknr > 0 ? QString::number(doknr) : QString()));
    // Only a new document that was never stored takes a number typed in.
    edtDokNr->setReadOnly(dsetFysiskDokument->State() != dsInsert);
    // The media groups and the page count of the document.
    VisMediagrupperVedBehov();
    edtSider->setText(fInitDone ? fModel->SideTallTekst() : QString());
}

void TQIVV_Topark_Dokument::VisMediagrupperVedBehov()
{
    // Read while their tab shows; else when the user turns to it.
    fMediagrupperUtdatert = !fraMediagrupper || pcSider->currentWidget() != tsMediagrupper;
    if (fMediagrupperUtdatert)
        return;
    QString id;
    GetObjectID(id);
    fraMediagrupper->VisMediaGrupper(id);
}

void TQIVV_Topark_Dokument::SaveChanges()
{
    TL1DebugSection section(QStringLiteral("SaveChanges"));
    Commit();
}

void TQIVV_Topark_Dokument::SporOmLagring()
{
    // The model decides on the question and calls back into one of the two functions. Without
    // database services nothing counts as pending, and HasPendingUpdates is not even asked.
    TToparkDokumentModel::SporOmLagring(GetDBServices() && HasPendingUpdates(), [this] { SaveChanges(); }, [this] { Rollback(); });
}

void TQIVV_Topark_Dokument::Angre()
{
    ReloadObject();
}

void TQIVV_Topark_Dokument::Slett()
{
    // The save question follows the removal at once: saved, discarded or left pending as the user answers.
    if (!fModel->SlettDokument())
        return;
    // Reached only when the document was really removed; the viewer then lets go of it, since its
    // number no longer names anything to show.
    ClearObject(false);
    UpdateActions();
}

void TQIVV_Topark_Dokument::ParentWindowClosing(TCloseAction& Action)
{
    try {
        {
            TL1DebugSection section(QStringLiteral("TfrmFysiskDokument.ParentWindowClosing"));
            TQivCommonBasicObjectViewer::ParentWindowClosing(Action);
        }
        // Set after the base class has had its say, so the frame is freed unless the question
        // aborts. Cancelling there raises EAbort, which turns the answer into caNone and keeps the
        // window open; other exceptions pass on to the caller.
        Action = caFree;
        SporOmLagring();
    } catch (const EAbort&) {
        Action = caNone;
    }
}

void TQIVV_Topark_Dokument::UpdateActions()
{
    // The model weighs pending work and read-only mode for the four editing actions, while
    // stepping depends only on there being a browser.
    const TToparkHandlinger h = fModel->Handlinger(HasPendingUpdates(), fReadOnlyMode);
    ActionLagre->setEnabled(h.Lagre);
    ActionAngre->setEnabled(h.Angre);
    ActionSlett->setEnabled(h.Slett);
    ActionOppfrisk->setEnabled(h.Oppfrisk);
    ActionForrige->setEnabled(GetBrowser() != nullptr);
    ActionNeste->setEnabled(GetBrowser() != nullptr);
}
