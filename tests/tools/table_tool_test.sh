#!/usr/bin/env bash
# quillory-table from the outside: create, import (all or nothing), export, query, check and
# generate, and the example table that the build makes from examples/addresses.csv.
# Usage: table_tool_test.sh BIN_DIR SOURCE_DIR
set -uo pipefail
bin=$1
src=$2
tool="$bin/quillory-table"
# shellcheck source=tests/tools/script_helpers.sh
source "$(dirname "$0")/script_helpers.sh"
# Runs the tool and expects exit status 1, nothing on standard output and exactly the given
# message on standard error.
expect_error() {  # text args...
  local want=$1
  shift
  local out rc err
  out=$("$tool" "$@" 2>"$work/stderr")
  rc=$?
  err=$(<"$work/stderr")
  [[ $rc -eq 1 ]] || fail "quillory-table $*: exit status $rc, expected 1"
  [[ -z "$out" ]] || fail "quillory-table $*: printed '$out' although it failed"
  [[ "$err" == "$want" ]] || fail "quillory-table $*: message '$err', expected '$want'"
}
header='NAME1,NAME2,STREET,AREA,TOWN,POSTCODE,PHONE,FAX,NOTES1,NOTES2,NOTES3'

# --- help and usage -------------------------------------------------------------------------
help=$("$tool" --help) || fail "--help failed"
for command in create import export query find check generate; do
  [[ "$help" == *"$command FOLDER"* || "$help" == *"$command [--count] FOLDER"* ]] ||
    fail "--help does not list $command"
done
try=$'\nTry \'quillory-table --help\'.'
expect_error "quillory-table: no command given$try"
expect_error "quillory-table: unknown command 'frobnicate'$try" frobnicate "$work"
expect_error "quillory-table: usage: quillory-table export FOLDER [--format csv|vcard] [--vcard-version 3.0|4.0] [--for spreadsheet] [--output FILE]$try" export
expect_error "quillory-table: unknown option '--count' for export$try" export --count "$work"
expect_error "quillory-table: N must be a number, not '12x'$try" generate "$work/g" 12x

# --- create -----------------------------------------------------------------------------------
t="$work/t"
"$tool" create "$t" || fail "create failed"
expect_eq "$("$tool" check "$t")" "ok 0, code page windows-1252" "a new table is empty"
expect_eq "$("$tool" export "$t")" "$header" "a new table exports only the header"
cp "$t/VESK.DBF" "$work/empty.dbf"
expect_error "A table $t/VESK.DBF already exists" create "$t"
cmp -s "$t/VESK.DBF" "$work/empty.dbf" || fail "a refused create changed the table"
mkdir "$work/lower" && cp "$work/empty.dbf" "$work/lower/vesk.dbf"
expect_error "A table $work/lower/VESK.DBF already exists" create "$work/lower"
[[ ! -e "$work/lower/VESK.DBF" ]] || fail "create made VESK.DBF beside an existing vesk.dbf"

# --- import and export ------------------------------------------------------------------------
# Columns in another order and letter case, a byte order mark, CRLF line ends, quoted commas
# and quotes, a 50-character name of two-byte UTF-8 letters (fits: the width counts characters
# of the table's code page), the euro sign, an empty line at the end.
long_e=$(printf 'é%.0s' {1..50})
{
  printf '\xEF\xBB\xBFtown,Name1,notes1,NAME2\r\n'
  printf 'Port Elvery,Müller,"Owes €20, ""soon""",Lotte\r\n'
  printf 'Tarnwick,%s,,\r\n' "$long_e"
  printf ',"  Leading, blanks",,\r\n\r\n'
} >"$work/in.csv"
expect_eq "$("$tool" import "$t" "$work/in.csv")" "3 entries imported" "import reports its count"
expected="$header
Müller,Lotte,,,Port Elvery,,,,\"Owes €20, \"\"soon\"\"\",,
$long_e,,,,Tarnwick,,,,,,
\"  Leading, blanks\",,,,,,,,,,"
expect_eq "$("$tool" export "$t")" "$expected" "export after import"
# What export writes, import takes back unchanged.
"$tool" export "$t" >"$work/round.csv"
"$tool" create "$work/t2" && "$tool" import "$work/t2" "$work/round.csv" >/dev/null
expect_eq "$("$tool" export "$work/t2")" "$expected" "export, import, export again"
# Standard input as the file.
"$tool" create "$work/t3" || fail "create t3"
printf 'NAME1\nFrom stdin\n' | "$tool" import "$work/t3" - >/dev/null || fail "import from -"
expect_eq "$("$tool" export "$work/t3" | tail -1)" "From stdin,,,,,,,,,," "import from -"

