# "%12.2f" % x of 10^6 numbers; prints the characters written.
def run():
    t = 0
    for i in range(1000000):
        t += len("%12.2f" % (i * 0.37))
    return t

print(run())
