# float("  12345.678"), 10^6 calls; prints the sum of the whole parts.
def run():
    s = "  12345.678"
    t = 0
    for i in range(1000000):
        t += int(float(s))
    return t

print(run())
