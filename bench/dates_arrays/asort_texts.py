# ASORT of 100,000 texts: the numbers of asort_numbers.py as digits.
import time

x = 12345
values = []
for i in range(100000):
    x = (x * 6364136223846793005 + 1442695040888963407) % 2**64
    values.append(str(x >> 11))
t = time.perf_counter()
sorted(values)
print((time.perf_counter() - t) * 1000.0, 0)
