/*
 * Shows the media units of one object in a set of grids, with commands to add, unlink, delete,
 * view, save and drag them. The data lives in fEnheter; the frame binds grids to its datasets and
 * sends most button clicks through Kjoer, which runs the command and then works out the button
 * states anew. InternalInit has to run before an object is shown, since it binds the datasets,
 * sets the columns and makes the auto-upload object. Two flags, active and waiting, hold the
 * auto-upload state, and AnvendAutoOpplasting turns them into a listener, a check mark and visible
 * buttons.
 */
#include "media/widgets/Fra_MediaGruppeEnhet_Enkel.h"

#include "ui_Fra_MediaGruppeEnhet_Enkel.h"

#include "basis/L1DebugWindow.h"
#include "basis/QIV_UserText.h"
#include "basis/widgets/QIV_BasisWidgets.h"
#include "basis/widgets/QIV_ExplorerViewer.h"
#include "basis/Qiv_Misc.h"
#include "forms/widgets/D_L1ExpressGridExport.h"
#include "forms/widgets/QIV_ExpressGrid.h"
#include "media/widgets/F_BildeInnlegging.h"
#include "media/widgets/F_DokumentInnlegging.h"
#include "media/widgets/F_QIVFelles_ImageViewer_V2.h"
#include "meta/QIV_MetaData.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDrag>
#include <QGroupBox>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeView>

// A grid column that holds an id and shows the name the lookup list gives it; edited with a
// drop-down of the list. An editable lookup hands a name it does not know to OnNyVerdi.
class TQivLookupDelegate : public QStyledItemDelegate {
public:
    // AListe is borrowed, not owned. ANokkel names the field with the id, and AVisning the fields
    // whose texts are joined into the shown name.
    TQivLookupDelegate(QObject* AParent, TOracleDataSet* AListe, const QString& ANokkel, const QStringList& AVisning)
        : QStyledItemDelegate(AParent), fListe(AListe), fNokkel(ANokkel), fVisning(AVisning)
    {}
    // The list (it may change while the grid shows it); read again at the next use.
    void SetListe(TOracleDataSet* AListe) { fListe = AListe; fLest = false; }
    // Marks the cached names as out of date without touching the list. Needed when the same
    // dataset may have got other rows.
    void Glem() { fLest = false; }
    // Gives the id for a name that is not in the list; an invalid or null result leaves the cell
    // as it was. Having this function set is also what makes the drop-down editable.
    std::function<QVariant(const QString& ANavn)> OnNyVerdi;
    // Runs before the drop-down is filled, so it may swap in another list through SetListe.
    std::function<void()> FoerRedigering;

    QString displayText(const QVariant& AValue, const QLocale& ALocale) const override
    {
        // Read on demand, so painting the first cell fills the cache for the rest. An id the list
        // does not have is shown as the plain value.
        Les();
        const QString key = QivGridValueText(AValue);
        return fTekst.contains(key) ? fTekst.value(key) : QStyledItemDelegate::displayText(AValue, ALocale);
    }
    void initStyleOption(QStyleOptionViewItem* AOption, const QModelIndex& AIndex) const override
    {
        QStyledItemDelegate::initStyleOption(AOption, AIndex);
        // A name, not a number: it stands to the left.
        AOption->displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    }
    QWidget* createEditor(QWidget* AParent, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        // The hook comes first because it may replace the list. The cache is then dropped in any
        // case, so that the drop-down has fresh rows even when the list stayed the same.
        if (FoerRedigering)
            FoerRedigering();
        fLest = false;
        Les();
        auto* box = new QComboBox(AParent);
        box->setEditable(static_cast<bool>(OnNyVerdi));
        // The name is the item's text and the id its data; setEditorData searches by the id and
        // setModelData hands it back to the model.
        for (const auto& [key, text] : fRekke)
            box->addItem(text, key);
        return box;
    }
    void setEditorData(QWidget* AEditor, const QModelIndex& AIndex) const override
    {
        auto* box = static_cast<QComboBox*>(AEditor);
        // An id that is not in the list gives index -1, which leaves the drop-down without a
        // selection.
        box->setCurrentIndex(box->findData(QivGridValueText(AIndex.data(QivGridRole::Value))));
    }
    void setModelData(QWidget* AEditor, QAbstractItemModel* AModel, const QModelIndex& AIndex) const override
    {
        auto* box = static_cast<QComboBox*>(AEditor);
        // The text decides, not the current index, since the user may have typed over the selected
        // item. The whole text must match, case included: with "A, B" in the list, typing just "A"
        // counts as a new name.
        const int i = box->findText(box->currentText());
        if (i >= 0) {
            AModel->setData(AIndex, box->itemData(i));
            return;
        }
        // Reached only for text outside the list. Blank text, or a lookup without OnNyVerdi,
        // leaves the model unchanged.
        if (OnNyVerdi && !box->currentText().trimmed().isEmpty()) {
            QVariant id;
            QivRunCommand([&] { id = OnNyVerdi(box->currentText().trimmed()); });
            // The handler may have added a row to the list, so the names are read again at the
            // next use.
            fLest = false;
            if (id.isValid() && !id.isNull())
                AModel->setData(AIndex, id);
        }
    }

private:
    // Fills the two caches from the list. It is const, and the caches mutable, because painting
    // calls it. While the list is missing or closed fLest stays false, so a list opened later is
    // picked up without a call to Glem.
    void Les() const
    {
        if (fLest || !fListe || !fListe->Active())
            return;
        fLest = true;
        fTekst.clear();
        fRekke.clear();
        // Last() below moves the dataset's current row, which others may be using, so the row
        // number is noted here and set back at the end. The 0 for an empty list is not used, as
        // the restoring is skipped when there are no records.
        const TBookmark mark = fListe->IsEmpty() ? 0 : fListe->RecNo();
        fListe->Last();
        for (int row = 0; row < fListe->RecordCount(); ++row) {
            const int keyCol = fListe->FieldByName(fNokkel)->Index();
            QStringList parts;
            for (const QString& f : fVisning) {
                const QString v = QivGridValueText(fListe->FieldValue(row, fListe->FieldByName(f)->Index()));
                // Empty fields are left out, so that no loose comma appears: name "A" with address
                // "B" gives "A, B", and without an address just "A".
                if (!v.isEmpty())
                    parts << v;
            }
            const QString key = QivGridValueText(fListe->FieldValue(row, keyCol));
            fTekst.insert(key, parts.join(QStringLiteral(", ")));
            // Kept beside the hash because a hash has no order, and the drop-down is to list the
            // names in the dataset's order.
            fRekke.append({key, parts.join(QStringLiteral(", "))});
        }
        if (fListe->RecordCount() > 0)
            fListe->SetRecNo(int(mark));
    }
    TOracleDataSet* fListe;
    QString fNokkel;
    QStringList fVisning;
    mutable bool fLest = false;
    mutable QHash<QString, QString> fTekst;
    mutable QVector<QPair<QString, QString>> fRekke;
};

