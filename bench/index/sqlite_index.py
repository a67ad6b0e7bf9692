#!/usr/bin/env python3
"""The SQLite side of bench_index: the same million keys (0, 2, 4, ...) in an
index of an in-memory database, the work done inside SQLite (one statement
each), its processor time counted.

usage: sqlite_index.py KEYS [seek] [walk] [build]

Prints "name keys-per-second" lines: build (CREATE INDEX over the keys
inserted in a shuffled order), seek (a join that looks up KEYS random
existing keys in the index, one each), walk (a sum over the index in key
order), and the SQLite version.
"""
import random
import sqlite3
import sys
import time


def timed(db, sql):
    start = time.process_time()
    row = db.execute(sql).fetchone()
    return time.process_time() - start, row


def main():
    keys = int(sys.argv[1])
    phases = set(sys.argv[2:]) or {'seek', 'walk', 'build'}
    db = sqlite3.connect(':memory:')
    db.execute('create table t (k integer, r integer)')
    order = list(range(keys))
    random.Random(2).shuffle(order)
    db.executemany('insert into t values (?, ?)', ((2 * k, r + 1) for r, k in enumerate(order)))
    seconds, _ = timed(db, 'create index tk on t (k)')
    if 'build' in phases:
        print('build', keys / seconds)
    if 'seek' in phases:
        sought = random.Random(1)
        db.execute('create table s (k integer)')
        db.executemany('insert into s values (?)', ((2 * sought.randrange(keys),) for _ in range(keys)))
        seconds, (found,) = timed(db, 'select count(*) from s cross join t indexed by tk on t.k = s.k')
        if found != keys:
            sys.exit(f'seek: {found} of {keys} keys found')
        print('seek', keys / seconds)
    if 'walk' in phases:
        best = None
        for _ in range(10):
            seconds, (total,) = timed(db, 'select sum(k) from t indexed by tk where k >= 0')
            best = seconds if best is None else min(best, seconds)
        if total != keys * (keys - 1):
            sys.exit(f'walk: a sum of {total}')
        print('walk', keys / best)
    print('version', sqlite3.sqlite_version)


if __name__ == '__main__':
    main()
