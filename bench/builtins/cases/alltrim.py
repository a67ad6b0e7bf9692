# str.strip of 40 characters with ten blanks each side, 2 * 10^6 calls;
# prints the characters kept.
def run():
    s = " " * 10 + "twenty characters ok" + " " * 10
    t = 0
    for i in range(2000000):
        t += len(s.strip())
    return t

print(run())
