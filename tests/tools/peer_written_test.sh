#!/usr/bin/env bash
# Tables written by other programs from Debian's packages open and read correctly through
# quillory-table check/export/query: shapelib's dbfcreate/dbfadd (lower-case field names, the
# "ANSI" language driver 0x57, a forced lower-case .dbf extension, header count written last)
# and python3-dbf (exact name, LDID 0x03, deleted records; and a DOS cp850 table). Tables that
# lack a field or have a misfit one give the program's own messages. Then we append to a peer's
# table and the peer reads it back.
# Usage: peer_written_test.sh BIN_DIR SOURCE_DIR
# The typographic quotes and the word-split dbfcreate arguments below are meant.
# shellcheck disable=SC1111,SC1112,SC2046
set -uo pipefail
bin=$1
tool="$bin/quillory-table"
# shellcheck source=tests/tools/script_helpers.sh
source "$(dirname "$0")/script_helpers.sh"
expect_message() {  # folder message: check fails with exactly that message
  local err rc
  err=$("$tool" check "$1" 2>&1 >/dev/null)
  rc=$?
  [[ $rc -eq 1 ]] || fail "check $1: exit status $rc, expected 1"
  expect_eq "$err" "$2" "check $1"
}
header='NAME1,NAME2,STREET,AREA,TOWN,POSTCODE,PHONE,FAX,NOTES1,NOTES2,NOTES3'
cp1252() { iconv -f UTF-8 -t CP1252 <<<"$1" | head -c -1; }

