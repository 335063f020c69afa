# bash completion for vespad: its options, the pages --page takes, and
# network files (*.toml) and directories for FILE. Installed where
# bash-completion looks for it: share/bash-completion/completions/vespad.

_vespad() {
  # shellcheck disable=SC2034  # words and cword are _init_completion's
  local cur prev words cword split
  _init_completion -s || return

  case $prev in
    --page)
      mapfile -t COMPREPLY < <(compgen -W 'data chart details' -- "$cur")
      return
      ;;
    --resume)
      # N, the number --sessions shows: nothing to offer.
      return
      ;;
    --print | --csv)
      # FILE, or - for standard input.
      [[ $split == false && $cur == - ]] && COMPREPLY=(-) && return
      _filedir toml
      return
      ;;
  esac
  $split && return

  if [[ $cur == -* ]]; then
    mapfile -t COMPREPLY < <(compgen -W '--resume --resume= --sessions --print --page= --csv --help -h --version' -- "$cur")
    [[ ${COMPREPLY[0]-} == *= ]] && compopt -o nospace
    return
  fi
  _filedir toml
} &&
  complete -F _vespad vespad
