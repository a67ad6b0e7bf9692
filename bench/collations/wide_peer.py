#!/usr/bin/env python3
"""The peer of wide_index.prg: the same names in a table of sqlite3
(python3's module, a database in memory), then CREATE INDEX on them.

usage: wide_peer.py RECORDS index|fill

Prints what the program prints: the records, the seconds of CREATE INDEX
and, with "index", the first and last names in the index's order.
"""
import sqlite3
import sys
import time

GIVEN = ['Жанна', 'Zoë', '漢字', 'Αλέξης', 'Øystein', 'محمد', 'Émile😀', 'Ярослав']
FAMILY = ['Öztürk', 'Соколова', '李', 'Παπαδόπουλος', 'Smith', 'حداد', 'Ærø']


def names(n):
    return ['%s %s %d' % (GIVEN[i * 7919 % 8], FAMILY[i * 31 % 7], i * 104729 % n)
            for i in range(1, n + 1)]


def main():
    n, phase = int(sys.argv[1]), sys.argv[2]
    db = sqlite3.connect(':memory:')
    db.execute('create table names (name text)')
    db.executemany('insert into names values (?)', ((r,) for r in names(n)))
    if phase != 'index':
        print(n, 0)
        return
    started = time.perf_counter()
    db.execute('create index name on names (name)')
    made = time.perf_counter() - started
    first = db.execute('select name from names order by name limit 1').fetchone()[0]
    last = db.execute('select name from names order by name desc limit 1').fetchone()[0]
    print(n, made, first, last)


if __name__ == '__main__':
    main()
