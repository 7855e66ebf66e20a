#!/usr/bin/env bash
# quillory-table import and export in both formats: cards as other contact programs write them,
# all or nothing on faults, --truncate, and round trips of the example table.
# Usage: exchange_tool_test.sh BIN_DIR SOURCE_DIR
set -uo pipefail
bin=$1
src=$2
tool="$bin/quillory-table"
fixtures="$src/tests/exchange/fixtures"
# shellcheck source=tests/tools/script_helpers.sh
source "$(dirname "$0")/script_helpers.sh"
header='NAME1,NAME2,STREET,AREA,TOWN,POSTCODE,PHONE,FAX,NOTES1,NOTES2,NOTES3'

fresh() {  # folder: an empty table there
  rm -rf "$1" && "$tool" create "$1" || fail "create $1"
}

# --- cards written by other programs ------------------------------------------------------------
check_fixture() {  # fixture expected-csv-rows
  local t="$work/fixture"
  fresh "$t"
  local out
  out=$("$tool" import "$t" "$fixtures/$1" 2>&1) || fail "import $1: $out"
  expect_eq "$("$tool" export "$t")" "$header"$'\n'"$2" "entries from $1"
}
check_fixture several-addresses-3.0.vcf \
  'Okonkwo-Brandt,Adaeze Ngozi,Harbour Road 7,"Unit 4, Quayside",Port Elvery,PE1 2AB,01632 960111,01632 960112,"Met at the county fair, stand 12; prefers calls after 10.",Brother: Chukwuemeka (same office).,
Lindqvist,Maja,Storgatan 3,,Visby,621 55,+46 498 123 45,,,,'
check_fixture quoted-printable-2.1.vcf \
  'Müller-Lüdenscheid,Jürgen,Straße des 17. Juni 135,,Berlin,10623,+49 30 1234567,+49 30 7654321,Kunde seit 1998 – zahlt pünktlich.,Rabatt: 5 € pro Auftrag.,
François,Renée,,,,,01 23 45 67 89,,,,'
check_fixture organisation-only-4.0.vcf \
  'Brightwater Plumbing & Heating,,3 Canal Street,,Leeds,LS1 4AB,+441134960000,+441134960001,Emergency line open 24 hours.,,'
check_fixture utf16-4.0.vcf 'Ångström,Zoë,,,,,+46 8 555 0101,,,,'

# --- round trips of the example table -------------------------------------------------------------
make_example_table "$work/example"
"$tool" export "$work/example" >"$work/example.csv" || fail "export the example"
for form in csv vcard vcard4; do
  args=(--format "${form%4}")
  [[ $form == vcard4 ]] && args+=(--vcard-version 4.0)
  fresh "$work/rt-$form"
  "$tool" export "$work/example" "${args[@]}" >"$work/example.$form" || fail "export ${args[*]}"
  out=$("$tool" import "$work/rt-$form" "$work/example.$form" --format "${form%4}") ||
    fail "import of ${args[*]}"
  expect_eq "$out" "148 entries imported" "import of the exported ${args[*]}"
  cmp -s <("$tool" export "$work/rt-$form") "$work/example.csv" ||
    fail "export, import and export again through ${args[*]} changed the entries"
done
head -c 200 "$work/example.vcard" | grep -q $'^BEGIN:VCARD\r$' || fail "vCard lines end in CRLF"
expect_eq "$(grep -c $'^VERSION:3.0\r$' "$work/example.vcard")" 148 "export writes vCard 3.0"
expect_eq "$(grep -c $'^VERSION:4.0\r$' "$work/example.vcard4")" 148 "--vcard-version 4.0"
expect_eq "$(grep $'^UID:' "$work/example.vcard" | sort -u | wc -l)" 148 "a UID of its own for each card"
cmp -s <("$tool" export "$work/example" --format vcard) "$work/example.vcard" ||
  fail "a second export of the unchanged table differs (its UIDs must stay)"
# For spreadsheets: a byte order mark, and the headings as the entry dialog names the fields.
"$tool" export "$work/example" --for spreadsheet >"$work/sheet.csv" || fail "export --for spreadsheet"
expect_eq "$(head -1 "$work/sheet.csv")" $'\xEF\xBB\xBF''Surname / Company,Christian Names,Street and Number,Area / Village,Town / City,Postcode,Telephone No.,Fax No.,Notes 1,Notes 2,Notes 3' \
  "the spreadsheet header"
cmp -s <(tail -n +2 "$work/sheet.csv") <(tail -n +2 "$work/example.csv") ||
  fail "the spreadsheet export's rows differ from the CSV export's"
