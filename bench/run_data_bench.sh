#!/usr/bin/env bash
# Runs the engine's benchmarks and the companion tool's whole-process figures on tables of
# 10,000, 100,000 and 1,000,000 entries (about 1 % of them deleted; 10,000,000 with --large) and
# prints every figure as a ratio to the minimal scan of the same file: a map of the file and one
# pass counting the live records and those under the letter (in process: bench/MinimalScan.h;
# whole process: the C program bench/minimal_scan.c). Ratios stay comparable on a busy or a slow
# machine, where plain times do not; a second ratio, to the same figure on the smallest table,
# shows whether a command's cost grows with the table (flat is 1).
# Find's whole-table search is also set beside rg -c -i (ripgrep) on the same file, whole process.
#
# Usage: bench/run_data_bench.sh [BIN_DIR] [--large] [--plot FILE] [--runs N] [--quick] [ENTRIES...]
#   BIN_DIR   defaults to build/bin
#   --large   adds the table of 10,000,000 entries (6.4 GB; a copy of it for the writing
#             benchmarks needs as much again, unless the table is generated here)
#   --plot    draws each command's cost against the table's size, beside the minimal scan, on
#             log axes, into FILE (PNG, by gnuplot), from this run's own figures
#   --runs    whole-process runs per figure (15 by default; their median is reported)
#   --quick   each in-process benchmark runs for a moment only (rough figures; for checking that
#             the benchmarks and this script still work)
#   ENTRIES   the table sizes, in place of the default ones
# QUILLORY_BENCH_TABLES names a folder holding tables made before (t10000/VESK.DBF, ...,
# generated with --seed 1 --deleted-percent 1); those are only read, and the benchmarks that
# write run on a copy. Sizes it lacks are generated in TMPDIR (0.7 GB at 1,000,000 entries).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=$root/build/bin
if [[ $# -gt 0 && -d $1 ]]; then
  bin=$1
  shift
fi
bin=$(cd "$bin" && pwd)
sizes=() plot="" runs=15 large=0 min_time=""
while (($#)); do
  case $1 in
    --large) large=1 ;;
    --plot) plot=$(realpath -m "$2"); shift ;;
    --runs) runs=$2; shift ;;
    --quick) min_time=0.01 ;;
    *) sizes+=("$1") ;;
  esac
  shift
