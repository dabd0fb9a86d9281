#!/usr/bin/env python3
"""Lists the include cycles between the units of a source tree.

A unit is a header and its source file taken together (src/meta/QIV_MetaData.h and .cpp); unit A
uses unit B when a file of A includes a header of B. Includes are written "layer/File.h" from the
top of the tree, or as a plain file name of the same folder. Answers 0 when no unit takes part in a
cycle, else prints each cycle (one strongly connected set of units, with one path through it) and
answers 1.

    tools/include_cycles.py [src]
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.MULTILINE)
SUFFIXES = (".h", ".cpp")


def units(root):
    """unit -> list of its files"""
    found = {}
    for folder, _, files in os.walk(root):
        for name in files:
            base, ext = os.path.splitext(name)
            if ext in SUFFIXES:
                unit = os.path.relpath(os.path.join(folder, base), root)
                found.setdefault(unit, []).append(os.path.join(folder, name))
    return found


def uses(root, found):
    """unit -> set of the units it includes"""
    graph = {u: set() for u in found}
    for unit, files in found.items():
        for path in files:
            with open(path, encoding="utf-8", errors="replace") as f:
                text = f.read()
            for included in INCLUDE.findall(text):
                for candidate in (os.path.join(root, included), os.path.join(os.path.dirname(path), included)):
                    if os.path.isfile(candidate):
                        target = os.path.splitext(os.path.relpath(candidate, root))[0]
                        if target != unit and target in graph:
                            graph[unit].add(target)
                        break
    return graph


def cycles(graph):
    """The strongly connected sets of more than one unit (Tarjan)."""
    index, low, stack, on_stack, result = {}, {}, [], set(), []
    counter = [0]

    def visit(v):
        index[v] = low[v] = counter[0]
        counter[0] += 1
        stack.append(v)
        on_stack.add(v)
        for w in sorted(graph[v]):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on_stack:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            group = []
            while True:
                w = stack.pop()
                on_stack.discard(w)
                group.append(w)
                if w == v:
                    break
            if len(group) > 1:
                result.append(sorted(group))

    sys.setrecursionlimit(10000)
    for v in sorted(graph):
        if v not in index:
            visit(v)
    return result


def path_through(graph, group):
    """One cycle inside the group, starting at its first unit."""
    members, start = set(group), group[0]
    trail, seen = [start], {start}

    def walk(v):
        for w in sorted(graph[v] & members):
            if w == start and len(trail) > 1:
                return True
            if w not in seen:
                seen.add(w)
                trail.append(w)
                if walk(w):
                    return True
                trail.pop()
        return False

    walk(start)
    return trail + [start]


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "src")
    root = os.path.normpath(root)
    graph = uses(root, units(root))
    found = cycles(graph)
    for group in found:
        print("include cycle: " + " -> ".join(path_through(graph, group)))
    if not found:
        print(f"no include cycles among the {len(graph)} units of {root}")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