# The format follows the text when the name says nothing (standard input here).
fresh "$work/stdin"
"$tool" import "$work/stdin" - <"$work/example.vcard" >/dev/null || fail "vCard on standard input"
expect_eq "$("$tool" check "$work/stdin")" "ok 148, code page windows-1252" "vCard recognised on standard input"

# --- faults: every one listed, nothing appended ---------------------------------------------------
t="$work/t"
fresh "$t"
"$tool" import "$t" "$fixtures/organisation-only-4.0.vcf" >/dev/null
cp "$t/VESK.DBF" "$work/before.dbf"
long=$(printf 'x%.0s' {1..51})
printf 'BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Good One\r\nN:One;Good\r\nEND:VCARD\r\n%s' \
  "BEGIN:VCARD
VERSION:3.0
FN:Ann Lee
N:$long;Ann
TEL:+44 20 7946 0958 99
END:VCARD
BEGIN:VCARD
VERSION:3.0
FN:Petr Novák
N:Dvořák;Petr
END:VCARD
" >"$work/bad.vcf"
"$tool" import "$t" "$work/bad.vcf" >"$work/out" 2>"$work/err"
expect_eq "$?" "1" "a faulty vCard file fails"
expect_eq "$(<"$work/out")" "" "a faulty import prints no count"
expect_eq "$(<"$work/err")" "$work/bad.vcf: line 9: NAME1 (from N) of card 2, Ann Lee: 51 characters, longer than its 50
$work/bad.vcf: line 15: 'ř' (U+0159) in NAME1 (from N) of card 3, Petr Novák: not in the table's code page (windows-1252)" "every fault of the file"
cmp -s "$t/VESK.DBF" "$work/before.dbf" || fail "a refused import changed the table"

# --truncate shortens the long values (and says so) but still refuses what the table cannot hold.
"$tool" import "$t" "$work/bad.vcf" --truncate >/dev/null 2>"$work/err"
expect_eq "$?" "1" "--truncate does not make a foreign character fit"
cmp -s "$t/VESK.DBF" "$work/before.dbf" || fail "a refused --truncate import changed the table"
sed -i 's/Dvořák/Dvorak/' "$work/bad.vcf"
out=$("$tool" import "$t" "$work/bad.vcf" --truncate 2>"$work/err") || fail "--truncate import failed"
expect_eq "$out" "3 entries imported
1 number stored without blanks, dashes, dots or brackets to fit
1 text shortened to fit" "--truncate imports"
expect_eq "$(<"$work/err")" "$work/bad.vcf: line 10: PHONE (from TEL) of card 2, Ann Lee: '+44 20 7946 0958 99' stored as '+44207946095899'
$work/bad.vcf: line 9: NAME1 (from N) of card 2, Ann Lee: shortened from 51 to 50 characters" \
  "--truncate reports each shortened value, and the number compacted, not cut"
expect_eq "$("$tool" export "$t" | tail -2 | head -1)" \
  "$(printf 'x%.0s' {1..50}),Ann,,,,,+44207946095899,,,," "the shortened entry"

# --- other programs' CSV files and the import's options ---------------------------------------------
t="$work/others"
fresh "$t"
out=$("$tool" import "$t" "$fixtures/thunderbird-en.csv" --keep-extras --skip-existing 2>"$work/err") ||
  fail "import of a mail program's address book: $out"
expect_eq "$(head -1 <<<"$out")" "3 entries imported" "the address book's entries"
grep -q "^without a field in the table: 2 e-mail addresses, .*; 4 kept in empty notes lines, 4 without room$" <<<"$out" ||
  fail "the extras are counted: $out"
grep -q "^not imported: Nickname, Screen Name," <<<"$out" || fail "columns not imported are listed: $out"
grep -q "no room for 'Mobile: 07700 900001'" "$work/err" || fail "extras without room are listed"
expect_eq "$("$tool" import "$t" "$fixtures/thunderbird-en.csv" --skip-existing | head -2)" "0 entries imported
3 entries left out: the table has them already" "a second import adds nothing"
expect_eq "$("$tool" check "$t")" "ok 3, code page windows-1252" "still three entries"
printf 'NAME1,NAME2\nWąsowski,Łukasz\nLee,Ann\n' >"$work/foreign.csv"
"$tool" import "$t" "$work/foreign.csv" >/dev/null 2>"$work/err" && fail "a foreign character was taken"
expect_eq "$(<"$work/err")" "$work/foreign.csv: line 2: 'ą' (U+0105) in NAME1 of row 1, Łukasz Wąsowski: not in the table's code page (windows-1252)
$work/foreign.csv: line 2: 'Ł' (U+0141) in NAME2 of row 1, Łukasz Wąsowski: not in the table's code page (windows-1252)" \
  "a foreign character is named with its field and entry"
