#!/usr/bin/env python3
"""Writers of a shared tagged table killed at random moments.

usage: run_kill_repair.py TARSH [KILLS] [SECONDS] [--exclusive]

In a fresh temporary folder setup.prg creates the table with three tags.
Each round starts writer.prg, lets it commit for a random moment and kills
it with SIGKILL; check.prg then opens the table for writing (which repairs
what the dead writer left) and walks every tag. Every round must find the
open granted, all three tags present, each tag walking as many keys as it
should in key order, and every append the writer reported committed. Every
third round kills creator.prg instead, which makes a table with a memo
field over and over (CREATE TABLE, an append, USE); check_created.prg must
then open that table for writing and find it whole. Every sixth round
(the second of each six) kills packer.prg instead, which packs the table
over and over; check.prg then finds every reported commit still there.
The fifth round of each six runs writer.prg with the table opened
EXCLUSIVE, where its writes are stores into a mapping of the file grown
ahead of its records: the kill leaves zero bytes past the count, which
the check's open for writing must drop without refusing the table.
The run stops after KILLS rounds (default 25) or SECONDS (default 100),
whichever comes first. The figures at the end count what the kills left
behind for the next writer: bytes past the header's count (an append cut
short), the change mark of the index (a tag change cut short), and files
under made names. Last, sweep.prg makes one more table in the folder, and
no file may be left under a made name after it.

With --exclusive the writer and the check open the table EXCLUSIVE: the
writer's index changes stay in memory from its first statement to its
close under one change mark, so a kill leaves the mark nearly every time
and the check's open must build the tags again from the records.
"""
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
TAGS = ['id', 'uname', 'even']
MARK = b'TVK~'


