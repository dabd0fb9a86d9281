/*
 * Runs the dialog that collects picture or document files with their photographic set-up and
 * registers them in a background task. SkjemaAv and LesOppsett carry the controls into the two
 * data objects, whose process string goes with the batch LeggInn starts; VisOppsett goes the other
 * way. Open must be called before LeggInn, as it gives the media card table and the accepted
 * formats. The task posts each outcome to FilFerdig and ends in Ferdig, while the file list
 * shrinks to what remains. During a batch fBusy locks the controls and turns closing into a stop.
 * RedigerXMLOppsett reuses the dialog to edit a process string alone.
 */
#include "media/widgets/F_BildeInnlegging.h"

#include "basis/widgets/L1FileEx.h"
#include "forms/widgets/D_L1ExpressGridExport.h"
#include "media/widgets/Fra_BildeInnlegging_InitOppsett.h"
#include "media/QIV_FilnavnBehandler.h"
#include "media/QIV_InnleggingOppslag.h"
#include "media/QIV_MediaFrames.h"
#include "media/QIV_OraclePackage_MediaServerLes.h"
#include "basis/L1DebugWindow.h"
#include "meta/QIV_MetaData.h"
#include "platform/oracle/OracleQuery.h"
#include "ui_F_BildeInnlegging.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QStyle>
#include <QPushButton>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString CRLF = QStringLiteral("\r\n");

// The registration happens when the program's static data is set up, so a request for files can be
// answered before any dialog of this class exists.
const bool registered = QivRegisterForm<TQivVelgFilerRequest>([](TQivVelgFilerRequest& ARequest) {
    QFileDialog dialog(QApplication::activeWindow(), ARequest.Caption);
    dialog.setFileMode(ARequest.Single ? QFileDialog::ExistingFile : QFileDialog::ExistingFiles);
    QivFitFileDialogColumns(&dialog);
    dialog.setNameFilter(QivQtFileFilter(ARequest.Filter));
    if (!ARequest.Folder.isEmpty())
        dialog.setDirectory(ARequest.Folder);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // The request is changed only after the user accepted, so a cancelled dialog leaves its Files
    // as they were.
    ARequest.Files = dialog.selectedFiles();
    return !ARequest.Files.isEmpty();
});

const QString& OppsettFilter = QivOppsettFilFilter;

void FyllRoller(QComboBox* ABox, const QivRef<IQivDBServices>& AServices)
{
    ABox->clear();
    // The first row has no text and a null key. It is what SettRolle falls back to, and
    // ReadFromForm reads it as role 0.
    ABox->addItem(QString(), QVariant());
    for (const auto& [navn, id] : QivInnlegging_PersonRoller(*AServices))
        ABox->addItem(navn, id);
}

void FyllNavn(QComboBox* ABox, const QStringList& names)
{
    // Clearing the box and adding items changes its text, so the text is saved and put back. The
    // user's choice then survives when the list is loaded again.
    const QString text = ABox->currentText();
    ABox->clear();
    ABox->addItems(names);
    ABox->setCurrentText(text);
}

} // namespace

