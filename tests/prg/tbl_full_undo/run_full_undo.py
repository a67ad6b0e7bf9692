#!/usr/bin/env python3
"""A write refused for want of room leaves the table's files as they were.

usage: run_full_undo.py TARSH [--tmpfs | --fsize] [CASE...]

Cases (setup.prg makes the table, write.prg makes the refused write,
check.prg opens the table again once the room is back):
- append: a SHARED writer appends to t (100 records, three tags) on a full
  disk until an append fails with 1105. The refused append is undone whole:
  t opens SHARED and EXCLUSIVE with exactly the records whose append
  returned, each tag walks every one of them in order, and one more append
  works. --fsize makes the index file the one that cannot grow (the
  file-size limit set in the writer is the .cdx's size, the table being
  smaller), so the append fails as its tags' blocks are written, after its
  header.
- change: the same writer changes the names of t's records (a key of two
  tags) until a change fails with 1105: every record holds the name its
  last change that returned gave it (the refused one left its record as it
  was), and the tags are whole as above. --fsize again makes the index
  file the one that cannot grow: the change fails after its record was
  written.
- memo: a memo value of 200,000 bytes with 9,000 bytes left: 1105, the old
  value kept, and the .fpt byte for byte as before (its length and its
  next-free block included). tmpfs only: a file-size limit refuses the
  first byte past the end already.
- index: CREATE TABLE, 100 appends and two INDEX ON on an empty 1 MB file
  system: the files fit, so no error.
- ahead: CREATE TABLE, 100 appends, and with that table open a second
  table with a memo value of 600,000 bytes, on an empty 1 MB file system:
  the first table's file grown ahead of its records gives its room back to
  the memo write, which then fits.

--tmpfs (root only; exit 77 otherwise) mounts a fresh tmpfs for each case,
always unmounted after; --fsize runs the append case in an ordinary folder.
"""
import os
import re
import resource
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
SKIP = 77
KB = 1024

# case: (tmpfs size, bytes left free by the filler or None for no filler)
TMPFS_CASES = {
    'append': (2048 * KB, 0),
    'change': (2048 * KB, 0),
    'memo': (2048 * KB, 9000),
    'index': (1024 * KB, None),
    'ahead': (1024 * KB, None),
}


def run(tarsh, program, folder, case, limit=None):
    def child():
        if limit is not None:
            resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
    env = dict(os.environ, UNDO_CASE=case, TMPDIR=tempfile.gettempdir())
    done = subprocess.run([tarsh, os.path.join(HERE, program)], cwd=folder, env=env,
                          capture_output=True, timeout=120, preexec_fn=child)
    return done.returncode, done.stdout.decode(errors='replace'), done.stderr.decode(errors='replace')


def fill(folder, left):
    """Takes the room of the file system but for `left` bytes."""
    path = os.path.join(folder, 'filler')
    with open(path, 'wb', buffering=0) as f:
        for chunk in (64 * KB, 4 * KB, 512, 1):
            while True:
                try:
                    f.write(b'\xff' * chunk)
                except OSError:
                    break
    os.truncate(path, max(0, os.path.getsize(path) - left))
    return path


def outcome(out):
    """The writer's "caught ..." or "no error" line."""
    return next((l for l in out.splitlines() if l.startswith(('caught ', 'no error'))), '')


