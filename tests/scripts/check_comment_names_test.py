#!/usr/bin/env python3
"""scripts/check_comment_names on small trees: each case writes a few files
over a sound tree and states the lines the check must report, none for a
tree it must pass."""
import sys

from tree_check import run_cases, run_on_tree

STACK_H = (
    "// The stack. VmStack::take_try_entry hands out an entry and\n"
    "// give_try_entries takes a list back; frame_slot() reads a slot.\n"
    "struct VmStack {\n"
    "    Entry* take_try_entry();\n"
    "    void give_try_entries(Entry* list) noexcept;\n"
    "    Memvar* frame_slot(int i) const;\n"
    "};\n")
CODECS_H = (
    "// fill_with_space / fill_with_zero, then an empty length.\n"
    "void fill_with_space(Field const&, char* record);\n"
    "void fill_with_zero(Field const&, char* record);\n"
    "void fill_varchar_empty(Field const&, char* record);\n")
INDEX_H = "class Index {\n    void hold_entry();\n};\n"
TAGS_H = ("// What DbfFile::describe_tag fills.\n"
          "struct DbfFile {\n    void describe_tag(Index const*) const;\n};\n")

# A tree that passes: every name its comments give is in its code.
SOUND = {
    "src/vm/vm_stack.h": STACK_H,
    "src/tables/field_codecs.h": CODECS_H,
    "src/tables/index.h": INDEX_H,
    "src/tables/dbf_tags.h": TAGS_H,
}

# (what, files written over SOUND ({path: text}), lines expected)
CASES = [
    ("the sound tree passes", {}, []),
    ("the stale names of two headers: a name of one entry where the code "
     "has the list's, and a function that was never written",
     {"src/vm/vm_stack.h": STACK_H.replace(
         "// give_try_entries takes", "// give_try_entry takes"),
      "src/tables/field_codecs.h": "// set_varlen_field_empty over fill_with_space.\n"
                                   + CODECS_H},
     ["src/vm/vm_stack.h:2: names unknown 'give_try_entry'",
      "src/tables/field_codecs.h:1: names unknown 'set_varlen_field_empty'"]),
    ("a call and a qualified name with no such member or scope",
     {"tests/vm/stack_test.cpp": "// frame_slots() and VmStack::take_entry; Stack::frame_slot\n"
                                 "int x;\n"},
     ["tests/vm/stack_test.cpp:1: names unknown 'frame_slots()'",
      "tests/vm/stack_test.cpp:1: names unknown 'VmStack::take_entry'",
      "tests/vm/stack_test.cpp:1: names unknown 'Stack::frame_slot'"]),
    ("a member that exists, but in another class than the comment's scope",
     {"src/tables/dbf_tags.h": TAGS_H.replace("DbfFile::describe_tag", "Index::describe_tag")},
     ["src/tables/dbf_tags.h:1: names unknown 'Index::describe_tag'"]),
    ("a name found only in other comments is still unknown",
     {"src/a.cpp": "// see load_all_rows\nint a;\n",
      "tools/b.py": "# load_all_rows again\n'''load_all_rows'''\nb = 1\n"},
     ["src/a.cpp:1: names unknown 'load_all_rows'",
      "tools/b.py:1: names unknown 'load_all_rows'",
      "tools/b.py:2: names unknown 'load_all_rows'"]),
    ("names found in string literals, data tables, build lists and file "
     "names; paths, file names and the allow-list's names are skipped",
     {"src/a.cpp": "// row_count_total, SHARED_LIMIT, lock_test and\n"
                   "// std::vector::emplace_back, ucal_open_72(), gone_file.cpp\n"
                   "// (see tables/no_such_dir/x.h)\n"
                   "auto s = \"SELECT row_count_total\";\n",
      "tests/tables/lock_test.cpp": "int y;\n",
      "tools/data/limits.tsv": "shared_limit\t1\n",
      "scripts/comment_names.allow": "# other libraries\nstd::\nucal_open_72  # ICU\n"},
     []),
    ("a Python template is code, its docstring a comment",
     {"tools/gen.py": '"""Writes max_connections and fill_rate."""\n'
                      'SETTINGS = """\nmax_connections = 4\n"""\n'},
     ["tools/gen.py:1: names unknown 'fill_rate'"]),
]


def main():
    script = sys.argv[1]
    return run_cases(CASES, lambda files: run_on_tree(script, {**SOUND, **files}))


if __name__ == "__main__":
    sys.exit(main())
