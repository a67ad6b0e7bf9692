# DTOC(d + i % 1000) for 10^6 values: the date as "%m/%d/%y".
import datetime
import time

def run():
    d = datetime.date(2024, 12, 31)
    days = [d + datetime.timedelta(days=k) for k in range(1000)]
    for i in range(1000000):
        days[i % 1000].strftime("%m/%d/%y")

t = time.perf_counter()
run()
print((time.perf_counter() - t) * 1000.0, 0)
