# ASCAN of a 10,000-element array for its last element, 1,000 times.
import time

a = list(range(1, 10001))
t = time.perf_counter()
for i in range(1000):
    a.index(10000)
print((time.perf_counter() - t) * 1000.0, 0)
