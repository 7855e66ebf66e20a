#!/usr/bin/env bash
# The installed program: `cmake --install` into a staging folder (DESTDIR) puts every file in its
# place; the desktop entry and the AppStream metadata pass their validators; the manual page of
# quillory-table names the commands and options its --help names; first-run prepares a fresh
# home and leaves existing settings alone; and the installed program, started the way the
# desktop entry starts it on that home, shows its main window, no error box, and its help.
# Usage: install_test.sh BIN_DIR SOURCE_DIR
set -uo pipefail
bin=$1
src=$2
build=$(cd "$bin/.." && pwd)
# shellcheck source=tests/tools/script_helpers.sh
source "$src/tests/tools/script_helpers.sh"
# shellcheck source=tests/support/skip.sh
source "$src/tests/support/skip.sh"

for tool in desktop-file-validate appstreamcli Xvfb xdotool xwininfo; do
  command -v "$tool" >/dev/null || skip "$tool is missing (scripts/packages.txt installs it)"
done

# --- the staged install -------------------------------------------------------------------------
stage="$work/stage"
DESTDIR="$stage" cmake --install "$build" --prefix /usr >"$work/install.log" 2>&1 ||
  { cat "$work/install.log" >&2; fail "cmake --install failed"; finish; }
expected=(
  usr/bin/quillory
  usr/bin/quillory-table
  usr/libexec/quillory/quillory-table-labels
  usr/share/applications/quillory.desktop
  usr/share/doc/quillory/README.md
  usr/share/doc/quillory/changelog.Debian.gz
  usr/share/doc/quillory/copyright
  usr/share/icons/hicolor/128x128/apps/quillory.png
  usr/share/icons/hicolor/16x16/apps/quillory.png
  usr/share/icons/hicolor/22x22/apps/quillory.png
  usr/share/icons/hicolor/24x24/apps/quillory.png
  usr/share/icons/hicolor/256x256/apps/quillory.png
  usr/share/icons/hicolor/32x32/apps/quillory.png
  usr/share/icons/hicolor/48x48/apps/quillory.png
  usr/share/icons/hicolor/64x64/apps/quillory.png
  usr/share/icons/hicolor/scalable/apps/quillory.svg
  usr/share/man/man1/quillory-table.1.gz
  usr/share/man/man1/quillory.1.gz
  usr/share/metainfo/org.quillory.Quillory.metainfo.xml
  usr/share/quillory/Pellanor.hlp
  usr/share/quillory/examples/addresses.csv
)
expect_eq "$(cd "$stage" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)" \
  "$(printf '%s\n' "${expected[@]}" | LC_ALL=C sort)" "the installed files and their places (a new one goes into cmake/Install.cmake and this list)"
for program in quillory quillory-table; do
  [[ -x "$stage/usr/bin/$program" ]] || fail "usr/bin/$program is not executable"
done
for size in 16 22 24 32 48 64 128 256; do
  file "$stage/usr/share/icons/hicolor/${size}x$size/apps/quillory.png" |
    grep -q "PNG image data, $size x $size" || fail "the ${size}x$size icon is no $size-pixel PNG"
done
cmp -s "$stage/usr/share/icons/hicolor/16x16/apps/quillory.png" "$src/resources/icons/quillory-16.png" &&
  cmp -s "$stage/usr/share/icons/hicolor/32x32/apps/quillory.png" "$src/resources/icons/quillory-32.png" ||
  fail "the window icons are not the installed application icon"
for page in quillory quillory-table; do
  gzip -t "$stage/usr/share/man/man1/$page.1.gz" || fail "$page.1.gz is no gzip file"
done

# --- desktop entry and AppStream metadata -------------------------------------------------------
desktop="$stage/usr/share/applications/quillory.desktop"
out=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate: $out"
[[ -z "$out" ]] || fail "desktop-file-validate warns: $out"
for line in 'Icon=quillory' 'StartupWMClass=Quillory' 'Categories=Office;ContactManagement;'; do
  grep -qx "$line" "$desktop" || fail "the desktop entry lacks $line"
