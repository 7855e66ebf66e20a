#!/usr/bin/env bash
# Label sheets from the command line: time, labels a second and peak memory of quillory-table
# labels over generated tables of 100,000 and 1,000,000 entries (targets: under 128 MB, at least
# 10,000 labels a second), the window's preview over the same tables (gui_label_preview_bench:
# its first page, its last, its memory), then the same CSV and product side by side with glabels-3-batch
# (Debian package glabels): where each puts the labels' borders and first lines (within 0.5 mm),
# and our time and memory as ratios to its.
#
# Usage: bench/run_labels_bench.sh [BIN_DIR [SIZES [PEER_ENTRIES]]]
#   BIN_DIR defaults to build/bin; SIZES to "100000 1000000"; PEER_ENTRIES (the entries of the
#   side-by-side run) to 2000: glabels takes minutes for 10,000.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=$(cd "${1:-$root/build/bin}" && pwd)
sizes=${2:-100000 1000000}
peer_entries=${3:-2000}
for program in quillory-table quillory-table-labels; do
  [[ -x "$bin/$program" ]] || { echo "missing $bin/$program: build it first" >&2; exit 1; }
done
command -v /usr/bin/time >/dev/null || { echo "missing /usr/bin/time (package time)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QUILLORY_REGISTRY="$work/hive.reg"  # no offset or sheet of the user's
status=0

# Runs the command, leaving "seconds peak_kB" in $measured.
measure() {
  /usr/bin/time -f "%e %M" -o "$work/time" "$@" >/dev/null 2>"$work/err" ||
    { echo "failed: $* $(cat "$work/err")" >&2; exit 1; }
  measured=$(tail -1 "$work/time")
}

echo "== quillory-table labels --all --sheet L7163"
printf '%10s %9s %12s %9s\n' entries seconds labels/s "peak MB"
for n in $sizes; do
  "$bin/quillory-table" generate "$work/t$n" "$n" --seed 1 >/dev/null
  measure "$bin/quillory-table" labels "$work/t$n" --all --sheet L7163 --pdf "$work/t$n.pdf"
  read -r seconds kb <<<"$measured"
  awk -v n="$n" -v s="$seconds" -v kb="$kb" 'BEGIN {
    rate = n / s; mb = kb / 1024;
    printf "%10d %9.2f %12.0f %9.1f%s\n", n, s, rate, mb,
      (mb < 128 && rate >= 10000) ? "" : "   (target: under 128 MB, 10000 labels/s)" }'
  awk -v n="$n" -v s="$seconds" -v kb="$kb" 'BEGIN { exit !(kb / 1024 < 128 && n / s >= 10000) }' ||
    status=1
  rm -f "$work/t$n.pdf"
  if [[ -x "$bin/gui_label_preview_bench" ]]; then
    QT_QPA_PLATFORM=offscreen "$bin/gui_label_preview_bench" "$work/t$n" 2>/dev/null |
      sed 's/^/           preview: /'
  fi
done

echo "== side by side with glabels-3-batch: $peer_entries entries on L7163, outlines, lines at the top"
if ! command -v glabels-3-batch >/dev/null; then
  echo "glabels-3-batch is missing (scripts/packages.txt installs glabels)" >&2
  exit 1
fi
"$bin/quillory-table" generate "$work/peer" "$peer_entries" --seed 1 >/dev/null
"$bin/quillory-table" export "$work/peer" --format csv >"$work/peer.csv"
# The same product written out for glabels from our own figures: 99.1 x 38.1 mm, 2 x 7, first
# label 4.65 mm from the left and 15.15 mm from the top, pitch 101.6 x 38.1 mm. Its text object
# keeps 3 points of room of its own inside its box on the left, so the box starts that much
# short of our 2 mm inset.
cat >"$work/peer.glabels" <<DOC
<?xml version="1.0" encoding="UTF-8"?>
<Glabels-document xmlns="http://glabels.org/xmlns/3.0/">
  <Template brand="Quillory" part="L7163" size="A4" description="Address labels">
    <Meta category="label"/>
    <Label-rectangle id="0" width="99.1mm" height="38.1mm" round="0mm" x_waste="0mm" y_waste="0mm">
      <Layout nx="2" ny="7" x0="4.65mm" y0="15.15mm" dx="101.6mm" dy="38.1mm"/>
    </Label-rectangle>
  </Template>
  <Objects id="0" rotate="False">
    <Object-text x="0.9417mm" y="2mm" w="95.1mm" h="34.1mm" justify="Left" valign="Top"
        auto_shrink="False" a0="1" a1="0" a2="0" a3="1" a4="0" a5="0">
      <Span font_family="DejaVu Sans" font_size="10" font_weight="Bold" font_italic="False"
          color="0x000000ff" line_spacing="1"><Field name="NAME2"/> <Field name="NAME1"/><NL/><Field name="STREET"/><NL/><Field name="AREA"/><NL/><Field name="TOWN"/><NL/><Field name="POSTCODE"/></Span>
    </Object-text>
  </Objects>
  <Merge type="Text/Comma/Line1Keys" src="$work/peer.csv"/>
</Glabels-document>
DOC
measure glabels-3-batch --outline -o "$work/theirs.pdf" "$work/peer.glabels"
read -r their_seconds their_kb <<<"$measured"
measure "$bin/quillory-table" labels "$work/peer" --all --sheet L7163 --outline --valign top \
  --font "DejaVu Sans,10,bold" --pdf "$work/ours.pdf"
read -r our_seconds our_kb <<<"$measured"
printf '%-12s %9s %9s\n' "" seconds "peak MB"
printf '%-12s %9.2f %9.1f\n' quillory "$our_seconds" "$(awk -v k="$our_kb" 'BEGIN{print k/1024}')"
printf '%-12s %9.2f %9.1f\n' glabels "$their_seconds" "$(awk -v k="$their_kb" 'BEGIN{print k/1024}')"
awk -v a="$our_seconds" -v b="$their_seconds" -v c="$our_kb" -v d="$their_kb" \
  'BEGIN { printf "ratios (quillory / glabels): time %.3f, memory %.3f\n", a / b, c / d }'
"$root/bench/label_positions.py" "$work/ours.pdf" "$work/theirs.pdf" 2 7 4.65 15.15 101.6 38.1 \
  99.1 38.1 || status=1
exit $status
