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
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
WRITERS = 3
READERS = 4


def main():
    tarsh = sys.argv[1]
    folder = tempfile.mkdtemp(prefix='tarvo-shared-readers-')
    writers = []
    try:
        done = subprocess.run([tarsh, os.path.join(HERE, 'setup.prg')], cwd=folder,
                              capture_output=True, timeout=60)
        if done.returncode != 0 or done.stderr:
            print('setup failed:\n' + done.stdout.decode() + done.stderr.decode())
            return 1
        for n in range(WRITERS):
            env = dict(os.environ, TBL_WORKER=str(n + 1))
            writers.append(subprocess.Popen([tarsh, os.path.join(HERE, 'writer.prg')], cwd=folder,
                                            env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE))
        readers = []
        for n in range(READERS):
            env = dict(os.environ, TBL_NOUPDATE='1' if n % 2 else '0')
            readers.append(subprocess.Popen([tarsh, os.path.join(HERE, 'reader.prg')], cwd=folder,
                                            env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE))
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
        open(os.path.join(folder, 'stop'), 'w').close()
        for w in writers:
            if w.poll() is None:
                w.kill()
                w.wait()
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == '__main__':
    sys.exit(main())
