#!/usr/bin/env bash
# Labelled long: runs as a step of its own after the everyday run (see tests/CMakeLists.txt).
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
bash "$src/fuzz/seeds.sh" "$work" "$src"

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
