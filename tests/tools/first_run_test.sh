#!/usr/bin/env bash
# quillory-table first-run where the user's folders are unusual: relative XDG variables, a table
# already there under another letter case, a data folder that cannot be made; and that it leaves
# no lock file behind. (tests/packaging/install_test.sh runs it as the desktop entry does.)
# Usage: first_run_test.sh BIN_DIR SOURCE_DIR
set -uo pipefail
bin=$1
src=$2
tool="$bin/quillory-table"
# shellcheck source=tests/tools/script_helpers.sh
source "$(dirname "$0")/script_helpers.sh"
unset QUILLORY_REGISTRY
section='[HKEY_CURRENT_USER\Software\Mervane\Quillory]'

# --- relative XDG variables are ignored: the folders below the home are used ---------------------
home="$work/rel-home"
mkdir -p "$home" "$work/cwd"
(cd "$work/cwd" && HOME="$home" XDG_DATA_HOME=data XDG_CONFIG_HOME=config "$tool" first-run) \
  >"$work/out" 2>&1 || fail "first-run with relative XDG variables: $(<"$work/out")"
expect_eq "$("$tool" check "$home/.local/share/quillory")" "ok 0, code page windows-1252" \
  "a relative XDG_DATA_HOME is ignored"
grep -qxF "\"Database\"=\"$home/.local/share/quillory/\"" "$home/.config/quillory/registry.reg" ||
  fail "a relative XDG_CONFIG_HOME is ignored and the folder recorded is absolute"
[[ -z "$(ls -A "$work/cwd")" ]] || fail "first-run made something in the folder it started in"

# --- a table under another letter case is the user's table: kept, none made beside it -------------
home="$work/case-home"
mkdir -p "$home/data/quillory" "$home/config/quillory"  # a settings folder from before
"$tool" create "$home/data/quillory" >/dev/null && "$tool" generate "$work/five" 5 >/dev/null &&
  mv "$work/five/VESK.DBF" "$home/data/quillory/vesk.dbf" && rm "$home/data/quillory/VESK.DBF" ||
  fail "make a table named vesk.dbf"
HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" "$tool" first-run \
  >"$work/out" 2>&1 || fail "first-run beside vesk.dbf: $(<"$work/out")"
expect_eq "$(<"$work/out")" "Keeping the table $home/data/quillory/vesk.dbf
Recorded $home/data/quillory/ as the table folder in $home/config/quillory/registry.reg" \
  "first-run keeps vesk.dbf"
expect_eq "$(ls "$home/data/quillory")" "vesk.dbf" "no second table beside vesk.dbf"
expect_eq "$("$tool" check "$home/data/quillory")" "ok 5, code page windows-1252" "vesk.dbf keeps its entries"

# --- the lock beside the settings file is gone afterwards ------------------------------------------
[[ -z "$(find "$home/config" -name '*.lock')" ]] || fail "first-run left its lock file behind"

# --- a data folder that cannot be made names the reason --------------------------------------------
home="$work/locked-home"
mkdir -p "$home/locked"
chmod 755 "$work" "$home"
chmod 555 "$home/locked"
as_user=()
# root may write anywhere: the run is made as nobody.
[[ $(id -u) -eq 0 ]] && as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
"${as_user[@]}" env HOME="$home" XDG_DATA_HOME="$home/locked/data" \
  XDG_CONFIG_HOME="$home/locked/config" "$tool" first-run >"$work/out" 2>&1 &&
  fail "first-run into an unwritable folder reported success"
expect_eq "$(<"$work/out")" "Cannot create the folder $home/locked/data/quillory/: Permission denied" \
  "first-run into an unwritable folder"

finish