TfrmMediaInnlegging::TfrmMediaInnlegging(QWidget* AParent, const QivRef<IQivDBServices>& i_dbServices,
                                         TQivInnleggingArt AArt)
    : QDialog(AParent), ui(std::make_unique<Ui::TfrmMediaInnlegging>()), fDBServices(i_dbServices), fArt(AArt)
{
    QIV_ASSERT(fDBServices != nullptr);
    (void)registered;
    ui->setupUi(this);
    // The members point to controls the form owns; they are shorter names and must not be deleted.
    memFilenames = ui->memFilenames;
    memLastetOpp = ui->memLastetOpp;
    memFeilmeldinger = ui->memFeilmeldinger;
    lblAntall = ui->lblAntall;
    edtLastetOpp = ui->edtLastetOpp;
    edtProblematiske = ui->edtProblematiske;
    edtStatus = ui->edtStatus;
    pbProgress = ui->pbProgress;
    btnVelg = ui->btnVelg;
    btnVelgIngen = ui->btnVelgIngen;
    btnLeggInn = ui->btnLeggInn;
    btnAvbryt = ui->btnAvbryt;
    btnOK = ui->btnOK;
    cbFortsettVedFeil = ui->cbFortsettVedFeil;
    edtMedRaw = ui->edtMedRaw;
    edtUtenRaw = ui->edtUtenRaw;
    edtRawUtenBilder = ui->edtRawUtenBilder;
    edtUkjente = ui->edtUkjente;
    pcOppsett = ui->pcOppsett;
    txtOpptaksdato = ui->txtOpptaksdato;
    txtSamling = ui->txtSamling;
    cboPerson = ui->cboPerson;
    cboRolle = ui->cboRolle;
    chkErKopi = ui->chkErKopi;
    txtAnalogOpptaksDato = ui->txtAnalogOpptaksDato;
    txtAnalogSamling = ui->txtAnalogSamling;
    cboAnalogPerson = ui->cboAnalogPerson;
    cboAnalogRolle = ui->cboAnalogRolle;
    cboAnalogFormat = ui->cboAnalogFormat;
    cboAnalogBasemateriale = ui->cboAnalogBasemateriale;
    chkAnalogRefleksKopi = ui->chkAnalogRefleksKopi;

    // Sizes from the font: the counters as wide as a few digits, the dialog as large as the lists
    // and set-up want. The set-up, counters and lists scroll where the screen has less room; the
    // buttons below them stay in view (the dialog is fitted to the screen as it is shown).
    const QFontMetrics fm(font());
    const int siffer = fm.horizontalAdvance(QLatin1Char('0'));
    for (QLineEdit* teller : {edtLastetOpp, edtProblematiske, edtMedRaw, edtUtenRaw, edtRawUtenBilder, edtUkjente})
        teller->setMaximumWidth(siffer * 7 + fm.averageCharWidth() * 3);
    edtStatus->setMaximumWidth(fm.averageCharWidth() * 20);
    ui->edtAntallKort->setMaximumWidth(siffer * 3 + fm.averageCharWidth() * 3);
    const QMargins kant = ui->layMain->contentsMargins();
    // The width counts the scroll bar and margins besides the contents, so that a vertical scroll
    // bar does not force a horizontal one.
    const int innhold = ui->pnlInnhold->minimumSizeHint().width() +
                        style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, ui->scrInnhold) + kant.left() + kant.right();
    resize(std::max(fm.averageCharWidth() * 156, innhold), fm.lineSpacing() * 50);

    // The two objects must exist before VisOppsett runs further down. The flag fixes their kind,
    // which the process string functions assert.
    fDigitaleData = std::make_unique<TFotoOppsettDataObjekt>(true, fDBServices);
    fAnalogeData = std::make_unique<TFotoOppsettDataObjekt>(false, fDBServices);

    // The person search of both tabs.
    PersonSearchDialog = new TQivSearchDialog(this);
    PersonSearchDialog->SetDBServices(fDBServices);
    PersonSearchDialog->SetCaption(QStringLiteral("Legg til person til fotoet"));
    PersonSearchDialog->SetKeyField(QStringLiteral("PERSON_ID"));
    PersonSearchDialog->HiddenFields().push_back({QStringLiteral("PERSON_ID")});
    PersonSearchDialog->Headers().push_back({QStringLiteral("NAVN"), QStringLiteral("Navn")});
    PersonSearchDialog->Headers().push_back({QStringLiteral("ADRESSE"), QStringLiteral("Adresse")});
    PersonSearchDialog->SetAutoSearch(true);
    PersonSearchDialog->SetAutoReturn(false);
    PersonSearchDialog->SetMultiSelect(false);
    PersonSearchDialog->SetSearchTextLabel(QStringLiteral("Søke&tekst"));
    PersonSearchDialog->SetButtonPosition(bpBottom);
    TQivSearchDialogCustomButton* ny = PersonSearchDialog->CustomButtons().Add();
    ny->SetButtonName(QStringLiteral("NyPerson"));
    ny->SetCaption(QStringLiteral("Ny Person"));
    ny->SetModalResult(QivSearchDialogResult::Cancel);
    // The universe is read from the member at each search and not copied here, because Open and
    // RedigerXMLOppsett set it after the constructor has run.
    PersonSearchDialog->OnQueryRequest = [this](QString& ASearch, TQivSearchDialogQuery& AQuery) {
        const TQivPersonSok sok = QivPersonSok(ASearch, fPersonUnivers);
        AQuery.SQL = sok.SQL;
        // The variable is bound only when there is a pattern. QivPersonSok picks the statement by
        // the same test of the search text, so statement and variables fit each other.
        if (!sok.Pattern.isEmpty())
            AQuery.Bind(QStringLiteral("navn"), sok.Pattern);
        AQuery.Bind(QStringLiteral("univers"), sok.Univers);
    };
    PersonSearchDialog->OnCustomButtonClick = [this](TQivSearchDialog*, TQivSearchDialogCustomButton* AButton,
                                                     TQivSearchDialogAction& AAction) { NyPerson(AButton, AAction); };

    const bool bilder = fArt == iaBilder;
    if (bilder) {
        FyllRoller(cboRolle, fDBServices);
        FyllRoller(cboAnalogRolle, fDBServices);
        FyllNavn(ui->cboDigitalOpptaksEnhet, QivInnlegging_Opptaksenheter(*fDBServices, true));
        FyllNavn(ui->cboAnalogOpptaksEnhet, QivInnlegging_Opptaksenheter(*fDBServices, false));
        FyllNavn(cboAnalogBasemateriale, QivInnlegging_Basematerialer(*fDBServices));
        FyllFilmformater();
    } else {
        // Documents: the digital tab without its set-up, no analog tab, no set-up files, no pairing.
        setWindowTitle(QStringLiteral("Dokumentinnlegging"));
        FyllNavn(ui->cboDigitalOpptaksEnhet, QivInnlegging_Opptaksenheter(*fDBServices, true));
        // Hidden controls still exist, and SkjemaAv goes on reading them. The same holds for the
        // analog tab below, since removeTab takes a page out of the tab widget without deleting
        // it.
        ui->grpDigital->hide();
        ui->pnlOppsettFil->hide();
        ui->pnlAntall->hide();
        pcOppsett->removeTab(pcOppsett->indexOf(ui->tshAnalog));
        btnVelg->setText(QStringLiteral("Velg dokumenter som skal lastes opp..."));
        btnLeggInn->setText(QStringLiteral("Legg inn dokumenter!"));
        cbFortsettVedFeil->setToolTip(QStringLiteral("Forsøker å laste opp alle dokumentfilene selv om noen feiler"));
        ui->pcFiler->setTabText(0, QStringLiteral("Dokumentfiler som skal lastes opp"));
        ui->pcFiler->setTabText(1, QStringLiteral("Dokumentfiler som er lastet opp"));
    }
    // Without the tables of the metadata there are no initial values to give.
    pcOppsett->removeTab(pcOppsett->indexOf(ui->tshInnholdSamlingsobjekt));
    pcOppsett->removeTab(pcOppsett->indexOf(ui->tshInnholdMediakort));
    // Open adds the two initial value tabs again, at the end, for tables that use them.
    pcOppsett->setCurrentIndex(0);
    // The empty data objects are shown at once, which also greys the reflex box. Left unchecked it
    // would be read as "0", HarInfo would be true for the analog data, and each digital photograph
    // would be written as a copy of an analog one.
    VisOppsett();

    connect(btnVelg, &QPushButton::clicked, this, [this] { QivRunCommand([this] { VelgFiler(); }); });
    connect(btnVelgIngen, &QPushButton::clicked, this, [this] { VelgIngen(); });
    connect(btnLeggInn, &QPushButton::clicked, this, [this] { QivRunCommand([this] { LeggInn(); }); });
    connect(btnAvbryt, &QPushButton::clicked, this, &TfrmMediaInnlegging::reject);
    // The set-up is read before the dialog closes, because RedigerXMLOppsett builds its result
    // from the data objects afterwards. If the reading throws, accept is not reached.
    connect(btnOK, &QPushButton::clicked, this, [this] {
        QivRunCommand([this] {
            LesOppsett();
            accept();
        });
    });
    connect(ui->btnPerson, &QToolButton::clicked, this, [this] { QivRunCommand([this] { VelgPerson(true); }); });
    connect(ui->btnAnalogPerson, &QToolButton::clicked, this, [this] { QivRunCommand([this] { VelgPerson(false); }); });
    // The clicked signal comes from the user, not from setCheckState. VisOppsett therefore has to
    // refill the film formats itself.
    connect(chkAnalogRefleksKopi, &QCheckBox::clicked, this, [this] { QivRunCommand([this] { FyllFilmformater(); }); });
    connect(ui->btnHentOppsett, &QPushButton::clicked, this, [this] { QivRunCommand([this] { HentOppsettFraFil(); }); });
    connect(ui->btnLagreOppsett, &QPushButton::clicked, this, [this] { QivRunCommand([this] { LagreOppsettTilFil(); }); });
    // What is typed into the list counts as what is chosen; while a batch takes its lines away,
    // the pairing is counted again once, when the batch ends.
    connect(memFilenames, &QPlainTextEdit::textChanged, this, [this] { Tell(!fBusy); });
}

