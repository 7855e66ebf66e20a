#!/usr/bin/env bash
# Our exports as other programs from Debian's packages read them: the vCard 3.0 export by khard
# (a vdir of one card per file), abook and python3-vobject, the 4.0 export by python3-vobject,
# the CSV for spreadsheets by LibreOffice Calc headless. Each checks every field of every entry
# where its user looks for it, against the entries as the exact CSV export gives them.
# Usage: export_peers_test.sh BIN_DIR SOURCE_DIR
set -uo pipefail
bin=$1
tool="$bin/quillory-table"
# shellcheck source=tests/tools/script_helpers.sh
source "$(dirname "$0")/script_helpers.sh"
# shellcheck source=tests/support/skip.sh
source "$(dirname "$0")/../support/skip.sh"
for need in khard:khard abook:abook libreoffice:libreoffice-calc-nogui; do
  command -v "${need%%:*}" >/dev/null || skip "${need%%:*} is missing (package ${need#*:})"
done
$py -c 'import vobject, yaml' 2>/dev/null || skip "python3-vobject is missing"
export HOME="$work/home"  # khard, abook and LibreOffice keep their settings there
mkdir -p "$HOME"

# A person with every field and accents, a person known by a surname only, a firm, a person
# with commas, a leading zero and accents, and a note a spreadsheet would take for a formula.
t="$work/table"
"$tool" create "$t" >/dev/null || fail "create"
cat >"$work/entries.csv" <<'EOF'
NAME1,NAME2,STREET,AREA,TOWN,POSTCODE,PHONE,FAX,NOTES1,NOTES2,NOTES3
Müller-Lüdenscheid,Jürgen,Straße des 17. Juni 135,Tiergarten,Berlin,10623,+49 30 1234567,+49 30 7654321,"Kunde seit 1998, zahlt pünktlich; gut.",Rabatt: 5 €,Dritte Zeile
Smith,,1 Mill Lane,,Leeds,LS1 4AB,0113 496 0001,,,,
Brightwater Plumbing & Heating,,3 Canal Street,Holbeck,Leeds,LS11 5QN,+441134960000,+441134960001,Emergency line open 24 hours.,,
François,Renée Zoë,"12, rue de l'Église",Quartier Latin,Paris,01000,01 23 45 67 89,,Née à Genève,,
Ó Súilleabháin,Siobhán Áine,Bóthar na Trá 4,,Gaillimh,H91 X2Y3,+353 91 555 010,,=1+1 is not two here,,
EOF
"$tool" import "$t" "$work/entries.csv" >/dev/null || fail "import the entries"
"$tool" export "$t" >"$work/exact.csv" || fail "export as CSV"
"$tool" export "$t" --format vcard >"$work/cards3.vcf" || fail "export as vCard 3.0"
"$tool" export "$t" --format vcard --vcard-version 4.0 >"$work/cards4.vcf" || fail "export as 4.0"
"$tool" export "$t" --for spreadsheet >"$work/sheet.csv" || fail "export for spreadsheets"

# khard reads a folder of one card per file and ignores a card without UID.
mkdir -p "$work/vdir"
awk -v dir="$work/vdir" '/^BEGIN:VCARD/ { n++; file = sprintf("%s/%03d.vcf", dir, n) } { print > file }' \
  "$work/cards3.vcf"
printf '[addressbooks]\n[[book]]\npath = %s\n' "$work/vdir" >"$work/khard.conf"
khard -c "$work/khard.conf" list -p >"$work/khard.list" 2>"$work/khard.err" || fail "khard list"
expect_eq "$(wc -l <"$work/khard.list")" "5" "khard lists every card: $(<"$work/khard.err")"
while IFS=$'\t' read -r uid _; do
  khard -c "$work/khard.conf" show --format yaml "uid:$uid" >"$work/khard-$uid.yaml" ||
    fail "khard show uid:$uid"
done <"$work/khard.list"

HOME="$work/home" abook --convert --informat vcard --infile "$work/cards3.vcf" --outformat abook \
  --outfile "$work/abook.txt" || fail "abook --convert"

# LibreOffice Calc headless ignores the byte order mark that Calc's import dialog and other
# spreadsheet programs go by, so the character set is named; the columns are Text, as a user
# sets them for an address list (Standard makes numbers of the postcode 01000 and the telephone
# number +441134960000, losing the zero and the plus), and then Standard, to see that no value
# is evaluated as a formula and every text is right.
calc() {  # column-types output
  local dir="$work/calc-$2"
  mkdir -p "$dir"
  timeout 180 libreoffice --headless \
    --infilter="Text - txt - csv (StarCalc):44,34,76,1,$1" \
    --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76' --outdir "$dir" "$work/sheet.csv" \
    >"$dir/log" 2>&1 || fail "libreoffice --convert-to: $(<"$dir/log")"
}
calc "1/2/2/2/3/2/4/2/5/2/6/2/7/2/8/2/9/2/10/2/11/2" text
calc "" standard

$py - "$work" <<'EOF' || fail "a peer read a field wrong (above)"
import csv, glob, sys, vobject, yaml

work = sys.argv[1]
faults = []
def expect(what, got, want):
    if got != want:
        faults.append(f"{what}: got {got!r}, expected {want!r}")

entries = list(csv.DictReader(open(f"{work}/exact.csv", encoding="utf-8", newline="")))
def notes(e):  # the notes lines as one text, as a card's NOTE holds them
    lines = [e["NOTES1"], e["NOTES2"], e["NOTES3"]]
    while lines and not lines[-1]:
        lines.pop()
    return "\n".join(lines)
def full_name(e):
    return " ".join(n for n in (e["NAME2"], e["NAME1"]) if n)
firms = {"Brightwater Plumbing & Heating"}

