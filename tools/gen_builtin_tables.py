#!/usr/bin/env python3
"""Writes the built-in library's four tables and every figure derived from them:
  src/builtins/builtin_tables.cpp   the rows, and their names sorted for a
                                    binary search (no map is built at
                                    start-up)
  src/builtins/builtin_tables.h     their counts and declarations
  src/tables/cursor/argument_only_functions.inc
                                    the functions whose value depends on
                                    their arguments alone (the table layer
                                    reads it to know what a tag's expression
                                    reads; it may not include builtins)

The rows come from tools/data, in table order:
  builtin_functions.tsv   name, argument and result signatures, handler,
                          minimum abbreviation (0: the name only in full) and
                          reads_only (the most arguments with which the value
                          depends on the arguments alone, or -)
  builtin_statements.tsv  name, signature, handler
  result_type_hooks.tsv   name of the function a hook serves, handler
  system_variables.tsv    name, handler that reads it
A signature holds only the characters of SIGNATURE_CHARS.

tools/builtin_handlers.txt lists the handlers that exist, by the file that
defines them. A row whose handler is listed is bound to it; every other row
is bound to the handler that raises "Feature is not available." (hooks to
one that does nothing; system variables are written through one that raises
it, until their handlers exist).

Usage: tools/gen_builtin_tables.py [--root DIR]
"""
import os
import sys

import table_data

HERE = os.path.dirname(os.path.abspath(__file__))
BUILT = os.path.join(HERE, "builtin_handlers.txt")

SIGNATURE_CHARS = set(".LINYDTCOA?@$*+|")

# Handler names that are no C++ identifiers, and the functions defined for
# them.
CPP_IDENTIFIERS = {
    "int": "int_",
    "bitwise<TBitAnd>": "bitwise_and",
    "bitwise<TBitOr>": "bitwise_or",
    "bitwise<TBitXOr>": "bitwise_xor",
}


def fail(message):
    sys.exit("gen_builtin_tables: " + message)


