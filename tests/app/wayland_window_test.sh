#!/usr/bin/env bash
# The program on a headless Wayland compositor (weston): maximise and restore, close, the
# settings. A missing tool is a failure, never a skip.
# Usage: wayland_window_test.sh BIN_DIR SOURCE_DIR
set -uo pipefail
bin=$1
# shellcheck source=../tools/script_helpers.sh
source "$2/tests/tools/script_helpers.sh"
# shellcheck source=window_session.sh
source "$2/tests/app/window_session.sh"

# --- on a Wayland compositor (headless weston) ------------------------------------------------
# The compositor maximises and places windows itself and takes no other size for a maximised
# window: maximise and restore through the frame's buttons (pressed through the accessibility bus,
# as no pointer can be placed there), twice, then close: the program ends cleanly and stores its
# size, and leaves the stored position, which the platform does not give, as it was.
for tool in weston dbus-run-session; do
  command -v "$tool" >/dev/null || { fail "$tool is not installed (scripts/packages.txt)"; finish; }
done
compgen -G '/usr/lib/*/qt6/plugins/platforms/libqwayland*' >/dev/null ||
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