done
((${#sizes[@]})) || sizes=(10000 100000 1000000)
((large)) && sizes+=(10000000)
command -v rg >/dev/null || { echo "the Find figure needs rg (ripgrep, scripts/packages.txt)" >&2; exit 1; }
for program in quillory-table data_bench minimal_scan; do
  [[ -x "$bin/$program" ]] || { echo "missing $bin/$program: build it first" >&2; exit 1; }
done
if [[ -n $plot ]] && ! command -v gnuplot >/dev/null; then
  echo "--plot needs gnuplot (scripts/packages.txt)" >&2
  exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# For each size: the folder that is only read, and the folder the writing benchmarks change.
declare -A read_folder write_folder
for n in "${sizes[@]}"; do
  given=${QUILLORY_BENCH_TABLES:+$QUILLORY_BENCH_TABLES/t$n}
  if [[ -n $given && -f $given/VESK.DBF ]]; then
    read_folder[$n]=$(cd "$given" && pwd)
    mkdir -p "$work/w$n"
    cp "$given/VESK.DBF" "$work/w$n/VESK.DBF"
  else
    "$bin/quillory-table" generate "$work/t$n" "$n" --seed 1 --deleted-percent 1 >/dev/null
    read_folder[$n]=$work/t$n
    mkdir -p "$work/w$n"
    cp "$work/t$n/VESK.DBF" "$work/w$n/VESK.DBF"
  fi
  write_folder[$n]=$work/w$n
done
printf 'NAME1,TOWN\nMimport row,Benchton\n' >"$work/one.csv"
{ echo 'NAME1,TOWN'; for i in $(seq 1000); do echo "Mimport row $i,Benchton"; done; } >"$work/thousand.csv"
folders=()
for n in "${sizes[@]}"; do folders+=("$n" "${read_folder[$n]}" "${write_folder[$n]}"); done

# Debian's interpreter (a pyenv one on PATH is not needed, but keep to the system's).
PYTHONPATH="$root/bench" /usr/bin/python3 - "$bin" "$work" "$runs" "$plot" "$min_time" "${folders[@]}" <<'PY'
import json, os, statistics, subprocess, sys, time
from ratio_table import print_table

bin_dir, work, runs, plot, min_time = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4], sys.argv[5]
args = sys.argv[6:]
tables = [(int(args[i]), args[i + 1], args[i + 2]) for i in range(0, len(args), 3)]
LETTER_SQL = 'select * from Vesk where Name1 like "M%"'
READING = ("BM_MinimalScan|BM_OpenBoth|BM_LetterSwitch|BM_GridRows|BM_FindFirstResults|BM_FindAll|"
           "BM_Memory")
WRITING = ("BM_MinimalScan|BM_Append|BM_AppendBatch|BM_Update|BM_Delete|BM_DeleteEntryCommand|"
           "BM_AddEntryCommand|BM_AmendEntryCommand|BM_Memory")

def benchmarks(folder, pattern):
    env = dict(os.environ, QUILLORY_BENCH_FOLDER=folder)
    quick = [f"--benchmark_min_time={min_time}"] if min_time else []
    out = subprocess.run([os.path.join(bin_dir, "data_bench"), "--benchmark_format=json",
                          f"--benchmark_filter=^({pattern})(/|$)"] + quick,
                         env=env, check=True, capture_output=True, text=True).stdout
    scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}
    result = {}
    for b in json.loads(out)["benchmarks"]:
        b["ms"] = b["real_time"] * scale[b["time_unit"]]
        result[b["name"].split("/iterations")[0]] = b
    return result

# Exit statuses that are no failure: rg and grep say 1 when nothing matched.
FINDS_NOTHING = {"rg"}

def run_quietly(name, argv):
    done = subprocess.run(argv, stdout=subprocess.DEVNULL)
    if done.returncode != 0 and not (name in FINDS_NOTHING and done.returncode == 1):
        raise subprocess.CalledProcessError(done.returncode, argv)

def whole_processes(commands):
    """Median wall time (ms) of each whole process, warm cache, the commands taking turns in
    every round so that a load on the machine falls on all of them alike."""
    for name, argv in commands.items():
        run_quietly(name, argv)
    times = {name: [] for name in commands}
    for _ in range(runs):
        for name, argv in commands.items():
            start = time.perf_counter()
            run_quietly(name, argv)
            times[name].append((time.perf_counter() - start) * 1000)
    return {name: statistics.median(t) for name, t in times.items()}

# figures[key] = {entries: (ms, ratio to the scan)}, in the order they are first met
figures, labels, targets = {}, {}, {}
rows = []
def row(n, key, label, ms=None, scan=None, target="", text=None):
    ratio = None if ms is None or not scan else ms / scan
    if ms is not None:
        figures.setdefault(key, {})[n] = (ms, ratio)
        labels.setdefault(key, label)
    value = text if text is not None else (f"{ms:.3f} ms" if ms >= 0.1 else f"{ms * 1000:.1f} us")
    rows.append([str(n), label, value, "" if ratio is None else f"{ratio:.3g}", "", target, key])

for n, folder, writable in tables:
    path = os.path.join(folder, "VESK.DBF")
    # The writing benchmarks first on their copy, then the reading ones on the table as made.
    w = benchmarks(writable, WRITING)
    b = benchmarks(folder, READING)
    scan = b["BM_MinimalScan"]["ms"]
    live, under_m = int(b["BM_MinimalScan"]["live"]), int(b["BM_MinimalScan"]["letter"])
    row(n, "scan", f"minimal scan in process ({live} live, {under_m} under M)", scan, scan)
    row(n, "open", "open Query1 (all entries) + Table1", b["BM_OpenBoth"]["ms"], scan)
    row(n, "switch", "letter switch: SelectInitial + counts text", b["BM_LetterSwitch"]["ms"],
        scan, "<= 0.05 x scan")
    for key in ("BM_GridRows/0", "BM_GridRows/1"):
        g = b[key]
        row(n, key, f"grid rows: 25 rows x 4 fields, letter {g['label'] if key.endswith('1') else 'fewest'}"
                    f" ({int(g['rows'])} rows)", g["ms"], scan, "flat")
    row(n, "find_first", "Find: first results (\"emile\")",
        b["BM_FindFirstResults/manual_time"]["ms"], scan, "<= 5 ms")
    for key in ("BM_FindAll/0", "BM_FindAll/1"):
        f = b[key]
        row(n, key, f"Find: whole table, \"{f['label']}\" ({int(f['found'])} found)", f["ms"],
            scan, "< 1 s")
    wscan = w["BM_MinimalScan"]["ms"]  # the copy's own scan, measured in the same process
    for key, what in (("BM_Append", "append"), ("BM_Update", "update"), ("BM_Delete", "delete")):
        row(n, key, f"one {what} through Query1, fdatasync included", w[key]["ms"], wscan,
            "< 2.5 ms, flat")
    row(n, "BM_AppendBatch", "a batch of 1,000 entries appended (table opened, 5 fdatasyncs)",
        w["BM_AppendBatch"]["ms"], wscan, "flat")
    for key, what in (("BM_DeleteEntryCommand", "Delete Entry: delete, both refreshed"),
                      ("BM_AddEntryCommand", "Add Entry's store: append, refresh"),
                      ("BM_AmendEntryCommand", "Amend's store: edit, refresh")):
        row(n, key, f"{what}, counts text", w[key]["ms"], wscan, "<= 5 ms, flat")
    tool = os.path.join(bin_dir, "quillory-table")
    times = whole_processes({
        "scan": [os.path.join(bin_dir, "minimal_scan"), path, "M"],
        "query": [tool, "query", "--count", folder, LETTER_SQL],
        "import": [tool, "import", writable, os.path.join(work, "one.csv")],
        "import1000": [tool, "import", writable, os.path.join(work, "thousand.csv")],
        # The general tool for finding text in files, on the same file, for Find's figure.
        "rg": ["rg", "-c", "-i", "emile", path],
    })
    row(n, "p_scan", "whole process: minimal scan (C)", times["scan"], times["scan"])
    row(n, "p_query", "whole process: quillory-table query --count (M)", times["query"],
        times["scan"], "<= 1.5 x scan")
    row(n, "p_import", "whole process: quillory-table import of one row", times["import"],
        times["scan"], "flat")
    row(n, "p_import1000", "whole process: quillory-table import of 1,000 rows",
        times["import1000"], times["scan"], "flat")
    row(n, "p_rg", "whole process: rg -c -i emile on the table file", times["rg"], times["scan"])
    find_all = b["BM_FindAll/1"]["ms"]
    row(n, "find_vs_rg", "  Find's whole table (\"emile\") against it", find_all, times["rg"],
        "<= 1.0 x rg" if n >= 10_000_000 else "")
    # The larger of the two benchmark processes' peaks.
    memory = max((w["BM_Memory"], b["BM_Memory"]), key=lambda m: m["peak_private_kb"])
    peak = memory["peak_private_kb"] / 1024
    base = memory["baseline_private_kb"] / 1024
    row(n, "memory", "peak private memory (RssAnon) of the benchmark process",
        text=f"{peak:.1f} MB", target="< 64 MB")
    row(n, "memory_base", "  of which before any table was opened", text=f"{base:.1f} MB")
    row(n, "file", "table file", text=f"{os.path.getsize(path) / 1e6:.0f} MB")

# The second ratio: the figure against the same figure on the smallest table.
smallest = tables[0][0]
for r in rows:
    f = figures.get(r[6], {})
    if int(r[0]) != smallest and smallest in f and int(r[0]) in f and f[smallest][0] > 0:
        r[4] = f"{f[int(r[0])][0] / f[smallest][0]:.2f}"

head = ("entries", "figure", "value", "/ scan", f"/ {smallest}", "target")
shown = [tuple(r[:6]) for r in rows]
print_table(head, shown,
            "/ scan: the figure divided by the minimal scan of the same table (whole-process figures by\n"
            "        the C minimal scan's whole process, the writing ones by the scan of their copy)"
            f"\n/ {smallest}: the figure divided by the same figure on the table of {smallest} entries"
            "\n        (a cost that does not grow with the table stays near 1)")

if plot:
    shown_keys = ["scan", "p_scan", "p_query", "p_import", "p_import1000", "open", "switch",
                  "BM_GridRows/1", "BM_Append", "BM_AppendBatch", "BM_Update", "BM_Delete",
                  "BM_DeleteEntryCommand", "BM_AddEntryCommand", "BM_AmendEntryCommand"]
    names = {"scan": "minimal scan (in process)", "p_scan": "minimal scan (whole C process)",
             "p_query": "quillory-table query --count", "p_import": "quillory-table import (1 row)",
             "open": "open Query1 + Table1", "switch": "letter switch + counts",
             "BM_GridRows/1": "grid rows (25 x 4)", "BM_Append": "one append",
             "BM_AppendBatch": "a batch of 1,000 appended",
             "p_import1000": "quillory-table import (1,000 rows)",
             "BM_Update": "one update", "BM_Delete": "one delete",
             "BM_DeleteEntryCommand": "Delete Entry", "BM_AddEntryCommand": "Add Entry's store",
             "BM_AmendEntryCommand": "Amend's store"}
    data = os.path.join(work, "plot.dat")
    with open(data, "w") as out:
        for key in shown_keys:
            for n, _, _ in tables:
                if n in figures.get(key, {}):
                    out.write(f"{n} {figures[key][n][0]:.6f}\n")
            out.write("\n\n")
    blocks = []
    for i, key in enumerate(shown_keys):
        style = "lw 3 dt 2 lc rgb 'black'" if key in ("scan", "p_scan") else "lw 2"
        if key == "p_scan":
            style = "lw 3 dt 3 lc rgb 'gray40'"
        blocks.append(f"'{data}' index {i} using 1:2 with linespoints {style} "
                      f'pt {i % 13 + 1} title "{names[key]}"')
    script = "\n".join([
        "set terminal pngcairo size 1100,700 font 'DejaVu Sans,10'",
        f"set output '{plot}'",
        "set logscale xy",
        "set format x '10^{%L}'",
        "set format y '10^{%L}'",
        "set xlabel 'entries in the table'",
        "set ylabel 'time (ms)'",
        "set title \"Each command's cost against the table's size, beside the minimal scan of the "
        "same file (flat lines do not grow with the table)\"",
        "set key outside right top",
        "set grid",
        f"set xrange [{tables[0][0] / 1.5}:{tables[-1][0] * 1.5}]",
        "plot " + ", \\\n     ".join(blocks),
    ])
    subprocess.run(["gnuplot"], input=script, text=True, check=True)
    print(f"\nplot: {plot}")
PY
