#!/usr/bin/env python3
"""Start-up cost of the hosts, beside lua5.4 and python3, and CGI throughput.

usage: bench/startup/run_startup.py [BUILD_DIR]   (default: build)

Part 1 runs, alternating, `tarsh one.prg` (a program printing 1), tarvocgi
with a trivial page, `lua5.4 -e 'print(1)'` and `python3 -S -c 'print(1)'`,
RUNS times each, and prints the median processor time (user + system of the
child, from wait4), wall time and page faults of each, with the ratios to
lua5.4. Processor time and page faults are the figures to compare on a
loaded machine; the load average is printed with them.

Part 2 starts lighttpd on 127.0.0.1 with tarvocgi in the document root as a
CGI program (a request for /tarvocgi/page.prg names the page in PATH_INFO),
and sends requests for the trivial page from 1, 8 and 32 client threads over
kept-alive connections, each level for at most SECONDS seconds, and prints
requests per second.
"""
import http.client
import os
import shutil
import socket
import statistics
import subprocess
import sys
import tempfile
import threading
import time

RUNS = 41
SECONDS = 4.0
LEVELS = [1, 8, 32]
PAGE = '? "Hello"\n'


def run_once(argv, env):
    """Processor seconds, wall seconds and page faults of one run of argv
    (its output discarded)."""
    start = time.perf_counter()
    devnull = os.open(os.devnull, os.O_RDWR)
    try:
        pid = os.posix_spawn(argv[0], argv, env,
                             file_actions=[(os.POSIX_SPAWN_DUP2, devnull, 0),
                                           (os.POSIX_SPAWN_DUP2, devnull, 1)])
    finally:
        os.close(devnull)
    _, status, usage = os.wait4(pid, 0)
    wall = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit('%s failed' % ' '.join(argv))
    return usage.ru_utime + usage.ru_stime, wall, usage.ru_minflt + usage.ru_majflt


def startup_table(cases):
    cpu = {name: [] for name, _, _ in cases}
    wall = {name: [] for name, _, _ in cases}
    faults = {name: [] for name, _, _ in cases}
    for _ in range(RUNS):
        for name, argv, env in cases:
            c, w, f = run_once(argv, env)
            cpu[name].append(c)
            wall[name].append(w)
            faults[name].append(f)
    lua_cpu = statistics.median(cpu['lua5.4 -e'])
    print('%-22s %10s %10s %12s %10s' % ('start-up (median of %d)' % RUNS, 'cpu ms', 'wall ms',
                                          'page faults', 'cpu/lua'))
    for name, _, _ in cases:
        c = statistics.median(cpu[name])
        print('%-22s %10.2f %10.2f %12d %10.2f' % (name, c * 1000, statistics.median(wall[name]) * 1000,
                                                  statistics.median(faults[name]), c / lua_cpu))


def free_port():
    with socket.socket() as s:
        s.bind(('127.0.0.1', 0))
        return s.getsockname()[1]


def start_lighttpd(folder, root, port, host):
    config = os.path.join(folder, 'lighttpd.conf')
    with open(config, 'w') as f:
        f.write('server.document-root = "%s"\n' % root)
        f.write('server.bind = "127.0.0.1"\nserver.port = %d\n' % port)
        f.write('server.modules = ( "mod_cgi" )\n')
        f.write('server.max-connections = 256\n')
        f.write('server.errorlog = "%s"\n' % os.path.join(folder, 'error.log'))
        f.write('cgi.assign = ( "/tarvocgi" => "" )\n')
    os.symlink(host, os.path.join(root, 'tarvocgi'))
    server = subprocess.Popen(['lighttpd', '-D', '-f', config],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    deadline = time.time() + 20
    while time.time() < deadline and server.poll() is None:
        try:
            socket.create_connection(('127.0.0.1', port), timeout=0.5).close()
            return server
        except OSError:
            time.sleep(0.1)
    sys.exit('lighttpd did not start')


def client(port, stop_at, counts, errors, index):
    conn = http.client.HTTPConnection('127.0.0.1', port, timeout=30)
    done = 0
    while time.perf_counter() < stop_at:
        try:
            conn.request('GET', '/tarvocgi/page.prg')
            response = conn.getresponse()
            body = response.read()
            if response.status != 200 or body.strip() != b'Hello':
                errors[index] += 1
            done += 1
        except (OSError, http.client.HTTPException):
            errors[index] += 1
            conn.close()
            conn = http.client.HTTPConnection('127.0.0.1', port, timeout=30)
    conn.close()
    counts[index] = done


def throughput(port):
    print('%-22s %12s %12s' % ('CGI through lighttpd', 'requests/s', 'errors'))
    for level in LEVELS:
        counts, errors = [0] * level, [0] * level
        start = time.perf_counter()
        stop_at = start + SECONDS
        threads = [threading.Thread(target=client, args=(port, stop_at, counts, errors, i))
                   for i in range(level)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        elapsed = time.perf_counter() - start
        print('%-22s %12.1f %12d' % ('concurrency %d' % level, sum(counts) / elapsed, sum(errors)))


def main():
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    build = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, 'build')
    tarsh = os.path.abspath(os.path.join(build, 'src/hosts/shell/tarsh'))
    tarvocgi = os.path.abspath(os.path.join(build, 'src/hosts/cgi/tarvocgi'))
    lua, python = shutil.which('lua5.4'), shutil.which('python3')
    python = os.path.realpath(subprocess.run([python, '-c', 'import sys; print(sys.executable)'],
                                             capture_output=True, text=True).stdout.strip())
    folder = tempfile.mkdtemp(prefix='bench-startup-')
    docroot = os.path.join(folder, 'root')
    os.mkdir(docroot)
    one = os.path.join(folder, 'one.prg')
    with open(one, 'w') as f:
        f.write('? 1\n')
    page = os.path.join(docroot, 'page.prg')
    with open(page, 'w') as f:
        f.write(PAGE)
    base_env = {'PATH': '/usr/bin:/bin', 'LANG': os.environ.get('LANG', 'C.UTF-8')}
    cgi_env = dict(base_env, GATEWAY_INTERFACE='CGI/1.1', REQUEST_METHOD='GET',
                   SCRIPT_FILENAME=page, PATH_TRANSLATED=page, QUERY_STRING='')
    cases = [
        ('tarsh one.prg', [tarsh, one], base_env),
        ('tarvocgi page.prg', [tarvocgi], cgi_env),
        ('lua5.4 -e', [lua, '-e', 'print(1)'], base_env),
        ('python3 -S -c', [python, '-S', '-c', 'print(1)'], base_env),
    ]
    print('cores: %d   load average: %.1f %.1f %.1f' % ((os.cpu_count(),) + os.getloadavg()))
    startup_table(cases)
    port = free_port()
    server = start_lighttpd(folder, docroot, port, tarvocgi)
    try:
        throughput(port)
    finally:
        server.terminate()
        server.wait(timeout=10)
        shutil.rmtree(folder, ignore_errors=True)
    print('load average after: %.1f %.1f %.1f' % os.getloadavg())
    return 0


if __name__ == '__main__':
    sys.exit(main())
