#!/usr/bin/env python3
"""Installs the engine into a fresh prefix and builds a host against it.

usage: check_install.py BUILD_DIR EXAMPLE_DIR CXX

`cmake --install BUILD_DIR` fills a temporary prefix, which is then moved
elsewhere (both descriptions must find the prefix from where they lie).
The installed tarsh must run a program without help. The embedding example
of EXAMPLE_DIR is built against the moved tree only, once with the flags
of pkg-config and once through find_package(tarvokit), and each build runs
its program in a folder of its own and must print what is expected.
"""
import os
import shutil
import subprocess
import sys
import tempfile

EXPECTED = """filled 2
1: Ann born 1990-04-05, 3 visits
2: Bob born 1985-12-31, 40000 visits
2 records
"""


def run(command, **kwargs):
    result = subprocess.run(command, capture_output=True, text=True, timeout=300, **kwargs)
    if result.returncode != 0:
        raise RuntimeError('%s failed (%d):\n%s%s' % (' '.join(command), result.returncode,
                                                     result.stdout, result.stderr))
    return result.stdout


def clean_env(**extra):
    """The environment without search paths that could reach the build tree."""
    env = {k: v for k, v in os.environ.items()
           if k not in ('CPATH', 'CPLUS_INCLUDE_PATH', 'LIBRARY_PATH', 'LD_LIBRARY_PATH',
                        'PKG_CONFIG_PATH', 'CMAKE_PREFIX_PATH')}
    env.update(extra)
    return env


def check_layout(prefix):
    lib = os.path.join(prefix, 'lib')
    real = [n for n in os.listdir(lib) if n.startswith('libtarvokit.so.')
            and not os.path.islink(os.path.join(lib, n))]
    if len(real) != 1:
        raise RuntimeError('expected one versioned library in lib/, found %s' % os.listdir(lib))
    dynamic = run(['objdump', '-p', os.path.join(lib, real[0])])
    soname = [line.split()[1] for line in dynamic.splitlines() if line.strip().startswith('SONAME')]
    if not soname or not os.path.islink(os.path.join(lib, soname[0])):
        raise RuntimeError('no soname link for %s (SONAME %s)' % (real[0], soname))
    for name in ('include/tarvokit/tarvokit.h', 'include/tarvokit/tables.h', 'bin/tarsh',
                 'bin/tarvocgi', 'lib/libtarvokit.so', 'lib/pkgconfig/tarvokit.pc',
                 'lib/cmake/tarvokit/tarvokitConfig.cmake'):
        if not os.path.exists(os.path.join(prefix, name)):
            raise RuntimeError('not installed: ' + name)


def check_tarsh(prefix, work):
    script = os.path.join(work, 'hello.prg')
    with open(script, 'w') as f:
        f.write('? "installed", 6 * 7\n')
    out = run([os.path.join(prefix, 'bin', 'tarsh'), script], env=clean_env(), cwd=work)
    if out != 'installed 42\n':
        raise RuntimeError('installed tarsh printed %r' % out)


def run_embed(program, example, folder):
    os.makedirs(folder)
    shutil.copy(os.path.join(example, 'fill.prg'), folder)
    out = run([program, 'fill.prg'], env=clean_env(), cwd=folder)
    if out != EXPECTED:
        raise RuntimeError('%s printed:\n%s\nexpected:\n%s' % (program, out, EXPECTED))


def build_with_pkg_config(prefix, example, cxx, work):
    env = clean_env(PKG_CONFIG_PATH=os.path.join(prefix, 'lib', 'pkgconfig'))
    flags = run(['pkg-config', '--cflags', '--libs', 'tarvokit'], env=env).split()
    libdir = run(['pkg-config', '--variable=libdir', 'tarvokit'], env=env).strip()
    if os.path.realpath(libdir) != os.path.realpath(os.path.join(prefix, 'lib')):
        raise RuntimeError('pkg-config names libdir %s' % libdir)
    program = os.path.join(work, 'embed-pc')
    run([cxx, '-std=c++20', '-O0', os.path.join(example, 'embed.cpp'), '-o', program]
        + flags + ['-Wl,-rpath,' + libdir], env=env)
    return program


def build_with_find_package(prefix, example, work):
    build = os.path.join(work, 'cmake-build')
    env = clean_env()
    run(['cmake', '-S', example, '-B', build, '-G', 'Ninja', '-DCMAKE_BUILD_TYPE=',
         '-DCMAKE_PREFIX_PATH=' + prefix, '-DCMAKE_CXX_COMPILER_LAUNCHER='], env=env)
    run(['cmake', '--build', build], env=env)
    return os.path.join(build, 'embed')


def main():
    build_dir, example, cxx = sys.argv[1:4]
    work = os.path.realpath(tempfile.mkdtemp(prefix='tarvo-install-'))
    try:
        staging = os.path.join(work, 'staging')
        run(['cmake', '--install', build_dir, '--prefix', staging])
        prefix = os.path.join(work, 'moved')
        os.rename(staging, prefix)
        check_layout(prefix)
        check_tarsh(prefix, work)
        run_embed(build_with_pkg_config(prefix, example, cxx, work), example,
                  os.path.join(work, 'run-pc'))
        run_embed(build_with_find_package(prefix, example, work), example,
                  os.path.join(work, 'run-cmake'))
    except RuntimeError as e:
        print(e)
        return 1
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print('installed tree: tarsh, pkg-config and find_package builds all ran')
    return 0


if __name__ == '__main__':
    sys.exit(main())