TfrmMediaInnlegging::~TfrmMediaInnlegging()
{
    // A running task reports to this dialog, so it is told to stop and waited for before the
    // members go. The wait lasts until the task has noticed the cancel.
    if (fTask.IsValid()) {
        fTask.Cancel();
        fTask.Wait();
    }
}

void TfrmMediaInnlegging::Open(int i_mediakortTabellId, int i_samlingsobjektTabellId,
                               const QString& i_destinasjonsKort, int i_relasjonID)
{
    QIV_ASSERT(i_mediakortTabellId > 0);
    // A relation is required only together with a collection-object table; 0 for the table means
    // that media cards are registered alone.
    QIV_ASSERT(i_samlingsobjektTabellId == 0 || i_relasjonID > 0);
    fMediakortTabellId = i_mediakortTabellId;
    fSamlingsobjektTabellId = i_samlingsobjektTabellId;
    fDestinasjonsKort = i_destinasjonsKort;
    fRelasjonID = i_relasjonID;
    // Documents have no formats to fetch, and their lists stay empty. For pictures a text such as
    // "tif, jpg" is split at the comma alone, so the second entry keeps its blank.
    if (fArt == iaBilder) {
        TMediaServerLes les;
        fDBServices->AssignConnectionTo(&les);
        fAksepterteFormater_Fremkalte = les.BildeopplastFormatFremkalte().toString().split(QLatin1Char(','));
        fAksepterteFormater_Raw = les.BildeopplastFormatRaw().toString().split(QLatin1Char(','));
    }
}

void TfrmMediaInnlegging::Open(TQivMetaData_Table* i_mediakortTable, TQivMetaData_Table* i_samlingsobjektTable,
                               const QString& i_destinasjonsKort, int i_relasjonID)
{
    QIV_ASSERT(i_mediakortTable != nullptr);
    Open(i_mediakortTable->ID(), i_samlingsobjektTable ? i_samlingsobjektTable->ID() : 0, i_destinasjonsKort, i_relasjonID);
    // The universe limits the person search and is given to new persons. The other Open, which
    // takes ids, leaves it as it was.
    fPersonUnivers = i_mediakortTable->PersonUniverse();
    // The frame is owned by its tab page. Init gets the table before the page is added, so the
    // user meets a finished tab.
    auto frame = [this](QWidget* ATab, QLayout* ALayout, const QString& ACaption, TQivMetaData_Table* ATable) {
        auto* f = new TfraBildeInnlegging_InitOppsett(ATab);
        ALayout->addWidget(f);
        f->Init(fDBServices, ATable);
        pcOppsett->addTab(ATab, ACaption);
        return f;
    };
    if (i_mediakortTable->UseInitLayout())
        fMediakortInitOppsett = frame(ui->tshInnholdMediakort, ui->layInnholdMediakort,
                                      QStringLiteral("Innhold, mediakort"), i_mediakortTable);
    // With a destination card given, the collection object gets no initial values here, even when
    // its table has a layout for them.
    if (i_samlingsobjektTable && i_destinasjonsKort.isEmpty() && i_samlingsobjektTable->UseInitLayout())
        fSamlingsObjektInitOppsett = frame(ui->tshInnholdSamlingsobjekt, ui->layInnholdSamlingsobjekt,
                                           QStringLiteral("Innhold, samlingsobjekt"), i_samlingsobjektTable);
}

// The list control is the one store of the chosen files. Lines are trimmed and blank ones dropped,
// so typed or pasted text is read in the same way as files from the dialog.
QStringList TfrmMediaInnlegging::Filnavn() const
{
    QStringList files;
    for (const QString& line : memFilenames->toPlainText().split(QLatin1Char('\n')))
        if (!line.trimmed().isEmpty())
            files << line.trimmed();
    return files;
}