done
metainfo="$stage/usr/share/metainfo/org.quillory.Quillory.metainfo.xml"
out=$(appstreamcli validate --no-net "$metainfo" 2>&1) || fail "appstreamcli validate: $out"
grep -q '<launchable type="desktop-id">quillory.desktop</launchable>' "$metainfo" ||
  fail "the metadata does not launch quillory.desktop"
grep -q '<release version="[0-9][^"]*" date="[0-9-]*"' "$metainfo" ||
  fail "the metadata has no release with a version and a date"

# --- quillory-table --help and its manual page name the same commands and options -----------------
tool="$stage/usr/bin/quillory-table"
help=$("$tool" --help) || fail "the installed quillory-table --help failed"
man_page=$(gzip -dc "$stage/usr/share/man/man1/quillory-table.1.gz")
# Long options, as --help prints them and as the page writes them (\- for each hyphen).
help_options=$(grep -o -- '--[a-z][a-z-]*' <<<"$help" | LC_ALL=C sort -u)
man_options=$(sed 's/\\-/-/g' <<<"$man_page" | grep -o -- '--[a-z][a-z-]*' | LC_ALL=C sort -u)
expect_eq "$man_options" "$help_options" "the options of packaging/man/quillory-table.1 and of --help"
# Commands: the lines of --help's command list that start with a word, and the tags of the
# manual page's COMMANDS section.
help_commands=$(sed -n '/^Commands:/,/^$/p' <<<"$help" | grep -oE '^  [a-z][a-z-]*' |
  tr -d ' ' | LC_ALL=C sort -u)
man_commands=$(sed -n '/^\.SH COMMANDS/,/^\.SH /p' <<<"$man_page" | grep -A1 '^\.TP' |
  grep -v -e '^\.TP' -e '^--' | sed -e 's/\\fB//; s/^\.B[IR]* //; s/\\-/-/g' |
  grep -oE '^[a-z][a-z-]*' | LC_ALL=C sort -u)
expect_eq "$man_commands" "$help_commands" "the commands of packaging/man/quillory-table.1 and of --help"
for page in quillory quillory-table; do
  grep -q '^\.SH EXIT STATUS' <<<"$(gzip -dc "$stage/usr/share/man/man1/$page.1.gz")" ||
    fail "$page(1) says nothing of its exit status"
done

# --- first-run on a fresh home ------------------------------------------------------------------
# Every run gets a home of its own; the test's own settings file must not leak in.
unset QUILLORY_REGISTRY
new_home() {  # name: sets home, data_home, hive
  home="$work/$1"
  mkdir -p "$home"
  data_home="$home/data"
  hive="$home/config/quillory/registry.reg"
}
first_run() {
  HOME="$home" XDG_DATA_HOME="$data_home" XDG_CONFIG_HOME="$home/config" "$tool" first-run "$@"
}
section='[HKEY_CURRENT_USER\Software\Mervane\Quillory]'

new_home fresh
first_run >"$work/out" 2>&1 || fail "first-run on an empty home: $(<"$work/out")"
expect_eq "$("$tool" check "$data_home/quillory")" "ok 0, code page windows-1252" "first-run makes an empty table"
expect_eq "$(cat "$hive")" "REGEDIT4

$section
\"Database\"=\"$data_home/quillory/\"" "first-run records the folder as the Database setting"
cp "$hive" "$work/hive.after" && cp "$data_home/quillory/VESK.DBF" "$work/table.after"
out=$(first_run 2>&1) || fail "a second first-run failed: $out"
expect_eq "$out" "" "a second first-run says nothing"
cmp -s "$hive" "$work/hive.after" && cmp -s "$data_home/quillory/VESK.DBF" "$work/table.after" ||
  fail "a second first-run changed the settings or the table"

# Without XDG_DATA_HOME the table goes to ~/.local/share/quillory.
new_home plain
HOME="$home" XDG_DATA_HOME='' XDG_CONFIG_HOME='' "$tool" first-run >/dev/null 2>&1 ||
  fail "first-run without the XDG variables failed"
