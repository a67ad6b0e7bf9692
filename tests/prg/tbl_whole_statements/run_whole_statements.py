#!/usr/bin/env python3
"""Readers of a shared tagged table beside writers: each statement whole.

usage: run_whole_statements.py TARSH [--writers N] [--readers N]
                               [--seconds S] [--seed-records N]

In a fresh temporary folder setup.prg makes the table; the writers then
append records (a blank one, given its code by a second statement) and
give random records new or blank codes, while the readers (half of them
NOUPDATE) walk both tags and seek counted records for the given seconds.
Every reader must report no short walk (fewer keys than the records counted
before it, more than after it), no record whose code disagrees with the
tag that reached it, no missed seek and no error. Afterwards totals.prg
must find every record the writers appended (and the seed records), keys
without a gap or a repeat, and counts that add up to the increments the
writers made under their record locks: each increment read the record as
the other writers' last commits left it. Prints the totals.
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
from table_processes import set_up, start, stop_and_clear  # noqa: E402

TOTALS = ('walks', 'short', 'disagree', 'misses', 'errors')


def totals_agree(args, folder, records, counted):
    """Runs totals.prg; False (after saying why) unless it finds RECORDS
    records, counts adding up to COUNTED and no bad key."""
    done = subprocess.run([args.tarsh, os.path.join(HERE, 'totals.prg')], cwd=folder,
                          capture_output=True, timeout=120)
    got = done.stdout.decode().split()
    want = ['records', str(records), 'counts', str(counted), 'bad', 'keys', '0']
    if done.returncode != 0 or done.stderr or got != want:
        print(f'totals: expected {" ".join(want)}, got ({done.returncode}) '
              + done.stdout.decode() + done.stderr.decode())
        return False
    print(f'{records} records, {counted} counts')
    return True


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('tarsh')
    parser.add_argument('--writers', type=int, default=3)
    parser.add_argument('--readers', type=int, default=3)
    parser.add_argument('--seconds', type=float, default=6)
    parser.add_argument('--seed-records', type=int, default=400)
    args = parser.parse_args()
    folder = tempfile.mkdtemp(prefix='tarvo-whole-statements-')
    workers = []
    try:
        if not set_up(args.tarsh, os.path.join(HERE, 'setup.prg'), folder,
                      TBL_SEED_RECORDS=str(args.seed_records)):
            return 1
        writers = [start(args.tarsh, os.path.join(HERE, 'writer.prg'), folder, TBL_WORKER=str(n + 1))
                   for n in range(args.writers)]
        readers = [start(args.tarsh, os.path.join(HERE, 'reader.prg'), folder, TBL_WORKER=str(n + 1),
                         TBL_NOUPDATE='1' if n % 2 else '0')
                   for n in range(args.readers)]
        workers = writers + readers
        time.sleep(args.seconds)
        open(os.path.join(folder, 'stop'), 'w').close()
        failed = False
        totals = dict.fromkeys(TOTALS, 0)
        for r in readers:
            out, err = r.communicate(timeout=120)
            text = out.decode()
            found = re.search(r'walks +(\d+) +short +(\d+) +disagree +(\d+) +misses +(\d+) '
                              r'+errors +(\d+)\s*$', text)
            if r.returncode != 0 or err or not found:
                print(f'reader ({r.returncode}):\n{text}{err.decode()}')
                failed = True
                continue
            counts = dict(zip(TOTALS, map(int, found.groups())))
            for name in TOTALS:
                totals[name] += counts[name]
            if any(counts[name] for name in TOTALS[1:]) or counts['walks'] == 0:
                print('reader:\n' + '\n'.join(text.splitlines()[:12]))
                failed = True
        appended = counted = 0
        for w in writers:
            out, err = w.communicate(timeout=60)
            found = re.search(r'appended +(\d+) +counted +(\d+)\s*$', out.decode())
            if w.returncode != 0 or err or not found:
                print(f'writer ({w.returncode}):\n' + out.decode() + err.decode())
                failed = True
                continue
            appended += int(found.group(1))
            counted += int(found.group(2))
        if not failed:
            failed = not totals_agree(args, folder, args.seed_records + appended, counted)
        print(f'{args.writers} writers, {args.readers} readers, {args.seconds:g} s: '
              + ', '.join(f'{totals[name]} {name}' for name in TOTALS))
        return 1 if failed else 0
    finally:
        stop_and_clear(folder, workers)


if __name__ == '__main__':
    sys.exit(main())
