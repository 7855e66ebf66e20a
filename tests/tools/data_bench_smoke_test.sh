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
command -v gnuplot >/dev/null || skip "no gnuplot for the benchmark's plot (gnuplot-nox)"
plot_dir=$(mktemp -d)
trap 'rm -rf "$plot_dir"' EXIT
out=$("$src/bench/run_data_bench.sh" "$bin" --runs 3 --quick --plot "$plot_dir/plot.png" 10000)
echo "$out"
for figure in "minimal scan in process" "letter switch" "grid rows: 25 rows x 4 fields, letter" \
  "one append" "one update" "one delete" "Delete Entry" "Add Entry's store" "Amend's store" \
  "whole process: minimal scan (C)" "whole process: quillory-table query --count" \
  "whole process: quillory-table import of one row" "a batch of 1,000 entries appended" \
  "whole process: quillory-table import of 1,000 rows" "peak private memory"; do
  grep -q "^ *10000  $figure" <<<"$out" || { echo "FAIL: no figure '$figure'" >&2; exit 1; }
done
# A timed figure comes with its ratio to the scan.
grep -Eq "^ *10000  letter switch.* (ms|us) +[0-9.]+ " <<<"$out" ||
  { echo "FAIL: the letter switch lacks a ratio" >&2; exit 1; }
[[ $(head -c 8 "$plot_dir/plot.png" | od -An -tx1 | tr -d ' ') == 89504e470d0a1a0a ]] ||
  { echo "FAIL: no PNG plot" >&2; exit 1; }
