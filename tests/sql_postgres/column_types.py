#!/usr/bin/env python3
"""Checks the table of SQL column types in docs/language.md against what
tarsh makes of them through both ODBC drivers under both locales.

usage: column_types.py TARSH DOC

The table is the first one after the heading "### What each SQL column
becomes". Its first cell names a column's SQL type (`varchar(10)`), an
aggregate over one (`avg(numeric(8,2))`) or `count(*)`; the next two cells
are the field it becomes through the SQLite driver and through psqlODBC,
written as a column of CREATE CURSOR is (`C(10)`, `B(2)`, `Y`, `M`) or
`error N` for a column that raises N. A probe program makes a table with
one column of every type the first cells name, one row of values and one
of NULLs, selects every probe and prints what AFIELDS() says of it, and
whether the NULL row reads back as .NULL.; the table's cells must be what
it prints, under LANG=C and LANG=C.UTF-8.

Every example of the document that needs a server (a plain code block
calling SQLSTRINGCONNECT(connection), and the block after it, its output
through psqlODBC) runs against PostgreSQL under both locales too.

The SQLite driver comes from TARVOKIT_SQLITE_ODBC_DRIVER, the server's
connection string from the file TARVOKIT_POSTGRES_STATE names
(pg_server.py). Without either the check is skipped (status 77), except
under CI=true, where it fails.
"""
import difflib
import json
import os
import re
import subprocess
import sys
import tempfile

SKIP = 77
HEADING = "### What each SQL column becomes"
LOCALES = ("C", "C.UTF-8")

# A value of every SQL type a row of the table may name, as SQL text both
# databases accept. A row naming another type fails until it is added here.
SAMPLES = {
    "varchar(10)": "'ab'",
    "char(6)": "'cd'",
    "varchar(300)": "'long'",
    "char(300)": "'wide'",
    "text": "'long text'",
    "numeric(8,2)": "12.34",
    "numeric(20,4)": "1234567890123.4567",
    "bigint": "5000000000",
    "integer": "7",
    "smallint": "3",
    "double precision": "2.5",
    "date": "'2001-02-03'",
    "timestamp": "'2001-02-03 04:05:06'",
    "time": "'04:05:06'",
    "boolean": "true",
}

PROBE = """\
LPARAMETERS argc, argv
LOCAL h, af, i, probes, p, shown
h = SQLSTRINGCONNECT(argv[2])
SQLEXEC(h, "drop table if exists column_probe")
? SQLEXEC(h, "create table column_probe ({columns})")
? SQLEXEC(h, "insert into column_probe values ({values})")
? SQLEXEC(h, "insert into column_probe (c1) values (NULL)")
DIMENSION probes[{count}]
{probes}
FOR i = 1 TO ALEN(probes)
   p = probes[i]
   TRY
      SQLEXEC(h, "select " + p + " as v from column_probe where c1 is not null")
      AFIELDS(af)
      DO CASE
      CASE INLIST(af[1, 2], "C", "V")
         shown = af[1, 2] + "(" + TRANSFORM(af[1, 3]) + ")"
      CASE af[1, 2] == "B"
         shown = "B(" + TRANSFORM(af[1, 4]) + ")"
      OTHERWISE
         shown = af[1, 2]
      ENDCASE
      IF "(" $ p
         ? i, shown
      ELSE
         SQLEXEC(h, "select " + p + " as v from column_probe where c1 is null")
         ? i, shown, ISNULL(v)
      ENDIF
   CATCH TO e
      ? i, "error " + TRANSFORM(e.ErrorNo)
   ENDTRY
ENDFOR
"""


def fail(message):
    print(message)
    return 1


def show_diff(want, got):
    sys.stdout.writelines(difflib.unified_diff(want.splitlines(True), got.splitlines(True),
                                               "document", "tarsh"))


def skip_or_fail(why):
    if os.environ.get("CI") == "true":
        return fail(why + " (required under CI=true)")
    print("skipped: " + why)
    return SKIP


def section(text):
    start = text.find(HEADING + "\n")
    if start < 0:
        sys.exit(f"no heading '{HEADING}'")
    end = text.find("\n#", start + len(HEADING))
    return text[start:end if end >= 0 else len(text)]


def table_rows(text):
    """[(first cell, SQLite cell, PostgreSQL cell)] of the section's table."""
    rows = []
    for line in text.splitlines():
        if not line.startswith("|"):
            if rows:
                break
            continue
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        if set(cells[0]) <= set("-: ") or not cells[0].startswith("`"):
            continue
        rows.append((cells[0].strip("`"), cells[1].strip("`"), cells[2].strip("`")))
    return rows


def fenced_blocks(text):
    """[(info string, content)] of the document's fenced code blocks."""
    blocks, info, lines = [], None, []
    for line in text.splitlines(True):
        if line.startswith("```"):
            if info is None:
                info, lines = line[3:].strip(), []
            else:
                blocks.append((info, "".join(lines)))
                info = None
        elif info is not None:
            lines.append(line)
    return blocks


