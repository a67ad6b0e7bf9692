"""Reads the tables under tools/data, from which the generators write the
engine's built-in tables.

A table is tab-separated UTF-8 text. Lines that start with "#" are comments
and blank lines are skipped; the first other line names the columns, and
every line after it is one row with exactly that many cells. A cell holds
its text as is (no quoting); an empty cell is an empty text.

tools/data/row_counts.tsv gives the number of rows of every table. A table
whose rows differ from its count is refused, so a row lost in an edit or a
merge stops the generator; adding a row means raising its count. A table
with an "origin" column holds the rows it was first written down with
(origin "transcribed"), which its count guards, and rows this engine adds
(origin "added"), which are counted from the table and need no count.
"""
import argparse
import os
import sys

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DATA = os.path.join(REPO, "tools", "data")
COUNTS = "row_counts.tsv"


def fail(where, message):
    sys.exit(f"{where}: {message}")


def read_rows(name, columns):
    """The rows of tools/data/<name> as tuples of texts, in file order; the
    table's header must name exactly COLUMNS."""
    path = os.path.join(DATA, name)
    header, rows = None, []
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            cells = tuple(line.split("\t"))
            where = f"tools/data/{name}:{number}"
            if header is None:
                header = cells
                if list(header) != list(columns):
                    fail(where, f"columns {list(header)}, expected {list(columns)}")
                continue
            if len(cells) != len(header):
                fail(where, f"{len(cells)} cells, expected {len(header)}")
            rows.append(cells)
    if header is None:
        fail(f"tools/data/{name}", "no header line")
    return rows


def row_count(name):
    for table, rows in read_rows(COUNTS, ("table", "rows")):
        if table == name:
            return int(rows)
    fail(f"tools/data/{COUNTS}", f"no count for {name}")


ORIGINS = ("transcribed", "added")


def read_table(name, columns):
    """read_rows, checked against the table's count in row_counts.tsv: of
    all its rows, or of its transcribed rows when it has an origin column."""
    rows = read_rows(name, columns)
    counted, what = rows, "rows"
    if "origin" in columns:
        origin = list(columns).index("origin")
        for row in rows:
            if row[origin] not in ORIGINS:
                fail(f"tools/data/{name}", f"{row[0]}: origin {row[origin]!r} is none of "
                     f"{', '.join(ORIGINS)}")
        counted = [row for row in rows if row[origin] == "transcribed"]
        what = "transcribed rows"
    expected = row_count(name)
    if len(counted) != expected:
        fail(f"tools/data/{name}", f"{len(counted)} {what}, row_counts.tsv expects {expected}")
    return rows


def unique(rows, column, where):
    """Refuses a table in which the cell COLUMN of two rows is the same."""
    seen = set()
    for row in rows:
        if row[column] in seen:
            fail(f"tools/data/{where}", f"{row[column]} given twice")
        seen.add(row[column])


def output_root(description):
    """The folder a generator writes under: --root DIR, by default the
    repository. Outputs keep their paths inside it, so scripts/check_generated
    can write them to a temporary folder and compare."""
    parser = argparse.ArgumentParser(description=description)
    parser.add_argument("--root", default=REPO,
                        help="write the outputs under this folder (default: the repository)")
    return parser.parse_args().root


def write_output(root, path, text):
    """Writes TEXT to PATH (relative to the repository) under ROOT."""
    target = os.path.join(root, path)
    os.makedirs(os.path.dirname(target), exist_ok=True)
    with open(target, "w", encoding="utf-8") as f:
        f.write(text)
