#!/usr/bin/env bash
# An archive written on one platform decrypts on the other: the Linux tarvok-cli and the
# Windows tarvok-cli.exe (under Wine) each encrypt a few files, in both formats, and the other
# one decrypts them; the restored files must equal the originals byte for byte, under their
# original names.
#
#   cross-platform-check.sh LINUX_CLI WINDOWS_CLI_EXE [WINE_PREFIX]
set -euo pipefail

if [ $# -lt 2 ]; then
  echo "usage: cross-platform-check.sh LINUX_CLI WINDOWS_CLI_EXE [WINE_PREFIX]" >&2
  exit 2
fi
linux_cli=$(realpath "$1")
windows_cli=$(realpath "$2")
wine_run=$(realpath "$(dirname "$0")/wine-run.sh")
wine_prefix=${3:-$(dirname "$windows_cli")/../wine-prefix}
wine_prefix=$(realpath -m "$wine_prefix")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

run_linux() { "$linux_cli" "$@"; }
run_windows() { "$wine_run" --prefix "$wine_prefix" "$windows_cli" "$@"; }

# Small but telling: an empty file, text with a CRLF, bytes of every value, a block larger than
# one buffer, and a name outside ASCII that both formats can store.
make_originals() {
  local dir=$1
  mkdir -p "$dir"
  : >"$dir/empty.txt"
  printf 'first line\r\nsecond line\n' >"$dir/lines.txt"
  for i in $(seq 0 255); do printf "\\$(printf %03o "$i")"; done >"$dir/all-bytes.bin"
  head -c 300000 /dev/urandom >"$dir/random.bin"
  printf 'accented name\n' >"$dir/café.txt"
}

# Decrypting restores each file as "[Decrypted]" + the name it was encrypted under.
same_files() {
  local originals=$1 restored=$2 status=0 original
  for original in "$originals"/*; do
    cmp "$original" "$restored/[Decrypted]${original##*/}" || status=1
  done
  [ "$(find "$originals" -type f | wc -l)" -eq "$(find "$restored" -type f | wc -l)" ] ||
    { echo "restored: $(find "$restored" -type f)"; status=1; }
  return $status
}

# Runs one direction in one format, inside its own folder, with names relative to it.
check() {
  local writer=$1 reader=$2 format=$3
  local case_dir=$work/$writer-to-$reader-format-$format
  make_originals "$case_dir/originals"
  printf 'cross platform password\n' >"$case_dir/pw"
  mkdir -p "$case_dir/archives" "$case_dir/restored"
  (
    cd "$case_dir/originals"
    "run_$writer" encrypt --quiet --format "$format" --password-file ../pw --dest ../archives -- *
  ) >"$case_dir/encrypt.log" 2>&1 || fail "$writer could not encrypt" "$case_dir/encrypt.log"
  (
    cd "$case_dir/archives"
    "run_$reader" decrypt --quiet --password-file ../pw --dest ../restored -- *
  ) >"$case_dir/decrypt.log" 2>&1 || fail "$reader could not decrypt" "$case_dir/decrypt.log"
  same_files "$case_dir/originals" "$case_dir/restored" >"$case_dir/diff.log" 2>&1 ||
    fail "files differ after $reader decrypted" "$case_dir/diff.log"
  echo "cross-platform: format $format written on $writer, read on $reader: identical"
}

fail() {
  echo "cross-platform: format $format, $writer to $reader: $1" >&2
  cat "$2" >&2
  exit 1
}

for format in 1 2; do
  check linux windows "$format"
  check windows linux "$format"
done
