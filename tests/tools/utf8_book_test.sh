#!/usr/bin/env bash
# A book for every alphabet: quillory-table create --code-page utf-8 makes VESK.DBF and VESK.CPG;
# names in Greek, Cyrillic, Polish, Vietnamese and Chinese come in from CSV and vCard without a
# fault, go out exactly, are found by queries without accents, and are read the same by GDAL's
# ogrinfo (which takes the code page from the .cpg), dbfread and python3-dbf (told UTF-8); a
# python3-dbf append to the book reads back through the tool. Over-long values are refused in
# bytes, or cut at a character with --truncate. The default book still reads as Windows-1252
# everywhere.
# Usage: utf8_book_test.sh BIN_DIR SOURCE_DIR
set -uo pipefail
bin=$1
tool="$bin/quillory-table"
# shellcheck source=tests/tools/script_helpers.sh
source "$(dirname "$0")/script_helpers.sh"
# shellcheck source=tests/support/skip.sh
source "$2/tests/support/skip.sh"
command -v ogrinfo >/dev/null || skip_test "ogrinfo (gdal-bin) is not installed"

expect_has() {  # actual part what: the message holds that part (the rest names file and line)
  [[ "$1" == *"$2"* ]] || fail "$3"$'\n'"--- expected to hold:"$'\n'"$2"$'\n'"--- got:"$'\n'"$1"
}
header='NAME1,NAME2,STREET,AREA,TOWN,POSTCODE,PHONE,FAX,NOTES1,NOTES2,NOTES3'
rows='Παπαδόπουλος,Γιώργος,Οδός Ερμού 5,,Αθήνα,105 63,,,Σημείωση: ς σ Σ,,
Иванов,Пётр,ул. Ленина 1,,Москва,,,,,,
Łukasiewicz,Zofia,ul. Źródlana 7,,Łódź,90-001,,,Zażółć gęślą jaźń,,
王,小明,长安街 1号,,北京,100000,,,,,
Nguyễn,Văn Đức,,,Hà Nội,,,,,,
Émile,Zoë,1 Rue d’Été,,Paris,,,,"a ""quote""",,'
printf '%s\n%s\n' "$header" "$rows" >"$work/in.csv"

b="$work/book"
"$tool" create "$b" --code-page utf-8 || fail "create --code-page utf-8"
expect_eq "$(cat "$b/VESK.CPG")" "UTF-8" "VESK.CPG names UTF-8"
expect_eq "$(od -An -tx1 -j29 -N1 "$b/VESK.DBF" | tr -d ' ')" "00" "language driver 0x00"
expect_eq "$("$tool" import "$b" "$work/in.csv")" "6 entries imported" "import into the UTF-8 book"
expect_eq "$("$tool" check "$b")" "ok 6, code page UTF-8" "check prints the code page"
expect_eq "$("$tool" export "$b")" "$header
$rows" "export is exact"

# Queries fold case and accents in every script, and list names under their base letter.
expect_eq "$("$tool" query "$b" 'select * from vesk where name1 like "π%"' | cut -d, -f1 | tail -n +2)" \
  "Παπαδόπουλος" "a Greek name by its first letter without capital"
expect_eq "$("$tool" query "$b" 'select * from vesk where town like "lodz"' | cut -d, -f1 | tail -n +2)" \
  "Łukasiewicz" "Łódź by lodz"
expect_eq "$("$tool" query "$b" 'select * from vesk where Name1 like "L%"' | cut -d, -f1 | tail -n +2)" \
  "Łukasiewicz" "Ł under L"
expect_eq "$("$tool" query --count "$b" 'select * from vesk where Name1 like "E%"')" "1" "É under E"

# A vCard export comes back into a new UTF-8 book as it was.
"$tool" export "$b" --format vcard >"$work/out.vcf" || fail "vCard export"
"$tool" create "$work/again" --code-page utf-8 && "$tool" import "$work/again" "$work/out.vcf" >/dev/null ||
  fail "vCard import into a UTF-8 book"
expect_eq "$("$tool" export "$work/again")" "$header
$rows" "vCard round trip"

# Widths are bytes: 26 Greek letters are 52 bytes of a 50-byte NAME1.
long=$(printf 'ω%.0s' {1..26})
printf 'NAME1\n%s\n' "$long" >"$work/long.csv"
"$tool" create "$work/long" --code-page utf-8
expect_has "$("$tool" import "$work/long" "$work/long.csv" 2>&1)" \
  ": 52 bytes, longer than its 50" "over-long value refused in bytes"
