"""Runs a repository check of scripts/ on small trees written for each case:
the shared part of the tests in this folder. A case is (what, files,
expected lines); a tree the check must pass expects none."""
import os
import subprocess
import sys
import tempfile


def run_on_tree(script, files, args=()):
    """Writes `files` ({path: text}; None writes nothing) into a fresh folder
    (not a git work tree, so a check walks it whole), runs `script [args]
    --root` on it and returns its exit status and non-empty output lines."""
    with tempfile.TemporaryDirectory() as root:
        for path, text in files.items():
            if text is None:
                continue
            full = os.path.join(root, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w", encoding="utf-8") as f:
                f.write(text)
        done = subprocess.run([sys.executable, script, *args, "--root", root],
                              capture_output=True, text=True, timeout=30)
        return done.returncode, [line for line in done.stdout.splitlines() if line]


def run_cases(cases, run_case):
    """Runs every case through run_case(files) -> (status, lines), prints each
    failure and a count; returns the exit status of the test."""
    failures = 0
    for what, files, expected in cases:
        status, lines = run_case(files)
        want_status = 1 if expected else 0
        if status != want_status or sorted(lines) != sorted(expected):
            failures += 1
            print(f"FAIL {what}: status {status} (want {want_status})")
            print("  got:      " + repr(lines))
            print("  expected: " + repr(expected))
    print(f"{len(cases) - failures} of {len(cases)} cases passed")
    return 1 if failures else 0
