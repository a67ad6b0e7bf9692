#!/usr/bin/env python3
"""Processes waiting for record locks that are never given back; a
request to stop ends each wait and its program with the error report.

usage: run_lock_stop.py TARSH

holder.prg locks both records of a table and keeps them; two copies of
waiter.prg each wait for one of them. Once both wait, one gets SIGTERM and
the other SIGINT: each must end within a few seconds with exit status 1 and
a report naming the lock wait, and neither may print what follows its wait.
"""
import os
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
import table_processes  # noqa: E402


def main():
    tarsh = sys.argv[1]
    folder = tempfile.mkdtemp(prefix='tarvo-lock-stop-')
    procs = []

    def start(program, **env):
        procs.append(table_processes.start(tarsh, os.path.join(HERE, program), folder, **env))
        return procs[-1]

    def wait_for(name):
        return table_processes.wait_for(os.path.join(folder, name), procs, 30)

    try:
        if not table_processes.set_up(tarsh, os.path.join(HERE, 'setup.prg'), folder):
            return 1
        start('holder.prg')
        if not wait_for('held'):
            print('the holder did not lock the records')
            return 1
        waiters = [start('waiter.prg', RECORD=str(n)) for n in (1, 2)]
        if not wait_for('waiting1') or not wait_for('waiting2'):
            print('a waiter did not start its wait')
            return 1
        time.sleep(0.3)  # both are now in their waits
        if any(p.poll() is not None for p in waiters):
            print('a waiter ended before it was asked to stop')
            return 1
        faults = []
        for p, sig in zip(waiters, (signal.SIGTERM, signal.SIGINT)):
            p.send_signal(sig)
            try:
                out, err = p.communicate(timeout=10)
            except subprocess.TimeoutExpired:
                faults.append(f'{sig.name}: the wait went on')
                continue
            text = out.decode() + err.decode()
            if p.returncode != 1 or 'while waiting for a lock' not in text or 'not reached' in text:
                faults.append(f'{sig.name}: exit status {p.returncode}, output:\n{text}')
        open(os.path.join(folder, 'release'), 'w').close()
        if faults:
            print('\n'.join(faults))
            return 1
        print('SIGTERM and SIGINT each ended a lock wait with the error report')
        return 0
    finally:
        table_processes.stop_and_clear(folder, procs, flag='release')


if __name__ == '__main__':
    sys.exit(main())
