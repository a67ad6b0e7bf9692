#!/usr/bin/env python3
"""Readers of a shared tag beside writers that append to it.

usage: run_shared_readers.py TARSH

In a fresh temporary folder setup.prg makes the table; three writers then
append records with random keys (and update records under their locks)
while four readers (two with read-write opens, two NOUPDATE) each walk the
tag 24 times, alternately from the top and from the bottom, and seek a seed
key after each walk. Every reader must report every walk in key order, no
walk shorter than RECCOUNT() when it began, every seek found and no error.
"""
import os
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
from table_processes import set_up, start, stop_and_clear  # noqa: E402

WRITERS = 3
READERS = 4


def main():
    tarsh = sys.argv[1]
    folder = tempfile.mkdtemp(prefix='tarvo-shared-readers-')
    writers, readers = [], []
    try:
        if not set_up(tarsh, os.path.join(HERE, 'setup.prg'), folder):
            return 1
        writers = [start(tarsh, os.path.join(HERE, 'writer.prg'), folder, TBL_WORKER=str(n + 1))
                   for n in range(WRITERS)]
        readers = [start(tarsh, os.path.join(HERE, 'reader.prg'), folder,
                         TBL_NOUPDATE='1' if n % 2 else '0')
                   for n in range(READERS)]
        failed = False
        for r in readers:
            out, err = r.communicate(timeout=120)
            text = out.decode() + err.decode()
            if r.returncode != 0 or err or not out.decode().rstrip().endswith('faults 0 errors 0'):
                print(f'reader ({r.returncode}):\n{text}')
                failed = True
        open(os.path.join(folder, 'stop'), 'w').close()
        for w in writers:
            out, err = w.communicate(timeout=60)
            if w.returncode != 0 or err:
                print(f'writer ({w.returncode}):\n' + out.decode() + err.decode())
                failed = True
        if failed:
            return 1
        print(f'{READERS} readers walked and sought the tag 24 times each beside {WRITERS} writers')
        return 0
    finally:
        stop_and_clear(folder, writers + readers)


if __name__ == '__main__':
    sys.exit(main())
