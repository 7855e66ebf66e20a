#!/usr/bin/env bash
# The include graph keeps to the layering (tests/project/check_layering.py has the rules).
set -euo pipefail
exec python3 "$2/tests/project/check_layering.py" "$2" "$1/.."
