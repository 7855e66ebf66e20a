# shellcheck shell=bash disable=SC2154,SC2120
# What the tests of the program on a real display share; sourced, not run, after
# tests/tools/script_helpers.sh: the tools they need, an X server of their own (Xvfb on a free
# display number, from -displayfd) with or without openbox, a table and a settings file of their
# own, the program started and closed, and the geometry of its windows. Needs $bin.
for tool in Xvfb openbox xdotool wmctrl xwininfo xprop; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed (scripts/packages.txt)" >&2; exit 1; }
done

screen_w=1280 screen_h=800
xvfb_pid="" wm_pid="" app_pid=""
stop_all() {
  for pid in $app_pid $wm_pid $xvfb_pid; do kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null; done
  rm -rf "$work"
}
trap stop_all EXIT

# Polls a command for up to $1 seconds.
wait_for() {
  local limit=$1
  shift
  local end=$((SECONDS + limit))
  until "$@" >/dev/null 2>&1; do
    ((SECONDS < end)) || return 1
    sleep 0.05
  done
}

start_x() {  # [wm]: with openbox
  : >"$work/display"
  # -noreset: without it the server resets when its last client leaves, and a program
  # starting meanwhile cannot connect (about 1 connection in 50, tried).
  Xvfb -displayfd 3 -screen 0 ${screen_w}x${screen_h}x24 -nolisten tcp -noreset 3>"$work/display" \
    2>"$work/xvfb.log" &
  xvfb_pid=$!
  wait_for 10 grep -q . "$work/display" || { cat "$work/xvfb.log" >&2; exit 1; }
  export DISPLAY=":$(head -1 "$work/display")"
  if [[ ${1:-} == wm ]]; then
    openbox --sm-disable >"$work/openbox.log" 2>&1 &
    wm_pid=$!
    wait_for 10 wmctrl -m || { echo "FAIL: openbox did not start on $DISPLAY: $(cat "$work/openbox.log")" >&2; exit 1; }
  fi
}
stop_x() {
  for pid in $wm_pid $xvfb_pid; do kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null; done
  wm_pid="" xvfb_pid=""
}

# A table of its own; every start gets a fresh settings file that names only its folder, plus
# the values given as NAME=VALUE.
folder="$work/table/"
mkdir -p "$folder"
"$bin/quillory-table" generate "$folder" 40 --seed 11 >/dev/null
hive="$work/hive.reg"
plant() {
  {
    echo REGEDIT4
    echo
    echo '[HKEY_CURRENT_USER\Software\Mervane\Quillory]'
    echo "\"Database\"=\"$folder\""
    for pair in "$@"; do echo "\"${pair%%=*}\"=\"${pair#*=}\""; done
  } >"$hive"
}
stored() { sed -n "s/^\"$1\"=\"\(.*\)\"\r\?$/\1/p" "$hive"; }

app_args=()  # the program's arguments
main_window() { xdotool search --onlyvisible --pid "$app_pid" --class quillory 2>/dev/null | head -1; }
has_window() { [[ -n $(main_window) ]]; }
start_app() {  # [NAME=VALUE ...]: environment of the program
  env "$@" QUILLORY_REGISTRY="$hive" QT_QPA_PLATFORM=xcb "$bin/quillory" "${app_args[@]}" \
    >"$work/app.log" 2>&1 &
  app_pid=$!
  if ! wait_for 10 has_window; then
    fail "no window within 10 s ($*)"
    kill "$app_pid" 2>/dev/null
    wait "$app_pid" 2>/dev/null
    app_pid=""
    return 1
  fi
  wid=$(main_window)
  sleep 0.3  # let the window manager settle the first configure
}
close_app() {
  if [[ -n $wm_pid ]]; then
    wmctrl -i -c "$wid"
  else
    xdotool windowfocus "$wid" key alt+F4
  fi
  local gone=0
  for _ in $(seq 100); do
    kill -0 "$app_pid" 2>/dev/null || { gone=1; break; }
    sleep 0.05
  done
  ((gone)) || { fail "the program did not end at close"; kill "$app_pid"; }
  wait "$app_pid" 2>/dev/null
  app_pid=""
}

# "X Y W H" of a window's client area on the screen.
geometry() {
  xwininfo -id "${1:-$wid}" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
    /^ *Width/ {w=$NF} /^ *Height/ {h=$NF} END {print x, y, w, h}'
}
size() { geometry "$@" | cut -d' ' -f3-; }
geometry_is() { [[ $(geometry) == "$1" ]]; }
maximized_state() { xprop -id "$wid" _NET_WM_STATE | grep -q _NET_WM_STATE_MAXIMIZED_VERT; }

# Real pointer input in the window's coordinates.
click_at() {  # x y [repeat]
  xdotool mousemove --window "$wid" "$1" "$2" click --repeat "${3:-1}" --delay 80 1
}
drag() {  # x y dx dy: press at (x, y) in the window, move by (dx, dy) in steps, release
  read -r wx wy _ < <(geometry)
  local x=$((wx + $1)) y=$((wy + $2))
  xdotool mousemove "$x" "$y" mousedown 1
  for step in 1 2 3 4 5 6; do
    xdotool mousemove $((x + $3 * step / 6)) $((y + $4 * step / 6))
    sleep 0.05
  done
  xdotool mouseup 1
  sleep 0.3
}

# The frame's caption buttons are 18 pixels wide inside a 4-pixel frame.
max_button_x() { echo $(($(size | cut -d' ' -f1) - 31)); }
title_y=13

maximize_by() {
  case $1 in
    button) click_at "$(max_button_x)" $title_y ;;
    double-click) click_at 120 $title_y 2 ;;
    wm) wmctrl -i -r "$wid" -b add,maximized_vert,maximized_horz ;;
  esac
}
restore_by() {
  case $1 in
    button) click_at "$(max_button_x)" $title_y ;;
    double-click) click_at 120 $title_y 2 ;;
    wm) wmctrl -i -r "$wid" -b remove,maximized_vert,maximized_horz ;;
  esac
}