def check_table(tarsh, folder, case, out, setup_names, problems):
    appended = [int(l.split()[1]) for l in out.splitlines() if l.startswith('A ')]
    code, check, err = run(tarsh, 'check.prg', folder, case)
    print(f'{case}: ' + ' | '.join(l for l in check.splitlines() if not l.startswith(('ids', 'R '))))
    lines = check.splitlines()
    want = 100 + len(appended)
    names = {int(l.split()[1]): (l.split() + [''])[2] for l in lines if l.startswith('R ')}
    if case == 'change':
        # Each record holds the name its last change that returned gave it;
        # the refused change left its record as it was.
        expected = dict(setup_names)
        for l in out.splitlines():
            if l.startswith('C '):
                expected[int(l.split()[1])] = l.split()[2]
        wrong = [r for r in expected if names.get(r) != expected[r]]
        if wrong:
            problems.append(f'change: records {wrong[:5]} hold {[names.get(r) for r in wrong[:5]]}, '
                            f'not {[expected[r] for r in wrong[:5]]}')
    for mode in ('shared', 'exclusive'):
        if f'opened {mode} {want}' not in lines:
            problems.append(f'{case}: after the refusal, opened {mode}: {lines[:2]} (want {want} records)')
    ids = next((l.split()[1:] for l in lines if l.startswith('ids')), [])
    if [int(i) for i in ids][:100] != list(range(1, 101)) or [int(i) for i in ids][100:] != appended:
        problems.append(f'{case}: records {ids[95:110]}... do not match the appends that returned')
    for name in ('id', 'name', 'tail'):
        if f'tag {name} {want} 0' not in lines:
            problems.append(f'{case}: tag {name} does not walk the {want} records in order: {lines[:5]}')
    if 'write ok' not in lines or code != 0 or err:
        problems.append(f'{case}: the write after the room came back: exit {code} {err.strip()[:200]}')


def run_case(tarsh, case, mode):
    problems = []
    folder = tempfile.mkdtemp(prefix='tvk_undo_')
    mounted = False
    try:
        if mode == 'tmpfs':
            size, left = TMPFS_CASES[case]
            subprocess.run(['mount', '-t', 'tmpfs', '-o', f'size={size}', 'tmpfs', folder], check=True)
            mounted = True
        setup_names = {}
        if case not in ('index', 'ahead'):
            code, out, err = run(tarsh, 'setup.prg', folder, case)
            if code != 0 or err:
                return [f'{case}: setup ended {code}: {err.strip()[:300]}']
            setup_names = {int(l.split()[1]): l.split()[2] for l in out.splitlines() if l.startswith('R ')}
        filler = fill(folder, left) if mode == 'tmpfs' and left is not None else None
        limit = os.path.getsize(os.path.join(folder, 't.cdx')) if mode == 'fsize' else None
        fpt = os.path.join(folder, 'm.fpt')
        before = open(fpt, 'rb').read() if case == 'memo' else None
        code, out, err = run(tarsh, 'write.prg', folder, case, limit)
        last = outcome(out)
        print(f'{case} ({mode}): {last}')
        if code != 0 or err:
            problems.append(f'{case}: the writer ended {code}: {err.strip()[:300]}')
        if case in ('index', 'ahead'):
            if last != 'no error':
                problems.append(f'{case}: refused on a disk it fits: {last!r}')
            return problems
        m = re.match(r"caught 1105 Error writing to file '(.*)'\.$", last)
        if m is None:
            problems.append(f'{case}: the writer ended with {last!r}')
        elif mode == 'fsize' and os.path.basename(m.group(1)) != 't.cdx':
            problems.append(f'{case}: the error names {m.group(1)}, not t.cdx')
        if filler:
            os.remove(filler)
        if case == 'memo':
            if 'kept 1000 A' not in out.splitlines():
                problems.append(f'memo: the old value was not kept: {out!r}')
            after = open(fpt, 'rb').read()
            if after != before:
                problems.append(f'memo: the .fpt changed: {len(before)} bytes and next free block '
                                f'{before[:4].hex()} before, {len(after)} and {after[:4].hex()} after')
        else:
            check_table(tarsh, folder, case, out, setup_names, problems)
    finally:
        if mounted:
            subprocess.run(['umount', folder])
        shutil.rmtree(folder, ignore_errors=True)
    return problems


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    tarsh = os.path.abspath(sys.argv[1])
    mode = 'tmpfs' if '--tmpfs' in sys.argv else 'fsize'
    if mode == 'tmpfs' and os.geteuid() != 0:
        print('skipped: the full-disk cases mount a tmpfs, which needs root')
        return SKIP
    cases = [a for a in sys.argv[2:] if not a.startswith('--')]
    cases = cases or (list(TMPFS_CASES) if mode == 'tmpfs' else ['append', 'change'])
    problems = []
    for case in cases:
        problems += run_case(tarsh, case, mode)
    for p in problems:
        print('FAIL', p)
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main())
