#!/usr/bin/env bash
# Compares the options `tarvok-cli --help` lists with those of the man page's OPTIONS section,
# each with its argument ("--dest DIR", "-q, --quiet"), and prints the difference.
#   tests/cli/help-matches-man.sh TARVOK_CLI MAN_PAGE
set -euo pipefail
cli=$1
man_page=$2

# "  -q, --quiet      no log lines ..." -> "-q, --quiet": the text up to the first run of blanks.
help_options() {
  "$cli" --help | sed -n '/^Options:/,/^$/p' | sed -En 's/^ +(-[^ ].*)$/\1/p' | sed -E 's/   .*//'
}

# The line after each .TP: ".BI \-\-dest \" DIR\"" -> "--dest DIR", ".BR \-q \", \" \-\-quiet"
# -> "-q, --quiet".
man_options() {
  sed -n '/^\.SH OPTIONS/,/^\.SH /p' "$man_page" | awk 'tp { print; tp = 0 } /^\.TP/ { tp = 1 }' |
    sed -E 's/^\.[BIR]+ //; s/\\-/-/g; s/"//g; s/ +/ /g; s/ ,/,/g'
}

help=$(help_options | sort)
man=$(man_options | sort)
if [ -z "$help" ] || [ -z "$man" ]; then
  echo "no options found: --help gave ${help:-none}, the man page ${man:-none}" >&2
  exit 1
fi
diff -u --label "tarvok-cli --help" --label "$man_page" <(echo "$help") <(echo "$man")
