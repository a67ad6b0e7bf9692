#!/usr/bin/env python3
"""Prints docs/operations.md, the table of the virtual machine's operations.

The table is read from the one list of operations the engine is built from,
src/program/vm_opcodes.h: X(name, number, "stack effect") for each, after a
comment "(operands) what it does", with the notes on how a stack effect
reads taken from the comment above the list, so the document cannot drift
from the list. Each operand must be a field of some VmOp class
(src/program/vm_op.h). scripts/check_generated compares its output with the
committed document.

Usage: tools/gen_operation_reference.py > docs/operations.md
"""
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OPCODES = "src/program/vm_opcodes.h"
OPERATIONS = "src/program/vm_op.h"

# The pieces of the list's body: a comment, a row, or anything else (a fault).
PIECE = re.compile(r'/\*(?P<comment>.*?)\*/|X\((?P<name>\w+), (?P<number>\d+), "(?P<effect>[^"]*)"\)'
                   r"|(?P<other>\S+)", re.S)
COMMENT = re.compile(r"^\((?P<operands>[^()]*)\) (?P<meaning>\S.*)$")


def fail(message):
    sys.exit(f"{OPCODES}: {message}")


def list_body(text):
    """The definition of TARVOKIT_OPCODES(X), its line ends joined."""
    lines = text.splitlines()
    for i, line in enumerate(lines):
        if line.startswith("#define TARVOKIT_OPCODES(X)"):
            body = []
            for line in lines[i + 1:]:
                body.append(line.rstrip().removesuffix("\\"))
                if not line.rstrip().endswith("\\"):
                    return "\n".join(body)
    fail("no #define TARVOKIT_OPCODES(X)")


def operands_of(comment, name, fields):
    """The operand names and the meaning in the comment before row NAME."""
    text = " ".join(comment.split())
    m = COMMENT.match(text)
    if not m:
        fail(f"the comment before {name} is not \"(operands) what it does\": {text}")
    operands = [o.strip() for o in m["operands"].split(",")] if m["operands"] else []
    for operand in operands:
        if operand not in fields:
            fail(f"{name}: operand '{operand}' is no field of a VmOp class in {OPERATIONS}")
    return operands, m["meaning"]


def read_list(text, fields):
    """The (name, number, effect, operands, meaning) rows of the list, in order."""
    rows, comment = [], None
    for piece in PIECE.finditer(list_body(text)):
        if piece["other"] is not None:
            fail(f"unexpected text in the list: {piece['other']}")
        if piece["comment"] is not None:
            if comment is not None:
                fail(f"two comments in a row: {' '.join(piece['comment'].split())}")
            comment = piece["comment"]
            continue
        name, number = piece["name"], piece["number"]
        if comment is None:
            fail(f"{name} has no comment \"(operands) what it does\" before it")
        if int(number) != len(rows):
            fail(f"{name} has number {number}, expected {len(rows)}")
        rows.append((name, number, piece["effect"]) + operands_of(comment, name, fields))
        comment = None
    if comment is not None:
        fail("a comment after the last row")
    if not rows:
        fail("no X(name, number, effect) rows found")
    return rows


def field_names(text):
    """The names of the data members declared in the VmOp classes."""
    declaration = re.compile(r"^[ \t]+(?!using |class |struct |enum |return )[\w:<>*, ]+?[ \t*&]"
                             r"(\w+)(?:[ \t]*=[^=;\n]*)?;", re.M)
    return set(declaration.findall(text))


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
    fail("the top comment has no paragraph 'A stack effect is ...'")


def main():
    with open(os.path.join(ROOT, OPCODES), encoding="utf-8") as f:
        text = f.read()
    with open(os.path.join(ROOT, OPERATIONS), encoding="utf-8") as f:
        fields = field_names(f.read())
    rows = read_list(text, fields)
    out = [
        "# The operations of the virtual machine",
        "",
        "<!-- Written by tools/gen_operation_reference.py from "
        "src/program/vm_opcodes.h; do not edit. -->",
        "",
        "Every operation of the virtual machine by number, with its operands, its stack "
        "effect and what it does, from the one list of operations "
        "(`src/program/vm_opcodes.h`). [internals.md](internals.md) tells how the "
        "interpreter runs them; `tarsh --disassemble --stack-effects file.prg` prints a "
        "program's operations with their operands and effects.",
        "",
        "The operands are the fields of the operation's class (`src/program/vm_op.h`) "
        "that running it reads. " + effect_notes(text),
        "",
        "| number | operation | operands | stack effect | what it does |",
        "|---:|---|---|---|---|",
    ]
    for name, number, effect, operands, meaning in rows:
        shown = f"`{effect}`" if effect else "(never compiled)"
        fields_shown = ", ".join(f"`{o}`" for o in operands)
        meaning = meaning.replace("|", "\\|")
        out.append(f"| {number} | `{name}` | {fields_shown} | {shown} | {meaning} |")
    sys.stdout.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
