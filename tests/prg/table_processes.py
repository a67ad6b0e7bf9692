"""Process handling shared by the drivers of the shared-table tests: tarsh
programs started in a fresh folder, waits for the files they create to mark
their progress, and the stop at the end.

A driver imports it after putting tests/prg on its path:
    sys.path.insert(0, os.path.dirname(HERE))
"""
import os
import shutil
import subprocess
import time


def start(tarsh, program, folder, **env):
    """Starts tarsh on PROGRAM (a path) in FOLDER, its output piped, with
    ENV added to the environment."""
    return subprocess.Popen([tarsh, program], cwd=folder, env=dict(os.environ, **env),
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE)


def set_up(tarsh, program, folder, **env):
    """Runs the set-up PROGRAM; prints what went wrong and returns False when
    it fails or writes to standard error."""
    done = subprocess.run([tarsh, program], cwd=folder, env=dict(os.environ, **env),
                          capture_output=True, timeout=120)
    if done.returncode != 0 or done.stderr:
        print('setup failed:\n' + done.stdout.decode() + done.stderr.decode())
        return False
    return True


def wait_for(path, processes, seconds):
    """Waits until PATH exists; False when one of PROCESSES ends first or
    SECONDS pass."""
    deadline = time.monotonic() + seconds
    while not os.path.exists(path):
        if time.monotonic() > deadline or any(p.poll() is not None for p in processes):
            return False
        time.sleep(0.002)
    return True


def stop_and_clear(folder, processes, flag='stop'):
    """Creates the file FLAG (unless None) that asks the programs to stop,
    kills the ones still running and removes FOLDER."""
    if flag is not None:
        open(os.path.join(folder, flag), 'w').close()
    for p in processes:
        if p.poll() is None:
            p.kill()
            p.wait()
    shutil.rmtree(folder, ignore_errors=True)
