#!/usr/bin/env bash
# The everyday run's quick share of the fuzzing: every seed of the fuzz corpus through each fuzz
# target's entry point, built with GCC under the address and undefined-behaviour sanitizers. The
# fuzzing itself (fuzz_test.sh, labelled long) runs as a step of its own.
# $1: the build's bin folder, $2: the source root.
set -euo pipefail
bin=$1
src=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bash "$src/fuzz/seeds.sh" "$work" "$src"
status=0
for pair in table_open_fuzz:table sql_parse_fuzz:sql exchange_import_fuzz:exchange; do
  target=${pair%%:*}
  corpus=$work/${pair##*:}
  echo "replay: $target on $(ls "$corpus" | wc -l) seeds"
  "$bin/${target}_replay" "$corpus" || status=1
done
exit $status