# dbfcreate arguments for the eleven fields; the width of one can be replaced: fields name=ARGUMENTS.
shapelib_fields() {
  local -A args=([name1]="-s name1 50" [name2]="-s name2 50" [street]="-s street 100"
    [area]="-s area 50" [town]="-s town 50" [postcode]="-s postcode 10" [phone]="-s phone 15"
    [fax]="-s fax 15" [notes1]="-s notes1 100" [notes2]="-s notes2 100" [notes3]="-s notes3 100")
  local change
  for change in "$@"; do args[${change%%=*}]=${change#*=}; done
  local f
  for f in name1 name2 street area town postcode phone fax notes1 notes2 notes3; do
    echo "${args[$f]}"
  done
}

# --- shapelib ---------------------------------------------------------------------------------
s="$work/shapelib"
mkdir -p "$s" && cd "$s" || exit 1
dbfcreate VESK.DBF $(shapelib_fields) -s extra 20 || fail "dbfcreate"
[[ -e VESK.dbf ]] || fail "dbfcreate did not make VESK.dbf"
dbfadd VESK.dbf "$(cp1252 'Renée')" "$(cp1252 'Café')" "$(cp1252 '£5 Lane')" Area Town "AB1 2CD" \
  01234 05678 "  leading" "$(cp1252 'euro€ quote’')" x "twelfth" || fail "dbfadd 1"
dbfadd VESK.dbf Smith John "1 High St" "" Sallowfield "" "" "" "" "" "" "" || fail "dbfadd 2"
dbfadd VESK.dbf "ridley" "" "" "" "" "" "" "" "" "" "" "" || fail "dbfadd 3"
cd - >/dev/null || exit 1
expect_eq "$("$tool" check "$s")" "ok 3, code page windows-1252" "shapelib table: check"
expect_eq "$("$tool" export "$s")" "$header
Renée,Café,£5 Lane,Area,Town,AB1 2CD,01234,05678,\"  leading\",euro€ quote’,x
Smith,John,1 High St,,Sallowfield,,,,,,
ridley,,,,,,,,,," "shapelib table: export (the twelfth field left out, leading blanks kept)"
expect_eq "$("$tool" query --count "$s" 'select * from Vesk where Name1 like "R%"')" "2" \
  "shapelib table: lower-case names and lower-case initials match"

# Our append to the peer's table; the peer reads all of it back.
printf 'NAME1,TOWN\nÉmile,Tarnwick\n' >"$work/add.csv"
"$tool" import "$s" "$work/add.csv" >/dev/null || fail "import into the shapelib table"
expect_eq "$(dbfinfo "$s/VESK.dbf" | grep -o '[0-9]* Records')" "4 Records" "dbfinfo after our append"
expect_eq "$(dbfdump -m "$s/VESK.dbf" | grep -a -c 'Tarnwick')" "1" "dbfdump sees our append"

# Misfit tables: the first misfit in Query1's order (NAME1, NAME2, TOWN, PHONE, STREET, AREA,
# POSTCODE, ...) is the one reported, with the program's own messages.
misfit() {  # name changes...
  mkdir -p "$work/$1"
  (cd "$work/$1" && shift && dbfcreate VESK.DBF $(shapelib_fields "$@")) || fail "dbfcreate $1"
}
misfit no_street street= area=
expect_message "$work/no_street" "Query1: Field 'STREET' not found"
misfit wide_name1 "name1=-s name1 60"
expect_message "$work/wide_name1" "Field 'Surname / Company' is not of the expected type"
misfit numeric_postcode "postcode=-n postcode 10 0"
expect_message "$work/numeric_postcode" "Field 'POSTCODE' is not of the expected type"
misfit narrow_phone_no_fax "phone=-s phone 14" fax=
expect_message "$work/narrow_phone_no_fax" "Field 'Telephone No.' is not of the expected type"
"$tool" import "$work/no_street" "$work/add.csv" >/dev/null 2>&1 &&
  fail "import into a table without STREET"

# --- python3-dbf --------------------------------------------------------------------------------
# Makes FOLDER/VESK.DBF with python3-dbf in the code page given, from lines of standard input:
# the values in record order separated by '|' (missing ones empty), '*' first for a record that
# is then deleted.
pythondbf_table() {  # folder codepage
  mkdir -p "$1"
  "$py" -c 'import sys, dbf
t = dbf.Table(sys.argv[1] + "/VESK.DBF", "NAME1 C(50); NAME2 C(50); STREET C(100); AREA C(50); "
              "TOWN C(50); POSTCODE C(10); PHONE C(15); FAX C(15); NOTES1 C(100); NOTES2 C(100); "
              "NOTES3 C(100)", codepage=sys.argv[2], dbf_type="db3")
t.open(dbf.READ_WRITE)
for line in sys.stdin.read().splitlines():
    values = line.lstrip("*").split("|")
    t.append(tuple(values + [""] * (11 - len(values))))
    if line.startswith("*"):
        dbf.delete(t[-1])
t.close()' "$1" "$2" || fail "python3-dbf could not write its $2 table"
}
p="$work/pythondbf"
pythondbf_table "$p" cp1252 <<'ROWS'
Ørnholt|Søren|2 Kiln Close||Brackenfold|BF1 2AB
*Gone
Zouche|Ermintrude|||||||„quoted“
ROWS
expect_eq "$("$tool" check "$p")" "ok 2, code page windows-1252" "python3-dbf table: deleted record not counted"
expect_eq "$("$tool" export "$p")" "$header
Ørnholt,Søren,2 Kiln Close,,Brackenfold,BF1 2AB,,,,,
Zouche,Ermintrude,,,,,,,„quoted“,," "python3-dbf table: export"
expect_eq "$("$tool" query "$p" 'select * from vesk where NAME1 like "o%"' | tail -n +2)" \
  "Ørnholt,Søren,Brackenfold,,2 Kiln Close,,BF1 2AB,,,," "python3-dbf table: Ø under O"
"$tool" import "$p" "$work/add.csv" >/dev/null || fail "import into the python3-dbf table"
expect_eq "$("$py" - "$p/VESK.DBF" <<'PY'
import sys, dbf
t = dbf.Table(sys.argv[1])
t.open(dbf.READ_ONLY)
print(len(t), "|".join(r.name1.rstrip() + ("*" if dbf.is_deleted(r) else "") for r in t))
t.close()
PY
)" "4 Ørnholt|Gone*|Zouche|Émile" "python3-dbf reads our append to its table"

# A DOS table (python3-dbf's cp850, language driver 0x02): text is read and written in its own
# code page, and a character that code page lacks is refused.
d="$work/dos"
pythondbf_table "$d" cp850 <<<'Müller|Zoë|||Køge'
expect_eq "$("$tool" export "$d" | tail -1)" "Müller,Zoë,,,Køge,,,,,," "cp850 table: export"
printf 'NAME1,TOWN\nÇelikel,Åby\n' >"$work/dos.csv"
"$tool" import "$d" "$work/dos.csv" >/dev/null || fail "import into the cp850 table"
printf 'NAME1\nOwes €5\n' >"$work/euro.csv"
"$tool" import "$d" "$work/euro.csv" >/dev/null 2>&1 && fail "€ imported into a cp850 table"
expect_eq "$("$py" - "$d/VESK.DBF" <<'PY'
import sys, dbf
t = dbf.Table(sys.argv[1])
t.open(dbf.READ_ONLY)
print(t.codepage.name, "|".join(r.name1.rstrip() + "," + r.town.rstrip() for r in t))
t.close()
PY
)" "cp850 Müller,Køge|Çelikel,Åby" "python3-dbf reads our cp850 append"

finish
