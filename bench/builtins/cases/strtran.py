# str.replace in 10,000 characters with 500 matches, 2 * 10^4 calls; prints
# the characters of the results.
def run():
    s = ("ab" + "c" * 18) * 500
    t = 0
    for i in range(20000):
        t += len(s.replace("ab", "xyz"))
    return t

print(run())
