#!/usr/bin/env python3
"""Two tarsh processes share one table opened SHARED.

usage: run_two_process.py TARSH

In a fresh temporary folder: setup.prg creates the table; two copies of
worker.prg run at the same time, each appending 5,000 records and
incrementing the counter of 5,000 random records under the record lock;
check.prg then reports the record count, the sum of the counters and the
number of bad autoincrement keys (outside 1..count or repeated). All must
be exact.
"""
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
from table_processes import start, stop_and_clear  # noqa: E402

WORKERS = 2
PER_WORKER = 5000


def run(tarsh, program, folder, env=None):
    done = subprocess.run([tarsh, os.path.join(HERE, program)], cwd=folder, env=env,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=600)
    if done.returncode != 0 or done.stderr:
        sys.stdout.write(f'{program} failed ({done.returncode}):\n'
                         + done.stdout.decode() + done.stderr.decode())
        sys.exit(1)
    return done.stdout.decode().split()


def main():
    tarsh = sys.argv[1]
    folder = tempfile.mkdtemp(prefix='tarvo-two-process-')
    workers = []
    try:
        run(tarsh, 'setup.prg', folder)
        workers = [start(tarsh, os.path.join(HERE, 'worker.prg'), folder, TBL_WORKER=str(n))
                   for n in range(1, WORKERS + 1)]
        for w in workers:
            out, err = w.communicate(timeout=600)
            if w.returncode != 0 or err or out.split() != [str(PER_WORKER).encode()]:
                sys.stdout.write(f'worker failed ({w.returncode}):\n' + out.decode() + err.decode())
                return 1
        got = run(tarsh, 'check.prg', folder)
        total = WORKERS * PER_WORKER
        want = [str(total), str(total), '0']
        if got != want:
            print(f'expected records, counter sum, bad keys {want}, got {got}')
            return 1
        print(f'{total} records, counters sum to {total}, keys 1..{total}')
        return 0
    finally:
        stop_and_clear(folder, workers, flag=None)


if __name__ == '__main__':
    sys.exit(main())
