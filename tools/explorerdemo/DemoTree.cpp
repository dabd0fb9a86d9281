/*
 * Builds an explorer tree from a fixed catalogue held in memory, with no database behind it.
 * MakeDemoTree sets the shared values and returns the root; each directory then makes its children
 * when told to load, looking itself up in the catalogue by its path. Creating, moving, copying and
 * deleting change the tree's objects only, not the catalogue. Opening a list, table or tool ends
 * in the handler set with SetOpenHandler.
 */
#include "DemoTree.h"

#include "basis/QIV_Basis.h"

#include <QApplication>
#include <QDate>
#include <QHash>
#include <QStyle>

namespace ExplorerDemo {

namespace {

// Shared by all nodes and empty until SetOpenHandler is called; opening a node before that does
// nothing.
TOpenHandler gOpenHandler;
TDemoImages* gImages = nullptr;
// Read when the directory "Alle registreringer" loads its content, which comes after MakeDemoTree
// has returned, so it is kept here rather than passed along.
int gBigCount = 0;

// What stands directly in one directory. The names in dirs are bare; the entry of each such
// subdirectory is found under its full path.
struct TEntry {
    QStringList dirs;
    QStringList lists;
    QStringList tables;
    QStringList tools;
    bool writable = false;
};

// Keys are paths without the root's caption: the root itself has the empty key, and "2024" is
// found under "Utvalg/Mine lister/2024". A new subdirectory needs its name in the parent's dirs
// and an entry of its own; with no entry it would show up empty and read-only.
const QHash<QString, TEntry>& Catalogue()
{
    static const QHash<QString, TEntry> catalogue = {
        {QString(), {{QStringLiteral("Datakilder"), QStringLiteral("Utvalg"), QStringLiteral("Verktøy")}, {}, {}, {}, false}},
        {QStringLiteral("Datakilder"),
         {{QStringLiteral("Fotoarkiv"), QStringLiteral("Gjenstandsregister"), QStringLiteral("Topark")}, {}, {}, {}, false}},
        {QStringLiteral("Datakilder/Fotoarkiv"),
         {{}, {}, {QStringLiteral("Fotografi"), QStringLiteral("Negativ"), QStringLiteral("Album"), QStringLiteral("Fotograf")}, {}, false}},
        {QStringLiteral("Datakilder/Gjenstandsregister"),
         {{}, {}, {QStringLiteral("Gjenstand"), QStringLiteral("Naturhistorisk objekt"), QStringLiteral("Systemsak")}, {}, false}},
        {QStringLiteral("Datakilder/Topark"),
         {{}, {}, {QStringLiteral("Dokument"), QStringLiteral("Sak"), QStringLiteral("Mappe"), QStringLiteral("Sted")}, {}, false}},
        {QStringLiteral("Utvalg"),
         {{QStringLiteral("Mine lister"), QStringLiteral("Felles lister"), QStringLiteral("Alle registreringer")},
          {QStringLiteral("Til fotografering"), QStringLiteral("Utlån Nordnorsk kunstmuseum")}, {}, {}, true}},
        {QStringLiteral("Utvalg/Mine lister"),
         {{QStringLiteral("2023"), QStringLiteral("2024")},
          {QStringLiteral("Bryllupsbilder 1920–1940"), QStringLiteral("Fiskeværet Husøy"), QStringLiteral("Samiske duodji-gjenstander"),
           QStringLiteral("Glassplatenegativer – skadet")},
          {}, {}, true}},
        {QStringLiteral("Utvalg/Mine lister/2023"),
         {{}, {QStringLiteral("Jubileumsutstilling"), QStringLiteral("Skannet i mars")}, {}, {}, true}},
        {QStringLiteral("Utvalg/Mine lister/2024"),
         {{}, {QStringLiteral("Nyregistrerte januar"), QStringLiteral("Til konservering")}, {}, {}, true}},
        {QStringLiteral("Utvalg/Felles lister"),
         {{}, {QStringLiteral("Magasin B – hylle 12"), QStringLiteral("Etnografisk samling"), QStringLiteral("Portretter fra Tromsø")}, {}, {}, true}},
        {QStringLiteral("Utvalg/Alle registreringer"), {{}, {}, {}, {}, true}},
        {QStringLiteral("Verktøy"), {{}, {}, {}, {QStringLiteral("Endre passord"), QStringLiteral("SQL-vindu")}, false}},
    };
    return catalogue;
}

// Makes up a date from the seed, 0 to 359 days after 1 January 2024, so the same seed gives the
// same date. Seed 7 gives 259 days and 16.09.2024; seed 10 gives 370, which wraps to 10 days and
// 11.01.2024.
QString Changed(int ASeed)
{
    return QDate(2024, 1, 1).addDays((ASeed * 37) % 360).toString(QStringLiteral("dd.MM.yyyy"));
}

class TDemoDirectory;

// A saved list, a data-source table or a tool.
class TDemoNode : public TQivDirectoryContentObject {
public:
    // AOpenName serves twice: it is the name of the default operation offered and the name
    // DoOperation later compares with, so tables, tools and lists can each have their own.
    // Deleting is offered on writable nodes only.
    TDemoNode(const QString& ACaption, TDemoImage AImage, const QString& AType, const QString& AOpenName,
              const QString& AOpenCaption, bool AWritable, int ASeed)
        : TQivDirectoryContentObject(ACaption), FWritable(AWritable), FOpenName(AOpenName)
    {
        SetImageIndex(AImage);
        // The order must follow the columns of TDemoContentController: after the name come the
        // type and the changed date.
        SubItems() << AType << Changed(ASeed);
        OperationList()->Add(AOpenName, AOpenCaption, true);
        if (AWritable)
            OperationList()->Add(QivDirectoryOperationDelete, QStringLiteral("Slett"));
    }
    QString ClassName() const override { return QStringLiteral("TDemoNode"); }
    void DoOperation(QObject*, TQivDirectoryOperation* Operation) override
    {
        // Only the node's own opening operation is acted on; others have no effect here.
        if (Operation->Name() == FOpenName)
            if (gOpenHandler)
                gOpenHandler(this);
    }
    void DoDelete(bool& Allow) override
    {
        // A read-only node is refused before the question is put, so the user is not asked about
        // something that cannot be done.
        Allow = FWritable && QivAskYesNoCancel(QStringLiteral("Slette «%1»?").arg(Caption()));
    }
    bool Writable() const { return FWritable; }

private:
    bool FWritable;
    QString FOpenName;
};

// The new list has no parent yet; each caller places it in a directory at once with SetParent.
TDemoNode* MakeList(const QString& ACaption, int ASeed)
{
    return new TDemoNode(ACaption, diList, QStringLiteral("Utvalg"), QivDirectoryOperationOpen, QStringLiteral("Åpne"), true, ASeed);
}

class TDemoContentController : public TQivDirectoryContentController {
public:
    TDemoContentController()
    {
        Columns()->Add(QStringLiteral("Navn"), 220);
        Columns()->Add(QStringLiteral("Type"), 110);
        Columns()->Add(QStringLiteral("Endret"), 90);
    }
    void SetCurrentDirectory(TQivDirectoryObject* AValue) override;
    void DoOperation(QObject* Sender, TQivDirectoryOperation* Operation) override;
};

// A directory that fills itself from the catalogue. Writable decides whether things can be created
// in it or dropped on it, deletable whether it can itself be deleted or moved, and the two can
// differ: "Utvalg" accepts new lists but stays where it is.
class TDemoDirectory : public TQivDirectoryObject {
public:
    // AKey names the directory's entry in the catalogue (none for a directory made by the user).
    TDemoDirectory(const QString& ACaption, const QString& AKey, bool AWritable, bool ADeletable)
        : TQivDirectoryObject(ACaption), FKey(AKey), FWritable(AWritable), FDeletable(ADeletable)
    {
        SetImageIndex(diFolder);
        SetSelectedIndex(diFolderOpen);
        // The empty text keeps the place of the date column, as directories have no changed date.
        SubItems() << QStringLiteral("Katalog") << QString();
        RegisterControllerClass(QivControllerClass<TDemoContentController>());
        OperationList()->Add(QivDirectoryOperationExplore, QStringLiteral("Utforsk"), true);
        if (ADeletable)
            OperationList()->Add(QivDirectoryOperationDelete, QStringLiteral("Slett"));
    }
    QString ClassName() const override { return QStringLiteral("TDemoDirectory"); }
    bool Writable() const { return FWritable; }

