#!/bin/bash
# Checks the bash completion ($1) against the program ($2): at "--" it offers
# exactly the options `vespad --help` lists, --page=... the pages, and FILE
# network files and directories, --measured sweeps. Needs bash-completion
# (skips without it).
completion="$(realpath "$1")"
vespad="$(realpath "$2")"
work="$(mktemp -d "${TMPDIR:-/tmp}/vespad-completion-XXXXXX")" || exit 1
trap 'rm -rf "$work"' EXIT
# A HOME and XDG_STATE_HOME of its own: nothing here reaches the user's.
mkdir "$work/home"
export HOME="$work/home" XDG_STATE_HOME="$work/home/.local/state"
helpers=/usr/share/bash-completion/bash_completion
[ -r "$helpers" ] || { echo "bash-completion is not installed"; exit 77; }
# shellcheck source=/dev/null
source "$helpers"
# shellcheck source=/dev/null
source "$completion" || { echo "$completion does not load"; exit 1; }

mkdir "$work/files"
cd "$work/files" || exit 1
touch net.toml notes.txt load.s1p
mkdir designs

status=0
# complete LINE WORD... : what Tab offers at the end of LINE, which bash has
# split into the WORDs (COMP_WORDBREAKS makes "=" a word of its own).
complete_line() {
  COMP_LINE="$1"
  shift
  COMP_WORDS=("$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMP_POINT=${#COMP_LINE}
  COMPREPLY=()
  _vespad vespad "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  [ ${#COMPREPLY[@]} -eq 0 ] || printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' '
}
expect() {
  local want="$1" line="$2"
  shift 2
  local got
  got="$(complete_line "$line" "$@")"
  if [ "$got" != "$want" ]; then
    echo "Tab after '$line': offered '$got', expected '$want'"
    status=1
  fi
}

# The options are those of --help, no more and no fewer.
options="$("$vespad" --help | grep -oE -- '--[a-z][a-z0-9-]*=?' | sort -u | tr '\n' ' ')"
[ -n "$options" ] || { echo "$vespad --help lists no options"; exit 1; }
expect "$options" "vespad --" vespad --
expect "--page= --print " "vespad --p" vespad --p
expect "--version " "vespad --v" vespad --v
expect "-h " "vespad -h" vespad -h
expect "array band chart data details stations " "vespad --page=" vespad --page =
expect "chart " "vespad --page=c" vespad --page = c
expect "data details " "vespad --print --page d" vespad --print --page d
expect "band " "vespad --fit=b" vespad --fit = b
expect "deck subckt " "vespad --spice=" vespad --spice =
expect "designs net.toml " "vespad --spice " vespad --spice ""
expect "designs net.toml " "vespad --s2p " vespad --s2p ""
expect "- " "vespad --s1p -" vespad --s1p -
expect "" "vespad --freq=" vespad --freq =
expect "designs net.toml " "vespad --fit " vespad --fit ""
# --measured SWEEP: sweeps and directories.
expect "designs load.s1p " "vespad --measured " vespad --measured ""
# FILE: network files and directories, not other files.
expect "designs net.toml " "vespad " vespad ""
expect "designs net.toml " "vespad --print " vespad --print ""
expect "net.toml " "vespad --csv=n" vespad --csv = n
expect "- " "vespad --print -" vespad --print -
# An option without a value offers nothing after "=".
expect "" "vespad --resume=" vespad --resume =
# --resume FILE: network files and directories.
expect "designs net.toml " "vespad --resume " vespad --resume ""
[ $status -eq 0 ] && echo "the completion offers the options, pages and files"
exit $status
