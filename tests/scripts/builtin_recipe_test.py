#!/usr/bin/env python3
"""tools/README.md's recipe for a new built-in function, followed in a copy
of the tree: the function's one row in builtin_functions.tsv (signature,
handler, reference text and example, marked added), its handler appended to
its family's file and a row test appended to its family's test, and nothing
else written by hand. Then the two generators, the repository's checks of
generated files, a build of the shell and the built-ins' tests in the copy,
the new test case run, and the new function called from a program and from
the regenerated reference's example.

The count in row_counts.tsv keeps guarding the rows transcribed into the
function table: a transcribed row lost, or a new row marked transcribed
without raising the count, stops the generator. A row whose handler is "-"
(not built yet) is bound to the stand-in that raises "Feature is not
available.".

usage: builtin_recipe_test.py REPOSITORY
(JOBS=N limits the copy's build to N compilers, 2 by default.)
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

NAME = "zzstartswith"
# name, arguments, result, handler, minimum, reads_only, origin, family,
# argument names, result text, meaning, errors, notes, example, output
ROW = "\t".join([
    NAME, "C?C?", "L?", NAME, "0", "2", "added", "text", "text, prefix",
    ".T. when the text begins with the prefix; .NULL. when an argument is .NULL..",
    "Compares the bytes of the two texts.", "", "",
    '? ZZSTARTSWITH("tarvokit", "tar"), ZZSTARTSWITH("kit", "tar")', "true false"]) + "\n"
CODE_FILE = "src/builtins/string_functions.cpp"
CODE = f"""
namespace tarvokit {{

// ZZSTARTSWITH(text, prefix): whether the text's bytes begin with the prefix's.
void {NAME}(VmStack* stack, uint64_t argc, Variant* result) {{
    if (answer_null(stack, argc, result)) return;
    String const& text = text_argument(stack, 1);
    String const& prefix = text_argument(stack, 2);
    result->set_bool(prefix.size() <= text.size() &&
                     std::memcmp(text.read(), prefix.read(), prefix.size()) == 0);
}}

}}  // namespace tarvokit
"""
TEST_FILE = "tests/builtins/string_functions_test.cpp"
TEST = f"""
TEST_F(Strings, RecipeStartsWith) {{
    check({{
        {{"{NAME}", {{C("tarvokit"), C("tar")}}, "L:.T."}},
        {{"{NAME}", {{C("kit"), C("tar")}}, "L:.F."}},
        {{"{NAME}", {{C("ta"), C("tar")}}, "L:.F."}},
        {{"{NAME}", {{C("tar"), Null()}}, "X"}},
    }});
}}
"""
PROGRAM = f'? {NAME.upper()}("abc", "ab"), {NAME}("abc", "b")\n'
PROGRAM_OUTPUT = "true false\n"

FUNCTIONS = "tools/data/builtin_functions.tsv"
GENERATED = {"src/builtins/builtin_tables.cpp", "src/builtins/builtin_tables.h",
             "src/tables/cursor/argument_only_functions.inc", "docs/builtins.md"}

failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL:", what)
    return ok


def run(argv, cwd, env=None, **options):
    env = dict(env or os.environ, PYTHONDONTWRITEBYTECODE="1")  # no __pycache__ in tools/
    return subprocess.run(argv, cwd=cwd, env=env, capture_output=True, text=True, **options)


def copy_tree(repo, into):
    """The checkout without its build trees and history."""
    top = lambda folder, names: [n for n in names if folder == repo and
                                 (n.startswith("build") or n == ".git")]
    shutil.copytree(repo, into, ignore=top, symlinks=True)


def read(tree, path):
    with open(os.path.join(tree, path), encoding="utf-8") as f:
        return f.read()


def write(tree, path, text):
    with open(os.path.join(tree, path), "w", encoding="utf-8") as f:
        f.write(text)


def with_row(text, row):
    """The table with ROW among the rows, after the last whose name sorts
    before it."""
    lines = text.splitlines(True)
    header = next(i for i, line in enumerate(lines) if line.startswith("name\t"))
    at = next((i for i in range(header + 1, len(lines)) if lines[i].split("\t")[0] > NAME),
              len(lines))
    return "".join(lines[:at] + [row] + lines[at:])


def without_row(text, name):
    return "".join(line for line in text.splitlines(True) if not line.startswith(name + "\t"))


def generate_aside(tree, table_text):
    """gen_builtin_tables.py run with TABLE_TEXT as the function table, its
    outputs written beside the copy; the table is put back. The run and the
    generated table's text."""
    kept = read(tree, FUNCTIONS)
    write(tree, FUNCTIONS, table_text)
    made = run([sys.executable, "tools/gen_builtin_tables.py", "--root", tree + ".aside"], tree)
    write(tree, FUNCTIONS, kept)
    output = os.path.join(tree + ".aside", "src/builtins/builtin_tables.cpp")
    return made, read(tree + ".aside", "src/builtins/builtin_tables.cpp") if os.path.exists(
        output) and made.returncode == 0 else ""


