# 20,000 appends of a 100-character text and a line end onto one text;
# prints the length.
def run():
    x = "0123456789" * 10
    s = ""
    for i in range(20000):
        s += x + "\r\n"
    return len(s)

print(run())
