#!/usr/bin/env python3
"""Tags under a language collation beside their peers.

usage: bench/collations/run_collations.py [TARSH] [--records N]
       (default: build/src/hosts/shell/tarsh, 200,000 records)

collated_index.prg builds a tag on UPPER(name) of a cursor of generated
C(30) names and seeks a prefix for every tenth record, under MACHINE and
GENERAL: under LANG=C (a windows-1252 cursor) with Latin names, under
LANG=C.UTF-8 (a UTF-8 cursor) with the same names and with names mixing
Cyrillic, CJK and an emoji, which GENERAL weighs by code point. The peers do
the same work on the same names in the same run (peers.py, peers.lua):
sqlite3 (python3's module, CREATE INDEX ... COLLATE NOCASE and range
SELECTs), python3 (sorted() of case-folded names and bisect) and lua5.4
(table.sort of upper-cased names and a binary search). Each figure is the
best of three runs, in seconds of the work alone (no start-up, no filling);
every run must find the same records. The ratios are a peer's time over
tarsh's (above 1: tarsh is faster), for the ordering and for the seeks,
printed as ORDERING/SEEKS under each peer's name.

Every program runs on one processor, the first this script may use (run it
under `taskset -c N` to choose): the processors of a virtual machine need
not be equally fast, and a side that landed on a slower one would move its
ratio by that much.
"""
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
RUNS = 3
CASES = [('C', 'MACHINE', 'latin'), ('C', 'GENERAL', 'latin'),
         ('C.UTF-8', 'MACHINE', 'latin'), ('C.UTF-8', 'GENERAL', 'latin'),
         ('C.UTF-8', 'MACHINE', 'mixed'), ('C.UTF-8', 'GENERAL', 'mixed')]
PEERS = {'sqlite3': ['python3', 'peers.py', 'sqlite3'],
         'python3': ['python3', 'peers.py', 'python3'],
         'lua5.4': ['lua5.4', 'peers.lua']}


def best_of(command, lang):
    env = dict(os.environ, LANG=lang)
    env.pop('LC_ALL', None)
    found, made, sought = None, None, None
    for _ in range(RUNS):
        run = subprocess.run(command, capture_output=True, text=True, timeout=900, cwd=HERE,
                             env=env)
        words = run.stdout.split()
        if run.returncode != 0 or len(words) != 3:
            sys.exit('%s failed (%d):\n%s%s' % (' '.join(command), run.returncode, run.stdout,
                                                run.stderr))
        found = words[0]
        made = float(words[1]) if made is None else min(made, float(words[1]))
        sought = float(words[2]) if sought is None else min(sought, float(words[2]))
    return found, made, sought


def main():
    args = sys.argv[1:]
    os.sched_setaffinity(0, {min(os.sched_getaffinity(0))})  # inherited by each program
    records = 200000
    if '--records' in args:
        at = args.index('--records')
        records = int(args[at + 1])
        del args[at:at + 2]
    tarsh = args[0] if args else os.path.join(ROOT, 'build/src/hosts/shell/tarsh')
    print('records: %d   cores: %d   load: %.1f' % (records, os.cpu_count(), os.getloadavg()[0]))
    peers = {}
    for data in ('latin', 'mixed'):
        for name, command in PEERS.items():
            peers[data, name] = best_of(command + [str(records), data], 'C.UTF-8')
    print('%-8s %-8s %-6s %9s %9s  %s' % ('LANG', 'collate', 'names', 'index s', 'seek s',
                                           '  '.join('%-9s' % p for p in PEERS)))
    failed = False
    for lang, collation, data in CASES:
        found, made, sought = best_of([tarsh, 'collated_index.prg', collation, str(records), data],
                                      lang)
        ratios = []
        for name in PEERS:
            peer_found, peer_made, peer_sought = peers[data, name]
            if peer_found != found:
                print('%s found %s, tarsh %s' % (name, peer_found, found))
                failed = True
            ratios.append('%4.2f/%-4.2f' % (peer_made / made, peer_sought / sought))
        print('%-8s %-8s %-6s %9.3f %9.3f  %s' % (lang, collation, data, made, sought,
                                                 '  '.join(ratios)))
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
