#!/usr/bin/env python3
"""Checks the layers of the program against the description of its libraries that CMake writes
at configure time (build/kolvane_structure.json, see cmake/KolvaneLayers.cmake). It refuses

- an include "../..." that reaches from one layer's folder into another's;
- a link from a library to a layer its own may not use (the layer table: siblings such as the
  viewers and Topark, which both stand on the media, may not link each other);
- Qt Widgets in a core library: a header of Qt Widgets or a dialog of Qt Print Support, a header
  of a widgets library, or a link to Qt Widgets, Qt Print Support or a widgets library;
- a file out of its library's place: a layer's core is the files of its folder, its widgets
  library the files of the folder's widgets/, so that a file's folder tells its library.

Answers 0 when all is well, else prints each fault on a line of its own and answers 1.

    tools/check_structure.py build/kolvane_structure.json
"""
import json
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]', re.MULTILINE)
PRINT_DIALOGS = {"QAbstractPrintDialog", "QPageSetupDialog", "QPrintDialog", "QPrintPreviewDialog",
                 "QPrintPreviewWidget", "qabstractprintdialog.h", "qpagesetupdialog.h", "qprintdialog.h",
                 "qprintpreviewdialog.h", "qprintpreviewwidget.h"}
WIDGET_LINKS = {"Qt6::Widgets", "Qt::Widgets", "Qt6::PrintSupport", "Qt::PrintSupport"}
LIBRARY = re.compile(r"^kolvane_(.+?)(_widgets)?$")
WIDGETS_FOLDER = "widgets"


def widget_headers(qt_widgets_dirs):
    """The names of Qt Widgets' headers (QWidget, qwidget.h, ...)."""
    names = set()
    for folder in qt_widgets_dirs:
        if os.path.isdir(folder):
            names.update(os.listdir(folder))
    return names


def layer_of(path, src, folders):
    """The layer whose folder holds the file (the deepest one), or None outside the layers."""
    rel = os.path.relpath(os.path.normpath(path), src)
    if rel.startswith(".."):
        return None
    best = None
    for layer, folder in folders.items():
        if rel == folder or rel.startswith(folder + os.sep):
            if best is None or len(folder) > len(folders[best]):
                best = layer
    return best


def place_of(kind, folder):
    """The folder of src/ that holds the files of a library of the kind (core or widgets)."""
    return os.path.join(folder, WIDGETS_FOLDER) if kind == "widgets" else folder


def includes(path):
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            return INCLUDE.findall(f.read())
    except OSError:
        return []


def check(description):
    src = description["source_dir"]
    uses = description["uses"]
    libraries = description["libraries"]
    folders = {lib["layer"]: lib["folder"] for lib in libraries if lib["kind"] in ("core", "widgets")}
    qt_widgets = widget_headers(description.get("qt_widgets_dirs", []))
    widget_files = set()
    for lib in libraries:
        if lib["kind"] == "widgets":
            widget_files.update(os.path.normpath(s) for s in lib["sources"])
    faults = []
    for lib in libraries:
        name, kind, layer = lib["name"], lib["kind"], lib["layer"]
        # Links.
        allowed = set(uses.get(layer, []))
        for link in lib["links"]:
            m = LIBRARY.match(link)
            if kind == "core" and (link in WIDGET_LINKS or (m and m.group(2))):
                faults.append(f"{name}: a core library links {link}")
                continue
            if not m or m.group(1) not in uses:
                continue
            used = m.group(1)
            if used == layer and kind != "core":
                continue
            if kind == "program" and used == "shell":
                continue
            if used not in allowed:
                faults.append(f"{name}: the layer {layer} may not use {used} (links {link})")
        # Places and includes.
        for source in lib["sources"]:
            source = os.path.normpath(source)
            own = layer_of(source, src, folders)
            if kind in ("core", "widgets"):
                place = os.path.normpath(place_of(kind, lib["folder"]))
                lies = os.path.relpath(os.path.dirname(source), src)
                if lies != place:
                    faults.append(f"{name}: {os.path.relpath(source, src)} lies in {lies}/, "
                                  f"where the files of the {kind} library lie in {place}/")
            for kind_of_include, included in includes(source):
                base = included.split("/")[-1]
                if kind_of_include == '"' and included.startswith("../") or "/../" in included:
                    target = os.path.normpath(os.path.join(os.path.dirname(source), included))
                    other = layer_of(target, src, folders)
                    if other is not None and other != own:
                        faults.append(f"{name}: {os.path.relpath(source, src)} includes \"{included}\" of the layer {other}")
                if kind != "core":
                    continue
                if kind_of_include == "<":
                    if included.startswith("QtWidgets/") or included.startswith("QtPrintSupport/") and base in PRINT_DIALOGS \
                            or "/" not in included and (base in qt_widgets or base in PRINT_DIALOGS) \
                            or included in ("QtWidgets", "QtPrintSupport"):
                        faults.append(f"{name}: {os.path.relpath(source, src)} includes <{included}> of Qt Widgets")
                    continue
                for candidate in (os.path.join(src, included), os.path.join(os.path.dirname(source), included)):
                    candidate = os.path.normpath(candidate)
                    if os.path.isfile(candidate):
                        if candidate in widget_files:
                            faults.append(f"{name}: {os.path.relpath(source, src)} includes \"{included}\" of a widgets library")
                        break
    return faults


def main(argv):
    if len(argv) != 2:
        print(__doc__.strip().splitlines()[-1].strip(), file=sys.stderr)
        return 2
    with open(argv[1], encoding="utf-8") as f:
        description = json.load(f)
    faults = check(description)
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
