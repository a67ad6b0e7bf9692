#!/usr/bin/env python3
"""Writes tests/builtins/data/web_json_expected.txt: expected results of the
web helpers, digests and JSON built-ins, computed by python3's own modules.

Each line is: kind, argument(s) and expected result, tab-separated, every
text given as the hexadecimal of its UTF-8 (or raw) bytes.
  quote       text  urllib.parse.quote(text, safe="")
  unquote     text  urllib.parse.unquote_plus(text)
  md5|sha1|sha256|sha384|sha512  bytes  hashlib hex digest ("megabyte":
              the 2^20 bytes i * 7 % 251)
  date        "y m d h mi s" tz  email.utils.format_datetime in zoneinfo tz
  json        document  json.dumps(loads(document) with member names upper
                        case, ensure_ascii=False, separators=(",", ":"))
Run from the repository root: python3 tools/gen_web_json_expected.py
"""
import datetime
import email.utils
import hashlib
import json
import urllib.parse
import zoneinfo

OUT = "tests/builtins/data/web_json_expected.txt"


def h(b):
    if isinstance(b, str):
        b = b.encode("utf-8")
    return b.hex()


def upper_keys(v):
    if isinstance(v, dict):
        return {k.upper(): upper_keys(x) for k, x in v.items()}
    if isinstance(v, list):
        return [upper_keys(x) for x in v]
    return v


def main():
    rows = []
    texts = ["", "abc", "a b-._~\u00e9", "100% & more+/?=#", "\u65e5\u672c\U0001F600", "~tilde_Under.dot"]
    for t in texts:
        rows.append(("quote", h(t), h(urllib.parse.quote(t, safe=""))))
    for t in ["a+b%2f", "%41%62c", "caf%C3%A9+au+lait", "%e6%97%a5", "plain", ""]:
        rows.append(("unquote", h(t), h(urllib.parse.unquote_plus(t))))
    megabyte = bytes(i * 7 % 251 for i in range(1 << 20))
    for data in [b"", b"abc", "\u00e9".encode("utf-8"), "\u00e9".encode("utf-16-le"), megabyte]:
        for alg in ["md5", "sha1", "sha256", "sha384", "sha512"]:
            shown = "megabyte" if data is megabyte else h(data)
            rows.append((alg, shown, hashlib.new(alg, data).hexdigest()))
    for fields, tz in [((2024, 12, 31, 22, 30, 15), "UTC"), ((2024, 12, 31, 22, 30, 15), "America/New_York"),
                       ((2024, 7, 4, 9, 5, 0), "America/New_York"), ((2000, 2, 29, 0, 0, 1), "Asia/Kolkata")]:
        d = datetime.datetime(*fields, tzinfo=zoneinfo.ZoneInfo(tz))
        rows.append(("date", h(" ".join(map(str, fields))), h(tz), h(email.utils.format_datetime(d))))
    docs = [
        '{"name":"x","n":1,"ok":true,"none":null,"list":[1,2,[3]]}',
        '["a\\"b","\\\\","\\/","\\b\\f\\n\\r\\t","\\u0001","\\u00e9\\u65e5","\\ud83d\\ude00"]',
        '[-0.5,2.25,0,-12,123456789012345678,1.125]',
        '{"nested":{"deeper":{"deepest":[{},[],""]}},"k":"caf\u00e9 \u65e5\u672c \U0001F600"}',
        ' [ true , false , null , "\u007f" ] ',
        '"line\\nbreak and \\"quotes\\" and \\\\ slash"',
    ]
    for d in docs:
        value = upper_keys(json.loads(d))
        rows.append(("json", h(d), h(json.dumps(value, ensure_ascii=False, separators=(",", ":")))))
    with open(OUT, "w") as f:
        f.write("# Written by tools/gen_web_json_expected.py; do not edit.\n")
        for r in rows:
            f.write("\t".join(r) + "\n")
    print(f"{len(rows)} rows")


main()
