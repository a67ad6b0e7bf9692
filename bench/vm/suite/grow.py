# A list grown to 40,000 elements one append at a time; prints the sum.
def run():
    n = 40000
    a = []
    for i in range(1, n + 1):
        a.append(i)
    total = 0
    for i in range(n):
        total = total + a[i]
    return total

print(run())
