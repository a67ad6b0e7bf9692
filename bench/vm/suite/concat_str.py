# 80,000 appends of a number right-aligned in ten characters; prints the
# length.
def run():
    s = ""
    for i in range(1, 80001):
        s = s + "%10d" % i
    return len(s)

print(run())
