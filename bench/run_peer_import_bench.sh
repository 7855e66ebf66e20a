#!/usr/bin/env bash
# quillory-table import beside the peers that do the same work, in the same run, each run in
# turn: 100,000 vCard 3.0 cards against abook --convert of the same file to CSV, and a CSV file
# of 1,000,000 rows against sqlite3's .import of it into a new table. Prints the best of RUNS
# wall-clock times of each and their ratio; the import should take at most 1.0 times the peer.
#
# Usage: bench/run_peer_import_bench.sh [BIN_DIR [CARDS [ROWS [RUNS]]]]
#   BIN_DIR defaults to build/bin; CARDS to 100000; ROWS to 1000000; RUNS to 5.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=$(cd "${1:-$root/build/bin}" && pwd)
cards=${2:-100000}
rows=${3:-1000000}
runs=${4:-5}
tool="$bin/quillory-table"
[[ -x "$tool" ]] || { echo "missing $tool: build it first" >&2; exit 1; }
for peer in abook sqlite3; do
  command -v "$peer" >/dev/null || { echo "missing $peer (Debian package $peer)" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work"  # abook keeps its settings there

"$tool" generate "$work/cards-source" "$cards" --seed 1 >/dev/null
"$tool" export "$work/cards-source" --format vcard >"$work/cards.vcf"
"$tool" generate "$work/rows-source" "$rows" --seed 2 >/dev/null
"$tool" export "$work/rows-source" >"$work/rows.csv"

seconds() {  # command...: its wall-clock seconds
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; exit 1; }
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.6f\n", b - a }'
}
best() { grep . | sort -g | head -1; }

import_cards() { "$tool" create "$work/t" && "$tool" import "$work/t" "$work/cards.vcf"; }
abook_cards() {
  abook --convert --informat vcard --infile "$work/cards.vcf" --outformat csv --outfile "$work/abook.csv"
}
import_rows() { "$tool" create "$work/t" && "$tool" import "$work/t" "$work/rows.csv"; }
sqlite_rows() { sqlite3 "$work/rows.db" ".import --csv $work/rows.csv entries"; }
# What a command makes, taken away before it runs, outside its time: removing the table of a
# million rows the run before left is no part of the next import, and the file system frees
# (and, mounted with discard, trims) it on the disk after the removal, while the next command
# would be waiting for its own writes.
declare -A made=([import_cards]="$work/t" [abook_cards]="$work/abook.csv"
                 [import_rows]="$work/t" [sqlite_rows]="$work/rows.db")

declare -A times
for ((run = 0; run < runs; run++)); do
  for what in import_cards abook_cards import_rows sqlite_rows; do
    rm -rf "${made[$what]}"
    sync -f "$work"
    times[$what]+="$(seconds "$what")"$'\n'
  done
done
[[ "$(wc -l <"$work/abook.csv")" -eq "$cards" ]] || { echo "abook did not convert every card" >&2; exit 1; }
[[ "$(sqlite3 "$work/rows.db" 'select count(*) from entries')" -eq "$rows" ]] ||
  { echo "sqlite3 did not import every row" >&2; exit 1; }

line() {  # what peer ours peer-name
  printf '%-44s %8.3f s  %-28s %8.3f s  ratio %5.2f\n' "$1" "$2" "$4" "$3" "$(awk -v a="$2" -v b="$3" 'BEGIN { print a / b }')"
}
ours=$(best <<<"${times[import_cards]}")
theirs=$(best <<<"${times[abook_cards]}")
echo "best of $runs runs (vCard $(du -h "$work/cards.vcf" | cut -f1), CSV $(du -h "$work/rows.csv" | cut -f1))"
line "quillory-table import, $cards vCard 3.0 cards" "$ours" "$theirs" "abook --convert to CSV"
ours=$(best <<<"${times[import_rows]}")
theirs=$(best <<<"${times[sqlite_rows]}")
line "quillory-table import, $rows CSV rows" "$ours" "$theirs" "sqlite3 .import"
echo "ratio: the import's time over the peer's; at most 1.0 is the goal"
