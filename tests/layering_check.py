#!/usr/bin/env python3
"""Checks the layers of the sources:
- the front ends and the application layer include the codec only through its public
  header;
- the codec's folders stand in their order, each unit including only units of its own
  folder or of the folders beneath it (CODEC_ORDER);
- no library (platform, settings, codec, app, walk, online) includes a folder above it,
  or a front end (LIBRARY_USES), and an include that crosses a folder names it
  ("platform/TError.h");
- within each library the units include one another without a loop (a unit
  is a header with its source file of the same name)."""
import os
import re
import sys

ROOT = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
CODEC = os.path.join(ROOT, "codec")
INCLUDE = re.compile(r'^\s*#include "([^"]+)"', re.M)
SOURCES = (".cpp", ".h", ".inc")

# The codec from the bottom up: the processor's kernels, work split over two cores,
# the block digest (MD5Op, beside uCodes.h), digests side by side, the block format, the
# recovery pages, the encoder, the reading; uCodes.h over all of them.
CODEC_ORDER = ("kernels", "cores", "MD5Op", "digest", "format", "recovery", "encoding",
               "reading", "uCodes")

# What each library may include besides itself.
LIBRARY_USES = {
    "platform": (),
    "settings": ("platform",),
    "codec": ("platform",),
    "app": ("platform", "settings", "codec"),
    "walk": ("platform", "settings", "codec"),
    # Reading threads from their addresses: the walk and the reading session joined.
    "online": ("platform", "settings", "codec", "app", "walk"),
}
FRONT_ENDS = ("cli", "ui", "web", "desktop", "win32")
# The libraries whose units include one another without a loop.
LOOP_FREE = ("platform", "settings", "codec", "app", "walk", "online")


def Includes(path):
    with open(path, encoding="utf-8") as source:
        return INCLUDE.findall(source.read())


def Sources(folder):
    for directory, _, names in os.walk(os.path.join(ROOT, folder)):
        for name in sorted(names):
            if name.endswith(SOURCES):
                yield os.path.join(directory, name)


def FrontEndFaults():
    faults = []
    codec_folders = tuple(layer + "/" for layer in CODEC_ORDER)
    for folder in ("app", "walk", "online", "cli", "ui", "web"):
        for name in sorted(os.listdir(os.path.join(ROOT, folder))):
            # The tests built beside the web module reach into the codec as every test may.
            if not name.endswith((".cpp", ".h")) or name.endswith(("Test.cpp", "TestMain.cpp")):
                continue
            path = os.path.join(ROOT, folder, name)
            for included in Includes(path):
                inside = included[len("codec/"):] if included.startswith("codec/") else included
                if inside.startswith(codec_folders):
                    faults.append(f"{folder}/{name} includes the codec's own {included}")
    return faults


def CodecLayer(relative):
    """The layer of a codec file by its path from codec/ (MD5Op and uCodes stand alone)."""
    head = relative.split("/")[0]
    return head if "/" in relative else os.path.splitext(head)[0]


def CodecOrderFaults():
    faults = []
    rank = {layer: at for at, layer in enumerate(CODEC_ORDER)}
    for path in Sources("codec"):
        relative = os.path.relpath(path, CODEC)
        layer = CodecLayer(relative)
        if layer not in rank:
            faults.append(f"codec/{relative} stands in no layer of the codec's order")
            continue
        for included in Includes(path):
            if not os.path.exists(os.path.join(CODEC, included)):
                continue
            other = CodecLayer(included)
            if rank.get(other, len(rank)) > rank[layer]:
                faults.append(f"codec/{relative} ({layer}) includes {included}, above it")
    return faults


def HeaderFolders():
    """Where each header a bare include may name stands: its library or front end."""
    where = {}
    for folder in list(LIBRARY_USES) + list(FRONT_ENDS):
        if not os.path.isdir(os.path.join(ROOT, folder)):
            continue
        for path in Sources(folder):
            relative = os.path.relpath(path, os.path.join(ROOT, folder))
            where.setdefault(relative, folder)
    return where


def FolderOf(included, here, where):
    """The folder an include names ("platform/TError.h"), or the one a bare name stands in."""
    head = included.split("/")[0]
    if "/" in included and head in where.values():
        return head, True
    return where.get(included, here), False


def LibraryFaults():
    faults = []
    where = HeaderFolders()
    for library, uses in LIBRARY_USES.items():
        for path in Sources(library):
            relative = os.path.relpath(path, ROOT)
            for included in Includes(path):
                if library == "codec" and os.path.exists(os.path.join(CODEC, included)):
                    continue
                if os.path.exists(os.path.join(os.path.dirname(path), included)):
                    continue  # beside the file that includes it
                folder, named = FolderOf(included, library, where)
                if folder != library and not named:
                    faults.append(f"{relative} includes {included} of {folder}/ without naming "
                                  f"the folder")
                if folder == library or folder in uses:
                    continue
                faults.append(f"{relative} includes {included} of {folder}/, which "
                              f"{library}/ stands beneath")
    return faults


def Units(library):
    base = os.path.join(ROOT, library)
    names = {}
    for path in Sources(library):
        names.setdefault(os.path.basename(path), os.path.relpath(path, base))
    units = {}
    for path in Sources(library):
        unit = os.path.splitext(os.path.relpath(path, base))[0]
        targets = units.setdefault(unit, set())
        for included in Includes(path):
            found = included if os.path.exists(os.path.join(base, included)) else names.get(included)
            if found is None:
                continue
            other = os.path.splitext(found)[0]
            if other != unit:
                targets.add(other)
    return units


def Loop(units):
    state = {}
    trail = []

    def Visit(unit):
        state[unit] = "open"
        trail.append(unit)
        for other in sorted(units.get(unit, ())):
            if state.get(other) == "open":
                return trail[trail.index(other):] + [other]
            if other not in state:
                found = Visit(other)
                if found:
                    return found
        trail.pop()
        state[unit] = "done"
        return None

    for unit in sorted(units):
        if unit not in state:
            found = Visit(unit)
            if found:
                return found
    return None


def main():
    faults = FrontEndFaults() + CodecOrderFaults() + LibraryFaults()
    for library in LOOP_FREE:
        loop = Loop(Units(library))
        if loop:
            faults.append(f"the units of {library}/ include one another in a loop: " +
                          " -> ".join(loop))
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
