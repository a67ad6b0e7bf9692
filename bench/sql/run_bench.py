#!/usr/bin/env python3
"""The SQL pass-through benchmark against a PostgreSQL server of its own.

usage: bench/sql/run_bench.py [TARSH]   (default: build/src/hosts/shell/tarsh)

Starts a server as the SQL tests do (tests/sql_postgres/pg_server.py), then
times two kinds of work, each best of three, in the same run:
  fetch   200,000 generated rows of four columns into a cursor (tarsh) or a
          list of tuples (python3)
  insert  20,000 parameterised single-row inserts of one statement
under tarsh (fetch.prg, insert.prg), python3 with psycopg2 and python3 with
pyodbc through the same psqlODBC driver (peers.py), where those are
installed. Every run must report the same rows. Prints rows per second and
the ratios of tarsh's rate to each peer's (above 1: tarsh is faster). The
times cover the SQL work only, not process start-up or connecting.
"""
import glob
import json
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
SERVER = os.path.join(ROOT, 'tests', 'sql_postgres', 'pg_server.py')
WORK = {'fetch': 200000, 'insert': 20000}
RUNS = 3
# The peers' modules come from Debian packages, installed for the system's
# python3 (another python3 may come first on PATH).
PEER_PYTHON = '/usr/bin/python3' if os.path.exists('/usr/bin/python3') else 'python3'


def newest(pattern):
    found = sorted(glob.glob(pattern))
    return found[-1] if found else None


def best_of(command):
    best, result = None, None
    for _ in range(RUNS):
        run = subprocess.run(command, capture_output=True, text=True, timeout=600, cwd=HERE)
        words = run.stdout.split()
        if run.returncode != 0 or len(words) != 3:
            sys.exit('%s failed (%d):\n%s%s' % (command[0], run.returncode, run.stdout, run.stderr))
        took = float(words[2])
        best = took if best is None else min(best, took)
        result = words[:2]
    return best, result


def has_module(name):
    return subprocess.run([PEER_PYTHON, '-c', 'import ' + name], capture_output=True).returncode == 0


def main():
    tarsh = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, 'build/src/hosts/shell/tarsh')
    initdb = newest('/usr/lib/postgresql/*/bin/initdb')
    driver = newest('/usr/lib/*/odbc/psqlodbcw.so')
    if not initdb or not driver:
        sys.exit('needs the packages postgresql and odbc-postgresql')
    peers = [p for p in ('psycopg2', 'pyodbc') if has_module(p)]
    state_path = os.path.join(tempfile.mkdtemp(prefix='tarvo-bench-sql-'), 'server.json')
    if subprocess.run(['python3', SERVER, 'start', state_path, os.path.dirname(initdb), driver],
                      stdout=subprocess.DEVNULL).returncode != 0:
        sys.exit('the server did not start')
    try:
        with open(state_path) as f:
            state = json.load(f)
        odbc, socket_dir = state['connection'], state['folder']
        load = os.getloadavg()[0]
        print('cores: %d   load: %.1f   peers: %s' % (os.cpu_count(), load, ', '.join(peers) or 'none'))
        print('%-7s %8s %14s %14s %14s %9s %9s' % ('work', 'rows', 'tarsh rows/s', 'psycopg2 r/s',
                                                   'pyodbc r/s', 'x psyco', 'x pyodbc'))
        failed = False
        for work, rows in WORK.items():
            t, result = best_of([tarsh, work + '.prg', odbc, str(rows)])
            rates = {'tarsh': rows / t}
            for peer in peers:
                p, peer_result = best_of([PEER_PYTHON, 'peers.py', peer, work, str(rows), odbc,
                                          socket_dir])
                if peer_result != result:
                    print('%s: %s printed %s, tarsh %s' % (work, peer, peer_result, result))
                    failed = True
                rates[peer] = rows / p

            def rate(name):
                return '%14.0f' % rates[name] if name in rates else '%14s' % '-'

            def ratio(name):
                return '%9.2f' % (rates['tarsh'] / rates[name]) if name in rates else '%9s' % '-'
            print('%-7s %8d %s %s %s %s %s' % (work, rows, rate('tarsh'), rate('psycopg2'),
                                               rate('pyodbc'), ratio('psycopg2'), ratio('pyodbc')))
        return 1 if failed else 0
    finally:
        subprocess.run(['python3', SERVER, 'stop', state_path])
        os.rmdir(os.path.dirname(state_path))


if __name__ == '__main__':
    sys.exit(main())