expect_eq "$("$tool" import "$t" "$work/foreign.csv" --skip-faulty 2>"$work/err")" "1 entries imported
1 entry left out for the faults listed" "--skip-faulty appends what fits"
grep -q "^left out:$" "$work/err" || fail "--skip-faulty lists what it left out"
expect_eq "$("$tool" import "$t" "$work/foreign.csv" --substitute --skip-existing 2>"$work/err")" \
  "1 entries imported
1 entry left out: the table has them already
2 values with characters the table cannot hold replaced by the nearest it can" "--substitute"
expect_eq "$("$tool" export "$t" | tail -1)" "Wasowski,Lukasz,,,,,,,,," "the substituted entry"
expect_eq "$("$tool" import "$t" "$fixtures/thunderbird-en.csv" --map 'Display Name=NAME1,Last Name=none' |
  head -1)" "3 entries imported" "--map"
expect_eq "$("$tool" export "$t" | tail -3 | head -1)" "Ann Lee,Ann,1 High St,Flat 2,Leeds,LS1 1AA,0113 496 0002,0113 496 0009,\"Met at the fair, stand 12\",," \
  "--map puts the name shown into NAME1"
"$tool" import "$t" "$fixtures/thunderbird-en.csv" --map 'Colour=NAME1' >/dev/null 2>"$work/err" &&
  fail "--map of a column the file lacks"
grep -q "^--map: .*thunderbird-en.csv has no column 'Colour'" "$work/err" || fail "--map names the missing column"

# --- options ----------------------------------------------------------------------------------------
cp "$fixtures/organisation-only-4.0.vcf" "$work/cards.txt"
fresh "$work/o"
"$tool" import "$work/o" "$work/cards.txt" --format vcard >/dev/null || fail "--format vcard"
"$tool" import "$work/o" "$work/example.vcard" --format csv >/dev/null 2>"$work/err" &&
  fail "--format csv took a vCard file"
grep -q "no column heading names a field of the table" "$work/err" ||
  fail "--format csv reads the file as CSV"
"$tool" export "$work/o" --format xml >/dev/null 2>"$work/err" && fail "--format xml accepted"
grep -q "\-\-format must be csv or vcard, not 'xml'" "$work/err" || fail "--format xml message"
"$tool" export "$work/o" --truncate >/dev/null 2>&1 && fail "--truncate accepted by export"
for bad in "--format vcard --vcard-version 2.1|--vcard-version must be 3.0 or 4.0, not '2.1'" \
  "--vcard-version 4.0|--vcard-version needs --format vcard" \
  "--format vcard --for spreadsheet|--for spreadsheet is for CSV, not vCard" \
  "--for calc|--for must be spreadsheet, not 'calc'"; do
  read -ra args <<<"${bad%%|*}"
  "$tool" export "$work/o" "${args[@]}" >/dev/null 2>"$work/err" && fail "export ${args[*]} accepted"
  grep -qF -- "${bad#*|}" "$work/err" || fail "export ${args[*]}: $(<"$work/err")"
done
# --output: the file replaced only by a whole export, a link followed to the file it names.
printf 'old' >"$work/real.vcf"
ln -s real.vcf "$work/link.vcf"
"$tool" export "$work/example" --format vcard --output "$work/link.vcf" || fail "export --output"
[[ -L "$work/link.vcf" ]] || fail "export --output replaced the link"
cmp -s "$work/real.vcf" "$work/example.vcard" || fail "export --output wrote another text"
"$tool" export "$work/missing" --output "$work/link.vcf" 2>/dev/null && fail "export of no table"
cmp -s "$work/real.vcf" "$work/example.vcard" || fail "a failed export --output changed the file"
# "-" is standard output, as it is standard input for import, never a file named "-".
(cd "$work" && "$tool" export "$work/example" --format vcard --output - >"$work/dash.vcf") ||
  fail "export --output -"
[[ -e "$work/-" ]] && fail "export --output - made a file named -"
cmp -s "$work/dash.vcf" "$work/example.vcard" || fail "export --output - wrote another text"
for option in "--format csv|vcard" "--vcard-version 3.0|4.0" "--for spreadsheet" "--output FILE"; do
  grep -q -- "$option" <<<"$("$tool" --help)" || fail "--help names $option"
done

finish
