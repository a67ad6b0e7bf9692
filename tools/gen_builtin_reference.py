#!/usr/bin/env python3
"""Writes docs/builtins.md, the reference tables of the built-in library.

The tables are read from the sources the engine is built from, so that the
document cannot drift from them:

- src/builtins/builtin_tables.cpp: every built-in function with its argument
  and result signatures and its minimum abbreviation (rows that share a
  handler are one function under several names), and the system variables;
- src/builtins/builtin_class_table.cpp: the built-in classes and members,
  and tools/data/builtin_class_members.tsv for the members whose read
  raises "Feature is not available.";
- the reference's columns of tools/data/builtin_functions.tsv and
  builtin_class_members.tsv: for every function and class member, its
  family, the names of its arguments, its result, what it does, the errors
  it raises and the notes (the Linux adaptation among them); the document
  is refused when a function or member has no description;
- src/builtins/sys_map.inc and sys.cpp: the numbers SYS() serves, each
  described by the comment above its service;
- src/builtins/settings.cpp: the names SET() reads back;
- src/frontend/token_numbers.h: the keywords that may be shortened.

Usage: tools/gen_builtin_reference.py [-o OUT]   write the document
       tools/gen_builtin_reference.py --check    fail when the committed
                                                 document differs
"""
import argparse
import difflib
import os
import re
import sys

sys.dont_write_bytecode = True  # no __pycache__ in tools/
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import table_data  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUTPUT = os.path.join(ROOT, "docs", "builtins.md")
BUILTIN_TABLES = "src/builtins/builtin_tables.cpp"
CLASS_TABLE = "src/builtins/builtin_class_table.cpp"
SYS_MAP = "src/builtins/sys_map.inc"
SYS_SOURCE = "src/builtins/sys.cpp"
SETTINGS = "src/builtins/settings.cpp"
TOKENS = "src/frontend/token_numbers.h"

TYPE_WORDS = {".": "value", "L": "logical", "I": "integer", "N": "number",
              "Y": "currency", "D": "date", "T": "datetime", "C": "text",
              "O": "object", "A": "array"}

FUNCTION_ROW = re.compile(
    r'^\s*\{"([^"]+)", "([^"]*)", (\w+), "([^"]*)", (\d+)\},$')
VARIABLE_ROW = re.compile(
    r'^\s*\{"([^"]+)", "([^"]*)", (\w+), "([^"]*)", "([^"]*)", (\w+)\},$')
MEMBER_ROW = re.compile(
    r'^\s*\{"([^"]+)", (\d+), (\w+), (\w+), (\w+)\},$')
CLASS_ROW = re.compile(r'^\s*\{"([^"]+)", (\w+), (\w+)\},$')
SYS_ROW = re.compile(r"^\{(\d+), (\w+)\},$")
SET_ROW = re.compile(r"^\s*\{token::KW_(\w+), \w+\},$")
KEYWORD_ROW = re.compile(r'^\s*X\(\w+, "([A-Z_]+)", \d+, (\d+)\)')


def read(relative):
    with open(os.path.join(ROOT, relative), encoding="utf-8") as f:
        return f.read()


def table_lines(text, opening):
    """The lines of the C array that starts with `opening`, up to its end."""
    start = text.index(opening)
    end = text.index("\n};", start)
    return text[start:end].split("\n")[1:]


def parse_signature(signature):
    """([(letter, marks)], index of the first optional, repeats)."""
    params, optional_from, repeats = [], None, False
    for ch in signature:
        if ch in TYPE_WORDS:
            params.append([ch, ""])
        elif ch == "|":
            optional_from = len(params)
        elif ch == "+":
            repeats = True
        else:
            params[-1][1] += ch
    return params, optional_from, repeats


def param_text(letter, marks):
    word = TYPE_WORDS[letter]
    if "@" in marks:
        word = "@" + word
    elif "$" in marks:
        word = "[@]" + word
    if "*" in marks:
        word += "*"
    if "?" in marks:
        word += "?"
    return word