void TfrmMediaInnlegging::SetFilnavn(const QStringList& AFiles)
{
    memFilenames->setPlainText(AFiles.join(QLatin1Char('\n')));
}

void TfrmMediaInnlegging::VelgFiler()
{
    TQivVelgFilerRequest request;
    request.Caption = btnVelg->text();
    // The raw files the server takes show beside the pictures, so that the user picks both at once.
    QString raw;
    // Each extension becomes a pattern with a leading blank: "CR2" and "NEF" give " *.cr2 *.nef".
    // The first filter appends the text as it is, and the raw filter cuts the first blank with
    // mid(1).
    for (const QString& ext : std::as_const(fAksepterteFormater_Raw))
        if (!ext.trimmed().isEmpty())
            raw += QStringLiteral(" *.") + ext.trimmed().toLower();
    request.Filter = fArt == iaBilder
                         ? QStringLiteral("Bilder (*.tif *.tiff *.jpg *.jpeg *.jfif *.png") + raw +
                               QStringLiteral(");;Alle filer (*);;TIF (*.tif *.tiff);;JPG (*.jpg *.jpeg);;PNG (*.png)") +
                               (raw.isEmpty() ? QString() : QStringLiteral(";;Raw-filer (") + raw.mid(1) + u')')
                         : QStringLiteral("PDF Dokumenter (*.pdf)");
    if (!QivInteraction().ExecuteForm(request))
        return;
    // New files are added after those already listed, so the user can collect from several folders
    // in turn.
    SetFilnavn(Filnavn() + request.Files);
    Recount();
}

void TfrmMediaInnlegging::VelgIngen()
{
    memFilenames->clear();
    // For pictures this also sets the pairing counters back; for documents it does nothing, and
    // the total has followed from the list's textChanged signal.
    Recount();
}

TFilnavnBehandler TfrmMediaInnlegging::Paring() const
{
    // lines of files left out are the overview's own notes
    QStringList files;
    for (const QString& line : Filnavn())
        if (!line.startsWith(QStringLiteral("Utelatt: ")) && !line.startsWith(QStringLiteral("Ukjent format: ")))
            files << line;
    return TFilnavnBehandler(files, fAksepterteFormater_Fremkalte, fAksepterteFormater_Raw);
}

// The total is counted anew each time, while the pairing is worked out when asked for and for
// pictures alone. A batch passes false, since it changes the list once for each finished file.
void TfrmMediaInnlegging::Tell(bool AParingen)
{
    lblAntall->setText(QString::number(Filnavn().size()));
    if (AParingen && fArt == iaBilder)
        VisParing(Paring());
}

void TfrmMediaInnlegging::VisParing(const TFilnavnBehandler& ABehandler)
{
    edtMedRaw->setText(QString::number(ABehandler.AntallFremkalteMedRaw()));
    edtUtenRaw->setText(QString::number(ABehandler.AntallFremkalteUtenRaw()));
    edtRawUtenBilder->setText(QString::number(ABehandler.AntallRawUtenFremkalte()));
    edtUkjente->setText(QString::number(ABehandler.AntallFilerMedUkjenteFormater()));
}

void TfrmMediaInnlegging::Recount()
{
    if (fArt != iaBilder)
        return;
    // The counters tell what was chosen, the files of unknown formats too, which the overview
    // that replaces the list leaves out.
    const TFilnavnBehandler behandler = Paring();
    // The counters are set from the pairing of the whole list, before the list is replaced.
    VisParing(behandler);
    QStringList overview;
    // The photograph and its raw file come on lines after each other. A pair that lacks one of
    // them gives a single line.
    for (int i = 0; i < behandler.AntallPar(); ++i) {
        if (!behandler.Par(i).FremkaltFilnavn().isEmpty())
            overview << behandler.Par(i).FremkaltFilnavn();
        if (!behandler.Par(i).RawFilnavn().isEmpty())
            overview << behandler.Par(i).RawFilnavn();
    }
    {
        // Without the blocker the new text would fire textChanged, and Tell would count the pairs
        // of the shortened list. A file of unknown format counted as 1 above would then show as 0
        // at once.
        const QSignalBlocker blocker(memFilenames);
        SetFilnavn(overview);
    }
    // The total is set by hand because the signal was blocked. It tells the lines left in the
    // list, while the pairing counters keep what was chosen.
    Tell(false);
}

QString TfrmMediaInnlegging::ProsessString()
{
    // The controls are read first, so the string fits what is on the screen and not what was last
    // loaded. A date that is not valid raises an error from the next call.
    LesOppsett();
    return QivOppsettProsessString(*fDigitaleData, *fAnalogeData);
}