# A faulty row anywhere stops the import and leaves the table exactly as it was. Each file has
# a good first row, so appending row by row would show.
cp "$t/VESK.DBF" "$work/before.dbf"
bad() {  # name message csv-text
  printf '%b' "$3" >"$work/$1.csv"
  expect_error "$work/$1.csv: $2" import "$t" "$work/$1.csv"
  cmp -s "$t/VESK.DBF" "$work/before.dbf" || fail "the refused import $1 changed the table"
}
name51=$(printf 'x%.0s' {1..51})
bad too_long "line 3: NAME1 of row 2, $(printf 'x%.0s' {1..40})...: 51 characters, longer than its 50" \
  "NAME1,TOWN\nGood,Town\n$name51,Town\n"
bad postcode_long "line 3: POSTCODE of row 2, Bad: 11 characters, longer than its 10" \
  "NAME1,POSTCODE\nGood,AB1\nBad,AB12 34CDEF\n"
bad not_cp1252 "line 3: 'ř' (U+0159) in NAME2 of row 2, Dvořák Novak: not in the table's code page \
(windows-1252)" \
  "NAME1,NAME2\nGood,x\nNovak,Dvořák\n"
# The five C1 controls whose bytes Windows-1252 leaves undefined: stored, they would make strict
# readers refuse the whole table.
for c in 81 8d 8f 90 9d; do
  C=$(tr a-f A-F <<<"$c")
  bad "undefined_$c" "line 3: U+00$C in NAME2 of row 2, A B Bad: not in the table's code page \
(windows-1252)" "NAME1,NAME2\nGood,x\nBad,A\\xc2\\x${c}B\n"
done
# Not UTF-8: read as Windows-1252, unless a byte is none of its characters either.
bad not_text "line 3: byte 0x81 is a character of neither UTF-8 nor Windows-1252; save the file \
as UTF-8" "NAME1,TOWN\nGood,x\nBad,M\xfc\x81nchen\n"
bad field_count "line 3: row 2, Bad has 3 fields, the header has 2" \
  "NAME1,TOWN\nGood,Town\nBad,Town,Extra\n"
bad unknown_columns "line 1: no column heading names a field of the table or a column the \
import knows (EMAIL ADDRESSES, Colour); say which column goes into which field" \
  "EMAIL ADDRESSES,Colour\nGood,x\n"
bad twice "line 1: field NAME1 appears twice in the header" "NAME1,name1\nGood,x\n"
# A NUL in a column name is shown, escaped, instead of cutting the message short.
bad nul_name "line 1: no column heading names a field of the table or a column the import knows \
(NA\\x00ME); say which column goes into which field" "NA\\0ME\nGood\n"
bad open_quote "line 3: a quoted field is not closed" "NAME1,TOWN\nGood,x\nBad,\"Town\n"
bad stray_quote "line 3: a quote inside a field that is not quoted" "NAME1\nGood\nBa\"d\n"
bad after_quote "line 2: text after the closing quote of a field" "NAME1\n\"Good\"x\n"
bad empty "no header line with column headings" ""
# A fault after more good rows than the engine writes in one batch (about a megabyte): an import
# that appended while it read would leave the first batch behind, uncounted.
{
  echo "NAME1,TOWN"
  for i in $(seq 1 1700); do echo "Entry $i,Town"; done
  echo "$name51,Town"
} >"$work/late_fault.csv"
expect_error "$work/late_fault.csv: line 1702: NAME1 of row 1701, $(printf 'x%.0s' {1..40})...: 51 \
characters, longer than its 50" import "$t" "$work/late_fault.csv"
cmp -s "$t/VESK.DBF" "$work/before.dbf" || fail "the refused import late_fault changed the table"
expect_error "Cannot open $work/none.csv" import "$t" "$work/none.csv"
# An endless input is stopped at the import's limit with a message, not read until memory ends.
expect_error "Cannot import /dev/zero: it holds more than 256 MB" import "$t" /dev/zero
expect_error "Table 'vesk' does not exist in folder $work/no-table" import "$work/no-table" \
  "$work/in.csv"

