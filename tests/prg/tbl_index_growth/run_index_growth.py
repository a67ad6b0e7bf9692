#!/usr/bin/env python3
"""Index files that are edited in place keep their size, and a statement
refused for want of room leaves the index usable.

usage: run_index_growth.py TARSH

Each case runs in a fresh temporary folder with real processes:
- growth: a C(200) and a C(40) tag over 50 records take thousands of key
  changes, from one EXCLUSIVE writer and from three SHARED writers at once;
  the .cdx must stay within about twice the size REINDEX gives it (the
  blocks the changes free are reused, and nodes left part full share or
  merge with their neighbours), and the tag must walk and seek every
  record.
- kills: SHARED writers killed at random moments, each followed by an open
  for writing that repairs what the kill left; the tag must be sound every
  round and the file must not grow with the repairs.
- foreign bytes: free-list words and the directory's reserved bytes set
  as another program may leave them (naming live nodes): the words are
  kept and the tag stays sound through the changes.
- file-size limit: wide appends to two wide tags under `prlimit --fsize` (a byte limit)
  until a statement is refused with 1105 naming the .cdx, under SHARED and
  EXCLUSIVE: the .cdx must end on a whole block, and the same process and
  the next one must walk the tag over every record.
"""
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
BLOCK = 512


def run(tarsh, program, folder, env, limit=None):
    args = [tarsh, os.path.join(HERE, program)]
    if limit is not None:
        args = ['prlimit', '--fsize=%d' % limit] + args
    done = subprocess.run(args, cwd=folder, env=dict(os.environ, **env), stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, timeout=240)
    return done.returncode, done.stdout.decode(), done.stderr.decode()


def cdx_size(folder):
    return os.path.getsize(os.path.join(folder, 'growth.cdx'))


def reindexed_size(tarsh, folder, env):
    copy = tempfile.mkdtemp(prefix='tvk_growth_ri_')
    try:
        for name in ('growth.dbf', 'growth.cdx'):
            shutil.copy(os.path.join(folder, name), copy)
        code, out, err = run(tarsh, 'reindex.prg', copy, env)
        if code != 0:
            raise RuntimeError('REINDEX failed: ' + err)
        return cdx_size(copy)
    finally:
        shutil.rmtree(copy, ignore_errors=True)


def check(tarsh, folder, env):
    """The faults check.prg reports; empty when the tag is sound."""
    code, out, err = run(tarsh, 'check.prg', folder, env)
    words = out.split()
    if code != 0 or len(words) != 5 or words[0] != 'walked':
        return ['check failed (%d): %s %s' % (code, out, err)]
    walked, records, bad, missed = map(int, words[1:])
    faults = []
    if walked != records:
        faults.append('the tag walked %d keys over %d records' % (walked, records))
    if bad or missed:
        faults.append('%d keys out of order, %d records not found by SEEK' % (bad, missed))
    return faults


def fresh(tarsh, width, records=50, tags=1):
    folder = tempfile.mkdtemp(prefix='tvk_growth_')
    env = {'GROWTH_WIDTH': str(width), 'GROWTH_RECORDS': str(records), 'GROWTH_TAGS': str(tags)}
    code, out, err = run(tarsh, 'setup.prg', folder, env)
    if code != 0:
        raise RuntimeError('setup failed: ' + err)
    return folder, env


