#!/usr/bin/env bash
# quillory-table labels: label sheets from the command line into real PDF files (read back with
# pdftotext), its refusals (exit status 1, the message on standard error, no file written) and
# its usage errors. The tool runs the labels program of its build.
# Usage: labels_command_test.sh BIN_DIR SOURCE_DIR
set -uo pipefail
bin=$1
src=$2
# shellcheck source=tests/tools/script_helpers.sh
source "$src/tests/tools/script_helpers.sh"
# shellcheck source=tests/support/skip.sh
source "$src/tests/support/skip.sh"
command -v pdftotext >/dev/null || skip "pdftotext is missing (scripts/packages.txt installs poppler-utils)"
tool=$bin/quillory-table

# 15 firms under A, one person under B.
table=$work/table
mkdir -p "$table"
{
  echo "NAME1,NAME2,STREET,AREA,TOWN,POSTCODE"
  for i in $(seq -w 1 15); do echo "Acme$i,,Street$i,,Town$i,P$i"; done
  echo "Brown,Bob,Elm Row,Ward,Bath,B1"
} >"$work/entries.csv"
"$tool" create "$table" >/dev/null && "$tool" import "$table" "$work/entries.csv" >/dev/null ||
  { fail "could not make the table"; finish; }

# The words in the order they were drawn.
words() { pdftotext -raw "$1" - | tr -s ' \n\f' '\n\n\n' | grep -v '^$'; }
pages() { pdftotext -bbox "$1" - | grep -c '<page '; }

# --- the entries under a letter, every one once, sheet after sheet -------------------------------
out=$("$tool" labels "$table" --letter a --pdf "$work/a.pdf" 2>"$work/err") || fail "labels --letter a failed: $(cat "$work/err")"
expect_eq "$out" "15 labels on 2 sheets to PDF file $work/a.pdf" "the summary of --letter a"
expect_eq "$(pages "$work/a.pdf")" "2" "the sheets of 15 labels on a 2 x 7 sheet"
expect_eq "$(words "$work/a.pdf" | grep -c '^Acme')" "15" "every firm under A once"
expect_eq "$(words "$work/a.pdf" | grep -c 'Brown')" "0" "nobody under B"
expect_eq "$(words "$work/a.pdf" | grep '^Acme' | paste -sd' ')" \
  "$(seq -f 'Acme%02g' 1 15 | paste -sd' ')" "the firms in sheet order"

# --- a product by its code, changed in millimetres ----------------------------------------------
"$tool" labels "$table" --letter a --sheet 5160 --valign top --inset 1.5 --dpi 300 \
  --pdf "$work/us.pdf" >"$work/out" 2>"$work/err" || fail "labels --sheet 5160 failed: $(cat "$work/err")"
expect_eq "$(cat "$work/out")" "15 labels on 1 sheet to PDF file $work/us.pdf" "the summary of --sheet 5160"
expect_eq "$(pdfinfo "$work/us.pdf" | grep -c 'Page size: *612 x 792 pts')" "1" "5160 prints on US Letter"
# Acme01 in the first label: 3/16 in + 1.5 mm from the left, 1/2 in + 1.5 mm from the top.
first=$(pdftotext -bbox "$work/us.pdf" - | grep '>Acme01<' | sed -E 's/.*xMin="([0-9.]+)" yMin="([0-9.]+)".*/\1 \2/')
awk -v got="$first" 'BEGIN { split(got, p, " "); x = (0.1875 * 25.4 + 1.5) * 72 / 25.4;
  y = (0.5 * 25.4 + 1.5) * 72 / 25.4; exit !(p[1] - x < 1.5 && x - p[1] < 1.5 && p[2] - y < 1.5 && y - p[2] < 1.5) }' ||
  fail "Acme01 of 5160 at $first pt"
"$tool" labels "$table" --letter a --sheet L7163 --margins 20,10 --size 90,35 --pitch 100,36 \
  --across 2 --down 6 --pdf "$work/mm.pdf" >"$work/out" 2>"$work/err" || fail "labels --margins failed: $(cat "$work/err")"
