#!/usr/bin/env python3
"""Cases of tools/folder_cycles.py on small trees written to a temporary folder.

usage: folder_cycles_test.py CASE     (DetectsBackEdge, DetectsCircle)
"""
import os
import subprocess
import sys
import tempfile

CHECKER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "folder_cycles.py")

# data <- lua <- entities, with the includes that never make an edge: a
# folder's own headers, kernels/ both ways, system and relative headers, and
# a file that is neither .cpp nor .h.
LAYERED = {
    "data/cells.h": '#pragma once\n#include "kernels/kernel_list.inc"\n',
    "data/cells.cpp": '#include "data/cells.h"\n#include <vector>\n#include "../data/cells.h"\n',
    "data/kernel_use.comp": '#include "entities/entity_world.h"\n',
    "kernels/kernel_names.h": '#include "entities/entity_world.h"\n',
    "lua/lua_host.h": '#pragma once\n#include "data/cells.h"\n',
    "lua/lua_host.cpp": '#include "lua/lua_host.h"\n',
    "entities/entity_world.h": '#pragma once\n#include "lua/lua_host.h"\n',
    "entities/spawn/entity_spawn.cpp": '  #  include "data/cells.h"\n#include "entities/entity_world.h"\n',
}


def write(root, files):
    for name, text in files.items():
        path = os.path.join(root, "src", name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)


def check(root):
    run = subprocess.run([sys.executable, CHECKER, os.path.join(root, "src")], capture_output=True, text=True)
    return run.returncode, run.stdout.splitlines()[1:]


def expect(root, code, lines):
    got_code, got_lines = check(root)
    if (got_code, got_lines) != (code, lines):
        print(f"expected exit {code} with {lines}\n     got exit {got_code} with {got_lines}")
        return False
    return True


def detects_back_edge(root):
    write(root, LAYERED)
    if not expect(root, 0, []):
        return False
    write(root, {"lua/lval.cpp": '#include "lua/lua_host.h"\n#include "entities/entity_world.h"\n'})
    return expect(root, 1, [
        "  entities -> lua -> entities: src/entities/entity_world.h includes lua/lua_host.h",
        "  lua -> entities -> lua: src/lua/lval.cpp includes entities/entity_world.h",
    ])


def detects_circle(root):
    # data -> world -> entities -> data, and on to lua: no two folders include each other.
    write(root, LAYERED)
    write(root, {
        "data/cell_owner.h": '#include "world/area.h"\n',
        "world/area.h": '#include "entities/entity_world.h"\n',
    })
    return expect(root, 1, [
        "  data -> world -> entities -> data: src/data/cell_owner.h includes world/area.h",
        "  entities -> data -> world -> entities: src/entities/spawn/entity_spawn.cpp includes data/cells.h",
        "  entities -> lua -> data -> world -> entities: src/entities/entity_world.h includes lua/lua_host.h",
        "  lua -> data -> world -> entities -> lua: src/lua/lua_host.h includes data/cells.h",
        "  world -> entities -> data -> world: src/world/area.h includes entities/entity_world.h",
    ])


CASES = {"DetectsBackEdge": detects_back_edge, "DetectsCircle": detects_circle}

if __name__ == "__main__":
    with tempfile.TemporaryDirectory(prefix="kr_folder_cycles_") as root:
        sys.exit(0 if CASES[sys.argv[1]](root) else 1)
