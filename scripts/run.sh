#!/usr/bin/env bash
# Sets up, builds and starts Quillory on the example table beside the program.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh" "$root/build"
exec "$root/build/bin/quillory" "$@"
