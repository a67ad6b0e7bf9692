# A FOR loop of 10^7 iterations with s = s + i.
import time

def run():
    s = 0
    for i in range(1, 10000001):
        s = s + i
    return s

t = time.perf_counter()
r = run()
print((time.perf_counter() - t) * 1000.0, r)
