#!/usr/bin/env bash
# End to end through the desktop's accessibility bus (AT-SPI), as a screen reader sees the
# program: on a private X server and a private session bus, the main window's tab strip is a page
# tab list with 26 page tabs named A to Z, A selected; Find, opened through its menu item and
# given a text through its field, lists its results as a table whose column headers are the
# list's titles and whose cells hold the entries' values. The script starts and stops its own Xvfb
# and D-Bus session; a missing tool is a failure, never a skip.
# Usage: accessibility_bus_test.sh BIN_DIR SOURCE_DIR
set -uo pipefail
bin=$1
# shellcheck source=../tools/script_helpers.sh
source "$2/tests/tools/script_helpers.sh"

for tool in Xvfb dbus-run-session /usr/libexec/at-spi-bus-launcher; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed (scripts/packages.txt)" >&2; exit 1; }
done
$py -c 'import pyatspi' 2>/dev/null || { echo "FAIL: python3-pyatspi is not installed" >&2; exit 1; }

folder="$work/table/"
mkdir -p "$folder"
"$bin/quillory-table" generate "$folder" 20 --seed 5 >/dev/null
printf 'REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Mervane\\Quillory]\n"Database"="%s"\n' "$folder" \
  >"$work/hive.reg"

: >"$work/display"
# -noreset: without it the server resets when its last client leaves, and a program
# starting meanwhile cannot connect (about 1 connection in 50, tried).
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; wait $xvfb 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.1; done
[[ -s $work/display ]] || { echo "FAIL: Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=":$(head -1 "$work/display")"

cat >"$work/find_tabs.py" <<'PY'
import sys, time
import pyatspi

def find(node, role, depth=0):
    if node is None or depth > 30:
        return None
    if node.getRole() == role:
        return node
    for i in range(node.childCount):
        hit = find(node.getChildAtIndex(i), role, depth + 1)
        if hit is not None:
            return hit
    return None

def find_by(node, test, depth=0):
    if node is None or depth > 30:
        return None
    if test(node):
        return node
    for i in range(min(node.childCount, 200)):
        hit = find_by(node.getChildAtIndex(i), test, depth + 1)
        if hit is not None:
            return hit
    return None

desktop = pyatspi.Registry.getDesktop(0)
strip = None
deadline = time.time() + 15
while strip is None and time.time() < deadline:
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.name.lower() == "quillory":
            strip = find(app, pyatspi.ROLE_PAGE_TAB_LIST)
    if strip is None:
        time.sleep(0.2)
if strip is None:
    names = [desktop.getChildAtIndex(i).name for i in range(desktop.childCount)]
    sys.exit("no page tab list in an application named Quillory; applications: %s" % names)
tabs = [strip.getChildAtIndex(i) for i in range(strip.childCount)]
tabs = [t for t in tabs if t.getRole() == pyatspi.ROLE_PAGE_TAB]
with open(sys.argv[1], "w") as out:
    out.write("".join(t.name for t in tabs) + "\n")
    out.write(",".join(t.name for t in tabs if t.getState().contains(pyatspi.STATE_SELECTED)))

# Find through the menu and the search field, as a reader's user would, then its list: a table
# with the column titles as headers and the entries' values in its cells.
app = strip.getApplication()
item = find_by(app, lambda n: n.getRole() == pyatspi.ROLE_MENU_ITEM and n.name.startswith("Find"))
item.queryAction().doAction(0)
edit = None
deadline = time.time() + 15
while edit is None and time.time() < deadline:
    edit = find_by(app, lambda n: n.getRole() == pyatspi.ROLE_TEXT and n.name == "Find:")
    if edit is None:
        time.sleep(0.2)
edit.queryEditableText().setTextContents("a")
rows = 0
deadline = time.time() + 15
while rows == 0 and time.time() < deadline:
    table = find_by(app, lambda n: n.getRole() == pyatspi.ROLE_TABLE and n.queryTable().nColumns == 5)
    rows = table.queryTable().nRows if table is not None else 0
    if rows == 0:
        time.sleep(0.2)
if rows == 0:
    sys.exit("no Find list with rows")
grid = table.queryTable()
cell = grid.getAccessibleAt(0, 0)
with open(sys.argv[2], "w") as out:
    out.write("|".join(grid.getColumnHeader(c).name for c in range(grid.nColumns)) + "\n")
    out.write("cell" if cell.getRole() == pyatspi.ROLE_TABLE_CELL and cell.name else "no cell")
PY

# The program and the reader share one private session bus, whose accessibility bus D-Bus
# activation starts. (The bus's own daemons talk on standard output.)
dbus-run-session -- bash -c '
  QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_QPA_PLATFORM=xcb QUILLORY_REGISTRY="$1/hive.reg" \
    "$2/quillory" >"$1/app.log" 2>&1 &
  app=$!
  '"$py"' "$1/find_tabs.py" "$1/tabs.txt" "$1/find.txt"
  status=$?
  kill $app 2>/dev/null
  wait $app 2>/dev/null
  exit $status' _ "$work" "$bin" >"$work/bus.log" 2>"$work/reader.log"
status=$?
((status == 0)) || fail "the reader found no tab strip: $(cat "$work/reader.log")"$'\n'"$(cat "$work/app.log" 2>/dev/null)"
expect_eq "$(cat "$work/tabs.txt" 2>/dev/null)" $'ABCDEFGHIJKLMNOPQRSTUVWXYZ\nA' "the page tabs and the selected one"
expect_eq "$(cat "$work/find.txt" 2>/dev/null)" \
  $'Surname / Company|Christian Names|Town / City|Telephone No.|Listed under\ncell' \
  "the Find list's column headers and a cell"
finish
