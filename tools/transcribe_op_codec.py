#!/usr/bin/env python3
"""Writes src/codegen/op_codec_table.inc, the rows of the operation stream codec.

Input: the design notes of the codec, whose table "Operand encodings by
operation class" lists, per encoding, the rows as `code:opcode `Class``.
Each encoding names its encoder and decoder templates here; a row becomes
{code, OP_<name>, encoder, decoder}, sorted by code, the opcode named as the
opcode list (src/codegen/vm_opcodes.h) names it. The script refuses a table
that does not give 79 rows with codes 1 to 81 less 46 and 62.

Rows for operations added since come from tools/op_codec_added_rows.txt
("encoding | code:opcode `Class`" a line); their codes must follow 81 one
after another, and no opcode may have two rows.

Usage: tools/transcribe_op_codec.py NOTES.md [-o OUT]
"""
import argparse
import os
import re
import sys

TITLE = "Operand encodings by operation class"

# encoding column (its start) -> (encoder, decoder); {T} is the row's class.
CODERS = [
    ("none", "encode_generic", "decode_generic<{T}>"),
    ("cast", "encode_cast_generic<{T}>", "decode_cast_generic<{T}>"),
    ("argument check", "encode_check_argument", "decode_check_argument"),
    ("jump", "encode_generic_jump<{T}>", "decode_generic_jump<{T}>"),
    ("symbol", "encode_generic_symbol_action<{T}>", "decode_generic_symbol_action<{T}>"),
    ("slot and symbol", "encode_generic_offset_symbol_action<{T}>",
     "decode_generic_offset_symbol_action<{T}>"),
    ("slot", "encode_generic_offset_action<{T}>", "decode_generic_offset_action<{T}>"),
    ("parameter count", "encode_init_lparameters", "decode_init_lparameters"),
    ("date constant", "encode_read_const_generic<{T}>", "decode_read_const_generic<{T}, date_st>"),
    ("datetime constant", "encode_read_const_generic<{T}>",
     "decode_read_const_generic<{T}, datetime_st>"),
    ("numeric constant", "encode_read_const_generic<{T}>",
     "decode_read_const_generic<{T}, numeric_type_st>"),
    ("integer constant", "encode_read_const_generic<{T}>",
     "decode_read_const_generic<{T}, int64_t>"),
    ("money constant", "encode_read_const_generic<{T}>",
     "decode_read_const_generic<{T}, money_type_st>"),
    ("string constant", "encode_read_const_generic<{T}>",
     "decode_read_const_generic<{T}, String>"),
    ("unresolved call", "encode_call_unresolved", "deccode_call_unresolved"),
    ("for step", "encode_for_step", "decode_for_step"),
    ("not carried", "nullptr", "nullptr"),
]

ROW = re.compile(r"(\d+):(\d+) `(\w+)`")
HERE = os.path.dirname(os.path.abspath(__file__))
ADDED = os.path.join(HERE, "op_codec_added_rows.txt")
OPCODES = os.path.join(HERE, "..", "src", "codegen", "vm_opcodes.h")


def opcode_names():
    """Opcode number -> OP_<name>, from the X(name, number) lines of the list."""
    text = open(OPCODES, encoding="utf-8").read()
    names = {int(n): "OP_" + name for name, n in re.findall(r"X\((\w+), (\d+)\)", text)}
    if not names:
        sys.exit("transcribe_op_codec: no opcodes in " + OPCODES)
    return names


def coders_of(encoding):
    # Longest prefix first, so "slot and symbol" wins over "slot".
    for name, enc, dec in sorted(CODERS, key=lambda c: -len(c[0])):
        if encoding.startswith(name):
            return enc, dec
    sys.exit("transcribe_op_codec: unknown encoding: " + encoding)


def read_added_rows():
    rows = []
    for line in open(ADDED, encoding="utf-8").read().splitlines():
        if not line.strip() or line.startswith("#"):
            continue
        encoding, _, cell = line.partition("|")
        found = ROW.findall(cell)
        if len(found) != 1:
            sys.exit("transcribe_op_codec: bad added row: " + line)
        enc, dec = coders_of(encoding.strip())
        code, opcode, cls = found[0]
        rows.append((int(code), int(opcode), enc.format(T=cls), dec.format(T=cls)))
    return rows


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("notes")
    ap.add_argument("-o", "--out", default="src/codegen/op_codec_table.inc")
    args = ap.parse_args()
    lines = open(args.notes, encoding="utf-8").read().splitlines()
    start = next((i for i, l in enumerate(lines) if l.startswith(TITLE)), None)
    if start is None:
        sys.exit("transcribe_op_codec: table not found")
    rows = []
    for line in lines[start + 1:]:
        if not line.startswith("|"):
            if rows:
                break
            continue
        cells = [c.strip() for c in line.strip("|").split("|")]
        if len(cells) < 3 or not ROW.search(cells[1]):
            continue
        enc, dec = coders_of(cells[0])
        for code, opcode, cls in ROW.findall(cells[1]):
            rows.append((int(code), int(opcode), enc.format(T=cls), dec.format(T=cls)))
    rows.sort()
    codes = [r[0] for r in rows]
    if codes != [c for c in range(1, 82) if c not in (46, 62)]:
        sys.exit("transcribe_op_codec: codes are not 1-81 without 46 and 62")
    added = read_added_rows()
    if [r[0] for r in added] != list(range(82, 82 + len(added))):
        sys.exit("transcribe_op_codec: added codes do not follow 81 one after another")
    rows += added
    if len({r[1] for r in rows}) != len(rows):
        sys.exit("transcribe_op_codec: an opcode has two rows")
    names = opcode_names()
    unknown = [r[1] for r in rows if r[1] not in names]
    if unknown:
        sys.exit("transcribe_op_codec: opcodes not in the list: %s" % unknown)
    out = ["// The rows of the operation stream codec: {code, opcode, encoder, decoder},",
           "// by code. Generated by tools/transcribe_op_codec.py; do not edit.", ""]
    for code, opcode, enc, dec in rows:
        out.append("    {%d, %s, %s, %s}," % (code, names[opcode], enc, dec))
    open(args.out, "w").write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