namespace {

// The host of a frame that stands alone: it shows the object the frame was last asked for.
struct TEgenVert : public IQivPhotoUploading_ExternalObjectViewer {
    explicit TEgenVert(TfraMediaGruppeEnhet_Enkel* AFrame) : Frame(AFrame) {}
    // Shows the same object once more, which makes fEnheter load its units again.
    void RefreshObject() override { Frame->VisMediaGrupper(Frame->Enheter()->GjeldendeObjekt()); }
    bool HasObject() override { return !Frame->Enheter()->GjeldendeObjekt().isEmpty(); }
    void GetObjectID(QString& o_id) override { o_id = Frame->Enheter()->GjeldendeObjekt(); }
    // Does nothing, as this host keeps no data of its own beside the frame pointer.
    void SaveChanges() override {}
    TfraMediaGruppeEnhet_Enkel* Frame;
};

// Replaces the grid's columns instead of adding to them, so SettKolonner can run again at a later
// init without doubling them.
void Kolonner(TQivGrid* AGrid, std::initializer_list<TQivGridColumn> AColumns)
{
    AGrid->BeginUpdate();
    AGrid->RemoveAllColumns();
    for (const TQivGridColumn& c : AColumns)
        AGrid->AddColumn(c);
    AGrid->EndUpdate();
}

} // namespace

// Only builds the controls. The unit commands stay disabled until one of the init methods has set
// up fEnheter.
TfraMediaGruppeEnhet_Enkel::TfraMediaGruppeEnhet_Enkel(QWidget* AParent) : TQivObjectViewerFrame(AParent)
{
    Build();
}

TfraMediaGruppeEnhet_Enkel::TfraMediaGruppeEnhet_Enkel(QObject* AOwner, TQIV_MetaController* AMetaController, int ATableId)
    : TQivObjectViewerFrame(AOwner, AMetaController, ATableId)
{
    Build();
}

TfraMediaGruppeEnhet_Enkel::~TfraMediaGruppeEnhet_Enkel()
{
    // The folder listener stops before the host it reports to.
    fPhotoDevelopDirectoryListener.reset();
    // The datasets close as they go; the frame and its host no longer follow them.
    for (TOracleDataSet* ds : fEnheter->findChildren<TOracleDataSet*>()) {
        // The handlers capture this frame. The datasets are destroyed after this body has run, and
        // a state change while they close would otherwise call UpdateActions on a frame that is
        // partly gone.
        disconnect(ds, nullptr, this, nullptr);
        ds->AfterScroll = nullptr;
    }
}

