#!/usr/bin/env bash
# Makes a vCard file of 100,000 made-up cards (a generated table exported as vCard 3.0, as the
# export writes it by default), then times File, Import ... of it through the main window beside
# quillory-table import of the same file in the same run, checks that the window stays
# responsive and shows its progress, and that a cancelled import appends nothing. Runs under Xvfb when it is installed, else offscreen.
#
# Usage: bench/run_import_bench.sh [BIN_DIR [CARDS [RUNS]]]
#   BIN_DIR defaults to build/bin; CARDS to 100000; RUNS to 3.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=$(cd "${1:-$root/build/bin}" && pwd)
cards=${2:-100000}
runs=${3:-3}
for program in quillory-table gui_import_bench; do
  [[ -x "$bin/$program" ]] || { echo "missing $bin/$program: build it first" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$bin/quillory-table" generate "$work/source" "$cards" --seed 1 >/dev/null
"$bin/quillory-table" export "$work/source" --format vcard >"$work/cards.vcf"
echo "$cards cards, $(du -h "$work/cards.vcf" | cut -f1) of vCard"
export QUILLORY_REGISTRY="$work/hive.reg"
if command -v xvfb-run >/dev/null; then
  xvfb-run -a -s "-screen 0 1024x768x24" \
    "$bin/gui_import_bench" "$bin" "$work/cards.vcf" "$work" "$runs"
else
  QT_QPA_PLATFORM=offscreen "$bin/gui_import_bench" "$bin" "$work/cards.vcf" "$work" "$runs"
fi
