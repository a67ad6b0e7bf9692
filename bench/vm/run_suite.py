#!/usr/bin/env python3
"""The language benchmark: programs written once each for tarsh, python3
and lua5.4 (bench/vm/suite), run in the same session.

usage: bench/vm/run_suite.py [--instructions] [--only=REGEX] [TARSH]
       (default TARSH: build/src/hosts/shell/tarsh; --only: the rows whose
       name the pattern finds)

Each program runs five times under each language; the five must print the
same result. Prints the best wall time of each, the ratios tarsh/python3 and
tarsh/lua5.4, the versions and the core count; then the same ratios of the
best CPU time (user + system), which on a shared machine does not count the
time other programs held the core. Targets: no slower than python3 on any
program, within 1.5x of Lua 5.4.

With --instructions each program runs once under tarsh and lua5.4 in
valgrind's callgrind instead, and the counts of executed instructions and
their ratio are printed: a figure that the machine's load does not move.

Every program runs on one processor, the first this script may use (run it
under `taskset -c N` to choose): the processors of a virtual machine need
not be equally fast, and a side that landed on a slower one would move its
ratio by that much.
"""
import os
import re
import resource
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SUITE = os.path.join(HERE, 'suite')
PROGRAMS = ['fib', 'loop', 'strings', 'heapsort', 'methods']
RUNS = 5
# Appends of text in another character set: STR() (ASCII) onto a literal
# (UTF-8), and a windows-1252 field onto UTF-8 text.
PROGRAMS += ['concat_str', 'concat_field']
# Lines of a report: 20,000 appends of `s = s + x + CHR(13) + CHR(10)`,
# a chain of + onto the text itself (python3: `s += x + "\r\n"`).
PROGRAMS += ['append_lines']

# Growing an array by DIMENSION one element at a time, 10^5 live objects of
# a class with three properties, 2 x 10^5 CREATEOBJECT: timed (and counted)
# with the programs above; the peak memory of each language's run of
# MEASURED is printed after the times, and what each live object of
# 'objects' costs.
PROGRAMS += ['grow', 'objects', 'create']
# A binary tree of 2^17 nodes, objects of a class with three properties;
# a Map and a keyed Collection used as dictionaries (written, then read
# back by key).
PROGRAMS += ['tree', 'mapdict', 'keyed']
# A Collection losing every other entry, by key and by place, and a keyed
# Collection and a Map with keys that share a long prefix, each at three
# sizes: a row "name@N" runs name with N in the environment as BENCH_N.
PROGRAMS += ['%s@%d' % (name, n) for name in ('removekey', 'removeindex', 'longkeys', 'longmap')
             for n in (1000, 10000, 100000)]
# Programs whose peers' twin is another program's: python3 and lua5.4 have
# one dictionary for both (and no removal by place below O(n)).
TWIN = {'keyed': 'mapdict', 'removeindex': 'removekey', 'longkeys': 'longmap'}


def program(name):
    """The program of a row, without its size."""
    return name.partition('@')[0]


def environment(name):
    """The environment a row runs in: its size as BENCH_N."""
    size = name.partition('@')[2]
    return dict(os.environ, BENCH_N=size) if size else None


ONLY = None  # a pattern that selects rows (--only)


def selected(names):
    return [name for name in names if ONLY is None or re.search(ONLY, name)]


def peer(name, extension):
    return TWIN.get(program(name), program(name)) + extension
MEASURED = ['objects', 'grow']


GNU_TIME = '/usr/bin/time'


