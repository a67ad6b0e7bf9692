# s[k:k+20] of 200 characters with accented letters, 10^6 slices; prints
# the characters taken.
def run():
    s = ("Grüße aus Köln, déjà vu à Paris. " * 7)[:200]
    t = 0
    for i in range(1000000):
        k = i % 180
        t += len(s[k:k + 20])
    return t

print(run())