// Called once by each constructor. The order counts: the control pointers are copied first, then
// fEnheter is made, and only then are the handlers connected, since the last loops look up its
// datasets.
void TfraMediaGruppeEnhet_Enkel::Build()
{
    // A local is enough, as it only holds pointers. The widgets themselves are children of the
    // frame and outlive it.
    Ui::fraMediaGruppeEnhet_Enkel ui;
    ui.setupUi(this);
    btnNyttFoto = ui.btnNyttFoto;
    btnKamera = ui.btnKamera;
    btnFremkalling = ui.btnFremkalling;
    btnLagre = ui.btnLagre;
    btnSettDefault = ui.btnSettDefault;
    btnFjernKobling = ui.btnFjernKobling;
    btnSlettFoto = ui.btnSlettFoto;
    btnInstillinger = ui.btnInstillinger;
    btnStatus = ui.btnStatus;
    btnLogg = ui.btnLogg;
    btnTilknyttRawFil = ui.btnTilknyttRawFil;
    btnPersonNy = ui.btnPersonNy;
    btnPersonSlett = ui.btnPersonSlett;
    btnPersonLagre = ui.btnPersonLagre;
    btnPersonAngre = ui.btnPersonAngre;
    btnPersonOppfrisk = ui.btnPersonOppfrisk;
    chkAutoopplasting = ui.chkAutoopplasting;
    {
        // "Instillinger" before the box comes and goes with the auto-upload; its room stays, so
        // that the box stays where the user clicked it.
        QSizePolicy plass = btnInstillinger->sizePolicy();
        plass.setRetainSizeWhenHidden(true);
        btnInstillinger->setSizePolicy(plass);
    }
    lblException = ui.lblException;
    grdMediagrupper = ui.grdMediagrupper;
    grdPersoner = ui.grdPersoner;
    grdFiler = ui.grdFiler;
    grdOpptak = ui.grdOpptak;
    grdMediaobjekt = ui.grdMediaobjekt;
    grdAvansert = ui.grdAvansert;
    grdAnalog = ui.grdAnalog;
    pcDetaljer = ui.pcDetaljer;
    setMinimumWidth(150);
    fEnheter = new TQivMediagruppeEnheter(this);

    connect(btnNyttFoto, &QToolButton::clicked, this, [this] { Kjoer([this] { NyttFoto(); }); });
    connect(btnLagre, &QToolButton::clicked, this, [this] { Kjoer([this] { fEnheter->Lagre(); }); });
    connect(btnSettDefault, &QToolButton::clicked, this, [this] { Kjoer([this] { fEnheter->SettDefaultFoto(); }); });
    connect(btnFjernKobling, &QToolButton::clicked, this, [this] { Kjoer([this] { fEnheter->FjernKobling(); }); });
    connect(btnSlettFoto, &QToolButton::clicked, this, [this] { Kjoer([this] { fEnheter->SlettFoto(); }); });
    connect(btnKamera, &QToolButton::clicked, this, [this] {
        QString id;
        if (fEnheter->Vert())
            fEnheter->Vert()->GetObjectID(id);
    });
    connect(btnTilknyttRawFil, &QToolButton::clicked, this, [this] {
        Kjoer([this] {
            TQivVelgFilerRequest request;
            request.Caption = QStringLiteral("Velg raw-fil");
            request.Filter = QStringLiteral("Raw (*.raw;*.cr2;*.cr)|*.raw;*.cr2;*.cr|Alle (*.*)|*.*");
            // A cancelled dialog ends the command here, so nothing is linked.
            if (!QivInteraction().ExecuteForm(request) || request.Files.isEmpty())
                QivAbort();
            fEnheter->TilknyttRawFil(request.Files.first());
        });
    });
    // The clicked signal comes from the user only. When AnvendAutoOpplasting sets the box from
    // code, this handler does not run.
    connect(chkAutoopplasting, &QCheckBox::clicked, this, [this](bool AChecked) {
        if (AChecked && (QApplication::keyboardModifiers() & Qt::ControlModifier)) {
            // Ctrl with the click opens the settings instead.
            const QSignalBlocker block(chkAutoopplasting);
            // The click has already checked the box. It is unchecked again to agree with
            // fAutoOpplastingAktivert, which Instillinger asserts.
            chkAutoopplasting->setChecked(false);
            Kjoer([this] { Instillinger(); });
            return;
        }
        Kjoer([this, AChecked] { SetAutoOpplastingAktivert(AChecked); });
    });
    connect(btnInstillinger, &QToolButton::clicked, this, [this] { Kjoer([this] { Instillinger(); }); });
    connect(btnFremkalling, &QToolButton::clicked, this, [this] {
        Kjoer([this] {
            if (fMediaAutoOpplastingsobjekt)
                fMediaAutoOpplastingsobjekt->StartDevelopProgram();
        });
    });
    connect(btnLogg, &QToolButton::clicked, this, [this] {
        Kjoer([this] {
            if (!fMediaAutoOpplastingsobjekt)
                return;
            QivRef<IQivLogging> logg;
            fMediaAutoOpplastingsobjekt->GetLogging(logg);
            logg->ShowLog();
        });
    });

    // The navigator of the persons.
    connect(btnPersonNy, &QToolButton::clicked, this, [this] { Kjoer([this] { fEnheter->dsetMediagruppePerson->Append(); }); });
    connect(btnPersonSlett, &QToolButton::clicked, this, [this] { Kjoer([this] { fEnheter->dsetMediagruppePerson->Delete(); }); });
    // Posts through the grid, where the row is being edited; the other navigator buttons act on
    // the dataset directly.
    connect(btnPersonLagre, &QToolButton::clicked, this, [this] { Kjoer([this] { grdPersoner->PostEditedRow(); }); });
    connect(btnPersonAngre, &QToolButton::clicked, this, [this] { Kjoer([this] { fEnheter->dsetMediagruppePerson->Cancel(); }); });
    connect(btnPersonOppfrisk, &QToolButton::clicked, this, [this] { Kjoer([this] { fEnheter->dsetMediagruppePerson->Refresh(); }); });

    // The file list: a double click shows the file, its menu saves it.
    QTreeView* filView = QivExpressGrid_GetTableView(grdFiler);
    connect(filView, &QTreeView::doubleClicked, this, [this] { Kjoer([this] { VisMediafil(); }); });
    filView->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(filView, &QWidget::customContextMenuRequested, this, [this, filView](const QPoint& APos) {
        QMenu menu(this);
        QAction* vis = menu.addAction(QStringLiteral("Vis Mediafil"));
        QAction* lagre = menu.addAction(QStringLiteral("Last ned mediafil..."));
        lagre->setToolTip(QStringLiteral("Lagrer kopi av mediafil på lokal harddisk"));
        // The call waits until the menu closes and gives null when nothing was chosen; then
        // neither branch runs.
        QAction* valgt = menu.exec(filView->viewport()->mapToGlobal(APos));
        if (valgt == vis)
            Kjoer([this] { VisMediafil(); });
        else if (valgt == lagre)
            Kjoer([this] { LastNedMediafil(); });
    });
    // An item view gets its mouse events on the viewport, not on the view itself, so the filter
    // that starts the drag has to sit there.
    QivExpressGrid_GetTableView(grdMediagrupper)->viewport()->installEventFilter(this);

    // The analog page shows what the current file has.
    fEnheter->dsetAnalogtFoto->AfterScroll = [this](TOracleDataSet*) {
        if (!pcDetaljer->isVisible())
            return;
        // The text is both caption and switch: an empty one hides page 3, any other becomes its
        // title.
        const QString tekst = fEnheter->AnalogSideTekst();
        pcDetaljer->setTabText(3, tekst);
        pcDetaljer->setTabVisible(3, !tekst.isEmpty());
    };
    // "Lagre" follows the edits of every list of the frame.
    for (TOracleDataSet* ds : fEnheter->findChildren<TOracleDataSet*>())
        connect(ds, &TOracleDataSet::StateChanged, this, [this] { UpdateActions(); });
    // Moving to another row edits nothing and so need not change a dataset's state, yet the unit
    // buttons depend on the id of the current row.
    for (TOracleDataSet* ds : {fEnheter->dsetOriginalKilde, fEnheter->dsetOriginalKilde_Drift})
        connect(ds, &TOracleDataSet::CurrentChanged, this, [this] { UpdateActions(); });
    // With nothing initialised yet, these two calls give the starting state: unit buttons
    // disabled, the auto-upload box disabled and its side buttons hidden.
    UpdateActions();
    AnvendAutoOpplasting();
}

