# 10^5 appends of one character to a string.
import time

def run():
    s = ""
    for i in range(1, 100001):
        s = s + "x"
    return len(s)

t = time.perf_counter()
r = run()
print((time.perf_counter() - t) * 1000.0, r)
