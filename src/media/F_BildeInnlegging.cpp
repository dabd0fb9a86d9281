/*
 * Lets a user gather a list of files, register them in a background batch and follow the result
 * file by file. Open stores the target tables, card and relation and must run before LeggInn,
 * which builds a TQivMediaInnlegging from the list and starts the task. FilFerdig is posted for
 * the files as they finish and moves the successful ones out of the list, and Ferdig closes the
 * run. fBusy guards the stretch between: it blocks a second start and turns reject into a stop
 * request. The accepted formats drive the pairing of photographs with raw files.
 */
#include "media/F_BildeInnlegging.h"

#include "media/QIV_FilnavnBehandler.h"
#include "media/QIV_OraclePackage_MediaServerLes.h"
#include "media/U_BildeInnlegging.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

const QString CRLF = QStringLiteral("\r\n");

// Runs during static initialisation, so the file picker is in place before VelgFiler asks for it
// through QivInteraction(). Files is filled in only after the user accepts; a cancelled or empty
// selection returns false.
const bool registered = QivRegisterForm<TQivVelgFilerRequest>([](TQivVelgFilerRequest& ARequest) {
    QFileDialog dialog(QApplication::activeWindow(), ARequest.Caption);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setNameFilter(ARequest.Filter);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    ARequest.Files = dialog.selectedFiles();
    return !ARequest.Files.isEmpty();
});

QLineEdit* Counter(const QString& AHint = QString(), bool ARed = false)
{
    auto* edit = new QLineEdit(QStringLiteral("0"));
    edit->setReadOnly(true);
    edit->setMaximumWidth(70);
    edit->setToolTip(AHint);
    if (ARed)
        edit->setStyleSheet(QStringLiteral("color: red"));
    return edit;
}

} // namespace