def arguments_text(signature):
    """The argument list as a reader writes it: text? [, integer [, ...]].
    Each optional argument opens a bracket that closes after the last one,
    and every argument but the call's first is preceded by a comma."""
    params, optional_from, repeats = parse_signature(signature)
    if optional_from is None:
        optional_from = len(params)
    words = [param_text(letter, marks) for letter, marks in params]
    if repeats and words:
        words[-1] += ", ..."
    text = ", ".join(words[:optional_from])
    tail = ""
    for index in reversed(range(optional_from, len(words))):
        comma = ", " if index > 0 else ""
        tail = f"[{comma}{words[index]}{' ' + tail if tail else ''}]"
    return (text + (" " if text and tail else "") + tail).strip()


def types_problem(text, signature):
    """What is wrong with TEXT as the types of a call by SIGNATURE, or None.
    Checked on the document itself, so that a fault of arguments_text shows
    here: as many types as arguments, a comma between every two of them,
    one bracket opened at each optional argument (the required ones outside
    all brackets), every bracket closed, and "..." exactly when the last
    argument repeats."""
    params, optional_from, repeats = parse_signature(signature)
    if optional_from is None:
        optional_from = len(params)
    if not params:
        return None if text == "none" else "no arguments, written as none"
    depth, words, comma_before = 0, [], False
    for token in re.findall(r"\[@\][^\[\],\s]+|\[|\]|,|[^\[\],\s]+", text):
        if token == "[":
            depth += 1
        elif token == "]":
            depth -= 1
            if depth < 0:
                return "a bracket closes that was not opened"
        elif token == ",":
            comma_before = True
        elif token == "...":
            if not repeats or len(words) != len(params) or not comma_before:
                return "\"...\" where the last argument does not repeat"
            comma_before = False
        else:
            if words and not comma_before:
                return f"no comma before argument {len(words) + 1}"
            if comma_before and not words:
                return "a comma before the first argument"
            wanted = max(0, len(words) - optional_from + 1)
            if depth != wanted:
                return f"argument {len(words) + 1} inside {depth} brackets, expected {wanted}"
            words.append(token)
            comma_before = False
    if depth != 0:
        return f"{depth} bracket(s) left open"
    if len(words) != len(params):
        return f"{len(words)} types, the signature has {len(params)}"
    if repeats and not text.rstrip("]").endswith("..."):
        return "the last argument repeats and no \"...\" says so"
    return None


def result_text(signature):
    params, _, _ = parse_signature(signature)
    if not params:
        return "nothing"
    return param_text(*params[0])


def display_name(name):
    return name if "." in name else name.upper()


# The families of the reference, in the document's order: key in the family
# column of builtin_functions.tsv and heading.
FAMILIES = [("text", "Text"), ("numbers", "Numbers"), ("dates", "Dates and times"),
            ("arrays", "Arrays"), ("files", "Files and folders"), ("tables", "Tables"),
            ("objects", "Objects and values"), ("sql", "SQL"), ("web", "Web"),
            ("system", "System and program")]
# The family of the names compiled code and the engine's tests use, which
# begin with two underscores: described in their own table, not indexed.
INTERNAL = "internal"
FUNCTIONS = "builtin_functions.tsv"
FUNCTION_COLUMNS = ("name", "arguments", "result", "handler", "minimum", "reads_only", "origin",
                    "family", "argument_names", "returns", "meaning", "errors", "notes",
                    "example", "output")
MEMBERS = "builtin_class_members.tsv"
MEMBER_COLUMNS = ("class", "member", "access", "argument_names", "returns", "meaning", "errors",
                  "notes")


def anchor(heading):
    """The link target a Markdown renderer makes of a heading."""
    return re.sub(r"[^a-z0-9_ -]", "", heading.lower()).replace(" ", "-")


def argument_names(arguments):
    """The names of an arguments cell ("search, within [, occurrence]"),
    without brackets and the "..." of a repeated last argument."""
    return [n for n in (part.strip(" []") for part in arguments.split(",")) if n and n != "..."]


def reference_texts():
    """The reference's text of every function row and class member, by name
    ("Class.Member" for a member), as (name, family, argument names, result,
    meaning, errors, notes, example, output)."""
    texts = {}
    for row in table_data.read_table(FUNCTIONS, FUNCTION_COLUMNS):
        texts[row[0]] = (row[0],) + row[7:]
    for row in table_data.read_table(MEMBERS, MEMBER_COLUMNS):
        texts[f"{row[0]}.{row[1]}"] = (f"{row[0]}.{row[1]}", "") + row[3:] + ("", "")
    return texts


