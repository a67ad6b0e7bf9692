"""Process handling shared by the drivers of this folder: the table made by
setup.prg in a fresh folder, workers started on it, and their stop.
"""
import os
import shutil
import subprocess

HERE = os.path.dirname(os.path.abspath(__file__))


def start(tarsh, program, folder, **env):
    return subprocess.Popen([tarsh, os.path.join(HERE, program)], cwd=folder,
                            env=dict(os.environ, **env), stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE)


def set_up(tarsh, folder, seed_records):
    """Runs setup.prg; prints what went wrong and returns False on failure."""
    done = subprocess.run([tarsh, os.path.join(HERE, 'setup.prg')], cwd=folder,
                          env=dict(os.environ, TBL_SEED_RECORDS=str(seed_records)),
                          capture_output=True, timeout=120)
    if done.returncode != 0 or done.stderr:
        print('setup failed:\n' + done.stdout.decode() + done.stderr.decode())
        return False
    return True


def stop_and_clear(folder, workers):
    """Asks every worker to stop, kills the ones still running, removes the folder."""
    open(os.path.join(folder, 'stop'), 'w').close()
    for w in workers:
        if w.poll() is None:
            w.kill()
            w.wait()
    shutil.rmtree(folder, ignore_errors=True)
