#!/usr/bin/env python3
"""Writes src/builtins/builtin_tables.cpp, the built-in library's four tables.

Input: the design notes of the built-in library. The section titled
"Built-in library and calling conventions" gives, in table order, the
function names, the statements with their signatures, the result-type hooks,
the system variables and the minimum abbreviations. The family sections that
follow it (up to "Order of building") give each function's argument and
result signatures and handler names, in one of these forms:

    - `name` (alias `other`): "ARGS" -> "RESULT", minimum abbreviation 4. ...
    - `a`, `b` (handler `h`): no arguments -> "RESULT". ...
    - `name`: signature "ARGS", result "RESULT"; ...
    | NAME() (minimum abbreviation 5) | function | `ARGS` | `RESULT` | `handler` |

where "\\|" in a table cell stands for "|". A function no form reads is given
by hand in tools/builtin_rows_by_hand.txt; the script refuses a hand row that
the notes already give, and any function left without a row.

tools/builtin_handlers.txt lists the handlers that exist, by the file that
defines them. A row whose handler is listed is bound to it; every other row
is bound to the handler that raises "Feature is not available." (hooks to
one that does nothing; system variables always, until their handlers exist).

Usage: tools/gen_builtin_tables.py NOTES.md [-o OUT]
"""
import argparse
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
BY_HAND = os.path.join(HERE, "builtin_rows_by_hand.txt")
BUILT = os.path.join(HERE, "builtin_handlers.txt")
OVERRIDES = os.path.join(HERE, "builtin_row_overrides.txt")

FIRST_TITLE = "Built-in library and calling conventions"
END_TITLE = "Order of building"

COUNTS = {"functions": 252, "statements": 71, "hooks": 7, "variables": 85}
SIGNATURE_CHARS = set(".LINYDTCOA?@$*+|")

# Language names of statements that the family tables write as the language
# writes them rather than as the row name.
STATEMENT_WORDS = {
    "?": "echo_linefeed",
    "??": "echo",
    "`\\` and `\\\\` lines": "textmerge",
    "PRIVATE ALL LIKE/EXCEPT": "private",
    "SET TEXTMERGE": "set_textmerge_to",
}
FUNCTION_WORDS = {
    "TEXT ... ENDTEXT body": "stackcall_text",
}

# Result-type hooks by the functions they serve (the hook table of the string
# and conversion families).
# Handler names that are no C++ identifiers, and the functions defined for
# them.
CPP_IDENTIFIERS = {
    "int": "int_",
    "bitwise<TBitAnd>": "bitwise_and",
    "bitwise<TBitOr>": "bitwise_or",
    "bitwise<TBitXOr>": "bitwise_xor",
}

HOOK_HANDLERS = {
    "alltrim": "trim_result_type", "ltrim": "trim_result_type",
    "rtrim": "trim_result_type", "trim": "trim_result_type",
    "left": "left_result_type", "substr": "substr_result_type",
    "bintoc": "bintoc_result_type",
}


def fail(message):
    sys.exit("gen_builtin_tables: " + message)


def sections(lines):
    """The lines of the library section and of each family section."""
    heads = [i for i, l in enumerate(lines) if l.startswith("# ")]
    start = next((i for i in heads if lines[i].rstrip().endswith(FIRST_TITLE)), None)
    if start is None:
        fail("section not found: " + FIRST_TITLE)
    out = []
    for n, i in enumerate(heads):
        if i < start:
            continue
        if lines[i].rstrip().endswith(END_TITLE):
            break
        j = heads[n + 1] if n + 1 < len(heads) else len(lines)
        out.append(lines[i:j])
    return out[0], out[1:]


def ticked(text):
    return re.findall(r"`([^`]+)`", text)


def line_after(lines, prefix):
    for l in lines:
        if l.startswith(prefix):
            return l[len(prefix):]
    fail("line not found: " + prefix)


def read_library(lines):
    functions = ticked(line_after(lines, "Functions (252 rows, in table order): "))
    hooks = ticked(line_after(lines, "Result-type hooks (7 rows): "))
    # The variable list ends where the sentence about their handlers begins.
    variables = ticked(line_after(lines, "System variables (85 rows): ").split(". Their")[0])
    statements = []
    stmt_row = re.compile(r'^- `(\w+)`: (.*); signature "([^"]*)"; ')
    for l in lines:
        m = stmt_row.match(l)
        if m:
            statements.append((m.group(1), m.group(3)))
    minimum = {}
    for l in lines:
        if "The built-in rows with a minimum are: " in l:
            text = l.split("The built-in rows with a minimum are: ")[1].split(" (so")[0]
            for name, n in re.findall(r"`(\w+)` (\d+)", text):
                minimum[name] = int(n)
    serves = {}
    for l in lines:
        for handler, name in re.findall(r"`(\w+)` serves `(\w+)`", l):
            serves[name] = handler
    shared = []
    for l in lines:
        if l.startswith("Several names share one handler: "):
            body = l.split(": ", 1)[1].split("; ")[0]
            shared = re.findall(r"`(\w+)` and `(\w+)`", body)
    return functions, statements, hooks, variables, minimum, serves, shared


