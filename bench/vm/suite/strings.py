# 10^6 appends of one character; prints the length.
def run():
    s = ""
    for i in range(1000000):
        s = s + "x"
    return len(s)

print(run())
