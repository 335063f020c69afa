#!/bin/sh
# Renders the manual page given as $1 with every groff warning on, and fails
# when there is any warning or the page lacks one of its sections.
# Exits with 77 (skipped) when groff is not installed.
page="$1"
if ! command -v groff >/dev/null 2>&1; then
  echo "groff is not installed"
  exit 77
fi
[ -r "$page" ] || { echo "no manual page at $page"; exit 1; }
# A HOME and XDG_STATE_HOME of its own: nothing here reaches the user's.
home="$(mktemp -d "${TMPDIR:-/tmp}/vespad-man-XXXXXX")" || exit 1
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_STATE_HOME="$home/.local/state"

warnings="$(LC_ALL=C.UTF-8 groff -man -ww -z "$page" 2>&1)"
if [ -n "$warnings" ]; then
  echo "groff warnings:"
  echo "$warnings"
  exit 1
fi
if command -v man >/dev/null 2>&1; then
  warnings="$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)"
  if [ -n "$warnings" ]; then
    echo "man warnings:"
    echo "$warnings"
    exit 1
  fi
fi

status=0
for section in NAME SYNOPSIS DESCRIPTION USAGE "HARD COPY" TERMINAL "EXIT STATUS" FILES "SEE ALSO"; do
  grep -q "^\.SH \"\{0,1\}$section\"\{0,1\}\$" "$page" || { echo "section $section is missing"; status=1; }
done
[ $status -eq 0 ] && echo "manual page renders without warnings"
exit $status
