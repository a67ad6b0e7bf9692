#!/usr/bin/env python3
"""Start-up cost of the hosts, beside lua5.4 and python3, and CGI throughput.

usage: bench/startup/run_startup.py [--page] [--repeat N] [BUILD_DIR]   (default: build)
  --page      part 2 alone
  --repeat N  rounds of part 3 (default 5)

Part 1 runs, alternating, `tarsh one.prg` (a program printing 1), tarvocgi
with a trivial page, `lua5.4 -e 'print(1)'` and `python3 -S -c 'print(1)'`,
RUNS times each, and prints the median processor time (user + system of the
child, from wait4), wall time and page faults of each, with the ratios to
lua5.4. Processor time and page faults are the figures to compare on a
loaded machine; the load average is printed with them. Parts 1 and 2 run
every program on one processor (the first this bench may use, or the one
`taskset -c N` gives it), so that both sides run on the same one. In
parts 1 to 3 the programs take turns, each round starting one program
further along, so that none always follows the same one (in_turn).

Part 2, the bench page: a query parameter, a SEEK in a table of 10^5 rows
and 50 rows of HTML with every name escaped; beside it the same page in
lua5.4 with luasql's SQLite driver (Debian's lua-sql-sqlite3; the row is
left out when it is missing) and in python3 with sqlite3, both reading a
SQLite file of the same rows by its primary key. Each page runs once under
valgrind's callgrind (instructions a request), once under strace (system
calls a request, of them write and readlink; left out without strace) and
RUNS times, alternating, for the median processor time and page faults,
with the ratios to lua5.4.

Part 3 starts lighttpd on 127.0.0.1 with tarvocgi in the document root as a
CGI program (a request for /tarvocgi/page.prg names the page in PATH_INFO)
and the Lua and Python pages assigned to their interpreters, and sends
requests for the trivial page and for each bench page from 1, 8 and 32
client threads over kept-alive connections, each level for SECONDS
seconds. It does so in REPEAT rounds, the pages taking turns within each
round, and prints the median requests per second of each page at each
level, with the ratio of the engine's bench page to Lua's (median of the
rounds' ratios) and the lowest and highest of those ratios.
"""
import http.client
import os
import re
import shutil
import socket
import statistics
import subprocess
import sys
import tempfile
import threading
import time

RUNS = 101
SECONDS = 4.0
REPEAT = 5
LEVELS = [1, 8, 32]
PAGE = '? "Hello"\n'
ROWS = 100000
KEY = 54321

# The table of the bench page: ROWS rows keyed by id, each with a name of 40
# characters holding the five markup characters.
MAKE_TABLE = '''
CREATE TABLE "%(table)s" (id I, name C(40))
FOR i = 1 TO %(rows)d
   APPEND BLANK
   REPLACE id WITH i
   REPLACE name WITH "Smith & Sons <" + LTRIM(STR(i)) + "> 'x' " + CHR(34) + "y" + CHR(34)
ENDFOR
INDEX ON id TAG id
USE
'''

ENGINE_PAGE = '''LOCAL query, n
query = http.parsequery(GETENV("QUERY_STRING"))
USE ("%(table)s") SHARED
SET ORDER TO TAG id
SEEK VAL(query.Item("k"))
?? "<table>"
n = 0
SCAN REST WHILE n < 50
   n = n + 1
   ? "<tr><td>" + LTRIM(STR(id)) + "</td><td>" + html.escape(name) + "</td></tr>"
ENDSCAN
? "</table>"
'''