# Line breaks, a lone CR, a tab and other control bytes, which other programs leave in tables:
# imported as they stand, and what export writes in either format comes back into a table
# with the same records, byte for byte (the header's date aside).
printf 'NAME1,NAME2,STREET,NOTES1,NOTES2,PHONE\nBell\x01,,"1 High St\r\nFlat 2","two\nlines\rand \x7f",x\ty,\x1b\n,Ann,,,,tel:1\n' \
  >"$work/controls.csv"
"$tool" create "$work/c1" && "$tool" import "$work/c1" "$work/controls.csv" >/dev/null ||
  fail "import of control bytes"
for format in csv vcard; do
  "$tool" export "$work/c1" --format "$format" >"$work/controls.$format"
  "$tool" create "$work/c_$format" &&
    "$tool" import "$work/c_$format" "$work/controls.$format" >/dev/null ||
    fail "import of the $format export of control bytes"
  cmp -s <(tail -c +5 "$work/c1/VESK.DBF") <(tail -c +5 "$work/c_$format/VESK.DBF") ||
    fail "the $format export of control bytes did not come back unchanged"
done

# --- query --------------------------------------------------------------------------------------
# Query1's fields come in its own order, the four grid fields first.
q_header='NAME1,NAME2,TOWN,PHONE,STREET,AREA,POSTCODE,FAX,NOTES1,NOTES2,NOTES3'
expect_eq "$("$tool" query "$t" 'select * from Vesk where Name1 like "M%"')" \
  "$q_header
Müller,Lotte,Port Elvery,,,,,,\"Owes €20, \"\"soon\"\"\",," "letter query as CSV"
# Accents and case are ignored: the é... name is listed under E.
expect_eq "$("$tool" query --count "$t" 'select * from vesk where name1 like "E%"')" "1" \
  "an accented initial under its base letter"
expect_eq "$("$tool" query "$t" 'select * from vesk' --count)" "3" "--count after the SQL"
expect_error "Invalid SQL statement: expected WHERE: select * from vesk order by name1" \
  query "$t" 'select * from vesk order by name1'
expect_error "Table 'other' does not exist in folder $t" query "$t" 'select * from other'

# A statement typed in UTF-8 reaches the SQL in the table's code page: accented letters match
# as the letter query folds them; one the table cannot hold is refused, naming the code page.
for pattern in "MÜL%" "mül%" "É%" "ÉÉÉ%"; do
  expect_eq "$("$tool" query --count "$t" "select * from vesk where name1 like \"$pattern\"")" "1" \
    "the accented pattern $pattern"
done
expect_error "Invalid SQL statement: it holds a character that the table's code page (windows-1252) \
cannot hold, or is not UTF-8: select * from vesk where name1 like \"Ω%\"" \
  query "$t" 'select * from vesk where name1 like "Ω%"'
expect_error "Invalid SQL statement: expected LIKE: select * from vesk where name1 lik \"É%\"" \
  query "$t" 'select * from vesk where name1 lik "É%"'

# --- find ---------------------------------------------------------------------------------------
# What the Find window lists, as export's CSV, in name order; a number however it is written.
printf '%s\n' 'NAME1,NAME2,PHONE,FAX' 'Oakley,Ann,01632 960339,' 'Émery,Bob,,(01632) 960.339' \
  'Carter,Cy,01632 960 338,' 'adams,Di,+44 1632 960339,' 'Zeal,Ed,,' >"$work/find.csv"
"$tool" create "$work/f" && "$tool" import "$work/f" "$work/find.csv" >/dev/null || fail "find table"
line() { printf '%s,%s,,,,,%s,%s,,,\n' "$@"; }
found="$header
$(line adams Di '+44 1632 960339' '')
$(line Émery Bob '' '(01632) 960.339')
$(line Oakley Ann '01632 960339' '')"
for text in "960 339" "960-339" "960339" "(960) 339" "+960.339"; do
  expect_eq "$("$tool" find "$work/f" "$text")" "$found" "find '$text' in any grouping"