expect_eq "$(cat "$work/out")" "15 labels on 2 sheets to PDF file $work/mm.pdf" "the summary of a changed L7163"
list=$("$tool" labels --list-sheets)
grep -q '^L7163  99.1 x 38.1 mm  2 x 7  A4  Avery' <<<"$list" || fail "--list-sheets lacks L7163: $list"
grep -q '^5160  2.63 x 1 in  3 x 10  Letter' <<<"$list" || fail "--list-sheets lacks 5160"
"$tool" labels --test-sheet --sheet L7160 --pdf "$work/test.pdf" >"$work/out" 2>"$work/err" ||
  fail "labels --test-sheet failed: $(cat "$work/err")"
expect_eq "$(cat "$work/out")" "a test sheet of 21 labels to PDF file $work/test.pdf" "the summary of --test-sheet"
expect_eq "$(words "$work/test.pdf" | grep -c '^Column$')" "21" "a caption in every label of the test sheet"

# --- the printer offset: --offset, else the one the window keeps for the destination -------------
first_word() { pdftotext -f 1 -l 1 -bbox "$1" - | grep '>Acme01<' | sed -E 's/.*xMin="([0-9.]+)" yMin="([0-9.]+)".*/\1 \2/'; }
"$tool" labels "$table" --letter a --valign top --pdf "$work/plain.pdf" >/dev/null
printf 'REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Mervane\\Quillory]\n"LabelSheetOffset PDF file"="1.5,-2"\n' >"$work/offset.reg"
QUILLORY_REGISTRY="$work/offset.reg" "$tool" labels "$table" --letter a --valign top \
  --pdf "$work/kept.pdf" >/dev/null || fail "labels with a kept offset failed"
"$tool" labels "$table" --letter a --valign top --offset 1.5,-2 --pdf "$work/given.pdf" >/dev/null
for moved in kept given; do
  awk -v a="$(first_word "$work/plain.pdf")" -v b="$(first_word "$work/$moved.pdf")" 'BEGIN {
    split(a, p, " "); split(b, q, " "); dx = (q[1] - p[1]) * 25.4 / 72; dy = (q[2] - p[2]) * 25.4 / 72;
    exit !(dx > 1.4 && dx < 1.6 && dy > -2.1 && dy < -1.9) }' || fail "the $moved offset did not move the labels by 1.5,-2 mm"
done

# --- the old settings in 1/300 inch, a first label, copies, another font ------------------------
"$tool" labels "$table" --all --first 1,5 --copies 2 --outline --across 1 --down 5 --width 200 \
  --height 60 --vspace 4 --hspace 0 --font "Liberation Serif,9,italic" --dpi 300 \
  --pdf "$work/all.pdf" >"$work/out" 2>"$work/err" || fail "labels --all failed: $(cat "$work/err")"
# 32 labels from the last label of a one-column sheet of 5: one on the first sheet, then 31 on
# sheets of 5.
expect_eq "$(cat "$work/out")" "32 labels on 8 sheets to PDF file $work/all.pdf" "the summary of --all"
expect_eq "$(pages "$work/all.pdf")" "8" "the sheets of --all"
expect_eq "$(words "$work/all.pdf" | grep -c '^Acme01$')" "2" "two copies of each label"
expect_eq "$(words "$work/all.pdf" | grep -c '^Bob$')" "2" "the person too"
grep -q 'Italic' <<<"$(pdffonts "$work/all.pdf" 2>/dev/null)" || fail "the italic font is not in the PDF"

# --- refusals: exit status 1, the message, nothing written ---------------------------------------
refused() {  # message args...
  local message=$1
  shift
  rm -f "$work/refused.pdf"
  if "$tool" labels "$table" "$@" >"$work/out" 2>"$work/err"; then
    fail "labels $* was not refused"
  fi
  expect_eq "$(cat "$work/err")" "$message" "the refusal of labels $*"
  [[ ! -e "$work/refused.pdf" ]] || fail "labels $* wrote a file"
}
refused "The first label, column 3 and row 1, lies outside the sheet of 2 across and 7 down." \
  --first 3,1 --pdf "$work/refused.pdf"
refused "The labels do not fit on the paper (210.0 x 297.0 mm): column 3 of 3 ends 96.9 mm beyond its right edge." \
  --across 3 --pdf "$work/refused.pdf"
refused "The labels do not fit on the paper (210.0 x 297.0 mm): column 3 of 3 ends 98.7 mm beyond its right edge." \
  --across 3 --width 300 --pdf "$work/refused.pdf"
