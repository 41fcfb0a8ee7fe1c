#!/usr/bin/env bash
# Compares what two builds of tarvok-cli give, for a change that must keep every byte of output:
# each encrypts the same files in both formats, decrypts and upgrades what either wrote, inspects
# them and refuses the same wrong commands. A 1.0 file is compared byte for byte; a Tarvok 2 file
# (a fresh salt and nonce each time) by what the other build decrypts from it. Logs, standard
# error and exit statuses are compared with their clock times masked. Prints one line a check
# and "compare-outputs: identical" at the end; exits 1 at the first difference.
#
# Usage: scripts/compare-outputs.sh OLD_TARVOK_CLI NEW_TARVOK_CLI
# With IGNORE_ERR set (an extended regular expression), lines of standard error that match it
# are left out of the comparison: a line that a change meant to add (a new notice, say).
set -euo pipefail

old=$(realpath "$1")
new=$(realpath "$2")
work=$(mktemp -d "${TMPDIR:-/tmp}/compare-outputs.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
printf 'Xylophone-secret-77\n' >pw
printf 'wrong-password-77\n' >wrong

make_sources() {
  mkdir -p "$1"
  : >"$1/empty.txt"
  printf 'line one\r\nline two\r\n' >"$1/crlf.txt"
  head -c 3000000 /dev/urandom >"$work/random.bin" 2>/dev/null || true
  [ -s "$work/random.bin" ] || head -c 3000000 /dev/zero >"$work/random.bin"
  cp "$work/random.bin" "$1/large.bin"
  printf 'caf\xc3\xa9\n' >"$1/caf$(printf '\xc3\xa9').txt"
}

# Runs a build in the current folder: stdout, stderr and status into NAME.{out,err,rc}, the
# clock times masked.
run() {
  local name=$1 program=$2 rc=0
  shift 2
  "$program" "$@" >"$name.out" 2>"$name.err" || rc=$?
  echo "$rc" >"$name.rc"
  sed -i -E 's/[0-9]{2}:[0-9]{2}:[0-9]{2}/HH:MM:SS/g' "$name.out" "$name.err"
  if [ -n "${IGNORE_ERR:-}" ]; then
    sed -i -E "/${IGNORE_ERR}/d" "$name.err"
  fi
}

same_run() {
  local what=$1 a=$2 b=$3 part
  for part in out err rc; do
    if ! cmp -s "$a.$part" "$b.$part"; then
      echo "compare-outputs: $what: the two builds' $part differ:"
      diff "$a.$part" "$b.$part" || true
      exit 1
    fi
  done
  echo "compare-outputs: $what: same log, errors and status"
}

same_tree() {
  local what=$1
  if ! diff -r "$2" "$3" >/dev/null; then
    echo "compare-outputs: $what: the files differ"
    diff -r "$2" "$3" || true
    exit 1
  fi
  echo "compare-outputs: $what: same files, byte for byte"
}

make_sources src
sources=(empty.txt crlf.txt large.bin "caf$(printf '\xc3\xa9').txt")

# 1.0 files hold the day and the ZIP entry the time: both builds write within one second, taken
# again when a second boundary fell between them.
for attempt in 1 2 3; do
  rm -rf old1 new1 && cp -r src old1 && cp -r src new1
  (cd old1 && run ../enc1-old "$old" encrypt --password-file ../pw --format 1 "${sources[@]}")
  (cd new1 && run ../enc1-new "$new" encrypt --password-file ../pw --format 1 "${sources[@]}")
  if diff -r old1 new1 >/dev/null; then break; fi
done
same_run "encrypt, format 1" enc1-old enc1-new
same_tree "encrypt, format 1" old1 new1

rm -rf old1c new1c && cp -r src old1c && cp -r src new1c
for attempt in 1 2 3; do
  rm -rf old1c new1c && cp -r src old1c && cp -r src new1c
  (cd old1c && run ../encc-old "$old" encrypt --password-file ../pw --format 1 --compress "${sources[@]}")
  (cd new1c && run ../encc-new "$new" encrypt --password-file ../pw --format 1 --compress "${sources[@]}")
  if diff -r old1c new1c >/dev/null; then break; fi
done
same_run "encrypt, format 1, compressed" encc-old encc-new
same_tree "encrypt, format 1, compressed" old1c new1c

rm -rf old2 new2 && cp -r src old2 && cp -r src new2
(cd old2 && run ../enc2-old "$old" encrypt --password-file ../pw --format 2 "${sources[@]}")
(cd new2 && run ../enc2-new "$new" encrypt --password-file ../pw --format 2 "${sources[@]}")
same_run "encrypt, format 2" enc2-old enc2-new

# Each build decrypts what the other wrote, in both formats; the results must be the sources.
for written in old1 new1 old1c new1c old2 new2; do
  for reader in old new; do
    program=$old
    [ "$reader" = new ] && program=$new
    # One destination name for both, as the log names it.
    rm -rf dest "dec-$written-$reader" && mkdir dest
    (cd "$written" && run "../dec-$written-$reader" "$program" decrypt --password-file ../pw \
      --dest ../dest *.tvk)
    mv dest "dec-$written-$reader"
  done
  same_run "decrypt of $written's files" "dec-$written-old" "dec-$written-new"
  same_tree "decrypt of $written's files" "dec-$written-old" "dec-$written-new"
done
for name in "${sources[@]}"; do
  cmp -s "src/$name" "dec-new2-old/[Decrypted]$name" || {
    echo "compare-outputs: $name does not round-trip"
    exit 1
  }
done

# inspect, a wrong password, and an upgrade of the same 1.0 files by each build.
for file in old1/large.tvk old1c/crlf.tvk old2/large.bin.tvk; do
  run insp-old "$old" inspect "$file"
  run insp-new "$new" inspect "$file"
  same_run "inspect $file" insp-old insp-new
done
rm -rf wp-old wp-new && cp -r old1 wp-old && cp -r old1 wp-new && cp old2/*.tvk wp-old && cp old2/*.tvk wp-new
(cd wp-old && run ../wp-old "$old" decrypt --password-file ../wrong *.tvk)
(cd wp-new && run ../wp-new "$new" decrypt --password-file ../wrong *.tvk)
same_run "decrypt with a wrong password" wp-old wp-new
same_tree "decrypt with a wrong password" wp-old wp-new

rm -rf up-old up-new && cp -r old1 up-old && cp -r old1 up-new && cp old2/crlf.txt.tvk up-old &&
  cp old2/crlf.txt.tvk up-new && printf 'no' >up-old/plain.tvk && printf 'no' >up-new/plain.tvk
(cd up-old && run ../up-old "$old" upgrade --password-file ../pw *.tvk)
(cd up-new && run ../up-new "$new" upgrade --password-file ../pw *.tvk)
same_run "upgrade" up-old up-new
for upgraded in up-old up-new; do
  rm -rf "dec-$upgraded" && mkdir "dec-$upgraded"
  (cd "$upgraded" && run "../dec-$upgraded" "$old" decrypt --password-file ../pw \
    --dest "../dec-$upgraded" large.tvk crlf.tvk)
done
same_tree "decrypt of the upgraded files" dec-up-old dec-up-new
(cd up-old && run ../upw-old "$old" upgrade --password-file ../wrong large.tvk)
(cd up-new && run ../upw-new "$new" upgrade --password-file ../wrong large.tvk)
same_run "upgrade with a wrong password" upw-old upw-new

# Refusals before any file is touched.
printf 'short\n' >short
printf '\xd0\xbf\xd0\xb0\xd1\x80\xd0\xbe\xd0\xbb\xd1\x8c-77\n' >cyrillic
cases=(
  "encrypt --format 3 src/crlf.txt"
  "encrypt --format=22 src/crlf.txt"
  "encrypt --compress --format 2 src/crlf.txt"
  "decrypt --format 1 old1/crlf.tvk"
  "encrypt --password-file short src/crlf.txt"
  "encrypt --password-file cyrillic --format 1 src/crlf.txt"
  "upgrade --format 2 old1/crlf.tvk"
)
for c in "${cases[@]}"; do
  read -r -a words <<<"$c"
  run ref-old "$old" "${words[@]}"
  run ref-new "$new" "${words[@]}"
  same_run "tarvok-cli $c" ref-old ref-new
done
echo "compare-outputs: identical"