TfrmMediaInnlegging::TfrmMediaInnlegging(QWidget* AParent, const QivRef<IQivDBServices>& i_dbServices,
                                         TQivInnleggingArt AArt)
    : QDialog(AParent), fDBServices(i_dbServices), fArt(AArt)
{
    QIV_ASSERT(fDBServices != nullptr);
    (void)registered;
    const bool bilder = fArt == iaBilder;
    setWindowTitle(bilder ? QStringLiteral("Bildeinnlegging") : QStringLiteral("Dokumentinnlegging"));
    auto* layout = new QVBoxLayout(this);

    auto* row = new QHBoxLayout;
    btnVelg = new QPushButton(bilder ? QStringLiteral("Velg bilder som skal lastes opp...")
                                     : QStringLiteral("Velg dokumenter som skal lastes opp..."));
    btnVelgIngen = new QPushButton(QStringLiteral("Velg ingen"));
    lblAntall = new QLabel(QStringLiteral("0"));
    lblAntall->setToolTip(QStringLiteral("Antall valgte filer"));
    edtLastetOpp = Counter();
    edtProblematiske = Counter();
    edtStatus = new QLineEdit;
    edtStatus->setReadOnly(true);
    pbProgress = new QProgressBar;
    pbProgress->setValue(0);
    row->addWidget(btnVelg);
    row->addWidget(btnVelgIngen);
    row->addWidget(lblAntall);
    row->addWidget(new QLabel(QStringLiteral("Antall lastet opp")));
    row->addWidget(edtLastetOpp);
    row->addWidget(new QLabel(QStringLiteral("Antall problematiske")));
    row->addWidget(edtProblematiske);
    row->addWidget(edtStatus);
    row->addWidget(pbProgress, 1);
    layout->addLayout(row);

    // Documents skip this block, so the four pairing counters stay null for them. Recount makes
    // the same test of fArt before it writes to them.
    if (bilder) {
        auto* group = new QGroupBox(QStringLiteral("Antall"));
        auto* grid = new QGridLayout(group);
        edtMedRaw = Counter();
        edtUtenRaw = Counter();
        edtRawUtenBilder = Counter(QStringLiteral("Disse vil kun bli lastet opp om de matcher eksisterende filnavn i basen"), true);
        edtUkjente = Counter(QStringLiteral("Vil ikke bli lastet opp"), true);
        grid->addWidget(new QLabel(QStringLiteral("Bilder med raw-filer")), 0, 0);
        grid->addWidget(edtMedRaw, 0, 1);
        grid->addWidget(new QLabel(QStringLiteral("Bilder uten raw-filer")), 0, 2);
        grid->addWidget(edtUtenRaw, 0, 3);
        grid->addWidget(new QLabel(QStringLiteral("Raw-filer uten bilder")), 1, 0);
        grid->addWidget(edtRawUtenBilder, 1, 1);
        grid->addWidget(new QLabel(QStringLiteral("Med ukjente filtyper")), 1, 2);
        grid->addWidget(edtUkjente, 1, 3);
        layout->addWidget(group);
    }

    auto* pages = new QTabWidget;
    memFilenames = new QPlainTextEdit;
    memLastetOpp = new QPlainTextEdit;
    memLastetOpp->setReadOnly(true);
    memFeilmeldinger = new QPlainTextEdit;
    memFeilmeldinger->setReadOnly(true);
    const QString kind = bilder ? QStringLiteral("Bildefiler") : QStringLiteral("Dokumentfiler");
    pages->addTab(memFilenames, kind + QStringLiteral(" som skal lastes opp"));
    pages->addTab(memLastetOpp, kind + QStringLiteral(" som er lastet opp"));
    pages->addTab(memFeilmeldinger, QStringLiteral("Feilmeldinger"));
    layout->addWidget(pages, 1);

    auto* bottom = new QHBoxLayout;
    btnLeggInn = new QPushButton(bilder ? QStringLiteral("Legg inn bilder!") : QStringLiteral("Legg inn dokumenter!"));
    btnLeggInn->setDefault(true);
    cbFortsettVedFeil = new QCheckBox(QStringLiteral("Fortsett ved feil"));
    cbFortsettVedFeil->setToolTip(bilder ? QStringLiteral("Forsøker å laste opp alle bildefilene selv om noen feiler")
                                         : QStringLiteral("Forsøker å laste opp alle dokumentfilene selv om noen feiler"));
    btnAvbryt = new QPushButton(QStringLiteral("Avbryt"));
    bottom->addWidget(btnLeggInn);
    bottom->addWidget(cbFortsettVedFeil);
    bottom->addStretch(1);
    bottom->addWidget(btnAvbryt);
    layout->addLayout(bottom);
    resize(820, 560);

    connect(btnVelg, &QPushButton::clicked, this, [this] { QivRunCommand([this] { VelgFiler(); }); });
    connect(btnVelgIngen, &QPushButton::clicked, this, [this] { VelgIngen(); });
    connect(btnLeggInn, &QPushButton::clicked, this, [this] { QivRunCommand([this] { LeggInn(); }); });
    connect(btnAvbryt, &QPushButton::clicked, this, &TfrmMediaInnlegging::reject);
    // textChanged also fires when code replaces the text, so the label follows typing, picking and
    // the removals of FjernFilnavn. Blank lines do not count: "a.jpg", "" and "b.jpg" give 2. The
    // pairing counters are not updated here; they wait for Recount.
    auto count = [this] { lblAntall->setText(QString::number(Filnavn().size())); };
    connect(memFilenames, &QPlainTextEdit::textChanged, this, count);
}

TfrmMediaInnlegging::~TfrmMediaInnlegging()
{
    // The worker must be over before the dialog goes away, since the finish callback captures this
    // object. Cancel comes first, as Wait alone would sit through the rest of the batch.
    if (fTask.IsValid()) {
        fTask.Cancel();
        fTask.Wait();
    }
}

