#!/usr/bin/env python3
"""The module's one front door: the dynamic symbols libthermalui.so defines must be exactly the
exports src/entry/exports.map names (its version node aside). Prints what differs and exits 1.

Usage: scripts/check-exports.py BUILD_DIR   (e.g. build/release)
"""
import os
import re
import subprocess
import sys


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    with open(os.path.join(root, "src", "entry", "exports.map"), encoding="utf-8") as f:
        text = re.sub(r"/\*.*?\*/", "", f.read(), flags=re.S)
    node = re.match(r"\s*(\w+)\s*\{", text).group(1)
    declared = set(re.findall(r"^\s+([A-Za-z_]\w*);\s*$", text, flags=re.M))
    module = os.path.join(sys.argv[1], "lib", "libthermalui.so")
    out = subprocess.run(["nm", "-D", "--defined-only", module], capture_output=True, text=True, check=True).stdout
    exported = set()
    for line in out.splitlines():
        parts = line.split()
        if len(parts) >= 3 and not (parts[1] == "A" and parts[2] == node):
            exported.add(parts[2].split("@")[0])
    faults = [f"exports {name}, which src/entry/exports.map does not declare" for name in sorted(exported - declared)]
    faults += [f"does not export {name}, which src/entry/exports.map declares" for name in sorted(declared - exported)]
    for fault in faults:
        print(f"check-exports: {module} {fault}", file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