    void DoLoadDirectories(bool& Success) override
    {
        // A key that is not in the catalogue gives an empty entry, so a directory made by the user
        // loads without children instead of failing.
        const TEntry entry = Catalogue().value(FKey);
        for (const QString& name : entry.dirs) {
            // Below the root the key is the bare name, "Utvalg"; further down it is joined with a
            // slash, "Utvalg/Mine lister".
            const QString key = FKey.isEmpty() ? name : FKey + QLatin1Char('/') + name;
            // Looked up here because the flags are fixed when the child is made. A child can be
            // deleted only if it is writable and has a slash in its key, that is, lies below the
            // top level.
            const bool writable = Catalogue().value(key).writable;
            (new TDemoDirectory(name, key, writable, writable && key.contains(QLatin1Char('/'))))->SetParent(this);
        }
        Success = true;
    }
    void DoLoadContent(bool& Success) override
    {
        const TEntry entry = Catalogue().value(FKey);
        // Starts from a number between 0 and 999 taken from the key and goes up by one for each
        // node, so neighbours get different dates.
        int seed = qHash(FKey) % 1000;
        for (const QString& name : entry.lists)
            MakeList(name, ++seed)->SetParent(this);
        for (const QString& name : entry.tables)
            (new TDemoNode(name, diTable, QStringLiteral("Tabell"), QStringLiteral("QivExplorerMenuBrowseTableObjects"),
                           QStringLiteral("Vis objekter i søkeskjema"), false, ++seed))
                ->SetParent(this);
        // The caption chooses the operation: "SQL-vindu" opens the SQL window and any other tool
        // gets the password operation. A third tool in the catalogue would need a choice of its
        // own here.
        for (const QString& name : entry.tools)
            (new TDemoNode(name, diTool, QStringLiteral("Verktøy"),
                           name == QStringLiteral("SQL-vindu") ? QStringLiteral("QivExplorerOpenSQLWindow")
                                                              : QStringLiteral("QivExplorerSetDBPassword"),
                           QStringLiteral("Åpne"), false, ++seed))
                ->SetParent(this);
        // The names are padded to six digits, "Registrering 000001", so sorting them as text keeps
        // the order of the numbers up to 999999. A count of 0 adds nothing.
        if (FKey == QStringLiteral("Utvalg/Alle registreringer"))
            for (int i = 1; i <= gBigCount; ++i)
                MakeList(QStringLiteral("Registrering %1").arg(i, 6, 10, QLatin1Char('0')), i)->SetParent(this);
        Success = true;
    }
    void CanEdit(bool) override {}
    void DoDelete(bool& Allow) override
    {
        // A directory without a parent is refused as well as one not marked deletable, in both
        // cases before the user is asked.
        Allow = FDeletable && Parent() && QivAskYesNoCancel(QStringLiteral("Slette katalogen «%1» med alt den inneholder?").arg(Caption()));
    }
    // One unsuitable object refuses the whole drag. Refused are objects already lying here, those
    // that may not be moved, and a directory this one lies inside, since moving it here would make
    // the tree a loop.
    bool HandlesDraggedObjects(QObject* AnObject, TQivShiftState) override
    {
        auto* drag = qobject_cast<TQivDirectoryObjectDragObject*>(AnObject);
        if (!drag || !FWritable)
            return false;
        for (const QivRef<IQivDirectoryContentObject>& handle : drag->Objects()) {
            // The drag holds handles, and the object behind one may be gone by now; that gives
            // null and refuses the drag.
            TQivDirectoryContentObject* node = QivLiveObject(handle);
            if (!node || IsDescendantOf(node) || node->Parent() == this || !Movable(node))
                return false;
        }
        return true;
    }
    void GetDropOperations(TQivDirectoryOperations* AOffer, QObject* AnObject, TQivShiftState) override
    {
        auto* nodes = qobject_cast<TQivDirectoryContentObjectList*>(AnObject);
        if (!nodes || !FWritable)
            return;
        // Either both operations are offered or none. Unlike HandlesDraggedObjects, this does not
        // check whether a node already lies here.
        for (TQivDirectoryContentObject* node : nodes->List())
            if (IsDescendantOf(node) || !Movable(node))
                return;
        AOffer->Add(QStringLiteral("DemoMove"), QStringLiteral("Flytt hit"), true);
        AOffer->Add(QStringLiteral("DemoCopy"), QStringLiteral("Kopier lister hit"));
    }
    void DoDropOperation(QObject*, TQivDirectoryOperation* Operation, QObject* ADropped) override
    {
        auto* nodes = qobject_cast<TQivDirectoryContentObjectList*>(ADropped);
        if (!nodes)
            return;
        // Walked as a list of its own, so giving the nodes a new parent does not disturb the loop.
        const QList<TQivDirectoryContentObject*> dropped = nodes->List();
        for (TQivDirectoryContentObject* node : dropped) {
            // Any operation other than DemoMove copies. A copy is a new list with the same caption
            // and the date of seed 7, 16.09.2024, whatever the original showed; directories are
            // skipped when copying.
            if (Operation->Name() == QStringLiteral("DemoMove"))
                node->SetParent(this);
            else if (!node->IsDirectory())
                MakeList(node->Caption(), 7)->SetParent(this);
        }
    }

private:
    // Directories go by their deletable flag and other nodes by their writable flag, so tables and
    // tools stay put. An object of neither class cannot be moved.
    static bool Movable(TQivDirectoryContentObject* ANode)
    {
        if (auto* dir = dynamic_cast<TDemoDirectory*>(ANode))
            return dir->FDeletable;
        auto* node = dynamic_cast<TDemoNode*>(ANode);
        return node && node->Writable();
    }

