#!/usr/bin/env python3
# The peer of the front-end benchmark: python3's compile() (source to code
# object) on a module shaped like the benchmark's "module shaped like real
# programs", line for line: a comment banner, constants chosen by a
# condition, a function with a loop, an if chain, trailing comments and a
# long text block. bench_frontend runs it and prints the ratio.
#
#   python_compile.py MIN_LINES RUNS
#
# Prints "lines N" and "compile BEST MEDIAN": lines per processor second of
# the best and the median run.
import sys
import time

PROLOGUE = "# Generated module for the front-end benchmark.\nMAXROWS = 500\n"

BLOCK = '''
# ------------------------------------------------
# process{n}: totals the order lines by customer
# and writes one summary line for every group.
# ------------------------------------------------
TAXRATE{n} = 0.19
if MAXROWS > 100:
    ROUNDING{n} = 2
else:
    ROUNDING{n} = 4


def process{n}(tn_start, tn_end):
    ln_total, ln_count, lc_name = 0, 0, ""  # totals
    ln_total = 0   # sum of the amounts
    ln_count = 0   # lines added so far

    # walk every line between the bounds
    for ln_index in range(tn_start, tn_end + 1):  # both ends
        lc_name = "customer " + str(ln_index)
        if ln_index % 2 == 0:   # even lines only
            ln_total = ln_total + ln_index * TAXRATE{n}
            ln_count = ln_count + 1  # one more line
        else:
            ln_total = ln_total - 1  # odd: one off

    # The summary keeps the totals as text, so
    # the report prints it as it stands.
    lc_name = f"""
        Summary of {{tn_start}} to {{tn_end}}:
        total {{ln_total}} over {{ln_count}} lines.
        This block is kept as long text, as
        real report code keeps its forms, and
        every line of it is copied as it is.
    """

    if ln_count == 0:   # nothing found
        lc_name = "no order lines"
    elif ln_count < 10:  # a short range
        lc_name = lc_name + " (short)"
    else:
        lc_name = round(ln_total, ROUNDING{n})
    # the caller prints the result on the report
    return lc_name
'''


def module(min_lines):
    parts, lines, n = [PROLOGUE], PROLOGUE.count("\n"), 1
    while lines < min_lines:
        block = BLOCK.format(n=n)
        parts.append(block)
        lines += block.count("\n")
        n += 1
    return "".join(parts), lines


def main():
    min_lines, runs = int(sys.argv[1]), int(sys.argv[2])
    text, lines = module(min_lines)
    seconds = []
    for _ in range(runs):
        start = time.process_time()
        compile(text, "module.py", "exec")
        seconds.append(time.process_time() - start)
    seconds.sort()
    print("lines", lines)
    print("compile %.0f %.0f" % (lines / seconds[0], lines / seconds[len(seconds) // 2]))


if __name__ == "__main__":
    main()
