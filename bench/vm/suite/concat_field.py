# 40,000 appends of a 30-character name (one character beyond ASCII) onto
# text that starts with "é"; prints the length in characters.
def run():
    name = "Zoë Martin".ljust(30)
    s = "é"
    for i in range(40000):
        s = s + name
    return len(s)

print(run())
