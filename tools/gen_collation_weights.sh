#!/usr/bin/env bash
# Builds the weight-table generator against the system's ICU and writes
# src/text/collation_weights.{h,cpp}. Run it again after changing the
# generator or the collation table; the output is committed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
g++ -std=c++20 -O1 -Wall -o "$tmp/gen" "$root/tools/gen_collation_weights.cpp" \
    $(pkg-config --cflags --libs icu-i18n icu-uc)
"$tmp/gen" "$root/src/text"