void TfrmMediaInnlegging::Open(int i_mediakortTabellId, int i_samlingsobjektTabellId,
                               const QString& i_destinasjonsKort, int i_relasjonID)
{
    QIV_ASSERT(i_mediakortTabellId > 0);
    // A collection object table needs a relation for the new media card: table 12 with relation 0
    // stops here, while 0 and 0, as LastOppTilMediakort passes them, is accepted.
    QIV_ASSERT(i_samlingsobjektTabellId == 0 || i_relasjonID > 0);
    fMediakortTabellId = i_mediakortTabellId;
    fSamlingsobjektTabellId = i_samlingsobjektTabellId;
    fDestinasjonsKort = i_destinasjonsKort;
    fRelasjonID = i_relasjonID;
    // Only photographs are paired, so the document dialog keeps both format lists empty. A value
    // such as "tif,jpg" becomes two entries; the split does not trim spaces.
    if (fArt == iaBilder) {
        TMediaServerLes les;
        fDBServices->AssignConnectionTo(&les);
        fAksepterteFormater_Fremkalte = les.BildeopplastFormatFremkalte().toString().split(QLatin1Char(','));
        fAksepterteFormater_Raw = les.BildeopplastFormatRaw().toString().split(QLatin1Char(','));
    }
}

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
    request.Filter = fArt == iaBilder
                         ? QStringLiteral("Bilder (*.tif *.tiff *.jpg *.jpeg *.jfif *.png);;Alle filer (*);;TIF (*.tif *.tiff);;"
                                          "JPG (*.jpg *.jpeg);;PNG (*.png)")
                         : QStringLiteral("PDF Dokumenter (*.pdf)");
    if (!QivInteraction().ExecuteForm(request))
        return;
    // Picks add up: two files in the list and three new ones give five lines, which Recount then
    // regroups for photographs.
    SetFilnavn(Filnavn() + request.Files);
    Recount();
}

void TfrmMediaInnlegging::VelgIngen()
{
    memFilenames->clear();
    Recount();
}

void TfrmMediaInnlegging::Recount()
{
    if (fArt != iaBilder)
        return;
    // lines of files left out are the overview's own notes
    QStringList files;
    for (const QString& line : Filnavn())
        if (!line.startsWith(QStringLiteral("Utelatt: ")) && !line.startsWith(QStringLiteral("Ukjent format: ")))
            files << line;
    const TFilnavnBehandler behandler(files, fAksepterteFormater_Fremkalte, fAksepterteFormater_Raw);
    edtMedRaw->setText(QString::number(behandler.AntallFremkalteMedRaw()));
    edtUtenRaw->setText(QString::number(behandler.AntallFremkalteUtenRaw()));
    edtRawUtenBilder->setText(QString::number(behandler.AntallRawUtenFremkalte()));
    edtUkjente->setText(QString::number(behandler.AntallFilerMedUkjenteFormater()));
    QStringList overview;
    // The list is rewritten in pair order, the photograph directly ahead of its raw file, and a
    // missing half is left out: one pair with both names and one with only a raw name give three
    // lines.
    for (int i = 0; i < behandler.AntallPar(); ++i) {
        if (!behandler.Par(i).FremkaltFilnavn().isEmpty())
            overview << behandler.Par(i).FremkaltFilnavn();
        if (!behandler.Par(i).RawFilnavn().isEmpty())
            overview << behandler.Par(i).RawFilnavn();
    }
    SetFilnavn(overview);
}

// Both setups, digital and analogue, go into the one string. LeggInn calls this before the task
// starts, so one value serves the whole batch.
QString TfrmMediaInnlegging::ProsessString()
{
    TFotoOppsettDataObjekt digital(true, fDBServices), analog(false, fDBServices);
    return QivOppsettProsessString(digital, analog);
}

bool TfrmMediaInnlegging::Forbered(TQivMediaInnlegging& AInnlegging)
{
    if (fArt == iaBilder) {
        // The user may have typed in the list since the last count, so it is regrouped first. The
        // batch is then built from the very lines on screen, which FjernFilnavn needs to find a
        // name again.
        Recount();
        AInnlegging.SettPar(TFilnavnBehandler(Filnavn(), fAksepterteFormater_Fremkalte, fAksepterteFormater_Raw));
    } else {
        AInnlegging.SettDokumenter(Filnavn());
    }
    return !AInnlegging.Filer().isEmpty();
}

