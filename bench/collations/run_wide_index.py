#!/usr/bin/env python3
"""INDEX ON a UTF-8 cursor's C(100) field of mixed-script names beside
sqlite3's CREATE INDEX on the same names.

usage: bench/collations/run_wide_index.py [TARSH] [--records N] [--instructions]
       (default: build/src/hosts/shell/tarsh, 100,000 records)

wide_index.prg fills a cursor (LANG=C.UTF-8) with names that mix Latin,
Cyrillic, Greek, Arabic, CJK and an emoji in a C(100) field and builds a
tag on the field, under MACHINE and under GENERAL; wide_peer.py puts the
same names in a table of sqlite3 (python3's module, in memory) and runs
CREATE INDEX on it. Each side's time is processor time (user + system): the least of three runs filling and indexing less the least
of three only filling, so the index's own seconds whatever else the
machine runs; under the machine collation both must put the same names
first and last. The ratio is tarsh's over SQLite's (below 1: tarsh is
faster).

--instructions counts each side with valgrind's callgrind, once filling
and indexing and once only filling: the difference over the records is
the instructions a key of the index alone.

Every program runs on one processor, the first this script may use (run
it under `taskset -c N` to choose).
"""
import argparse
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
RUNS = 3
ENV = dict(os.environ, LANG='C.UTF-8')
ENV.pop('LC_ALL', None)


def run(command):
    """The words command prints (its processor time is then the children's in os.times)."""
    done = subprocess.run(command, capture_output=True, text=True, timeout=1800, cwd=HERE,
                          env=ENV)
    if done.returncode != 0:
        sys.exit('%s failed (%d):\n%s%s' % (' '.join(command), done.returncode, done.stdout,
                                            done.stderr))
    return done.stdout.split(maxsplit=2)


def processor_seconds(command):
    """The least processor seconds of RUNS runs of command."""
    best, words = None, None
    for _ in range(RUNS):
        started = os.times()
        words = run(command)
        ended = os.times()
        seconds = (ended.children_user - started.children_user +
                   ended.children_system - started.children_system)
        best = seconds if best is None else min(best, seconds)
    return best, words


def best_of(command):
    """The index's processor seconds and what the run put first and last."""
    indexed, words = processor_seconds(command + ['index'])
    filled, _ = processor_seconds(command + ['fill'])
    return indexed - filled, words[2].strip() if len(words) > 2 else ''


def instructions(command):
    """callgrind's count of the instructions command runs."""
    with tempfile.TemporaryDirectory() as folder:
        out = os.path.join(folder, 'callgrind.out')
        done = subprocess.run(['valgrind', '--tool=callgrind', '--callgrind-out-file=' + out] +
                              command, capture_output=True, text=True, timeout=3600, cwd=HERE,
                              env=ENV)
        if done.returncode != 0:
            sys.exit('%s failed under callgrind:\n%s' % (' '.join(command), done.stderr))
        for line in done.stderr.splitlines():
            if 'refs:' in line:
                return int(line.split('refs:')[1].replace(',', ''))
    sys.exit('no count from callgrind for ' + ' '.join(command))


def per_key(command, records):
    return (instructions(command + ['index']) - instructions(command + ['fill'])) / records


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    parser.add_argument('tarsh', nargs='?', default=os.path.join(ROOT, 'build/src/hosts/shell/tarsh'))
    parser.add_argument('--records', type=int, default=100000)
    parser.add_argument('--instructions', action='store_true')
    options = parser.parse_args()
    os.sched_setaffinity(0, {min(os.sched_getaffinity(0))})  # inherited by each program
    records, counting, tarsh = options.records, options.instructions, options.tarsh
    print('records: %d   cores: %d   load: %.1f' % (records, os.cpu_count(), os.getloadavg()[0]))
    sqlite = ['python3', 'wide_peer.py', str(records)]
    sides = [('sqlite3', 'BINARY', sqlite)] + [
        ('tarsh', collation, [tarsh, 'wide_index.prg', collation, str(records)])
        for collation in ('MACHINE', 'GENERAL')]
    theirs_s, theirs_i, failed = None, None, False
    print('%-8s %-8s %9s %7s%s' % ('side', 'collate', 'index s', 'ratio',
                                   '  %12s %7s' % ('instr./key', 'ratio') if counting else ''))
    for side, collation, command in sides:
        seconds, order = best_of(command)
        count = per_key(command, records) if counting else None
        if theirs_s is None:
            theirs_s, theirs_i, their_order = seconds, count, order
        elif collation == 'MACHINE' and order != their_order:
            print('tarsh ordered %s, sqlite3 %s' % (order, their_order))
            failed = True
        line = '%-8s %-8s %9.3f %7.2f' % (side, collation, seconds, seconds / theirs_s)
        if counting:
            line += '  %12.0f %7.2f' % (count, count / theirs_i)
        print(line, flush=True)
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
