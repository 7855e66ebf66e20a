#!/usr/bin/env bash
# Private memory (RssAnon: the process's own pages, shared with no other) of the real program on
# a table, once start-up has shown the window on letter A and gone quiet. Prints it in MB.
#
# Usage: bench/program_memory.sh BIN_DIR TABLE_FOLDER
set -euo pipefail
bin=$(cd "$1" && pwd)
folder=$(cd "$2" && pwd)/
work=$(mktemp -d)
trap 'kill "$pid" 2>/dev/null || true; rm -rf "$work"' EXIT
printf 'REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Mervane\\Quillory]\n"Database"="%s"\n' \
  "$folder" >"$work/hive.reg"
QUILLORY_REGISTRY="$work/hive.reg" QT_QPA_PLATFORM=offscreen "$bin/quillory" &
pid=$!
# Start-up is over when the process has used no processor time for a second.
last=-1 still=0
for _ in $(seq 1 1200); do
  sleep 0.1
  [[ -r /proc/$pid/stat ]] || { echo "the program ended during start-up" >&2; exit 1; }
  ticks=$(awk '{print $14 + $15}' "/proc/$pid/stat")
  if [[ $ticks == "$last" ]]; then still=$((still + 1)); else still=0; last=$ticks; fi
  ((still >= 10)) && break
done
kb=$(awk '/^RssAnon:/ {print $2}' "/proc/$pid/status")
awk -v kb="$kb" 'BEGIN { printf "%.1f\n", kb / 1024 }'
