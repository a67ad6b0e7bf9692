# str.find of a needle near the end of 10,000 characters, 10^5 calls;
# prints the sum of the positions (counted from 1).
def run():
    s = "x" * 9990 + "needle" + "yyyy"
    t = 0
    for i in range(100000):
        t += s.find("needle") + 1
    return t

print(run())
