#!/usr/bin/env bash
# The benchmark run on its smallest table, so that the benchmarks and their script keep working;
# the figures themselves are not judged here (a shared test machine is too noisy for that).
# Usage: data_bench_smoke_test.sh BIN_DIR SOURCE_DIR
set -euo pipefail
bin=$1
src=$2
# shellcheck source=tests/support/skip.sh
source "$(dirname "$0")/../support/skip.sh"
[[ -x "$bin/data_bench" ]] ||
  skip "benchmarks not built (QUILLORY_WITH_BENCH=OFF or no Google Benchmark, libbenchmark-dev)"
out=$("$src/bench/run_data_bench.sh" "$bin" 10000)
echo "$out"
for figure in "minimal scan in process" "letter switch" "grid rows: 25 rows x 4 fields, letter" \
  "one append" "one update" "one delete" "whole process: quillory-table query --count" \
  "peak private memory"; do
  grep -q "^ *10000  $figure" <<<"$out" || { echo "FAIL: no figure '$figure'" >&2; exit 1; }
done
