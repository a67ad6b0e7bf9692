# A dict: 50,000 text keys written, then each read back; prints the sum of
# the values read.
def run():
    n = 50000
    m = {}
    for i in range(1, n + 1):
        m["k" + str(i)] = i
    total = 0
    for i in range(1, n + 1):
        total = total + m["k" + str(i)]
    return total

print(run())