def reference_rows(function_rows, members):
    """The described rows by name, checked against the engine's tables: a
    description (a family, for a function) for every public function (a
    name that shares its handler with another may lean on the other's) and
    every class member, as many argument names as the signature has
    arguments, a known family, and no text on a row without a family."""
    texts = reference_texts()
    families = {key for key, _ in FAMILIES}
    signatures = {name: args for name, args, _, _, _ in function_rows}
    member_names = {f"{cls}.{member}" for cls, member in members}
    by_name, problems = {}, []
    for name, text in texts.items():
        family, arguments = text[1], text[2]
        if name in member_names:
            if text[4]:
                by_name[name] = text
            continue
        if name not in signatures:
            problems.append(f"{name}: no built-in function or class member of that name "
                            f"(run tools/gen_builtin_tables.py)")
            continue
        if not family:
            if any(text[2:]):
                problems.append(f"{name}: a description without a family")
            continue
        by_name[name] = text
        params, _, _ = parse_signature(signatures[name])
        if len(argument_names(arguments)) != len(params):
            problems.append(f"{name}: {len(argument_names(arguments))} argument names, "
                            f"the signature has {len(params)}")
        wanted = {INTERNAL} if name.startswith("__") else families
        if family not in wanted:
            problems.append(f"{name}: family {family!r} is none of {sorted(wanted)}")
    by_handler = {}
    for name, _, handler, _, _ in function_rows:
        by_handler.setdefault(handler, []).append(name)
    for names in by_handler.values():
        if not any(n in by_name for n in names):
            problems.append(f"{names[0]}: no description" + (
                f" (nor for {', '.join(names[1:])})" if len(names) > 1 else ""))
    for name in sorted(member_names - set(by_name)):
        problems.append(f"{name}: no description")
    if problems:
        sys.exit(f"tools/data/{FUNCTIONS}, tools/data/{MEMBERS}:\n  " + "\n  ".join(problems))
    return by_name


def paragraph_lines(row):
    """The text of one row: its result, what it does, its errors and the
    Linux adaptation."""
    _, _, _, result, meaning, errors, notes, _, _ = row
    text = f"Result: {result} {meaning}" if result else meaning
    if errors:
        text += f" Errors: {errors}"
    if notes:
        text += f" On Linux: {notes}"
    return [text]


def functions():
    """Rows of the function table, in table order, and names by handler."""
    text = read(BUILTIN_TABLES)
    rows = []
    for line in table_lines(text, "builtin_function_st const builtin_function_table"):
        match = FUNCTION_ROW.match(line)
        if match:
            name, args, handler, result, shortest = match.groups()
            rows.append((name, args, handler, result, int(shortest)))
    return rows


def example_lines(row):
    """A row's example program and the output it prints, as the blocks the
    documents' example test runs; a "\\n" in a cell ends a line."""
    example, output = row[7], row[8]
    if not example:
        return []
    return (["```prg"] + example.split("\\n") + ["```", "", "```output"] +
            output.split("\\n") + ["```", ""])


def call_text(name, arguments):
    return f"{display_name(name)}({arguments})"


def class_members():
    """(class, member) of every built-in class, in table order."""
    return [row[:2] for row in table_data.read_table(MEMBERS, MEMBER_COLUMNS)]


