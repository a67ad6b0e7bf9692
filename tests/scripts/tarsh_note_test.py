#!/usr/bin/env python3
"""scripts/tarsh saying what it builds: the script runs in a small tree of
its own (a copy of scripts/tarsh and scripts/build, a scripts/setup that
does nothing, and a CMake project whose one program is the shell, with a
source glob as the engine's tree has), built for real with CMake and Ninja. A configure or a build with work to do is
announced in one line on standard error before it starts; a current build
prints nothing; the program's output stays alone on standard output.

Usage: tarsh_note_test.py REPOSITORY
"""
import os
import shutil
import subprocess
import sys
import tempfile

TOP_LIST = """cmake_minimum_required(VERSION 3.25)
project(note C)
add_subdirectory(src/hosts/shell)
"""
SHELL_LIST = """file(GLOB extra CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/extra_*.c)
add_executable(tarsh main.c ${extra})
"""
MAIN = '#include <stdio.h>\nint main(void) { puts("ran"); return 0; }\n'


def write(root, path, text, mode=0o644):
    full = os.path.join(root, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "w") as f:
        f.write(text)
    os.chmod(full, mode)


def run_tarsh(root):
    done = subprocess.run([os.path.join(root, "scripts/tarsh")], capture_output=True,
                          text=True, timeout=300, env=dict(os.environ, JOBS="1"))
    return done


def main():
    repository = sys.argv[1]
    failures = []
    with tempfile.TemporaryDirectory() as root:
        os.makedirs(os.path.join(root, "scripts"))
        for script in ("tarsh", "build"):
            shutil.copy(os.path.join(repository, "scripts", script),
                        os.path.join(root, "scripts", script))
        write(root, "scripts/setup", "#!/bin/sh\nexit 0\n", 0o755)
        write(root, "CMakeLists.txt", TOP_LIST)
        write(root, "src/hosts/shell/CMakeLists.txt", SHELL_LIST)
        write(root, "src/hosts/shell/main.c", MAIN)

        def later(path):
            # A change a second after the last build, so that time stamps
            # of a coarse file system still order them.
            full = os.path.join(root, path)
            stamp = os.path.getmtime(os.path.join(root, "build/build.ninja")) + 2
            os.utime(full, (stamp, stamp))

        steps = [
            ("a fresh tree is configured and built", None,
             "tarsh: configuring build/ and building the shell"),
            ("a current build prints nothing", None, None),
            ("a changed source is built", lambda: later("src/hosts/shell/main.c"),
             "tarsh: building the shell with the library in build/"),
            ("a changed build list configures again",
             lambda: later("src/hosts/shell/CMakeLists.txt"),
             "tarsh: configuring build/ again"),
            ("a source the glob finds configures again",
             lambda: write(root, "src/hosts/shell/extra_one.c", "int extra_one;\n"),
             "tarsh: configuring build/ again"),
            ("and then prints nothing", None, None),
        ]
        for what, change, note in steps:
            if change:
                change()
            done = run_tarsh(root)
            lines = done.stderr.splitlines()
            if note is None:
                good = done.stderr == ""
            else:
                good = bool(lines) and lines[0].startswith(note)
            good = good and done.returncode == 0 and done.stdout == "ran\n"
            if not good:
                failures.append(what)
                print(f"FAIL {what}\n  status {done.returncode}\n  stdout: {done.stdout!r}\n"
                      f"  stderr: {done.stderr[:2000]!r}")
    print(f"tarsh_note_test: {len(steps) - len(failures)} of {len(steps)} steps passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
