#!/usr/bin/env python3
"""scripts/setup waiting for the package manager's lock, with a real process
holding a lock on a file of its own (SETUP_LOCK_FILES names it in place of
dpkg's locks, which the test never touches). dpkg-query, apt-get and sudo
are replaced on PATH: dpkg-query reports every package missing, so setup
reaches its install step, and apt-get only records that it was called. The
script runs with --dry-run, so it installs nothing and writes no file; the
recording apt-get makes sure of it even if the option were lost.

Usage: setup_lock_test.py scripts/setup
"""
import os
import subprocess
import sys
import tempfile
import time

HOLDER = """
import fcntl, sys, time
f = open(sys.argv[1], "w")
fcntl.lockf(f, fcntl.LOCK_EX)
print("locked", flush=True)
time.sleep(float(sys.argv[2]))
"""


def write_tool(folder, name, text):
    path = os.path.join(folder, name)
    with open(path, "w") as f:
        f.write("#!/bin/sh\n" + text)
    os.chmod(path, 0o755)


def hold_lock(lock, seconds):
    """A process that holds a POSIX lock on `lock` (as apt-get and dpkg
    lock theirs) for `seconds`, started and holding when this returns."""
    holder = subprocess.Popen([sys.executable, "-c", HOLDER, lock, str(seconds)],
                              stdout=subprocess.PIPE, text=True)
    if holder.stdout.readline().strip() != "locked":
        raise RuntimeError("the lock holder did not start")
    return holder


def run_setup(script, folder, lock, wait):
    env = dict(os.environ, PATH=os.path.join(folder, "bin") + ":" + os.environ["PATH"],
               SETUP_LOCK_FILES=lock + " " + os.path.join(folder, "absent.lock"),
               SETUP_LOCK_WAIT=str(wait))
    start = time.monotonic()
    done = subprocess.run([script, "--dry-run"], env=env, capture_output=True,
                          text=True, timeout=60)
    return done, time.monotonic() - start


def check(failures, what, condition, done=None):
    if not condition:
        failures.append(what)
        print(f"FAIL {what}")
        if done is not None:
            print(f"  status {done.returncode}\n  stdout: {done.stdout!r}\n"
                  f"  stderr: {done.stderr!r}")


def main():
    script = os.path.abspath(sys.argv[1])
    failures = []
    with tempfile.TemporaryDirectory() as folder:
        os.mkdir(os.path.join(folder, "bin"))
        calls = os.path.join(folder, "calls")
        write_tool(folder, "bin/dpkg-query", "exit 1\n")
        for tool in ("apt-get", "sudo"):
            write_tool(folder, "bin/" + tool, f'echo "{tool} $*" >>"{calls}"\n')
        lock = os.path.join(folder, "lock-frontend")
        open(lock, "w").close()

        # Free: no word of waiting, the two apt-get commands with the
        # lock time-out.
        done, took = run_setup(script, folder, lock, 30)
        check(failures, "free lock: status 0, no wait",
              done.returncode == 0 and "waiting" not in done.stderr and took < 10, done)
        # (Run by a user other than root, the commands start with sudo.)
        commands = [line.split("would run: ", 1)[1].removeprefix("sudo ")
                    for line in done.stdout.splitlines() if "would run: " in line]
        check(failures, "free lock: update and install, each with DPkg::Lock::Timeout",
              len(commands) == 2
              and commands[0] == "apt-get -o DPkg::Lock::Timeout=30 update -qq"
              and commands[1].startswith("apt-get -o DPkg::Lock::Timeout=30 install -y"),
              done)

        # Held for 3 seconds: says who holds what, once, and goes on when
        # the holder lets go.
        holder = hold_lock(lock, 3)
        done, took = run_setup(script, folder, lock, 30)
        holder.wait(timeout=30)
        said = [line for line in done.stderr.splitlines() if "waiting" in line]
        check(failures, "held lock: one line naming the holder and the file",
              len(said) == 1 and f"(process {holder.pid}) to release {lock}" in said[0]
              and "at most 30 s" in said[0], done)
        check(failures, "held lock: waits for the holder, then goes on",
              done.returncode == 0 and 1.5 <= took < 20
              and "would run: " in done.stdout, done)

        # Held past the wait: gives up with status 1 and runs nothing.
        holder = hold_lock(lock, 30)
        try:
            done, took = run_setup(script, folder, lock, 2)
        finally:
            holder.kill()
            holder.wait(timeout=30)
        check(failures, "lock held past the wait: status 1, says so, runs nothing",
              done.returncode == 1 and f"{lock} is still held after 2 s" in done.stderr
              and "would run" not in done.stdout and took < 15, done)

        check(failures, "apt-get and sudo were never run", not os.path.exists(calls))
    print(f"setup_lock_test: {len(failures)} failure(s)")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
