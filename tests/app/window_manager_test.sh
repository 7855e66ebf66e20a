#!/usr/bin/env bash
# The program on a real X server, with and without a window manager: start-up geometry and what is
# stored at close, maximise and restore by every route, moving and sizing the frame afterwards,
# stored sizes that do not fit the screen, the platform title and class, keyboard focus after a
# dialog, and dialogs centred by their outer frame. Driven by real X input (xdotool, wmctrl).
# Then on a headless Wayland compositor (weston): maximise and restore, close, the settings.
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

# The task bar and window switcher read the platform window's title and class. The title bar is
# painted in the desktop's colours while the settings gain no colour store of their own.
plant
start_app && {
  grep -q 'Control Panel' "$hive" && fail "start-up wrote colours into the settings"
  expect_eq "$(xprop -id "$wid" _NET_WM_NAME)" '_NET_WM_NAME(UTF8_STRING) = "Quillory"' "platform title"
  expect_eq "$(xprop -id "$wid" WM_CLASS)" 'WM_CLASS(STRING) = "quillory", "Quillory"' "WM_CLASS"
  xprop -id "$wid" _NET_WM_ICON | grep -q "Icon (32 x 32)" || fail "no 32 x 32 application icon"
  close_app
  grep -q 'Control Panel' "$hive" && fail "close left colours in the settings: $(grep -A4 'Control Panel' "$hive")"
}

# Maximise and restore by each route bring back the size and place from before; a drag of the
# title bar then moves the window and a drag of the corner cannot make it smaller than 440 x 296.
# The stored height is the default 258, below the minimum of 296 that the user's resizing keeps:
# a restore must not grow the window to that minimum. Twice each, since a window manager's
# maximise may move the window first and the second round starts from a restored window.
for route in button double-click wm; do
  plant LeftPos=100 TopPos=100 WndWidth=600 WndHeight=258
  start_app || continue
  before=$(geometry)
  for round in 1 2; do
    maximize_by $route
    wait_for 3 geometry_is "0 0 640 480" || fail "$route $round: maximised geometry $(geometry)"
    maximized_state || fail "$route $round: the window manager does not hold the window maximised"
    restore_by $route
    wait_for 3 geometry_is "$before" || fail "$route $round: restored to $(geometry), not $before"
    sleep 0.5  # nothing moves it afterwards
    geometry_is "$before" || fail "$route $round: after restoring, moved on to $(geometry)"
  done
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