def run(tarsh, program, folder):
    done = subprocess.run([tarsh, os.path.join(HERE, program)], cwd=folder,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
    return done.returncode, done.stdout.decode(), done.stderr.decode()


def reported(folder):
    path = os.path.join(folder, 'commits.log')
    if not os.path.exists(path):
        return set()
    with open(path) as f:
        lines = f.read().split('\n')
    # The last line may be cut short by the kill: only whole ones count.
    return {int(line.split()[1]) for line in lines[:-1] if line.startswith('A ')}


def leftovers(folder):
    """(bytes past the counted records, change mark set, swap cut short) as
    the kill left them. A PACK killed inside its swap may leave the table's
    files moved aside: the next open finishes the swap."""
    try:
        with open(os.path.join(folder, 'kills.dbf'), 'rb') as f:
            head = f.read(12)
            size = os.fstat(f.fileno()).st_size
        with open(os.path.join(folder, 'kills.cdx'), 'rb') as f:
            f.seek(16)
            marked = f.read(4) == MARK
    except FileNotFoundError:
        return 0, False, True
    count, header, record = struct.unpack('<IHH', head[4:12])
    return size - (header + count * record), marked, False


EXPECTED_FILES = {'kills.dbf', 'kills.cdx', 'commits.log', 'fresh.dbf', 'fresh.fpt',
                  'creates.log', 'packs.log', 'swept.dbf'}


def made_files(folder):
    """Files the run did not name itself: what killed copies left behind."""
    return sorted(set(os.listdir(folder)) - EXPECTED_FILES)


def kill_at_random(tarsh, program, folder, log, seed, pick, exclusive=False):
    """Runs `program` until it has logged once more, then a random moment
    more, and kills it. Returns its standard error, or None when it ended
    by itself."""
    env = dict(os.environ, KILL_SEED=str(seed))
    if exclusive:
        env['KILL_EXCLUSIVE'] = '1'
    writer = subprocess.Popen([tarsh, os.path.join(HERE, program)], cwd=folder, env=env,
                              stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    start = os.path.getsize(log) if os.path.exists(log) else 0
    deadline = time.monotonic() + 20
    while (not os.path.exists(log) or os.path.getsize(log) == start) and writer.poll() is None:
        if time.monotonic() > deadline:
            break
        time.sleep(0.001)
    time.sleep(pick.random() * 0.03)
    writer.kill()
    err = writer.communicate()[1].decode()
    return err if writer.returncode == -9 else None


def check_created(out):
    """The faults check_created.prg's report shows; empty when none."""
    words = out.split()
    if words[:2] == ['fresh', 'none']:
        return []
    if len(words) < 2 or words[0] != 'fresh' or words[1] not in ('0', '1'):
        return ['unreadable report:\n' + out]
    # The record may be blank (killed before its REPLACE) or hold its name
    # and memo; a name from one round with a memo from another is a fault.
    if len(words) >= 7 and words[2][1:] != words[6]:
        return ['the made table holds ' + ' '.join(words[2:])]
    return []


def check_round(out, committed):
    """The faults check.prg's report shows, as text; empty when none."""
    words = out.split()
    faults = []
    try:
        at = words.index('tags')
        tags = int(words[at + 1])
        if tags != len(TAGS):
            faults.append(f'{tags} tags listed')
        at += 2
        for _ in range(tags):
            name, walked, wanted, bad = words[at], int(words[at + 1]), int(words[at + 2]), int(words[at + 3])
            if walked != wanted or bad:
                faults.append(f'tag {name}: {walked} keys walked, {wanted} expected, {bad} out of place')
            at += 4
        if words[at] != 'records':
            raise ValueError(words[at])
        count = int(words[at + 1])
        ids = [int(w) for w in words[at + 2:]]
    except (ValueError, IndexError):
        return ['unreadable report:\n' + out]
    if len(ids) != count:
        faults.append(f'tag id holds {len(ids)} keys for {count} records')
    missing = committed - set(ids)
    if missing:
        faults.append(f'{len(missing)} reported commits missing, e.g. {sorted(missing)[:5]}')
    return faults


def main():
    args = [a for a in sys.argv[1:] if a != '--exclusive']
    if len(args) != len(sys.argv) - 1:
        os.environ['KILL_EXCLUSIVE'] = '1'
    tarsh = os.path.abspath(args[0])
    kills = int(args[1]) if len(args) > 1 else 25
    seconds = float(args[2]) if len(args) > 2 else 100
    pick = random.Random(20261215)
    folder = tempfile.mkdtemp(prefix='tarvo-kill-repair-')
    refused = lost_tags = cut_appends = marks = cut_swaps = creates = packs = exclusives = 0
    began = time.monotonic()
    try:
        code, out, err = run(tarsh, 'setup.prg', folder)
        if code != 0 or err:
            print('setup failed:\n' + out + err)
            return 1
        log = os.path.join(folder, 'commits.log')
        round_ = 0
        last_kill = time.monotonic()
        while round_ < kills and time.monotonic() - began < seconds:
            if round_ % 3 == 2:
                err = kill_at_random(tarsh, 'creator.prg', folder,
                                     os.path.join(folder, 'creates.log'), round_ + 1, pick)
                last_kill = time.monotonic()
                if err is None:
                    print(f'round {round_}: the creator ended by itself')
                    return 1
                creates += 1
                code, out, err = run(tarsh, 'check_created.prg', folder)
                faults = check_created(out) if code == 0 and not err else [f'the check failed ({code}):\n{out}{err}']
                if faults:
                    refused += '2091' in err or ' 15 ' in err
                    print(f'round {round_}: ' + '; '.join(faults))
                    return 1
                round_ += 1
                continue
            if round_ % 6 == 1:
                err = kill_at_random(tarsh, 'packer.prg', folder,
                                     os.path.join(folder, 'packs.log'), round_ + 1, pick)
                packs += 1
            else:
                exclusive = round_ % 6 == 4
                exclusives += exclusive
                err = kill_at_random(tarsh, 'writer.prg', folder, log, round_ + 1, pick, exclusive)
            last_kill = time.monotonic()
            if err is None:
                print(f'round {round_}: the writer ended by itself')
                return 1
            extra, marked, cut_swap = leftovers(folder)
            cut_appends += extra > 0
            marks += marked
            cut_swaps += cut_swap
            code, out, err = run(tarsh, 'check.prg', folder)
            if code != 0 or err:
                refused += '2091' in err
                lost_tags += '2066' in err or '1683' in err
                print(f'round {round_}: the check failed ({code}):\n{out}{err}')
                return 1
            committed = reported(folder)
            faults = check_round(out, committed)
            if faults:
                lost_tags += any('tags listed' in f for f in faults)
                print(f'round {round_}: ' + '; '.join(faults))
                return 1
            round_ += 1
        left = made_files(folder)
        print(f'{round_} kills ({creates} during CREATE TABLE, {packs} during PACK, '
              f'{exclusives} of an EXCLUSIVE writer) in '
              f'{time.monotonic() - began:.0f} s: {len(reported(folder))} commits reported, '
              f'none lost; {cut_appends} left an append past the count, {marks} left the change '
              f"mark, {cut_swaps} left a PACK's swap cut short; {refused} write-opens refused, {lost_tags} tag losses; {len(left)} files "
              f'under made names left {left[:4]}')
        # An empty made file younger than ten seconds may be one its maker
        # has not claimed yet, and is left: the sweep comes later than that.
        time.sleep(max(0.0, last_kill + 11 - time.monotonic()))
        code, out, err = run(tarsh, 'sweep.prg', folder)
        if code != 0 or err:
            print('the sweep failed:\n' + out + err)
            return 1
        left = made_files(folder)
        if left:
            sizes = [os.path.getsize(os.path.join(folder, f)) for f in left[:4]]
            print(f'{len(left)} files under made names left after the sweep: {left[:4]} '
                  f'of {sizes} bytes')
            return 1
        return 0
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == '__main__':
    sys.exit(main())