    // Fixed for the object's life: a directory that is moved keeps its old key and still loads
    // from its first place in the catalogue.
    QString FKey;
    bool FWritable;
    bool FDeletable;
};

void TDemoContentController::SetCurrentDirectory(TQivDirectoryObject* AValue)
{
    // Emptied first, as the operations of the directory shown before may still be there. They are
    // added again only for a writable directory, and the base class is called last, when the list
    // is complete. A null directory leaves it empty.
    CreateOperations()->Clear();
    if (auto* dir = dynamic_cast<TDemoDirectory*>(AValue); dir && dir->Writable()) {
        CreateOperations()->Add(QStringLiteral("DemoNewDirectory"), QStringLiteral("Ny katalog"));
        CreateOperations()->Add(QStringLiteral("Splitter"), QStringLiteral("-"));
        CreateOperations()->Add(QStringLiteral("DemoNewList"), QStringLiteral("Ny liste"));
    }
    TQivDirectoryContentController::SetCurrentDirectory(AValue);
}

void TDemoContentController::DoOperation(QObject* Sender, TQivDirectoryOperation* Operation)
{
    // Writability is tested again, so an operation that arrives without a writable directory does
    // nothing.
    auto* dir = dynamic_cast<TDemoDirectory*>(CurrentDirectory());
    if (!dir || !dir->Writable())
        return;
    // The key "#ny" has no entry in the catalogue, so the new directory starts empty; it is both
    // writable and deletable. A new list always gets seed 3, which is 111 days and 21.04.2024.
    if (Operation->Name() == QStringLiteral("DemoNewDirectory"))
        (new TDemoDirectory(QStringLiteral("Ny katalog"), QStringLiteral("#ny"), true, true))->SetParent(dir);
    else if (Operation->Name() == QStringLiteral("DemoNewList"))
        MakeList(QStringLiteral("Ny liste"), 3)->SetParent(dir);
}

} // namespace

TDemoImages::TDemoImages()
{
    QStyle* style = QApplication::style();
    // The position of a picture is the image index used by the nodes, so the order must match
    // TDemoImage. A new value there needs its picture here in the same place: an array with too
    // few pictures still compiles and fills up with the style's first standard pixmap. The style
    // is asked for here, so the application object must exist first.
    const QStyle::StandardPixmap pictures[diCount] = {QStyle::SP_DirClosedIcon, QStyle::SP_DirOpenIcon,
                                                      QStyle::SP_FileIcon, QStyle::SP_FileDialogDetailedView,
                                                      QStyle::SP_ComputerIcon};
    for (QStyle::StandardPixmap picture : pictures) {
        const QIcon icon = style->standardIcon(picture);
        // Both lists are filled in step, so one index fits the small and the large picture alike.
        Small.Add(icon.pixmap(16, 16), QBitmap());
        Large.Add(icon.pixmap(32, 32), QBitmap());
    }
}

void SetOpenHandler(TOpenHandler AHandler)
{
    gOpenHandler = std::move(AHandler);
}

TQivDirectoryObject* MakeDemoTree(TDemoImages* AImages, int ABigCount)
{
    gImages = AImages;
    gBigCount = ABigCount;
    // The empty key finds the top entry of the catalogue. The root is neither writable nor
    // deletable, and it is returned without a parent.
    auto* root = new TDemoDirectory(QStringLiteral("Kolvane"), QString(), false, false);
    // The tree gets the addresses of the two lists inside AImages, not copies made here, so the
    // caller must keep AImages alive as long as the tree is in use.
    root->SetSmallImages(&AImages->Small);
    root->SetLargeImages(&AImages->Large);
    return root;
}

} // namespace ExplorerDemo