void TfrmMediaInnlegging::LeggInn()
{
    // A second start would replace fInnlegging and fResultat while the running task's callbacks
    // still use them.
    if (fBusy)
        return;
    QIV_ASSERT(fMediakortTabellId > 0);
    TQivInnleggingOppsett oppsett;
    oppsett.Art = fArt;
    oppsett.MediakortTabellId = fMediakortTabellId;
    oppsett.SamlingsobjektTabellId = fSamlingsobjektTabellId;
    oppsett.SamlingsobjektRelasjonId = fRelasjonID;
    oppsett.DestinasjonsKort = fDestinasjonsKort;
    oppsett.ProsessString = ProsessString();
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
    const QString treff = innlegging->FinnFletteTreff();
    // The question comes up only when a file matches an existing card, and before SetBusy: should
    // it end in an exception, the dialog is not left locked.
    if (!treff.isEmpty())
        innlegging->Oppsett().Flett = QivAskYesNoCancel(
            QStringLiteral("Filen: ") + treff + QStringLiteral(" (og muligens andre) er tilknyttet eksisterende kort.") + CRLF +
            CRLF +
            QStringLiteral("Ønsker du å forsøke å laste inn bilder på eksisterende kort der det er overenstemmelse med "
                           "filnavnet (i stedet for utelukkende å opprette nye kort)?"));

    fInnlegging = innlegging;
    fResultat = std::make_shared<TQivInnleggingResultat>();
    fLastetOpp = 0;
    fProblemer = 0;
    fTotal = int(innlegging->Filer().size());
    edtLastetOpp->setText(QStringLiteral("0"));
    edtProblematiske->setText(QStringLiteral("0"));
    // A QProgressBar whose minimum and maximum are both 0 shows an endless busy animation, so the
    // maximum is kept at 1 or more.
    pbProgress->setMaximum(qMax(1, fTotal));
    pbProgress->setValue(0);
    // Locks the list before the task can report, because FjernFilnavn must find the finished names
    // in it unchanged.
    SetBusy(true);
    auto resultat = fResultat;
    // The worker holds its own shared pointers and reaches the dialog only through ctx.Post, since
    // widgets may be touched only on the GUI thread. The QPointer turns null when the dialog is
    // destroyed, and the posted call then does nothing. *resultat is written once Kjor returns,
    // and Ferdig reads it after the task has finished.
    fTask = TQivTask::Start(
        this,
        [innlegging, resultat, self = QPointer<TfrmMediaInnlegging>(this)](TQivTaskContext& ctx) {
            *resultat = innlegging->Kjor(ctx, [&ctx, self](int i, const TQivBatchOutcome& o) {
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
    QStringList lines = memFilenames->toPlainText().split(QLatin1Char('\n'));
    // Compares whole lines, case included, and takes the first match, so a name listed twice loses
    // one line per finished file. A name that is not found raises an internal error instead of
    // letting the list and the batch drift apart.
    const int i = int(lines.indexOf(AName));
    if (i < 0)
        QivRaiseInternalError(QStringLiteral("Fant ikke filnavnet: ") + AName + QStringLiteral(" i memo-lista!"),
                              QStringLiteral("TfrmBildeInnlegging.FjernFilnavn"));
    lines.removeAt(i);
    memFilenames->setPlainText(lines.join(QLatin1Char('\n')));
}

void TfrmMediaInnlegging::FilFerdig(int AIndex, const TQivBatchOutcome& AOutcome)
{
    if (!fInnlegging || AIndex >= fInnlegging->Filer().size())
        return;
    const QString name = fInnlegging->Filer().at(AIndex).Filnavn;
    if (AOutcome.State == TQivBatchOutcome::bsDone) {
        memLastetOpp->appendPlainText(name);
        FjernFilnavn(name);
        edtLastetOpp->setText(QString::number(++fLastetOpp));
    } else {
        // Outcomes other than bsDone land here, and the name stays in the list, so the user can
        // start again with what is left.
        memFeilmeldinger->appendPlainText(AOutcome.Message + CRLF);
        edtProblematiske->setText(QString::number(++fProblemer));
    }
    pbProgress->setValue(fLastetOpp + fProblemer);
    edtStatus->setText(QStringLiteral("%1 av %2").arg(fLastetOpp + fProblemer).arg(fTotal));
}

void TfrmMediaInnlegging::Ferdig(const TQivTaskOutcome& AOutcome)
{
    // Unlocks ahead of the throw and the early returns; otherwise the dialog would stay locked,
    // with reject only asking to stop a task that has ended.
    SetBusy(false);
    const TQivInnleggingResultat resultat = fResultat ? *fResultat : TQivInnleggingResultat();
    const auto innlegging = fInnlegging;
    if (AOutcome.State == TQivTaskOutcome::tsFailed)
        throw Exception(AOutcome.Error);
    if (!innlegging)
        return;
    // A stop keeps the dialog open. With 6 uploaded and 1 failed of 10, the status reads "Stoppet:
    // 7 av 10" while the message speaks of 6, the uploads alone.
    if (AOutcome.StopRequested) {
        edtStatus->setText(QStringLiteral("Stoppet: %1 av %2").arg(fLastetOpp + fProblemer).arg(fTotal));
        QivTell(QStringLiteral("Opplastingen ble stoppet. %1 fil(er) er lastet opp; de som gjenstår står fortsatt i "
                               "lista.")
                    .arg(fLastetOpp));
        return;
    }
    // Without FortsettVedFeil the failed files get a warning each, in batch order; with it only
    // the collected text below is shown.
    if (!innlegging->Oppsett().FortsettVedFeil)
        for (const TQivBatchOutcome& o : resultat.Batch.Items)
            if (o.State == TQivBatchOutcome::bsFailed)
                QivWarn(o.Message);
    if (fDestinasjonsKort.isEmpty())
        QivTell(innlegging->Oppsummering(resultat));
    // With problems the dialog stays open, so the error messages and the files not registered
    // remain on view.
    if (resultat.Problemer() > 0) {
        QivWarn(innlegging->ProblemTekst(resultat));
        return;
    }
    accept();
}

void TfrmMediaInnlegging::SetBusy(bool AValue)
{
    fBusy = AValue;
    memFilenames->setReadOnly(AValue);
    btnVelg->setEnabled(!AValue);
    btnVelgIngen->setEnabled(!AValue);
    btnLeggInn->setEnabled(!AValue);
    cbFortsettVedFeil->setEnabled(!AValue);
    // The button stays enabled in both states, since it is the way to stop a run; its text follows
    // what reject will do.
    btnAvbryt->setText(AValue ? QStringLiteral("Stopp") : QStringLiteral("Avbryt"));
}

void TfrmMediaInnlegging::reject()
{
    // Cancel only asks for a stop. The dialog stays open until Ferdig has cleared fBusy, and
    // closing it then takes another press.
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

void TfrmBildeInnlegging::LastOppTilMediakort(const QivRef<IQivDBServices>& i_dbServices, int i_mediakortTabellId,
                                              const QString& i_destinasjonsKort)
{
    Vis<TfrmBildeInnlegging>(i_dbServices, i_mediakortTabellId, 0, i_destinasjonsKort, 0);
}

void TfrmBildeInnlegging::LastOppTilSamlingsobjektEx(const QivRef<IQivDBServices>& i_dbServices,
                                                     int i_samlingsobjektTabellId, const QString& i_destinasjonsKort,
                                                     int i_mediakortTabellId, int i_relasjonID)
{
    // The order changes here: the caller gives the collection object table first, while Vis takes
    // the media card table first. Both are int, so a swap would compile without complaint.
    Vis<TfrmBildeInnlegging>(i_dbServices, i_mediakortTabellId, i_samlingsobjektTabellId, i_destinasjonsKort,
                             i_relasjonID);
}
