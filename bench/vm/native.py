# A loop of 10^7 iterations calling a trivial built-in function.
import time

def run():
    f = abs
    for i in range(1, 10000001):
        f(1)

t = time.perf_counter()
run()
print((time.perf_counter() - t) * 1000.0, 0)
