#!/usr/bin/env python3
"""Prints docs/operations.md, the table of the virtual machine's operations.

The table is read from the one list of operations the engine is built from,
src/program/vm_opcodes.h (X(name, number, "stack effect") for each), with
the notes on how a stack effect reads taken from the comment above it, so
the document cannot drift from the list. scripts/check_generated compares
its output with the committed document.

Usage: tools/gen_operation_reference.py > docs/operations.md
"""
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OPCODES = "src/program/vm_opcodes.h"

ROW = re.compile(r'^\s*X\((\w+), (\d+), "([^"]*)"\)')


def read_list(text):
    """The (name, number, effect) rows of the list, in order."""
    rows = [m.groups() for m in map(ROW.match, text.splitlines()) if m]
    if not rows:
        sys.exit(f"{OPCODES}: no X(name, number, effect) rows found")
    for index, (name, number, _) in enumerate(rows):
        if int(number) != index:
            sys.exit(f"{OPCODES}: {name} has number {number}, expected {index}")
    return rows


def effect_notes(text):
    """The paragraph of the list's top comment that says how an effect reads."""
    lines = []
    for line in text.splitlines():
        if not line.startswith("//"):
            break
        lines.append(line[2:].strip())
    for paragraph in " \n".join(lines).split(" \n \n"):
        if paragraph.startswith("A stack effect is"):
            return " ".join(paragraph.split())
    sys.exit(f"{OPCODES}: the top comment has no paragraph 'A stack effect is ...'")


def main():
    with open(os.path.join(ROOT, OPCODES), encoding="utf-8") as f:
        text = f.read()
    rows = read_list(text)
    out = [
        "# The operations of the virtual machine",
        "",
        "<!-- Written by tools/gen_operation_reference.py from "
        "src/program/vm_opcodes.h; do not edit. -->",
        "",
        "Every operation of the virtual machine by number, with its stack effect, "
        "from the one list of operations (`src/program/vm_opcodes.h`). "
        "[internals.md](internals.md) tells how the interpreter runs them; "
        "`tarsh --disassemble --stack-effects file.prg` prints a program's operations "
        "with their effects.",
        "",
        effect_notes(text),
        "",
        "| number | operation | stack effect |",
        "|---:|---|---|",
    ]
    for name, number, effect in rows:
        shown = f"`{effect}`" if effect else "(never compiled)"
        out.append(f"| {number} | `{name}` | {shown} |")
    sys.stdout.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