namespace {

// The optionals set here decide what the data object touches. The digital form leaves colour,
// positive, reflex and base material unset, and the analog one leaves the copy mark unset.
TFotoOppsettSkjema SkjemaAv(Ui::TfrmMediaInnlegging& AUi, bool ADigital)
{
    TFotoOppsettSkjema form;
    if (ADigital) {
        form.ErKopi = AUi.chkErKopi->isChecked();
        form.Format = AUi.cboDigitaltFormat->currentText();
        form.Opptaksdato = AUi.txtOpptaksdato->text();
        form.OpptaksEnhet = AUi.cboDigitalOpptaksEnhet->currentText();
        form.EnhetsInnstillinger = AUi.txtEnhetsinnstillinger->text();
        form.Programvare = AUi.txtProgramvare->text();
        form.Samling = AUi.txtSamling->text();
        form.PersonNavn = AUi.cboPerson->text();
        form.RolleTekst = AUi.cboRolle->currentText();
        // The key belongs to the current row and the text is what the box shows. Both are passed
        // on, because ReadFromForm takes an empty text as no role.
        form.RolleId = AUi.cboRolle->currentData();
    } else {
        form.Format = AUi.cboAnalogFormat->currentText();
        form.Opptaksdato = AUi.txtAnalogOpptaksDato->text();
        form.OpptaksEnhet = AUi.cboAnalogOpptaksEnhet->currentText();
        form.EnhetsInnstillinger = AUi.txtAnalogEnhetsinnstillinger->text();
        form.Programvare = AUi.txtAnalogProgramvare->text();
        form.Samling = AUi.txtAnalogSamling->text();
        form.PersonNavn = AUi.cboAnalogPerson->text();
        form.RolleTekst = AUi.cboAnalogRolle->currentText();
        form.RolleId = AUi.cboAnalogRolle->currentData();
        form.FargeBilde = AUi.cboAnalogFargeBilde->currentIndex();
        form.Positiv = AUi.cboAnalogPositiv->currentIndex();
        form.RefleksKopi = AUi.chkAnalogRefleksKopi->checkState();
        form.BaseMateriale = AUi.cboAnalogBasemateriale->currentText();
    }
    return form;
}

void SettRolle(QComboBox* ABox, const QVariant& AId)
{
    // A null id picks the blank first row. An id that is not in the list gives -1 from findData
    // and ends on the same row, so the box never keeps the role of an earlier set-up.
    const int i = AId.isNull() ? 0 : ABox->findData(AId.toInt());
    ABox->setCurrentIndex(i < 0 ? 0 : i);
}

} // namespace

void TfrmMediaInnlegging::LesOppsett()
{
    // The person is not changed by this; VelgPerson or a loaded XML has put the id into the data
    // object.
    fDigitaleData->ReadFromForm(SkjemaAv(*ui, true));
    fAnalogeData->ReadFromForm(SkjemaAv(*ui, false));
}

void TfrmMediaInnlegging::VisOppsett()
{
    // The struct is first filled from the controls so that its optionals are set. WriteToForm
    // skips an optional that is not set, and the fallback values below would then be shown instead
    // of the data.
    TFotoOppsettSkjema digital = SkjemaAv(*ui, true);
    fDigitaleData->WriteToForm(digital);
    ui->chkErKopi->setChecked(digital.ErKopi.value_or(false));
    ui->cboDigitaltFormat->setCurrentText(digital.Format);
    ui->txtOpptaksdato->setText(digital.Opptaksdato);
    ui->cboDigitalOpptaksEnhet->setCurrentText(digital.OpptaksEnhet);
    ui->txtEnhetsinnstillinger->setText(digital.EnhetsInnstillinger);
    ui->txtProgramvare->setText(digital.Programvare);
    ui->txtSamling->setText(digital.Samling);
    ui->cboPerson->setText(digital.PersonNavn);
    SettRolle(ui->cboRolle, digital.RolleId);

    TFotoOppsettSkjema analog = SkjemaAv(*ui, false);
    fAnalogeData->WriteToForm(analog);
    ui->cboAnalogFormat->setCurrentText(analog.Format);
    ui->txtAnalogOpptaksDato->setText(analog.Opptaksdato);
    ui->cboAnalogOpptaksEnhet->setCurrentText(analog.OpptaksEnhet);
    ui->txtAnalogEnhetsinnstillinger->setText(analog.EnhetsInnstillinger);
    ui->txtAnalogProgramvare->setText(analog.Programvare);
    ui->txtAnalogSamling->setText(analog.Samling);
    ui->cboAnalogPerson->setText(analog.PersonNavn);
    SettRolle(ui->cboAnalogRolle, analog.RolleId);
    ui->cboAnalogFargeBilde->setCurrentIndex(analog.FargeBilde.value_or(0));
    ui->cboAnalogPositiv->setCurrentIndex(analog.Positiv.value_or(0));
    ui->chkAnalogRefleksKopi->setCheckState(analog.RefleksKopi.value_or(Qt::PartiallyChecked));
    ui->cboAnalogBasemateriale->setCurrentText(analog.BaseMateriale.value_or(QString()));
    // The film formats depend on the reflex box, which has just been set, so the list is fetched
    // at this point and not earlier.
    if (fArt == iaBilder)
        FyllFilmformater();
    // The format is set once more because the list was replaced. A format that had no row in the
    // old list can be selected now.
    ui->cboAnalogFormat->setCurrentText(analog.Format);
}

void TfrmMediaInnlegging::FyllFilmformater()
{
    // The object is held until the method returns, so the wait covers the query and ends also if
    // it throws.
    const auto wait = QivWaitManager()->Wait();
    // Only a fully checked box asks for the reflex formats; greyed and unchecked give the same
    // ordinary list.
    FyllNavn(ui->cboAnalogFormat,
             QivInnlegging_Filmformater(*fDBServices, ui->chkAnalogRefleksKopi->checkState() == Qt::Checked));
}

TQivPersonSok QivPersonSok(const QString& ASearchText, int APersonUnivers)
{
    TQivPersonSok sok;
    sok.Univers = APersonUnivers;
    // The statement and the pattern must rest on the same test: without a search text there is no
    // pattern, and the caller binds no name. Blanks alone count as a search text.
    sok.SQL = QivInnlegging_PersonSokSQL(!ASearchText.isEmpty());
    if (!ASearchText.isEmpty())
        sok.Pattern = QivSearchDialogContainsPattern(ASearchText.toUpper());
    return sok;
}

void TfrmMediaInnlegging::VelgPerson(bool i_digital)
{
    TFotoOppsettDataObjekt& data = i_digital ? *fDigitaleData : *fAnalogeData;
    // When the search is cancelled, the person chosen before stays in both the data object and the
    // box.
    if (!PersonSearchDialog->Execute())
        return;
    // The id is kept in the data object because the form struct carries just the name. The box
    // below only shows it.
    data.SetPersonID(PersonSearchDialog->GetFieldValueByName(QStringLiteral("PERSON_ID")).toInt());
    data.SetPersonNavn(PersonSearchDialog->GetFieldValueByName(QStringLiteral("Navn")).toString());
    (i_digital ? cboPerson : cboAnalogPerson)->setText(data.PersonNavn());
}

