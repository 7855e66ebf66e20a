#!/usr/bin/env bash
# The program on a real X server, with and without a window manager: start-up geometry and what is
# stored at close, maximise and restore by every route, moving and sizing the frame afterwards,
# stored sizes that do not fit the screen, the platform title and class, keyboard focus after a
# dialog, and dialogs centred by their outer frame. Driven by real X input (xdotool, wmctrl).
# The script starts its own Xvfb (a free display number, from -displayfd) and openbox, and stops
# them at the end; a missing tool is a failure, never a skip.
# Usage: window_manager_test.sh BIN_DIR SOURCE_DIR
set -uo pipefail
bin=$1
# shellcheck source=../tools/script_helpers.sh
source "$2/tests/tools/script_helpers.sh"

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
  Xvfb -displayfd 3 -screen 0 ${screen_w}x${screen_h}x24 -nolisten tcp 3>"$work/display" \
    2>"$work/xvfb.log" &
  xvfb_pid=$!
  wait_for 10 grep -q . "$work/display" || { cat "$work/xvfb.log" >&2; exit 1; }
  export DISPLAY=":$(head -1 "$work/display")"
  if [[ ${1:-} == wm ]]; then
    openbox --sm-disable >"$work/openbox.log" 2>&1 &
    wm_pid=$!
    wait_for 10 wmctrl -m || { echo "FAIL: openbox did not start" >&2; exit 1; }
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

