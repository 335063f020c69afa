#!/bin/sh
# Installs the build tree $2 with cmake ($1) under a scratch prefix and checks
# that the program, its manual page and its bash completion land where a
# user (and bash-completion) looks for them.
cmake="$1"
build="$2"
prefix="$(mktemp -d "${TMPDIR:-/tmp}/vespad-install-XXXXXX")" || exit 1
trap 'rm -rf "$prefix" "$home"' EXIT
# A HOME and XDG_STATE_HOME of its own: nothing here reaches the user's.
home="$(mktemp -d "${TMPDIR:-/tmp}/vespad-install-home-XXXXXX")" || exit 1
export HOME="$home" XDG_STATE_HOME="$home/.local/state"
"$cmake" --install "$build" --prefix "$prefix" >/dev/null || { echo "cmake --install failed"; exit 1; }
status=0
[ -x "$prefix/bin/vespad" ] || { echo "no $prefix/bin/vespad"; status=1; }
page="$prefix/share/man/man1/vespad.1"
[ -r "$page" ] || { echo "no $page"; status=1; }
completion="$prefix/share/bash-completion/completions/vespad"
[ -r "$completion" ] || { echo "no $completion"; status=1; }
if [ $status -eq 0 ] && command -v man >/dev/null 2>&1; then
  # man finds the page by name under the prefix.
  MANPATH="$prefix/share/man" MANWIDTH=80 man vespad 2>/dev/null | grep -q "calculate RF coupling networks" ||
    { echo "man vespad does not show the page"; status=1; }
fi
[ $status -eq 0 ] && echo "vespad, vespad(1) and its bash completion installed"
exit $status