# Every dialog is centred by its outer frame on the work area, which a panel's strut makes smaller
# than the screen: a dialog centred on the whole screen, or by its client area, is off.
panel_pid=""
add_panel() {  # height: a window along the bottom edge that keeps its strip from other windows
  xmessage -name quillory-test-panel -geometry "${screen_w}x$1+0+$((screen_h - $1))" panel \
    >/dev/null 2>&1 &
  panel_pid=$!
  local panel want="0 0 $screen_w $((screen_h - $1))"
  wait_for 5 eval '[[ -n $(xdotool search --class xmessage 2>/dev/null) ]]'
  panel=$(xdotool search --class xmessage | tail -1)
  xprop -id "$panel" -f _NET_WM_STRUT_PARTIAL 32c \
    -set _NET_WM_STRUT_PARTIAL "0,0,0,$1,0,0,0,0,0,0,0,$((screen_w - 1))"
  wait_for 3 eval '[[ $(work_area) == "$want" ]]' ||
    fail "the panel's strut did not shrink the work area: $(work_area)"
}
work_area() { xprop -root _NET_WORKAREA | sed 's/.*= //; s/,//g' | cut -d' ' -f1-4; }
dialog_window() {  # title pattern
  xdotool search --onlyvisible --pid "$app_pid" --name "$1" 2>/dev/null | grep -vx "$wid" | head -1
}
expect_centred() {  # what window: its frame's centre within 1 pixel of the work area's
  local l r t b x y w h ax ay aw ah
  local window=$2
  wait_for 3 eval 'xprop -id "$window" _NET_FRAME_EXTENTS | grep -q =' || { fail "$1: never framed"; return; }
  read -r l r t b < <(xprop -id "$2" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
  read -r x y w h < <(geometry "$2")
  read -r ax ay aw ah < <(work_area)
  local dx=$(((x - l) * 2 + w + l + r - (ax * 2 + aw))) dy=$(((y - t) * 2 + h + t + b - (ay * 2 + ah)))
  ((dx >= -2 && dx <= 2 && dy >= -2 && dy <= 2)) ||
    fail "$1: frame $((x - l)),$((y - t)) $((w + l + r))x$((h + t + b)) is not centred on the work area $ax,$ay ${aw}x$ah"
}
# Each dialog: the keys that open it from the main window, its title, the key that closes it.
dialogs=(
  "About|F10 Left a|^Quillory\$|Return"
  "View Entry|ctrl+v|^View Entry\$|Escape"
  "Print Label|ctrl+p|^Print Label\$|Escape"
  "Open|F10 Down Return|^Open Database\$|Escape"
  "Import|F10 Down Down Return|^Import Entries\$|Escape"
  "Delete confirmation|ctrl+Delete|^Confirm|Escape"
)
add_panel 60
plant
start_app && {
  for entry in "${dialogs[@]}"; do
    IFS='|' read -r what keys title close_key <<<"$entry"
    xdotool windowfocus --sync "$wid" 2>/dev/null
    for key in $keys; do
      xdotool key "$key"
      sleep 0.2
    done
    if ! wait_for 5 eval '[[ -n $(dialog_window "$title") ]]'; then
      fail "$what: no dialog titled $title opened"
      continue
    fi
    box=$(dialog_window "$title")
    sleep 0.6  # the window manager frames it; the program may place it once more by that frame
    expect_centred "$what" "$box"
    xdotool windowfocus --sync "$box" key "$close_key" 2>/dev/null
    wait_for 3 eval '[[ -z $(dialog_window "$title") ]]' || fail "$what: $close_key did not close it"
  done
  close_app
}

# Started with a vCard, as the desktop's "open with" does: the import's check of that file comes
# up, centred like every dialog.
printf 'BEGIN:VCARD\r\nVERSION:3.0\r\nN:Archer;Ann;;;\r\nEND:VCARD\r\n' >"$work/given.vcf"
plant
app_args=("$work/given.vcf")
start_app && {
  if wait_for 5 eval '[[ -n $(dialog_window "^Import\$") ]]'; then
    expect_centred "the import of a file on the command line" "$(dialog_window "^Import\$")"
    xdotool key Escape
  else
    fail "quillory FILE.vcf showed no import"
  fi
  close_app
}
app_args=()

# The Find window goes beside the main window where the work area has room, else where it covers
# the least of it; its frame stays wholly inside the work area either way.
frame_of() {  # window: "X Y W H" of its outer frame
  local l r t b x y w h
  read -r l r t b < <(xprop -id "$1" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
  read -r x y w h < <(geometry "$1")
  echo $((x - l)) $((y - t)) $((w + l + r)) $((h + t + b))
}
for case_ in "centred:" "top left:0,0,0"; do
  what=${case_%%:*} at=${case_#*:}
  plant
  start_app || continue
  [[ -n $at ]] && { wmctrl -i -r "$wid" -e "$at,-1,-1"; sleep 0.5; }
  xdotool windowfocus --sync "$wid" key ctrl+f 2>/dev/null
  if ! wait_for 5 eval '[[ -n $(dialog_window "^Find Entry\$") ]]'; then
    fail "$what: Ctrl+F opened no Find window"
    close_app
    continue
  fi
  find_window=$(dialog_window "^Find Entry\$")
  wait_for 3 eval 'xprop -id "$find_window" _NET_FRAME_EXTENTS | grep -q =' || fail "$what: Find never framed"
  sleep 0.6
  read -r fx fy fw fh < <(frame_of "$find_window")
  read -r mx my mw mh < <(frame_of "$wid")
  read -r ax ay aw ah < <(work_area)
  ((fx >= ax && fy >= ay && fx + fw <= ax + aw && fy + fh <= ay + ah)) ||
    fail "$what: Find window $fx,$fy ${fw}x$fh is not inside the work area $ax,$ay ${aw}x$ah"
  if [[ -n $at ]]; then
    ((fy >= my + mh || fx >= mx + mw)) ||
      fail "$what: Find window $fx,$fy ${fw}x$fh covers the main window $mx,$my ${mw}x$mh"
  fi
  close_app
done
kill "$panel_pid" 2>/dev/null
wait "$panel_pid" 2>/dev/null
stop_x

start_x
focus_after_dialog "no window manager"
stop_x

# --- on a Wayland compositor (headless weston) ------------------------------------------------
# The compositor maximises and places windows itself and takes no other size for a maximised
# window: maximise and restore through the frame's buttons (pressed through the accessibility bus,
# as no pointer can be placed there), twice, then close: the program ends cleanly and stores its
# size, and leaves the stored position, which the platform does not give, as it was.
for tool in weston dbus-run-session; do
  command -v "$tool" >/dev/null || { fail "$tool is not installed (scripts/packages.txt)"; finish; }
done
[[ -n $(find /usr/lib -path '*qt6/plugins/platforms/libqwayland*' 2>/dev/null | head -1) ]] ||
  { fail "Qt's Wayland platform is not installed (qt6-wayland)"; finish; }
runtime="$work/runtime"
mkdir -m 700 "$runtime"
socket="wayland-quillory-test"
XDG_RUNTIME_DIR=$runtime weston --backend=headless-backend.so --socket=$socket --width=1280 \
  --height=800 --idle-time=0 >"$work/weston.log" 2>&1 &
weston_pid=$!
wait_for 10 test -S "$runtime/$socket" || fail "weston did not start: $(cat "$work/weston.log")"
cat >"$work/press.py" <<'PY'
import sys, time
import pyatspi

def nodes(node, depth=0):
    if node is None or depth > 30:
        return
    yield node
    for i in range(node.childCount):
        yield from nodes(node.getChildAtIndex(i), depth + 1)

def button(name):
    deadline = time.time() + 30
    while time.time() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is None or app.name.lower() != "quillory":
                continue
            for n in nodes(app):
                if n.getRole() == pyatspi.ROLE_PUSH_BUTTON and n.name == name:
                    return n
        time.sleep(0.2)
    sys.exit("no button named %s" % name)

for name in sys.argv[1:]:
    button(name).queryAction().doAction(0)
    time.sleep(1.2)
PY
plant LeftPos=77 TopPos=66
env -u DISPLAY dbus-run-session -- bash -c '
  QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_QPA_PLATFORM=wayland XDG_RUNTIME_DIR="$3" \
    WAYLAND_DISPLAY="$4" QUILLORY_REGISTRY="$1/hive.reg" "$2/quillory" >"$1/wayland.log" 2>&1 &
  app=$!
  '"$py"' "$1/press.py" Maximize Restore Maximize Restore Close >"$1/press.log" 2>&1
  pressed=$?
  for _ in $(seq 100); do kill -0 $app 2>/dev/null || break; sleep 0.05; done
  kill $app 2>/dev/null
  wait $app
  echo "$pressed $?" >"$1/wayland.status"' _ "$work" "$bin" "$runtime" "$socket" >/dev/null 2>&1
read -r pressed status <"$work/wayland.status"
((pressed == 0)) ||
  fail "Wayland: the buttons could not be pressed ($pressed): $(cat "$work/press.log" "$work/wayland.log")"
((status == 0)) || fail "Wayland: the program ended with status $status: $(cat "$work/wayland.log")"
grep -q "Protocol error" "$work/wayland.log" && fail "Wayland: $(cat "$work/wayland.log")"
expect_eq "$(stored WndWidth) $(stored WndHeight)" "600 258" "Wayland: the size stored at close"
expect_eq "$(stored LeftPos) $(stored TopPos)" "77 66" "Wayland: the stored position is left alone"
kill "$weston_pid" 2>/dev/null
wait "$weston_pid" 2>/dev/null

finish
