/*
 * Shows the presentation HTML of one database object in a text browser, with copying, font choice,
 * printing and a window for the raw source. A new object ID leads to LoadObject, which fetches the
 * HTML, drops the old page's pictures, fills the browser and requests each picture; PictureCame
 * later replaces the grey placeholder with the answer. The layout and LoadPictures both go through
 * RequestPicture, and they share fPictures and fWaiting, so an address is fetched once per page.
 * The meta controller, table ID and database services must be set before a non-empty object ID.
 * Fonts and colours live in the browser itself and are kept in the user registry.
 */
#include "forms/widgets/QIV_ObjectHTML.h"

#include "basis/widgets/F_QIV_HTMLPrint.h"
#include "basis/L1DebugWindow.h"
#include "forms/QIV_MediafilePicture.h"
#include "meta/QIV_MetaController.h"
#include "meta/QIV_MetaData.h"
#include "platform/common/QivException.h"
#include "platform/oracle/OracleQuery.h"

#include <QPainter>

#include <QApplication>
#include <QCloseEvent>
#include <QColorDialog>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QImage>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QSettings>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

namespace {

// The encoded form makes the name written in the HTML and the URL the browser asks for meet in one
// key: "a b.png" and "a%20b.png" both give "a%20b.png".
QString PictureKey(const QUrl& AURL)
{
    return AURL.toString(QUrl::FullyEncoded);
}

// The place of a picture on its way: light grey, stretched to the size the page gives it.
QImage PendingPicture()
{
    // One pixel is enough where the page states a size; a picture without one takes up a single
    // pixel until the real image arrives and the page is laid out again.
    QImage image(1, 1, QImage::Format_RGB32);
    image.fill(QColor(0xee, 0xee, 0xee));
    return image;
}

// A picture that could not be fetched: a grey box crossed in red.
QImage FailedPicture()
{
    QImage image(32, 24, QImage::Format_RGB32);
    image.fill(QColor(0xee, 0xee, 0xee));
    QPainter painter(&image);
    painter.setPen(QPen(QColor(0xc0, 0x20, 0x20), 2));
    // The rectangle is drawn one pixel in, so that the two-pixel pen, centred on an edge from
    // (1,1) to (31,23), just fits the 32 by 24 image instead of being cut off.
    painter.drawRect(image.rect().adjusted(1, 1, -1, -1));
    painter.drawLine(4, 4, 27, 19);
    painter.drawLine(4, 19, 27, 4);
    return image;
}

// Copy can arrive as the dedicated action class or as a standard edit action that carries the copy
// command; both must be recognised. A null action gives false, since dynamic_cast passes null
// through.
bool IsCopyAction(QAction* AAction)
{
    if (dynamic_cast<TQivActionCopy*>(AAction))
        return true;
    auto* standard = dynamic_cast<TQivStandardEditAction*>(AAction);
    return standard && standard->Command() == ecCopy;
}

bool IsSelectAllAction(QAction* AAction)
{
    if (dynamic_cast<TQivActionSelectAll*>(AAction))
        return true;
    auto* standard = dynamic_cast<TQivStandardEditAction*>(AAction);
    return standard && standard->Command() == ecSelectAll;
}

// Colours are kept in the registry as whole numbers (red in the low byte).
int ColorToInt(const QColor& AColor)
{
    // Red 0x11, green 0x22 and blue 0x33 give 0x332211. The alpha part is not kept, so a
    // half-transparent colour comes back opaque.
    return AColor.red() | (AColor.green() << 8) | (AColor.blue() << 16);
}

// The reverse of ColorToInt: 255 gives pure red. Bits above the lowest 24 are masked away, so
// every integer yields a valid colour.
QColor IntToColor(int AValue)
{
    return QColor(AValue & 0xFF, (AValue >> 8) & 0xFF, (AValue >> 16) & 0xFF);
}

// A registry value that must be a whole number; false (and a warning) when it is not.
bool ReadInteger(QSettings& ARegistry, const QString& AName, int& AValue)
{
    // A missing value is normal and gives no warning. On either failure AValue keeps what the
    // caller had in it.
    if (!ARegistry.contains(AName))
        return false;
    bool ok = false;
    const int value = ARegistry.value(AName).toInt(&ok);
    if (!ok) {
        DebugWindow()->Warning(QStringLiteral("Ugyldig verdi for ") + AName + QStringLiteral(" i registeret: ") +
                               ARegistry.value(AName).toString());
        return false;
    }
    AValue = value;
    return true;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The page

// ---------------------------------------------------------------------------------------------
// The source window

TQivObjectViewHTMLSource::TQivObjectViewHTMLSource(QWidget* AParent)
    : QWidget(AParent, Qt::Tool | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("QivObjectViewHTMLSource"));
    setWindowTitle(QStringLiteral("Kildekode"));
    resize(300, 400);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    FPanelTop = new QWidget(this);
    FPanelTop->setFixedHeight(26);
    // The button has a fixed place in the panel rather than a layout; the panel's fixed height of
    // 26 leaves room for its 22 pixels.
    FButtonClear = new QPushButton(QStringLiteral("&Tøm"), FPanelTop);
    FButtonClear->setGeometry(0, 0, 50, 22);
    layout->addWidget(FPanelTop);
    FMemo = new QPlainTextEdit(this);
    FMemo->setReadOnly(true);
    FMemo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    FMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    layout->addWidget(FMemo);
    connect(FButtonClear, &QPushButton::clicked, FMemo, &QPlainTextEdit::clear);
}

// Sources pile up: each loaded page adds its own block between two rows of 23 asterisks, and
// earlier blocks stay until the button empties the memo.
void TQivObjectViewHTMLSource::AppendSource(const QString& AText)
{
    const QString line(23, QLatin1Char('*'));
    FMemo->appendPlainText(line);
    FMemo->appendPlainText(AText);
    FMemo->appendPlainText(line);
}

QString TQivObjectViewHTMLSource::Text() const
{
    return FMemo->toPlainText();
}

// Closing only hides the window, because the component keeps using the same one: later pages are
// still appended to it, and ViewSource reads its visibility.
void TQivObjectViewHTMLSource::closeEvent(QCloseEvent* AEvent)
{
    AEvent->ignore();
    hide();
}

// ---------------------------------------------------------------------------------------------
// The dialogs

bool TQivPrintPagesRequest::ShowForm()
{
    QIV_ASSERT(Printer != nullptr);
    QPrintDialog dialog(Printer, QApplication::activeWindow());
    dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintPageRange |
                      QAbstractPrintDialog::PrintSelection | QAbstractPrintDialog::PrintShowPageSize);
    // A count of zero still gives the valid range 1 to 1.
    dialog.setMinMax(1, qMax(1, MaxPage));
    // The last page is raised to the first when it lies before it: 3 and 0 become 3 to 3.
    Printer->setFromTo(FromPage, qMax(FromPage, ToPage));
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // The printer holds the user's choice once the dialog is accepted, and it is copied into the
    // request here. FromPage and ToPage change only for a page range; with the other choices they
    // keep their earlier values.
    switch (Printer->printRange()) {
    case QPrinter::PageRange:
        Range = prPageNums;
        FromPage = Printer->fromPage();
        ToPage = Printer->toPage();
        break;
    case QPrinter::Selection:
        Range = prSelection;
        break;
    default:
        Range = prAllPages;
        break;
    }
    // The name is empty when the output goes to a printer; Print tells file and printer apart by
    // it.
    OutputFileName = Printer->outputFileName();
    return true;
}

