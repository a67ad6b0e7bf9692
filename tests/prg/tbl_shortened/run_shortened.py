#!/usr/bin/env python3
"""A table cut short by another program while this engine has it open.

usage: run_shortened.py TARSH

For each way of holding the table (EXCLUSIVE for writing, EXCLUSIVE
NOUPDATE, SHARED for writing) setup.prg makes t (1000 records), holder.prg
opens it and reads near its end, and this script then cuts t.dbf to its
header and 100 records (as os.truncate in another program would) and lets
the holder go on: it reads a record the cut took and, open for writing,
rewrites one and appends one. The holder must end normally (no signal),
each of those statements with an error (2091 where the file is found
short), and the file must stay as short as it was cut: no write extends it
again with zero bytes. The next open (reopen.prg) must refuse the table or
accept no all-zero record.

Two more SHARED cases cut the file one byte into the record the holder
rewrites, inside its page, so that the mapping still shows that page (the
rest of the record as zero bytes) and the record read (700) is still
there: once with the record's lock taken by the statement, once with the
lock taken by LOCK() before the cut. The rewrite must still raise 2091
and leave the file as cut.
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
KEEP = 100


def tarsh_run(tarsh, program, folder, env=None):
    return subprocess.run([tarsh, os.path.join(HERE, program)], cwd=folder,
                          env=dict(os.environ, **(env or {})),
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)


# Each case: its name, the holder's mode, whether it holds the record's
# lock from before the cut, and whether the cut falls inside the rewritten
# record's page (else it keeps the first KEEP records).
CASES = [
    ('exclusive', 'exclusive', False, False),
    ('exclusive_read', 'exclusive_read', False, False),
    ('shared', 'shared', False, False),
    ('shared, cut in the page', 'shared', False, True),
    ('shared, locked before a cut in the page', 'shared', True, True),
]
REWRITTEN = 990
PAGE = 4096


def cut_length(header_length, record_length, in_page):
    """Where the file is cut: after KEEP records, or one byte into the
    rewritten record (a byte further when that is a page boundary)."""
    if not in_page:
        return header_length + KEEP * record_length
    cut = header_length + (REWRITTEN - 1) * record_length + 1
    return cut + 1 if cut % PAGE == 0 else cut


def run_mode(tarsh, mode, held=False, in_page=False):
    fails = []
    folder = tempfile.mkdtemp(prefix='tvk_cut_')
    try:
        done = tarsh_run(tarsh, 'setup.prg', folder)
        if done.returncode != 0:
            return [f'setup ended {done.returncode}: {done.stderr.decode()[:300]}']
        path = os.path.join(folder, 't.dbf')
        with open(path, 'rb') as f:
            head = f.read(12)
        header_length, record_length = struct.unpack('<HH', head[8:12])
        cut = cut_length(header_length, record_length, in_page)
        holder = subprocess.Popen([tarsh, os.path.join(HERE, 'holder.prg')], cwd=folder,
                                  env=dict(os.environ, HOLD_MODE=mode,
                                           HOLD_LOCK='1' if held else '0'),
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        deadline = time.time() + 30
        while not os.path.exists(os.path.join(folder, 'ready.txt')) and time.time() < deadline:
            if holder.poll() is not None:
                break
            time.sleep(0.02)
        os.truncate(path, cut)
        open(os.path.join(folder, 'cut.done'), 'w').close()
        try:
            out, err = holder.communicate(timeout=60)
        except subprocess.TimeoutExpired:
            holder.kill()
            out, err = holder.communicate()
        out, err = out.decode(errors='replace'), err.decode(errors='replace')
        print(f'{mode}: ' + ' | '.join(out.split('\n')[1:]).strip(' |'))
        if holder.returncode != 0:
            fails.append(f'holder ended with status {holder.returncode}: {err.strip()[:300]}')
        lines = [l.split() for l in out.splitlines() if l.strip()]
        steps = ['read'] if mode == 'exclusive_read' else ['read', 'rewrite', 'append']
        for step in steps:
            line = next((l for l in lines if len(l) > 1 and l[1] == step), None)
            if step == 'read' and in_page:
                if line is None or line[0] != 'ok':
                    fails.append(f'read of a record the cut left: {line}')
            elif line is None or line[0] != 'caught':
                fails.append(f'{step} after the cut: {line}')
            elif step != 'read' and line[2] != '2091':
                fails.append(f'{step} after the cut raised {line[2]}, not 2091')
        size = os.path.getsize(path)
        if size != cut:
            fails.append(f'the file was {cut} bytes after the cut and is {size} now')
        done = tarsh_run(tarsh, 'reopen.prg', folder)
        reopen = done.stdout.decode().split()
        print(f'{mode}: next open: {" ".join(reopen)}')
        if done.returncode != 0:
            fails.append(f'the next open ended {done.returncode}: {done.stderr.decode()[:300]}')
        elif reopen[:1] == ['opened'] and reopen[2] != '0':
            fails.append(f'the next open accepted {reopen[2]} records with id 0')
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    return fails


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    tarsh = os.path.abspath(sys.argv[1])
    fails = []
    for name, mode, held, in_page in CASES:
        fails += [f'{name}: {f}' for f in run_mode(tarsh, mode, held, in_page)]
    for f in fails:
        print('FAIL', f)
    return 1 if fails else 0


if __name__ == '__main__':
    sys.exit(main())
