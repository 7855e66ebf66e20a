#!/usr/bin/env bash
# Cards as other programs from Debian's packages write them, imported with quillory-table: khard
# (one card per file in its folder, written from its own contact template), abook (its
# --convert from its address book to vCard) and python3-vobject. Polish, Greek and Cyrillic
# names are refused, left out or substituted; international numbers are compacted, never cut;
# e-mail addresses and further numbers are counted and, with --keep-extras, kept; a second
# import with --skip-existing adds nothing.
# Usage: import_peers_test.sh BIN_DIR SOURCE_DIR
set -uo pipefail
bin=$1
tool="$bin/quillory-table"
# shellcheck source=tests/tools/script_helpers.sh
source "$(dirname "$0")/script_helpers.sh"
# shellcheck source=tests/support/skip.sh
source "$(dirname "$0")/../support/skip.sh"
for need in khard abook; do
  command -v "$need" >/dev/null || skip "$need is missing (package $need)"
done
$py -c 'import vobject' 2>/dev/null || skip "python3-vobject is missing"
export HOME="$work/home"
mkdir -p "$HOME" "$work/book"

# --- khard: a contact from its template, as its user would add one ------------------------------
cat >"$work/khard.conf" <<CONF
[addressbooks]
[[book]]
path = $work/book
[general]
editor = /bin/true
merge_editor = /bin/true
[vcard]
preferred_version = 3.0
CONF
cat >"$work/lukasz.yaml" <<'YAML'
First name : Łukasz
Last name  : Wąsowski
Phone :
    cell : +48 601 234 567
    home : +48 22 123 45 67 89
Email :
    home : lukasz@example.pl
Address :
    home :
        Street   : ul. Marszałkowska 10
        Code     : 00-590
        City     : Warszawa
        Country  : Polska
Note : |
    Met in Kraków
    Speaks Polish
YAML
khard -c "$work/khard.conf" new -a book -i "$work/lukasz.yaml" >/dev/null 2>&1 || fail "khard new"
khard_card=$(ls "$work/book"/*.vcf 2>/dev/null | head -1)
[[ -n "$khard_card" ]] || fail "khard wrote no card"

# --- abook: its own address book converted to vCard ---------------------------------------------
cat >"$work/book.abook" <<'ABOOK'
# abook addressbook file

[format]
program=abook
version=0.6.1

[0]
name=Νίκος Παπαδόπουλος
email=nikos@example.gr
address=Οδός Ερμού 5
city=Αθήνα
zip=105 63
country=Ελλάδα
phone=+30 21 0123 4567
workphone=+30 21 0765 4321
mobile=+30 69 1234 5678

[1]
name=Жанна Щербакова
phone=+7 (495) 123-45-67
address=ул. Тверская, 7
city=Москва
ABOOK
abook --convert --informat abook --infile "$work/book.abook" --outformat vcard \
  --outfile "$work/abook.vcf" || fail "abook --convert"

# --- python3-vobject --------------------------------------------------------------------------
$py - "$work/vobject.vcf" <<'PY' || fail "python3-vobject"
import sys, vobject
c = vobject.vCard()
c.add('n').value = vobject.vcard.Name(family='Ångström', given='Zoë')
c.add('fn').value = 'Zoë Ångström'
t = c.add('tel'); t.value = '+46 8 555 010 199'; t.type_param = 'HOME'
t = c.add('tel'); t.value = '+46 70 555 0102'; t.type_param = 'CELL'
a = c.add('adr')
a.value = vobject.vcard.Address(street='Drottninggatan 5', city='Stockholm', code='111 51',
                                country='Sverige')
a.type_param = 'HOME'
c.add('email').value = 'zoe@example.se'
c.add('org').value = ['Ångström AB']
c.add('note').value = 'Kollega\nRinger efter 10'
open(sys.argv[1], 'w').write(c.serialize())
PY

# --- the imports ------------------------------------------------------------------------------
t="$work/t"
"$tool" create "$t" >/dev/null || fail "create"
"$tool" import "$t" "$work/abook.vcf" >/dev/null 2>"$work/err" && fail "Greek and Cyrillic taken as they are"
grep -q "^$work/abook.vcf: line 3: 'Π' (U+03A0) in NAME1 (from N) of card 1, Νίκος Παπαδόπουλος (and 11 more): not in the table's code page (windows-1252)$" "$work/err" ||
  fail "the Greek name's fault: $(head -1 "$work/err")"
expect_eq "$("$tool" check "$t")" "ok 0, code page windows-1252" "a refused import appends nothing"

# The Swede fits as she is; her number is compacted.
out=$("$tool" import "$t" "$work/vobject.vcf" 2>"$work/err") || fail "python3-vobject card: $(<"$work/err")"
expect_eq "$out" "1 entries imported
1 number stored without blanks, dashes, dots or brackets to fit
without a field in the table: 1 e-mail address, 1 further number, 1 country, 1 firm beside a person's name (none imported)" \
  "python3-vobject's card"
expect_eq "$(<"$work/err")" "$work/vobject.vcf: line 9: PHONE (from TEL) of card 1, Zoë Ångström: '+46 8 555 010 199' stored as '+468555010199'" \
  "the compacted number"

"$tool" import "$t" "$khard_card" --skip-faulty >"$work/out" 2>"$work/err" || fail "khard's card with --skip-faulty"
expect_eq "$(head -2 "$work/out")" "0 entries imported
1 entry left out for the faults listed" "--skip-faulty leaves the Polish card out"

"$tool" import "$t" "$khard_card" --substitute --keep-extras >/dev/null 2>&1 || fail "khard's card substituted"
"$tool" import "$t" "$work/abook.vcf" --substitute --keep-extras >/dev/null 2>&1 || fail "abook's cards substituted"
expect_eq "$("$tool" export "$t")" "NAME1,NAME2,STREET,AREA,TOWN,POSTCODE,PHONE,FAX,NOTES1,NOTES2,NOTES3
Ångström,Zoë,Drottninggatan 5,,Stockholm,111 51,+468555010199,,Kollega,Ringer efter 10,
Wasowski,Lukasz,ul. Marszalkowska 10,,Warszawa,00-590,+4822123456789,,Met in Kraków,Speaks Polish,E-mail: lukasz@example.pl
Papadopoulos,Nikos,Odos Ermou 5,,Athina,105 63,+302101234567,,E-mail: nikos@example.gr,Work phone: +30 21 0765 4321,Mobile: +30 69 1234 5678
Shcherbakova,Zhanna,\"ul. Tverskaya, 7\",,Moskva,,+74951234567,,,," "every field where its user expects it"

# The same cards again: the table has them.
for f in "$work/vobject.vcf" "$khard_card" "$work/abook.vcf"; do
  out=$("$tool" import "$t" "$f" --substitute --skip-existing 2>/dev/null) || fail "second import of $f"
  expect_eq "$(head -1 <<<"$out")" "0 entries imported" "a second import of $f adds nothing"
done
expect_eq "$("$tool" check "$t")" "ok 4, code page windows-1252" "four entries after the second imports"
finish
