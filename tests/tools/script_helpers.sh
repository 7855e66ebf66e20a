# shellcheck shell=bash disable=SC2034
# Helpers the tool's test scripts share; sourced, not run. Each script counts its failures and
# ends with finish.
failures=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
py=/usr/bin/python3  # Debian's own interpreter: a pyenv one on PATH lacks dbfread and dbf

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
expect_eq() {  # actual expected what
  [[ "$1" == "$2" ]] || fail "$3"$'\n'"--- expected:"$'\n'"$2"$'\n'"--- got:"$'\n'"$1"
}
finish() {
  if ((failures)); then
    echo "$failures failure(s)" >&2
    exit 1
  fi
  echo "all passed"
}
# The example table made in folder $1 as the build makes the one beside the program (create, then
# import examples/addresses.csv). Tests work on this copy: the table beside the program is the
# user's, and may hold entries of their own by now. Needs $tool and $src.
make_example_table() {
  rm -rf "$1" && "$tool" create "$1" >/dev/null &&
    "$tool" import "$1" "$src/examples/addresses.csv" >/dev/null || fail "make the example table in $1"
}