expect_eq "$("$tool" check "$home/.local/share/quillory")" "ok 0, code page windows-1252" "first-run without XDG_DATA_HOME"
grep -qxF "\"Database\"=\"$home/.local/share/quillory/\"" "$home/.config/quillory/registry.reg" ||
  fail "first-run without XDG_CONFIG_HOME did not record the setting in ~/.config"

# A user with a stored table folder is left alone, to the byte, and gets no table made.
new_home settled
mkdir -p "$(dirname "$hive")"
printf 'REGEDIT4\n; kept as it is\n\n%s\n"WndWidth"="640"\n"Database"="/srv/addresses/"\n' \
  "$section" >"$hive"
cp "$hive" "$work/settled.before"
first_run >"$work/out" 2>&1 || fail "first-run with a stored folder: $(<"$work/out")"
cmp -s "$hive" "$work/settled.before" || fail "first-run changed existing settings"
[[ ! -e "$data_home/quillory" ]] || fail "first-run made a table for a user who has one"

# Settings without a folder (a removed one counts as none) keep every other value, and a table
# already in the data folder is kept with its entries.
new_home partial
mkdir -p "$(dirname "$hive")" "$data_home/quillory"
printf 'REGEDIT4\n\n[HKEY_CURRENT_USER\\Control Panel\\Colors]\n"ActiveTitle"="0 0 128"\n\n%s\n' \
  "$section" >"$hive"
printf '"Database"="/old/"\n"WndWidth"=dword:00000280\n"Database"=-\n' >>"$hive"
"$tool" generate "$data_home/quillory" 5 >/dev/null
first_run >"$work/out" 2>&1 || fail "first-run beside other settings: $(<"$work/out")"
expect_eq "$("$tool" check "$data_home/quillory")" "ok 5, code page windows-1252" "first-run keeps a table already there"
for line in '"ActiveTitle"="0 0 128"' '"WndWidth"=dword:00000280' \
  "\"Database\"=\"$data_home/quillory/\""; do
  grep -qxF "$line" "$hive" || fail "after first-run the settings lack $line"$'\n'"$(<"$hive")"
done

# An unreadable settings file is not overwritten; the table is made all the same, so that the
# program (which sets such a file aside) finds it by default.
new_home broken
mkdir -p "$(dirname "$hive")"
printf 'not a settings file\n' >"$hive"
cp "$hive" "$work/broken.before"
first_run >"$work/out" 2>&1 && fail "first-run on an unreadable settings file reported success"
grep -q "cannot be read" "$work/out" || fail "first-run on an unreadable file: $(<"$work/out")"
cmp -s "$hive" "$work/broken.before" || fail "first-run overwrote an unreadable settings file"
expect_eq "$("$tool" check "$data_home/quillory")" "ok 0, code page windows-1252" "first-run made the table anyway"

# --- the installed program, started as the desktop entry starts it ---------------------------------
new_home desktop
exec_line=$(sed -n 's/^Exec=//p' "$desktop")
# The Exec line as a launcher reads it: the string's escapes undone, then split at blanks outside
# double quotes (inside them a backslash escapes " ` $ and itself, as in the shell), and the
# field code %F replaced by the files opened with it (none, or each as an argument of its own).
exec_argv() {  # file ...
  "$py" -c '
import sys
value = sys.argv[1].replace("\\\\", "\x00").replace("\\s", " ").replace("\x00", "\\")
words, word, quoted, i = [], None, False, 0
while i < len(value):
    c = value[i]
    if quoted and c == "\\" and value[i + 1 : i + 2] in ("\"", "`", "$", "\\"):
        word, i = word + value[i + 1], i + 2
        continue
    if c == "\"":
        quoted, word = not quoted, word or ""
    elif c == " " and not quoted:
        if word is not None:
            words.append(word)
        word = None
    else:
        word = (word or "") + c
    i += 1
if word is not None:
    words.append(word)
out = []
for word in words:
    out.extend(sys.argv[2:] if word == "%F" else [word])
sys.stdout.write("\0".join(out) + "\0")' "$exec_line" "$@"
}
mapfile -d '' argv < <(exec_argv)
[[ ${argv[0]} == sh && ${argv[1]} == -c && ${argv[2]} == *"quillory-table first-run"* ]] ||
  fail "the desktop entry's Exec is not the expected sh -c line: ${argv[*]}"
