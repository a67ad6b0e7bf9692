#!/usr/bin/env python3
"""Table workloads of the engine beside SQLite, at several table sizes.

usage: bench/tables/run_workloads.py [--tarsh PATH] [--bench-tables PATH]
                                     [--sizes 1e4,1e5,1e6]
                                     [--only NAME]... [--repeat N] [--strace]
                                     [--instructions] [--cpu N]

Each workload runs in a process of its own on both sides: the shell (tarsh)
running a program of bench/tables/workloads/, and python3 running
sqlite_workloads.py on a database of the same shape. Its set-up (the empty
table, the table of N records, the related table) is done beforehand by
other processes and is not counted. For each workload and size it prints
the processor time (user + system) of each side: the shell's process from
wait4 less the start-up of an empty program, the SQLite side's as it
measures itself from its connection on (python3's start-up left out);
their ratio (engine / SQLite; the aim beside it); and the peak resident
memory of each process (through GNU time when present). The
machine may be loaded: processor time is the figure to compare, and with
--strace each workload runs once more under `strace -f -c` and the number
of system calls of each side is shown too. With --instructions the
engine's side runs once more under valgrind's callgrind, and the
instructions it executed, less those of the empty program, are shown per
record (the figure the SCAN FOR rows are judged by on a loaded machine).

Every process runs on one processor (--cpu, by default the first this
script may use), the same for both sides: the processors of a virtual
machine need not be equally fast (some here ran python3 and the engine
about 1.5 times slower than the others, at times), and a side that landed
on a slower one would move the ratio by that much.

The pairs (engine / SQLite):
  append            N records, APPEND BLANK and a REPLACE per field; without
                    tags and with tags on ID and CODE, the table opened
                    EXCLUSIVE (beside executemany in one transaction) and
                    SHARED with an UNLOCK per record (beside one commit per
                    row in WAL mode with synchronous NORMAL). A REPLACE
                    commits its field, so a row is twelve commits; the
                    GATHER rows write each row with APPEND BLANK and one
                    GATHER FROM an array, two commits; with tags on ID
                    and UPPER(name), EXCLUSIVE, beside executemany into a
                    table indexed on id and upper(name), once with one name
                    in every record and once with a name of its own in each
                    (made with TRANSFORM)
  floor             the system calls a SHARED append row makes (26 without
                    tags, 32 with two: the record locks of its twelve
                    statements, the append's lock, length and write, the
                    index locks), made by `bench_tables floor` with no work
                    between them, beside the same commit per row: the part
                    of the SHARED rows the locking rules fix (its processor
                    time is the program's own, as the SQLite side's)
  replace           REPLACE of one field in a SCAN over every record /
                    one UPDATE in a transaction; again with two tags whose
                    keys are expressions on other fields (UPPER(name),
                    DTOS(day)+STR(id,8)) beside two expression indexes
  index             INDEX ON of the tags ID and CODE / two CREATE INDEX
  seek              SEEK of 100,000 random existing keys, a field of each
                    read / as many keyed SELECTs
  report            SCAN with a SEEK into the related table (N / 10
                    records) through its alias / the same join in python,
                    one keyed SELECT per row
  pack              delete every other record and PACK (the tags rebuilt) /
                    DELETE and VACUUM
  SCAN FOR          a SCAN FOR over every record matching none, testing
                    qty = 5 and UPPER(name) = "NAME 77" / SELECT count(*)
                    with the same WHERE (the aim of the UPPER row: within
                    3x of the qty row, whose time it names beside it)

Both sides print a result line (record count, keys found); the driver
checks that they agree. The 10^6 size takes minutes.
"""
import argparse
import os
import re
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
PROGRAMS = os.path.join(HERE, 'workloads')
SQLITE_SIDE = os.path.join(HERE, 'sqlite_workloads.py')
SEEKS = 100000


class Usage:
    """Processor seconds, peak resident kilobytes and wall seconds of one
    process, its output and its system calls (None when not counted)."""

    def __init__(self, cpu, rss_kb, wall, output):
        self.cpu, self.rss_kb, self.wall, self.output = cpu, rss_kb, wall, output
        self.syscalls = None
        self.instructions = None


# A child forked from this driver starts with the driver's resident pages
# counted in its peak; GNU time's child is forked from a small process, so
# its %M is the program's own peak.
GNU_TIME = '/usr/bin/time' if os.access('/usr/bin/time', os.X_OK) else None


