#pragma once
// A museum's explorer tree held in memory: data sources, saved lists in directories, tools,
// and one directory of many lists. Directories load their children when first asked, allow
// new directories and lists, renames, deletes, and moving lists and directories by dragging.
#include "basis/QIV_Explorer.h"
#include "basis/QIV_ImageList.h"

#include <QStringList>

#include <functional>

namespace ExplorerDemo {

enum TDemoImage { diFolder, diFolderOpen, diList, diTable, diTool, diCount };

// The images of the tree, in two sizes.
struct TDemoImages {
    TDemoImages();
    TImageList Small{16, 16};
    TImageList Large{32, 32};
};

// What happens when a list or a tool is opened (the demo writes it to its status line).
using TOpenHandler = std::function<void(TQivDirectoryContentObject* ANode)>;
void SetOpenHandler(TOpenHandler AHandler);

// The root of the demo tree ("Kolvane"); ABigCount lists go into "Utvalg/Alle registreringer".
TQivDirectoryObject* MakeDemoTree(TDemoImages* AImages, int ABigCount);

} // namespace ExplorerDemo
