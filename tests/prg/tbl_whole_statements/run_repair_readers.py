#!/usr/bin/env python3
"""Readers of a shared tag while another process repairs a dead writer's change.

usage: run_repair_readers.py TARSH [--rounds N] [--walkers N] [--seed-records N]

In a fresh temporary folder setup.prg makes the table; walkers open it
NOUPDATE and walk tag k over and over. Each round a writer is stopped in the
middle of a node split (its index lock held, the change mark set) and
killed; after a pause a repairer opens the table for writing, which builds
every tag again in place. A walk must see every counted record or fail with
error 2066; a short walk without an error, or any other error, fails.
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
from table_processes import set_up, start, stop_and_clear, wait_for  # noqa: E402

MARK = b'TVK~'


def marked(folder):
    with open(os.path.join(folder, 'ws.cdx'), 'rb') as f:
        f.seek(16)
        return f.read(4) == MARK


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('tarsh')
    parser.add_argument('--rounds', type=int, default=4)
    parser.add_argument('--walkers', type=int, default=3)
    parser.add_argument('--seed-records', type=int, default=6000)
    args = parser.parse_args()
    folder = tempfile.mkdtemp(prefix='tarvo-repair-readers-')
    walkers = []
    try:
        if not set_up(args.tarsh, os.path.join(HERE, 'setup.prg'), folder,
                      TBL_SEED_RECORDS=str(args.seed_records)):
            return 1
        walkers = [start(args.tarsh, os.path.join(HERE, 'walker.prg'), folder, TBL_WORKER=str(n + 1))
                   for n in range(args.walkers)]
        for n, w in enumerate(walkers):
            if not wait_for(os.path.join(folder, f'walker{n + 1}'), [w], 30):
                print('a walker did not start:\n' + w.communicate()[0].decode())
                return 1
        for round_ in range(args.rounds):
            inside = os.path.join(folder, 'inside')
            if os.path.exists(inside):
                os.remove(inside)
            writer = start(args.tarsh, os.path.join(HERE, 'stuck_writer.prg'), folder)
            reached = wait_for(inside, [writer], 30)
            writer.kill()
            out, err = writer.communicate()
            if not reached or not marked(folder):
                print(f'round {round_}: the writer did not stop inside a change:\n'
                      + out.decode() + err.decode())
                return 1
            time.sleep(0.3)
            repair = subprocess.run([args.tarsh, os.path.join(HERE, 'repairer.prg')], cwd=folder,
                                    capture_output=True, timeout=120)
            if repair.returncode != 0 or repair.stderr or marked(folder):
                print(f'round {round_}: the repair failed:\n'
                      + repair.stdout.decode() + repair.stderr.decode())
                return 1
            time.sleep(0.3)
        open(os.path.join(folder, 'stop'), 'w').close()
        failed = False
        totals = [0, 0, 0, 0]
        for w in walkers:
            out, err = w.communicate(timeout=120)
            text = out.decode()
            found = re.search(r'walks +(\d+) +short +(\d+) +damaged +(\d+) +errors +(\d+)\s*$', text)
            if w.returncode != 0 or err or not found:
                print(f'walker ({w.returncode}):\n{text}{err.decode()}')
                failed = True
                continue
            counts = list(map(int, found.groups()))
            totals = [a + b for a, b in zip(totals, counts)]
            if counts[1] or counts[3]:
                print('walker:\n' + '\n'.join(text.splitlines()[:12]))
                failed = True
        print(f'{args.rounds} repairs, {args.walkers} walkers: {totals[0]} walks, {totals[1]} short, '
              f'{totals[2]} refused as damaged, {totals[3]} other errors')
        return 1 if failed else 0
    finally:
        stop_and_clear(folder, walkers)


if __name__ == '__main__':
    sys.exit(main())
