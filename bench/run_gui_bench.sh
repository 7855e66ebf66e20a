#!/usr/bin/env bash
# Times the main window on tables of 10,000, 100,000 and 1,000,000 entries (10,000,000 with
# --large): start-up to the first painted grid and a tab change until the grid has repainted,
# each beside the minimal scan of the same file in the same run, and the real program's private
# memory once start-up is over (bench/program_memory.sh). Every figure is printed as a ratio: to
# the scan, and to the same figure on the smallest table (flat is 1). Runs under Xvfb when it is
# installed (the real window system's painting), else on the offscreen platform.
#
# Usage: bench/run_gui_bench.sh [BIN_DIR] [--large] [ENTRIES...]
# QUILLORY_BENCH_TABLES names a folder holding tables made before (t10000/VESK.DBF, ...); they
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
((${#sizes[@]})) || sizes=(10000 100000 1000000)
((large)) && sizes+=(10000000)
for program in quillory quillory-table gui_main_window_bench; do
  [[ -x "$bin/$program" ]] || { echo "missing $bin/$program: build it first" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/empty"
"$bin/quillory-table" create "$work/empty" >/dev/null

run_window_bench() {
  if command -v xvfb-run >/dev/null; then
    xvfb-run -a -s "-screen 0 1024x768x24" "$bin/gui_main_window_bench" "$@"
  else
    QT_QPA_PLATFORM=offscreen "$bin/gui_main_window_bench" "$@"
  fi
}

results=()
for n in "${sizes[@]}"; do
  given=${QUILLORY_BENCH_TABLES:+$QUILLORY_BENCH_TABLES/t$n}
  if [[ -n $given && -f $given/VESK.DBF ]]; then
    folder=$(cd "$given" && pwd)
  else
    folder=$work/t$n
    "$bin/quillory-table" generate "$folder" "$n" --seed 1 --deleted-percent 1 >/dev/null
  fi
  run_window_bench "$folder" "$work/empty" >"$work/window$n.txt"
  # The program's memory, three times, taking turns with nothing: the median of three starts.
  for k in 1 2 3; do "$root/bench/program_memory.sh" "$bin" "$folder"; done >"$work/memory$n.txt"
  results+=("$n" "$(stat -c %s "$folder/VESK.DBF")" "$work/window$n.txt" "$work/memory$n.txt")
  [[ $folder == "$work"/* ]] && rm -rf "$folder"  # 0.7 GB and more: one size at a time
done

PYTHONPATH="$root/bench" /usr/bin/python3 - "${results[@]}" <<'PY'
import statistics, sys
from ratio_table import print_table

args = sys.argv[1:]
runs = [args[i:i + 4] for i in range(0, len(args), 4)]
rows, values = [], {}
for n, file_bytes, window, memory in runs:
    n = int(n)
    figures = {}
    platform = ""
    for text in open(window):
        if text.startswith("table:"):
            platform = text.split("platform")[-1].strip()
        label, rest = text[:58].strip(), text[58:].split()
        if rest:
            try:
                figures[label] = float(rest[0])
            except ValueError:
                pass
    scan = figures["minimal scan of the table (in process)"]
    mb = statistics.median(float(x) for x in open(memory).read().split())
    file_mb = int(file_bytes) / 1e6
    def row(key, label, value, unit, ratio, target):
        values.setdefault(key, {})[n] = value
        rows.append([str(n), label, f"{value:.2f} {unit}", f"{ratio:.3f}", "", target, key])
    row("scan", f"minimal scan of the table in process ({platform})", scan, "ms", 1.0, "")
    row("start", "start-up to the first painted grid, large table",
        figures["start-up to the first painted grid, large table"], "ms",
        figures["start-up to the first painted grid, large table"] / scan, "")
    extra = figures["the large table's extra over the empty one"]
    row("extra", "  the large table's extra over the empty one", extra, "ms", extra / scan,
        "<= 3 x scan")
    for key, label in (("tab", "tab change until the grid repainted (median)"),
                       ("tab_max", "tab change until the grid repainted (slowest)")):
        row(key, label, figures[label], "ms", figures[label] / scan, "<= 16 ms")
    row("memory", "program's private memory after start-up (RssAnon)", mb, "MB", mb / file_mb,
        "<= 64 MB")

smallest = int(runs[0][0])
for r in rows:
    v = values[r[6]]
    if int(r[0]) != smallest and v.get(smallest):
        r[4] = f"{v[int(r[0])] / v[smallest]:.2f}"
head = ("entries", "figure", "value", "ratio", f"/ {smallest}", "target")
shown = [tuple(r[:6]) for r in rows]
print_table(head, shown,
            "ratio: times divided by the minimal scan of the same table in the same run; memory\n"
            "       divided by the table file's size"
            f"\n/ {smallest}: the figure divided by the same figure on the table of {smallest} entries")
PY
