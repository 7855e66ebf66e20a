# shellcheck shell=bash
# Sourced by the test scripts. A script that needs something this machine lacks reports a skip
# with exit status 77, which CTest counts as skipped (SKIP_RETURN_CODE), never as passed. Where
# every test must run (scripts/test.sh, and so CI, sets QUILLORY_NO_SKIP) the lack is a failure.
skip() {
  if [[ -n "${QUILLORY_NO_SKIP:-}" ]]; then
    echo "FAIL: $* (QUILLORY_NO_SKIP is set: no test may skip)" >&2
    exit 1
  fi
  echo "SKIP: $*"
  exit 77
}
