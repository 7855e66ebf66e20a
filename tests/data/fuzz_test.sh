#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (instrumented with the address and undefined-behaviour
# sanitizers) in a build of their own and runs each for a short while.
# $1: the build's bin folder, $2: the source root.
set -euo pipefail
bin=$1
src=$2
seconds=${QUILLORY_FUZZ_SECONDS:-20}
# shellcheck source=tests/support/skip.sh
source "$(dirname "$0")/../support/skip.sh"
command -v clang++ >/dev/null 2>&1 || skip "clang++ is not installed (Debian package clang)"
build=$(cd "$bin/.." && pwd)/fuzz-build
cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DQUILLORY_WITH_QT=OFF -DQUILLORY_WITH_BENCH=OFF \
  -DQUILLORY_WITH_FUZZ=ON >"$build.log" 2>&1 || { cat "$build.log"; exit 1; }
cmake --build "$build" --parallel 2 --target table_open_fuzz sql_parse_fuzz exchange_import_fuzz

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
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

status=0
for target in table_open_fuzz sql_parse_fuzz exchange_import_fuzz; do
  corpus=$work/${target%%_*}
  [ "$target" = sql_parse_fuzz ] && corpus=$work/sql
  echo "fuzz: running $target for ${seconds}s"
  if ! "$build/bin/$target" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
      -print_final_stats=1 "$corpus" >"$work/$target.log" 2>&1; then
    tail -60 "$work/$target.log"
    status=1
  else
    grep -E "stat::number_of_executed_units|Done" "$work/$target.log" | tail -2 || true
  fi
done
exit $status
