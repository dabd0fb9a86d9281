#!/usr/bin/env python3
"""The structure check refuses each kind of fault: every case is a small tree of layers with one
fault in it (or none), and the check must name exactly that fault."""
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_structure  # noqa: E402

USES = {"common": [], "basis": ["common"], "media": ["common", "basis"],
        "viewers": ["common", "basis", "media"], "topark": ["common", "basis", "media"],
        "package": ["common", "basis", "media", "viewers", "topark"]}
LAYERS = {"common": "platform/common", "basis": "basis", "media": "media", "viewers": "viewers",
          "topark": "topark"}

# The sound tree: each layer a core and a widgets library, over the layers below.
FILES = {
    "platform/common/Core.h": '#include <QString>\n',
    "basis/Basis.h": '#include "platform/common/Core.h"\n#include <QImage>\n',
    "basis/widgets/BasisWindow.h": '#include "basis/Basis.h"\n#include <QWidget>\n',
    "media/Media.h": '#include "basis/Basis.h"\n#include "Local.h"\n',
    "media/Local.h": '',
    "media/widgets/MediaWindow.h": '#include "basis/widgets/BasisWindow.h"\n#include <QtWidgets/QDialog>\n'
                                   '#include <QPrintDialog>\n',
    "viewers/Viewer.h": '#include "media/Media.h"\n',
    "topark/Archive.h": '#include "media/Media.h"\n',
}


def library(name, kind, layer, sources, links):
    return {"name": name, "kind": kind, "layer": layer, "folder": LAYERS[layer],
            "sources": sources, "links": links}


def sound_libraries():
    libs = []
    below = []
    for layer in ("common", "basis", "media", "viewers", "topark"):
        folder = LAYERS[layer]
        core = [f for f in FILES if f.startswith(folder + "/") and "/widgets/" not in f]
        widgets = [f for f in FILES if f.startswith(folder + "/widgets/")]
        used = USES[layer]
        libs.append(library(f"kolvane_{layer}", "core", layer, core,
                            [f"kolvane_{u}" for u in used] + ["Qt6::Core", "Qt6::Gui"]))
        libs.append(library(f"kolvane_{layer}_widgets", "widgets", layer, widgets,
                            [f"kolvane_{layer}"] + [f"kolvane_{u}_widgets" for u in used] + ["Qt6::Widgets"]))
    return libs


# (what the case does, files to add or change, change to the libraries, the fault expected)
CASES = [
    ("the sound tree passes", {}, None, None),
    ("an include of ../ into the layer below", {"media/Up.h": '#include "../basis/Basis.h"\n'},
     None, 'includes "../basis/Basis.h" of the layer basis'),
    ("an include of ../ between siblings", {"viewers/Up.h": '#include "../topark/Archive.h"\n'},
     None, 'includes "../topark/Archive.h" of the layer topark'),
    ("a link between siblings", {}, lambda libs: find(libs, "kolvane_viewers")["links"].append("kolvane_topark"),
     "the layer viewers may not use topark"),
    ("a widgets library linking a sibling's widgets", {},
     lambda libs: find(libs, "kolvane_topark_widgets")["links"].append("kolvane_viewers_widgets"),
     "the layer topark may not use viewers"),
    ("a link to a layer above", {}, lambda libs: find(libs, "kolvane_basis")["links"].append("kolvane_media"),
     "the layer basis may not use media"),
    ("a core library including <QWidget>", {"media/Media.h": '#include "basis/Basis.h"\n#include <QWidget>\n'},
     None, "includes <QWidget> of Qt Widgets"),
    ("a core library including <QtWidgets/QMenu>", {"viewers/Viewer.h": '#include <QtWidgets/QMenu>\n'},
     None, "includes <QtWidgets/QMenu> of Qt Widgets"),
    ("a core library including a print dialog", {"topark/Archive.h": '#include <QPrintPreviewDialog>\n'},
     None, "includes <QPrintPreviewDialog> of Qt Widgets"),
    ("a core library including a header of a widgets library",
     {"viewers/Viewer.h": '#include "basis/widgets/BasisWindow.h"\n'}, None,
     'includes "basis/widgets/BasisWindow.h" of a widgets library'),
    ("a core library linking Qt Widgets", {}, lambda libs: find(libs, "kolvane_media")["links"].append("Qt6::Widgets"),
     "kolvane_media: a core library links Qt6::Widgets"),
    ("a core library linking a widgets library", {},
     lambda libs: find(libs, "kolvane_viewers")["links"].append("kolvane_basis_widgets"),
     "kolvane_viewers: a core library links kolvane_basis_widgets"),
    ("a file of a core library in the folder widgets/", {"media/widgets/Engine.h": ''}, None,
     "kolvane_media: media/widgets/Engine.h lies in media/widgets/, where the files of the core library lie in media/"),
    ("a file of a widgets library beside the core's", {"topark/ArchiveWindow.h": ''},
     lambda libs: move(libs, "topark/ArchiveWindow.h", "kolvane_topark", "kolvane_topark_widgets"),
     "kolvane_topark_widgets: topark/ArchiveWindow.h lies in topark/, where the files of the widgets library lie in "
     "topark/widgets/"),
    ("a file of a widgets library in another layer's widgets/", {"viewers/widgets/ViewerWindow.h": ''},
     lambda libs: move(libs, "viewers/widgets/ViewerWindow.h", "kolvane_viewers", "kolvane_media_widgets"),
     "kolvane_media_widgets: viewers/widgets/ViewerWindow.h lies in viewers/widgets/"),
]


def find(libs, name):
    return next(lib for lib in libs if lib["name"] == name)


def move(libs, path, source, target):
    find(libs, source)["sources"].remove(path)
    find(libs, target)["sources"].append(path)


class CheckStructure(unittest.TestCase):
    def test_cases(self):
        for what, files, change, expected in CASES:
            with self.subTest(what), tempfile.TemporaryDirectory() as root:
                src = os.path.join(root, "src")
                qt = os.path.join(root, "qt", "QtWidgets")
                os.makedirs(qt)
                for header in ("QWidget", "QDialog", "QMenu", "qwidget.h"):
                    open(os.path.join(qt, header), "w").close()
                tree = dict(FILES, **files)
                for path, text in tree.items():
                    os.makedirs(os.path.dirname(os.path.join(src, path)), exist_ok=True)
                    with open(os.path.join(src, path), "w") as f:
                        f.write(text)
                libs = sound_libraries()
                # A file the case adds joins the core of its layer; the case's change may move it.
                for path in files:
                    if path not in FILES:
                        layer = next(l for l, folder in LAYERS.items() if path.startswith(folder + "/"))
                        find(libs, f"kolvane_{layer}")["sources"].append(path)
                if change:
                    change(libs)
                for lib in libs:
                    lib["sources"] = [os.path.join(src, s) for s in lib["sources"]]
                faults = check_structure.check({"source_dir": src, "uses": USES, "libraries": libs,
                                                "qt_widgets_dirs": [qt]})
                if expected is None:
                    self.assertEqual(faults, [])
                else:
                    self.assertEqual(len(faults), 1, faults)
                    self.assertIn(expected, faults[0])


if __name__ == "__main__":
    unittest.main()
