#!/usr/bin/env bash
# Sets up, builds and starts Quillory on the example table beside the program. Builds only what
# starting needs: the program, the companion tool, the help file and the example table
# (scripts/test.sh builds the rest).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh" "$root/build" quillory quillory-table quillory_help example_table
exec "$root/build/bin/quillory" "$@"
