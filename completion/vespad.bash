# bash completion for vespad: its options, the pages --page takes, what
# --fit= fits over, the forms --spice= writes, network files (*.toml) and
# directories for FILE, and sweeps (*.s1p, *.csv) for --measured. Installed where
# bash-completion looks for it: share/bash-completion/completions/vespad.

_vespad() {
  # shellcheck disable=SC2034  # words and cword are _init_completion's
  local cur prev words cword split
  _init_completion -s || return

  case $prev in
    --page)
      mapfile -t COMPREPLY < <(compgen -W 'data chart details band stations array' -- "$cur")
      return
      ;;
    --fit)
      # --fit=OVER, then FILE; --fit FILE takes the default.
      if $split; then
        mapfile -t COMPREPLY < <(compgen -W 'points band' -- "$cur")
      else
        _filedir toml
      fi
      return
      ;;
    --spice)
      # --spice=FORM, then FILE; --spice FILE writes the subcircuit.
      if $split; then
        mapfile -t COMPREPLY < <(compgen -W 'subckt deck' -- "$cur")
      else
        _filedir toml
      fi
      return
      ;;
    --freq)
      # START:STOP:COUNT: nothing to offer.
      return
      ;;
    --measured)
      # SWEEP: a Touchstone one-port or an analyzer's CSV.
      _filedir '@(s1p|S1P|csv|CSV)'
      return
      ;;
    --resume)
      # --resume=N, the number --sessions shows: nothing to offer;
      # --resume FILE: the network file to keep the session's work in.
      $split || _filedir toml
      return
      ;;
    --output | -o)
      # OUT: a file to write, or - for standard output.
      [[ $split == false && $cur == - ]] && COMPREPLY=(-) && return
      _filedir
      return
      ;;
    --print | --csv | --s2p | --s1p | --check)
      # FILE, or - for standard input.
      [[ $split == false && $cur == - ]] && COMPREPLY=(-) && return
      _filedir toml
      return
      ;;
  esac
  $split && return

  if [[ $cur == -* ]]; then
    mapfile -t COMPREPLY < <(compgen -W '--measured --resume --resume= --sessions --print --page=
      --csv --check --fit --output= --s2p --s1p --freq= --with-line --spice --help -h --version' -- "$cur")
    [[ ${COMPREPLY[0]-} == *= ]] && compopt -o nospace
    return
  fi
  _filedir toml
} &&
  complete -F _vespad vespad
