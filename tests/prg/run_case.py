#!/usr/bin/env python3
"""Runs one case of the language suite under tarsh and compares its output.

usage: run_case.py TARSH CASE [EXPECTED]

CASE.prg runs as `tarsh CASE.prg` (plus the words of CASE.args, if present);
CASE.session is fed to `tarsh` on standard input. Both run in the case's
folder. Standard output must equal CASE.out byte for byte, standard error
CASE.err (empty when absent), the exit status CASE.status (0 when absent).
"@DIR@" in expected texts stands for the folder's canonical path. With
EXPECTED (a path without extension), the expected texts and the other side
files are read from EXPECTED.* instead: a program kept elsewhere (the
examples) is checked by files kept here.

Every case runs under the locale LANG=C, whatever the machine's is (the
locale chooses the default character set); CASE.env, lines NAME=VALUE,
adds to or replaces entries of the environment the case runs with.

A case with a CASE.scratch file (its content is ignored) runs in a fresh
temporary folder instead, so that the tables and files it makes vanish
afterwards; "@TMP@" in expected texts stands for that folder's canonical
path. "@FIXTURES@" in CASE.args stands for the shared folder of tables
written by other programs; when that folder is absent the case is skipped
(exit status 77). "@SQLITE_ODBC@" in CASE.args stands for the SQLite ODBC
driver library named by the environment variable TARVOKIT_SQLITE_ODBC_DRIVER;
when it is unset or empty the case is skipped too. "@POSTGRES@" stands for
the ODBC connection string of the test PostgreSQL server, read from the
file named by TARVOKIT_POSTGRES_STATE (written by
tests/sql_postgres/pg_server.py); skipped when that variable is empty.
"""
import difflib
import json
import os
import shutil
import subprocess
import sys
import tempfile

FIXTURES = os.path.realpath(os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                         '..', '..', '..', 'shared', 'fixtures', 'tables'))
SKIP = 77


def expected(base, ext, folder, default, scratch=''):
    path = base + ext
    if not os.path.exists(path):
        return default
    with open(path, 'rb') as f:
        return f.read().replace(b'@DIR@', folder.encode()).replace(b'@TMP@', scratch.encode())


def show_diff(what, want, got):
    lines = difflib.unified_diff(
        want.decode('utf-8', 'replace').splitlines(True),
        got.decode('utf-8', 'replace').splitlines(True),
        'expected ' + what, 'actual ' + what)
    sys.stdout.write(''.join(lines) + '\n')


def main():
    tarsh, case = sys.argv[1], sys.argv[2]
    folder = os.path.realpath(os.path.dirname(case))
    base = sys.argv[3] if len(sys.argv) > 3 else os.path.splitext(case)[0]
    extra = expected(base, '.args', folder, b'').decode().split()
    if any('@FIXTURES@' in word for word in extra):
        if not os.path.isdir(FIXTURES):
            print('skipped: no folder ' + FIXTURES)
            return SKIP
        extra = [word.replace('@FIXTURES@', FIXTURES) for word in extra]
    if any('@SQLITE_ODBC@' in word for word in extra):
        driver = os.environ.get('TARVOKIT_SQLITE_ODBC_DRIVER', '')
        if not driver:
            print('skipped: no SQLite ODBC driver (package libsqliteodbc)')
            return SKIP
        extra = [word.replace('@SQLITE_ODBC@', driver) for word in extra]
    if any('@POSTGRES@' in word for word in extra):
        state = os.environ.get('TARVOKIT_POSTGRES_STATE', '')
        if not state:
            print('skipped: no PostgreSQL server programs or ODBC driver'
                  ' (packages postgresql, odbc-postgresql)')
            return SKIP
        with open(state) as f:
            connection = json.load(f)['connection']
        extra = [word.replace('@POSTGRES@', connection) for word in extra]
    if os.path.exists(base + '.scratch'):
        scratch = os.path.realpath(tempfile.mkdtemp(prefix='tarvo-prg-'))
        try:
            return run_case(tarsh, case, base, folder, scratch, scratch, extra)
        finally:
            shutil.rmtree(scratch, ignore_errors=True)
    return run_case(tarsh, case, base, folder, folder, '', extra)


def case_environment(base, folder):
    """The machine's environment under the C locale, then CASE.env's entries."""
    env = {k: v for k, v in os.environ.items() if k != 'LANG' and not k.startswith('LC_')}
    env['LANG'] = 'C'
    for line in expected(base, '.env', folder, b'').decode().splitlines():
        if '=' in line:
            name, value = line.split('=', 1)
            env[name] = value
    return env


def run_case(tarsh, case, base, folder, cwd, scratch, extra):
    if case.endswith('.session'):
        with open(case, 'rb') as f:
            stdin = f.read()
        command = [tarsh]
    else:
        stdin = b''
        name = os.path.basename(case)
        command = [tarsh, name if cwd == folder else os.path.join(folder, name)] + extra
    run = subprocess.run(command, cwd=cwd, input=stdin, capture_output=True, timeout=120,
                         env=case_environment(base, folder))
    ok = True
    want_out = expected(base, '.out', folder, b'', scratch)
    want_err = expected(base, '.err', folder, b'', scratch)
    want_status = int(expected(base, '.status', folder, b'0').decode().strip() or '0')
    if run.stdout != want_out:
        show_diff('stdout', want_out, run.stdout)
        ok = False
    if run.stderr != want_err:
        show_diff('stderr', want_err, run.stderr)
        ok = False
    if run.returncode != want_status:
        print('exit status %d, expected %d' % (run.returncode, want_status))
        ok = False
    return 0 if ok else 1


if __name__ == '__main__':
    sys.exit(main())
