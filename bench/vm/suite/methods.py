# 10^6 calls of a method adding 1 to a property.
class Counter:
    def __init__(self):
        self.n = 0

    def inc(self):
        self.n = self.n + 1

def run():
    o = Counter()
    for i in range(1000000):
        o.inc()
    return o.n

print(run())
