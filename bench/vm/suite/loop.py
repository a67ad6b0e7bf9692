# A loop of 10^7 iterations summing i.
def run():
    s = 0
    for i in range(1, 10000001):
        s = s + i
    return s

print(run())