void TfrmMediaInnlegging::NyPerson(TQivSearchDialogCustomButton* AButton, TQivSearchDialogAction& ADialogAction)
{
    if (!AButton || AButton->ButtonName() != QStringLiteral("NyPerson"))
        return;
    // The text already searched for is offered as the name, since a search without a hit is a
    // likely reason to add the person.
    QString navn = PersonSearchDialog->SearchText();
    if (!QivInteraction().InputText(QStringLiteral("Legge til ny person i referansetabellen"), QStringLiteral("Navn"), navn,
                                    false)) {
        // When the input is cancelled, both the action and the button's result are set to none,
        // which keeps the search window open for another try.
        ADialogAction = daNone;
        AButton->SetModalResult(QivSearchDialogResult::None);
        return;
    }
    // An earlier cancelled or failed try has left the result at none on the same button, so it is
    // set back before the person is inserted.
    AButton->SetModalResult(QivSearchDialogResult::Cancel);
    try {
        // Inserting a person needs the Oracle services. With another kind of services the cast
        // gives null and the assertion stops the insertion.
        auto oracle = std::dynamic_pointer_cast<IQivOracleDBServices>(fDBServices);
        QIV_ASSERT(oracle != nullptr);
        QivSettInnPerson(oracle, navn, fPersonUnivers);
    } catch (const std::exception& e) {
        // the search window stays open
        ADialogAction = daNone;
        AButton->SetModalResult(QivSearchDialogResult::None);
        QivError(QString::fromUtf8(e.what()));
    }
}

void TfrmMediaInnlegging::LoadFormDataFromXML(const QString& AXml)
{
    try {
        QivOppsettLoadFormDataFromXML(AXml, *fDigitaleData, *fAnalogeData, QStringLiteral("TfrmBildeInnlegging.LoadFormDataFromXML"));
    } catch (...) {
        // A failed load has already cleared or partly filled the data objects. Showing them keeps
        // screen and data alike; otherwise the old set-up would stay visible although the objects
        // no longer hold it.
        VisOppsett();
        throw;
    }
    VisOppsett();
}

void TfrmMediaInnlegging::HentOppsettFraFil()
{
    TQivVelgFilerRequest request;
    request.Caption = QStringLiteral("Hent oppsett fra fil");
    request.Filter = OppsettFilter;
    // One set-up replaces the whole form, so only a single file may be picked.
    request.Single = true;
    if (!QivInteraction().ExecuteForm(request) || request.Files.isEmpty())
        return;
    LoadFormDataFromXML(QivOppsettLesFil(request.Files.first()));
}

void TfrmMediaInnlegging::LagreOppsettTilFil()
{
    // The string is made before the file name is asked for, so a bad date is reported before the
    // user has chosen a place to save.
    const QString prosess = ProsessString();
    TQivSaveFileRequest request;
    request.Caption = QStringLiteral("Lagre oppsett til fil");
    request.Filter = OppsettFilter;
    // The save request takes the suffix without its dot, so the first character is cut and
    // "QIV_Settings" is left.
    request.DefaultSuffix = QivOppsettFilEkstensjon.mid(1);
    if (!QivInteraction().ExecuteForm(request) || request.FileName.isEmpty())
        return;
    QivOppsettLagreFil(QivOppsettFilnavn(request.FileName), prosess);
}

bool TfrmMediaInnlegging::Forbered(TQivMediaInnlegging& AInnlegging)
{
    if (fArt == iaBilder) {
        // The list is cleaned first: notes and files of unknown formats go, so the lines read next
        // can be paired as they stand, without the filter in Paring.
        Recount();
        AInnlegging.SettPar(TFilnavnBehandler(Filnavn(), fAksepterteFormater_Fremkalte, fAksepterteFormater_Raw));
    } else {
        AInnlegging.SettDokumenter(Filnavn());
    }
    return !AInnlegging.Filer().isEmpty();
}

