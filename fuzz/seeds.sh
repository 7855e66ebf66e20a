#!/usr/bin/env bash
# Writes the seed corpus of the fuzz targets: $1/table (table_open_fuzz), $1/sql (sql_parse_fuzz)
# and $1/exchange (exchange_import_fuzz). Shared by the fuzz run (tests/data/fuzz_test.sh) and the
# everyday replay of the corpus (tests/data/fuzz_replay_test.sh).
# $1: the folder to write into, $2: the source root.
set -euo pipefail
work=$1
src=$2
mkdir -p "$work/table" "$work/sql" "$work/exchange"
# Seeds of the exchange target: the hand-written cards and the example CSV.
cp "$src"/tests/exchange/fixtures/*.vcf "$src/examples/addresses.csv" "$work/exchange/"
# and a card of this program's export with exact values beside the ordinary ones.
printf 'BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Ann\r\nN:;Ann;;;\r\nADR:;;1 High St\\nFlat 2;;;;\r\n%s\r\n%s\r\nEND:VCARD\r\n' \
  'X-QUILLORY-NAME1:' 'X-QUILLORY-STREET:1%20High%20St%0D%0AFlat%202' >"$work/exchange/exact.vcf"
# Seeds: a sound table of the eleven fields with two records, one of them deleted.
python3 - "$work/table/seed.dbf" <<'PY'
import struct, sys
fields = [("NAME1", 50), ("NAME2", 50), ("STREET", 100), ("AREA", 50), ("TOWN", 50),
          ("POSTCODE", 10), ("PHONE", 15), ("FAX", 15), ("NOTES1", 100), ("NOTES2", 100),
          ("NOTES3", 100)]
reclen = 1 + sum(w for _, w in fields)
hdrlen = 32 + 32 * len(fields) + 1
out = bytearray(struct.pack("<B3BIHH", 3, 126, 12, 20, 2, hdrlen, reclen)) + bytes(20)
out[29] = 3
offset = 1
for name, width in fields:
    out += name.encode().ljust(11, b"\0") + b"C" + struct.pack("<I", offset) + bytes([width, 0]) + bytes(14)
    offset += width
out += b"\r"
for flag, name in ((b" ", b"Adams"), (b"*", b"\xc9mile")):
    rec = flag + name.ljust(50) + b"Town".ljust(reclen - 51)
    out += rec
out += b"\x1a"
open(sys.argv[1], "wb").write(out)
PY
printf 'select * from vesk where Name1 like "A%%"' >"$work/sql/letter"
printf "SELECT * FROM Vesk.dbf WHERE town LIKE 'a_%%b''c'" >"$work/sql/quotes"