BULLET_HEAD = re.compile(r"^- ((?:`[^`]+`(?: \([^)]*\))?(?:, )?)+): (.*)$")
NAME_PART = re.compile(r"`([^`]+)`(?: \(([^)]*)\))?")
BODY_FORMS = [
    re.compile(r'^"([^"]*)" -> "([^"]*)"'),
    re.compile(r'^signature "([^"]*)", result "([^"]*)"'),
    re.compile(r'^no arguments -> "([^"]*)"'),
]


def bullet_rows(line, known):
    """(name, args, result, handler) rows of one bullet entry, or None."""
    m = BULLET_HEAD.match(line)
    if not m:
        return None
    names = []
    for name, note in NAME_PART.findall(m.group(1)):
        if name not in known:
            return None
        note = note or ""
        handler = name
        extra = []
        if note.startswith("handler "):
            handler = ticked(note)[0]
        elif note.startswith("alias "):
            extra = ticked(note)
        elif note.startswith("template "):
            pass
        names.append((name, handler))
        names.extend((alias, handler) for alias in extra)
    templates = []
    for name, note in NAME_PART.findall(m.group(1)):
        if note and note.startswith("template "):
            templates = ticked(note)
    if templates and len(templates) == len(names):
        names = [(n, t) for (n, _), t in zip(names, templates)]
    body = m.group(2)
    for n, form in enumerate(BODY_FORMS):
        b = form.match(body)
        if not b:
            continue
        if n == 2:
            args, result = "", b.group(1)
        else:
            args, result = b.group(1), b.group(2)
        if body[b.end():].startswith(";") and BULLET_HEAD.match("- " + body[b.end() + 2:]):
            return None  # a second entry on the same line: given by hand
        return [(name, args, result, handler) for name, handler in names]
    return None


def cell_signature(cell):
    cell = cell.strip()
    if cell in ("(none)", "-"):
        return ""
    parts = ticked(cell)
    text = parts[0] if parts else cell.split(" ")[0]
    return text.replace("\\|", "|")


def split_row(line):
    # Cells are split at "|" that is not written as "\|".
    cells = re.split(r"(?<!\\)\|", line.strip())
    return [c.strip() for c in cells[1:-1]]


def table_rows(lines, functions, statements):
    """(kind, name, args, result, handler, minimum) rows of the family tables."""
    fn_by_lower = {f.lower(): f for f in functions}
    stmt_names = {s for s, _ in statements}
    rows = []
    columns = None
    for line in lines:
        if not line.startswith("|"):
            columns = None
            continue
        cells = split_row(line)
        if columns is None:
            if "Arguments" in cells and "Result" in cells and "Handler" in cells:
                columns = cells
            continue
        if all(set(c) <= set("-") for c in cells):
            continue
        row = dict(zip(columns, cells))
        language = row.get("Language name", "")
        kind = row.get("Kind", "")
        handlers = ticked(row["Handler"])
        handler = handlers[0] if handlers else row["Handler"]
        args = cell_signature(row["Arguments"])
        result = cell_signature(row["Result"])
        minimum = None
        m = re.search(r"\(minimum abbreviation (\d+)\)", language)
        if m:
            minimum = int(m.group(1))
            language = language[:m.start()].strip()
        row_name = re.search(r"\(row `(\w+)`\)", language)
        if kind == "statement" or (not kind and not language.endswith(")")
                                   and language not in FUNCTION_WORDS):
            if row_name:
                name = row_name.group(1)
            else:
                name = STATEMENT_WORDS.get(language, language.lower().replace(" ", "_"))
            if name not in stmt_names:
                fail("statement row not recognised: " + line.strip())
            rows.append(("statement", name, args, result, handler, None))
            continue
        if language in FUNCTION_WORDS:
            names = [FUNCTION_WORDS[language]]
        else:
            names = []
            for part in language.split(", "):
                if not part.endswith("()"):
                    fail("function row not recognised: " + line.strip())
                key = part[:-2].lower()
                if key not in fn_by_lower:
                    fail("unknown function: " + part)
                names.append(fn_by_lower[key])
        for name in names:
            rows.append(("function", name, args, result, handler, minimum))
    return rows