// The update after the command is needed also for commands that change no dataset, as those raise
// no StateChanged.
void TfraMediaGruppeEnhet_Enkel::Kjoer(const std::function<void()>& ACommand)
{
    QivRunCommand(ACommand);
    UpdateActions();
}

// Works out every state from fEnheter and keeps nothing from the last call, so it may be called at
// any time and more than once. Before the init, the first flag stops the tests that need a host or
// a current unit.
void TfraMediaGruppeEnhet_Enkel::UpdateActions()
{
    const bool init = fEnheter->Initialisert();
    const bool harVert = init && fEnheter->Vert() && fEnheter->Vert()->HasObject();
    const bool harRad = init && fEnheter->GjeldendeMediagruppeEnhetsID() > 0;
    btnNyttFoto->setEnabled(harVert);
    btnLagre->setEnabled(init && fEnheter->HasPendingChanges());
    for (QToolButton* b : {btnSettDefault, btnFjernKobling, btnSlettFoto})
        b->setEnabled(harRad);
    // Linking a raw file is offered only when the frame was set up for a media card table; with a
    // collection object the button is hidden, not just disabled.
    btnTilknyttRawFil->setVisible(init && fEnheter->MediakortTabell() != nullptr);
    btnTilknyttRawFil->setEnabled(harRad);
}

// Notes the user's wish and leaves the rest to AnvendAutoOpplasting, which may refuse it. A
// disabled box counts as no, so a call from code cannot switch on what the user could not. An
// earlier waiting state is cleared first, and comes back if the settings still do not hold.
void TfraMediaGruppeEnhet_Enkel::SetAutoOpplastingAktivert(bool AAktivert)
{
    fAutoOpplastingAktivert = AAktivert && chkAutoopplasting->isEnabled();
    fAutoOpplastingVenter = false;
    AnvendAutoOpplasting();
}

void TfraMediaGruppeEnhet_Enkel::Instillinger()
{
    // When the settings window is cancelled, the method stops before the listener is touched, and
    // a running one goes on.
    if (!fMediaAutoOpplastingsobjekt || !fMediaAutoOpplastingsobjekt->EditSettings())
        return;
    fPhotoDevelopDirectoryListener.reset();
    // Holds because AnvendAutoOpplasting ends with the box set from the flag, and the Ctrl click
    // undoes its own check mark before coming here.
    QIV_ASSERT(chkAutoopplasting->isChecked() == fAutoOpplastingAktivert);
    // Switched on while the settings did not hold: tried again on the new ones.
    if (fAutoOpplastingVenter) {
        // For example, a refused switch-on leaves active false and waiting true. After OK here
        // they become true and false, and the call below either starts the listener or sets them
        // back to false and true.
        fAutoOpplastingVenter = false;
        fAutoOpplastingAktivert = true;
    }
    AnvendAutoOpplasting();
}

// Brings listener, box and buttons in line with the two flags, of which at most one is true at the
// end. Both false means off, with the side buttons hidden. Active means a new listener and a check
// mark. Waiting means the user asked but the settings were refused: the box is unchecked, while
// the side buttons stay visible so that the settings can be corrected.
void TfraMediaGruppeEnhet_Enkel::AnvendAutoOpplasting()
{
    // Only collection objects take auto-uploaded pictures.
    const bool mulig = fMediaAutoOpplastingsobjekt && fMediaAutoOpplastingsobjekt->GetSamlingskortTabell() != nullptr;
    chkAutoopplasting->setEnabled(mulig);
    if (!mulig)
        fAutoOpplastingAktivert = fAutoOpplastingVenter = false;
    // The running listener goes; a new one starts on the settings as they are now. Settings that
    // do not hold leave it off, and the box shows so.
    fPhotoDevelopDirectoryListener.reset();
    // Icon and tip are cleared first, so that a warning from an earlier try does not remain beside
    // a running listener.
    btnStatus->setIcon(QIcon());
    btnStatus->setToolTip(QString());
    QString reason;
    // Asked only when the user wants the upload on. On a refusal the reason is used three times
    // below: as the tip of the status button, in the log and in the message.
    if (fAutoOpplastingAktivert && !fMediaAutoOpplastingsobjekt->CanActivate(reason)) {
        fAutoOpplastingAktivert = false;
        fAutoOpplastingVenter = true;
    }
    {
        const QSignalBlocker block(chkAutoopplasting);
        chkAutoopplasting->setChecked(fAutoOpplastingAktivert);
    }
    for (QWidget* w : std::initializer_list<QWidget*>{btnInstillinger, btnFremkalling, btnStatus, btnLogg})
        w->setVisible(fAutoOpplastingAktivert || fAutoOpplastingVenter);
    if (fAutoOpplastingAktivert) {
        // The host is not owned by the listener: the frame drops the listener before the host goes.
        const QivRef<IQivPhotoUploading_ExternalObjectViewer> vert(fEnheter->Vert(),
                                                                   [](IQivPhotoUploading_ExternalObjectViewer*) {});
        // Created through a local reference, since the call fills in its result, and then kept in
        // the member: the listener lives until the frame resets it.
        QivRef<IQivPhotoDevelopDirectoryListener> listener;
        fMediaAutoOpplastingsobjekt->CreateDirectoryListener(vert, nullptr, listener, &fEnheter->MediaServerPackage());
        fPhotoDevelopDirectoryListener = listener;
        btnStatus->setIcon(style()->standardIcon(QStyle::SP_DialogApplyButton));
        btnStatus->setText(QString());
        // One check straight away, without waiting for the listener's first own event.
        fPhotoDevelopDirectoryListener->CheckDevelopFolder();
    } else if (fAutoOpplastingVenter) {
        // The status shows whenever its button does: never a blank button beside the box.
        btnStatus->setIcon(style()->standardIcon(QStyle::SP_MessageBoxWarning));
        btnStatus->setToolTip(reason);
    }
    if (!fAutoOpplastingAktivert && fAutoOpplastingVenter && !reason.isEmpty()) {
        // "Instillinger" stays at hand; the user is told what is missing.
        QivRef<IQivLogging> logg;
        // The reason also goes to the log, where btnLogg, visible in this state, can show it after
        // the message is closed.
        fMediaAutoOpplastingsobjekt->GetLogging(logg);
        logg->Print(reason);
        QivTell(QivAutoOpplastingText::KanIkkeSlaasPaa.arg(reason), mtWarning);
    }
}

