# A dict with keys that share a long prefix ("customer-00000001" ..): N
# values stored (N from BENCH_N), then each read back; prints the sum of
# the values read.
import os


def run():
    n = int(os.environ["BENCH_N"])
    m = {}
    for i in range(1, n + 1):
        m["customer-" + "%08d" % i] = i
    total = 0
    for i in range(1, n + 1):
        total = total + m["customer-" + "%08d" % i]
    return total

print(run())
