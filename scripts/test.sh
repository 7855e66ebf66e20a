#!/usr/bin/env bash
# Sets up, builds and runs every test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh" "$root/build"
cd "$root/build"
# Every run starts from empty settings files (each test has its own, see tests/CMakeLists.txt).
rm -rf test-hives && mkdir -p test-hives
# setup.sh installed everything the tests need, so here (and in CI) a test that would skip fails.
export QUILLORY_NO_SKIP=1
# The everyday run first; then the long tests (the fuzzing, label long) as a step of their own.
ctest --output-on-failure --parallel "$(nproc)" --timeout 900 --label-exclude long
ctest --output-on-failure --timeout 900 --label-regex long
