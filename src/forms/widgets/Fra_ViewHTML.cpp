/*
 * Lays out a tool bar above an HTML view and passes the viewer calls on to that view. Attaching a
 * browser leads through the base class to Init, which hands the view its services, meta controller
 * and table id; ViewObject then gives it the object's id. The previous and next actions follow
 * whether a browser is attached, while the font and print actions work on the view itself.
 */
#include "forms/widgets/Fra_ViewHTML.h"

#include "basis/QIV_DOABasis.h"
#include "basis/QIV_Interaction.h"
#include "forms/widgets/QIV_ObjectHTML.h"
#include "platform/common/QivException.h"

#include <QAction>
#include <QHBoxLayout>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

// The base constructor asserts the meta controller and the table first. The controller is kept as
// a plain pointer and is not deleted here, so it must outlive the frame's use of it.
TQivViewHTML::TQivViewHTML(QObject* AOwner, TQIV_MetaController* AMetaController, int ATableId)
    : TQivObjectViewerFrame(AOwner, AMetaController, ATableId), FMetaController(AMetaController), FTableId(ATableId)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* controlBar = new QWidget(this);
    controlBar->setObjectName(QStringLiteral("ControlBar1"));
    auto* barLayout = new QHBoxLayout(controlBar);
    barLayout->setContentsMargins(2, 2, 2, 2);
    barLayout->setSpacing(8);
    ToolBar1 = new QToolBar(controlBar);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    ToolBar2 = new QToolBar(controlBar);
    ToolBar2->setObjectName(QStringLiteral("ToolBar2"));
    ToolBar2->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    barLayout->addWidget(ToolBar1);
    barLayout->addWidget(ToolBar2);
    // The stretch takes up the spare width, so both tool bars stay at the left.
    barLayout->addStretch();
    layout->addWidget(controlBar);

    ActionPrevious = new QAction(style()->standardIcon(QStyle::SP_ArrowBack), QStringLiteral("Forrige"), this);
    ActionPrevious->setObjectName(QStringLiteral("ActionPrevious"));
    ActionPrevious->setToolTip(QStringLiteral("Forrige"));
    ActionPrevious->setStatusTip(QStringLiteral("Vis forrige fra søkeresultat"));
    ActionNext = new QAction(style()->standardIcon(QStyle::SP_ArrowForward), QStringLiteral("Neste"), this);
    ActionNext->setObjectName(QStringLiteral("ActionNext"));
    ActionNext->setToolTip(QStringLiteral("Neste"));
    ActionNext->setStatusTip(QStringLiteral("Vis neste fra søkeresultat"));
    ActionFont = new QAction(QStringLiteral("Skrifttype"), this);
    ActionFont->setObjectName(QStringLiteral("ActionFont"));
    ActionFont->setToolTip(QStringLiteral("Skrifttype"));
    ActionFont->setStatusTip(QStringLiteral("Velg standard skrifttype og størrelse"));
    ActionPrint = new QAction(QStringLiteral("Skriv ut..."), this);
    ActionPrint->setObjectName(QStringLiteral("ActionPrint"));
    ActionPrint->setToolTip(QStringLiteral("Skriv ut"));
    ActionPrint->setStatusTip(QStringLiteral("Send innholdet til skriver"));
    ToolBar1->addAction(ActionPrevious);
    ToolBar1->addAction(ActionNext);
    ToolBar2->addAction(ActionFont);
    ToolBar2->addAction(ActionPrint);

    QivObjectViewHTML = new TQivObjectViewHTML(this);
    // Palette colours are read once, at construction; this class does not pass on a later palette
    // change.
    QivObjectViewHTML->SetDefBackground(palette().color(QPalette::Base));
    QivObjectViewHTML->SetDefFontName(QStringLiteral("Arial"));
    QivObjectViewHTML->SetDefPreFontName(QStringLiteral("Courier New"));
    QivObjectViewHTML->SetDefFontSize(10);
    QivObjectViewHTML->SetDefFontColor(palette().color(QPalette::ButtonText));
    QivObjectViewHTML->SetDefHotSpotColor(Qt::blue);
    QivObjectViewHTML->SetDefVisitedLinkColor(QColor(128, 0, 128));
    QivObjectViewHTML->SetDefOverLinkColor(Qt::blue);
    QivObjectViewHTML->SetRegistryKey(QivViewHTMLRegistryKey);
    QivObjectViewHTML->SetViewSource(false);
    QivObjectViewHTML->SetViewPopupMenu(true);
    QivObjectViewHTML->SetViewSourceOnPopup(true);
    // Called after the defaults and the registry key are set; keep new settings of that kind above
    // it.
    QivObjectViewHTML->Loaded();
    // Stretch 1 gives the page the height that the control bar leaves.
    layout->addWidget(QivObjectViewHTML, 1);

    // The answer of the step is dropped, so this handler itself tells the user nothing when there
    // is no further object.
    connect(ActionPrevious, &QAction::triggered, this, [this] { Run([this] { GotoPreviousObject(); }); });
    connect(ActionNext, &QAction::triggered, this, [this] { Run([this] { GotoNextObject(); }); });
    connect(ActionFont, &QAction::triggered, this, [this] { Run([this] { QivObjectViewHTML->SelectFont(); }); });
    connect(ActionPrint, &QAction::triggered, this, [this] { Run([this] { QivObjectViewHTML->Print(); }); });
    // No browser is attached yet, so both step actions start disabled. The call must follow their
    // creation.
    UpdateActions();
}

// The four actions all pass through here, because an exception must not escape from a slot into
// Qt's event loop.
void TQivViewHTML::Run(const std::function<void()>& ACommand)
{
    QivRunCommand(ACommand);
}

// Runs again at each attach of a browser, so everything set here must bear being set repeatedly.
void TQivViewHTML::Init(const QivRef<IQivViewerInitArguments>& i_arguments)
{
    TQivObjectViewerFrame::Init(i_arguments);
    QivRef<IQivDBServices> services = GetDBServices();
    // The services are null when there is no browser or it has none; the connection step is then
    // skipped, but the view still gets the null in place of earlier services.
    if (services)
        services->AssignConnectionToAll(this);
    QivObjectViewHTML->SetDBServices(services);
    QivObjectViewHTML->SetMetaController(FMetaController);
    QivObjectViewHTML->SetTableId(FTableId);
}

void TQivViewHTML::SetBrowser(const QivRef<IQIVObjectViewerBrowser>& ABrowser)
{
    // The base call comes first: it stores the browser that UpdateActions asks for, and runs Init
    // when the browser is not null.
    TQivObjectViewerFrame::SetBrowser(ABrowser);
    UpdateActions();
}

void TQivViewHTML::UpdateActions()
{
    // Stepping asserts a browser, so the two actions are enabled only while there is one.
    const bool hasBrowser = GetBrowser() != nullptr;
    ActionPrevious->setEnabled(hasBrowser);
    ActionNext->setEnabled(hasBrowser);
}

void TQivViewHTML::ViewObject(const QString& i_idOfObjectToView, const QivRef<IQIVObjectViewerArgument>&)
{
    // An empty id is remembered but not sent to the view. After "42" and then an empty id,
    // ObjectId() is empty while the view was last given "42".
    FObjectId = i_idOfObjectToView;
    if (!FObjectId.isEmpty())
        QivObjectViewHTML->SetObjectId(FObjectId);
}

// Does not call the base method, which throws. The flag for creating a new object is ignored, so
// no object is made here.
void TQivViewHTML::ClearObject(bool)
{
    FObjectId.clear();
}
