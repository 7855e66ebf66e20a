#!/usr/bin/env bash
# Find in a UTF-8 book against the same entries in a Windows-1252 book: generates both tables
# (the same seed, so the same entries; the UTF-8 one holds each accented letter in two bytes),
# runs bench/find_code_page_bench.cpp and prints each search's time in both and the ratio
# UTF-8 / Windows-1252, which should stay at most 2.
# Usage: bench/run_find_code_page_bench.sh [BIN_DIR] [ENTRIES]   (defaults: build/bin, 1000000)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=${1:-$root/build/bin}
entries=${2:-1000000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$bin/quillory-table" generate "$work/western" "$entries" --seed 1 >/dev/null
"$bin/quillory-table" generate "$work/utf8" "$entries" --seed 1 --code-page utf-8 >/dev/null
QUILLORY_BENCH_WESTERN=$work/western QUILLORY_BENCH_UTF8=$work/utf8 \
  "$bin/find_code_page_bench" --benchmark_format=json --benchmark_repetitions=5 \
  --benchmark_report_aggregates_only=true 2>/dev/null >"$work/out.json"
/usr/bin/python3 - "$work/out.json" "$entries" <<'PY'
import json, sys
runs = json.load(open(sys.argv[1]))["benchmarks"]
median = {}
for r in runs:
    if r.get("aggregate_name") == "median":
        kind, arg = r["run_name"].split("/")[:2]
        median[(kind, int(arg))] = (r["real_time"], r.get("label", ""), int(r.get("found", 0)))
print("Find over %s entries, median of 5 (ms)" % sys.argv[2])
print("%-10s %8s %10s %8s %7s" % ("text", "found", "cp1252", "UTF-8", "ratio"))
for arg in range(4):
    u = median.get(("BM_FindUtf8", arg))
    w = median.get(("BM_FindWestern", arg))
    if not u:
        continue
    ratio = "%.2f" % (u[0] / w[0]) if w else "-"
    print("%-10s %8d %10s %8.1f %7s" % (u[1], u[2], "%.1f" % w[0] if w else "-", u[0], ratio))
PY
