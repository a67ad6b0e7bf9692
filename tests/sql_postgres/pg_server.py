#!/usr/bin/env python3
"""Starts and stops the PostgreSQL server that the SQL tests connect to.

usage: pg_server.py start STATE BINDIR DRIVER
       pg_server.py stop STATE

start makes a fresh cluster in a new temporary folder and starts its server
there, listening on a Unix socket in that folder only (no TCP port), with
trust authentication: the folder is private to the server's user, so only
that user and root reach the socket. The database superuser is "tarvo" and
the database "postgres". The server runs as the calling user, or as
"nobody" when that is root (initdb refuses root); the folder then belongs
to nobody. STATE (a JSON file) receives the folder and the ODBC connection
string through DRIVER (the psqlODBC Unicode driver's library); a server
that an earlier, interrupted run left behind in STATE is stopped first.

stop stops the server of STATE and removes its folder and STATE.
"""
import json
import os
import pwd
import shutil
import subprocess
import sys
import tempfile

PORT = 5432  # names the socket file only; the folder is private
SETTINGS = """
listen_addresses = ''
unix_socket_directories = '{folder}'
unix_socket_permissions = 0700
port = {port}
max_connections = 40
shared_buffers = 16MB
fsync = off
synchronous_commit = off
full_page_writes = off
"""


def server_user():
    """The account the server runs as: None for the caller, else nobody."""
    if os.geteuid() != 0:
        return None
    return pwd.getpwnam('nobody')


def run_as(user, folder, command, **kwargs):
    """Runs the command in the server's folder (the caller's may be closed
    to the server's user), as that user."""
    if user is not None:
        kwargs.update(user=user.pw_uid, group=user.pw_gid, extra_groups=[],
                      env=dict(os.environ, HOME=user.pw_dir))
    kwargs.setdefault('check', True)
    return subprocess.run(command, stdin=subprocess.DEVNULL, cwd=folder, **kwargs)


def stop(state_path):
    try:
        with open(state_path) as f:
            state = json.load(f)
    except (OSError, ValueError):
        return
    data = os.path.join(state['folder'], 'data')
    if os.path.isdir(data):
        run_as(server_user(), state['folder'], [os.path.join(state['bindir'], 'pg_ctl'), 'stop', '-s',
                               '-D', data, '-m', 'fast', '-w', '-t', '30'],
               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
    shutil.rmtree(state['folder'], ignore_errors=True)
    os.unlink(state_path)


def start(state_path, bindir, driver):
    stop(state_path)
    user = server_user()
    folder = os.path.realpath(tempfile.mkdtemp(prefix='tarvo-pg-'))
    if user is not None:
        os.chown(folder, user.pw_uid, user.pw_gid)
    data = os.path.join(folder, 'data')
    state = {'folder': folder, 'bindir': bindir,
             'connection': ';'.join([
                 'Driver=' + driver, 'Servername=' + folder, 'Port=%d' % PORT,
                 'Database=postgres', 'Username=tarvo',
                 # Boolean columns as SQL_BIT, not as text.
                 'BoolsAsChar=0'])}
    with open(state_path, 'w') as f:
        json.dump(state, f)
    quiet = {'stdout': subprocess.DEVNULL, 'stderr': subprocess.PIPE}
    try:
        run_as(user, folder, [os.path.join(bindir, 'initdb'), '-D', data, '-U', 'tarvo',
                      '--auth=trust', '--no-locale', '-E', 'UTF8', '--no-sync'], **quiet)
        with open(os.path.join(data, 'postgresql.conf'), 'a') as f:
            f.write(SETTINGS.format(folder=folder, port=PORT))
        run_as(user, folder, [os.path.join(bindir, 'pg_ctl'), 'start', '-s', '-w', '-t', '60',
                      '-D', data, '-l', os.path.join(folder, 'server.log')], **quiet)
    except subprocess.CalledProcessError as e:
        sys.stderr.write(e.stderr.decode(errors='replace'))
        log = os.path.join(folder, 'server.log')
        if os.path.exists(log):
            sys.stderr.write(open(log, errors='replace').read())
        stop(state_path)
        return 1
    print('server in ' + folder)
    return 0


def main():
    if len(sys.argv) == 5 and sys.argv[1] == 'start':
        return start(sys.argv[2], sys.argv[3], sys.argv[4])
    if len(sys.argv) == 3 and sys.argv[1] == 'stop':
        stop(sys.argv[2])
        return 0
    sys.stderr.write(__doc__)
    return 2


if __name__ == '__main__':
    sys.exit(main())
