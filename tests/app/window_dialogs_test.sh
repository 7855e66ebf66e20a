#!/usr/bin/env bash
# Keyboard focus after a dialog, with and without a window manager, and every dialog centred by
# its outer frame on the work area, on a real X server under openbox (a panel's strut making the
# work area smaller than the screen); the Find window placed beside the main window. Driven by real
# X input (xdotool, wmctrl). The script starts its own Xvfb and openbox and stops them at the end; a
# missing tool is a failure, never a skip.
# Usage: window_dialogs_test.sh BIN_DIR SOURCE_DIR
set -uo pipefail
bin=$1
# shellcheck source=../tools/script_helpers.sh
source "$2/tests/tools/script_helpers.sh"
# shellcheck source=window_session.sh
source "$2/tests/app/window_session.sh"

start_x wm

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
# Sends key to the dialog titled like pattern until it has gone: a key sent while the window
# manager is still handing the new window the keyboard can land elsewhere.
close_dialog() {  # window key pattern
  local pattern=$3
  for _ in 1 2 3; do
    xdotool windowfocus --sync "$1" key "$2" 2>/dev/null
    wait_for 2 eval '[[ -z $(dialog_window "$pattern") ]]' && return 0
  done
  return 1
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
    close_dialog "$box" "$close_key" "$title" || fail "$what: $close_key did not close it"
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
    box=$(dialog_window "^Import\$")
    expect_centred "the import of a file on the command line" "$box"
    close_dialog "$box" Escape "^Import\$" || fail "Escape did not close the import"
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

finish
