#!/usr/bin/env python3
"""Lists every include that runs against the order of the folders and fails on one the baseline does not know.

The folders stand in one order, the framework's first, then the game's; a file may include its own folder and
those before it. Run from anywhere: check_layers.py [--root DIR] [--baseline FILE]. Exit status 1 names each
new back include as FILE:LINE.
"""
import argparse
import os
import re
import sys

# Bottom to top, as the README's folder table lists them. A file belongs to the longest folder that holds it;
# game/main.cpp stands above everything.
ORDER = [
    "platform",
    "foundation",
    "graphics",
    "raster",
    "sound",
    "widgets",
    "app",
    "display",
    "online",
    "game/data",
    "game/look",
    "game/physics",
    "game/fx",
    "game/board",
    "game/screens",
    "game/editor",
    "game/app",
    "game/main.cpp",
]
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".c", ".inc")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def layer_of(path):
    """The index in ORDER of the folder holding the root-relative path, or None outside the layers."""
    best = None
    for index, folder in enumerate(ORDER):
        if path == folder or path.startswith(folder + "/"):
            if best is None or len(folder) > len(ORDER[best]):
                best = index
    return best


def resolve(root, source, target):
    """The root-relative path an include names: the root's form first, then beside the including file."""
    if os.path.isfile(os.path.join(root, target)):
        return os.path.normpath(target)
    beside = os.path.normpath(os.path.join(os.path.dirname(source), target))
    if os.path.isfile(os.path.join(root, beside)):
        return beside
    return None


def back_includes(root):
    """(file, line, included) for every include of a higher folder, in file order."""
    found = []
    for top in sorted({folder.split("/")[0] for folder in ORDER}):
        start = os.path.join(root, top)
        if os.path.isfile(start):
            walk = [(root, [], [top])]
        else:
            walk = os.walk(start)
        for folder, dirs, files in walk:
            dirs.sort()
            for name in sorted(files):
                if not name.endswith(SOURCE_SUFFIXES):
                    continue
                source = os.path.relpath(os.path.join(folder, name), root)
                own = layer_of(source)
                if own is None:
                    continue
                with open(os.path.join(root, source), encoding="utf-8", errors="replace") as text:
                    for number, line in enumerate(text, 1):
                        match = INCLUDE.match(line)
                        if not match:
                            continue
                        target = resolve(root, source, match.group(1))
                        other = layer_of(target) if target else None
                        if other is not None and other > own:
                            found.append((source, number, target))
    return found


def read_baseline(path):
    """{(file, included): reason}; each line is 'FILE -> INCLUDED  # reason'."""
    known = {}
    if not path or not os.path.isfile(path):
        return known
    with open(path, encoding="utf-8") as text:
        for number, line in enumerate(text, 1):
            entry = line.split("#", 1)[0].strip()
            if not entry:
                continue
            parts = [part.strip() for part in entry.split("->")]
            if len(parts) != 2 or not all(parts):
                raise SystemExit(f"{path}:{number}: expected 'FILE -> INCLUDED  # reason'")
            reason = line.split("#", 1)[1].strip() if "#" in line else ""
            if not reason:
                raise SystemExit(f"{path}:{number}: every kept back include gives its reason")
            known[(parts[0], parts[1])] = reason
    return known


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", default=os.path.normpath(os.path.join(here, "..", "..")))
    parser.add_argument("--baseline", default=os.path.join(here, "baseline.txt"))
    args = parser.parse_args()

    known = read_baseline(args.baseline)
    found = back_includes(args.root)
    new = [entry for entry in found if (entry[0], entry[2]) not in known]
    seen = {(source, target) for source, _, target in found}

    for source, number, target in found:
        mark = "kept" if (source, target) in known else "NEW "
        print(f"{mark} {source}:{number}: includes {target} ({layer_name(target)} stands above {layer_name(source)})")
    for source, target in sorted(set(known) - seen):
        print(f"gone {source} -> {target}: no longer included, drop it from the baseline")
    if new:
        print(f"{len(new)} back include(s) not in {os.path.relpath(args.baseline, args.root)}", file=sys.stderr)
        return 1
    print(f"{len(found)} back include(s), all in the baseline")
    return 0


def layer_name(path):
    return ORDER[layer_of(path)]


if __name__ == "__main__":
    sys.exit(main())
