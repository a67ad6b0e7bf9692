#!/usr/bin/env python3
"""tools/gen_builtin_reference.py --check on a copy of the repository's
tables and generator: the committed document passes, and the check fails,
naming the row, when a function or member loses its description, when a
description has no family, when a row of builtin_functions.tsv is missing
from the generated tables, when a paragraph gives another
number of arguments than the signature or a family the document lacks, and
when the committed document writes a call's types in a shape its signature
does not have (a comma or a bracket missing, a required type bracketed, a
type too few).

Usage: builtin_reference_test.py REPOSITORY"""
import os
import shutil
import subprocess
import sys
import tempfile

# What the generator reads, relative to the repository.
COPIED = ["tools", "docs/builtins.md", "src/builtins/builtin_tables.cpp",
          "src/builtins/builtin_class_table.cpp", "src/builtins/sys_map.inc",
          "src/builtins/sys.cpp", "src/builtins/settings.cpp",
          "src/frontend/token_numbers.h"]
FUNCTIONS = "tools/data/builtin_functions.tsv"
MEMBERS = "tools/data/builtin_class_members.tsv"
# Where the reference's columns begin: family, argument names, ... in the
# function table; argument names, result, meaning, ... in the member table.
FUNCTION_TEXT, MEMBER_TEXT = 7, 3


def copy_tree(repository, root):
    for path in COPIED:
        source, target = os.path.join(repository, path), os.path.join(root, path)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        if os.path.isdir(source):
            shutil.copytree(source, target, ignore=shutil.ignore_patterns("__pycache__"))
        else:
            shutil.copy(source, target)


def lines_of(root, path):
    with open(os.path.join(root, path), encoding="utf-8") as f:
        return f.read().split("\n")


def write_lines(root, path, lines):
    with open(os.path.join(root, path), "w", encoding="utf-8") as f:
        f.write("\n".join(lines))


def edit_document(root, old, new):
    """Writes a committed document in which OLD, which must occur, reads NEW."""
    path = os.path.join(root, "docs/builtins.md")
    with open(path, encoding="utf-8") as f:
        text = f.read()
    assert old in text, old
    with open(path, "w", encoding="utf-8") as f:
        f.write(text.replace(old, new))


def row_index(lines, name):
    return next(i for i, line in enumerate(lines) if line.startswith(name + "\t"))


def table_of(name):
    return (MEMBERS, MEMBER_TEXT) if "." in name else (FUNCTIONS, FUNCTION_TEXT)


def edit_cells(root, name, column, texts):
    """Writes TEXTS into the row NAME ("Class.Member" for a member) from
    the reference's column COLUMN on; None empties every column from there."""
    table, first = table_of(name)
    key = name.replace(".", "\t", 1) + "\t"
    lines = lines_of(root, table)
    i = next(i for i, line in enumerate(lines) if line.startswith(key))
    cells = lines[i].split("\t")
    if texts is None:
        texts = [""] * (len(cells) - first - column)
    cells[first + column:first + column + len(texts)] = texts
    lines[i] = "\t".join(cells)
    write_lines(root, table, lines)


def edit_cell(root, name, column, text):
    edit_cells(root, name, column, [text])


def drop_description(root, name):
    edit_cells(root, name, 0, None)


def add_function_row(root, cells):
    """A row added to the function table and not yet to the generated
    tables."""
    lines = lines_of(root, FUNCTIONS)
    lines.insert(len(lines) - 1, "\t".join(cells))
    write_lines(root, FUNCTIONS, lines)


# (what, change of the copied tree, text the failure must show; None: passes)
CASES = [
    ("the committed document and tables pass", lambda root: None, None),
    ("a function without a paragraph", lambda root: drop_description(root, "strtran"),
     "strtran: no description"),
    ("a function known by two names loses its one paragraph",
     lambda root: drop_description(root, "at"), "at: no description (nor for at_c)"),
    ("a paragraph without a family", lambda root: edit_cell(root, "strtran", 0, ""),
     "strtran: a description without a family"),
    ("a row the generated tables lack",
     lambda root: add_function_row(root, ["strtran2", "C", "C", "strtran2", "0", "-", "added",
                                          "text", "a", "", "x", "", "", "", ""]),
     "strtran2: no built-in function or class member of that name"),
    ("argument names that do not match the signature",
     lambda root: edit_cell(root, "strtran", 1, "text, search, replacement, start"),
     "strtran: 4 argument names, the signature has 3"),
    ("a family the document does not have",
     lambda root: edit_cell(root, "strtran", 0, "strings"), "strtran: family 'strings'"),
    ("a name of compiled code without its description",
     lambda root: drop_description(root, "__get_key"), "__get_key: no description"),
    ("a class member without a paragraph", lambda root: drop_description(root, "Collection.Add"),
     "Collection.Add: no description"),
    # The types columns are checked against the signatures in the committed
    # document itself: the first case is what an earlier generator wrote.
    ("optional types without the comma before the third",
     lambda root: edit_document(root, "(types: `[integer? [, integer? [, integer?]]]`)",
                                "(types: `[integer? [, integer? [integer?]]]`)"),
     "DATE: types `[integer? [, integer? [integer?]]]`: no comma before argument 3"),
    ("a bracket left open in the table of names",
     lambda root: edit_document(root, "[`ISRLOCKED([integer [, text?]])`]",
                                "[`ISRLOCKED([integer [, text?])`]"),
     "ISRLOCKED: types `[integer [, text?]`: 1 bracket(s) left open"),
    ("a required type inside brackets",
     lambda root: edit_document(root, "(types: `text?, integer? [, integer?]`). Same as SUBSTRC.",
                                "(types: `text?, [integer? [, integer?]]`). Same as SUBSTRC."),
     "SUBSTR: types `text?, [integer? [, integer?]]`: argument 2 inside 1 brackets, expected 0"),
    ("a type too few", lambda root: edit_document(root, "`STRTRAN(text, search [, replacement])` → text? "
                                                  "(types: `text?, text? [, text?]`)",
                                                  "`STRTRAN(text, search [, replacement])` → text? "
                                                  "(types: `text?, text?`)"),
     "STRTRAN: types `text?, text?`: 2 types, the signature has 3"),
]


def main():
    repository = sys.argv[1]
    failures = 0
    for what, change, expected in CASES:
        with tempfile.TemporaryDirectory() as root:
            copy_tree(repository, root)
            change(root)
            done = subprocess.run(
                [sys.executable, os.path.join(root, "tools/gen_builtin_reference.py"), "--check"],
                capture_output=True, text=True, timeout=60)
            output = done.stdout + done.stderr
            ok = done.returncode == 0 if expected is None else (
                done.returncode != 0 and expected in output)
            if not ok:
                failures += 1
                print(f"FAIL {what}: status {done.returncode}\n{output}")
    print(f"{len(CASES) - failures} of {len(CASES)} cases passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
