#pragma once
// The base frame of every object viewer. A viewer shows one object (one row of one metadata
// table) and steps through the objects of the window that feeds it, its browser. Viewers are
// made by the viewer factory through the constructor (owner, meta controller, table id); the
// window that docks a viewer attaches its browser with SetBrowser, which initialises the viewer,
// and detaches it (SetBrowser with null) before it lets the viewer go.
//
// A frame is a widget that lives as long as its owner or the window it is docked in: the
// interface references it hands out (ViewerRef) never own it.
#include "basis/QIV_Basis.h"
#include "platform/common/QivInterface.h"

#include <QFrame>
#include <QString>

class IQivDBServices;
class TQIV_MetaController;
class TQivMetaData_Table;

// What Init gets. It carries nothing: every caller passes null.
class IQivViewerInitArguments : public virtual IInterface {
public:
    QIV_INTERFACE("{F9CC40D2-B672-11D6-8929-00500440EA8A}")
};

class TQivObjectViewerFrame : public QFrame,
                              public virtual IQIVObjectViewer,
                              public virtual IQIVObjectViewer_VisibleAndInvisibleEvents {
    Q_OBJECT
public:
    // A frame of its own: named after its class and the program-wide count of viewer frames
    // (the first frame of the program gets "1"), so viewers that share an owner have distinct
    // names. A widget owner is the parent; any other owner frees the frame when it goes.
    explicit TQivObjectViewerFrame(QObject* AOwner);
    // The viewer of a table: asserts the meta controller and that the table is in its metadata.
    TQivObjectViewerFrame(QObject* AOwner, TQIV_MetaController* AMetaController, int ATableId);
    ~TQivObjectViewerFrame() override;

    // Makes a frame of class T through T's constructor and gives it its class's name. The
    // packages make their viewers this way.
    template <class T, class... TArgs>
    static T* Create(TArgs&&... AArgs)
    {
        T* frame = new T(std::forward<TArgs>(AArgs)...);
        frame->AfterConstruction();
        return frame;
    }
    // The frame as viewer; the reference does not own it.
    QivRef<IQIVObjectViewer> ViewerRef() { return QivRef<IQIVObjectViewer>(std::shared_ptr<void>(), this); }
    // The number of viewer frames made so far in the program.
    static int CreatedFrames();

    // IQIVObjectViewer
    void ViewObject(const QString& i_idOfObjectToView, const QivRef<IQIVObjectViewerArgument>& i_customArgument) override;
    void ClearObject(bool i_createNew) override;
    void ParentWindowClosing(TCloseAction& Action) override;
    QWidget* GetControl() override;
    QivRef<IQIVObjectViewerBrowser> GetBrowser() override;
    // Attaching a browser initialises the viewer (every time); null detaches.
    void SetBrowser(const QivRef<IQIVObjectViewerBrowser>& ABrowser) override;
    // The browser's next or previous object, never stepping over rows of the same object.
    bool GotoNextObject() final;
    bool GotoPreviousObject() final;

    // IQIVObjectViewer_VisibleAndInvisibleEvents
    void BeforeVisible(bool& AllowChange) override;
    void BeforeInvisible(bool& AllowChange) override;

    virtual void Init(const QivRef<IQivViewerInitArguments>& i_arguments);
    // The browser's services; null without a browser.
    virtual QivRef<IQivDBServices> GetBrowserDBServices();
    // The services everything in the viewer works on: the browser's, unless the viewer has a
    // session of its own.
    virtual QivRef<IQivDBServices> GetDBServices();

    TQivMetaData_Table* MetaTable() const { return fMetaTable; }
    // The run-time class name (known once the frame is fully made).
    QString ClassName() const { return fClassName; }

protected:
    // Names the frame after its most derived class; Create calls it.
    virtual void AfterConstruction();

    TQivMetaData_Table* fMetaTable = nullptr;

private:
    QivRef<IQIVObjectViewerBrowser> fBrowser;
    int fNumber = 0;
    QString fClassName = QStringLiteral("TQivObjectViewerFrame");
};

// The text the base ClearObject raises.
inline const QString QivClearObjectNotImplementedText =
    QStringLiteral("ClearObject er ikke implemntert for denne fremviser");
// The message of the base ViewObject.
QString QivViewObjectNotReadyText(const QString& i_id);
