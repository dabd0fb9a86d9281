#pragma once
// The object HTML view: one object shown as the page that the database builds for it. The page
// comes in pieces from the presentation package of the table's own schema; its pictures come
// from web servers (http) or from the database ("internal" addresses: a query whose picture the
// database's conversion package prepares and hands over in pieces), through the picture source
// (basis/QIV_PictureSource.h): the page shows at once, each picture as it comes.
//
// TQivObjectViewHTML is the component (a text browser with its context menu, font and print
// dialogs); the viewer frame TQivViewHTML (Fra_ViewHTML.h) hosts it.
#include "basis/QIV_DOABasis.h"
#include "basis/QIV_Interaction.h"
#include "basis/QIV_PictureSource.h"
#include "basis/widgets/Qiv_Actions.h"
#include "forms/U_ObjectHTML.h"

#include <QColor>
#include <QFont>
#include <QFrame>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QTextBrowser>
#include <QVariant>
#include <QWidget>
#include <exception>
#include <functional>
#include <memory>

class QMenu;
class QPlainTextEdit;
class QPushButton;
class QPrinter;
class TQIV_MetaController;
class TQivMetaData_Table;
class TQivObjectViewHTML;

// The registry key of the view's font settings.
inline const QString QivViewHTMLRegistryKey = QStringLiteral("\\Software\\QIV\\Viewers\\QivViewHTML");
inline const QString QivCannotPrintSelectionText = QStringLiteral("Kan ikke skrive deler av dokumentet");

// The window that shows page sources: stays on top, closing only hides it.
class TQivObjectViewHTMLSource : public QWidget {
    Q_OBJECT
public:
    explicit TQivObjectViewHTMLSource(QWidget* AParent = nullptr);
    void AppendSource(const QString& AText);
    QString Text() const;

    QPlainTextEdit* FMemo = nullptr;
    QWidget* FPanelTop = nullptr;
    QPushButton* FButtonClear = nullptr;

protected:
    void closeEvent(QCloseEvent* AEvent) override;
};

// Asks which pages to print (the print dialog). In: the printer and the last page; out: the
// range and, when the user chose to print to a file, its name.
class TQivPrintPagesRequest : public TQivFormRequest {
public:
    enum TRange { prAllPages, prPageNums, prSelection };
    TQivPrintPagesRequest(QPrinter* APrinter, int AMaxPage) : Printer(APrinter), MaxPage(AMaxPage), ToPage(AMaxPage) {}
    bool ShowForm() override;

    QPrinter* Printer;
    int MaxPage;
    TRange Range = prAllPages;
    int FromPage = 1;
    int ToPage;
    QString OutputFileName;
};

// Asks for the default font: name, size and colour in and out. Apply (when set) is called with
// the request while the dialog stays open.
class TQivSelectFontRequest : public TQivFormRequest {
public:
    bool ShowForm() override;

    QFont Font;
    QColor Color;
    std::function<void(TQivSelectFontRequest&)> OnApply;
};

// The text browser of the view: its pictures come from the component, and the edit actions of
// the program reach the component through it.
class TQivObjectViewHTMLBrowser : public QTextBrowser, public IQivActionHandler {
    Q_OBJECT
public:
    explicit TQivObjectViewHTMLBrowser(TQivObjectViewHTML* AOwner);
    QVariant loadResource(int AType, const QUrl& AName) override;

    bool HandlesAction(QAction* Action, QObject* Target) override;
    void UpdateAction(QAction* Action, QObject* Target) override;
    void ExecuteAction(QAction* Action, QObject* Target) override;

protected:
    // A double click on a picture of the page opens the object's picture in the picture viewer.
    void mouseDoubleClickEvent(QMouseEvent* AEvent) override;

private:
    TQivObjectViewHTML* fOwner;
};

class TQivObjectViewHTML : public QFrame {
    Q_OBJECT
public:
    // Builds the source window, the browser, the context menu and the query; the registry key is
    // the view's own.
    explicit TQivObjectViewHTML(QWidget* AOwner = nullptr);
    ~TQivObjectViewHTML() override;

    // Reads the font settings of the registry key (when set): a value that is missing or not of
    // its kind keeps the default.
    void Loaded();
    // Loads the current object again.
    void Reload();
    // The picture of the object shown (its media file) in the picture viewer: "Ingen mediafil
    // tilgjengelig." when it has none.
    void ShowObjectPicture();
    // True when a picture of the page stands at the point of the browser's area.
    bool PictureAt(const QPoint& APoint) const;
    // Asks for the pages and prints them.
    void Print();
    // Asks for the default font; OK (or Apply) applies it, loads the object again and writes the
    // setting.
    void SelectFont();
    // Copy and select all (of the program's actions or Qt's standard ones): True when handled.
    bool ExecuteAction(QAction* AAction);
    bool UpdateAction(QAction* AAction);

