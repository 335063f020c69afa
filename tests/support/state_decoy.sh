#!/bin/sh
# A decoy of a user's own state for the tests: every test runs with HOME and
# XDG_STATE_HOME pointing here (ctest sets them), and must move them to a
# temporary directory of its own before it runs vespad. The decoy holds more
# sessions than vespad keeps, so that a run that reached it would prune it.
#   state_decoy.sh setup DIR   makes DIR afresh and records it in DIR.manifest
#   state_decoy.sh check DIR   fails unless DIR is byte for byte as recorded
set -eu
mode="$1"
dir="$2"

# Every entry below DIR: its path, type, mode, owner, size and modification
# time, and for a file its contents' digest.
snapshot() {
  (cd "$1" && find . -printf '%p %y %m %U:%G %s %T@\n' | LC_ALL=C sort &&
    find . -type f -exec sha256sum {} + | LC_ALL=C sort -k 2)
}

# Sessions as vespad names them: 31 under HOME's default place and 31 under
# XDG_STATE_HOME, one owing a save, and the single session of earlier
# versions beside each list.
fill() {
  state="$1"
  mkdir -p "$state/vespad/sessions"
  chmod 700 "$state" "$state/vespad" "$state/vespad/sessions"
  n=10
  while [ $n -le 40 ]; do
    printf '[network]\nlabel = "decoy %s"\nz0 = 50.0\n' "$n" \
      >"$state/vespad/sessions/20260101T0000$n.000Z-1$n.toml"
    n=$((n + 1))
  done
  printf '# vespad session: owed save of "%s/victim.toml"\n[network]\nz0 = 50.0\n' "$dir" \
    >"$state/vespad/sessions/20250101T000000.000Z-7.toml"
  printf '[network]\nlabel = "earlier version"\n' >"$state/vespad/session.toml"
  chmod 600 "$state/vespad/session.toml" "$state"/vespad/sessions/*
}

case "$mode" in
  setup)
    rm -rf "$dir"
    mkdir -p "$dir/home" "$dir/state"
    fill "$dir/home/.local/state"
    fill "$dir/state"
    printf 'kept as it is\n' >"$dir/victim.toml"
    # One time long past on every entry: any change to one shows.
    find "$dir" -exec touch -h -d '@1700000000' {} +
    snapshot "$dir" >"$dir.manifest"
    echo "decoy state in $dir"
    ;;
  check)
    [ -r "$dir.manifest" ] || { echo "no decoy was set up in $dir"; exit 1; }
    if ! snapshot "$dir" | diff -u "$dir.manifest" - >"$dir.diff"; then
      echo "a test changed the user's state (the decoy in $dir):"
      cat "$dir.diff"
      exit 1
    fi
    echo "the decoy state in $dir is as it was"
    ;;
  *)
    echo "usage: state_decoy.sh setup|check DIR" >&2
    exit 2
    ;;
esac