// For a host that shows media cards. The collection object table is passed as null, and that null
// is what tells InternalInit which kind it is.
void TfraMediaGruppeEnhet_Enkel::InitForMediakortViewer(const QivRef<IQivDBServices>& i_dbServices,
                                                        TQivMetaData_Table* i_mediakortTabell,
                                                        IQivPhotoUploading_ExternalObjectViewer* i_externalObjectViewer)
{
    InternalInit(i_dbServices, nullptr, i_externalObjectViewer, i_mediakortTabell);
}

// For a host that shows collection objects; here the media card table is the null one.
void TfraMediaGruppeEnhet_Enkel::InitForSamlingsobjektViewer(const QivRef<IQivDBServices>& i_dbServices,
                                                             TQivMetaData_Table* i_samlingsobjektTabell,
                                                             IQivPhotoUploading_ExternalObjectViewer* i_externalObjectViewer)
{
    InternalInit(i_dbServices, i_samlingsobjektTabell, i_externalObjectViewer, nullptr);
}

// Exactly one of the two tables is set. fEnheter is initialised first, because the grids take
// their datasets from it and SettKolonner asks it for the mode. The host pointer is not owned and
// must stay valid as long as the frame uses it.
void TfraMediaGruppeEnhet_Enkel::InternalInit(const QivRef<IQivDBServices>& i_dbServices,
                                              TQivMetaData_Table* i_samlingsobjektTabell,
                                              IQivPhotoUploading_ExternalObjectViewer* i_externalObjectViewer,
                                              TQivMetaData_Table* i_mediakortTabell)
{
    lblException->clear();
    // Ctrl held while the viewer is made: operations mode.
    const bool drift = QApplication::queryKeyboardModifiers() & Qt::ControlModifier;
    // The mode is handed over once and then read back through DriftsModus, so the columns always
    // follow the mode the data was set up with.
    if (i_samlingsobjektTabell)
        fEnheter->InitForSamlingsobjekt(i_dbServices, i_samlingsobjektTabell, i_externalObjectViewer, drift);
    else
        fEnheter->InitForMediakort(i_dbServices, i_mediakortTabell, i_externalObjectViewer, drift);
    pcDetaljer->setCurrentIndex(0);
    grdMediagrupper->SetDataSet(fEnheter->MediagruppeListe());
    grdMediagrupper->SetKeyFieldNames(QStringLiteral("Mediagruppe_enhets_id"));
    // Several units can be marked, so that one drag can carry them all.
    QivExpressGrid_SetMultiSelect(grdMediagrupper, true);
    grdPersoner->SetDataSet(fEnheter->dsetMediagruppePerson);
    grdFiler->SetDataSet(fEnheter->FilListe());
    grdOpptak->SetDataSet(fEnheter->dsetOpptak);
    grdMediaobjekt->SetDataSet(fEnheter->dsetMediaObjekt);
    // The same dataset as grdFiler, with other columns: this page always shows the file that is
    // current in the file list.
    grdAvansert->SetDataSet(fEnheter->FilListe());
    grdAnalog->SetDataSet(fEnheter->dsetAnalogtFoto);
    SettKolonner();
    // The auto-upload of the host's viewer, with the user's stored settings; off until the box is
    // checked.
    fPhotoDevelopDirectoryListener.reset();
    // The auto-upload object gets the class name of the host when the host is an object viewer,
    // and of this frame otherwise. The host arrives as a plain interface, so the cast finds out
    // which it is. The temporary reference has an empty deleter, because the host must not be
    // destroyed with it.
    QString viewerID;
    if (auto* viewer = dynamic_cast<IQIVObjectViewer*>(i_externalObjectViewer))
        viewerID = QivObjectViewerClassName(QivRef<IQIVObjectViewer>(viewer, [](IQIVObjectViewer*) {}));
    else
        viewerID = QString::fromLatin1(metaObject()->className());
    fMediaAutoOpplastingsobjekt = std::make_shared<TQivMediaAutoOpplasting>(i_dbServices, i_samlingsobjektTabell,
                                                                            i_mediakortTabell, viewerID);
    fMediaAutoOpplastingsobjekt->LoadSettings();
    if (i_mediakortTabell)
        QIV_ASSERT(fMediaAutoOpplastingsobjekt->GetMediakortTabell() != nullptr);
    // Both flags are cleared at every init, also a repeated one, so no listener starts for a new
    // host before the user has checked the box.
    fAutoOpplastingAktivert = fAutoOpplastingVenter = false;
    AnvendAutoOpplasting();
    UpdateActions();
}

