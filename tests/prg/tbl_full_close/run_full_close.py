#!/usr/bin/env python3
"""The close of a table whose tags cannot be written on a full disk is an
error the program sees, never a success.

usage: run_full_close.py TARSH

A writer appends to a table with two tags opened EXCLUSIVE (the tags'
changes wait in memory until the close), then the disk fills up: on a small
tmpfs mounted for the test, filled by another file. The close then has to
write the tags and fails (the writer may grow no file by then: cutting its
table's file to the records gives back room the tags could otherwise use). Two ways of closing:
- USE in a TRY: the CATCH sees 1105;
- the program's end with the table open: tarsh reports 1105 and exits 1.
After the filler is removed the next open finds every record and both tags
whole (built again from the table when the close left its change mark).

Mounting needs root (CI runs the tests as root); elsewhere the test is
skipped with a message (exit status 77).
"""
import errno
import os
import resource
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
import table_processes  # noqa: E402

SKIP = 77
CHECKED = b'3000\nk 3000 true\nn 3000 true\nzz         5000\n'


def fill(folder):
    """Writes a filler file until the file system has no byte left."""
    with open(os.path.join(folder, 'filler'), 'wb', buffering=0) as f:
        size = 1 << 16
        while size >= 1:
            try:
                f.write(b'\xff' * size)
            except OSError as e:
                if e.errno != errno.ENOSPC:
                    raise
                size //= 2


def run(tarsh, folder, mode):
    """One writer's run in MODE ("use" or "end"); a list of what went wrong."""
    for name in os.listdir(folder):
        os.remove(os.path.join(folder, name))
    if not table_processes.set_up(tarsh, os.path.join(HERE, 'setup.prg'), folder):
        return ['setup failed']
    writer = table_processes.start(tarsh, os.path.join(HERE, 'writer.prg'), folder, MODE=mode)
    problems = []
    try:
        if not table_processes.wait_for(os.path.join(folder, 'ready'), [writer], 60):
            writer.kill()
            out, err = writer.communicate()
            return ['writer did not get ready: %r %r' % (out, err)]
        fill(folder)
        # The close first cuts the table's file to its records, giving back
        # the room the file had grown ahead of them, which may be enough for
        # the tags. The writer may therefore no longer grow any file either:
        # the tags' write fails as on a disk that stays full.
        resource.prlimit(writer.pid, resource.RLIMIT_FSIZE,
                   (os.path.getsize(os.path.join(folder, 't.cdx')),) * 2)
        open(os.path.join(folder, 'full'), 'w').close()
        out, err = writer.communicate(timeout=60)
    finally:
        if writer.poll() is None:
            writer.kill()
            writer.wait()
        if os.path.exists(os.path.join(folder, 'filler')):
            os.remove(os.path.join(folder, 'filler'))
    if mode == 'use':
        if writer.returncode != 0 or out != b'caught 1105\n':
            problems.append('USE on a full disk: exit %d, %r %r' % (writer.returncode, out, err))
    else:
        if writer.returncode != 1 or b'1105' not in err:
            problems.append('end on a full disk: exit %d, %r %r' % (writer.returncode, out, err))
    check = subprocess.run([tarsh, os.path.join(HERE, 'check.prg')], cwd=folder,
                           capture_output=True, timeout=120)
    if check.returncode != 0 or check.stdout != CHECKED or check.stderr:
        problems.append('after the space came back (%s): exit %d, %r %r'
                        % (mode, check.returncode, check.stdout, check.stderr))
    return problems


def main():
    tarsh = sys.argv[1]
    if os.geteuid() != 0:
        print('skipped: mounting a small tmpfs needs root')
        return SKIP
    folder = tempfile.mkdtemp(prefix='tarvokit-full-close-')
    mounted = subprocess.run(['mount', '-t', 'tmpfs', '-o', 'size=2m', 'tmpfs', folder],
                             capture_output=True)
    if mounted.returncode != 0:
        os.rmdir(folder)
        print('skipped: cannot mount a tmpfs: ' + mounted.stderr.decode().strip())
        return SKIP
    try:
        problems = run(tarsh, folder, 'use') + run(tarsh, folder, 'end')
    finally:
        subprocess.run(['umount', folder])
        os.rmdir(folder)
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main())
