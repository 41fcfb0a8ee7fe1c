#!/usr/bin/env bash
# Checks tarvok-cli's completion for one shell: the script parses, it offers every option that
# `tarvok-cli --help` lists, and (bash, fish) command lines complete as they should in a folder
# holding an archive, a plain file, an archive whose name starts with "-", and a sub-folder.
# Exits 77 (skipped) when the shell or, for bash, the bash-completion package is missing.
#   tests/cli/completions.sh bash|zsh|fish TARVOK_CLI COMPLETIONS_FOLDER
set -euo pipefail
shell=$1
cli=$(realpath "$2")
folder=$(realpath "$3")

skip() {
  echo "skipped: $*"
  exit 77
}
command -v "$shell" >/dev/null || skip "$shell is not installed"
bash_completion=/usr/share/bash-completion/bash_completion
[ "$shell" != bash ] || [ -f "$bash_completion" ] || skip "bash-completion is not installed"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
touch a.tvk b.txt ./-x.tvk
mkdir sub

# What the shell offers for a command line (completing its last word): one candidate a line,
# sorted, without descriptions or a folder's trailing slash.
offered_bash() {
  bash --norc --noprofile -c '
    source "$1" && source "$2" || exit 1
    line=$3
    read -ra COMP_WORDS <<<"$line"
    [[ $line == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1)) COMP_LINE=$line COMP_POINT=${#line}
    _tarvok_cli tarvok-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf "%s\n" "${COMPREPLY[@]}"
  ' _ "$bash_completion" "$folder/tarvok-cli.bash" "$1" 2>/dev/null | sort
}
offered_fish() {
  fish --no-config -c 'source $argv[1]; and complete -C $argv[2]' "$folder/tarvok-cli.fish" "$1" |
    cut -f1 | sed 's:/$::' | sort
}

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# Each case: the command line, then what it must offer, blank-separated.
check_cases() {
  local line expected got
  while IFS='|' read -r line expected; do
    got=$("offered_$shell" "$line" | tr '\n' ' ')
    [ "${got% }" = "$expected" ] || fail "'$line' offered '${got% }', expected '$expected'"
  done
}

# Every option of --help must be offered: after "-" with no subcommand, or with encrypt,
# decrypt or passphrase, which take them all between them.
check_all_options_offered() {
  local option offered
  if [ "$shell" = zsh ]; then
    offered=$(grep -oE -- "-(-[a-z-]+|[a-z])\b" "$folder/_tarvok-cli" | sort -u)
  else
    offered=$({ "offered_$shell" "tarvok-cli -"; "offered_$shell" "tarvok-cli encrypt -"
      "offered_$shell" "tarvok-cli decrypt -"; "offered_$shell" "tarvok-cli passphrase -"; } |
      sort -u)
  fi
  for option in $("$cli" --help | sed -n '/^Options:/,/^$/p' | grep -oE -- "(^|[ ,])-(-[a-z-]+|[a-z])\b" | tr -d ' ,'); do
    grep -qxF -- "$option" <<<"$offered" || fail "$option is not offered"
  done
}

case $shell in
  bash)
    bash -n "$folder/tarvok-cli.bash" || fail "syntax"
    check_cases <<'EOF_CASES'
tarvok-cli |decrypt encrypt inspect keyfile passphrase upgrade verify
tarvok-cli --|--help --version
tarvok-cli encrypt |-x.tvk a.tvk b.txt sub
tarvok-cli decrypt |-x.tvk a.tvk sub
tarvok-cli upgrade a|a.tvk
tarvok-cli decrypt -- -|-x.tvk
tarvok-cli inspect -|--help --quiet -h -q
tarvok-cli passphrase -|--help --words -h
tarvok-cli passphrase --words |
tarvok-cli keyfile |new
tarvok-cli decrypt --keyfile |-x.tvk a.tvk b.txt sub
tarvok-cli decrypt --|--allow-costly-keys --delete-source --dest --files-from --help --keyfile --null --overwrite --password-file --password-stdin --quiet --recursive --verbose
tarvok-cli upgrade --d|--dest
tarvok-cli verify --|--allow-costly-keys --files-from --help --keyfile --null --password-file --password-stdin --quiet --recursive --verbose
tarvok-cli verify a|a.tvk
tarvok-cli encrypt --format |1 2
tarvok-cli encrypt --dest |sub
tarvok-cli encrypt --dest=|sub
tarvok-cli decrypt --password-file |-x.tvk a.tvk b.txt sub
tarvok-cli encrypt --files-from |-x.tvk a.tvk b.txt sub
EOF_CASES
    ;;
  fish)
    fish --no-config -n "$folder/tarvok-cli.fish" || fail "syntax"
    check_cases <<'EOF_CASES'
tarvok-cli |decrypt encrypt inspect keyfile passphrase upgrade verify
tarvok-cli --|--help --version
tarvok-cli encrypt |-x.tvk a.tvk b.txt sub
tarvok-cli decrypt |-x.tvk a.tvk sub
tarvok-cli upgrade a|a.tvk
tarvok-cli decrypt -- -|-x.tvk
tarvok-cli inspect --|--help --quiet
tarvok-cli passphrase --|--help --words
tarvok-cli passphrase --words |
tarvok-cli keyfile |new
tarvok-cli decrypt --keyfile |-x.tvk a.tvk b.txt sub
tarvok-cli decrypt --|--allow-costly-keys --delete-source --dest --files-from --help --keyfile --null --overwrite --password-file --password-stdin --quiet --recursive --verbose
tarvok-cli upgrade --d|--dest
tarvok-cli verify --|--allow-costly-keys --files-from --help --keyfile --null --password-file --password-stdin --quiet --recursive --verbose
tarvok-cli verify a|a.tvk
tarvok-cli encrypt --format |1 2
tarvok-cli encrypt --dest |sub
tarvok-cli encrypt --dest=|--dest=sub
tarvok-cli decrypt --password-file |-x.tvk a.tvk b.txt sub
tarvok-cli encrypt --files-from |-x.tvk a.tvk b.txt sub
EOF_CASES
    ;;
  zsh)
    zsh -n "$folder/_tarvok-cli" || fail "syntax"
    ;;
esac
check_all_options_offered
[ "$failures" -eq 0 ] || exit 1
echo "$shell completion: all checks passed"