def run_measured(argv, cwd, env):
    """Runs argv in cwd; its processor time (user + system, from wait4, the
    timing wrapper's own share included), peak resident memory and output."""
    peak_file = os.path.join(cwd, 'peak.rss')
    wrapped = [GNU_TIME, '-f', '%M', '-o', peak_file] + argv if GNU_TIME else argv
    start = time.perf_counter()
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        proc = subprocess.Popen(wrapped, cwd=cwd, env=env, stdout=out, stderr=err)
        _, status, usage = os.wait4(proc.pid, 0)
        wall = time.perf_counter() - start
        code = os.waitstatus_to_exitcode(status)
        out.seek(0)
        err.seek(0)
        output, errors = out.read().decode(), err.read().decode()
    if code != 0 or errors.strip():
        raise RuntimeError(f'{" ".join(argv)} in {cwd} failed ({code}):\n{output}{errors}')
    rss_kb = usage.ru_maxrss
    if GNU_TIME:
        with open(peak_file) as f:
            rss_kb = int(f.read().split()[-1])
        os.remove(peak_file)
    return Usage(usage.ru_utime + usage.ru_stime, rss_kb, wall, output)


def count_syscalls(argv, cwd, env):
    """The system calls of argv and its children, from strace -c."""
    report = os.path.join(cwd, 'strace.out')
    subprocess.run(['strace', '-f', '-c', '-o', report, '--'] + argv, cwd=cwd, env=env,
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    with open(report) as f:
        for line in f:
            fields = line.split()
            if fields and fields[-1] == 'total':
                return int(fields[3])
    raise RuntimeError(f'no total in {report}')


class Side:
    """How one side runs a workload: the command line of a step in a
    directory, with the set-up steps that come before it."""

    def __init__(self, tarsh, bench_tables):
        self.tarsh = tarsh
        self.bench_tables = bench_tables

    def floor(self, rows, tags):
        return [self.bench_tables, 'floor', str(rows), str(tags)], dict(os.environ)

    def engine(self, program, **env):
        argv = [self.tarsh, os.path.join(PROGRAMS, program + '.prg')]
        return argv, dict(os.environ, **{'TARVOKIT_BENCH_' + k.upper(): str(v) for k, v in env.items()})

    @staticmethod
    def sqlite(workload, rows=0, cust_rows=1, seeks=0):
        argv = [sys.executable, SQLITE_SIDE, workload, 'bench.db', str(rows), str(cust_rows), str(seeks)]
        return argv, dict(os.environ)


def copy_from(base):
    """A set-up step that copies every file of the directory `base`."""
    def step(folder):
        for name in os.listdir(base):
            if name not in ('strace.out', 'peak.rss'):
                shutil.copy(os.path.join(base, name), folder)
    return step


def command_step(argv_env):
    def step(folder):
        argv, env = argv_env
        subprocess.run(argv, cwd=folder, env=env, check=True, stdout=subprocess.DEVNULL)
    return step


def count_instructions(argv, cwd, env):
    """The instructions argv executes, counted by callgrind."""
    out = os.path.join(cwd, 'callgrind.out')
    run = subprocess.run(['valgrind', '--tool=callgrind', '--callgrind-out-file=' + out] + argv,
                         cwd=cwd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    found = re.search(rb'Collected : (\d+)', run.stderr)
    if run.returncode != 0 or not found:
        raise RuntimeError(f'{" ".join(argv)} failed under callgrind:\n{run.stderr.decode()}')
    pass
    return int(found.group(1))


def run_workload(root, name, setup, argv_env, repeat, strace, instructions=False):
    """Runs the set-up steps and then the measured command in a fresh
    directory `root/name`, `repeat` times (the least processor time kept);
    answers the usage and the directory of the kept run."""
    best = None
    for attempt in range(repeat):
        folder = os.path.join(root, f'{name}.{attempt}')
        os.makedirs(folder)
        for step in setup:
            step(folder)
        usage = run_measured(argv_env[0], folder, argv_env[1])
        if best is None or usage.cpu < best[0].cpu:
            if best is not None:
                shutil.rmtree(best[1])
            best = (usage, folder)
        else:
            shutil.rmtree(folder)
    if strace:
        best[0].syscalls = count_in_fresh_folder(root, f'{name}.strace', setup, argv_env,
                                                 count_syscalls)
    if instructions:
        best[0].instructions = count_in_fresh_folder(root, f'{name}.callgrind', setup,
                                                     argv_env, count_instructions)
    return best


def count_in_fresh_folder(root, folder_name, setup, argv_env, count):
    """Runs the set-up steps in a fresh directory, then `count` over the
    measured command there; answers what it counted."""
    folder = os.path.join(root, folder_name)
    os.makedirs(folder)
    for step in setup:
        step(folder)
    counted = count(argv_env[0], folder, argv_env[1])
    shutil.rmtree(folder)
    return counted


# Each pair: its name, the aim (the most engine / SQLite processor time, or
# None), and how each side is set up and run. `bases` names the kept
# directories of earlier workloads: plain (N records, no tags), tagged
# (N records, two tags) and, on the engine side, cust.
def pairs(side, rows):
    cust_rows = max(rows // 10, 100)
    e, s = side.engine, side.sqlite
    return [
        ('append, no tags: EXCLUSIVE / executemany in one transaction', 1.5, 'plain',
         ([lambda b: command_step(e('create_orders', tags=0))],
          e('append', rows=rows, cust=cust_rows, shared=0)),
         ([lambda b: command_step(s('create'))], s('append', rows, cust_rows))),
        ('append, no tags: SHARED / a commit per row (WAL, NORMAL)', 1.3, None,
         ([lambda b: command_step(e('create_orders', tags=0))],
          e('append', rows=rows, cust=cust_rows, shared=1)),
         ([lambda b: command_step(s('create'))], s('append_commits', rows, cust_rows))),
        ('append, two tags: EXCLUSIVE / executemany in one transaction', 2.0, None,
         ([lambda b: command_step(e('create_orders', tags=1))],
          e('append', rows=rows, cust=cust_rows, shared=0)),
         ([lambda b: command_step(s('create_indexed'))], s('append', rows, cust_rows))),
        ('append, two tags: SHARED / a commit per row (WAL, NORMAL)', 1.0, None,
         ([lambda b: command_step(e('create_orders', tags=1))],
          e('append', rows=rows, cust=cust_rows, shared=1)),
         ([lambda b: command_step(s('create_indexed'))], s('append_commits', rows, cust_rows))),
        ('floor: the system calls alone, no tags, SHARED / a commit per row', None, None,
         ([], side.floor(rows, 0)),
         ([lambda b: command_step(s('create'))], s('append_commits', rows, cust_rows))),
        ('floor: the system calls alone, two tags, SHARED / a commit per row', None, None,
         ([], side.floor(rows, 1)),
         ([lambda b: command_step(s('create_indexed'))], s('append_commits', rows, cust_rows))),
        ('append, two tags, GATHER: EXCLUSIVE / executemany in one transaction', 2.0, None,
         ([lambda b: command_step(e('create_orders', tags=1))],
          e('append', rows=rows, cust=cust_rows, shared=0, gather=1)),
         ([lambda b: command_step(s('create_indexed'))], s('append', rows, cust_rows))),
        ('append, two tags, GATHER: SHARED / a commit per row (WAL, NORMAL)', 1.0, None,
         ([lambda b: command_step(e('create_orders', tags=1))],
          e('append', rows=rows, cust=cust_rows, shared=1, gather=1)),
         ([lambda b: command_step(s('create_indexed'))], s('append_commits', rows, cust_rows))),
        ('append, tags on ID and UPPER(name): EXCLUSIVE / executemany in one transaction', 1.5,
         None,
         ([lambda b: command_step(e('create_orders', tags=2))],
          e('append', rows=rows, cust=cust_rows, shared=0)),
         ([lambda b: command_step(s('create_indexed_upper'))], s('append', rows, cust_rows))),
        ('append, tags on ID and UPPER(name), names by TRANSFORM: EXCLUSIVE / executemany', 1.5,
         None,
         ([lambda b: command_step(e('create_orders', tags=2))],
          e('append', rows=rows, cust=cust_rows, shared=0, names=1)),
         ([lambda b: command_step(s('create_indexed_upper'))],
          s('append_named', rows, cust_rows))),
        ('REPLACE one field of every record / UPDATE in one transaction', 1.5, None,
         ([lambda b: copy_from(b['plain'])], e('replace')),
         ([lambda b: copy_from(b['plain'])], s('replace'))),
        ('REPLACE a field no tag reads, tags UPPER(name), DTOS(day)+STR(id,8) / UPDATE', 1.5,
         None,
         ([lambda b: copy_from(b['plain']), lambda b: command_step(e('expression_tags'))],
          e('replace')),
         ([lambda b: copy_from(b['plain']), lambda b: command_step(s('index_expressions'))],
          s('replace'))),
        ('INDEX ON two tags / two CREATE INDEX', 1.0, 'tagged',
         ([lambda b: copy_from(b['plain'])], e('index')),
         ([lambda b: copy_from(b['plain'])], s('index'))),
        (f'SEEK of {SEEKS:,} random keys / keyed SELECTs', None, None,
         ([lambda b: copy_from(b['tagged'])], e('seek', seeks=SEEKS)),
         ([lambda b: copy_from(b['tagged'])], s('seek', seeks=SEEKS))),
        (f'report: SCAN, SEEK into {cust_rows:,} related / join in python', 1.5, None,
         ([lambda b: copy_from(b['plain']), lambda b: command_step(e('create_cust', rows=cust_rows))],
          e('report')),
         ([lambda b: copy_from(b['plain']), lambda b: command_step(s('create_cust', cust_rows))],
          s('report'))),
        ('delete half and PACK / DELETE and VACUUM', None, None,
         ([lambda b: copy_from(b['tagged'])], e('pack')),
         ([lambda b: copy_from(b['tagged'])], s('pack'))),
    ] + scan_for_pairs(side)


def scan_for_pairs(side):
    """SCAN FOR over the plain table, a field test and a test through
    UPPER() / SELECT count(*) with the same WHERE."""
    e, s = side.engine, side.sqlite
    return [
        ('SCAN FOR qty = 5 / count WHERE qty = 5', None, None,
         ([lambda b: copy_from(b['plain'])], e('scan_for', **{'for': 'qty'})),
         ([lambda b: copy_from(b['plain'])], s('scan_qty'))),
        ('SCAN FOR UPPER(name) = "NAME 77" / count WHERE upper(name) = ...', None, None,
         ([lambda b: copy_from(b['plain'])], e('scan_for', **{'for': 'upper'})),
         ([lambda b: copy_from(b['plain'])], s('scan_upper'))),
    ]


def result_words(output):
    """The words of the result line, numbers compared as numbers (the SQLite
    side's own "cpu" line left out)."""
    words = re.sub(r'^cpu .*$', '', output, flags=re.M).split()
    return [float(w) if re.fullmatch(r'-?[0-9.]+', w) else w for w in words]


def own_cpu(output):
    """The processor seconds the SQLite side measured itself."""
    return float(re.search(r'^cpu ([0-9.]+)$', output, flags=re.M).group(1))


def parse_size(text):
    return int(float(text))


def megabytes(kb):
    return kb / 1024.0


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    parser.add_argument('--tarsh', default=os.path.join(HERE, '..', '..', 'build', 'src', 'hosts',
                                                        'shell', 'tarsh'))
    parser.add_argument('--bench-tables', default=os.path.join(HERE, '..', '..', 'build', 'bench',
                                                               'bench_tables'))
    parser.add_argument('--sizes', default='1e4,1e5', help='record counts, e.g. 1e4,1e5,1e6')
    parser.add_argument('--only', action='append', default=[],
                        help='workloads whose name starts with this (names hold commas, so give '
                             'the option once per prefix)')
    parser.add_argument('--repeat', type=int, default=1, help='runs of each; the least time counts')
    parser.add_argument('--strace', action='store_true', help='count system calls with strace -f -c')
    parser.add_argument('--instructions', action='store_true',
                        help="count the engine's instructions a record with callgrind")
    parser.add_argument('--keep', action='store_true', help='keep the work directory')
    parser.add_argument('--cpu', type=int, default=None,
                        help='the processor both sides run on (default: the first one allowed)')
    args = parser.parse_args()
    cpu = args.cpu if args.cpu is not None else min(os.sched_getaffinity(0))
    os.sched_setaffinity(0, {cpu})  # inherited by every process started from here
    tarsh = os.path.abspath(args.tarsh)
    if not os.access(tarsh, os.X_OK):
        sys.exit(f'no tarsh at {tarsh} (build the release tree, or pass --tarsh)')
    if not os.access(args.bench_tables, os.X_OK):
        sys.exit(f'no bench_tables at {args.bench_tables} (build the release tree, or pass '
                 f'--bench-tables)')
    if args.strace and shutil.which('strace') is None:
        sys.exit('--strace: strace is not installed')
    if args.instructions and shutil.which('valgrind') is None:
        sys.exit('--instructions: valgrind is not installed')
    only = [w.strip().lower() for w in args.only if w.strip()]
    side = Side(tarsh, os.path.abspath(args.bench_tables))
    root = tempfile.mkdtemp(prefix='tarvo-workloads-')
    failures = 0
    print(f'table workloads: the engine (tarsh) / SQLite {sqlite3.sqlite_version} through python3 '
          f'{sys.version.split()[0]}; {os.cpu_count()} cores, load {os.getloadavg()[0]:.1f}; '
          f'both sides on processor {cpu}')
    print('processor seconds (user + system) and peak resident MB of each side; '
          'ratio = engine / SQLite')
    try:
        empty_dir = os.path.join(root, 'empty')
        os.makedirs(empty_dir)
        with open(os.path.join(empty_dir, 'empty.prg'), 'w') as f:
            f.write('* nothing\n')
        start_engine = min(run_measured([tarsh, 'empty.prg'], empty_dir, dict(os.environ)).cpu
                           for _ in range(5))
        print(f'start-up of the shell taken off: {start_engine * 1000:.1f} ms; the SQLite side '
              f'measures its workload from the connection on')
        if args.instructions:
            start_instructions = count_instructions([tarsh, 'empty.prg'], empty_dir, dict(os.environ))
        for rows in [parse_size(s) for s in args.sizes.split(',')]:
            print(f'\n{rows:,} records')
            header = f'  {"workload":<70} {"engine s":>9} {"SQLite s":>9} {"ratio":>6} {"aim":>5}' \
                     f' {"eng MB":>7} {"lite MB":>7}'
            if args.strace:
                header += f' {"eng calls":>10} {"lite calls":>10}'
            if args.instructions:
                header += f' {"instr/rec":>10}'
            print(header)
            bases = {'engine': {}, 'sqlite': {}}
            size_root = os.path.join(root, str(rows))
            for index, (label, aim, keeps, engine_run, sqlite_run) in enumerate(pairs(side, rows)):
                needed = keeps is not None
                if only and not needed and not any(label.lower().startswith(o) for o in only):
                    continue
                results = {}
                for name, (setup, command) in (('engine', engine_run), ('sqlite', sqlite_run)):
                    steps = [make(bases[name]) for make in setup]
                    counted = args.instructions and command[0][0] == tarsh
                    usage, folder = run_workload(os.path.join(size_root, name), f'w{index}', steps,
                                                 command, args.repeat, args.strace, counted)
                    if keeps:
                        bases[name][keeps] = folder
                    results[name] = usage
                eng, lite = results['engine'], results['sqlite']
                # A program other than the shell measures itself, as the SQLite side.
                own = re.search(r'^cpu ', eng.output, flags=re.M)
                eng_cpu = max(own_cpu(eng.output) if own else eng.cpu - start_engine, 1e-6)
                lite_cpu = max(own_cpu(lite.output), 1e-6)
                agree = result_words(eng.output) == result_words(lite.output)
                line = (f'  {label:<70} {eng_cpu:>9.3f} {lite_cpu:>9.3f} {eng_cpu / lite_cpu:>6.2f}'
                        f' {"" if aim is None else f"{aim:.1f}":>5}'
                        f' {megabytes(eng.rss_kb):>7.1f} {megabytes(lite.rss_kb):>7.1f}')
                if args.strace:
                    line += f' {eng.syscalls:>10,} {lite.syscalls:>10,}'
                if args.instructions and eng.instructions is not None:
                    line += f' {(eng.instructions - start_instructions) / rows:>10.1f}'
                if not agree:
                    failures += 1
                    line += f'\n    results differ: engine {eng.output.split()} SQLite {lite.output.split()}'
                print(line, flush=True)
    finally:
        if args.keep:
            print(f'work directory kept: {root}')
        else:
            shutil.rmtree(root, ignore_errors=True)
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