def family_sections(out, reference):
    """A section per family, a paragraph per function, and the index before
    them: names link to their paragraph, other names of the same function
    to the paragraph of the one that has it."""
    rows = [row for row in functions() if not row[0].startswith("__")]
    by_handler = {}
    for name, _, handler, _, _ in rows:
        by_handler.setdefault(handler, []).append(name)
    described = {}  # name -> the name whose paragraph describes it
    for names in by_handler.values():
        main = next(n for n in names if n in reference)
        for n in names:
            described[n] = n if n in reference else main
    signature = {name: (args, result) for name, args, _, result, _ in rows}
    out.append("## Index")
    out.append("")
    out.append("Functions by family; a name in italics is another name of the function")
    out.append("it links to. The members of the built-in classes are under")
    out.append("[Classes](#classes).")
    out.append("")
    for key, heading in FAMILIES:
        names = sorted((n for n in described if reference[described[n]][1] == key),
                       key=str.lower)
        links = [(f"[{display_name(n)}](#{anchor(display_name(n))})" if described[n] == n
                  else f"*[{display_name(n)}](#{anchor(display_name(described[n]))})*")
                 for n in names]
        out.append(f"- [{heading}](#{anchor(heading)}): " + ", ".join(links))
    out.append("")
    for key, heading in FAMILIES:
        out.append(f"## {heading}")
        out.append("")
        for name in sorted((n for n in reference if n in signature and reference[n][1] == key),
                           key=str.lower):
            args, result = signature[name]
            out.append(f"### {display_name(name)}")
            out.append("")
            others = [display_name(n) for n in by_handler[next(
                h for h, names in by_handler.items() if name in names)] if n != name]
            line = (f"`{call_text(name, reference[name][2])}` → {result_text(result)} "
                    f"(types: `{arguments_text(args) or 'none'}`).")
            if others:
                line += " Same as " + ", ".join(others) + "."
            out.append(line)
            out.append("")
            out.extend(paragraph_lines(reference[name]))
            out.append("")
            out.extend(example_lines(reference[name]))


def function_section(out, reference):
    rows = functions()
    by_handler = {}
    for name, _, handler, _, _ in rows:
        by_handler.setdefault(handler, []).append(name)
    public = [row for row in rows if not row[0].startswith("__")]
    internal = [row for row in rows if row[0].startswith("__")]
    out.append("## Functions")
    out.append("")
    out.append(f"{len(rows)} names. A name written in capitals is found in any letter case;")
    out.append("a name with a dot (`http.parsequery`) is one name, called as written in")
    out.append("any letter case. \"Shortest\" is the shortest prefix accepted for the name")
    out.append("(every prefix from there on is accepted too); \"Same as\" names the other")
    out.append("names of the same function. A name links to its paragraph.")
    out.append("")
    out.append("| Function | Result | Shortest | Same as |")
    out.append("|---|---|---|---|")
    for name, args, handler, result, shortest in sorted(public, key=lambda r: r[0].lower()):
        others = [display_name(n) for n in by_handler[handler] if n != name]
        short = display_name(name)[:shortest] if shortest else ""
        described = next(n for n in [name] + by_handler[handler] if n in reference)
        out.append(f"| [`{display_name(name)}({arguments_text(args)})`]"
                   f"(#{anchor(display_name(described))}) | {result_text(result)} "
                   f"| {short} | {', '.join(others)} |")
    out.append("")
    out.append("### Names used by compiled code and by the engine's tests")
    out.append("")
    out.append("A program has no need of these; they are listed so that no name is missing.")
    out.append("")
    out.append("| Function | Result | What it does |")
    out.append("|---|---|---|")
    for name, args, _, result, _ in internal:
        text = " ".join(paragraph_lines(reference[name]))
        out.append(f"| `{call_text(name, reference[name][2])}` (types: "
                   f"`{arguments_text(args) or 'none'}`) | {result_text(result)} | {text} |")
    out.append("")


def variable_section(out):
    text = read(BUILTIN_TABLES)
    readable, unreadable = [], []
    for line in table_lines(text, "system_variable_st const system_variable_table"):
        match = VARIABLE_ROW.match(line)
        if not match:
            continue
        name, _, getter, result, _, setter = match.groups()
        if getter == "sysnoimplrd":
            unreadable.append(name)
        else:
            readable.append((name, result_text(result), setter != "sysnoimplwr"))
    out.append("## System variables")
    out.append("")
    out.append("These can be read (none can be assigned):")
    out.append("")
    for name, result, _ in readable:
        out.append(f"- `{name}`: {result}")
    out.append("")
    out.append("These names are known, and reading or assigning one raises error 1001")
    out.append("(\"Feature is not available.\"): " + ", ".join(f"`{n}`" for n in unreadable) + ".")
    out.append("")


