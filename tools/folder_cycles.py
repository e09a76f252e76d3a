#!/usr/bin/env python3
"""Fails when folders of src/ include each other, directly or round a circle.

usage: folder_cycles.py [SRC_DIR]     (default: the src/ folder beside tools/)

Reads the `#include "<folder>/..."` lines of every .cpp and .h file under
SRC_DIR. A folder's includes of itself do not count, and kernels/ stands
aside (it holds the GPU kernels, which every layer may list). Prints one line
per include edge that lies on a circle: the shortest circle through it and the
first file that makes the edge, thinnest edges (fewest including files) first.
Exit code 0 without circles, 1 with them, 2 when SRC_DIR is no folder.
"""
import collections
import os
import re
import sys

ASIDE = {"kernels"}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"/]+)/([^"]*)"')


def folder_edges(src):
    """{(from, to): [(file, included path), ...]} over the folders of src."""
    folders = {d for d in os.listdir(src) if os.path.isdir(os.path.join(src, d))} - ASIDE
    edges = collections.defaultdict(list)
    for folder in sorted(folders):
        for root, dirs, files in os.walk(os.path.join(src, folder)):
            dirs.sort()
            for name in sorted(files):
                if not name.endswith((".cpp", ".h")):
                    continue
                path = os.path.join(root, name)
                with open(path, encoding="utf-8", errors="replace") as f:
                    for line in f:
                        m = INCLUDE.match(line)
                        if m and m.group(1) in folders and m.group(1) != folder:
                            edges[(folder, m.group(1))].append((path, m.group(1) + "/" + m.group(2)))
    return edges


def shortest_path(graph, start, goal):
    """The folders from start to goal along the fewest edges, or None."""
    before = {start: None}
    queue = collections.deque([start])
    while queue:
        here = queue.popleft()
        if here == goal:
            path = []
            while here is not None:
                path.append(here)
                here = before[here]
            return path[::-1]
        for nxt in sorted(graph[here]):
            if nxt not in before:
                before[nxt] = here
                queue.append(nxt)
    return None


def circle_lines(src):
    """One line per include edge on a circle, thinnest edges first."""
    edges = folder_edges(src)
    graph = collections.defaultdict(set)
    for a, b in edges:
        graph[a].add(b)
    lines = []
    # An edge a -> b lies on a circle exactly when b leads back to a.
    for (a, b), includes in sorted(edges.items(), key=lambda e: (len(e[1]), e[0])):
        back = shortest_path(graph, b, a)
        if back is None:
            continue
        path, header = includes[0]
        line = " -> ".join([a] + back) + ": " + os.path.relpath(path, os.path.dirname(src)) + " includes " + header
        if len(includes) > 1:
            line += f" (and {len(includes) - 1} more)"
        lines.append(line)
    return lines


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    src = os.path.abspath(argv[0] if argv else os.path.join(here, "..", "src"))
    if not os.path.isdir(src):
        print(f"folder_cycles: no folder {src}", file=sys.stderr)
        return 2
    lines = circle_lines(src)
    if not lines:
        print(f"folder_cycles: no folder circles in {src}")
        return 0
    print(f"folder_cycles: {len(lines)} include edges of {src} lie on folder circles:")
    for line in lines:
        print("  " + line)
    return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