refused "There is no label sheet 'L9999'. 'quillory-table labels --list-sheets' lists them." \
  --sheet L9999 --pdf "$work/refused.pdf"
refused "The labels overlap: the vertical pitch of 30 mm is less than the label height of 38.1 mm" \
  --pitch 101.6,30 --pdf "$work/refused.pdf"
refused "The PDF file /proc/version cannot be written: no file can be made in the folder /proc (no such file or directory)." \
  --pdf /proc/version
refused "There are no entries under 'Z' to print labels for." --letter z --pdf "$work/refused.pdf"
refused "There is no printer named 'NoSuchQueue$$' on this computer. Choose another printer." \
  --printer "NoSuchQueue$$"
refused "The PDF file $work/none/refused.pdf cannot be written: the folder $work/none does not exist." \
  --pdf "$work/none/refused.pdf"
refused "Label Height must lie between 10 and 1000, not 5" --height 5 --pdf "$work/refused.pdf"
refused "Copies must lie between 1 and 99, not 100" --copies 100 --pdf "$work/refused.pdf"

# --- a PDF that cannot be written whole keeps the old file -----------------------------------------
echo "the old labels" >"$work/old.pdf"
if (ulimit -f 8 && "$tool" labels "$table" --all --copies 40 --pdf "$work/old.pdf" >"$work/out" 2>"$work/err"); then
  fail "a PDF cut off by the file-size limit was reported as printed"
fi
expect_eq "$(cat "$work/old.pdf")" "the old labels" "the old PDF after a failed job"
grep -q "^The PDF file $work/old.pdf could not be written: .*The file as it was is kept.$" "$work/err" ||
  fail "the message of a cut-off PDF: $(cat "$work/err")"
expect_eq "$(find "$work" -maxdepth 1 -name '.*.tmp' | wc -l)" "0" "temporary files left behind"
# A whole one replaces it, keeping its permissions.
chmod 640 "$work/old.pdf"
"$tool" labels "$table" --letter a --pdf "$work/old.pdf" >/dev/null 2>"$work/err" || fail "labels over an old PDF: $(cat "$work/err")"
expect_eq "$(pages "$work/old.pdf")" "2" "the new PDF in the old one's place"
expect_eq "$(stat -c %a "$work/old.pdf")" "640" "the old PDF's permissions"
# Through a symbolic link: the file it names is written, the link stays.
ln -s old.pdf "$work/link.pdf"
"$tool" labels "$table" --letter a --copies 2 --pdf "$work/link.pdf" >/dev/null 2>"$work/err" || fail "labels through a link: $(cat "$work/err")"
[[ -L "$work/link.pdf" ]] || fail "the link to the PDF was replaced"
expect_eq "$(pages "$work/old.pdf")" "3" "the PDF the link names"

# --- usage errors --------------------------------------------------------------------------------
usage() {  # message args...
  local message=$1
  shift
  "$tool" labels "$@" >/dev/null 2>"$work/err" && fail "labels $* was accepted"
  expect_eq "$(head -1 "$work/err")" "quillory-table: $message" "the usage error of labels $*"
}
usage "give exactly one of --pdf FILE and --printer QUEUE" "$table"
usage "give exactly one of --pdf FILE and --printer QUEUE" "$table" --pdf a.pdf --printer q
usage "give either --letter or --all, not both" "$table" --letter a --all --pdf a.pdf
usage "--letter must be one letter from A to Z, not 'ab'" "$table" --letter ab --pdf a.pdf
usage "--first must be COLUMN,ROW, not '2'" "$table" --first 2 --pdf a.pdf
usage "--copies must be a whole number, not 'two'" "$table" --copies two --pdf a.pdf
usage "the font size 'big' must be a number of points from 1 to 200" "$table" --font Arial,big --pdf a.pdf
usage "unknown option '--colour' for labels" "$table" --colour red --pdf a.pdf
usage "--margins must be TOP,LEFT in millimetres, not '15'" "$table" --margins 15 --pdf a.pdf
usage "--valign must be top or centre, not 'middle'" "$table" --valign middle --pdf a.pdf
usage "give either --sheet or the old --height/--width/--vspace/--hspace, not both" "$table" --sheet L7163 --height 90 --pdf a.pdf
grep -q '^  labels FOLDER' <<<"$("$tool" --help)" || fail "--help does not name the labels command"
finish