def generator_refuses(tree, table_text):
    """Whether the generator, given TABLE_TEXT, stops and names row_counts.tsv."""
    made, _ = generate_aside(tree, table_text)
    return made.returncode != 0 and "row_counts.tsv" in made.stderr


def follow_recipe(tree):
    """The three edits a new built-in takes."""
    write(tree, FUNCTIONS, with_row(read(tree, FUNCTIONS), ROW))
    write(tree, CODE_FILE, read(tree, CODE_FILE) + CODE)
    write(tree, TEST_FILE, read(tree, TEST_FILE) + TEST)


def changed_files(repo, tree):
    """The files of the copy that are new or differ from the checkout's."""
    def content(path):
        with open(path, "rb") as f:
            return f.read()
    changed = set()
    for folder, _, names in os.walk(tree):
        for name in names:
            path = os.path.relpath(os.path.join(folder, name), tree)
            original = os.path.join(repo, path)
            if not os.path.exists(original) or content(original) != content(os.path.join(tree, path)):
                changed.add(path)
    return changed


def build_and_run(tree):
    env = dict(os.environ, BUILD_DIR="build", JOBS=os.environ.get("JOBS", "2"))
    built = run(["scripts/build", "--target", "tarsh", "test_builtins"], tree, env=env)
    if not check(built.returncode == 0, "the copy builds the shell and the built-ins' tests"):
        print(built.stdout[-4000:], built.stderr[-4000:])
        return
    test = run(["build/tests/test_builtins", "--gtest_filter=Strings.RecipeStartsWith"], tree)
    check(test.returncode == 0 and "[  PASSED  ] 1 test" in test.stdout,
          "the new row test runs and passes:\n" + test.stdout[-2000:])

    with tempfile.TemporaryDirectory(prefix="builtin-recipe-run-") as folder:
        write(folder, "call.prg", PROGRAM)
        shown = run([os.path.join(tree, "build/src/hosts/shell/tarsh"), "call.prg"], folder,
                    timeout=60)
        check(shown.returncode == 0 and shown.stdout == PROGRAM_OUTPUT,
              f"a program calls the new function: {shown.stdout!r} {shown.stderr!r}")
        # The row's example, as the regenerated reference shows it.
        os.makedirs(os.path.join(folder, "docs"))
        shutil.copy(os.path.join(tree, "docs/builtins.md"), os.path.join(folder, "docs"))
        examples = run([sys.executable, os.path.join(tree, "tests/prg/doc_examples.py"),
                        os.path.join(tree, "build/src/hosts/shell/tarsh"), "--root", folder],
                       folder, timeout=120)
        check(examples.returncode == 0, "the reference's examples, the new one among them, "
              "print what they show:\n" + examples.stdout[-2000:])


def main():
    repo = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory(prefix="builtin-recipe-") as scratch:
        tree = os.path.join(scratch, "tree")
        copy_tree(repo, tree)
        table = read(tree, FUNCTIONS)
        before = int(re.search(r"builtin_function_count = (\d+);",
                               read(tree, "src/builtins/builtin_tables.h")).group(1))

        check(generator_refuses(tree, without_row(table, "proper")),
              "a transcribed row lost stops the generator")
        check(generator_refuses(tree, with_row(table, ROW.replace("\tadded\t", "\ttranscribed\t"))),
              "a new row marked transcribed without raising the count stops the generator")

        _, unbuilt = generate_aside(tree, with_row(table, ROW.replace(f"\t{NAME}\t", "\t-\t")))
        check(f'{{"{NAME}", "C?C?", not_available_function, "L?", 0}},' in unbuilt,
              "a row whose handler is - is bound to the stand-in that raises 1001")

        follow_recipe(tree)
        for tool in ("tools/gen_builtin_tables.py", "tools/gen_builtin_reference.py"):
            made = run([sys.executable, tool], tree)
            check(made.returncode == 0, f"{tool} runs: {made.stderr}")
        for checker in ("scripts/check_generated", "tools/gen_builtin_reference.py --check"):
            checked = run(checker.split(), tree)
            check(checked.returncode == 0, f"{checker} passes: {checked.stdout[-2000:]}")
        changed = changed_files(repo, tree)
        check(changed == {FUNCTIONS, CODE_FILE, TEST_FILE} | GENERATED,
              f"the recipe writes one row, the code and the test, and the generators the "
              f"rest: {sorted(changed)}")
        check(f"builtin_function_count = {before + 1};" in read(tree, "src/builtins/builtin_tables.h"),
              "the generated header counts the new row")
        check(f'{{"{NAME}", "C?C?", {NAME}, "L?", 0}},' in read(tree, "src/builtins/builtin_tables.cpp"),
              "the new row is bound to its handler")
        check(f'{{"{NAME}", 2}},' in read(tree, "src/tables/cursor/argument_only_functions.inc"),
              "the new row's reads_only reaches the table layer's list")
        check(f"### {NAME.upper()}" in read(tree, "docs/builtins.md"),
              "the regenerated reference describes the new function")
        if not failures:
            build_and_run(tree)
    print("%d failure(s)" % len(failures) if failures else "ok")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
