# str.upper of 1,000 mixed characters, 10^5 calls; prints the characters of
# the results.
def run():
    s = ("Hello, Wörld! ABC def " * 46)[:1000]
    t = 0
    for i in range(100000):
        t += len(s.upper())
    return t

print(run())
