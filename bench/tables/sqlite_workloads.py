#!/usr/bin/env python3
# The SQLite side of the table workloads (run_workloads.py): one workload
# per process, through python3's sqlite3 module, on a database file of the
# same shape as the engine's tables (orders of eleven columns; cust with
# its id as the primary key).
#
#   sqlite_workloads.py WORKLOAD DATABASE ROWS [CUST_ROWS [SEEKS]]
#
# Workloads:
#   create            an empty orders table (set-up)
#   create_indexed    the same with indexes on id and code (set-up)
#   create_indexed_upper  the same with indexes on id and upper(name) (set-up)
#   index_expressions indexes on upper(name) and on day and id as one text
#                     (set-up, on a table of rows)
#   create_cust       cust of ROWS rows (set-up)
#   append            ROWS rows, executemany in one transaction
#   append_named      the same, each row with a name of its own
#   append_commits    ROWS rows, one commit per row, WAL, synchronous NORMAL
#   replace           UPDATE of one column over every row, one transaction
#   report            every orders row and a keyed SELECT into cust for it,
#                     the join done in python
#   index             CREATE INDEX on id and on code
#   seek              SEEKS keyed SELECTs of random existing ids
#   pack              DELETE of the even ids, then VACUUM
#   scan_qty          count of the rows WHERE qty = 5 (none)
#   scan_upper        count of the rows WHERE upper(name) = 'NAME 77' (none)
#
# Prints one line the driver checks against the engine's ("rows N",
# "found N ..."), then "cpu SECONDS": the processor time of the workload
# from the connection on, without python3's own start-up.
import random
import resource
import sqlite3
import sys

ORDERS = ("CREATE TABLE orders (id INTEGER, code TEXT, name TEXT, city TEXT, amount REAL,"
          " qty INTEGER, price REAL, day TEXT, stamp TEXT, flag INTEGER, cust INTEGER)")
INSERT = "INSERT INTO orders VALUES (?,?,?,?,?,?,?,?,?,?,?)"


def rows(count, cust_rows, named=False):
    for i in range(1, count + 1):
        name = "Name %d" % (i * 7919 % 1000003) if named else "a customer name"
        yield (i, "C-%07d" % (i * 7919 % 1000003), name, "a city", 1234.5, 7,
               1250.0, "2024-03-01", "2024-03-01 12:00:00", i & 1, i * 7919 % cust_rows + 1)


def count_rows(db):
    print("rows", db.execute("SELECT count(*) FROM orders").fetchone()[0])


def create(db, args):
    db.execute(ORDERS)


def create_indexed(db, args):
    db.execute(ORDERS)
    db.execute("CREATE INDEX orders_id ON orders (id)")
    db.execute("CREATE INDEX orders_code ON orders (code)")


def create_indexed_upper(db, args):
    db.execute(ORDERS)
    db.execute("CREATE INDEX orders_id ON orders (id)")
    db.execute("CREATE INDEX orders_nm ON orders (upper(name))")


def index_expressions(db, args):
    db.execute("CREATE INDEX orders_nm ON orders (upper(name))")
    db.execute("CREATE INDEX orders_dk ON orders (day || printf('%8d', id))")


def create_cust(db, args):
    db.execute("CREATE TABLE cust (id INTEGER PRIMARY KEY, name TEXT, balance REAL)")
    db.execute("BEGIN")
    db.executemany("INSERT INTO cust VALUES (?,?,?)",
                   ((i, "a related name", i % 100) for i in range(1, args.rows + 1)))
    db.execute("COMMIT")


def append(db, args):
    db.execute("BEGIN")
    db.executemany(INSERT, rows(args.rows, args.cust_rows))
    db.execute("COMMIT")
    count_rows(db)


def append_named(db, args):
    db.execute("BEGIN")
    db.executemany(INSERT, rows(args.rows, args.cust_rows, named=True))
    db.execute("COMMIT")
    count_rows(db)


def append_commits(db, args):
    db.execute("PRAGMA journal_mode=WAL")
    db.execute("PRAGMA synchronous=NORMAL")
    for row in rows(args.rows, args.cust_rows):
        db.execute(INSERT, row)  # autocommit: one transaction per row
    count_rows(db)


def replace(db, args):
    db.execute("BEGIN")
    db.execute("UPDATE orders SET qty = qty + 1")
    db.execute("COMMIT")
    count_rows(db)


def report(db, args):
    lookup = db.cursor()
    found = total = 0
    for (cust,) in db.execute("SELECT cust FROM orders"):
        row = lookup.execute("SELECT balance FROM cust WHERE id = ?", (cust,)).fetchone()
        if row is not None:
            found += 1
            total += row[0]
    print("found", found, "total", int(total))


def index(db, args):
    db.execute("CREATE INDEX orders_id ON orders (id)")
    db.execute("CREATE INDEX orders_code ON orders (code)")
    count_rows(db)


def seek(db, args):
    count = db.execute("SELECT count(*) FROM orders").fetchone()[0]
    pick = random.Random(1)
    query = db.cursor()
    found = total = 0
    for _ in range(args.seeks):
        row = query.execute("SELECT qty FROM orders WHERE id = ?",
                            (pick.randrange(count) + 1,)).fetchone()
        if row is not None:
            found += 1
            total += row[0]
    print("found", found)


def pack(db, args):
    db.execute("BEGIN")
    db.execute("DELETE FROM orders WHERE id % 2 = 0")
    db.execute("COMMIT")
    db.execute("VACUUM")
    count_rows(db)


def scan_qty(db, args):
    print("found", db.execute("SELECT count(*) FROM orders WHERE qty = 5").fetchone()[0])


def scan_upper(db, args):
    print("found", db.execute("SELECT count(*) FROM orders WHERE upper(name) = 'NAME 77'")
          .fetchone()[0])


class Args:
    def __init__(self, argv):
        self.workload, self.path, self.rows = argv[0], argv[1], int(argv[2])
        self.cust_rows = int(argv[3]) if len(argv) > 3 else 1
        self.seeks = int(argv[4]) if len(argv) > 4 else 0


WORKLOADS = {f.__name__: f for f in (create, create_indexed, create_indexed_upper,
                                      index_expressions, create_cust, append, append_named,
                                      append_commits,
                                      replace, report, index, seek, pack)}
WORKLOADS.update({f.__name__: f for f in (scan_qty, scan_upper)})


def processor_seconds():
    usage = resource.getrusage(resource.RUSAGE_SELF)
    return usage.ru_utime + usage.ru_stime


def main():
    args = Args(sys.argv[1:])
    start = processor_seconds()
    db = sqlite3.connect(args.path, isolation_level=None)
    WORKLOADS[args.workload](db, args)
    db.close()
    print("cpu %.6f" % (processor_seconds() - start))


if __name__ == "__main__":
    main()