def examples(text):
    """[(program, output)]: every plain code block calling
    SQLSTRINGCONNECT(connection) and the block after it."""
    blocks = fenced_blocks(text)
    return [(block, blocks[i + 1][1]) for i, (info, block) in enumerate(blocks[:-1])
            if info == "" and "SQLSTRINGCONNECT(connection)" in block]


def probes_of(rows):
    """The probe table's columns and the select expression of every row."""
    types = []
    expressions = []
    for first, _, _ in rows:
        m = re.fullmatch(r"(\w+)\((.+)\)", first)
        inner = m.group(2) if m and m.group(1) in ("count", "sum", "avg", "min", "max") else None
        sql_type = first if inner is None else inner
        if sql_type == "*":
            expressions.append(first)
            continue
        if sql_type not in SAMPLES:
            sys.exit(f"{first}: no sample value of {sql_type} in {__file__}")
        if sql_type not in types:
            types.append(sql_type)
        column = f"c{types.index(sql_type) + 1}"
        expressions.append(column if inner is None else f"{m.group(1)}({column})")
    return types, expressions


def probe_program(rows):
    types, expressions = probes_of(rows)
    columns = ", ".join(f"c{i + 1} {t}" for i, t in enumerate(types))
    values = ", ".join(SAMPLES[t] for t in types)
    probes = "\n".join(f'probes[{i + 1}] = "{e}"' for i, e in enumerate(expressions))
    return PROBE.format(columns=columns, values=values, count=len(expressions), probes=probes)


def run(tarsh, folder, program, connection, lang):
    path = os.path.join(folder, "probe.prg")
    with open(path, "w", encoding="utf-8") as f:
        f.write(program)
    env = {k: v for k, v in os.environ.items() if k != "LANG" and not k.startswith("LC_")}
    env["LANG"] = lang
    done = subprocess.run([tarsh, path, connection], cwd=folder, capture_output=True,
                          timeout=120, env=env)
    return done.stdout.decode("utf-8", "replace"), done.stderr.decode("utf-8", "replace")


def expected_probe_output(rows, column):
    """What the probe program prints when the table's column is right: a
    column of a type also reads its NULL back as .NULL. ("true")."""
    _, expressions = probes_of(rows)
    lines = ["1", "1", "1"]
    for i, (row, expression) in enumerate(zip(rows, expressions), 1):
        cell = row[column]
        plain = "(" not in expression and not cell.startswith("error ")
        lines.append(f"{i} {cell}" + (" true" if plain else ""))
    return "\n".join(lines) + "\n"


def main():
    tarsh, doc = sys.argv[1], sys.argv[2]
    sqlite = os.environ.get("TARVOKIT_SQLITE_ODBC_DRIVER", "")
    state = os.environ.get("TARVOKIT_POSTGRES_STATE", "")
    if not sqlite:
        return skip_or_fail("no SQLite ODBC driver (package libsqliteodbc)")
    if not state or not os.path.exists(state):
        return skip_or_fail("no PostgreSQL server (packages postgresql, odbc-postgresql)")
    with open(state) as f:
        postgres = json.load(f)["connection"]
    with open(doc, encoding="utf-8") as f:
        text = f.read()
    rows = table_rows(section(text))
    if len(rows) < 10:
        return fail(f"{doc}: {len(rows)} rows in the table after '{HEADING}'")
    program = probe_program(rows)
    programs = examples(text)
    if len(programs) < 2:
        return fail(f"{doc}: {len(programs)} examples calling SQLSTRINGCONNECT(connection)")
    faults = 0
    for lang in LOCALES:
        with tempfile.TemporaryDirectory(prefix="tarvo-types-") as folder:
            drivers = (("SQLite", 1, f"Driver={sqlite};Database=probe.db"),
                       ("PostgreSQL", 2, postgres))
            for name, column, connection in drivers:
                want = expected_probe_output(rows, column)
                got, errors = run(tarsh, folder, program, connection, lang)
                if got != want or errors:
                    faults += 1
                    print(f"{name} under LANG={lang}: the rows (by number) differ from "
                          f"what tarsh prints:")
                    show_diff(want, got + errors)
            for number, (source, output) in enumerate(programs, 1):
                got, errors = run(tarsh, folder,
                                  "LPARAMETERS argc, argv\nconnection = argv[2]\n" + source,
                                  postgres, lang)
                if got != output or errors:
                    faults += 1
                    print(f"example {number} under LANG={lang} differs from what tarsh prints:")
                    show_diff(output, got + errors)
    if faults:
        return 1
    print(f"{len(rows)} column types and {len(programs)} examples agree with tarsh "
          f"under both drivers and locales")
    return 0


if __name__ == "__main__":
    sys.exit(main())
