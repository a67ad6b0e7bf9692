#!/usr/bin/env python3
"""Reads of sources that never end stop at the value limit, in one process.

usage: run_endless.py TARSH

endless.prg reads /dev/zero, /dev/urandom, a FIFO whose writer never stops
(a child of this script, ended when its reader goes) and its own standard
input (/dev/zero) whole, and FREADs 2^31 bytes of /dev/zero. Each read must
end in a caught error 43 and the program must go on to its last line with
exit status 0, under an address-space limit of 1.5 GB (one value may take
1 GiB) and within the test's time. A sanitizer build, whose shadow memory
cannot live under such a limit, skips the case (exit status 77).
"""
import os
import resource
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
SKIP = 77
ADDRESS_SPACE = 1500000 * 1024
MESSAGE = '43 There is not enough memory to complete this operation.'
EXPECTED = [
    'x = FILETOSTR("/dev/zero") ' + MESSAGE,
    'x = FILETOSTR("/dev/urandom") ' + MESSAGE,
    'x = FILETOSTR(fifo) ' + MESSAGE,
    'x = FILETOSTR("tarvo://stdin") ' + MESSAGE,
    'x = FREAD(h, 2^31) ' + MESSAGE,
    'still running true',
]


def limit_memory():
    resource.setrlimit(resource.RLIMIT_AS, (ADDRESS_SPACE, ADDRESS_SPACE))


def sanitized(program):
    with open(program, 'rb') as f:
        return b'__asan_init' in f.read()


def main():
    tarsh = sys.argv[1]
    if sanitized(tarsh):
        print('skipped: a sanitizer build cannot run under an address-space limit')
        return SKIP
    with tempfile.TemporaryDirectory() as folder:
        fifo = os.path.join(folder, 'endless')
        os.mkfifo(fifo)
        # The writer blocks until the program opens the FIFO, then writes
        # until the program closes it (SIGPIPE ends it).
        writer = subprocess.Popen(['sh', '-c', 'exec yes endless > "$0"', fifo])
        try:
            with open('/dev/zero', 'rb') as zero:
                done = subprocess.run([tarsh, os.path.join(HERE, 'endless.prg'), fifo],
                                      cwd=folder, stdin=zero, stdout=subprocess.PIPE,
                                      stderr=subprocess.PIPE, timeout=240,
                                      preexec_fn=limit_memory)
        finally:
            writer.kill()
            writer.wait()
    out = done.stdout.decode(errors='replace').splitlines()
    lines = [line.strip() for line in out if line.strip()]
    if done.returncode != 0 or lines != EXPECTED:
        print('exit status', done.returncode)
        print('stdout:', *out, sep='\n  ')
        print('stderr:', done.stderr.decode(errors='replace'))
        print('expected:', *EXPECTED, sep='\n  ')
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
