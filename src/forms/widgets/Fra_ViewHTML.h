#pragma once
// The viewer frame of the object HTML view: the page of the object that the database builds,
// with a tool bar to step through the search result, choose the font and print. The common
// viewer package offers it, so the database can name it as the viewer of any table whose schema
// presents its objects.
#include "forms/widgets/Fra_ObjectViewer.h"

class QAction;
class QToolBar;
class TQivObjectViewHTML;

class TQivViewHTML : public TQivObjectViewerFrame {
    Q_OBJECT
public:
    TQivViewHTML(QObject* AOwner, TQIV_MetaController* AMetaController, int ATableId);

    void Init(const QivRef<IQivViewerInitArguments>& i_arguments) override;
    void SetBrowser(const QivRef<IQIVObjectViewerBrowser>& ABrowser) override;
    // Shows the object (a page already shown for that id stays as it is).
    void ViewObject(const QString& i_idOfObjectToView, const QivRef<IQIVObjectViewerArgument>& i_customArgument) override;
    // Forgets the object; its page stays until another is viewed.
    void ClearObject(bool i_createNew) override;

    QString ObjectId() const { return FObjectId; }

    QToolBar* ToolBar1 = nullptr;
    QToolBar* ToolBar2 = nullptr;
    QAction* ActionPrevious = nullptr;
    QAction* ActionNext = nullptr;
    QAction* ActionFont = nullptr;
    QAction* ActionPrint = nullptr;
    TQivObjectViewHTML* QivObjectViewHTML = nullptr;

private:
    void UpdateActions();
    // Runs a tool bar command; its failure is shown to the user.
    void Run(const std::function<void()>& ACommand);

    TQIV_MetaController* FMetaController = nullptr;
    int FTableId = 0;
    QString FObjectId;
};
