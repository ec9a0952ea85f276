#!/usr/bin/env python3
"""Reports circles of #include between the program's units.

A unit is one .h/.cpp pair (or a lone .h) in a code folder; unit A uses unit B
when A's header or source includes B's header. Any circle of such uses is
printed, one per line, and the exit code is 1; no circle gives 0.

    tools/include_cycles.py [project root]   (default: the folder above tools/)
"""

import os
import re
import sys

FOLDERS = ["platform", "core", "hancode", "containers", "view", "controls", "services", "forms", "app"]
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.MULTILINE)


def units(root):
    """Maps each unit ("core/Muutil") to the files it is made of."""
    found = {}
    for folder in FOLDERS:
        path = os.path.join(root, folder)
        if not os.path.isdir(path):
            continue
        for name in sorted(os.listdir(path)):
            stem, ext = os.path.splitext(name)
            if ext in (".h", ".cpp"):
                found.setdefault(folder + "/" + stem, []).append(os.path.join(path, name))
    return found


def uses(root, found):
    """Unit -> sorted list of the other units whose headers it includes."""
    graph = {}
    for unit, files in found.items():
        targets = set()
        for file in files:
            with open(file, encoding="utf-8", errors="replace") as f:
                text = f.read()
            for included in INCLUDE.findall(text):
                stem, ext = os.path.splitext(included)
                if ext == ".h" and stem in found and stem != unit:
                    targets.add(stem)
        graph[unit] = sorted(targets)
    return graph


def strong_components(graph):
    """Tarjan's algorithm, iterative: the groups of units that reach each other."""
    index, low, on_stack, stack, groups = {}, {}, set(), [], []
    counter = 0
    for start in sorted(graph):
        if start in index:
            continue
        work = [(start, iter(graph[start]))]
        index[start] = low[start] = counter
        counter += 1
        stack.append(start)
        on_stack.add(start)
        while work:
            node, children = work[-1]
            child = next(children, None)
            if child is not None:
                if child not in index:
                    index[child] = low[child] = counter
                    counter += 1
                    stack.append(child)
                    on_stack.add(child)
                    work.append((child, iter(graph[child])))
                elif child in on_stack:
                    low[node] = min(low[node], index[child])
                continue
            work.pop()
            if work:
                parent = work[-1][0]
                low[parent] = min(low[parent], low[node])
            if low[node] == index[node]:
                group = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    group.append(member)
                    if member == node:
                        break
                if len(group) > 1:
                    groups.append(sorted(group))
    return sorted(groups)


def circle_in(graph, group):
    """One circle through the group's first unit, as a list of units."""
    members = set(group)
    start = group[0]
    # Breadth-first from start back to start, inside the group only.
    previous = {start: None}
    queue = [start]
    while queue:
        node = queue.pop(0)
        for child in graph[node]:
            if child not in members:
                continue
            if child == start:
                path = [node]
                while previous[path[-1]] is not None:
                    path.append(previous[path[-1]])
                return list(reversed(path)) + [start]
            if child not in previous:
                previous[child] = node
                queue.append(child)
    return group


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    found = units(root)
    if not found:
        print("include_cycles: no units under " + root, file=sys.stderr)
        return 2
    graph = uses(root, found)
    groups = strong_components(graph)
    for group in groups:
        print("circle: " + " -> ".join(circle_in(graph, group)))
        if len(group) > 2:
            print("        (units in it: " + ", ".join(group) + ")")
    edges = sum(len(t) for t in graph.values())
    print("include_cycles: %d units, %d includes between them, %d circle(s)" % (len(found), edges, len(groups)))
    return 1 if groups else 0


if __name__ == "__main__":
    sys.exit(main())