# python3-vobject, both versions: every property where the standard puts it.
for version in ("3", "4"):
    cards = list(vobject.readComponents(open(f"{work}/cards{version}.vcf", encoding="utf-8").read()))
    expect(f"vobject {version}.0: cards", len(cards), len(entries))
    uids = set()
    for card, e in zip(cards, entries):
        at = f"vobject {version}.0, {e['NAME1']}"
        c = card.contents
        expect(f"{at}: VERSION", card.version.value, f"{version}.0")
        expect(f"{at}: PRODID", card.prodid.value, "-//Quillory//Quillory//EN")
        uids.add(card.uid.value)
        expect(f"{at}: FN", card.fn.value, full_name(e))
        if e["NAME1"] in firms:
            expect(f"{at}: ORG", card.org.value, [e["NAME1"]])
            expect(f"{at}: no family name", "n" not in c or card.n.value.family == "", True)
        else:
            expect(f"{at}: no ORG", "org" in c, False)
            expect(f"{at}: N family", card.n.value.family, e["NAME1"])
            expect(f"{at}: N given", card.n.value.given, e["NAME2"])
        adr = card.adr
        expect(f"{at}: ADR type", [t.upper() for t in adr.params["TYPE"]], ["HOME"])
        expect(f"{at}: ADR", (adr.value.street, adr.value.extended, adr.value.city, adr.value.code),
               (e["STREET"], e["AREA"], e["TOWN"], e["POSTCODE"]))
        tels = {",".join(t.params["TYPE"]).upper(): t.value for t in c.get("tel", [])}
        want = {"HOME,VOICE": e["PHONE"]}
        if e["FAX"]:
            want["FAX" if version == "3" else "HOME,FAX"] = e["FAX"]
        expect(f"{at}: TEL", tels, want)
        expect(f"{at}: NOTE", card.note.value if "note" in c else "", notes(e))
    expect(f"vobject {version}.0: a UID of its own for each card", len(uids), len(entries))

# khard, from the vdir: names, organisation, numbers, address, note.
shown = {}
for path in glob.glob(f"{work}/khard-*.yaml"):
    data = yaml.safe_load(open(path, encoding="utf-8"))
    shown[data["Formatted name"]] = data
expect("khard: contacts", sorted(shown), sorted(full_name(e) for e in entries))
for e in entries:
    k = shown.get(full_name(e), {})
    at = f"khard, {e['NAME1']}"
    if e["NAME1"] in firms:
        expect(f"{at}: Organisation", k.get("Organisation"), [[e["NAME1"]]])
        expect(f"{at}: Last name", k.get("Last name"), None)
    else:
        expect(f"{at}: Last name", k.get("Last name"), e["NAME1"])
        expect(f"{at}: First name", k.get("First name"), e["NAME2"] or None)
        expect(f"{at}: Organisation", k.get("Organisation"), None)
    want = {"HOME, VOICE": e["PHONE"]}
    if e["FAX"]:
        want["FAX"] = e["FAX"]
    expect(f"{at}: Phone", k.get("Phone"), want)
    home = (k.get("Address") or {}).get("HOME") or {}
    expect(f"{at}: Address", [home.get(f) or "" for f in ("Street", "Extended", "City", "Code")],
           [e["STREET"], e["AREA"], e["TOWN"], e["POSTCODE"]])
    expect(f"{at}: Note", k.get("Note") or "", notes(e))

# abook: its own fields. abook leaves a value's vCard escapes as they stand ("\," "\;" "\n"),
# so that is what it shows of a comma, a semicolon or a line break.
def escaped(text):
    return text.replace("\\", "\\\\").replace(",", "\\,").replace(";", "\\;").replace("\n", "\\n")
books, current = [], None
for line in open(f"{work}/abook.txt", encoding="utf-8").read().splitlines():
    if line.startswith("[") and line[1:-1].isdigit():
        current = {}
        books.append(current)
    elif current is not None and "=" in line:
        key, value = line.split("=", 1)
        current[key] = value
expect("abook: contacts", len(books), len(entries))
for b, e in zip(books, entries):
    at = f"abook, {e['NAME1']}"
    want = {"name": full_name(e), "address": escaped(e["STREET"]), "address2": e["AREA"],
            "city": e["TOWN"], "zip": e["POSTCODE"], "phone": e["PHONE"], "fax": e["FAX"],
            "notes": escaped(notes(e))}
    expect(at, {k: b.get(k, "") for k in want}, {k: v for k, v in want.items()})

# LibreOffice Calc: the headings as the entry dialog names the fields, then every value; in
# Standard columns a value that looks like a formula is text, with the apostrophe we put in
# front of it, not evaluated.
def rows(path):
    return list(csv.reader(open(path, encoding="utf-8", newline="")))
headings = ["Surname / Company", "Christian Names", "Street and Number", "Area / Village",
            "Town / City", "Postcode", "Telephone No.", "Fax No.", "Notes 1", "Notes 2", "Notes 3"]
exact = rows(f"{work}/exact.csv")
for kind in ("text", "standard"):
    sheet = rows(f"{work}/calc-{kind}/sheet.csv")
    expect(f"Calc ({kind} columns): headings", sheet[0] if sheet else [], headings)
    expect(f"Calc ({kind} columns): rows", len(sheet), len(exact))
    for got, want in zip(sheet[1:], exact[1:]):
        want = ["'" + v if v.startswith("=") else v for v in want]
        if kind == "standard":  # Calc makes numbers of "01000" and "+441134960000"
            got, want = got[:5] + got[8:], want[:5] + want[8:]
        expect(f"Calc ({kind} columns): {want[0]}", got, want)

for fault in faults:
    print(fault)
sys.exit(1 if faults else 0)
EOF

finish