grep -qx 'MimeType=text/vcard;text/x-vcard;text/directory;' "$desktop" ||
  fail "the desktop entry does not declare the vCard types"
exec 3>"$work/display"
# -noreset: without it the server resets when its last client leaves, and a program
# starting meanwhile cannot connect (about 1 connection in 50, tried).
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
xvfb=$!
exec 3>&-
for _ in $(seq 100); do [[ -s "$work/display" ]] && break; sleep 0.1; done
display=":$(head -1 "$work/display")"
PATH="$stage/usr/bin:$PATH" HOME="$home" XDG_DATA_HOME="$data_home" \
  XDG_CONFIG_HOME="$home/config" DISPLAY="$display" QT_QPA_PLATFORM=xcb \
  "${argv[@]}" >"$work/program.log" 2>&1 &
program=$!
windows() { DISPLAY="$display" xwininfo -root -tree 2>/dev/null; }
# Whether a window line holds the text. (Not "windows | grep -q": with pipefail, grep leaving
# early can fail the pipe.)
has_window() { grep -qF -- "$1" <<<"$(windows)"; }
# The main window and the message boxes are all titled "Quillory" for the task bar (the 1x1
# "Quillory" without a class is Qt's own): the main window is the first, a box makes two.
program_windows() { windows | grep -c '"Quillory": ("quillory"'; }
for _ in $(seq 150); do (($(program_windows) >= 1)) && break; sleep 0.1; done
(($(program_windows) >= 1)) || fail "no main window appeared:"$'\n'"$(windows)"$'\n'"$(<"$work/program.log")"
# The desktop matches the window to its entry by the class part of WM_CLASS.
wm_class=$(sed -n 's/^StartupWMClass=//p' "$desktop")
has_window "\"Quillory\": (\"quillory\" \"$wm_class\")" ||
  fail "the main window's WM_CLASS does not end in StartupWMClass $wm_class:"$'\n'"$(windows)"
sleep 1  # an error box would come up as the window opens
(($(program_windows) > 1)) && fail "an error box came up:"$'\n'"$(windows)"
grep -qxF "\"Database\"=\"$data_home/quillory/\"" "$hive" ||
  fail "the desktop entry's first-run step did not record the table folder"
# F1 on the tab strip opens the help from the data folder.
DISPLAY="$display" xdotool key F1
for _ in $(seq 100); do has_window '"Quillory Help' && break; sleep 0.1; done
has_window '"Quillory Help' || fail "F1 showed no help:"$'\n'"$(windows)"
(($(program_windows) > 1)) && fail "F1 brought up a message box:"$'\n'"$(windows)"
kill "$program" 2>/dev/null
wait "$program" 2>/dev/null

# Opened with a vCard, as a file manager does: the program starts on the book and shows the
# import of that file.
printf 'BEGIN:VCARD\r\nVERSION:3.0\r\nN:Archer;Ann;;;\r\nEND:VCARD\r\n' >"$work/opened.vcf"
mapfile -d '' argv < <(exec_argv "$work/opened.vcf")
PATH="$stage/usr/bin:$PATH" HOME="$home" XDG_DATA_HOME="$data_home" \
  XDG_CONFIG_HOME="$home/config" DISPLAY="$display" QT_QPA_PLATFORM=xcb \
  "${argv[@]}" >"$work/program.log" 2>&1 &
program=$!
for _ in $(seq 150); do has_window '"Import": ("quillory"' && break; sleep 0.1; done
has_window '"Import": ("quillory"' ||
  fail "opened with a vCard, the program showed no import:"$'\n'"$(windows)"$'\n'"$(<"$work/program.log")"
kill "$program" 2>/dev/null
wait "$program" 2>/dev/null
kill "$xvfb" 2>/dev/null
wait "$xvfb" 2>/dev/null
finish