done
expect_eq "$("$tool" find "$work/f" "EMERY")" "$header
$(line Émery Bob '' '(01632) 960.339')" "find ignores case and accents"
out=$("$tool" find "$work/f" "960 337")
expect_eq "$?:$out" "1:$header" "find of nothing: the header and exit status 1"
expect_eq "$("$tool" find "$work/f" "60 33x" | wc -l)" "1" "a text with a letter is no number"

# --- check --------------------------------------------------------------------------------------
expect_eq "$("$tool" check "$t")" "ok 3, code page windows-1252" "check counts the entries"
expect_error "Table 'vesk' does not exist in folder $work/no-such-folder" check "$work/no-such-folder"

# --- generate -----------------------------------------------------------------------------------
"$tool" generate "$work/g1" 2000 --seed 7 >/dev/null || fail "generate failed"
"$tool" generate "$work/g2" 2000 --seed 7 >/dev/null || fail "generate failed"
"$tool" generate "$work/g3" 2000 --seed 8 >/dev/null || fail "generate failed"
cmp -s <("$tool" export "$work/g1") <("$tool" export "$work/g2") ||
  fail "the same seed gave different entries"
cmp -s <("$tool" export "$work/g1") <("$tool" export "$work/g3") &&
  fail "another seed gave the same entries"
expect_eq "$("$tool" check "$work/g1")" "ok 2000, code page windows-1252" "generate makes N entries"
# Every generated entry fits the table and reads back through the dataset's rules.
expect_eq "$("$tool" export "$work/g1" | wc -l)" "2001" "export of a generated table"
cp "$work/g1/VESK.DBF" "$work/g1.dbf"
expect_error "A table $work/g1/VESK.DBF already exists" generate "$work/g1" 10
cmp -s "$work/g1/VESK.DBF" "$work/g1.dbf" || fail "generate replaced an existing table"
# About one percent deleted: deleted records stay in the file, flagged, and are not counted.
out=$("$tool" generate "$work/g4" 20000 --seed 3 --deleted-percent 1) || fail "generate -d failed"
deleted=$(sed -n 's/^20000 entries generated, \([0-9]*\) of them deleted$/\1/p' <<<"$out")
[[ -n "$deleted" && $deleted -ge 150 && $deleted -le 250 ]] || fail "deleted about 1 %: '$out'"
expect_eq "$("$tool" check "$work/g4")" "ok $((20000 - deleted)), code page windows-1252" "deleted entries are not counted"
expect_eq "$("$py" -c 'import sys, dbfread
t = dbfread.DBF(sys.argv[1] + "/VESK.DBF")
print(t.header.numrecords, len(list(t.deleted)), len(list(t)))' "$work/g4")" \
  "20000 $deleted $((20000 - deleted))" "dbfread sees the same deletions"
# Every letter's count adds up, with the few digit-initial firms listed under no letter.
sum=0
for letter in {A..Z}; do
  n=$("$tool" query --count "$work/g4" "select * from Vesk where Name1 like \"$letter%\"")
  sum=$((sum + n))
done
[[ $sum -lt $((20000 - deleted)) && $sum -gt $((19900 - deleted)) ]] ||
  fail "letters of a generated table add up to $sum of $((20000 - deleted))"

# --- the example table, made as the build makes the one beside the program -----------------------
example="$work/example"
make_example_table "$example"
expect_eq "$("$tool" check "$example")" "ok 148, code page windows-1252" "the example table"
expect_eq "$("$tool" export "$example")" "$(tr -d '\r' <"$src/examples/addresses.csv")" \
  "the example table holds exactly the example CSV"
expect_eq "$("$tool" query --count "$example" 'select * from Vesk where Name1 like "X%"')" "0" \
  "the example has a letter without entries"
"$tool" query "$example" 'select * from Vesk where Name1 like "A%"' | grep -q '^A,' ||
  fail "the entry named just A is listed under A"

finish
