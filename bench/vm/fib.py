# Recursive fib(30); prints the milliseconds of the timed part.
import time

def fib(n):
    if n < 2:
        return n
    return fib(n - 1) + fib(n - 2)

t = time.perf_counter()
r = fib(30)
print((time.perf_counter() - t) * 1000.0, r)