LUA_PAGE = '''local driver = require "luasql.sqlite3"
local query = {}
for k, v in (os.getenv("QUERY_STRING") or ""):gmatch("([^&=]+)=([^&]*)") do query[k] = v end
local entities = {["&"] = "&amp;", ['"'] = "&quot;", ["'"] = "&apos;", ["<"] = "&lt;", [">"] = "&gt;"}
local env = driver.sqlite3()
local con = env:connect("%(db)s")
io.write("Content-type: text/html\\r\\n\\r\\n<table>")
local cur = con:execute("SELECT id, name FROM bench WHERE id >= " .. math.tointeger(tonumber(query.k)) ..
                        " ORDER BY id LIMIT 50")
local row = cur:fetch({}, "n")
while row do
   io.write("\\n<tr><td>", row[1], "</td><td>", (row[2]:gsub("[&\\"'<>]", entities)), "</td></tr>")
   row = cur:fetch(row, "n")
end
io.write("\\n</table>")
cur:close()
con:close()
env:close()
'''

PYTHON_PAGE = '''import html, os, sqlite3, sys
from urllib.parse import parse_qs
query = parse_qs(os.environ.get("QUERY_STRING", ""))
con = sqlite3.connect("%(db)s")
out = ["Content-type: text/html\\r\\n\\r\\n<table>"]
for id, name in con.execute("SELECT id, name FROM bench WHERE id >= ? ORDER BY id LIMIT 50",
                            (int(query["k"][0]),)):
    out.append("\\n<tr><td>%%d</td><td>%%s</td></tr>" %% (id, html.escape(name)))
out.append("\\n</table>")
sys.stdout.write("".join(out))
con.close()
'''


def in_turn(items, round_number):
    """The items in the order of one round: each round starts one further
    along. A run pays for what the run before it left (caches emptied,
    memory to take back), and python3's page leaves the most; in a fixed
    order the same page always followed it, which moved its ratio by 5-10%."""
    at = round_number % len(items)
    return items[at:] + items[:at]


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
    for round_number in range(RUNS):
        for name, argv, env in in_turn(cases, round_number):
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


def start_lighttpd(folder, root, port, host, lua, python):
    config = os.path.join(folder, 'lighttpd.conf')
    with open(config, 'w') as f:
        f.write('server.document-root = "%s"\n' % root)
        f.write('server.bind = "127.0.0.1"\nserver.port = %d\n' % port)
        f.write('server.modules = ( "mod_cgi" )\n')
        f.write('server.max-connections = 256\n')
        f.write('server.errorlog = "%s"\n' % os.path.join(folder, 'error.log'))
        f.write('cgi.assign = ( "/tarvocgi" => "", ".lua" => "%s", ".py" => "%s" )\n'
                % (lua, python))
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


def client(port, path, check, stop_at, counts, errors, index):
    conn = http.client.HTTPConnection('127.0.0.1', port, timeout=30)
    done = 0
    while time.perf_counter() < stop_at:
        try:
            conn.request('GET', path)
            response = conn.getresponse()
            body = response.read()
            if response.status != 200 or not check(body):
                errors[index] += 1
            done += 1
        except (OSError, http.client.HTTPException):
            errors[index] += 1
            conn.close()
            conn = http.client.HTTPConnection('127.0.0.1', port, timeout=30)
    conn.close()
    counts[index] = done


