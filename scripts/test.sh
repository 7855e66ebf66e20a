#!/usr/bin/env bash
# Sets up, builds and runs every test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh" "$root/build"
cd "$root/build"
# Every run starts from empty settings files (each test has its own, see tests/CMakeLists.txt).
rm -rf test-hives && mkdir -p test-hives
ctest --output-on-failure --parallel 2 --timeout 900
