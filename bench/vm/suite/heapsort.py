# 200,000 numbers of one linear congruential generator, sorted by heap sort;
# prints a checksum of the sorted array.
def run():
    n = 200000
    a = [0] * (n + 1)
    x = 42
    for i in range(1, n + 1):
        x = (x * 48271) % 2147483647
        a[i] = x
    l = 100001
    ir = n
    while True:
        if l > 1:
            l = l - 1
            rra = a[l]
        else:
            rra = a[ir]
            a[ir] = a[1]
            ir = ir - 1
            if ir == 1:
                a[1] = rra
                break
        i = l
        j = l + l
        while j <= ir:
            if j < ir and a[j] < a[j + 1]:
                j = j + 1
            if rra < a[j]:
                a[i] = a[j]
                i = j
                j = j + j
            else:
                j = ir + 1
        a[i] = rra
    c = 0
    for i in range(1, n + 1):
        c = (c + a[i] * i) % 1000000007
    return c

print(run())
