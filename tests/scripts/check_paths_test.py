#!/usr/bin/env python3
"""scripts/check_paths on small trees: each case writes a few files into a
fresh folder (not a git work tree, so the check walks it) and states the
lines the check must report, none for a tree it must pass."""
import sys

from tree_check import run_cases, run_on_tree

# (what, files {path: text}, the "file:line: ... 'path'" lines expected)
CASES = [
    ("paths that exist pass",
     {"src/vm/a.h": "// see src/vm/b.h, vm/b.h and b/c.h:12\n",
      "src/vm/b.h": "",
      "src/vm/b/c.h": "",
      "include/tarvokit/d.h": "/* tarvokit/d.h (src/vm/) */\n",
      "README.md": "Run `scripts/x` or [docs/e.md](docs/e.md).\n",
      "scripts/x": "#!/bin/sh\n# calls src/vm/a.h\n",
      "tests/t.prg": "? 1\n",
      "docs/e.md": "Back to [the start](../README.md); tests/*.prg, `<table>/x.h`.\n"},
     []),
    ("a moved file named from the top of the repository",
     {"src/vm/a.cpp": "int x;\n// The list (src/codegen/ops.h) says so.\n"},
     ["src/vm/a.cpp:2: names missing path 'src/codegen/ops.h'"]),
    ("a folder-relative path resolved nowhere",
     {"src/tables/a.cpp": "/* one\n * two (codegen/vm_op.h)\n */\n",
      "src/program/vm_op.h": ""},
     ["src/tables/a.cpp:2: names missing path 'codegen/vm_op.h'"]),
    ("string literals are not comments; a comment after one is",
     {"src/a.cpp": 'auto s = "src/none.h // x"; // src/gone.h\n'},
     ["src/a.cpp:1: names missing path 'src/gone.h'"]),
    ("a Python comment and docstring",
     {"tools/g.py": '"""Writes src/out.inc."""\nx = "src/in_code.h"  # reads tools/data.tsv\n'},
     ["tools/g.py:1: names missing path 'src/out.inc'",
      "tools/g.py:2: names missing path 'tools/data.tsv'"]),
    ("a document: a named path, a broken link and a glob that matches nothing",
     {"docs/a.md": "See `src/x.h`,\n[b](b.md) and tests/prg/*.prg.\n"},
     ["docs/a.md:1: names missing path 'src/x.h'",
      "docs/a.md:2: names missing path 'b.md'",
      "docs/a.md:2: names missing path 'tests/prg/*.prg'"]),
    ("a bare file name of the project's form must be some file's name",
     {"src/tables/a.h": "// opening (table_open.cpp); fields (field_list.cpp)\n",
      "src/tables/sub/table_open.cpp": "",
      "docs/a.md": "Like main.prg or parser.cpp, `<name>_actions.h` is an example.\n"},
     ["src/tables/a.h:1: names missing path 'field_list.cpp'"]),
]


def main():
    script = sys.argv[1]
    return run_cases(CASES, lambda files: run_on_tree(script, files))


if __name__ == "__main__":
    sys.exit(main())
