#!/usr/bin/env python3
# The SQLite side of the tables benchmark: the same work as the engine's, on
# an equivalent ten-column table in a file database, through python3's
# sqlite3 module. bench_tables runs it and sets its figures beside its own.
#
#   sqlite_bench.py <database path> <records>
#
# Prints one "name seconds" line per step:
#   insert  the records, inserted in one transaction
#   scan    a full scan, SELECT sum(id)
#   index_id, index_code  CREATE INDEX on the integer and the text column
#   lookup  one keyed SELECT per random existing id, each fetching its row's
#           id (the figure includes python3's own cost per call)
import os
import random
import sqlite3
import sys
import time


def rows(records):
    for r in range(1, records + 1):
        yield (r, "C-%07d" % (r * 7919 % 1000003), "a customer name", "a city", 1234.5, 7,
               1250.0, "2023-02-24", "2023-02-24 12:00:00", r & 1)


def main():
    path, records = sys.argv[1], int(sys.argv[2])
    if os.path.exists(path):
        os.remove(path)
    db = sqlite3.connect(path, isolation_level=None)
    db.execute("CREATE TABLE t (id INTEGER, code TEXT, name TEXT, city TEXT, amount REAL,"
               " qty INTEGER, price REAL, day TEXT, stamp TEXT, flag INTEGER)")

    start = time.perf_counter()
    db.execute("BEGIN")
    db.executemany("INSERT INTO t VALUES (?,?,?,?,?,?,?,?,?,?)", rows(records))
    db.execute("COMMIT")
    print("insert %.6f" % (time.perf_counter() - start))

    db.execute("SELECT sum(id) FROM t").fetchone()  # warm, as the engine's scan is
    start = time.perf_counter()
    total = db.execute("SELECT sum(id) FROM t").fetchone()[0]
    print("scan %.6f" % (time.perf_counter() - start))

    for name, column in (("index_id", "id"), ("index_code", "code")):
        start = time.perf_counter()
        db.execute("CREATE INDEX t_%s ON t (%s)" % (column, column))
        print("%s %.6f" % (name, time.perf_counter() - start))

    pick = random.Random(1)
    keys = [1 + pick.randrange(records) for _ in range(records)]
    query = db.cursor()
    found = 0
    start = time.perf_counter()
    for key in keys:
        row = query.execute("SELECT id FROM t WHERE id = ?", (key,)).fetchone()
        found += row is not None
    print("lookup %.6f" % (time.perf_counter() - start))
    print("found %d" % found)
    print("sum %d" % total)
    db.close()
    os.remove(path)


if __name__ == "__main__":
    main()
