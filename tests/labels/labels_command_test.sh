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

# --- the whole table, a first label, copies, another sheet and font ------------------------------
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
refused "The labels do not fit on the paper (210.0 x 297.0 mm): column 3 of 3 ends 98.7 mm beyond its right edge." \
  --across 3 --pdf "$work/refused.pdf"
refused "There are no entries under 'Z' to print labels for." --letter z --pdf "$work/refused.pdf"
refused "There is no printer named 'NoSuchQueue$$' on this computer. Choose another printer." \
  --printer "NoSuchQueue$$"
refused "The PDF file $work/none/refused.pdf cannot be written: the folder $work/none does not exist." \
  --pdf "$work/none/refused.pdf"
refused "Label Height must lie between 10 and 1000, not 5" --height 5 --pdf "$work/refused.pdf"
refused "Copies must lie between 1 and 99, not 100" --copies 100 --pdf "$work/refused.pdf"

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
grep -q '^  labels FOLDER' <<<"$("$tool" --help)" || fail "--help does not name the labels command"
finish
