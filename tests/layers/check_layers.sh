#!/bin/sh
# tools/check-layers on the fixture tree beside this script: it must fail
# and name exactly the includes expected.txt lists, each once.
set -u
here=$(dirname "$0")
out=$(python3 "$here/../../tools/check-layers" "$here/check_layers")
status=$?
if [ "$status" -ne 1 ]; then
  echo "check-layers exited $status on the fixture, not 1"
  exit 1
fi
printf '%s\n' "$out" | diff -u "$here/check_layers/expected.txt" - || exit 1
