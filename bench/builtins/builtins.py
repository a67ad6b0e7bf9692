# The python3 twins of the built-in function benchmark: each case runs its
# loop once and prints its time in milliseconds and its checksum.
#   python3 builtins.py CASE COUNT
import sys
import time

TEXT200 = ("Grüße aus Köln, déjà vu à Paris. " * 7)[:200]
LONG = "x" * 9990 + "needle" + "yyyy"
MATCHES = ("ab" + "c" * 18) * 500
PADDED = " " * 10 + "twenty characters ok" + " " * 10
MIXED = ("Hello, Wörld! ABC def " * 46)[:1000]


def substr(n):
    s, total = TEXT200, 0
    for i in range(n):
        k = i % 180
        total += len(s[k:k + 20])
    return total


def at(n):
    s, total = LONG, 0
    for i in range(n):
        total += s.find("needle") + 1
    return total


def strtran(n):
    s, total = MATCHES, 0
    for i in range(n):
        total += len(s.replace("ab", "xyz"))
    return total


def alltrim(n):
    s, total = PADDED, 0
    for i in range(n):
        total += len(s.strip())
    return total


def upper(n):
    s, total = MIXED, 0
    for i in range(n):
        total += len(s.upper())
    return total


def str_(n):
    total = 0
    for i in range(n):
        total += len("%12.2f" % (i * 0.37))
    return total


def val(n):
    total = 0
    for i in range(n):
        total += int(float("  12345.678"))
    return total


CASES = {"substr": substr, "at": at, "strtran": strtran, "alltrim": alltrim,
         "upper": upper, "str": str_, "val": val}

if __name__ == "__main__":
    case, count = sys.argv[1], int(sys.argv[2])
    t = time.perf_counter()
    checksum = CASES[case](count)
    print((time.perf_counter() - t) * 1000.0, checksum)