main_window() { xdotool search --onlyvisible --pid "$app_pid" --class quillory 2>/dev/null | head -1; }
has_window() { [[ -n $(main_window) ]]; }
start_app() {  # [NAME=VALUE ...]: environment of the program
  env "$@" QUILLORY_REGISTRY="$hive" QT_QPA_PLATFORM=xcb "$bin/quillory" >"$work/app.log" 2>&1 &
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

# --- under openbox -------------------------------------------------------------------------
start_x wm

# The first start opens at the default size and stores it unchanged; a stored size smaller than
# the minimum is kept as stored (the minimum is for the user's resizing).
for stored_size in "default 600 258" "500x250 500 250"; do
  read -r what want_w want_h <<<"$stored_size"
  if [[ $what == default ]]; then plant; else plant WndWidth=$want_w WndHeight=$want_h; fi
  start_app || continue
  expect_eq "$(size)" "$want_w $want_h" "$what: size on the screen"
  close_app
  expect_eq "$(stored WndWidth) $(stored WndHeight)" "$want_w $want_h" "$what: size stored at close"
done

# The task bar and window switcher read the platform window's title and class.
plant
start_app && {
  expect_eq "$(xprop -id "$wid" _NET_WM_NAME)" '_NET_WM_NAME(UTF8_STRING) = "Quillory"' "platform title"
  expect_eq "$(xprop -id "$wid" WM_CLASS)" 'WM_CLASS(STRING) = "quillory", "Quillory"' "WM_CLASS"
  xprop -id "$wid" _NET_WM_ICON | grep -q "Icon (32 x 32)" || fail "no 32 x 32 application icon"
  close_app
}

# Maximise and restore by each route bring back the size and place from before; a drag of the
# title bar then moves the window and a drag of the corner cannot make it smaller than 440 x 296.
for route in button double-click wm; do
  plant LeftPos=100 TopPos=100 WndWidth=600 WndHeight=300
  start_app || continue
  before=$(geometry)
  maximize_by $route
  wait_for 3 geometry_is "0 0 640 480" || fail "$route: maximised geometry $(geometry)"
  maximized_state || fail "$route: the window manager does not hold the window maximised"
  restore_by $route
  wait_for 3 geometry_is "$before" || fail "$route: restored to $(geometry), not $before"
  read -r x y w h < <(geometry)
  drag 150 $title_y 60 40
  # A window manager's move begins where the pointer is once it has moved the drag distance (the
  # first of the drag's six steps), and follows it from there.
  read -r x2 y2 w2 h2 < <(geometry)
  ((x2 - x >= 50 && x2 - x <= 60 && y2 - y >= 34 && y2 - y <= 40 && w2 == w && h2 == h)) ||
    fail "$route: a drag of the title bar by 60,40 after restoring: $x $y $w $h -> $x2 $y2 $w2 $h2"
  drag $((w - 2)) $((h - 2)) -400 -300
  expect_eq "$(size)" "440 296" "$route: a drag of the corner stops at the minimum"
  final=$(geometry)
  close_app
  expect_eq "$(stored LeftPos) $(stored TopPos) $(stored WndWidth) $(stored WndHeight)" "$final" \
    "$route: what is stored at close"
done

# A stored size that does not fit the screen's work area is brought onto it, size first, then
# the place; what the window has is stored. With a scale factor of 2 the screen is 640 x 400
# in the program's pixels; xwininfo reports device pixels.
fits_screen() {
  read -r x y w h < <(geometry)
  ((x >= 0 && y >= 0 && x + w <= screen_w && y + h <= screen_h))
}
for case_ in "huge:WndWidth=2147483647" "far:LeftPos=5000 TopPos=-3000" \
  "hidpi:WndWidth=640 WndHeight=480 LeftPos=100 TopPos=100"; do
  name=${case_%%:*}
  # shellcheck disable=SC2086
  plant ${case_#*:}
  env_=()
  [[ $name == hidpi ]] && env_=(QT_SCALE_FACTOR=2)
  start_app "${env_[@]}" || continue
  fits_screen || fail "$name: window at $(geometry) is off the ${screen_w}x$screen_h screen"
  read -r x y w h < <(geometry)
  close_app
  scale=1
  [[ $name == hidpi ]] && scale=2
  expect_eq "$(stored WndWidth) $(stored WndHeight)" "$((w / scale)) $((h / scale))" \
    "$name: the size the window had is stored"
done

# --- focus and dialogs, with and without a window manager -------------------------------------
about_box() { xdotool search --onlyvisible --pid "$app_pid" --name '^Quillory$' 2>/dev/null | grep -vx "$wid" | head -1; }
has_about_box() { [[ -n $(about_box) ]]; }
focus_in_main() { [[ $(xdotool getwindowfocus) == "$wid" ]]; }

focus_after_dialog() {  # label
  plant
  start_app || return
  wait_for 3 focus_in_main || fail "$1: the main window has no keyboard at start"
  # Help, About through the keyboard: F10 opens File, Left goes round to Help, A is About.
  xdotool key F10
  sleep 0.2
  xdotool key Left
  sleep 0.2
  xdotool key a
  if ! wait_for 5 has_about_box; then
    fail "$1: the About box did not open"
    close_app
    return
  fi
  box=$(about_box)
  if [[ $1 == openbox ]]; then
    # Centred on the screen by the outer frame the window manager drew around it.
    read -r l r t b < <(xprop -id "$box" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
    read -r bx by bw bh < <(geometry "$box")
    cx=$(((bx - l) * 2 + bw + l + r)) cy=$(((by - t) * 2 + bh + t + b))
    ((cx - screen_w <= 2 && screen_w - cx <= 2 && cy - screen_h <= 2 && screen_h - cy <= 2)) ||
      fail "$1: About box frame ($((bx - l)),$((by - t)) $((bw + l + r))x$((bh + t + b))) not centred"
  fi
  wait_for 3 eval '[[ $(xdotool getwindowfocus) == "$box" ]]' || fail "$1: the About box has no keyboard"
  xdotool key Return
  wait_for 3 eval '! has_about_box' || fail "$1: Return did not close the About box"
  wait_for 3 focus_in_main || fail "$1: the keyboard did not come back to the main window"
  close_app
}
focus_after_dialog openbox
stop_x

start_x
focus_after_dialog "no window manager"
stop_x

finish
