#!/usr/bin/env python3
"""Writes the four documents of the JSON benchmark into the folder given:
records.json, numbers.json, strings.json and nested.json, each of 2-4 MB,
from a fixed seed, as compact JSON (UTF-8, no ASCII escaping)."""
import json
import os
import random
import sys

rng = random.Random(20241231)
WORDS = ["alpha", "beta", "gamma", "caf\u00e9", "na\u00efve", "\u65e5\u672c\u8a9e", "stra\u00dfe", "x", "quote\"d",
         "back\\slash", "tab\there", "line\nbreak", "emoji\U0001F600", "\u00e9t\u00e9"]


def text(n):
    return " ".join(rng.choice(WORDS) for _ in range(n))


def record(i):
    return {
        "id": i,
        "name": text(2),
        "score": round(rng.uniform(-1000, 1000), rng.randint(1, 4)),
        "active": rng.random() < 0.5,
        "parent": None,
        "tags": [text(1) for _ in range(rng.randint(0, 4))],
        "address": {"street": text(3), "zip": str(rng.randint(10000, 99999))},
        "balance": rng.randint(-10**12, 10**12),
        "ratio": rng.randint(0, 10**6) / 1000,
        "note": text(rng.randint(0, 8)),
        "empty": "",
        "flags": [rng.random() < 0.5, None, rng.randint(0, 9)],
    }


def numbers(count):
    out = []
    for _ in range(count):
        k = rng.random()
        if k < 0.4:
            out.append(rng.randint(-10**9, 10**9))
        elif k < 0.5:
            out.append(rng.randint(-2**63, 2**63 - 1))
        else:
            out.append(round(rng.uniform(-10**6, 10**6), rng.randint(1, 6)))
    return out


def long_strings(count):
    return [text(rng.randint(200, 2000)) for _ in range(count)]


def leaf():
    return rng.choice([1, "leaf", None, True, 2.5, "f\u00fc\u00dfe"])


# Trees 20 deep: the first child of each node always goes on, the second
# only sometimes, so each tree holds some hundreds of nodes.
def tree(depth):
    if depth == 0:
        return leaf()
    children = [tree(depth - 1), tree(depth - 1) if rng.random() < 0.3 else leaf()]
    if rng.random() < 0.5:
        return children
    return {"k%d" % i: c for i, c in enumerate(children)}


def forest(size):
    trees, total = [], 0
    while total < size:
        t = tree(20)
        total += len(json.dumps(t, ensure_ascii=False, separators=(",", ":")))
        trees.append(t)
    return trees


def write(folder, name, value):
    data = json.dumps(value, ensure_ascii=False, separators=(",", ":"))
    with open(os.path.join(folder, name), "w", encoding="utf-8") as f:
        f.write(data)


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    write(folder, "records.json", [record(i) for i in range(9000)])
    write(folder, "numbers.json", numbers(200000))
    write(folder, "strings.json", long_strings(300))
    write(folder, "nested.json", forest(3_000_000))


main()