void TfrmMediaInnlegging::LeggInn()
{
    // A batch in progress owns the list, the counters and fTask, so a second start is ignored.
    if (fBusy)
        return;
    QIV_ASSERT(fMediakortTabellId > 0);
    TQivInnleggingOppsett oppsett;
    oppsett.Art = fArt;
    oppsett.MediakortTabellId = fMediakortTabellId;
    oppsett.SamlingsobjektTabellId = fSamlingsobjektTabellId;
    oppsett.SamlingsobjektRelasjonId = fRelasjonID;
    oppsett.DestinasjonsKort = fDestinasjonsKort;
    // This reads the controls and may throw on a bad date. It happens before the lists are cleared
    // and before the task exists, so nothing has to be undone.
    oppsett.ProsessString = ProsessString();
    DebugWindow()->Print(QStringLiteral("XML-skript: ") + CRLF + oppsett.ProsessString);
    // The frames exist only if Open found a table with an initial layout; otherwise the XML stays
    // empty.
    if (fMediakortInitOppsett)
        oppsett.MediakortXML = fMediakortInitOppsett->GetXMLInitScript();
    if (fSamlingsObjektInitOppsett)
        oppsett.SamlingsobjektXML = fSamlingsObjektInitOppsett->GetXMLInitScript();
    oppsett.FortsettVedFeil = cbFortsettVedFeil->isChecked();
    oppsett.AkseptertRaw = fAksepterteFormater_Raw;
    auto innlegging = std::make_shared<TQivMediaInnlegging>(fDBServices, oppsett);
    if (!Forbered(*innlegging)) {
        if (fArt == iaBilder) {
            QivTell(TQivMediaInnlegging::IngenFilerTekst());
            return;
        }
    }
    memLastetOpp->clear();
    memFeilmeldinger->clear();
    edtStatus->clear();
    // The question about existing cards is asked once for the whole batch, before the start,
    // because the task cannot stop to ask for each file.
    const QString treff = innlegging->FinnFletteTreff();
    if (!treff.isEmpty())
        innlegging->Oppsett().Flett = QivAskYesNoCancel(
            QStringLiteral("Filen: ") + treff + QStringLiteral(" (og muligens andre) er tilknyttet eksisterende kort.") + CRLF +
            CRLF +
            QStringLiteral("Ønsker du å forsøke å laste inn bilder på eksisterende kort der det er overenstemmelse med "
                           "filnavnet (i stedet for utelukkende å opprette nye kort)?"));

    // The job is kept in a member because FilFerdig gets just an index and finds the file name
    // through it.
    fInnlegging = innlegging;
    // Each batch gets a new result object. The task shares its ownership, so it can be written
    // even if the dialog has let go of it.
    fResultat = std::make_shared<TQivInnleggingResultat>();
    fLastetOpp = 0;
    fProblemer = 0;
    fTotal = int(innlegging->Filer().size());
    edtLastetOpp->setText(QStringLiteral("0"));
    edtProblematiske->setText(QStringLiteral("0"));
    // A batch of documents can be empty, and a Qt progress bar with both ends at 0 shows endless
    // activity. A maximum of 1 avoids that.
    pbProgress->setMaximum(qMax(1, fTotal));
    pbProgress->setValue(0);
    edtStatus->setText(QStringLiteral("0 av %1").arg(fTotal));
    // The dialog is locked before the task starts, so that no outcome meets a list the user can
    // still edit.
    SetBusy(true);
    auto resultat = fResultat;
    // The task fills the shared result and Ferdig reads it after the end, while progress goes
    // through posted calls. The dialog is held as a guarded pointer, which turns null if the
    // dialog is gone when a call runs.
    fTask = TQivTask::Start(
        this,
        [innlegging, resultat, self = QPointer<TfrmMediaInnlegging>(this)](TQivTaskContext& ctx) {
            *resultat = innlegging->Kjor(ctx, [&ctx, self](int i, const TQivBatchOutcome& o) {
                // The index and the outcome are copied into the posted call, because the reference
                // to the outcome may no longer be valid when the call runs.
                ctx.Post([self, i, o] {
                    if (self)
                        self->FilFerdig(i, o);
                });
            });
        },
        {.OnProgress = {}, .OnFinished = [this](const TQivTaskOutcome& o) { QivRunCommand([&] { Ferdig(o); }); }});
}

void TfrmMediaInnlegging::FjernFilnavn(const QString& AName)
{
    // The line alone goes: the list is not written and laid out again for every file done.
    QTextBlock block = memFilenames->document()->firstBlock();
    // The whole line must equal the name, in the same case. The first match is taken, so if a file
    // is listed twice, each finished one removes one line.
    while (block.isValid() && block.text() != AName)
        block = block.next();
    if (!block.isValid())
        QivRaiseInternalError(QStringLiteral("Fant ikke filnavnet: ") + AName + QStringLiteral(" i memo-lista!"),
                              QStringLiteral("TfrmBildeInnlegging.FjernFilnavn"));
    QTextCursor cursor(block);
    // A line with another after it is removed from its start to the start of the next, which takes
    // its line break along.
    if (block.next().isValid()) {
        cursor.setPosition(block.next().position(), QTextCursor::KeepAnchor);
    } else {
        // The last line has no break after it, so the selection starts at the end of the line
        // before. A block's length counts its separator, hence the -1. With "a.tif" and "b.tif",
        // the second starts at 6, and positions 5 to 11 are removed, which leaves "a.tif" without
        // an empty line.
        if (block.previous().isValid())
            cursor.setPosition(block.previous().position() + block.previous().length() - 1);
        cursor.setPosition(block.position() + block.length() - 1, QTextCursor::KeepAnchor);
    }
    // A cursor edits the document also while the control is read-only for the user. The change
    // fires textChanged, which updates the total and leaves the pairing alone while fBusy is set.
    cursor.removeSelectedText();
}

void TfrmMediaInnlegging::FilFerdig(int AIndex, const TQivBatchOutcome& AOutcome)
{
    if (!fInnlegging || AIndex >= fInnlegging->Filer().size())
        return;
    const QString name = fInnlegging->Filer().at(AIndex).Filnavn;
    // Only a finished file leaves the list. One that failed stays there with its message on the
    // other page, so the user can start again with what remains.
    if (AOutcome.State == TQivBatchOutcome::bsDone) {
        memLastetOpp->appendPlainText(name);
        FjernFilnavn(name);
        edtLastetOpp->setText(QString::number(++fLastetOpp));
    } else {
        memFeilmeldinger->appendPlainText(AOutcome.Message + CRLF);
        edtProblematiske->setText(QString::number(++fProblemer));
    }
    // Finished and failed files both count as handled: 3 uploaded and 1 failed of 10 show as "4 av
    // 10".
    pbProgress->setValue(fLastetOpp + fProblemer);
    edtStatus->setText(QStringLiteral("%1 av %2").arg(fLastetOpp + fProblemer).arg(fTotal));
}

