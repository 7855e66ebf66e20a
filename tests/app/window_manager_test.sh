#!/usr/bin/env bash
# The program on a real X server under a window manager (openbox): start-up geometry and what is
# stored at close, maximise and restore by every route, moving and sizing the frame afterwards,
# stored sizes that do not fit the screen, the platform title and class. Driven by real X input
# (xdotool, wmctrl). The script starts its own Xvfb and openbox and stops them at the end; a
# missing tool is a failure, never a skip.
# Usage: window_manager_test.sh BIN_DIR SOURCE_DIR
set -uo pipefail
bin=$1
# shellcheck source=../tools/script_helpers.sh
source "$2/tests/tools/script_helpers.sh"
# shellcheck source=window_session.sh
source "$2/tests/app/window_session.sh"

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

stop_x
finish
