#!/usr/bin/env python3
"""Writes that run out of room end with a caught error, never a signal.

usage: run_disk_full.py TARSH [--tmpfs | --fsize]

--tmpfs (root only; skipped with a message otherwise): each case runs in a
fresh 4 MB tmpfs. setup.prg makes the table t (2000 records, two tags, a
memo), a filler file takes the rest of the room but for the case's
headroom, and write.prg repeats one kind of write until the file system
refuses it. --fsize: the same writes in an ordinary folder under a
file-size limit (RLIMIT_FSIZE, set in the child), past which a write fails
with EFBIG (the shell ignores SIGXFSZ).

Each case must end with exit status 0 and "caught 1105" naming a file of
the table the statement writes (its .dbf, .cdx or .fpt, never a made
name). Then the room is given back and check.prg opens the table for
writing: every write that was reported as returned is there, the
statements that build a new table (PACK, ALTER TABLE, COPY TO, CREATE
TABLE) left the old one as it was and no file under the new name or a
made name, the tags walk in order, and one more append works.
"""
import os
import re
import resource
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
KB = 1024
TMPFS_SIZE = 4 * 1024 * KB

# case: (tmpfs headroom, file-size limit, the files the error may name)
CASES = {
    'append_exclusive': (1536 * KB, 600 * KB, ('t.dbf', 't.cdx')),
    'append_shared': (1536 * KB, 600 * KB, ('t.dbf', 't.cdx')),
    'memo': (1536 * KB, 1024 * KB, ('t.fpt',)),
    'wide': (1536 * KB, 600 * KB, ('t.dbf', 't.cdx')),
    'index': (32 * KB, 300 * KB, ('t.cdx',)),
    'pack': (16 * KB, 50 * KB, ('t.dbf', 't.cdx', 't.fpt')),
    'alter': (16 * KB, 50 * KB, ('t.dbf', 't.cdx', 't.fpt')),
    'copyto': (16 * KB, 50 * KB, ('t2.dbf', 't2.cdx', 't2.fpt')),
    'create': (0, 100, ('nt.dbf', 'nt.cdx', 'nt.fpt')),
}


def run(tarsh, program, folder, env=None, limit=None):
    def child():
        if limit is not None:
            resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
    full_env = dict(os.environ, **(env or {}))
    # Scratch files of a tag build go outside the full folder.
    full_env['TMPDIR'] = tempfile.gettempdir()
    done = subprocess.run([tarsh, os.path.join(HERE, program)], cwd=folder, env=full_env,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120,
                          preexec_fn=child)
    return done.returncode, done.stdout.decode(errors='replace'), done.stderr.decode(errors='replace')


def fill(folder, headroom):
    """Takes the room of the file system but for `headroom` bytes."""
    path = os.path.join(folder, 'filler')
    with open(path, 'wb', buffering=0) as f:
        for chunk in (64 * KB, 4 * KB):
            block = b'\xff' * chunk
            while True:
                try:
                    f.write(block)
                except OSError:
                    break
    size = os.path.getsize(path)
    os.truncate(path, max(0, size - headroom))
    return path


class Failures:
    def __init__(self):
        self.items = []

    def check(self, case, ok, what):
        if not ok:
            self.items.append(f'{case}: {what}')


def written(output):
    """What the writer reported as returned: appended ids, the last wide
    rewrite of each record, the last memo letter."""
    appended, wide, memo = set(), {}, None
    for line in output.splitlines():
        parts = line.split()
        if not parts:
            continue
        if parts[0] == 'A':
            appended.add(int(parts[1]))
        elif parts[0] == 'W':
            wide[int(parts[1])] = int(parts[2])
        elif parts[0] == 'M':
            memo = chr(65 + int(parts[1]) % 26)
    return appended, wide, memo


