#!/usr/bin/env bash
# Renders the application icon packaging/icons/quillory.svg (32 pixels and up) and its small
# drawing quillory-small.svg (16 to 24 pixels) into the hicolor PNGs that are installed and into
# the window icons the program carries (resources/icons). The PNGs are kept in
# the project, so a build needs no SVG renderer; run this after changing the SVG.
# Needs rsvg-convert (librsvg2-bin).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
for size in 16 22 24 32 48 64 128 256; do
  svg="$root/packaging/icons/quillory.svg"
  ((size > 24)) || svg="$root/packaging/icons/quillory-small.svg"
  out="$root/packaging/icons/hicolor/${size}x${size}/apps/quillory.png"
  mkdir -p "$(dirname "$out")"
  rsvg-convert -w "$size" -h "$size" "$svg" -o "$out"
done
for size in 16 32; do
  cp "$root/packaging/icons/hicolor/${size}x${size}/apps/quillory.png" \
    "$root/resources/icons/quillory-$size.png"
done
