#!/usr/bin/env python3
"""tools/README.md's recipe for a new built-in function, followed step by
step in a copy of the tree: a three-argument function's row in
builtin_functions.tsv, its count raised in row_counts.tsv, its handler in a
new file listed in builtin_handlers.txt, its description in
builtin_reference.tsv, then the two generators. The
generated tables and the handler's file must compile, the new row must be
bound to its handler, counted in the generated header, marked as reading
only its arguments, and described in the regenerated reference. A row added
without raising the count must stop the generator.

usage: builtin_recipe_test.py REPOSITORY CXX
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

NAME = "zzrecipe"
ROW = f"{NAME}\tCI|N\tC\t{NAME}\t0\t3\n"
HANDLER_FILE = "src/builtins/recipe_example.cpp"
HANDLER = f"""// The recipe's example: ZZRECIPE(text, count [, unused]) repeats text.
#include "tarvokit/concat.h"
#include "tarvokit/value_interface.h"
#include "tarvokit/variant.h"

namespace tarvokit {{

void {NAME}(VmStack* stack, uint64_t argc, Variant* result) {{
    (void)argc;
    Concat joined;
    for (int64_t i = 0; i < VarGetInt64(Param(stack, 2)); ++i)
        joined.append(VarGetString(Param(stack, 1)));
    result->set_string(joined.to_string(false));
}}

}}  // namespace tarvokit
"""

failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL:", what)


def run(argv, cwd):
    return subprocess.run(argv, cwd=cwd, capture_output=True, text=True)


def copy_tree(repo, into):
    for part in ("src", "tools", "include", "docs"):
        shutil.copytree(os.path.join(repo, part), os.path.join(into, part))


def edit(path, change):
    with open(path, encoding="utf-8") as f:
        text = f.read()
    with open(path, "w", encoding="utf-8") as f:
        f.write(change(text))


def add_row(tree):
    """The row goes in name order, after the last row whose name sorts
    before it."""
    path = os.path.join(tree, "tools/data/builtin_functions.tsv")
    with open(path, encoding="utf-8") as f:
        lines = f.readlines()
    header = next(i for i, line in enumerate(lines) if line.startswith("name\t"))
    at = len(lines)
    for i in range(header + 1, len(lines)):
        if lines[i].split("\t")[0] > NAME:
            at = i
            break
    lines.insert(at, ROW)
    with open(path, "w", encoding="utf-8") as f:
        f.writelines(lines)


def raise_count(tree, table="builtin_functions.tsv"):
    edit(os.path.join(tree, "tools/data/row_counts.tsv"),
         lambda t: re.sub(rf"^{re.escape(table)}\t(\d+)$",
                          lambda m: f"{table}\t{int(m.group(1)) + 1}", t, flags=re.M))


def add_handler(tree):
    with open(os.path.join(tree, HANDLER_FILE), "w", encoding="utf-8") as f:
        f.write(HANDLER)
    edit(os.path.join(tree, "tools/builtin_handlers.txt"),
         lambda t: t + f"{HANDLER_FILE}: {NAME}\n")


def describe(tree):
    edit(os.path.join(tree, "tools/data/builtin_reference.tsv"),
         lambda t: t + f"{NAME}\ttext\ttext, count [, unused]\tthe text repeated.\t"
                       "Repeats the text count times.\t\t\t\t\n")
    raise_count(tree, "builtin_reference.tsv")


def compiles(cxx, tree, source):
    result = run([cxx, "-std=c++20", "-fsyntax-only", "-I", os.path.join(tree, "src"),
                  "-I", os.path.join(tree, "include"), os.path.join(tree, source)], tree)
    if result.returncode != 0:
        print(result.stderr[-3000:])
    return result.returncode == 0


def read(tree, path):
    with open(os.path.join(tree, path), encoding="utf-8") as f:
        return f.read()


def main():
    repo, cxx = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory(prefix="builtin-recipe-") as tree:
        copy_tree(repo, tree)
        before = int(re.search(r"builtin_function_count = (\d+);",
                               read(tree, "src/builtins/builtin_tables.h")).group(1))

        add_row(tree)
        refused = run([sys.executable, "tools/gen_builtin_tables.py"], tree)
        check(refused.returncode != 0 and "row_counts.tsv" in refused.stderr,
              "a row added without raising its count stops the generator")

        raise_count(tree)
        add_handler(tree)
        describe(tree)
        made = run([sys.executable, "tools/gen_builtin_tables.py"], tree)
        check(made.returncode == 0, "gen_builtin_tables.py runs: " + made.stderr)
        check(f"builtin_function_count = {before + 1};" in read(tree, "src/builtins/builtin_tables.h"),
              "the generated header counts the new row")
        check(f'{{"{NAME}", "CI|N", {NAME}, "C", 0}},' in read(tree, "src/builtins/builtin_tables.cpp"),
              "the new row is bound to its handler")
        check(f'{{"{NAME}", 3}},' in read(tree, "src/tables/cursor/argument_only_functions.inc"),
              "the new row's reads_only reaches the table layer's list")
        check(compiles(cxx, tree, "src/builtins/builtin_tables.cpp"),
              "the generated tables compile")
        check(compiles(cxx, tree, HANDLER_FILE), "the handler's file compiles")

        reference = run([sys.executable, "tools/gen_builtin_reference.py", "-o", "docs/builtins.md"],
                        tree)
        check(reference.returncode == 0, "gen_builtin_reference.py runs: " + reference.stderr)
        check(NAME.upper() in read(tree, "docs/builtins.md").upper(),
              "the regenerated reference lists the new function")
    print("%d failure(s)" % len(failures) if failures else "ok")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