def read_tables():
    functions = table_data.read_table(
        "builtin_functions.tsv",
        ("name", "arguments", "result", "handler", "minimum", "reads_only"))
    statements = table_data.read_table("builtin_statements.tsv", ("name", "signature", "handler"))
    hooks = table_data.read_table("result_type_hooks.tsv", ("name", "handler"))
    variables = table_data.read_table("system_variables.tsv", ("name", "reader"))
    for rows, name in ((statements, "builtin_statements.tsv"), (hooks, "result_type_hooks.tsv"),
                       (variables, "system_variables.tsv")):
        table_data.unique(rows, 0, name)
    if len({f[0].lower() for f in functions}) != len(functions):
        fail("a function name repeats")
    known = {f[0] for f in functions}
    for name, _ in hooks:
        if name not in known:
            fail(f"hook for unknown function {name}")
    for name, args, result, _, minimum, reads_only in functions:
        check_signature(args, name)
        check_signature(result, name + " result")
        if not minimum.isdigit() or int(minimum) > len(name):
            fail(f"{name}: minimum abbreviation {minimum!r} out of range")
        if reads_only != "-" and not reads_only.isdigit():
            fail(f"{name}: reads_only {reads_only!r} is neither a count nor -")
    for name, sig, _ in statements:
        check_signature(sig, name)
    return functions, statements, hooks, variables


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
    root = table_data.output_root("Writes the built-in library's tables.")
    functions, statements, hooks, variables = read_tables()
    built = read_built()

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
    for _, _, _, handler, _, _ in functions:
        h = bound(handler, None)
        if h and h not in used:
            used.add(h)
            decl.append(f"void {h}(VmStack*, uint64_t, Variant*);")
    for _, _, handler in statements:
        h = bound(handler, None)
        if h and h not in used:
            used.add(h)
            decl.append(f"void {h}(VmStack*, uint64_t);")
    for _, handler in hooks:
        h = bound(handler, None)
        if h and h not in used:
            used.add(h)
            decl.append(f"void {h}(uint64_t, compiler_type_info_st const*, Variant const*,"
                        f" compiler_type_info_st*);")
    for _, reader in variables:
        for h, kind in ((reader, "function"),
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
    for name, args, result, handler, minimum, _ in functions:
        w(f"    {{{c_string(name)}, {c_string(args)}, {bound(handler, 'not_available_function')}, "
          f"{c_string(result)}, {int(minimum)}}},")
    w("    {nullptr, nullptr, nullptr, nullptr, 0},")
    w("};")
    w("")
    w(f"builtin_command_st const builtin_command_table[{len(statements) + 1}] = {{")
    for name, sig, handler in statements:
        w(f"    {{{c_string(name)}, {c_string(sig)}, {bound(handler, 'not_available_statement')}}},")
    w("    {nullptr, nullptr, nullptr},")
    w("};")
    w("")
    w(f"result_type_hook_st const result_type_hook_table[{len(hooks) + 1}] = {{")
    for name, handler in hooks:
        w(f"    {{{c_string(name)}, {bound(handler, 'result_type_unchanged')}}},")
    w("    {nullptr, nullptr},")
    w("};")
    w("")
    w(f"system_variable_st const system_variable_table[{len(variables) + 1}] = {{")
    for name, reader in variables:
        reader = bound(reader, "not_available_function")
        writer = bound("sysnoimplwr", "not_available_statement")
        w(f'    {{{c_string(name)}, "", {reader}, "L", ".", {writer}}},')
    w("    {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},")
    w("};")
    w("")
    w("// The names of each table in upper case, sorted by their bytes, with their")
    w("// rows (vm/builtin_name_index.h); a function's abbreviations are names of it.")
    for table, names in name_indexes(functions, statements, variables):
        w(f"builtin_name_st const {table}[{len(names)}] = {{")
        for key, row in names:
            w(f"    {{{c_string(key)}, {row}}},")
        w("};")
    w("")
    w("// The handler each row names, built or not, in table order.")
    w(f"char const* const builtin_function_handler_names[{len(functions)}] = {{")
    for _, _, _, handler, _, _ in functions:
        w(f"    {c_string(handler)},")
    w("};")
    w(f"char const* const builtin_command_handler_names[{len(statements)}] = {{")
    for _, _, handler in statements:
        w(f"    {c_string(handler)},")
    w("};")
    w(f"char const* const result_type_hook_handler_names[{len(hooks)}] = {{")
    for _, handler in hooks:
        w(f"    {c_string(handler)},")
    w("};")
    w("")
    w("}  // namespace tarvokit")
    table_data.write_output(root, "src/builtins/builtin_tables.cpp", "\n".join(out) + "\n")
    table_data.write_output(root, "src/builtins/builtin_tables.h",
                            header(functions, statements, hooks, variables))
    table_data.write_output(root, "src/tables/cursor/argument_only_functions.inc",
                            argument_only(functions))


def function_names(functions):
    """(upper-case name, row) of every full name and abbreviation, sorted by
    bytes. Rows enter in table order, each with its abbreviations from the
    shortest, then its full name; an abbreviation already taken keeps its
    first row, and a full name taken by an earlier row's abbreviation is
    refused (a call by it would reach the other function)."""
    owner = {}
    for row, (name, _, _, _, minimum, _) in enumerate(functions):
        shortest = int(minimum) or len(name)
        for size in range(shortest, len(name) + 1):
            key = name[:size].upper()
            if not key.isascii():
                fail(f"{name}: a function name is ASCII")
            if key in owner:
                if size == len(name):
                    fail(f"{name}: an abbreviation of {functions[owner[key]][0]} hides it")
                continue
            owner[key] = row
    return sorted(owner.items(), key=lambda item: item[0].encode())


def plain_names(rows, where):
    """(upper-case name, row) of each row, sorted by bytes."""
    owner = {}
    for row, cells in enumerate(rows):
        key = cells[0].upper()
        if not key.isascii() or key in owner:
            fail(f"{where}: {cells[0]} is not ASCII or given twice")
        owner[key] = row
    return sorted(owner.items(), key=lambda item: item[0].encode())


def name_indexes(functions, statements, variables):
    return (("builtin_function_names", function_names(functions)),
            ("builtin_statement_names", plain_names(statements, "builtin_statements.tsv")),
            ("system_variable_names", plain_names(variables, "system_variables.tsv")))


def header(functions, statements, hooks, variables):
    indexes = name_indexes(functions, statements, variables)
    counts = "".join(f"inline constexpr size_t {table}_count = {len(names)};\n"
                     for table, names in indexes)
    declarations = "".join(f"extern builtin_name_st const {table}[{table}_count];\n"
                           for table, _ in indexes)
    return f"""// The built-in library's tables and the handlers that stand in for rows
// whose handler is not built yet. The counts are those of the tables'
// rows in tools/data.
//
// Generated by tools/gen_builtin_tables.py; do not edit by hand.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tarvokit/plugin.h"
#include "vm/builtin_name_index.h"

namespace tarvokit {{

inline constexpr size_t builtin_function_count = {len(functions)};
inline constexpr size_t builtin_command_count = {len(statements)};
inline constexpr size_t result_type_hook_count = {len(hooks)};
inline constexpr size_t system_variable_count = {len(variables)};
{counts}
// Each ends with a row whose name is null (builtin_tables.cpp, generated).
extern builtin_function_st const builtin_function_table[builtin_function_count + 1];
extern builtin_command_st const builtin_command_table[builtin_command_count + 1];
extern result_type_hook_st const result_type_hook_table[result_type_hook_count + 1];
extern system_variable_st const system_variable_table[system_variable_count + 1];
// The names of each table, sorted, with their rows (a function's
// abbreviations too).
{declarations}
// The handler each row names, whether built or not, in table order.
extern char const* const builtin_function_handler_names[builtin_function_count];
extern char const* const builtin_command_handler_names[builtin_command_count];
extern char const* const result_type_hook_handler_names[result_type_hook_count];

// Raise RuntimeError 1001 "Feature is not available.".
void not_available_function(VmStack* stack, uint64_t argc, Variant* result);
void not_available_statement(VmStack* stack, uint64_t argc);
// Leaves the result type the result signature gave.
void result_type_unchanged(uint64_t argc, compiler_type_info_st const* argument_types,
                           Variant const* constant_arguments, compiler_type_info_st* result);

}}  // namespace tarvokit
"""


def argument_only(functions):
    out = ["// The built-in functions whose value depends on their arguments alone (no",
           "// setting, clock, table or variable) when called with at most `most` of",
           "// them, from the reads_only column of tools/data/builtin_functions.tsv.",
           "//",
           "// Generated by tools/gen_builtin_tables.py; do not edit by hand.",
           "// {name, most},"]
    for name, _, _, _, _, reads_only in functions:
        if reads_only != "-":
            out.append(f"{{{c_string(name)}, {int(reads_only)}}},")
    return "\n".join(out) + "\n"


if __name__ == "__main__":
    main()
