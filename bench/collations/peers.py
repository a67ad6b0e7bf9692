#!/usr/bin/env python3
"""The peers of collated_index.prg: the same names ordered without regard
to case, then a prefix sought for every tenth record.

usage: peers.py sqlite3|python3 RECORDS latin|mixed

sqlite3 (python3's module, a database in memory): CREATE INDEX on the name
COLLATE NOCASE, then one range SELECT a prefix. python3: sorted() of the
case-folded names, then bisect. Prints what the program prints: records
found, seconds of the ordering, seconds of the seeks.
"""
import bisect
import sqlite3
import sys
import time


def names(n, data):
    stem = 'Жук 漢字😀 ' if data == 'mixed' else 'Zoë Öztürk '
    return stem, [stem + '%7d Ärger' % ((i * 7919) % n) for i in range(1, n + 1)]


def with_sqlite(n, stem, rows):
    db = sqlite3.connect(':memory:')
    db.execute('create table names (name text)')
    db.executemany('insert into names values (?)', ((r,) for r in rows))
    started = time.perf_counter()
    db.execute('create index name on names (name collate nocase)')
    made = time.perf_counter() - started
    query = ('select 1 from names where name >= ? collate nocase and name < ? collate nocase '
             'limit 1')
    started = time.perf_counter()
    found = 0
    for i in range(1, n + 1, 10):
        key = stem + '%7d' % i
        if db.execute(query, (key, key + '\uffff')).fetchone():
            found += 1
    return found, made, time.perf_counter() - started


def with_python(n, stem, rows):
    started = time.perf_counter()
    keys = sorted(r.casefold() for r in rows)
    made = time.perf_counter() - started
    started = time.perf_counter()
    found = 0
    for i in range(1, n + 1, 10):
        key = (stem + '%7d' % i).casefold()
        at = bisect.bisect_left(keys, key)
        if at < len(keys) and keys[at].startswith(key):
            found += 1
    return found, made, time.perf_counter() - started


def main():
    peer, n, data = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    stem, rows = names(n, data)
    found, made, sought = (with_sqlite if peer == 'sqlite3' else with_python)(n, stem, rows)
    print(found, made, sought)


if __name__ == '__main__':
    main()
