#!/usr/bin/env bash
# Generates a table of 1,000,000 entries (and an empty one), then times the main window on it:
# start-up to the first painted grid and a tab change until the grid has repainted, beside the
# minimal scan of the same file in the same run. Runs under Xvfb when it is installed (the real
# window system's painting), else on the offscreen platform.
#
# Usage: bench/run_gui_bench.sh [BIN_DIR [ENTRIES]]
#   BIN_DIR defaults to build/bin; ENTRIES to 1000000.
# Needs about 0.4 GB of temporary space for the table (TMPDIR decides where).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=$(cd "${1:-$root/build/bin}" && pwd)
entries=${2:-1000000}
for program in quillory-table gui_main_window_bench; do
  [[ -x "$bin/$program" ]] || { echo "missing $bin/$program: build it first" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$bin/quillory-table" generate "$work/large" "$entries" --seed 1 >/dev/null
mkdir -p "$work/empty"
"$bin/quillory-table" create "$work/empty" >/dev/null
if command -v xvfb-run >/dev/null; then
  xvfb-run -a -s "-screen 0 1024x768x24" "$bin/gui_main_window_bench" "$work/large" "$work/empty"
else
  QT_QPA_PLATFORM=offscreen "$bin/gui_main_window_bench" "$work/large" "$work/empty"
fi