    // The browser's defaults.
    QColor DefBackground() const;
    void SetDefBackground(const QColor& AValue);
    QString DefFontName() const;
    void SetDefFontName(const QString& AValue);
    QString DefPreFontName() const { return fDefPreFontName; }
    void SetDefPreFontName(const QString& AValue);
    int DefFontSize() const;
    void SetDefFontSize(int AValue);
    QColor DefFontColor() const;
    void SetDefFontColor(const QColor& AValue);
    QColor DefHotSpotColor() const;
    void SetDefHotSpotColor(const QColor& AValue);
    QColor DefVisitedLinkColor() const;
    void SetDefVisitedLinkColor(const QColor& AValue);
    QColor DefOverLinkColor() const { return fDefOverLinkColor; }
    void SetDefOverLinkColor(const QColor& AValue) { fDefOverLinkColor = AValue; }

    QString RegistryKey() const { return FRegistryKey; }
    void SetRegistryKey(const QString& AValue) { FRegistryKey = AValue; }
    bool ViewSource() const;
    void SetViewSource(bool AValue);
    bool ViewPopupMenu() const { return fViewPopupMenu; }
    void SetViewPopupMenu(bool AValue);
    bool ViewSourceOnPopup() const;
    void SetViewSourceOnPopup(bool AValue);

    TQIV_MetaController* MetaController() const { return FMetaController; }
    void SetMetaController(TQIV_MetaController* AValue) { FMetaController = AValue; }
    int TableId() const { return FTableId; }
    void SetTableId(int AValue) { FTableId = AValue; }
    QString ObjectId() const { return FObjectId; }
    // Loads the object when it is not the one shown.
    void SetObjectId(const QString& AValue);
    QivRef<IQivDBServices> DBServices() const { return FDBServices; }
    void SetDBServices(const QivRef<IQivDBServices>& AValue);

    TQivObjectViewHTMLBrowser* FrameBrowser() const { return FFrameBrowser; }
    TQivObjectViewHTMLSource* SourceViewer() const { return FHTMLSourceViewer; }
    QMenu* PopupMenu() const { return FPopupMenu; }
    QPrinter* Printer() const { return fPrinter.get(); }
    QString GetFrameTitle() const;
    QString GetFrameSource() const;
    int FrameCount() const { return 1; }
    int ActiveFrame() const { return 0; }
    QString ActiveFrameSource() const { return GetFrameSource(); }

    // The picture the browser asks for while laying out or painting the page: the one that came,
    // or a grey place while it comes (asked for now when the page did not name it).
    QVariant PictureFor(const QUrl& AURL);
    // The pictures of the page still on their way.
    int PicturesPending() const { return int(fWaiting.size()); }
    // Why pictures of the page could not be fetched (they show as a crossed box).
    QStringList PictureErrors() const { return fPictureErrors; }
    TQivPictureSource* PictureSource() const { return fPictureSource; }
    // The reads of database pictures (one per piece) since the component was made.
    int PictureReads() const { return fPictureSource->PieceReads(); }

private:
    void LoadObject();
    void LoadPictures();
    void RequestPicture(const QString& AName);
    void PictureCame(const QString& AKey, const QString& AName, const TQivPictureResult& AResult);
    void ApplyFont(const QFont& AFont, const QColor& AColor);
    void WriteFontSettings();
    void UpdateDefaultStyleSheet();

    TQivObjectViewHTMLBrowser* FFrameBrowser = nullptr;
    TQivObjectViewHTMLSource* FHTMLSourceViewer = nullptr;
    QMenu* FPopupMenu = nullptr;
    QAction* FPrintMenuItem = nullptr;
    QAction* FShowSourceMenuItem = nullptr;
    int FTableId = 0;
    TQIV_MetaController* FMetaController = nullptr;
    QString FObjectId;
    QivRef<IQivDBServices> FDBServices;
    QString FRegistryKey;
    TQivPictureSource* fPictureSource = nullptr;
    std::unique_ptr<QPrinter> fPrinter;
    QString fDefPreFontName = QStringLiteral("Courier New");
    QColor fDefOverLinkColor = Qt::blue;
    bool fViewPopupMenu = true;
    // The pictures of the page shown, by address, and those still on their way.
    QHash<QString, QVariant> fPictures;
    QSet<QString> fWaiting;
    QStringList fPictureErrors;
};