// Sets the columns first and the lookups after, since a lookup is tied to a column by its number.
// Operations mode adds id columns and the stored file name; the other grids are the same in both
// modes.
void TfraMediaGruppeEnhet_Enkel::SettKolonner()
{
    const bool drift = fEnheter->DriftsModus();
    if (drift)
        Kolonner(grdMediagrupper, {{QStringLiteral("MEDIAGRUPPE_ENHETS_ID"), QStringLiteral("Mediagruppe_enhets_id"), 90},
                                   {QStringLiteral("FRIMERKEBILDE"), QStringLiteral("Frimerke"), 70, gckImage},
                                   {QStringLiteral("RELASJONS_TYPE"), QStringLiteral("Relasjon"), 110},
                                   {QStringLiteral("FILMNR_NEGATIVNR"), QStringLiteral("Filnavn"), 140},
                                   {QStringLiteral("TITTEL"), QStringLiteral("Tittel"), 160},
                                   {QStringLiteral("BEREGNET_TITTEL"), QStringLiteral("Beregnet tittel"), 160},
                                   {QStringLiteral("SIDENR"), QStringLiteral("Sidenr"), 50}});
    else
        Kolonner(grdMediagrupper, {{QStringLiteral("FRIMERKEBILDE"), QStringLiteral("Frimerke"), 70, gckImage},
                                   {QStringLiteral("RELASJONS_TYPE"), QStringLiteral("Relasjon"), 110},
                                   {QStringLiteral("FILMNR_NEGATIVNR"), QStringLiteral("Filnavn"), 140},
                                   {QStringLiteral("TITTEL"), QStringLiteral("Tittel"), 160},
                                   {QStringLiteral("BEREGNET_TITTEL"), QStringLiteral("Beregnet tittel"), 160},
                                   {QStringLiteral("SIDENR"), QStringLiteral("Sidenr"), 50}});
    // The first two fields hold ids. The lookups set at the end of this method make them show as
    // names.
    Kolonner(grdPersoner, {{QStringLiteral("PERSON_ID"), QStringLiteral("Navn"), 170},
                           {QStringLiteral("PERSONROLLE_ID"), QStringLiteral("Rolle"), 110},
                           {QStringLiteral("KOMMENTAR"), QStringLiteral("Kommentar"), 120},
                           {QStringLiteral("SORTERING"), QStringLiteral("Rekkefølge"), 70},
                           {QStringLiteral("DATO"), QStringLiteral("Dato"), 80},
                           {QStringLiteral("PERIODE"), QStringLiteral("Periode"), 70}});
    if (drift)
        Kolonner(grdFiler, {{QStringLiteral("MEDIAFIL_ID"), QStringLiteral("mediafil_ID"), 70},
                            {QStringLiteral("LAGRET_FIL"), QStringLiteral("server_filnavn"), 160},
                            {QStringLiteral("OPPTAKSDATO"), QStringLiteral("Opptaksdato"), 80},
                            {QStringLiteral("MEDIATYPE"), QStringLiteral("Versjonstype"), 100},
                            {QStringLiteral("HOYDE"), QStringLiteral("Høyde"), 50},
                            {QStringLiteral("BREDDE"), QStringLiteral("Bredde"), 50},
                            {QStringLiteral("FILFORMAT"), QStringLiteral("Filformat"), 60}});
    else
        Kolonner(grdFiler, {{QStringLiteral("OPPTAKSDATO"), QStringLiteral("Opptaksdato"), 80},
                            {QStringLiteral("MEDIATYPE"), QStringLiteral("Versjonstype"), 100},
                            {QStringLiteral("HOYDE"), QStringLiteral("Høyde"), 50},
                            {QStringLiteral("BREDDE"), QStringLiteral("Bredde"), 50},
                            {QStringLiteral("FILFORMAT"), QStringLiteral("Filformat"), 60}});
    Kolonner(grdOpptak, {{QStringLiteral("OPPTAKSDATO"), QStringLiteral("Opptaksdato"), 80},
                         {QStringLiteral("OPPTAKSENHET"), QStringLiteral("Opptaksenhet"), 100},
                         {QStringLiteral("ENHETSINNSTILLINGER"), QStringLiteral("Enhetsinnstillinger"), 110},
                         {QStringLiteral("PROGRAMVARE"), QStringLiteral("Programvare"), 100}});
    Kolonner(grdMediaobjekt, {{QStringLiteral("KLAUSUL"), QStringLiteral("Klausul"), 80},
                              {QStringLiteral("TILSTAND"), QStringLiteral("Tilstand"), 80},
                              {QStringLiteral("ID_I_SAMLING"), QStringLiteral("ID i samling"), 80},
                              {QStringLiteral("SAMLINGS_ID"), QStringLiteral("SamlingsID"), 80},
                              {QStringLiteral("MAGASINPLASS_ID"), QStringLiteral("MagasinplassID"), 90},
                              {QStringLiteral("FORMAT"), QStringLiteral("Format"), 70},
                              {QStringLiteral("ORIG_KILDE"), QStringLiteral("Original kildehenvisning"), 130},
                              {QStringLiteral("PRODUKTNR"), QStringLiteral("Produktnr"), 70},
                              {QStringLiteral("TITTEL"), QStringLiteral("Tittel"), 120}});
    Kolonner(grdAvansert, {{QStringLiteral("INNHOLDSLENGDE"), QStringLiteral("Fil-/innholdslengede"), 110},
                           {QStringLiteral("INNHOLDSTYPE"), QStringLiteral("Innholdstype"), 110}});
    Kolonner(grdAnalog, {{QStringLiteral("FILMTYPE"), QStringLiteral("Filmtype"), 80},
                         {QStringLiteral("ER_FARGE"), QStringLiteral("Fargebilde"), 60, gckYesNo},
                         {QStringLiteral("ER_POSITIV"), QStringLiteral("Positiv"), 50, gckYesNo},
                         {QStringLiteral("ER_REFLEKSKOPI"), QStringLiteral("Reflekskopi"), 60, gckYesNo},
                         {QStringLiteral("BASEMATERIALE"), QStringLiteral("Basemateriale"), 90},
                         {QStringLiteral("FORMAT"), QStringLiteral("Filmformat"), 90},
                         {QStringLiteral("BILDEFORM"), QStringLiteral("Bildeform"), 80},
                         {QStringLiteral("LAB_OPPLYSNINGER"), QStringLiteral("Filmopplysninger"), 120}});

    // The lookups: the relation by its name, the person by name and address, the role by name.
    if (!fRelasjonOppslag) {
        // Made at the first init only and then reused. A view does not take ownership of a column
        // delegate, so the frame is made their parent. The three are created together, which is
        // why a test of fRelasjonOppslag stands for all of them, here and in ViewObject.
        fRelasjonOppslag = new TQivLookupDelegate(this, fEnheter->dsetMediagruppeRelasjon, QStringLiteral("ID"),
                                                  {QStringLiteral("NAVN")});
        // Starts on the list of all universes, so that a person from any of them shows by name.
        // The list of a single universe is used for editing.
        fPersonOppslag = new TQivLookupDelegate(this, fEnheter->dsetPerson_AlleUnivers, QStringLiteral("PERSON_ID"),
                                                {QStringLiteral("NAVN"), QStringLiteral("ADRESSE")});
        fRolleOppslag = new TQivLookupDelegate(this, fEnheter->dsetPersonRolle, QStringLiteral("PERSONROLLE_ID"),
                                               {QStringLiteral("NAVN")});
        // The list of the unit's person universe while a name is edited; a name it does not know
        // becomes a new person.
        fPersonOppslag->FoerRedigering = [this] {
            QivRunCommand([this] {
                // The universe is chosen before its list is handed over, because createEditor
                // reads the list as soon as this hook returns.
                fEnheter->VelgPersonunivers(GetPersonUniversID());
                fPersonOppslag->SetListe(fEnheter->dsetPerson_EttUnivers);
            });
        };
        fPersonOppslag->OnNyVerdi = [this](const QString& ANavn) -> QVariant {
            // Adding a person needs the Oracle services in particular, so other database services
            // stop at the assert.
            auto oracle = Supports<IQivOracleDBServices>(fEnheter->DBServices());
            QIV_ASSERT(oracle != nullptr);
            const int id = QivLeggTilNyPerson(oracle, ANavn, GetPersonUniversID());
            // An id of 0 or less means no person was added. The invalid variant then makes
            // setModelData leave the cell as it is.
            if (id <= 0)
                return QVariant();
            // Both lists are read again so that both know the new id. The lookup then goes back to
            // the wide list, where rows with persons from other universes also find their names.
            fEnheter->dsetPerson_EttUnivers->Refresh();
            fEnheter->dsetPerson_AlleUnivers->Refresh();
            fPersonOppslag->SetListe(fEnheter->dsetPerson_AlleUnivers);
            return id;
        };
    }
    // Found by field name because the number depends on the mode: RELASJONS_TYPE is column 2 in
    // operations mode, after the id and the stamp image, and column 1 otherwise.
    QivExpressGrid_GetTableView(grdMediagrupper)->setItemDelegateForColumn(grdMediagrupper->ColumnIndexOfField(QStringLiteral("RELASJONS_TYPE")), fRelasjonOppslag);
    // Fixed numbers work here as the person grid has the same columns in both modes: 0 is
    // PERSON_ID and 1 is PERSONROLLE_ID. Moving either of them above means changing these numbers
    // too.
    QivExpressGrid_GetTableView(grdPersoner)->setItemDelegateForColumn(0, fPersonOppslag);
    QivExpressGrid_GetTableView(grdPersoner)->setItemDelegateForColumn(1, fRolleOppslag);
    QivExpressGrid_SetEditing(grdMediagrupper, true);
    QivExpressGrid_SetEditing(grdPersoner, true);
}

