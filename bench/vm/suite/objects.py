# 100,000 objects of a class with three attributes, all kept alive in a
# list; prints a checksum. Run for peak memory.
class Point:
    def __init__(self):
        self.x = 0
        self.y = 1
        self.z = 2

def run():
    n = 100000
    a = []
    for i in range(1, n + 1):
        p = Point()
        p.x = i
        a.append(p)
    total = 0
    for i in range(n):
        if a[i].x == i + 1:
            total = total + a[i].y + a[i].z
    return total

print(run())