bool TQivSelectFontRequest::ShowForm()
{
    QDialog dialog(QApplication::activeWindow());
    dialog.setWindowTitle(QStringLiteral("Skrifttype"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* fonts = new QFontDialog(Font, &dialog);
    // Without its own buttons and with the plain widget flag below, the font dialog becomes an
    // ordinary part of this layout instead of a window of its own. The buttons further down then
    // cover both font and colour.
    fonts->setOptions(QFontDialog::NoButtons | QFontDialog::ScalableFonts | QFontDialog::NonScalableFonts);
    fonts->setWindowFlags(Qt::Widget);
    layout->addWidget(fonts);
    auto* colorRow = new QHBoxLayout;
    auto* colorButton = new QPushButton(QStringLiteral("&Farge ..."), &dialog);
    auto* colorSample = new QWidget(&dialog);
    colorSample->setFixedSize(40, 18);
    // A working copy: a colour picked here reaches the request only through Apply or OK, so Cancel
    // alone changes nothing.
    QColor color = Color;
    auto showColor = [&] { colorSample->setStyleSheet(QStringLiteral("background: %1; border: 1px solid gray;").arg(color.name())); };
    showColor();
    colorRow->addWidget(colorButton);
    colorRow->addWidget(colorSample);
    colorRow->addStretch();
    layout->addLayout(colorRow);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply, &dialog);
    buttons->button(QDialogButtonBox::Cancel)->setText(QivButton::Cancel);
    buttons->button(QDialogButtonBox::Apply)->setText(QStringLiteral("&Bruk"));
    layout->addWidget(buttons);
    QObject::connect(colorButton, &QPushButton::clicked, &dialog, [&] {
        const QColor chosen = QColorDialog::getColor(color, &dialog, QStringLiteral("Farge"));
        // The colour dialog returns an invalid colour when it is cancelled, and the earlier choice
        // then stands.
        if (chosen.isValid()) {
            color = chosen;
            showColor();
        }
    });
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // Apply writes the current choice into the request and calls OnApply while the dialog stays
    // open. A later Cancel makes ShowForm return false but does not take back what was applied.
    QObject::connect(buttons->button(QDialogButtonBox::Apply), &QPushButton::clicked, &dialog, [&] {
        Font = fonts->currentFont();
        Color = color;
        if (OnApply)
            OnApply(*this);
    });
    if (dialog.exec() != QDialog::Accepted)
        return false;
    Font = fonts->currentFont();
    Color = color;
    return true;
}

// ---------------------------------------------------------------------------------------------
// The browser

TQivObjectViewHTMLBrowser::TQivObjectViewHTMLBrowser(TQivObjectViewHTML* AOwner) : QTextBrowser(AOwner), fOwner(AOwner)
{
    setObjectName(QStringLiteral("FrameBrowser"));
    // A click on a link only emits the browser's signal; the page is not replaced, so what is
    // shown keeps matching the loaded object.
    setOpenLinks(false);
    setOpenExternalLinks(false);
}

// The document calls this during layout for each picture it has not yet got. Images are answered
// from the component's store; other resources, such as style sheets, take the browser's usual way.
QVariant TQivObjectViewHTMLBrowser::loadResource(int AType, const QUrl& AName)
{
    if (AType == QTextDocument::ImageResource)
        return fOwner->PictureFor(AName);
    return QTextBrowser::loadResource(AType, AName);
}

// The actions are bound to the browser, which holds the focus and the selection, but the decision
// and the work are passed on to the component, so both use the same tests.
bool TQivObjectViewHTMLBrowser::HandlesAction(QAction* Action, QObject*)
{
    return IsCopyAction(Action) || IsSelectAllAction(Action);
}

void TQivObjectViewHTMLBrowser::UpdateAction(QAction* Action, QObject*)
{
    fOwner->UpdateAction(Action);
}

void TQivObjectViewHTMLBrowser::ExecuteAction(QAction* Action, QObject*)
{
    fOwner->ExecuteAction(Action);
}

// On a picture the base class is not called, so the double click selects no word. What opens
// depends on the object ID, not on which of the page's pictures was hit.
void TQivObjectViewHTMLBrowser::mouseDoubleClickEvent(QMouseEvent* AEvent)
{
    if (fOwner->PictureAt(AEvent->position().toPoint())) {
        QivRunCommand([this] { fOwner->ShowObjectPicture(); });
        return;
    }
    QTextBrowser::mouseDoubleClickEvent(AEvent);
}

// ---------------------------------------------------------------------------------------------
// The component

TQivObjectViewHTML::TQivObjectViewHTML(QWidget* AOwner) : QFrame(AOwner)
{
    // Every part is a child of the component: a part that fails to build takes the parts
    // before it along when the component goes.
    setObjectName(QStringLiteral("QivObjectViewHTML"));
    setFrameShape(QFrame::NoFrame);
    FHTMLSourceViewer = new TQivObjectViewHTMLSource(this);
    FHTMLSourceViewer->hide();
    FFrameBrowser = new TQivObjectViewHTMLBrowser(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FFrameBrowser);
    // Needs FFrameBrowser, whose palette stores the colour, so it must come after the browser is
    // created.
    SetDefBackground(QApplication::palette().color(QPalette::Base));
    // One printer serves the component's whole life, so settings made in one print dialog carry
    // over to the next. Print therefore resets the page range after each run.
    fPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
    fPictureSource = new TQivPictureSource(this);

    FPopupMenu = new QMenu(this);
    auto* copy = new TQivActionCopy(FPopupMenu);
    copy->setText(QStringLiteral("&Kopier"));
    copy->SetControl(FFrameBrowser);
    FPopupMenu->addAction(copy);
    auto* selectAll = new TQivActionSelectAll(FPopupMenu);
    selectAll->setText(QStringLiteral("Velg &alt"));
    selectAll->SetControl(FFrameBrowser);
    FPopupMenu->addAction(selectAll);
    FPopupMenu->addSeparator();
    FPopupMenu->addAction(QStringLiteral("V&elg skrifttype ..."), this, [this] { SelectFont(); });
    FPrintMenuItem = FPopupMenu->addAction(QStringLiteral("&Skriv ut..."), this, [this] { Print(); });
    FPopupMenu->addSeparator();
    FShowSourceMenuItem = FPopupMenu->addAction(QStringLiteral("&Vis kildekode"), this, [this] { SetViewSource(true); });
    FFrameBrowser->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(FFrameBrowser, &QWidget::customContextMenuRequested, this, [this](const QPoint& APos) {
        if (!fViewPopupMenu)
            return;
        // The focus must move first: UpdateAction enables copy and select all only while the
        // browser has it. The loop then refreshes those two items before the menu appears, as
        // their state depends on the current selection; plain menu items are skipped by the cast.
        FFrameBrowser->setFocus();
        for (QAction* action : FPopupMenu->actions())
            if (auto* routed = dynamic_cast<TQivTargetAction*>(action))
                routed->UpdateForTargets();
        FPopupMenu->popup(FFrameBrowser->viewport()->mapToGlobal(APos));
    });
    // Loaded and WriteFontSettings both use this key; an empty one turns reading and saving off.
    FRegistryKey = QivViewHTMLRegistryKey;
}

// As a child object the picture source would otherwise be deleted only by the base class, after
// fPictures and fWaiting are gone, while its callbacks still point at this component.
TQivObjectViewHTML::~TQivObjectViewHTML()
{
    // The pictures on their way stop before the page goes.
    delete fPictureSource;
    fPictureSource = nullptr;
    FDBServices.reset();
}

// --- Defaults --------------------------------------------------------------------------------

QColor TQivObjectViewHTML::DefBackground() const
{
    return FFrameBrowser->palette().color(QPalette::Base);
}

// The colour setters change one role in a copy of the browser's palette and put it back, so the
// other roles survive. The browser's palette is the only store for these colours; there is no
// field to keep in step.
void TQivObjectViewHTML::SetDefBackground(const QColor& AValue)
{
    QPalette palette = FFrameBrowser->palette();
    palette.setColor(QPalette::Base, AValue);
    FFrameBrowser->setPalette(palette);
}

QString TQivObjectViewHTML::DefFontName() const
{
    return FFrameBrowser->document()->defaultFont().family();
}

// Only the family is replaced in the document's default font; the size set by SetDefFontSize
// stays.
void TQivObjectViewHTML::SetDefFontName(const QString& AValue)
{
    QFont font = FFrameBrowser->document()->defaultFont();
    font.setFamily(AValue);
    FFrameBrowser->document()->setDefaultFont(font);
}

void TQivObjectViewHTML::SetDefPreFontName(const QString& AValue)
{
    fDefPreFontName = AValue;
    UpdateDefaultStyleSheet();
}

// Gives -1 when the font's size was set in pixels, which is why callers test for a positive size.
int TQivObjectViewHTML::DefFontSize() const
{
    return FFrameBrowser->document()->defaultFont().pointSize();
}

// Zero and negative sizes are ignored, as a font needs a positive point size.
void TQivObjectViewHTML::SetDefFontSize(int AValue)
{
    if (AValue <= 0)
        return;
    QFont font = FFrameBrowser->document()->defaultFont();
    font.setPointSize(AValue);
    FFrameBrowser->document()->setDefaultFont(font);
}

QColor TQivObjectViewHTML::DefFontColor() const
{
    return FFrameBrowser->palette().color(QPalette::Text);
}

void TQivObjectViewHTML::SetDefFontColor(const QColor& AValue)
{
    QPalette palette = FFrameBrowser->palette();
    palette.setColor(QPalette::Text, AValue);
    FFrameBrowser->setPalette(palette);
}

QColor TQivObjectViewHTML::DefHotSpotColor() const
{
    return FFrameBrowser->palette().color(QPalette::Link);
}

void TQivObjectViewHTML::SetDefHotSpotColor(const QColor& AValue)
{
    QPalette palette = FFrameBrowser->palette();
    palette.setColor(QPalette::Link, AValue);
    FFrameBrowser->setPalette(palette);
}

QColor TQivObjectViewHTML::DefVisitedLinkColor() const
{
    return FFrameBrowser->palette().color(QPalette::LinkVisited);
}

void TQivObjectViewHTML::SetDefVisitedLinkColor(const QColor& AValue)
{
    QPalette palette = FFrameBrowser->palette();
    palette.setColor(QPalette::LinkVisited, AValue);
    FFrameBrowser->setPalette(palette);
}

// The name stands between single quotes in the style rule, so quotes within it are removed:
// "My'Font" becomes "MyFont". A default style sheet works only on HTML set afterwards; a page
// already shown needs Reload to take up the new font.
void TQivObjectViewHTML::UpdateDefaultStyleSheet()
{
    QString family = fDefPreFontName;
    family.remove(QLatin1Char('\''));
    FFrameBrowser->document()->setDefaultStyleSheet(QStringLiteral("pre, code, tt { font-family: '%1'; }").arg(family));
}

// The window's visibility is the state itself, so closing the source window also turns this to
// false.
bool TQivObjectViewHTML::ViewSource() const
{
    return FHTMLSourceViewer->isVisible();
}

void TQivObjectViewHTML::SetViewSource(bool AValue)
{
    FHTMLSourceViewer->setVisible(AValue);
    if (AValue)
        FHTMLSourceViewer->raise();
}

void TQivObjectViewHTML::SetViewPopupMenu(bool AValue)
{
    fViewPopupMenu = AValue;
}

bool TQivObjectViewHTML::ViewSourceOnPopup() const
{
    return FShowSourceMenuItem->isVisible();
}

void TQivObjectViewHTML::SetViewSourceOnPopup(bool AValue)
{
    FShowSourceMenuItem->setVisible(AValue);
}

// --- Objects ---------------------------------------------------------------------------------

void TQivObjectViewHTML::SetDBServices(const QivRef<IQivDBServices>& AValue)
{
    FDBServices = AValue;
    // Pictures are read on a session of their own that logs on as the view's does.
    auto oracle = Supports<IQivOracleDOADBServices>(AValue);
    // Services that do not offer the Oracle interface give a null session here.
    fPictureSource->SetLogonOf(oracle ? oracle->GetSession() : nullptr);
}

// Setting the same ID again does nothing, and only the object ID is compared. Use Reload to read
// the same object anew.
void TQivObjectViewHTML::SetObjectId(const QString& AValue)
{
    if (AValue == FObjectId)
        return;
    FObjectId = AValue;
    LoadObject();
}

void TQivObjectViewHTML::Reload()
{
    LoadObject();
}

bool TQivObjectViewHTML::PictureAt(const QPoint& APoint) const
{
    // The cursor at a point stands before or after the character there: a picture is one
    // character, so either side may be it.
    QTextCursor cursor = FFrameBrowser->cursorForPosition(APoint);
    if (cursor.charFormat().isImageFormat())
        return true;
    // charFormat describes the character before the cursor, so one step forward tests the
    // character after the point. For a picture at position 5, a cursor at 6 finds it at once and a
    // cursor at 5 finds it after the step.
    cursor.movePosition(QTextCursor::NextCharacter);
    return cursor.charFormat().isImageFormat();
}

void TQivObjectViewHTML::ShowObjectPicture()
{
    // The user can get here with a double click before everything is set, so a missing part ends
    // in a message, where LoadObject asserts.
    if (FObjectId.isEmpty() || !FMetaController || !FMetaController->MetaData() || !FDBServices)
        throw Exception(QivNoMediafileText);
    TQivMetaData_Table* table = FMetaController->MetaData()->FindTableByID(FTableId);
    if (!table)
        throw Exception(QivNoMediafileText);
    QivShowMediafilePicture(FDBServices, QivMediafileOfObject(FDBServices, table, FObjectId));
}

void TQivObjectViewHTML::LoadObject()
{
    // An empty ID loads nothing and leaves the page already shown in place.
    if (FObjectId.isEmpty())
        return;
    TL1DebugSection section(QStringLiteral("TQivObjectViewHTML.LoadObject"));
    QIV_ASSERT(FMetaController != nullptr && FMetaController->MetaData() != nullptr);
    QIV_ASSERT(FDBServices != nullptr);
    TQivMetaData_Table* table = FMetaController->MetaData()->FindTableByID(FTableId);
    if (!table)
        QivRaiseInternalError(QStringLiteral("Fant ikke tabell med id: ") + QString::number(FTableId),
                              QStringLiteral("TQivObjectViewHTML.LoadObject"));
    IQivWait wait = QivWaitManager()->Wait();
    // The HTML is fetched before anything of the old page is touched: if this throws, the old page
    // and its pictures remain as they were.
    const QString html = QivGetObjectPresentationHTML(FDBServices, table, FObjectId);
    // The pictures of the page shown before are no longer wanted.
    fPictureSource->Stop();
    // The stores must be emptied before setHtml, because the layout may ask for the new page's
    // pictures at once through PictureFor; clearing later would lose those requests.
    fPictures.clear();
    fWaiting.clear();
    fPictureErrors.clear();
    FFrameBrowser->document()->clear();
    FFrameBrowser->setHtml(html);
    // Done whether or not the source window is visible, so opening it later also shows the pages
    // loaded before.
    FHTMLSourceViewer->AppendSource(html);
    LoadPictures();
}

// Runs after setHtml, since the names are read from the finished document. Pictures the layout has
// already asked for are passed over by RequestPicture.
void TQivObjectViewHTML::LoadPictures()
{
    // Every picture of the page is asked for now, in page order; each shows when it comes.
    for (const QString& name : QivDocumentImageNames(FFrameBrowser->document()))
        RequestPicture(name);
}

void TQivObjectViewHTML::RequestPicture(const QString& AName)
{
    const QString key = PictureKey(QUrl(AName));
    // A key stays here whatever came of it, waiting, shown or failed. A picture used ten times on
    // a page is thus fetched once, and a failed one is not tried again until the page is reloaded.
    if (fPictures.contains(key))
        return;
    const TQivPictureAddress address = QivSplitPictureAddress(AName);
    TL1DebugWindow* debug = DebugWindow();
    debug->Print(QStringLiteral("URL: ") + AName);
    debug->Print(QStringLiteral("Protocol: ") + address.Protocol);
    debug->Print(QStringLiteral("Host: ") + address.Host);
    debug->Print(QStringLiteral("ScriptName: ") + address.ScriptName);
    for (const auto& parameter : address.Parameters)
        debug->Print(parameter.first + QLatin1Char(':') + parameter.second);
    // Pictures come from web servers and from the database; any other address gives none.
    const bool web = address.Protocol.compare(QLatin1String("http"), Qt::CaseInsensitive) == 0 ||
                     address.Protocol.compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    if (!web && address.Protocol != QLatin1String("internal")) {
        // The empty image is stored all the same, so that the address counts as handled and is not
        // looked at again for this page.
        fPictures.insert(key, QImage());
        return;
    }
    // Placeholder and waiting mark come before the request: PictureCame drops an answer whose key
    // is not waiting, and a placeholder stored afterwards could overwrite a picture that came at
    // once.
    fPictures.insert(key, PendingPicture());
    fWaiting.insert(key);
    fPictureSource->Request(TQivPictureRequest::FromAddress(AName), this,
                            [this, key, AName](const TQivPictureResult& AResult) { PictureCame(key, AName, AResult); });
}

void TQivObjectViewHTML::PictureCame(const QString& AKey, const QString& AName, const TQivPictureResult& AResult)
{
    // LoadObject empties fWaiting, so a late answer for a page no longer shown finds no key and is
    // dropped. Removing the key also means that an answer is taken only once.
    if (!fWaiting.remove(AKey))
        return;
    QImage image = AResult.Image;
    // A failed fetch shows the crossed box and is recorded in fPictureErrors. Data that came but
    // could not be decoded gives only a warning, and the image is used as delivered.
    if (!AResult.Error.isEmpty()) {
        DebugWindow()->Warning(QStringLiteral("Bildet kunne ikke hentes: ") + AResult.Error);
        fPictureErrors << AResult.Error;
        image = FailedPicture();
    } else if (!AResult.DecodeError.isEmpty()) {
        DebugWindow()->Warning(QStringLiteral("Bildet kunne ikke leses: ") + AName + QStringLiteral(": ") +
                               AResult.DecodeError);
    }
    fPictures.insert(AKey, image);
    QTextDocument* document = FFrameBrowser->document();
    // The document holds on to the placeholder it was given during layout, so storing the image in
    // fPictures is not enough: it must also be handed to the document. The whole text is marked
    // dirty because the picture may have another size and may occur in several places.
    document->addResource(QTextDocument::ImageResource, QUrl(AName), image);
    document->markContentsDirty(0, document->characterCount());
}

// Never waits for a fetch: the layout gets the grey placeholder while the picture is on its way,
// and PictureCame brings the real one in later.
QVariant TQivObjectViewHTML::PictureFor(const QUrl& AURL)
{
    const QString key = PictureKey(AURL);
    if (!fPictures.contains(key))
        RequestPicture(AURL.toString());
    return fPictures.value(key);
}

// --- Fonts -----------------------------------------------------------------------------------

void TQivObjectViewHTML::Loaded()
{
    if (FRegistryKey.isEmpty())
        return;
    auto registry = QivUserRegistry();
    // The key is only read, never made: without values there is nothing to read.
    registry->beginGroup(QivRegistryGroup(FRegistryKey));
    if (registry->childKeys().isEmpty())
        return;
    if (registry->contains(QStringLiteral("DefFontName"))) {
        const QString name = registry->value(QStringLiteral("DefFontName")).toString();
        if (!name.isEmpty())
            SetDefFontName(name);
    }
    int value = 0;
    if (ReadInteger(*registry, QStringLiteral("DefFontColor"), value))
        SetDefFontColor(IntToColor(value));
    // The size is checked because WriteFontSettings can have stored -1 for a font measured in
    // pixels; the current size is then kept.
    if (ReadInteger(*registry, QStringLiteral("DefFontSize"), value) && value > 0)
        SetDefFontSize(value);
}

void TQivObjectViewHTML::WriteFontSettings()
{
    if (FRegistryKey.isEmpty())
        return;
    auto registry = QivUserRegistry();
    registry->beginGroup(QivRegistryGroup(FRegistryKey));
    registry->setValue(QStringLiteral("DefFontName"), DefFontName());
    registry->setValue(QStringLiteral("DefFontColor"), ColorToInt(DefFontColor()));
    registry->setValue(QStringLiteral("DefFontSize"), DefFontSize());
    registry->endGroup();
    registry->sync();
}

// Takes family, size and colour from the choice; bold and italic are not carried over. The
// defaults are set before Reload so that the page is built with them, and the settings are written
// last, so a reload that throws leaves the registry unchanged.
void TQivObjectViewHTML::ApplyFont(const QFont& AFont, const QColor& AColor)
{
    SetDefFontName(AFont.family());
    if (AFont.pointSize() > 0)
        SetDefFontSize(AFont.pointSize());
    if (AColor.isValid())
        SetDefFontColor(AColor);
    Reload();
    WriteFontSettings();
}

void TQivObjectViewHTML::SelectFont()
{
    TQivSelectFontRequest request;
    request.Font = FFrameBrowser->document()->defaultFont();
    request.Color = DefFontColor();
    // Apply in the dialog takes effect and is saved at once, so cancelling afterwards keeps it.
    // Apply followed by OK runs ApplyFont twice, each time reloading the object.
    request.OnApply = [this](TQivSelectFontRequest& ARequest) { ApplyFont(ARequest.Font, ARequest.Color); };
    if (QivInteraction().ExecuteForm(request))
        ApplyFont(request.Font, request.Color);
}

// --- Printing --------------------------------------------------------------------------------

void TQivObjectViewHTML::Print()
{
    int pages = 0;
    {
        IQivWait wait = QivWaitManager()->Wait();
        // The count is the upper page limit in the dialog, so the document is measured first. The
        // inner block ends the wait before the dialog opens.
        pages = QivPrintedPageCount(FFrameBrowser->document(), fPrinter.get());
    }
    TQivPrintPagesRequest request(fPrinter.get(), pages);
    if (!QivInteraction().ExecuteForm(request))
        return;
    // The dialog lets the user pick a selection, but printing one is not supported, so the choice
    // is refused here before the printer is touched.
    if (request.Range == TQivPrintPagesRequest::prSelection)
        throw Exception(QivCannotPrintSelectionText);
    IQivWait wait = QivWaitManager()->Wait();
    if (!request.OutputFileName.isEmpty()) {
        // Output to a file is written as PDF and needs no installed printer; the check for
        // available printers below applies only to native output.
        fPrinter->setOutputFormat(QPrinter::PdfFormat);
        fPrinter->setOutputFileName(request.OutputFileName);
    } else if (fPrinter->outputFormat() == QPrinter::NativeFormat && QPrinterInfo::availablePrinters().isEmpty()) {
        throw Exception(QStringLiteral("Ingen skriver er tilgjengelig, og ingen fil å skrive til er valgt.\r\n\r\n"
                                       "Ingenting ble skrevet ut."));
    }
    int fromPage = 1;
    int toPage = 9999;
    if (request.Range == TQivPrintPagesRequest::prPageNums) {
        // Pages are forced into a valid order: 0 to 0 becomes 1 to 1, and 5 to 3 becomes 5 to 5.
        fromPage = qMax(1, request.FromPage);
        toPage = qMax(fromPage, request.ToPage);
    }
    fPrinter->setPrintRange(QPrinter::PageRange);
    fPrinter->setFromTo(fromPage, toPage);
    FFrameBrowser->document()->print(fPrinter.get());
    const bool failed = fPrinter->printerState() == QPrinter::Error;
    // The range is reset before a failure is reported, so that the shared printer goes back to all
    // pages in either case; 0 and 0 mean no limits.
    fPrinter->setPrintRange(QPrinter::AllPages);
    fPrinter->setFromTo(0, 0);
    if (failed)
        throw Exception(QStringLiteral("Kan ikke skrive ut på %1.\r\n\r\nIngenting ble skrevet ut.")
                            .arg(fPrinter->outputFileName().isEmpty() ? fPrinter->printerName()
                                                                       : fPrinter->outputFileName()));
}

// --- Actions ---------------------------------------------------------------------------------

bool TQivObjectViewHTML::ExecuteAction(QAction* AAction)
{
    if (IsCopyAction(AAction)) {
        FFrameBrowser->copy();
        return true;
    }
    if (IsSelectAllAction(AAction)) {
        FFrameBrowser->selectAll();
        return true;
    }
    return false;
}

bool TQivObjectViewHTML::UpdateAction(QAction* AAction)
{
    if (IsCopyAction(AAction)) {
        // Copying needs a selection as well as the focus, while select all needs the focus alone.
        AAction->setEnabled(FFrameBrowser->hasFocus() && FFrameBrowser->textCursor().hasSelection());
        return true;
    }
    if (IsSelectAllAction(AAction)) {
        AAction->setEnabled(FFrameBrowser->hasFocus());
        return true;
    }
    return false;
}

// A page without a title falls back to the browser's source address, which is empty for HTML set
// directly.
QString TQivObjectViewHTML::GetFrameTitle() const
{
    const QString title = FFrameBrowser->documentTitle();
    return title.isEmpty() ? FFrameBrowser->source().toString() : title;
}

// Returns HTML that Qt writes from the document, not the text received from the database; the
// source window holds that one.
QString TQivObjectViewHTML::GetFrameSource() const
{
    return FFrameBrowser->toHtml();
}