def requests_per_second(port, path, check, level):
    """Requests per second and errors of level clients asking for path for
    SECONDS seconds."""
    counts, errors = [0] * level, [0] * level
    start = time.perf_counter()
    stop_at = start + SECONDS
    threads = [threading.Thread(target=client, args=(port, path, check, stop_at, counts, errors, i))
               for i in range(level)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    return sum(counts) / (time.perf_counter() - start), sum(errors)


def throughput(port, pages, repeat):
    """Median requests per second of each page at each level over repeat
    rounds, the pages taking turns within a round, with the ratio of the
    engine's bench page to Lua's: the median of the rounds' ratios, and the
    lowest and highest."""
    engine, lua = 'tarvocgi bench.prg', 'lua5.4 page.lua'
    print('%-22s %6s %12s %7s %8s %16s' % ('CGI through lighttpd', 'level', 'requests/s', 'errors',
                                           'prg/lua', 'prg/lua lo-hi'))
    for level in LEVELS:
        rates = {name: [] for name, _, _ in pages}
        errors = {name: 0 for name, _, _ in pages}
        for round_number in range(repeat):
            for name, path, check in in_turn(pages, round_number):
                rate, failed = requests_per_second(port, path, check, level)
                rates[name].append(rate)
                errors[name] += failed
        ratios = [e / l for e, l in zip(rates[engine], rates.get(lua, [])) if l > 0]
        for name, _, _ in pages:
            spread = '%7.2f-%-7.2f' % (min(ratios), max(ratios)) if ratios and name == lua else ''
            ratio = '%8.2f' % statistics.median(ratios) if ratios and name == lua else '%8s' % '-'
            print('%-22s %6d %12.1f %7d %s %16s' % (name, level, statistics.median(rates[name]),
                                                     errors[name], ratio, spread))


def count_instructions(argv, env, folder):
    """Instructions one run of argv executes, counted by callgrind."""
    out = os.path.join(folder, 'callgrind.out')
    run = subprocess.run(['valgrind', '--tool=callgrind', '--callgrind-out-file=' + out] + argv,
                         env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=600)
    found = re.search(rb'Collected : (\d+)', run.stderr)
    if run.returncode != 0 or not found:
        sys.exit('%s failed under callgrind:\n%s' % (' '.join(argv), run.stderr.decode()))
    os.remove(out)
    return int(found.group(1))


def count_syscalls(argv, env, folder):
    """System calls of one run of argv, in all and of a few kinds, counted by
    strace; None without strace."""
    if not shutil.which('strace'):
        return None
    out = os.path.join(folder, 'strace.out')
    subprocess.run(['strace', '-f', '-c', '-o', out] + argv, env=env, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=600, check=True)
    calls = {}
    with open(out) as f:
        for line in f:
            fields = line.split()
            if len(fields) >= 5 and fields[3].isdigit():
                calls[fields[-1]] = int(fields[3])
    os.remove(out)
    return calls


def make_tables(tarsh, folder):
    """The engine's table with its tag, and the SQLite file of the same rows."""
    table = os.path.join(folder, 'bench.dbf')
    maker = os.path.join(folder, 'make_table.prg')
    with open(maker, 'w') as f:
        f.write(MAKE_TABLE % {'table': table, 'rows': ROWS})
    subprocess.run([tarsh, maker], check=True, stdout=subprocess.DEVNULL)
    db = os.path.join(folder, 'bench.sqlite')
    import sqlite3
    con = sqlite3.connect(db)
    con.execute('CREATE TABLE bench (id INTEGER PRIMARY KEY, name TEXT)')
    con.executemany('INSERT INTO bench VALUES (?, ?)',
                    ((i, ('Smith & Sons <%d> \'x\' "y"' % i).ljust(40)) for i in range(1, ROWS + 1)))
    con.commit()
    con.close()
    return table, db


def has_luasql(lua):
    return subprocess.run([lua, '-e', 'require "luasql.sqlite3"'], stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL).returncode == 0


def bench_page_table(cases, folder):
    """Instructions (one run under callgrind), median processor time and
    page faults (RUNS runs, the pages taking turns) and system calls of each
    page's request, with the ratios to lua5.4's page."""
    instructions, syscalls = {}, {}
    cpu = {name: [] for name, _, _ in cases}
    faults = {name: [] for name, _, _ in cases}
    for name, argv, env in cases:
        instructions[name] = count_instructions(argv, env, folder)
        syscalls[name] = count_syscalls(argv, env, folder)
    for round_number in range(RUNS):
        for name, argv, env in in_turn(cases, round_number):
            c, _, f = run_once(argv, env)
            cpu[name].append(c * 1000)
            faults[name].append(f)
    cpu = {name: statistics.median(times) for name, times in cpu.items()}
    faults = {name: statistics.median(counts) for name, counts in faults.items()}
    lua = 'lua5.4 page.lua'
    print('%-22s %13s %8s %8s %8s %7s %7s %9s %7s %9s' % (
        'bench page request', 'instructions', 'ins/lua', 'cpu ms', 'cpu/lua', 'faults', 'pf/lua',
        'syscalls', 'writes', 'readlinks'))
    for name, _, _ in cases:
        ratio = lambda d, width: '%*.2f' % (width, d[name] / d[lua]) if lua in d else '%*s' % (width, '-')
        calls = syscalls[name]
        counts = ('%9d %7d %9d' % (calls.get('total', 0), calls.get('write', 0), calls.get('readlink', 0))
                  if calls is not None else '%9s %7s %9s' % ('-', '-', '-'))
        print('%-22s %13d %s %8.2f %s %7d %s %s' % (name, instructions[name], ratio(instructions, 8),
                                                   cpu[name], ratio(cpu, 8), faults[name],
                                                   ratio(faults, 7), counts))


def main():
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    args = sys.argv[1:]
    page_only = '--page' in args
    args = [a for a in args if a != '--page']
    repeat = REPEAT
    if '--repeat' in args:
        at = args.index('--repeat')
        repeat = int(args[at + 1])
        del args[at:at + 2]
    build = args[0] if args else os.path.join(root, 'build')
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
    try:
        table, db = make_tables(tarsh, folder)
        pages = {'bench.prg': ENGINE_PAGE % {'table': table}, 'page.lua': LUA_PAGE % {'db': db},
                 'page.py': PYTHON_PAGE % {'db': db}}
        for name, text in pages.items():
            with open(os.path.join(docroot, name), 'w') as f:
                f.write(text)
        query = 'k=%d' % KEY
        bench_prg = os.path.join(docroot, 'bench.prg')
        page_cases = [
            ('tarvocgi bench.prg', [tarvocgi],
             dict(cgi_env, SCRIPT_FILENAME=bench_prg, PATH_TRANSLATED=bench_prg, QUERY_STRING=query)),
            ('lua5.4 page.lua', [lua, os.path.join(docroot, 'page.lua')],
             dict(cgi_env, QUERY_STRING=query)),
            ('python3 page.py', [python, os.path.join(docroot, 'page.py')],
             dict(cgi_env, QUERY_STRING=query)),
        ]
        lua_sql = has_luasql(lua)
        if not lua_sql:
            print('lua5.4 page.lua left out: luasql.sqlite3 is missing (lua-sql-sqlite3)')
            page_cases = [c for c in page_cases if c[0] != 'lua5.4 page.lua']
        print('cores: %d   load average: %.1f %.1f %.1f' % ((os.cpu_count(),) + os.getloadavg()))
        processors = os.sched_getaffinity(0)
        os.sched_setaffinity(0, {min(processors)})  # inherited by each program
        print('parts 1 and 2 on processor %d' % min(processors))
        if not page_only:
            startup_table(cases)
        bench_page_table(page_cases, folder)
        os.sched_setaffinity(0, processors)
        if page_only:
            return 0
        fifty_rows = lambda body: body.count(b'<tr>') == 50
        served = [('tarvocgi page.prg', '/tarvocgi/page.prg', lambda body: body.strip() == b'Hello'),
                  ('tarvocgi bench.prg', '/tarvocgi/bench.prg?' + query, fifty_rows),
                  ('python3 page.py', '/page.py?' + query, fifty_rows)]
        if lua_sql:
            served.insert(2, ('lua5.4 page.lua', '/page.lua?' + query, fifty_rows))
        port = free_port()
        server = start_lighttpd(folder, docroot, port, tarvocgi, lua, python)
        try:
            throughput(port, served, repeat)
        finally:
            server.terminate()
            server.wait(timeout=10)
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    print('load average after: %.1f %.1f %.1f' % os.getloadavg())
    return 0


if __name__ == '__main__':
    sys.exit(main())