def unavailable_members():
    """(class, member) pairs whose read raises "Feature is not available."."""
    rows = table_data.read_table(MEMBERS, MEMBER_COLUMNS)
    return {(cls, member) for cls, member, access, *_ in rows if "unavailable" in access.split(",")}


def class_section(out, reference):
    text = read(CLASS_TABLE)
    unavailable = unavailable_members()
    members = {}
    current = None
    for line in text.split("\n"):
        opening = re.match(r"^builtin_member_st const (\w+)\[\] = \{$", line)
        if opening:
            current = members.setdefault(opening.group(1), [])
            continue
        match = MEMBER_ROW.match(line)
        if match and current is not None:
            current.append(match.groups())
        if line == "};":
            current = None
    out.append("## Classes")
    out.append("")
    out.append("CREATEOBJECT(\"name\") makes an object of each class below that has a maker.")
    out.append("Assigning a member marked \"read-only\" raises error 1734.")
    out.append("")
    for line in table_lines(text, "builtin_class_st const builtin_class_table"):
        match = CLASS_ROW.match(line)
        if not match:
            continue
        name, factory, member_table = match.groups()
        out.append(f"### {name}")
        out.append("")
        rows = members.get(member_table, [])
        if not rows and factory == "nullptr":
            out.append("CREATEOBJECT() of it raises error 9005 (the class is abstract).")
            out.append("")
            continue
        if not rows:
            out.append("No members of its own: properties are added with ADDPROPERTY().")
            out.append("")
            continue
        for member, _, access, assign, call in rows:
            if call != "nullptr":
                kind = "method"
            elif assign != "nullptr":
                kind = "property"
            else:
                kind = "property, read-only"
            if (name, member) in unavailable:
                kind += "; reading it raises error 1001 (\"Feature is not available.\")"
            row = reference[f"{name}.{member}"]
            if member == "[]":
                shown = "`object[key]` (index)"
            elif kind == "method":
                shown = f"`{member}({row[2]})`"
            else:
                shown = f"`{member}`"
            out.append(f"- {shown}: {kind}. " + " ".join(paragraph_lines(row)))
        out.append("")


def sys_descriptions():
    """Number -> the comment of src/builtins/sys.cpp that begins "SYS(n"."""
    described = {}
    block = []
    for line in read(SYS_SOURCE).split("\n") + [""]:
        if line.startswith("// "):
            block.append(line[3:].strip())
            continue
        text = " ".join(block)
        match = re.match(r"^SYS\((\d+)", text)
        if match:
            described[match.group(1)] = text
        block = []
    return described


def sys_section(out):
    described = sys_descriptions()
    out.append("## SYS() numbers")
    out.append("")
    out.append("SYS(n [, ...]) serves these numbers; the other numbers it knows raise")
    out.append("error 1001 (\"Feature is not available.\"), and a number it does not know")
    out.append("answers the empty string.")
    out.append("")
    for line in read(SYS_MAP).split("\n"):
        match = SYS_ROW.match(line)
        if match and match.group(2) != "sys_not_available":
            number = match.group(1)
            text = described.get(number, f"SYS({number}): " +
                                 match.group(2)[len("sys_"):].replace("_", " ") + ".")
            out.append(f"- {text}")
    out.append("")


def set_section(out):
    text = read(SETTINGS)
    names = [m.group(1) for m in (SET_ROW.match(line) for line in
             table_lines(text, "constexpr reader_row_st reader_rows[]")) if m]
    out.append("## SET() names")
    out.append("")
    out.append("SET(name) reads back the setting a keyword names (abbreviations of the")
    out.append("keyword are accepted as in statements); another name raises error 11: ")
    out.append(", ".join(f"`{n}`" for n in names) + ".")
    out.append("")


def keyword_section(out):
    shortened = []
    for line in read(TOKENS).split("\n"):
        match = KEYWORD_ROW.match(line)
        if match and int(match.group(2)) > 0:
            word, shortest = match.group(1), int(match.group(2))
            shortened.append(f"{word} ({word[:shortest]})")
    out.append("## Keywords that may be shortened")
    out.append("")
    out.append("In statements these keywords are accepted from the prefix in parentheses")
    out.append("on; every other keyword is written in full.")
    out.append("")
    out.append(", ".join(shortened) + ".")
    out.append("")