// The services given at the init win; until then the base class answers.
QivRef<IQivDBServices> TfraMediaGruppeEnhet_Enkel::GetDBServices()
{
    return fEnheter->DBServices() ? fEnheter->DBServices() : TQivObjectViewerFrame::GetDBServices();
}

void TfraMediaGruppeEnhet_Enkel::Init(const QivRef<IQivViewerInitArguments>& i_arguments)
{
    TQivObjectViewerFrame::Init(i_arguments);
    // Stand-alone (made by the package for a table), the frame shows the units of the table's
    // objects and is its own host: it has an object while it shows one.
    if (!fEnheter->Initialisert() && MetaTable()) {
        // Kept in a member because fEnheter is only given a plain pointer to it. A frame whose
        // host has already called an init method does not come here and keeps that host.
        fEgenVert = std::make_unique<TEgenVert>(this);
        InitForMediakortViewer(GetBrowserDBServices(), MetaTable(), fEgenVert.get());
    }
}

// The entry for hosts: shows the object and keeps errors inside the frame, so that a failure here
// does not stop the rest of the host's window. The text goes to lblException and the details to
// the debug window. An EAbort is a quiet stop and shows nothing.
void TfraMediaGruppeEnhet_Enkel::VisMediaGrupper(const QString& i_objektID)
{
    lblException->clear();
    try {
        ViewObject(i_objektID, nullptr);
    } catch (const EAbort&) {
    } catch (const std::exception& e) {
        lblException->setText(QivMediaFrameText::InterntProblem + QivUserText(e));
        // Only the Exception family can tell its class name; any other std::exception is logged
        // under the name "Exception".
        const auto* ex = dynamic_cast<const Exception*>(&e);
        DebugWindow()->Warning(QivMediaFrameText::VisMediaGrupperFeil + QString::fromLatin1(ex ? ex->ClassName() : "Exception") +
                               QStringLiteral(": ") + QString::fromUtf8(e.what()));
    }
    // Repeated here because an exception leaves ViewObject before its own update.
    UpdateActions();
}

// Lets errors through to the caller, unlike VisMediaGrupper. The lookups are told to read again
// after the units are loaded; before the first init there are none, hence the test.
void TfraMediaGruppeEnhet_Enkel::ViewObject(const QString& i_idOfObjectToView, const QivRef<IQIVObjectViewerArgument>&)
{
    fEnheter->ViewObject(i_idOfObjectToView);
    if (fRelasjonOppslag) {
        fRelasjonOppslag->Glem();
        // Editing a person may have left the list of one universe in place, so the wide one is set
        // again for showing names.
        fPersonOppslag->SetListe(fEnheter->dsetPerson_AlleUnivers);
        fRolleOppslag->Glem();
    }
    // The file list follows its dataset, given once as the frame was set up: its columns and
    // header stay as the units change.
    UpdateActions();
}

// Asks about unsaved changes before the window closes. An EAbort from the question turns into
// caNone, which keeps the window open; otherwise Action is left as the caller set it.
void TfraMediaGruppeEnhet_Enkel::ParentWindowClosing(TCloseAction& Action)
{
    try {
        fEnheter->SpoerOmLagring();
    } catch (const EAbort&) {
        Action = caNone;
    }
}