def verify(case, folder, tarsh, writer, fails):
    code, out, err = run(tarsh, 'check.prg', folder)
    fails.check(case, code == 0 and err == '', f'check.prg ended {code}: {err.strip()[:300]}')
    lines = out.splitlines()
    count = next((l.split() for l in lines if l.startswith('count ')), None)
    records = {}
    for l in lines:
        if l.startswith('R '):
            parts = l.split(None, 3)
            records[int(parts[1])] = (int(parts[2]), parts[3] if len(parts) > 3 else '')
    ids = {v[0] for v in records.values()}
    appended, wide, memo = written(writer)
    missing = appended - ids
    fails.check(case, not missing, f'{len(missing)} reported appends missing, e.g. {sorted(missing)[:5]}')
    for recno, k in wide.items():
        name = records.get(recno, (0, ''))[1]
        fails.check(case, name == f'wide rewrite number {k} of record {recno}',
                    f'record {recno} reads {name!r} after wide rewrite {k}')
    if memo is not None:
        memo_line = next((l for l in lines if l.startswith('memo ')), '')
        fails.check(case, memo_line.split() == ['memo', '100000', memo], f'record 1 memo: {memo_line!r}')
    if case in ('pack', 'alter', 'copyto', 'create'):
        fails.check(case, count is not None and count[1:] == ['2000', '3'],
                    f'table changed by a refused statement: {count}')
    tags = [l.split() for l in lines if l.startswith('tag ')]
    fails.check(case, len(tags) >= 2, f'tags: {tags}')
    for tag in tags:
        fails.check(case, tag[2] == str(len(records)) and tag[3] == '0', f'tag walk {tag}')
    fails.check(case, 'write ok' in lines, 'the write after the room came back failed')
    strays = [n for n in os.listdir(folder) if n.startswith('~tvk') or n.startswith('t2.') or n.startswith('nt.')]
    fails.check(case, not strays, f'files left: {strays}')


def run_case(case, tarsh, mode, fails):
    headroom, limit, names = CASES[case]
    folder = tempfile.mkdtemp(prefix='tvk_full_')
    mounted = False
    try:
        if mode == 'tmpfs':
            subprocess.run(['mount', '-t', 'tmpfs', '-o', f'size={TMPFS_SIZE}', 'tmpfs', folder], check=True)
            mounted = True
        code, out, err = run(tarsh, 'setup.prg', folder)
        if code != 0 or err:
            fails.check(case, False, f'setup ended {code}: {err.strip()[:300]}')
            return
        filler = fill(folder, headroom) if mode == 'tmpfs' else None
        code, out, err = run(tarsh, 'write.prg', folder, env={'WRITE_CASE': case},
                             limit=limit if mode == 'fsize' else None)
        last = out.strip().splitlines()[-1] if out.strip() else ''
        fails.check(case, code == 0, f'writer ended with status {code} ({last!r}, {err.strip()[:200]!r})')
        print(f'{case}: {last}')
        m = re.match(r"caught 1105 Error writing to file '(.*)'\.$", last)
        fails.check(case, m is not None, f'writer ended with {last!r}')
        if m:
            fails.check(case, os.path.basename(m.group(1)) in names, f'error names {m.group(1)}')
        if filler:
            os.remove(filler)
        verify(case, folder, tarsh, out, fails)
    finally:
        if mounted:
            subprocess.run(['umount', folder])
        shutil.rmtree(folder, ignore_errors=True)


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    tarsh = os.path.abspath(sys.argv[1])
    mode = 'tmpfs' if '--tmpfs' in sys.argv else 'fsize'
    if mode == 'tmpfs' and os.geteuid() != 0:
        print('skipped: the disk-full cases mount a tmpfs, which needs root')
        return 77
    fails = Failures()
    cases = [a for a in sys.argv[2:] if not a.startswith('--')] or list(CASES)
    for case in cases:
        run_case(case, tarsh, mode, fails)
    for item in fails.items:
        print('FAIL', item)
    print(f'{len(cases)} cases, {len(fails.items)} failures')
    return 1 if fails.items else 0


if __name__ == '__main__':
    sys.exit(main())
