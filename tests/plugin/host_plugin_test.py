#!/usr/bin/env python3
"""The shell as shipped loads a plug-in built against the shared engine.

usage: host_plugin_test.py TARSH PLUGIN_DIR

tarsh carries the engine inside it and bears the shared library's soname;
the demo plug-in of PLUGIN_DIR names that soname as needed. host_plugin.prg
(beside this script) must print host_plugin.out with exit status 0, with
the plug-in found through LD_LIBRARY_PATH, and the loader's trace
(LD_DEBUG=files) must show the plug-in loaded and no file of the shared
engine: the plug-in binds to the engine inside tarsh, not to a second one.
"""
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))


def dynamic_entries(path, tag):
    out = subprocess.run(['objdump', '-p', path], capture_output=True, text=True, check=True).stdout
    return [line.split()[1] for line in out.splitlines() if line.split()[:1] == [tag]]


def main():
    tarsh, plugin_dir = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    plugin = os.path.join(plugin_dir, 'tarvokit-demo.so')
    soname = dynamic_entries(tarsh, 'SONAME')
    if not soname or soname[0] not in dynamic_entries(plugin, 'NEEDED'):
        sys.exit('tarsh has soname %s; the plug-in needs %s'
                 % (soname, dynamic_entries(plugin, 'NEEDED')))
    env = dict(os.environ, LD_LIBRARY_PATH=plugin_dir, LD_DEBUG='files')
    run = subprocess.run([tarsh, 'host_plugin.prg'], cwd=HERE, env=env, capture_output=True,
                         text=True, timeout=60)
    with open(os.path.join(HERE, 'host_plugin.out')) as f:
        expected = f.read()
    failures = []
    if run.returncode != 0:
        failures.append('exit status %d' % run.returncode)
    if run.stdout != expected:
        failures.append('output:\n%s\nexpected:\n%s' % (run.stdout, expected))
    loaded = [line for line in run.stderr.splitlines() if 'file=' in line]
    if not any('tarvokit-demo.so' in line for line in loaded):
        failures.append('the plug-in was not loaded')
    engines = [line for line in loaded if 'libtarvokit' in line]
    if engines:
        failures.append('a second engine was loaded:\n' + '\n'.join(engines))
    if failures:
        sys.exit('\n'.join(failures) + '\nstandard error:\n' + run.stderr[-3000:])
    print('ok: the plug-in ran inside tarsh against its own engine')


if __name__ == '__main__':
    main()