expect_has "$("$tool" import "$work/long" "$work/long.csv" --truncate 2>&1)" \
  ": shortened from 52 to 50 bytes" "--truncate cuts at a character"
expect_eq "$("$tool" export "$work/long" | tail -1)" "$(printf 'ω%.0s' {1..25}),,,,,,,,,," \
  "25 whole letters kept"
printf 'NAME1\nx%s\n' "$long" >"$work/odd.csv"  # 53 bytes: the cut would split an ω
"$tool" import "$work/long" "$work/odd.csv" --truncate >/dev/null 2>&1
expect_eq "$("$tool" export "$work/long" | tail -1)" "x$(printf 'ω%.0s' {1..24}),,,,,,,,,," \
  "a cut never leaves half a character"

# Labels print every script in a font made for it: pdftotext reads every name back (NFKC: the
# PDF's text layer may give a CJK glyph's compatibility twin, 小 as ⼩, and "fi" as a ligature),
# and the Chinese comes from the Simplified Chinese Noto font, not as boxes.
if [[ -x "$bin/quillory-table-labels" ]]; then
  "$tool" labels "$b" --all --pdf "$work/labels.pdf" >/dev/null || fail "labels of the UTF-8 book"
  expect_eq "$(pdftotext "$work/labels.pdf" - | "$py" -c 'import sys, unicodedata
words = set(unicodedata.normalize("NFKC", sys.stdin.read()).split())
names = "Γιώργος Παπαδόπουλος Αθήνα Пётр Иванов Москва Zofia Łukasiewicz Łódź 小明 王 北京"
print(" ".join(n for n in (names + " Văn Đức Nguyễn Hà Nội Zoë Émile Paris").split() if n not in words))')" \
    "" "the label sheet holds every name and town"
  pdffonts "$work/labels.pdf" | grep -q NotoSansCJKsc || fail "Chinese on labels in Noto Sans CJK SC"
fi

# --- peers ------------------------------------------------------------------------------------
names='Παπαδόπουλος|Αθήνα
Иванов|Москва
Łukasiewicz|Łódź
王|北京
Nguyễn|Hà Nội
Émile|Paris'
expect_eq "$(ogrinfo -q -al "$b/VESK.DBF" | sed -n 's/^  \(NAME1\|TOWN\) (String) = //p' | paste -d'|' - -)" \
  "$names" "ogrinfo reads the UTF-8 book"
expect_eq "$("$py" -c 'import sys, dbfread
for r in dbfread.DBF(sys.argv[1] + "/VESK.DBF", encoding="utf-8", char_decode_errors="strict"):
    print(r["NAME1"] + "|" + r["TOWN"])' "$b")" "$names" "dbfread reads the UTF-8 book"
expect_eq "$("$py" -c 'import sys, dbf
t = dbf.Table(sys.argv[1] + "/VESK.DBF", codepage="utf8")
t.open(dbf.READ_WRITE)
for r in t:
    print(r.name1.rstrip() + "|" + r.town.rstrip())
t.append(("Σωκράτης", "", "", "", "Θεσσαλονίκη", "", "", "", "", "", ""))
t.close()' "$b")" "$names" "python3-dbf reads the UTF-8 book"
expect_eq "$("$tool" query "$b" 'select * from vesk where name1 like "σ%"' | cut -d, -f1,3 | tail -n +2)" \
  "Σωκράτης,Θεσσαλονίκη" "python3-dbf's append reads back"
expect_eq "$("$tool" check "$b")" "ok 7, code page UTF-8" "check after the peer's append"

# The default book: language driver 0x03, no .cpg, Windows-1252 for every reader.
w="$work/western"
"$tool" create "$w" || fail "create"
[[ ! -e "$w/VESK.CPG" ]] || fail "the default book has no .cpg"
printf '%s\nÉmile,Zoë,,,Paris,,,,,,\n' "$header" >"$work/west.csv"
"$tool" import "$w" "$work/west.csv" >/dev/null || fail "import into the default book"
expect_eq "$(ogrinfo -q -al "$w/VESK.DBF" | sed -n 's/^  NAME1 (String) = //p')" "Émile" \
  "ogrinfo reads the default book as Windows-1252"
expect_has "$("$tool" import "$w" "$work/in.csv" 2>&1 | head -1)" \
  "the table's code page (windows-1252)" \
  "the default book still refuses Greek"
finish
