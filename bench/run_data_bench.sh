#!/usr/bin/env bash
# Generates tables of 10,000, 100,000 and 1,000,000 entries (about 1 % of them deleted), runs the
# engine's benchmarks on each and prints every figure beside the minimal scan of the same file:
# a map of the file and one pass counting the live records and those under the letter. Ratios
# to that limit stay comparable on a busy or a slow machine, where plain times do not.
#
# Usage: bench/run_data_bench.sh [BIN_DIR [ENTRIES...]]
#   BIN_DIR defaults to build/bin; ENTRIES to 10000 100000 1000000.
# Needs about 0.7 GB of temporary space for the largest table (TMPDIR decides where).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=$(cd "${1:-$root/build/bin}" && pwd)
shift || true
sizes=("$@")
((${#sizes[@]})) || sizes=(10000 100000 1000000)
for program in quillory-table data_bench minimal_scan_bench; do
  [[ -x "$bin/$program" ]] || { echo "missing $bin/$program: build it first" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for n in "${sizes[@]}"; do
  "$bin/quillory-table" generate "$work/t$n" "$n" --seed 1 --deleted-percent 1 >/dev/null
done

# Debian's interpreter (a pyenv one on PATH is not needed, but keep to the system's).
/usr/bin/python3 - "$bin" "$work" "${sizes[@]}" <<'PY'
import json, os, statistics, subprocess, sys, time

bin_dir, work, sizes = sys.argv[1], sys.argv[2], [int(s) for s in sys.argv[3:]]
LETTER_SQL = 'select * from Vesk where Name1 like "M%"'

def whole_process_ms(argv, runs=15):
    """Median wall time of a whole process, warm cache (one run first to warm it)."""
    subprocess.run(argv, check=True, stdout=subprocess.DEVNULL)
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        subprocess.run(argv, check=True, stdout=subprocess.DEVNULL)
        times.append((time.perf_counter() - start) * 1000)
    return statistics.median(times)

def benchmarks(folder):
    env = dict(os.environ, QUILLORY_BENCH_FOLDER=folder)
    out = subprocess.run([os.path.join(bin_dir, "data_bench"), "--benchmark_format=json"],
                         env=env, check=True, capture_output=True, text=True).stdout
    scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}
    result = {}
    for b in json.loads(out)["benchmarks"]:
        b["ms"] = b["real_time"] * scale[b["time_unit"]]
        result[b["name"].split("/iterations")[0]] = b
    return result

rows = []
def row(entries, figure, ms=None, ratio=None, target="", text=None):
    value = text if text is not None else (f"{ms:.3f} ms" if ms >= 0.1 else f"{ms * 1000:.1f} us")
    rows.append((str(entries), figure, value, "" if ratio is None else f"{ratio:.3f}", target))

for n in sizes:
    folder = os.path.join(work, f"t{n}")
    path = os.path.join(folder, "VESK.DBF")
    b = benchmarks(folder)
    scan = b["BM_MinimalScan"]["ms"]
    live, under_m = int(b["BM_MinimalScan"]["live"]), int(b["BM_MinimalScan"]["letter"])
    row(n, f"minimal scan in process ({live} live, {under_m} under M)", scan, 1.0)
    row(n, "open Query1 (all entries) + Table1", b["BM_OpenBoth"]["ms"], b["BM_OpenBoth"]["ms"] / scan)
    sw = b["BM_LetterSwitch"]["ms"]
    row(n, "letter switch: SelectInitial + counts text", sw, sw / scan, "<= 0.25")
    for key in ("BM_GridRows/0", "BM_GridRows/1"):
        g = b[key]
        row(n, f"grid rows: 25 rows x 4 fields, letter {g['label']} "
               f"({int(g['rows'])} rows)", g["ms"], g["ms"] / scan, "same for both")
    first = b["BM_FindFirstResults/manual_time"]["ms"]
    row(n, "Find: first results (\"emile\")", first, first / scan, "< 100 ms")
    for key in ("BM_FindAll/0", "BM_FindAll/1"):
        f = b[key]
        row(n, f"Find: whole table, \"{f['label']}\" ({int(f['found'])} found)", f["ms"],
            f["ms"] / scan, "< 1 s")
    for key, what in (("BM_Append", "append"), ("BM_Update", "update"), ("BM_Delete", "delete")):
        ms = b[key]["ms"]
        row(n, f"one {what} through Query1, fdatasync included", ms, ms / scan, "< 2.5 ms")
    ms = b["BM_DeleteEntryCommand"]["ms"]
    row(n, "Delete Entry command: delete, both refreshed, counts text", ms, ms / scan)
    cold_scan = whole_process_ms([os.path.join(bin_dir, "minimal_scan_bench"), path, "M"])
    cold_query = whole_process_ms([os.path.join(bin_dir, "quillory-table"), "query", "--count",
                                   folder, LETTER_SQL])
    row(n, "whole process: minimal scan", cold_scan, 1.0)
    row(n, "whole process: quillory-table query --count (M)", cold_query, cold_query / cold_scan,
        "<= 1.5")
    memory = b["BM_Memory"]
    peak = memory["peak_private_kb"] / 1024
    base = memory["baseline_private_kb"] / 1024
    row(n, "peak private memory (RssAnon) of the benchmark process", text=f"{peak:.1f} MB",
        target="< 64 MB")
    row(n, "  of which before any table was opened", text=f"{base:.1f} MB")
    size_mb = os.path.getsize(path) / 1e6
    row(n, "table file", text=f"{size_mb:.0f} MB")

widths = [max(len(r[i]) for r in rows + [("entries", "figure", "value", "ratio", "target")])
          for i in range(5)]
def line(r):
    return "  ".join(r[i].rjust(widths[i]) if i in (0, 2, 3) else r[i].ljust(widths[i])
                     for i in range(5)).rstrip()
print(line(("entries", "figure", "value", "ratio", "target")))
print("-" * (sum(widths) + 8))
last = None
for r in rows:
    if last is not None and r[0] != last:
        print()
    last = r[0]
    print(line(r))
print("\nratio: the figure divided by the minimal scan of the same table "
      "(whole-process figures by the minimal scan's whole process)")
PY
