#!/usr/bin/env bash
# The memory Find's results take in the real program, on tables of 100,000 and 1,000,000
# entries (10,000,000 with --large): bench/gui_find_memory_bench.cpp searches for "a" (nearly
# every entry) and prints the bytes each found entry costs the program's private memory, once
# the whole result is listed and once the list is scrolled to its last row. The target is 4: a
# record number each, nothing more. Runs under Xvfb when it is installed (the real window
# system's painting), else on the offscreen platform.
#
# Usage: bench/run_find_memory_bench.sh [BIN_DIR] [--large] [ENTRIES...]
# QUILLORY_BENCH_TABLES names a folder holding tables made before (t100000/VESK.DBF, ...); they
# are only read. Sizes it lacks are generated in TMPDIR (0.7 GB at 1,000,000 entries).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=$root/build/bin
if [[ $# -gt 0 && -d $1 ]]; then
  bin=$1
  shift
fi
bin=$(cd "$bin" && pwd)
sizes=() large=0
while (($#)); do
  case $1 in
    --large) large=1 ;;
    *) sizes+=("$1") ;;
  esac
  shift
done
((${#sizes[@]})) || sizes=(100000 1000000)
((large)) && sizes+=(10000000)
for program in quillory-table gui_find_memory_bench; do
  [[ -x "$bin/$program" ]] || { echo "missing $bin/$program: build it first" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for n in "${sizes[@]}"; do
  given=${QUILLORY_BENCH_TABLES:+$QUILLORY_BENCH_TABLES/t$n}
  if [[ -n $given && -f $given/VESK.DBF ]]; then
    folder=$(cd "$given" && pwd)
  else
    folder=$work/t$n
    "$bin/quillory-table" generate "$folder" "$n" --seed 1 --deleted-percent 1 >/dev/null
  fi
  echo "== $n entries"
  if command -v xvfb-run >/dev/null; then
    xvfb-run -a -s "-screen 0 1024x768x24" "$bin/gui_find_memory_bench" "$folder" 2>/dev/null
  else
    QT_QPA_PLATFORM=offscreen "$bin/gui_find_memory_bench" "$folder"
  fi
  [[ $folder == "$work"/* ]] && rm -rf "$folder"  # one size at a time
done
