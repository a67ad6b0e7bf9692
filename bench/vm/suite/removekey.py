# A dict that loses every other key: N values stored under text keys (N
# from BENCH_N), the even ones deleted, the rest walked; prints the count
# left and the sum of their values. (The twin of both Collection removal
# programs.)
import os


def run():
    n = int(os.environ["BENCH_N"])
    t = {}
    for i in range(1, n + 1):
        t["k" + str(i)] = i
    for i in range(2, n + 1, 2):
        del t["k" + str(i)]
    total = 0
    for v in t.values():
        total = total + v
    return "%d %d" % (len(t), total)

print(run())
