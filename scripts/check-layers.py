#!/usr/bin/env python3
"""The module's layers, one direction only: a source file of src/ may include headers of its own
layer and of the layers below it, and a folder library may name only libraries below it as its
DEPS. Prints every include and every DEPS entry that goes up a layer and exits 1 when there is one.

    platform -> records -> store -> readers -> forms -> devmode -> entry -> plumbing -> dialogs -> sheets

The dialogs folders form one layer; among them only the edges in PEERS are allowed (the advanced
set-up opens the language dialogs). Usage: scripts/check-layers.py [SOURCE_ROOT]
"""
import os
import re
import sys

# folder (below src/) -> (layer number, library)
LAYERS = {
    "platform": (0, None),
    "records": (1, "tu_records"),
    "resources": (1, "tu_resources"),
    "database/store": (2, "tu_store"),
    "database/readers": (3, "tu_readers"),
    "forms": (4, "tu_forms"),
    "devmode": (5, "tu_devmode"),
    "entry": (6, "tu_entry"),
    "dialogs/plumbing": (7, "tu_dialogs_plumbing"),
    "dialogs/setup": (8, "tu_dialogs_setup"),
    "dialogs/memcards": (8, "tu_dialogs_memcards"),
    "dialogs/barcodes": (8, "tu_dialogs_barcodes"),
    "dialogs/stocks": (8, "tu_dialogs_stocks"),
    "dialogs/international": (8, "tu_dialogs_international"),
    "sheets": (9, "tu_sheets"),
}
PEERS = {("dialogs/setup", "dialogs/international")}
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
MODULE_LIB = re.compile(r"thermalui_module_lib\(\s*(\w+)((?:\s+[^)]*)?)\)", re.S)


def layer_of(path):
    """The layer folder of a path below src/, or None."""
    for folder in sorted(LAYERS, key=len, reverse=True):
        if path == folder or path.startswith(folder + "/"):
            return folder
    return None


def allowed(source, target):
    if source == target:
        return True
    if (source, target) in PEERS:
        return True
    return LAYERS[target][0] < LAYERS[source][0]


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    src = os.path.join(root, "src")
    faults = []
    for directory, _, files in os.walk(src):
        for name in sorted(files):
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.join(directory, name)
            rel = os.path.relpath(path, src)
            source = layer_of(rel)
            if source is None:
                faults.append(f"src/{rel}: in no layer (add its folder to scripts/check-layers.py)")
                continue
            with open(path, encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    header = m.group(1)
                    # "folder/name.h" from src/ (or the platform's include folder), else beside the file
                    if os.path.exists(os.path.join(directory, header)) and "/" not in header:
                        target_rel = os.path.relpath(os.path.join(directory, header), src)
                    elif os.path.exists(os.path.join(src, header)):
                        target_rel = header
                    else:
                        continue  # a platform header (platform/...) or one outside the tree
                    target = layer_of(target_rel)
                    if target is not None and not allowed(source, target):
                        faults.append(f"src/{rel}:{number}: includes {header}: {source} (layer "
                                      f"{LAYERS[source][0]}) may not use {target} (layer {LAYERS[target][0]})")
    libraries = {lib: folder for folder, (_, lib) in LAYERS.items() if lib}
    for folder in LAYERS:
        cmake = os.path.join(src, folder, "CMakeLists.txt")
        if not os.path.exists(cmake):
            continue
        with open(cmake, encoding="utf-8") as f:
            text = re.sub(r"#.*", "", f.read())
        for m in MODULE_LIB.finditer(text):
            words = m.group(2).split()
            deps = words[words.index("DEPS") + 1:] if "DEPS" in words else []
            for dep in deps:
                target = libraries.get(dep)
                if target is not None and not allowed(folder, target):
                    faults.append(f"src/{folder}/CMakeLists.txt: {m.group(1)} links {dep}: {folder} may not use "
                                  f"{target}")
    for fault in faults:
        print(f"check-layers: {fault}", file=sys.stderr)
    if faults:
        print(f"check-layers: {len(faults)} use(s) of a higher layer", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
