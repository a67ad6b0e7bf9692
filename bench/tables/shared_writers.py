#!/usr/bin/env python3
# Shared writers: N processes each append 2,000 records to one table and,
# after each append, add one to a shared counter under a lock, for N = 1, 2,
# 4 and 8; the engine (tarsh running shared_writer.prg on a table with a tag
# on its autoincrement key) beside SQLite through python3's sqlite3 (WAL,
# synchronous OFF, one autocommitted INSERT and one autocommitted UPDATE per
# record, an INTEGER PRIMARY KEY). Every process starts, opens the table
# and then waits for a start signal, so the time runs from that signal to
# the end of the last process. bench_tables runs it; by hand:
#
#   shared_writers.py TARSH [rounds]
#
# Prints one row per N: records per second of each side and the ratio
# (above 1: the engine is faster), and checks that both counters add up.
import os
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
PER_PROCESS = 2000
SETUP = """CREATE TABLE shared_writers (id I AUTOINC, who I, v I)
INDEX ON id TAG id
APPEND BLANK
USE
"""
CHECK = """USE shared_writers
? RECCOUNT(), v
"""
SQLITE_WORKER = r"""
import os, sqlite3, sys, time
db = sqlite3.connect(sys.argv[1], isolation_level=None, timeout=600)
db.execute("PRAGMA synchronous=OFF")
who = int(sys.argv[2])
while not os.path.exists(sys.argv[3]):
    time.sleep(0.001)
for i in range(1, 2001):
    db.execute("INSERT INTO t (who, v) VALUES (?, ?)", (who, i))
    db.execute("UPDATE t SET v = v + 1 WHERE id = 1")
db.close()
"""


def start_together(commands, folder, go):
    """Starts the processes, lets them settle, signals them; the seconds
    from the signal to the end of the last."""
    procs = [subprocess.Popen(c, cwd=folder, env=e, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
             for c, e in commands]
    time.sleep(0.3 + 0.05 * len(commands))
    start = time.perf_counter()
    open(go, 'w').close()
    for p in procs:
        out, err = p.communicate(timeout=600)
        if p.returncode != 0 or err:
            raise RuntimeError(f'a writer failed ({p.returncode}): {out.decode()}{err.decode()}')
    return time.perf_counter() - start


def engine_run(tarsh, n):
    folder = tempfile.mkdtemp(prefix='tarvo-shared-writers-')
    try:
        with open(os.path.join(folder, 'setup.prg'), 'w') as f:
            f.write(SETUP)
        with open(os.path.join(folder, 'check.prg'), 'w') as f:
            f.write(CHECK)
        subprocess.run([tarsh, 'setup.prg'], cwd=folder, check=True, capture_output=True)
        worker = os.path.join(HERE, 'shared_writer.prg')
        commands = [([tarsh, worker], dict(os.environ, TBL_WORKER=str(k + 1))) for k in range(n)]
        seconds = start_together(commands, folder, os.path.join(folder, 'go'))
        out = subprocess.run([tarsh, 'check.prg'], cwd=folder, check=True,
                             capture_output=True).stdout.split()
        if [int(w) for w in out] != [n * PER_PROCESS + 1, n * PER_PROCESS]:
            raise RuntimeError(f'engine: count and counter {out}, expected {n * PER_PROCESS}')
        return seconds
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def sqlite_run(n):
    folder = tempfile.mkdtemp(prefix='tarvo-shared-writers-sqlite-')
    try:
        path = os.path.join(folder, 'shared.db')
        db = sqlite3.connect(path, isolation_level=None)
        db.execute("PRAGMA journal_mode=WAL")
        db.execute("CREATE TABLE t (id INTEGER PRIMARY KEY, who INTEGER, v INTEGER)")
        db.execute("INSERT INTO t (who, v) VALUES (0, 0)")
        db.close()
        go = os.path.join(folder, 'go')
        commands = [([sys.executable, '-c', SQLITE_WORKER, path, str(k + 1), go], None)
                    for k in range(n)]
        seconds = start_together(commands, folder, go)
        db = sqlite3.connect(path)
        count, counter = db.execute("SELECT count(*), (SELECT v FROM t WHERE id = 1) FROM t").fetchone()
        db.close()
        if (count, counter) != (n * PER_PROCESS + 1, n * PER_PROCESS):
            raise RuntimeError(f'sqlite: count and counter {count} {counter}')
        return seconds
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def main():
    tarsh = sys.argv[1]
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 1
    print(f'shared writers: N processes x {PER_PROCESS} appends, each followed by a locked '
          f'counter update (SQLite {sqlite3.sqlite_version}, WAL, synchronous OFF; '
          f'{os.cpu_count()} cores, load {os.getloadavg()[0]:.1f})')
    print(f'  {"N":>2} {"engine rec/s":>13} {"SQLite rec/s":>13} {"ratio":>7}')
    for n in (1, 2, 4, 8):
        engine = min(engine_run(tarsh, n) for _ in range(rounds))
        lite = min(sqlite_run(n) for _ in range(rounds))
        records = n * PER_PROCESS
        print(f'  {n:>2} {records / engine:>13.0f} {records / lite:>13.0f} {lite / engine:>7.2f}')
    print('  (ratio: SQLite\'s time / the engine\'s; above 1 the engine is faster)')


if __name__ == '__main__':
    sys.exit(main())
