#!/usr/bin/env bash
# Builds the weight-table generator against the system's ICU and writes
# src/text/collation_weights.{h,cpp}. Run it again after changing the
# generator or the collation table; the output is committed.
# Usage: tools/gen_collation_weights.sh [ROOT]  (writes under ROOT, by default
# the repository)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
g++ -std=c++20 -O1 -Wall -o "$tmp/gen" "$root/tools/gen_collation_weights.cpp" \
    $(pkg-config --cflags --libs icu-i18n icu-uc)
mkdir -p "$out/src/text"
"$tmp/gen" "$out/src/text"
