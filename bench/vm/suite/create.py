# 200,000 objects made and dropped at once; prints the count.
class Point:
    def __init__(self):
        self.x = 0
        self.y = 1
        self.z = 2

def run():
    n = 200000
    for i in range(n):
        o = Point()
    return n

print(run())