void TfrmMediaInnlegging::Ferdig(const TQivTaskOutcome& AOutcome)
{
    // The dialog is unlocked before anything can throw or return, so a failed task does not leave
    // it stuck in the busy state.
    SetBusy(false);
    const TQivInnleggingResultat resultat = fResultat ? *fResultat : TQivInnleggingResultat();
    // A local owner keeps the job alive while the messages below are shown.
    const auto innlegging = fInnlegging;
    if (AOutcome.State == TQivTaskOutcome::tsFailed)
        throw Exception(AOutcome.Error);
    if (!innlegging)
        return;
    // A stop comes before the summary and the problem text, and the dialog stays open with the
    // remaining files.
    if (AOutcome.StopRequested) {
        edtStatus->setText(QStringLiteral("Stoppet: %1 av %2").arg(fLastetOpp + fProblemer).arg(fTotal));
        // A stop parts no photograph from its raw file, so the photographs are what is counted.
        QivTell(QStringLiteral("Opplastingen ble stoppet. %1 %2 er lastet opp; de som gjenstår står fortsatt i "
                               "lista.")
                    .arg(resultat.Fotografier)
                    .arg(innlegging->Oppsett().Art == iaDokumenter ? QStringLiteral("dokument(er)")
                                                                    : QStringLiteral("fotografi(er)")));
        return;
    }
    // When the batch stops at an error, the message is shown at once. With the box for going on
    // checked there may be many, so they are left to the error list and the common text below.
    if (!innlegging->Oppsett().FortsettVedFeil)
        for (const TQivBatchOutcome& o : resultat.Batch.Items)
            if (o.State == TQivBatchOutcome::bsFailed)
                QivWarn(o.Message);
    // A batch for a given destination card ends without a summary; problems are still told.
    if (fDestinasjonsKort.isEmpty())
        QivTell(innlegging->Oppsummering(resultat));
    // With problems left, the dialog stays open so that the error list can be read and the files
    // tried again. It closes by itself only after a batch without any.
    if (resultat.Problemer() > 0) {
        QivWarn(innlegging->ProblemTekst(resultat));
        return;
    }
    accept();
}

void TfrmMediaInnlegging::SetBusy(bool AValue)
{
    // The flag is set first, because the handler of the list's textChanged signal looks at it.
    fBusy = AValue;
    // The pairing was not followed while lines were taken away, so it is counted here once for the
    // files that are left.
    if (!AValue)
        Tell(true);
    memFilenames->setReadOnly(AValue);
    btnVelg->setEnabled(!AValue);
    btnVelgIngen->setEnabled(!AValue);
    btnLeggInn->setEnabled(!AValue);
    cbFortsettVedFeil->setEnabled(!AValue);
    // the set-up and initial values of this batch were read when it started
    pcOppsett->setEnabled(!AValue);
    // This button is not disabled with the others, since it is the way to stop a batch.
    btnAvbryt->setText(AValue ? QStringLiteral("Stopp") : QStringLiteral("Avbryt"));
}

void TfrmMediaInnlegging::reject()
{
    // Qt also calls this for the Escape key and the window's close button. During a batch they ask
    // the task to stop and leave the dialog open; Ferdig unlocks it when the task has ended.
    if (fBusy) {
        fTask.Cancel();
        return;
    }
    QDialog::reject();
}

void TfrmMediaInnlegging::Show(TfrmMediaInnlegging* ADialog)
{
    TQivDialogRequest<TfrmMediaInnlegging> request(ADialog);
    QivInteraction().ExecuteForm(request);
}

void TfrmMediaInnlegging::SettOppsettModus()
{
    ui->pnlFiler->hide();
    ui->pnlAntall->hide();
    ui->pcFiler->hide();
    // A tab that was never added, or is already removed, has index -1 and is skipped.
    for (QWidget* tab : {ui->tshInnholdMediakort, ui->tshInnholdSamlingsobjekt})
        if (const int i = pcOppsett->indexOf(tab); i >= 0)
            pcOppsett->removeTab(i);
    // The whole bottom panel is switched off and the two needed buttons are switched on again
    // afterwards, so a control added to the panel later is hidden here without further work.
    for (QWidget* w : ui->pnlBunn->findChildren<QWidget*>()) {
        w->setEnabled(false);
        w->hide();
    }
    btnOK->setEnabled(true);
    btnOK->show();
    btnOK->setDefault(true);
    btnAvbryt->setEnabled(true);
    btnAvbryt->show();
    // only as tall as the tabs and the buttons
    ui->layInnhold->setStretch(3, 0);
    adjustSize();
}

bool TfrmBildeInnlegging::RedigerXMLOppsett(const QivRef<IQivDBServices>& i_dbServices,
                                            TQivMetaData_Table* i_mediakortTable, const QString& i_inputXML,
                                            QString& o_outputXML)
{
    QIV_ASSERT(i_mediakortTable != nullptr);
    std::unique_ptr<TfrmBildeInnlegging> dialog(new TfrmBildeInnlegging(nullptr, i_dbServices));
    // Open is not called in this use, so the person universe has to be set here for the search to
    // work.
    dialog->fPersonUnivers = i_mediakortTable->PersonUniverse();
    dialog->SettOppsettModus();
    // A blank input leaves the empty set-up from the constructor. An input that cannot be read
    // throws from here, before the window is shown and with the output untouched.
    if (!i_inputXML.trimmed().isEmpty())
        dialog->LoadFormDataFromXML(i_inputXML);
    TQivDialogRequest<TfrmMediaInnlegging> request(dialog.get());
    // Both tests are needed: the request must have been carried out, and the dialog itself must
    // have ended with OK.
    if (QivInteraction().ExecuteForm(request) && dialog->result() == QDialog::Accepted) {
        // The controls are not read again, because the OK button has already put them into the
        // data objects.
        o_outputXML = QivOppsettProsessString(*dialog->fDigitaleData, *dialog->fAnalogeData);
        return true;
    }
    // After a cancel the caller gets its own text back unchanged, so the output can be stored
    // without looking at the return value.
    o_outputXML = i_inputXML;
    return false;
}