def read_by_hand():
    rows = {}
    with open(BY_HAND, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            m = re.match(r'^(\S+) "([^"]*)" "([^"]*)" (\S+)$', line)
            if not m:
                fail(f"{BY_HAND}:{number}: unreadable: {line}")
            name, args, result, handler = m.groups()
            if name in rows:
                fail(f"{BY_HAND}:{number}: {name} given twice")
            rows[name] = (args, result, handler)
    return rows


def read_overrides():
    """Signatures that replace a row's: name "argument signature" "result"."""
    rows = {}
    if not os.path.exists(OVERRIDES):
        return rows
    with open(OVERRIDES, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            m = re.match(r'^(\S+) "([^"]*)" "([^"]*)"$', line)
            if not m:
                fail(f"{OVERRIDES}:{number}: unreadable: {line}")
            name, args, result = m.groups()
            if name in rows:
                fail(f"{OVERRIDES}:{number}: {name} given twice")
            rows[name] = (args, result)
    return rows


def read_built():
    built = {}
    with open(BUILT, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            path, _, names = line.partition(":")
            if not os.path.exists(os.path.join(HERE, "..", path.strip())):
                fail(f"{BUILT}:{number}: no such file: {path.strip()}")
            for name in names.split():
                built[name] = path.strip()
    return built


def check_signature(text, where):
    bad = set(text) - SIGNATURE_CHARS
    if bad:
        fail(f"{where}: signature {text!r} holds {''.join(sorted(bad))!r}")


def c_string(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("notes")
    parser.add_argument("-o", "--output",
                        default=os.path.join(HERE, "..", "src", "builtins", "builtin_tables.cpp"))
    options = parser.parse_args()
    with open(options.notes, encoding="utf-8") as f:
        lines = f.read().split("\n")
    library, families = sections(lines)
    functions, statements, hooks, variables, minimum, serves, shared = read_library(library)
    for key, got in (("functions", functions), ("statements", statements),
                     ("hooks", hooks), ("variables", variables)):
        if len(got) != COUNTS[key]:
            fail(f"{len(got)} {key}, {COUNTS[key]} expected")
    if len(set(f.lower() for f in functions)) != len(functions):
        fail("a function name repeats")

    known = set(functions)
    fn_rows = {}
    stmt_handlers = {}
    family_lines = [l for section in families for l in section]
    for line in family_lines:
        rows = bullet_rows(line, known)
        for name, args, result, handler in rows or []:
            if name in fn_rows:
                fail(f"{name} given twice")
            fn_rows[name] = (args, result, handler)
    for kind, name, args, result, handler, mini in table_rows(family_lines, functions, statements):
        if kind == "statement":
            listed = dict(statements)[name]
            if args != listed:
                fail(f"statement {name}: {args!r} in its family, {listed!r} in the list")
            stmt_handlers[name] = handler
            continue
        if name in fn_rows:
            fail(f"{name} given twice")
        if mini is not None and minimum.get(name) != mini:
            fail(f"{name}: minimum abbreviation {mini} disagrees with the list")
        fn_rows[name] = (args, result, handler)
    for line in family_lines:
        m = re.search(r"minimum abbreviation (\d+)", line)
        head = BULLET_HEAD.match(line)
        if m and head:
            first = ticked(head.group(1))[0]
            if minimum.get(first) != int(m.group(1)):
                fail(f"{first}: minimum abbreviation {m.group(1)} disagrees with the list")

    for name, row in read_by_hand().items():
        if name not in known:
            fail(f"hand row for unknown function {name}")
        if name in fn_rows:
            fail(f"hand row for {name}, which the notes give: drop it")
        fn_rows[name] = row
    for name, (args, result) in read_overrides().items():
        if name not in fn_rows:
            fail(f"override for unknown function {name}")
        if fn_rows[name][:2] == (args, result):
            fail(f"override for {name} changes nothing: drop it")
        fn_rows[name] = (args, result, fn_rows[name][2])
    missing = [f for f in functions if f not in fn_rows]
    if missing:
        fail("functions without a row: " + ", ".join(missing))
    for name in minimum:
        if name not in known:
            fail(f"minimum abbreviation for unknown function {name}")

    for name, (args, result, _) in fn_rows.items():
        check_signature(args, name)
        check_signature(result, name + " result")
    for name, sig in statements:
        check_signature(sig, name)

    built = read_built()
    fn_handler = {name: fn_rows[name][2] for name in functions}
    st_handler = {}
    for name, _ in statements:
        st_handler[name] = stmt_handlers.get(name) or serves.get(name) or "void_stackcall_" + name
    for a, b in shared:
        if fn_handler[a] != fn_handler[b]:
            fail(f"{a} and {b} should share a handler")
    for name in hooks:
        if name not in HOOK_HANDLERS:
            fail(f"no hook handler known for {name}")
    var_reader = {"_WINDOWS": "sysv_win", "_MAC": "sysv_mac", "_UNIX": "sysv_unix", "_DOS": "sysv_dos"}

    def bound(handler, fallback):
        return CPP_IDENTIFIERS.get(handler, handler) if handler in built else fallback

    used = set()
    out = []
    w = out.append
    w("// The built-in library's tables: every function, statement, result-type")
    w("// hook and system variable with its signatures and handler. A row whose")
    w("// handler is not built yet is bound to the handler that raises \"Feature is")
    w("// not available.\" (hooks to one that leaves the result type as it is).")
    w("//")
    w("// Generated by tools/gen_builtin_tables.py; do not edit by hand.")
    w('#include "builtins/builtin_tables.h"')
    w("")
    w("namespace tarvokit {")
    w("")
    decl = []
    for name in functions:
        h = bound(fn_handler[name], None)
        if h and h not in used:
            used.add(h)
            decl.append(f"void {h}(VmStack*, uint64_t, Variant*);")
    for name, _ in statements:
        h = bound(st_handler[name], None)
        if h and h not in used:
            used.add(h)
            decl.append(f"void {h}(VmStack*, uint64_t);")
    for name in hooks:
        h = bound(HOOK_HANDLERS[name], None)
        if h and h not in used:
            used.add(h)
            decl.append(f"void {h}(uint64_t, compiler_type_info_st const*, Variant const*,"
                        f" compiler_type_info_st*);")
    for name in variables:
        for h, kind in ((var_reader.get(name, "sysnoimplrd"), "function"),
                        ("sysnoimplwr", "statement")):
            if h in built and h not in used:
                used.add(h)
                decl.append(f"void {h}(VmStack*, uint64_t, Variant*);" if kind == "function"
                            else f"void {h}(VmStack*, uint64_t);")
    if decl:
        w("// Handlers built so far (tools/builtin_handlers.txt).")
        out.extend(decl)
        w("")
    unlisted = set(CPP_IDENTIFIERS.get(b, b) for b in built) - used
    if unlisted:
        fail("listed handlers that no row uses: " + ", ".join(sorted(unlisted)))

    w(f"builtin_function_st const builtin_function_table[{len(functions) + 1}] = {{")
    for name in functions:
        args, result, handler = fn_rows[name]
        w(f"    {{{c_string(name)}, {c_string(args)}, {bound(handler, 'not_available_function')}, "
          f"{c_string(result)}, {minimum.get(name, 0)}}},")
    w("    {nullptr, nullptr, nullptr, nullptr, 0},")
    w("};")
    w("")
    w(f"builtin_command_st const builtin_command_table[{len(statements) + 1}] = {{")
    for name, sig in statements:
        w(f"    {{{c_string(name)}, {c_string(sig)}, {bound(st_handler[name], 'not_available_statement')}}},")
    w("    {nullptr, nullptr, nullptr},")
    w("};")
    w("")
    w(f"result_type_hook_st const result_type_hook_table[{len(hooks) + 1}] = {{")
    for name in hooks:
        w(f"    {{{c_string(name)}, {bound(HOOK_HANDLERS[name], 'result_type_unchanged')}}},")
    w("    {nullptr, nullptr},")
    w("};")
    w("")
    w(f"system_variable_st const system_variable_table[{len(variables) + 1}] = {{")
    for name in variables:
        reader = bound(var_reader.get(name, "sysnoimplrd"), "not_available_function")
        writer = bound("sysnoimplwr", "not_available_statement")
        w(f'    {{{c_string(name)}, "", {reader}, "L", ".", {writer}}},')
    w("    {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},")
    w("};")
    w("")
    w("// The handler each row names, built or not, in table order.")
    w(f"char const* const builtin_function_handler_names[{len(functions)}] = {{")
    for name in functions:
        w(f"    {c_string(fn_handler[name])},")
    w("};")
    w(f"char const* const builtin_command_handler_names[{len(statements)}] = {{")
    for name, _ in statements:
        w(f"    {c_string(st_handler[name])},")
    w("};")
    w(f"char const* const result_type_hook_handler_names[{len(hooks)}] = {{")
    for name in hooks:
        w(f"    {c_string(HOOK_HANDLERS[name])},")
    w("};")
    w("")
    w("}  // namespace tarvokit")
    with open(options.output, "w", encoding="utf-8") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
