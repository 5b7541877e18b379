#!/usr/bin/env python3
"""Checks the layers of the sources: the front ends and the application layer include the
codec only through its public header, and the codec's units include one another without a
loop (a unit is a header with its source file of the same name)."""
import os
import re
import sys

ROOT = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
CODEC = os.path.join(ROOT, "codec")
INCLUDE = re.compile(r'^\s*#include "([^"]+)"', re.M)
CODEC_FOLDERS = ("digest/", "threads/", "format/", "encoding/", "recovery/", "reading/",
                 "kernels/")


def Includes(path):
    with open(path, encoding="utf-8") as source:
        return INCLUDE.findall(source.read())


def FrontEndFaults():
    faults = []
    for folder in ("app", "walk", "cli", "ui", "web"):
        for name in sorted(os.listdir(os.path.join(ROOT, folder))):
            # The tests built beside the web module reach into the codec as every test may.
            if not name.endswith((".cpp", ".h")) or name.endswith(("Test.cpp", "TestMain.cpp")):
                continue
            path = os.path.join(ROOT, folder, name)
            for included in Includes(path):
                if included.startswith(CODEC_FOLDERS):
                    faults.append(f"{folder}/{name} includes the codec's own {included}")
    return faults


def CodecUnits():
    units = {}
    for folder, _, names in os.walk(CODEC):
        for name in names:
            if not name.endswith((".cpp", ".h", ".inc")):
                continue
            path = os.path.join(folder, name)
            unit = os.path.splitext(os.path.relpath(path, CODEC))[0]
            targets = units.setdefault(unit, set())
            for included in Includes(path):
                if os.path.exists(os.path.join(CODEC, included)):
                    other = os.path.splitext(included)[0]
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
    faults = FrontEndFaults()
    loop = Loop(CodecUnits())
    if loop:
        faults.append("the codec's units include one another in a loop: " + " -> ".join(loop))
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
