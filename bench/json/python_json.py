#!/usr/bin/env python3
"""python3's side of the JSON benchmark: for each document given, the best
of N timings of json.loads and of json.dumps(..., ensure_ascii=False,
separators=(",", ":")). Prints one line per document:
name seconds_loads seconds_dumps cpu_loads cpu_dumps (wall and processor
seconds), and first the python version."""
import json
import os
import platform
import sys
import time


def best(fn, runs):
    """The best wall time and the best processor time of the runs."""
    t, cpu = float("inf"), float("inf")
    for _ in range(runs):
        start, start_cpu = time.perf_counter(), time.process_time()
        fn()
        t = min(t, time.perf_counter() - start)
        cpu = min(cpu, time.process_time() - start_cpu)
    return t, cpu


def main():
    runs = int(sys.argv[1])
    print("python", platform.python_version())
    for path in sys.argv[2:]:
        with open(path, encoding="utf-8") as f:
            text = f.read()
        value = json.loads(text)
        loads = best(lambda: json.loads(text), runs)
        dumps = best(lambda: json.dumps(value, ensure_ascii=False, separators=(",", ":")), runs)
        print(os.path.basename(path), loads[0], dumps[0], loads[1], dumps[1])


main()
