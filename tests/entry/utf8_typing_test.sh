#!/usr/bin/env bash
# Names typed into the entry dialog of a UTF-8 book with real X input (xdotool under Xvfb and
# openbox): Greek, Cyrillic, Polish and Chinese reach the table exactly, and a field takes as
# many letters as its width in bytes holds (60 Greek letters typed into NOTES1's 100 bytes keep
# 50). QUILLORY_SHOT=FILE keeps a screenshot of the filled dialog.
# Usage: utf8_typing_test.sh BIN_DIR SOURCE_DIR
set -uo pipefail
bin=$1
# shellcheck source=../tools/script_helpers.sh
source "$2/tests/tools/script_helpers.sh"

for tool in Xvfb openbox xdotool wmctrl xmodmap import; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed (scripts/packages.txt)" >&2; exit 1; }
done

xvfb_pid="" wm_pid="" app_pid=""
stop_all() {
  for pid in $app_pid $wm_pid $xvfb_pid; do kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null; done
  rm -rf "$work"
}
trap stop_all EXIT

wait_for() {  # seconds command...: polls the command
  local end=$((SECONDS + $1))
  shift
  until "$@" >/dev/null 2>&1; do
    ((SECONDS < end)) || return 1
    sleep 0.05
  done
}

: >"$work/display"
# -noreset: without it the server resets when its last client leaves, and a program
# starting meanwhile cannot connect (about 1 connection in 50, tried).
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
wait_for 10 grep -q . "$work/display" || { cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=":$(head -1 "$work/display")"
openbox --sm-disable >"$work/openbox.log" 2>&1 &
wm_pid=$!
wait_for 10 wmctrl -m || { echo "FAIL: openbox did not start" >&2; exit 1; }

# Every letter to be typed gets a key of its own before the program starts: xdotool would
# otherwise remap a spare key for each one as it types, a race that can drop a letter on a busy
# machine. Keycodes from 200 up are the multimedia keys, which nothing here uses.
texts=("Παπαδόπουλος" "Пётр Ива́нов" "ul. Źródlana 7" "北京" "ω")
keycode=200
while read -r cp; do
  xmodmap -e "keycode $keycode = U$cp U$cp" || fail "xmodmap keycode $keycode"
  keycode=$((keycode + 1))
done < <(printf '%s' "${texts[@]}" | "$py" -c 'import sys
for c in sorted(set(sys.stdin.read())):
    if ord(c) > 0x7E: print("%04X" % ord(c))')

folder="$work/book/"
"$bin/quillory-table" create "$folder" --code-page utf-8 >/dev/null || exit 1
hive="$work/hive.reg"
printf 'REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Mervane\\Quillory]\n"Database"="%s"\n' \
  "$folder" >"$hive"
QUILLORY_REGISTRY="$hive" QT_QPA_PLATFORM=xcb "$bin/quillory" >"$work/app.log" 2>&1 &
app_pid=$!
main_window() { xdotool search --onlyvisible --pid "$app_pid" --class quillory 2>/dev/null | head -1; }
wait_for 10 eval '[[ -n $(main_window) ]]' || { cat "$work/app.log" >&2; exit 1; }
wid=$(main_window)
xdotool windowactivate --sync "$wid" 2>/dev/null
xdotool key ctrl+a
dialog() { xdotool search --onlyvisible --pid "$app_pid" --name '^Add Entry$' 2>/dev/null | grep -vx "$wid" | head -1; }
wait_for 10 eval '[[ -n $(dialog) ]]' || { fail "no Add Entry dialog"; finish; }
dlg=$(dialog)
xdotool windowactivate --sync "$dlg" 2>/dev/null

# NAME1 by a click, the next fields by Tab (the edits' tab order is the fields' order).
xdotool mousemove --window "$dlg" 200 18 click 1
sleep 0.2
typed() { xdotool type --delay 60 "$1"; }
next_field() { xdotool key Tab; sleep 0.1; }
typed "Παπαδόπουλος"
next_field && typed "Пётр Ива́нов"
next_field && typed "ul. Źródlana 7"
next_field && next_field && typed "北京"
for _ in 1 2 3 4; do next_field; done
typed "$(printf 'ω%.0s' {1..60})"
sleep 0.3
[[ -n ${QUILLORY_SHOT:-} ]] && import -window root "$QUILLORY_SHOT"
xdotool key Return
wait_for 10 eval '[[ -z $(dialog) ]]' || fail "the dialog did not close on Return"

expect_eq "$("$bin/quillory-table" export "$folder" | tail -1)" \
  "Παπαδόπουλος,Пётр Ива́нов,ul. Źródlana 7,,北京,,,,$(printf 'ω%.0s' {1..50}),," \
  "what was typed is stored exactly, NOTES1 as far as its 100 bytes hold"
finish