// Returns the first chosen file. A cancelled dialog or an empty choice aborts the running command,
// so callers need no test of their own.
QString TfraMediaGruppeEnhet_Enkel::VelgBildefil()
{
    TQivVelgFilerRequest request;
    request.Caption = QStringLiteral("Velg bilde");
    request.Filter =
        QStringLiteral("Bildefiler|*.png;*.jpg;*.jpeg;*.bmp;*.ico;*.emf;*.wmf;*.tif;*.tiff;*.gif;*.pcx;*.dcx");
    if (!QivInteraction().ExecuteForm(request) || request.Files.isEmpty())
        QivAbort();
    return request.Files.first();
}

void TfraMediaGruppeEnhet_Enkel::NyttFoto()
{
    // Comes before the upload windows because they need the id of the object that the new media
    // will belong to.
    const QString id = fEnheter->KlargjoerVertForNyeMedia();
    if (TQivMetaData_Table* samlingsobjekt = fEnheter->SamlingsobjektTabell()) {
        // the media card type and relation are chosen first ("Velg"); a document card type opens
        // the document registration
        TfrmBildeInnlegging::LastOppTilSamlingsobjekt(fEnheter->DBServices(), samlingsobjekt, id);
        fEnheter->Vert()->RefreshObject();
        return;
    }
    // Without a collection object table the frame must have been set up for media cards, as
    // InternalInit gets one of the two.
    TQivMetaData_Table* kort = fEnheter->MediakortTabell();
    QIV_ASSERT(kort != nullptr);
    if (fEnheter->MediaServerPackage().MediakortErDokumentkort(kort->ID()).toBool())
        TfrmDokumentInnlegging::LastOppTilMediakort(fEnheter->DBServices(), kort->ID(), id);
    else
        TfrmBildeInnlegging::LastOppTilMediakort(fEnheter->DBServices(), kort->ID(), id);
    // The host is asked to refresh, not the frame alone. For a stand-alone frame this comes back
    // through TEgenVert to VisMediaGrupper.
    fEnheter->Vert()->RefreshObject();
}

void TfraMediaGruppeEnhet_Enkel::VisMediafil()
{
    // The preparation decides what can be shown. A negative id means there is nothing to show, and
    // the command ends without a message. Images open in the viewer by their id; other kinds are
    // opened from a local file.
    const TQivMediafilVisning visning = fEnheter->ForberedVisning();
    if (visning.MediafilID < 0)
        return;
    if (visning.Art == mfaBilde)
        QivImageViewerV2_ShowMediafile(fEnheter->DBServices(), visning.MediafilID);
    else
        QivShellOpen(visning.LokalFil);
}

void TfraMediaGruppeEnhet_Enkel::LastNedMediafil()
{
    const qint64 id = fEnheter->GjeldendeMediafilID();
    // Saving without a current file is reported as an error, whereas showing one just does
    // nothing.
    if (id < 0)
        throw Exception(QivMediaFrameText::IngenRad);
    TQivSaveFileRequest request;
    request.Caption = QStringLiteral("Lagre mediafil");
    request.Filter = QStringLiteral("Alle filer (*)");
    // Sent in as the suggested name; after the dialog the same field holds the path to save to.
    request.FileName = fEnheter->MediafilFilnavn(id);
    if (!QivInteraction().ExecuteForm(request))
        return;
    QivLagreMediafil(fEnheter->DBServices(), id, request.FileName);
}

// Starts a drag with the ids of the marked units. With none marked nothing happens.
void TfraMediaGruppeEnhet_Enkel::StartDragAvEnheter()
{
    QStringList ids;
    if (QivExpressGrid_AddIDsOfSelectedRecords(grdMediagrupper, QStringLiteral("Mediagruppe_enhets_id"), ids) == 0 ||
        ids.isEmpty())
        return;
    // The ids travel together with the meta table of the units, so that the receiver can tell what
    // kind of objects they are.
    auto* drag = new TQivTableObjectsDragObject(grdMediagrupper, fEnheter->MediagruppeEnhetsMetaTabell());
    drag->ObjectIDs() = ids;
    auto* qdrag = new QDrag(QivExpressGrid_GetTableView(grdMediagrupper));
    // QDrag takes over the mime data, and Qt deletes the QDrag after the drag, so neither is freed
    // here.
    qdrag->setMimeData(new TQivDragMimeData(drag));
    // Returns only when the drag is over. Copy is the one action offered, so a drop target cannot
    // ask for the units to be moved.
    qdrag->exec(Qt::CopyAction, Qt::CopyAction);
}

// Tells a drag from a click on the unit grid: a press notes the position, a move far enough from
// it starts the drag, and a release calls it off. Only the move that starts a drag is held back;
// all other events go on, so selecting and editing work as usual.
bool TfraMediaGruppeEnhet_Enkel::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    if (AEvent->type() == QEvent::MouseButtonPress) {
        auto* e = static_cast<QMouseEvent*>(AEvent);
        // Only the left button can start a drag, and not before the init.
        fDragPending = e->button() == Qt::LeftButton && fEnheter->Initialisert();
        fPressPos = e->position().toPoint();
    } else if (AEvent->type() == QEvent::MouseMove && fDragPending) {
        auto* e = static_cast<QMouseEvent*>(AEvent);
        // The distance is the sum of both directions. With a start distance of 10, a move of 6
        // across and 5 down gives 11 and starts the drag, while 4 and 5 give 9 and do not.
        if ((e->buttons() & Qt::LeftButton) &&
            (e->position().toPoint() - fPressPos).manhattanLength() >= QApplication::startDragDistance()) {
            // Cleared before the drag starts, because the drag has an event loop of its own and
            // its release may not come through this filter. A later move would otherwise start a
            // second drag.
            fDragPending = false;
            QivRunCommand([this] { StartDragAvEnheter(); });
            return true;
        }
    } else if (AEvent->type() == QEvent::MouseButtonRelease) {
        fDragPending = false;
    }
    return TQivObjectViewerFrame::eventFilter(AWatched, AEvent);
}
