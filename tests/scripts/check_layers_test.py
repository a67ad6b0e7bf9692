#!/usr/bin/env python3
"""scripts/check_layers on small trees: each case writes a few files over a
sound two-layer tree (base, and text above it) and states the lines the
check must report, none for a tree it must pass."""
import sys

from tree_check import run_cases, run_on_tree

BASE_LIST = "tarvokit_layer(base\n  SOURCES\n    a.cpp)\n"
TEXT_LIST = "tarvokit_layer(text\n  USES base\n  SOURCES\n    b.cpp\n    sub/c.cpp)\n"

# A tree that passes: every .cpp listed once, USES what the files include.
SOUND = {
    "src/base/CMakeLists.txt": BASE_LIST,
    "src/base/a.cpp": '#include "base/a.h"\n',
    "src/base/a.h": "#include <string>\n",
    "src/text/CMakeLists.txt": TEXT_LIST,
    "src/text/b.cpp": '#include "text/b.h"\n#include <base/a.h>\n',
    "src/text/b.h": "",
    "src/text/sub/c.cpp": '#include "b.h"\n',
}

# (what, files written over SOUND ({path: text}, None removes), lines expected)
CASES = [
    ("the sound tree passes", {}, []),
    ("comments and source properties list nothing; add_executable does",
     {"src/text/CMakeLists.txt": TEXT_LIST + "# gone.cpp was here\n"
                                 "set_source_files_properties(b.cpp PROPERTIES X 1)\n",
      "src/text/tool/CMakeLists.txt": "add_executable(tool main.cpp)\n",
      "src/text/tool/main.cpp": ""},
     []),
    ("a new .cpp listed nowhere",
     {"src/text/new.cpp": ""},
     ["src/text/new.cpp: listed by no CMakeLists.txt"]),
    ("a .cpp listed by two CMakeLists.txt",
     {"src/base/CMakeLists.txt": "tarvokit_layer(base\n  SOURCES\n    a.cpp\n"
                                 "    ../text/b.cpp)\n"},
     ["src/text/b.cpp: listed by src/base/CMakeLists.txt, src/text/CMakeLists.txt"]),
    ("a listed .cpp that is gone",
     {"src/text/sub/c.cpp": None},
     ["src/text/CMakeLists.txt: lists c.cpp, which does not exist"]),
    ("a layer folder without its list",
     {"src/text/CMakeLists.txt": None},
     ["src/text: no CMakeLists.txt listing the layer's sources",
      "src/text/b.cpp: listed by no CMakeLists.txt",
      "src/text/sub/c.cpp: listed by no CMakeLists.txt"]),
    ("a list that makes another layer",
     {"src/text/CMakeLists.txt": TEXT_LIST.replace("(text", "(values")},
     ["src/text/CMakeLists.txt: no tarvokit_text made by tarvokit_layer(text ...)"]),
    ("USES leaves out an included layer",
     {"src/text/CMakeLists.txt": TEXT_LIST.replace("  USES base\n", "")},
     ["src/text/CMakeLists.txt: USES leaves out base "
      "(src/text/b.cpp:2 includes base/a.h)"]),
    ("USES names a layer no file includes, or one above",
     {"src/base/CMakeLists.txt": BASE_LIST.replace("(base\n", "(base\n  USES platform text\n"),
      "src/platform/CMakeLists.txt": "tarvokit_layer(platform\n  SOURCES\n    p.cpp)\n",
      "src/platform/p.cpp": ""},
     ["src/base/CMakeLists.txt: USES platform, but no file of base includes it",
      "src/base/CMakeLists.txt: USES text, which is not a layer below base"]),
    ("an upward include, quoted or angled, and a climbing one",
     {"src/base/a.cpp": '#include "base/a.h"\n#include <text/b.h>\n#include "../text/b.h"\n'},
     ["src/base/a.cpp:2: base includes text/b.h (text)",
      "src/base/a.cpp:3: base includes ../text/b.h (climbing)",
      "folders include each other: src/base, src/text",
      "  src/base/a.cpp:2 includes text/b.h",
      "  src/text/b.cpp:2 includes base/a.h"]),
]


def main():
    script = sys.argv[1]

    def run_case(changes):
        status, lines = run_on_tree(script, {**SOUND, **changes})
        return status, [line for line in lines if not line.startswith("check_layers:")]

    return run_cases(CASES, run_case)


if __name__ == "__main__":
    sys.exit(main())
