#!/usr/bin/env python3
"""Writes src/hosts/startup_order.txt: the functions a host runs, and the
variables and constant tables it reads or writes, when it starts and serves
a page, for the hosts' link to place side by side.

A host is a 3 MB program of which a CGI request runs about 1,200 functions.
Linked in the order of their source files those lie on 330 pages of code,
and each page costs the request a page fault or more and cold misses of the
processor's caches; the tables and variables it touches are spread the same
way. The hosts' link (lld's --symbol-ordering-file, see tarvokit_host in
CMakeLists.txt) puts the symbols this file names first in their sections,
so what a start touches sits on few pages.

The list is made by running the built hosts under valgrind's lackey, which
reports the address of every instruction run and every memory access:
tarvocgi with a page that prints a line, tarvocgi with a page that reads a
query parameter, seeks in a table with a tag, scans 50 rows and escapes
them as HTML (the pages of bench/startup/run_startup.py), and tarsh with
a program that prints a number. Every function of the host binary that
runs in any of them, and every variable or table of it that is read or
written, is listed (its symbol name as the linker sees it), sorted by
name so that the file changes little from one run to the next. A name the link no longer finds is skipped, and a new
function missing from the list is only placed with the rest of the code:
a stale list costs speed, never correctness. Run this again after a large
change to start-up, the compiler or the page's path through the engine.

usage: tools/gen_startup_order.py [BUILD_DIR] [--output FILE]
  BUILD_DIR  the release build whose hosts run (default: build)
  --output   where to write (default: src/hosts/startup_order.txt)
"""
import bisect
import os
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# The pages are those bench/startup/run_startup.py measures.
sys.path.insert(0, os.path.join(ROOT, 'bench', 'startup'))
import run_startup  # noqa: E402

HEADER = '''\
# The functions, variables and tables a host touches as it starts and serves
# a page, for the hosts' link to place side by side (lld
# --symbol-ordering-file). Written by tools/gen_startup_order.py; a stale
# list costs speed only.
'''

# nm's letters of the symbols the list may name: code, constant tables,
# initialised and zeroed variables, weak and unique ones.
SYMBOL_KINDS = set('tTwWiIrRdDbBvVu')


def touched_addresses(argv, env, folder):
    """Every address one run of argv executes or reads or writes, from
    valgrind's lackey ("I  addr,size", " L addr,size", " S ...", " M ...")."""
    out = os.path.join(folder, 'lackey.out')
    run = subprocess.run(['valgrind', '--tool=lackey', '--trace-mem=yes', '--log-file=' + out] + argv,
                         env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=600)
    if run.returncode != 0:
        sys.exit('%s failed under lackey:\n%s' % (' '.join(argv), run.stderr.decode()))
    addresses = set()
    with open(out) as f:
        for line in f:
            if line[:2] in ('I ', ' L', ' S', ' M'):
                addresses.add(int(line[3:].split(',', 1)[0], 16))
    os.remove(out)
    return addresses


def symbol_names(binary, addresses):
    """The names of the symbols of binary (functions, variables, tables)
    whose bytes hold any of the addresses."""
    symbols = []
    listing = subprocess.run(['nm', '--defined-only', '--print-size', binary],
                             capture_output=True, text=True, check=True).stdout
    for line in listing.splitlines():
        fields = line.split()
        if len(fields) == 4 and fields[2] in SYMBOL_KINDS:
            symbols.append((int(fields[0], 16), int(fields[1], 16), fields[3]))
    symbols.sort()
    starts = [s[0] for s in symbols]
    names = set()
    for address in addresses:
        i = bisect.bisect_right(starts, address) - 1
        if i >= 0 and address < symbols[i][0] + max(symbols[i][1], 1):
            names.add(symbols[i][2])
    return names


def main():
    args = sys.argv[1:]
    output = os.path.join(ROOT, 'src/hosts/startup_order.txt')
    if '--output' in args:
        at = args.index('--output')
        output = args[at + 1]
        del args[at:at + 2]
    build = os.path.abspath(args[0] if args else os.path.join(ROOT, 'build'))
    tarsh = os.path.join(build, 'src/hosts/shell/tarsh')
    tarvocgi = os.path.join(build, 'src/hosts/cgi/tarvocgi')
    if not shutil.which('valgrind'):
        sys.exit('gen_startup_order: valgrind is needed')
    folder = tempfile.mkdtemp(prefix='startup-order-')
    try:
        table = os.path.join(folder, 'people.dbf')
        pages = {'make.prg': run_startup.MAKE_TABLE % {'table': table, 'rows': 500},
                 'hello.prg': run_startup.PAGE, 'table.prg': run_startup.ENGINE_PAGE % {'table': table},
                 'one.prg': '? 1\n'}
        for name, text in pages.items():
            with open(os.path.join(folder, name), 'w') as f:
                f.write(text)
        env = {'PATH': '/usr/bin:/bin', 'LANG': 'C.UTF-8'}
        subprocess.run([tarsh, os.path.join(folder, 'make.prg')], env=env, check=True,
                       stdout=subprocess.DEVNULL)
        runs = [([tarsh, os.path.join(folder, 'one.prg')], env)]
        for page, query in (('hello.prg', ''), ('table.prg', 'k=321')):
            path = os.path.join(folder, page)
            runs.append(([tarvocgi], dict(env, GATEWAY_INTERFACE='CGI/1.1', REQUEST_METHOD='GET',
                                          SCRIPT_FILENAME=path, PATH_TRANSLATED=path,
                                          QUERY_STRING=query)))
        names = set()
        for argv, run_env in runs:
            names |= symbol_names(argv[0], touched_addresses(argv, run_env, folder))
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    with open(output, 'w') as f:
        f.write(HEADER)
        f.writelines(name + '\n' for name in sorted(names))
    print("%s: %d symbols" % (os.path.relpath(output, ROOT), len(names)))
    return 0


if __name__ == '__main__':
    sys.exit(main())
