#!/usr/bin/env bash
# The system calls tarvok-cli makes for each file of a run over many small files, counted with
# strace: what a file costs beyond the run's fixed start, per format and direction, within a
# budget. A folder of small files is made mostly of these calls, so one more of them for every
# file (a second open, a header read twice) shows here long before any timing would.
# Exits 77 (skipped) when strace is missing or cannot trace.
#   tests/cli/calls-per-file.sh TARVOK_CLI TARVOK_CLI_WITH_TEST_KDF
set -euo pipefail
cli=$(realpath "$1")
cli_tvk2=$(realpath "$2")
# LeakSanitizer cannot run under ptrace.
export ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0"

skip() {
  echo "skipped: $*"
  exit 77
}
command -v strace >/dev/null || skip "strace is not installed"
strace -f -o /dev/null true 2>/dev/null || skip "strace cannot trace here"

# The calls that act on files; the sanitizers' and the allocator's own calls are left out.
FILE_CALLS=openat,open,fcntl,newfstatat,fstat,stat,lstat,statx,read,pread64,write,pwrite64,close,rename,renameat,renameat2,link,linkat,unlink,unlinkat,fchmod,fadvise64,statfs,fstatfs,lseek,utimensat

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo secret >"$work/pw"
FILES=50
mkdir -p "$work/plain"
for i in $(seq -w 1 $FILES); do head -c 4096 /dev/urandom >"$work/plain/f$i.bin"; done

fails=0
# calls CLI ARGS...: the number of file calls of one run's main thread, into a fresh output
# folder. Output files made ahead on another thread are not counted: how many are made depends
# on how far that thread gets before the run ends.
calls() {
  rm -rf "$work/out" && mkdir "$work/out"
  strace -f -qq -e trace="$FILE_CALLS" -o "$work/trace" "$@" >/dev/null 2>&1 || {
    echo "FAIL: $* did not succeed" >&2
    exit 1
  }
  # The first call traced is the main thread's; a call another thread interrupted is counted
  # once, at its start.
  awk 'NR == 1 { main = $1 } $1 == main && $2 != "<..." { ++n } END { print n }' "$work/trace"
}

# check NAME BUDGET INPUTS...: the calls a file of a run over the inputs adds to a run over the
# first one; the run is "${run[@]}" INPUTS.
check() {
  local name=$1 budget=$2
  shift 2
  local one all per
  one=$(calls "${run[@]}" "$1")
  all=$(calls "${run[@]}" "$@")
  per=$(((all - one) / ($# - 1)))
  echo "$name: $per calls a file (budget $budget)"
  if [ "$per" -gt "$budget" ]; then
    echo "FAIL: $name makes $per calls a file, more than $budget"
    fails=$((fails + 1))
  fi
}

# Budgets by format: encrypt, decrypt. Each holds one call more than the count on an idle
# machine: the file an output is written to is made ahead on another thread, and made here when
# that thread falls behind. An archive's type is checked once on its own before its format reads
# it, so that a FIFO put in its place is refused before any read.
budgets=([1]="15 16" [2]="15 19")
for format in 1 2; do
  tool=$cli
  [ $format = 1 ] || tool=$cli_tvk2
  read -r encrypt_budget decrypt_budget <<<"${budgets[$format]}"
  mkdir -p "$work/sealed$format"
  "$tool" encrypt -q --format $format --password-file "$work/pw" --dest "$work/sealed$format" \
    "$work"/plain/*.bin
  run=("$tool" encrypt -q --format $format --password-file "$work/pw" --dest "$work/out")
  check "encrypt, format $format" "$encrypt_budget" "$work"/plain/*.bin
  run=("$tool" decrypt -q --password-file "$work/pw" --dest "$work/out")
  check "decrypt, format $format" "$decrypt_budget" "$work/sealed$format"/*.tvk
done
[ "$fails" -eq 0 ]
