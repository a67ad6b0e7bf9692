#!/usr/bin/env python3
"""Loading a UTF-8 procedure file, beside python3's compile() and lua5.4's
loadfile() of the same functions.

usage: bench/frontend/run_procedure_load.py [BUILD_DIR]   (default: build)

Writes a procedure file of about 17 KB: small functions whose texts and
comments are in several scripts (accented Latin, Cyrillic, Greek, CJK,
Arabic, emoji), and the same functions in Python and in Lua. Runs

  tarsh load.prg     SET PROCEDURE TO the file and one call
  tarsh empty.prg    the start-up alone, to take from the above
  python3 -S -c      compile() of the Python source
  lua5.4 -e          loadfile() of the Lua source
  (and each peer with nothing to load)

once under callgrind (instructions; for tarsh load.prg once more counting
only inside tarvokit::detect_charset, the character-set detection, and
its share of the run and of the load, which is the run less the start-up) and
RUNS times each, alternating, pinned to one processor with taskset, for the
median processor time (user + system, from wait4).
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                                'startup'))
# run_once: processor s, wall s and page faults of one run; count_instructions:
# callgrind's count for one run (its arguments may begin with callgrind's options).
from run_startup import count_instructions, run_once  # noqa: E402

RUNS = 31
TARGET_BYTES = 17 * 1024

TEXTS = [
    ("Grüß Gott, lieber Kunde", "Begrüßung für österreichische Kunden"),
    ("Добро пожаловать в магазин", "приветствие для русских клиентов"),
    ("Καλώς ήρθατε στο κατάστημα", "χαιρετισμός για Έλληνες πελάτες"),
    ("ようこそ、お客様", "日本のお客様への挨拶"),
    ("欢迎光临本店", "中文客户的问候语"),
    ("مرحبا بكم في المتجر", "تحية للعملاء العرب"),
    ("¡Bienvenido! Ça va très bien 🎉", "saludo con emoji 🚀 y acentos"),
]


def sources():
    """The procedure file, its Python twin and its Lua twin."""
    prg, py, lua = [], [], []
    n = 0
    while sum(len(s.encode()) for s in prg) < TARGET_BYTES:
        text, note = TEXTS[n % len(TEXTS)]
        name = 'Greet%03d' % n
        prg.append('* %s: %s\nFUNCTION %s(cName)\n   LOCAL cText\n'
                   '   cText = "%s, " + cName  && %s\n   RETURN cText + "!"\nENDFUNC\n\n'
                   % (name, note, name, text, note))
        py.append('# %s: %s\ndef %s(name):\n    text = "%s, " + name  # %s\n'
                  '    return text + "!"\n\n' % (name, note, name.lower(), text, note))
        lua.append('-- %s: %s\nfunction %s(name)\n  local text = "%s, " .. name  -- %s\n'
                   '  return text .. "!"\nend\n\n' % (name, note, name.lower(), text, note))
        n += 1
    return ''.join(prg), ''.join(py), ''.join(lua)


def main():
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    build = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, 'build')
    tarsh = os.path.abspath(os.path.join(build, 'src/hosts/shell/tarsh'))
    lua, python = shutil.which('lua5.4'), shutil.which('python3')
    python = os.path.realpath(subprocess.run([python, '-c', 'import sys; print(sys.executable)'],
                                             capture_output=True, text=True).stdout.strip())
    taskset = shutil.which('taskset')
    cpu = str(sorted(os.sched_getaffinity(0))[-1])
    folder = tempfile.mkdtemp(prefix='bench-procedure-load-')
    prg, py, lu = sources()
    paths = {}
    for name, text in (('procs.prg', prg), ('procs.py', py), ('procs.lua', lu),
                       ('load.prg', 'SET PROCEDURE TO procs.prg\n? Greet001("x")\n'),
                       ('empty.prg', '? 1\n')):
        paths[name] = os.path.join(folder, name)
        with open(paths[name], 'w', encoding='utf-8') as f:
            f.write(text)
    env = {'PATH': '/usr/bin:/bin', 'LANG': os.environ.get('LANG', 'C.UTF-8')}
    compile_py = 'compile(open(%r, encoding="utf-8").read(), "procs.py", "exec")' % paths['procs.py']
    cases = [
        ('tarsh load.prg', [tarsh, paths['load.prg']]),
        ('tarsh empty.prg', [tarsh, paths['empty.prg']]),
        ('python3 compile()', [python, '-S', '-c', compile_py]),
        ('python3 nothing', [python, '-S', '-c', 'pass']),
        ('lua5.4 loadfile()', [lua, '-e', 'assert(loadfile(%r))' % paths['procs.lua']]),
        ('lua5.4 nothing', [lua, '-e', 'local x = 1']),
    ]
    os.chdir(folder)
    print('procedure file: %d bytes, %d functions; processor %s; load average %.2f'
          % (len(prg.encode()), prg.count('FUNCTION '), cpu, os.getloadavg()[0]))
    instructions = {name: count_instructions(argv, env, folder) for name, argv in cases}
    # Only the instructions inside detect_charset (and what it calls).
    detection = count_instructions(['--toggle-collect=tarvokit::detect_charset*'] + cases[0][1],
                                   env, folder)
    times = {name: [] for name, _ in cases}
    for _ in range(RUNS):
        for name, argv in cases:
            times[name].append(run_once([taskset, '-c', cpu] + argv, env)[0])
    median = {name: statistics.median(t) for name, t in times.items()}

    print('\n%-20s %14s %12s' % ('run', 'instructions', 'cpu ms'))
    for name, _ in cases:
        print('%-20s %14d %12.2f' % (name, instructions[name], median[name] * 1000))
    loads = {
        'tarsh': ('tarsh load.prg', 'tarsh empty.prg'),
        'python3': ('python3 compile()', 'python3 nothing'),
        'lua5.4': ('lua5.4 loadfile()', 'lua5.4 nothing'),
    }
    print('\nloading alone (the run less the start-up):')
    load_i = {k: instructions[a] - instructions[b] for k, (a, b) in loads.items()}
    load_t = {k: median[a] - median[b] for k, (a, b) in loads.items()}
    for k in loads:
        print('  %-8s %12d instructions %8.2f cpu ms   x python3 %5.2f (instr)   x lua5.4 %5.2f (instr)'
              % (k, load_i[k], load_t[k] * 1000, load_i[k] / max(load_i['python3'], 1),
                 load_i[k] / max(load_i['lua5.4'], 1)))
    print('\ncharacter-set detection: %d instructions, %.1f%% of the run, %.1f%% of the load'
          % (detection, 100.0 * detection / instructions['tarsh load.prg'],
             100.0 * detection / max(load_i['tarsh'], 1)))
    shutil.rmtree(folder)


if __name__ == '__main__':
    main()