def peak_memory(command, cwd):
    """Peak resident memory of one run in MB. GNU time runs the command where
    it is installed: the kernel carries a process's peak across exec, so a
    child forked from this script counts this script's memory (about 13 MB)
    too, where one forked from time starts from time's small image."""
    if not os.path.exists(GNU_TIME):
        child = subprocess.Popen(command, cwd=cwd, stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL)
        _, status, usage = os.wait4(child.pid, 0)
        if os.waitstatus_to_exitcode(status) != 0:
            sys.exit('%s failed (%d)' % (' '.join(command), os.waitstatus_to_exitcode(status)))
        return usage.ru_maxrss / 1024
    with tempfile.TemporaryDirectory() as scratch:
        report = os.path.join(scratch, 'peak')
        run = subprocess.run([GNU_TIME, '-f', '%M', '-o', report] + command, cwd=cwd,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if run.returncode != 0:
            sys.exit('%s failed (%d)' % (' '.join(command), run.returncode))
        with open(report) as lines:
            return int(lines.read().split()[-1]) / 1024


# The objects each run of 'objects' keeps alive at its peak.
LIVE_OBJECTS = 100000


def print_peak_memory(tarsh):
    print('peak memory (MB, one run each):')
    print('%-10s %10s %10s %10s %9s %9s' % ('program', 'tarsh', 'python3', 'lua5.4',
                                          'tarsh/py', 'tarsh/lua'))
    peaks = {}
    for name in MEASURED:
        t = peak_memory([tarsh, name + '.prg'], SUITE)
        p = peak_memory(['python3', peer(name, '.py')], SUITE)
        l = peak_memory(['lua5.4', peer(name, '.lua')], SUITE)
        peaks[name] = (t, p, l)
        print('%-10s %10.1f %10.1f %10.1f %9.2f %9.2f' % (name, t, p, l, t / p, t / l))
    print_bytes_per_object(tarsh, peaks['objects'])


def print_bytes_per_object(tarsh, peaks):
    """Bytes each live object of 'objects' costs: its run's peak less that of
    a run that does nothing, over the count (the slot of the array or list
    that holds it included). Without GNU time the idle runs would report
    this script's memory, so the row is left out."""
    if not os.path.exists(GNU_TIME):
        print('(bytes an object: needs %s)' % GNU_TIME)
        return
    with tempfile.TemporaryDirectory() as scratch:
        with open(os.path.join(scratch, 'empty.prg'), 'w') as empty:
            empty.write('* nothing\n')
        idle = (peak_memory([tarsh, 'empty.prg'], scratch),
                peak_memory(['python3', '-c', 'pass'], scratch),
                peak_memory(['lua5.4', '-e', ''], scratch))
    t, p, l = ((peak - base) * 1024 * 1024 / LIVE_OBJECTS for peak, base in zip(peaks, idle))
    print('%-10s %10.0f %10.0f %10.0f %9.2f %9.2f  bytes an object' % ('objects', t, p, l,
                                                                       t / p, t / l))


def children_cpu():
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime + usage.ru_stime


def best_of(command, cwd, env=None):
    """Best wall time, best CPU time and the output of RUNS runs."""
    best, best_cpu, output = None, None, None
    for _ in range(RUNS):
        cpu = children_cpu()
        start = time.perf_counter()
        run = subprocess.run(command, cwd=cwd, env=env, capture_output=True, timeout=600)
        elapsed = time.perf_counter() - start
        cpu = children_cpu() - cpu
        if run.returncode != 0:
            sys.exit('%s failed (%d):\n%s%s' % (' '.join(command), run.returncode,
                                                run.stdout.decode(), run.stderr.decode()))
        output = run.stdout.decode().strip()
        best = elapsed if best is None else min(best, elapsed)
        best_cpu = cpu if best_cpu is None else min(best_cpu, cpu)
    return best, best_cpu, output


def instructions(command, cwd, env=None):
    """Instructions one run of the command executes, counted by callgrind."""
    with tempfile.TemporaryDirectory() as scratch:
        run = subprocess.run(['valgrind', '--tool=callgrind',
                              '--callgrind-out-file=' + os.path.join(scratch, 'out')] + command,
                             cwd=cwd, env=env, capture_output=True, timeout=3600)
    found = re.search(rb'Collected : (\d+)', run.stderr)
    if run.returncode != 0 or not found:
        sys.exit('%s failed under callgrind:\n%s' % (' '.join(command), run.stderr.decode()))
    return int(found.group(1))


def main_instructions(tarsh):
    print('instructions (callgrind), one run each')
    print('%-18s %14s %14s %9s' % ('program', 'tarsh', 'lua5.4', 'tarsh/lua'))
    for name in selected(PROGRAMS):
        env = environment(name)
        t = instructions([tarsh, program(name) + '.prg'], SUITE, env)
        l = instructions(['lua5.4', peer(name, '.lua')], SUITE, env)
        print('%-18s %14d %14d %9.2f' % (name, t, l, t / l))
    return 0


def version(command):
    run = subprocess.run(command, capture_output=True)
    return (run.stdout or run.stderr).decode().strip().splitlines()[0]


def main():
    root = os.path.dirname(os.path.dirname(HERE))
    os.sched_setaffinity(0, {min(os.sched_getaffinity(0))})  # inherited by each program
    args = sys.argv[1:]
    counting = '--instructions' in args
    args = [a for a in args if a != '--instructions']
    global ONLY
    for a in [a for a in args if a.startswith('--only=')]:
        ONLY = a[len('--only='):]
        args.remove(a)
    # The programs run in the suite's folder: a shell path given relative to
    # the caller's folder is made absolute first.
    tarsh = os.path.abspath(args[0]) if args else os.path.join(root, 'build/src/hosts/shell/tarsh')
    if counting:
        print('cores: %d   %s   %s' % (os.cpu_count(), version([tarsh, '--version']),
                                     version(['lua5.4', '-v'])))
        return main_instructions(tarsh)
    print('cores: %d   %s   %s   %s' % (os.cpu_count(), version([tarsh, '--version']),
                                       version(['python3', '--version']), version(['lua5.4', '-v'])))
    print('%-18s %10s %10s %10s %9s %9s  %s' % ('program', 'tarsh s', 'python3 s', 'lua5.4 s',
                                               'tarsh/py', 'tarsh/lua', 'result'))
    failed = False
    cpu_rows = []
    for name in selected(PROGRAMS):
        env = environment(name)
        t, tc, out_t = best_of([tarsh, program(name) + '.prg'], SUITE, env)
        p, pc, out_p = best_of(['python3', peer(name, '.py')], SUITE, env)
        l, lc, out_l = best_of(['lua5.4', peer(name, '.lua')], SUITE, env)
        same = out_t == out_p == out_l
        failed |= not same
        print('%-18s %10.3f %10.3f %10.3f %9.2f %9.2f  %s' % (
            name, t, p, l, t / p, t / l,
            out_t if same else 'DIFFERENT: tarsh %r python3 %r lua %r' % (out_t, out_p, out_l)))
        cpu_rows.append((name, tc, pc, lc))
    print('cpu time (user + system):')
    for name, tc, pc, lc in cpu_rows:
        print('%-18s %10.3f %10.3f %10.3f %9.2f %9.2f' % (name, tc, pc, lc, tc / pc, tc / lc))
    if ONLY is None:
        print_peak_memory(tarsh)
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
