#pragma once
// The base of viewers that edit one object in data-aware controls on the session of their
// browser. A subclass opens its datasets in LoadObject (and, to create objects, inserts one in
// CreateNewObject); this base keeps the open object's id, asks to save before another object
// is shown or the window closes, commits and rolls back with their error dialogs, and answers
// whether there are unsaved changes, asking the database at most once per 2000 ms.
//
// Every dataset, query and package the frame owns, at any depth, takes part: they get the
// browser's session when the viewer is attached, and saving, discarding and the pending check
// cover them all. A viewer whose datasets are a dataset kit's names it (SetDatasetKit): what its
// frames have in editing is posted or cancelled as before, and the kit then saves (commits) or
// discards (rolls back) the whole, and answers whether the save question is needed.
#include "forms/QIV_DatasetKit.h"
#include "forms/widgets/Fra_ObjectViewer.h"

#include <QPointer>
#include <functional>
#include <tuple>

class QAction;
class QToolBar;

class TQivCommonBasicObjectViewer : public TQivObjectViewerFrame, public virtual IQIVObjectViewerEx {
    Q_OBJECT
public:
    // A monotonic clock in milliseconds, so a change of the wall clock does not stop the checks.
    using TClock = std::function<qint64()>;

    explicit TQivCommonBasicObjectViewer(QObject* AOwner, TQIV_MetaController* AMetaController, int ATableId);

    // IQIVObjectViewer
    void ViewObject(const QString& i_idOfObjectToView, const QivRef<IQIVObjectViewerArgument>& i_customArgument) override;
    void ClearObject(bool i_createNew) override;
    void ParentWindowClosing(TCloseAction& Action) override;
    // Detaching the browser leaves the viewer without a session.
    void SetBrowser(const QivRef<IQIVObjectViewerBrowser>& ABrowser) override;
    void Init(const QivRef<IQivViewerInitArguments>& i_arguments) override;

    // IQIVObjectViewerEx
    QString GetObjectId() override;

    // Closes the open object: asks to save its changes (ask save) or discards them.
    virtual void CloseObject(bool i_askSave);
    // "Objekt er endret": &Lagre commits, &Forkast rolls back, &Avbryt is the silent abort.
    virtual void AskSaveChanges();
    // Inserts a new object and answers its id; this base makes none (an empty id).
    virtual QString CreateNewObject();
    virtual void Commit();
    virtual void Rollback();
    // Whether the open object has unsaved changes; asks the database at most once per
    // FPendingUpdatesDelay ms and otherwise answers the last answer.
    virtual bool HasPendingUpdates();
    // Opens the datasets on FObjectId (an empty id shows nothing).
    virtual void LoadObject();
    // Discards the changes and loads the same object again.
    virtual void ReloadObject();

    bool IsConnected() const { return FIsConnected; }
    void SetClock(TClock AClock);
    // The kit through which the viewer saves and discards; none: the session directly.
    void SetDatasetKit(TQivDatasetKit* AKit) { fDatasetKit = AKit; }
    TQivDatasetKit* DatasetKit() const { return fDatasetKit; }

protected:
    bool FIsConnected = false;
    TQIV_MetaController* FMetaController = nullptr;
    int FTableId = 0;
    QString FObjectId;
    bool FHasPendingUpdates = false;
    int FPendingUpdatesDelay = 2000;
    qint64 FPendingUpdatesTime = 0;
    // The custom argument of the ViewObject call in progress; null outside it.
    QivRef<IQIVObjectViewerArgument> fViewObjectArgument;

private:
    // Commit: posts and commits; rollback: cancels and rolls back. A failure is reported.
    void EndTransaction(bool ACommit);
    // The error dialog with Abort and Ignore: Abort is the silent abort.
    void AbortOrIgnore(const QString& AText);
    TClock fClock;
    QPointer<TQivDatasetKit> fDatasetKit;
};

// The texts of the editable viewer.
inline const QString QivObjectChangedCaption = QStringLiteral("Objekt er endret");
inline const QString QivObjectChangedText = QStringLiteral("Objektet er endret. Vil du lagre endringer?");
inline const QString QivSaveButton = QStringLiteral("&Lagre");
inline const QString QivDiscardButton = QStringLiteral("&Forkast");
inline const QString QivCancelButton = QStringLiteral("&Avbryt");
inline const QString QivNotConnectedText =
    QStringLiteral("Er ikke koblet til databasen. Du kan ikke lenger lagre endringer i databasen");
QString QivCannotSaveText(const QString& AError);
QString QivCannotUndoText(const QString& AError);
QString QivCannotCloseObjectText(const QString& AError);

// The action set of the editable viewers, added to the tool bar in this order with the captions
// of the form: Ny, Lagre, Forkast, Slett, Forrige, Neste (owned by AOwner).
std::tuple<QAction*, QAction*, QAction*, QAction*, QAction*, QAction*> QivAddViewerActions(QObject* AOwner,
                                                                                           QToolBar* ABar);
// Their captions and hints from the resource strings, set when the viewer is initialised (the
// discard action is shown as "Angre").
void QivSetViewerActionTexts(QAction* ANew, QAction* ACommit, QAction* ARollback, QAction* ADelete, QAction* APrevious,
                             QAction* ANext);