def document():
    out = [
        "# Built-in reference",
        "",
        "<!-- Generated by tools/gen_builtin_reference.py from the built-in tables;",
        "     do not edit. scripts/test checks that it matches them. -->",
        "",
        "The built-in functions, system variables and classes, the numbers of SYS(),",
        "the names SET() reads and the keywords that may be shortened, as the engine",
        "registers them: an index of the functions by family, a paragraph for each",
        "(its arguments, result, errors and the Linux adaptation where one was",
        "made), the table of every name, and the classes with their members.",
        "[language.md](language.md) describes the statements.",
        "",
        "A paragraph starts with the call, its arguments named, and its result's",
        "type, then the types of the arguments. Types are written `text`, `number`,",
        "`integer`, `logical`,",
        "`date`, `datetime`, `currency`, `object`, `array`, or `value` for any type.",
        "A `?` after the type accepts .NULL. (a result with `?` may be .NULL.).",
        "`@` before it takes a variable, by reference, whether or not the call",
        "writes `@name`; the variable must exist unless `*` follows, in which case",
        "it is created. `[@]` takes a variable by reference and any other",
        "expression by value. `*` after a type without `@` lets a variable not yet",
        "defined read as .F.. `...` repeats the last argument; arguments in `[ ]`",
        "may be left out. A call with a wrong type or count raises error 11 (when",
        "the types are known while compiling, the program does not compile); a",
        "paragraph's errors are those it raises beyond that.",
        "",
    ]
    reference = reference_rows(functions(), class_members())
    family_sections(out, reference)
    function_section(out, reference)
    variable_section(out)
    class_section(out, reference)
    sys_section(out)
    set_section(out)
    keyword_section(out)
    return "\n".join(out).rstrip("\n") + "\n"


# Where the document writes a call's types: a paragraph's "(types: `...`)"
# after the call, the call in the table of every name, and a row of the
# table of internal names.
PARAGRAPH_TYPES = re.compile(r"^`([^`(]+)\(.*\)` (?:→ .*)?\(types: `([^`]*)`\)")
TABLE_TYPES = re.compile(r"^\| \[`([^`(]+)\((.*)\)`\]")
INTERNAL_TYPES = re.compile(r"^\| `([^`(]+)\(.*\)` \(types: `([^`]*)`\)")


def types_problems(text):
    """The types columns of a document that do not fit their signatures."""
    signatures = {display_name(name): args for name, args, _, _, _ in functions()}
    problems = []
    for number, line in enumerate(text.split("\n"), 1):
        match = (PARAGRAPH_TYPES.match(line) or TABLE_TYPES.match(line) or
                 INTERNAL_TYPES.match(line))
        if not match or match.group(1) not in signatures:
            continue
        name, types = match.groups()
        wrong = types_problem(types or "none", signatures[name])
        if wrong:
            problems.append(f"line {number}: {name}: types `{types}`: {wrong}")
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n", 1)[0])
    parser.add_argument("-o", "--output", default=OUTPUT)
    parser.add_argument("--check", action="store_true",
                        help="compare with the committed document instead of writing it")
    options = parser.parse_args()
    text = document()
    malformed = types_problems(text)
    if malformed:
        sys.exit("gen_builtin_reference: the types it would write are malformed:\n  " +
                 "\n  ".join(malformed))
    if options.check:
        try:
            with open(options.output, encoding="utf-8") as f:
                committed = f.read()
        except FileNotFoundError:
            committed = ""
        malformed = types_problems(committed)
        if malformed:
            print(f"{os.path.relpath(options.output, ROOT)}: malformed types:\n  " +
                  "\n  ".join(malformed), file=sys.stderr)
        if committed != text or malformed:
            sys.stdout.writelines(difflib.unified_diff(
                committed.splitlines(True), text.splitlines(True),
                os.path.relpath(options.output, ROOT), "generated"))
            print("gen_builtin_reference: docs/builtins.md differs from the tables; "
                  "run tools/gen_builtin_reference.py", file=sys.stderr)
            return 1
        return 0
    with open(options.output, "w", encoding="utf-8") as f:
        f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
