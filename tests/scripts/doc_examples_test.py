#!/usr/bin/env python3
"""tests/prg/doc_examples.py on small trees of documents: each case writes a
README.md and docs/ and states the FILE:LINE reports the check must give,
none for a tree whose examples all run as shown.

usage: doc_examples_test.py DOC_EXAMPLES TARSH"""
import re
import sys

from tree_check import run_cases, run_on_tree

F = "```"

CASES = [
    ("pairs in the README and in a list item run; other blocks are not run",
     {"README.md": f"Text.\n\n{F}prg\n? 1 + 1\n{F}\n\n\n{F}output\n2\n{F}\n"
                   f"\n{F}\nthis is no program\n{F}\n\n{F}sh\nexit 1\n{F}\n",
      "docs/a.md": f"- item\n\n  {F}prg\n  ?? \"a\"\n  ? \"b\"\n  {F}\n  {F}output\n  ab\n  {F}\n"},
     []),
    ("the environment and the arguments of the info string reach the program",
     {"docs/a.md": f"{F}prg LANG=C.UTF-8\n? CPCURRENT()\n{F}\n{F}output\n65001\n{F}\n"
                   f"{F}prg\n? CPCURRENT()\n{F}\n{F}output\n1252\n{F}\n"
                   f"{F}prg -- one two\nPARAMETERS argc, argv\n? argc, argv[1], argv[3]\n{F}\n"
                   f"{F}output\n3 example.prg two\n{F}\n"},
     []),
    ("each example runs in a folder of its own",
     {"docs/a.md": f"{F}prg\n? FILE(\"x.txt\")\n= STRTOFILE(\"x\", \"x.txt\")\n{F}\n"
                   f"{F}output\nfalse\n{F}\n"
                   f"{F}prg\n? FILE(\"x.txt\")\n{F}\n{F}output\nfalse\n{F}\n"},
     []),
    ("an output that differs, a missing last line",
     {"docs/a.md": f"{F}prg\n? 1 + 1\n{F}\n{F}output\n3\n{F}\n"
                   f"{F}prg\n? 1\n? 2\n{F}\n{F}output\n1\n{F}\n"},
     ["docs/a.md:1: the example does not run as shown",
      "docs/a.md:7: the example does not run as shown"]),
    ("an error report on standard error fails even when the output matches",
     {"docs/a.md": f"{F}prg\n? 1\n? nosuchvariable\n{F}\n{F}output\n1\n{F}\n"},
     ["docs/a.md:1: the example does not run as shown"]),
    ("unpaired blocks: no output, text between, an output alone, a word that is no setting",
     {"docs/a.md": f"{F}prg\n? 1\n{F}\n\n"
                   f"{F}prg\n? 2\n{F}\nprints:\n{F}output\n2\n{F}\n"
                   f"{F}prg quiet\n? 4\n{F}\n{F}output\n4\n{F}\n"},
     ["docs/a.md:1: a prg block with no output block right after it",
      "docs/a.md:5: a prg block with no output block right after it",
      "docs/a.md:9: an output block with no prg block before it",
      "docs/a.md:12: an info string word that is no NAME=VALUE: quiet"]),
]

REPORT = re.compile(r"^\S+:\d+: ")


def main():
    script, tarsh = sys.argv[1], sys.argv[2]

    def run_case(files):
        status, lines = run_on_tree(script, files, [tarsh])
        return status, [line for line in lines if REPORT.match(line)]
    return run_cases(CASES, run_case)


if __name__ == "__main__":
    sys.exit(main())
