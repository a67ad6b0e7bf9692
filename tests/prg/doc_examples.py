#!/usr/bin/env python3
"""Runs every example program of the documents under tarsh and compares its
output with the output the document shows.

usage: doc_examples.py TARSH [--root ROOT]

The documents are README.md and docs/*.md under ROOT (the repository by
default). An example is a fenced block whose info string is `prg`, followed,
with only blank lines between, by a fenced block whose info string is
`output`:

    ```prg
    ? 1 + 1
    ```

    ```output
    2
    ```

The program is written to `example.prg` in a fresh temporary folder and run
there as `tarsh example.prg` under the locale LANG=C (no LC_* variables).
Its standard output must equal the output block (each line ended by a line
feed, also the last), its standard error must stay empty and its exit status
0. Words after `prg` in the info string add to the run: NAME=VALUE sets an
environment variable (`prg LANG=C.UTF-8`), and the words after `--` are the
program's arguments (`prg -- one "two words"`, quoted as a shell would).

Every `prg` block must have its `output` block and every `output` block its
`prg` block: an example is either checked or not marked as one. Other
fenced blocks (no info string, `sh`, ...) are not run. A fence opened with
some indentation (inside a list item) loses that indentation from its lines.

Every failure is reported as FILE:LINE with a diff; the exit status is 1 when
any example failed, else 0.
"""
import argparse
import difflib
import glob
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile

FENCE = re.compile(r'^( *)(`{3,}|~{3,})\s*([^`]*?)\s*$')
TIMEOUT = 60


def fenced_blocks(lines):
    """The fenced blocks of a document as (first line number, info string,
    text) in order, and the line numbers of the plain lines between them
    that are not blank (which separate a program from its output)."""
    blocks, text_lines = [], []
    i = 0
    while i < len(lines):
        opener = FENCE.match(lines[i])
        if not opener:
            if lines[i].strip():
                text_lines.append(i + 1)
            i += 1
            continue
        indent, fence, info = len(opener.group(1)), opener.group(2), opener.group(3)
        body = []
        i += 1
        while i < len(lines):
            closer = FENCE.match(lines[i])
            if closer and closer.group(2)[0] == fence[0] and len(closer.group(2)) >= len(fence) \
                    and not closer.group(3):
                break
            line = lines[i]
            body.append(line[indent:] if line[:indent].strip() == '' else line.lstrip())
            i += 1
        blocks.append((i - len(body), info, ''.join(l + '\n' for l in body)))
        i += 1
    return blocks, text_lines


def examples(path):
    """The examples of one document as (line, program, output, environment,
    arguments), and the problems of its marking as (line, message)."""
    with open(path, encoding='utf-8') as f:
        lines = f.read().split('\n')
    blocks, text_lines = fenced_blocks(lines)
    found, problems = [], []
    i = 0
    while i < len(blocks):
        line, info, text = blocks[i]
        try:
            words = shlex.split(info)
        except ValueError:
            words = info.split()
        kind = words[0] if words else ''
        if kind == 'output':
            problems.append((line, 'an output block with no prg block before it'))
        if kind != 'prg':
            i += 1
            continue
        nxt = blocks[i + 1] if i + 1 < len(blocks) else None
        between = nxt and any(line < t < nxt[0] for t in text_lines)
        if not nxt or between or (nxt[1].split() or [''])[0] != 'output':
            problems.append((line, 'a prg block with no output block right after it'))
            i += 1
            continue
        env, args = {}, []
        rest = words[1:]
        if '--' in rest:
            args = rest[rest.index('--') + 1:]
            rest = rest[:rest.index('--')]
        for word in rest:
            if '=' not in word:
                problems.append((line, 'an info string word that is no NAME=VALUE: ' + word))
                continue
            name, value = word.split('=', 1)
            env[name] = value
        found.append((line, text, nxt[2], env, args))
        i += 2
    return found, problems


def run_example(tarsh, program, env_extra, args):
    """Runs one program in a fresh folder; returns (stdout, stderr, status)."""
    folder = tempfile.mkdtemp(prefix='tarvo-doc-')
    try:
        with open(os.path.join(folder, 'example.prg'), 'w', encoding='utf-8') as f:
            f.write(program)
        env = {k: v for k, v in os.environ.items() if k != 'LANG' and not k.startswith('LC_')}
        env['LANG'] = 'C'
        env.update(env_extra)
        run = subprocess.run([tarsh, 'example.prg'] + args, cwd=folder, capture_output=True,
                             timeout=TIMEOUT, env=env, stdin=subprocess.DEVNULL)
        return run.stdout, run.stderr, run.returncode
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def check(tarsh, root, documents):
    failures = checked = 0
    for path in documents:
        name = os.path.relpath(path, root)
        found, problems = examples(path)
        for line, message in problems:
            print(f'{name}:{line}: {message}')
            failures += 1
        for line, program, want, env, args in found:
            checked += 1
            out, err, status = run_example(tarsh, program, env, args)
            got = out.decode('utf-8', 'replace')
            if got == want and not err and status == 0:
                continue
            failures += 1
            print(f'{name}:{line}: the example does not run as shown')
            if got != want:
                sys.stdout.writelines(difflib.unified_diff(
                    want.splitlines(True), got.splitlines(True), 'shown', 'printed'))
            if err:
                print('standard error:\n' + err.decode('utf-8', 'replace'))
            if status != 0:
                print(f'exit status {status}')
    print(f'{checked} examples in {len(documents)} documents, {failures} problems')
    return 1 if failures else 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('tarsh')
    parser.add_argument('--root', default=os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                       '..', '..'))
    options = parser.parse_args()
    root = os.path.realpath(options.root)
    documents = sorted(glob.glob(os.path.join(root, 'docs', '*.md')))
    if os.path.exists(os.path.join(root, 'README.md')):
        documents.insert(0, os.path.join(root, 'README.md'))
    return check(os.path.realpath(options.tarsh), root, documents)


if __name__ == '__main__':
    sys.exit(main())
