#!/usr/bin/env bash
# tarvok-cli.exe under Wine with the password piped in from the Linux side, as a script on the
# build machine runs it: such a pipe cannot be looked into from Windows, and must still be read.
# Encrypts a file, then decrypts it with a wrong and with the right password.
#
#   piped-password-wine.sh WINE_RUN PREFIX TARVOK_CLI_EXE
set -euo pipefail

wine_run=$1
prefix=$2
cli=$3

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir out
printf 'piped through\n' >plain.txt

run() {
  local password=$1
  shift
  printf '%s\n' "$password" | bash "$wine_run" --prefix "$prefix" "$cli" "$@" --password-stdin
}

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

run 'pw one' encrypt plain.txt || fail "encrypt with a piped password"
[ -f plain.txt.tvk ] || fail "no archive written"

if run 'not it' decrypt --dest out plain.txt.tvk; then
  fail "a wrong piped password was taken"
fi
[ -z "$(ls -A out)" ] || fail "a wrong password left output: $(ls -A out)"

run 'pw one' decrypt --dest out plain.txt.tvk || fail "decrypt with a piped password"
cmp plain.txt "out/[Decrypted]plain.txt" || fail "the decrypted file differs"
echo "piped password: ok"