def growth_case(tarsh, width, mode, writers, changes, ratio):
    folder, env = fresh(tarsh, width)
    try:
        procs = []
        for w in range(writers):
            e = dict(os.environ, GROWTH_MODE=mode, GROWTH_CHANGES=str(changes), GROWTH_SEED=str(w + 1),
                     **env)
            procs.append(subprocess.Popen([tarsh, os.path.join(HERE, 'writer.prg')], cwd=folder, env=e,
                                          stdout=subprocess.PIPE, stderr=subprocess.PIPE))
        faults = []
        for p in procs:
            out, err = p.communicate(timeout=240)
            if p.returncode != 0:
                faults.append('a writer failed: ' + err.decode())
        size = cdx_size(folder)
        faults += check(tarsh, folder, env)
        base = reindexed_size(tarsh, folder, env)
        label = 'C(%d) %s x%d, %d changes each' % (width, mode, writers, changes)
        print('%s: %d bytes, %d after REINDEX' % (label, size, base))
        if size > ratio * base:
            faults.append('%s: the index grew to %d bytes, more than %g times its %d after REINDEX'
                          % (label, size, ratio, base))
        return faults
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def kills_case(tarsh, rounds, ratio):
    folder, env = fresh(tarsh, 200)
    pick = random.Random(91)
    faults = []
    log = os.path.join(folder, 'changes.log')
    try:
        for r in range(rounds):
            e = dict(os.environ, GROWTH_MODE='S', GROWTH_CHANGES='0', GROWTH_SEED=str(r + 1), **env)
            writers = [subprocess.Popen([tarsh, os.path.join(HERE, 'writer.prg')], cwd=folder, env=e,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                       for _ in range(2)]
            start = os.path.getsize(log) if os.path.exists(log) else 0
            deadline = time.monotonic() + 20
            while (not os.path.exists(log) or os.path.getsize(log) == start) and time.monotonic() < deadline:
                time.sleep(0.002)
            time.sleep(pick.random() * 0.05)
            for w in writers:
                w.kill()
                w.wait()
            faults += ['round %d: %s' % (r, f) for f in check(tarsh, folder, env)]
        size = cdx_size(folder)
        base = reindexed_size(tarsh, folder, env)
        print('kills: %d rounds, %d bytes, %d after REINDEX' % (rounds, size, base))
        if size > ratio * base:
            faults.append('after %d killed writers the index is %d bytes, more than %g times its %d '
                          'after REINDEX' % (rounds, size, ratio, base))
        return faults
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def foreign_case(tarsh):
    """A file whose free-list words and reserved directory bytes hold what
    another program may have put there: the words stay as they were, and
    heads that name live nodes (the tag's root, the directory's) are not
    taken for free blocks."""
    folder, env = fresh(tarsh, 200)
    try:
        path = os.path.join(folder, 'growth.cdx')
        with open(path, 'r+b') as f:
            data = bytearray(f.read())
            # The tag's header follows the directory's header and root.
            tag = 1536
            root = struct.unpack_from('<I', data, tag)[0]
            struct.pack_into('<I', data, 4, 0x00012345)
            struct.pack_into('<I', data, tag + 4, 0x00054321)
            struct.pack_into('<II', data, 24, root, 1024)
            f.seek(0)
            f.write(data)
        code, out, err = run(tarsh, 'writer.prg', folder,
                             dict(env, GROWTH_MODE='E', GROWTH_CHANGES='600', GROWTH_SEED='5'))
        faults = [] if code == 0 else ['foreign: the writer failed: ' + err]
        faults += ['foreign: ' + f for f in check(tarsh, folder, env)]
        with open(path, 'rb') as f:
            data = f.read()
        words = struct.unpack_from('<I', data, 4)[0], struct.unpack_from('<I', data, tag + 4)[0]
        if words != (0x00012345, 0x00054321):
            faults.append('foreign: the free-list words changed to %x %x' % words)
        return faults
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def limit_case(tarsh, mode, limit):
    # Two wide tags: the index, not the table, meets the limit first.
    folder, env = fresh(tarsh, 200, tags=2)
    try:
        env = dict(env, GROWTH_MODE=mode, GROWTH_APPENDS='20000')
        code, out, err = run(tarsh, 'wide.prg', folder, env, limit=limit)
        lines = out.split('\n')
        faults = []
        refused = [line.split() for line in lines if line.startswith('refused')]
        if not refused or refused[0][1:] != ['1105', 'true']:
            return ['%s: no 1105 naming the .cdx under the limit: %s %s' % (mode, out, err)]
        size = cdx_size(folder)
        if size % BLOCK:
            faults.append('%s: the refused statement left the .cdx %d bytes long, inside a block'
                          % (mode, size))
        # The refused statement leaves the tags to be built again, which the
        # same process's next read does.
        walked = [line.split() for line in lines if line.startswith('walk')]
        if (not walked or walked[0][0] != 'walked' or walked[0][1] != walked[0][2]):
            faults.append('%s: the same process cannot walk the tag after the refusal: %s' % (mode, out))
        code, out, err = run(tarsh, 'wide.prg', folder, dict(env, GROWTH_APPENDS='1'))
        walked = [line.split() for line in out.split('\n') if line.startswith('walk')]
        if not walked or walked[0][0] != 'walked' or walked[0][1] != walked[0][2]:
            faults.append('%s: the next process cannot walk the tag: %s %s' % (mode, out, err))
        return faults
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def main():
    tarsh = sys.argv[1]
    faults = []
    # Keys of 200 bytes put two entries in an interior node and a few in a
    # leaf, which a build fills and changes leave part full: one writer's
    # file stays within about twice its rebuilt size (the free blocks of its
    # busiest moment included; 1.97 times when this was written), writers
    # at once or killed within two and a half (2.2: their rebuilt sizes vary
    # with the order of their changes); keys of 40 bytes within one and
    # three quarters (1.22 to 1.37).
    faults += growth_case(tarsh, 200, 'E', 1, 3000, 2.25)
    faults += growth_case(tarsh, 40, 'E', 1, 3000, 1.75)
    faults += growth_case(tarsh, 200, 'S', 3, 1000, 2.5)
    faults += growth_case(tarsh, 40, 'S', 3, 1000, 1.75)
    faults += kills_case(tarsh, 8, 2.5)
    faults += foreign_case(tarsh)
    if shutil.which('prlimit'):
        for mode in ('S', 'E'):
            faults += limit_case(tarsh, mode, 300000)
    for f in faults:
        print('FAULT:', f)
    sys.exit(1 if faults else 0)


if __name__ == '__main__':
    main()
