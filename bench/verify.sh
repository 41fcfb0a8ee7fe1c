#!/usr/bin/env bash
# verify against the floor of reading, side by side in one run: `tarvok-cli verify` of a 1 GiB
# Tarvok 2 file and of a 256 MiB 1.0 file beside `cp FILE /dev/null` of the same file (reading
# it and nothing else) and `tarvok-cli decrypt` of it, which also writes the plaintext: to the
# scratch folder's disk, and into a tmpfs (/dev/shm), where a write is a copy in memory, the
# nearest to decrypting into /dev/null; and a one-byte Tarvok 2 file verified, whose time is the
# key derivation's. verify writes nothing, so it must come in at or under decrypt into the
# tmpfs; the payload column takes the key derivation away.
#
#   bash bench/verify.sh [TARVOK_CLI]   (REPS=5; BENCH_DIR the scratch folder; default: the
#                                        Release build of bench/run.sh, build-bench)
#
# Medians of whole processes; the load average is printed before and after. Markdown on stdout.
{
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
REPS=${REPS:-5}
W=${BENCH_DIR:-${TMPDIR:-/tmp}/tarvok-verify}
MiB=$((1 << 20))
TVK=${1:-}
if [ -z "$TVK" ]; then
  cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARVOK_GUI=OFF >/dev/null
  cmake --build build-bench -j 2 --target tarvok-cli >/dev/null
  TVK=$ROOT/build-bench/bin/tarvok-cli
fi
TVK=$(realpath "$TVK")

rm -rf "$W"
mkdir -p "$W"/data "$W"/in "$W"/out
cd "$W"
printf '%s\n' tarvok-bench-password >pw
head -c $((1024 * MiB)) /dev/urandom >data/gib.bin
head -c $((256 * MiB)) /dev/urandom >data/random.bin
head -c 1 /dev/urandom >data/one.bin
"$TVK" encrypt -q --format 2 --password-file pw --dest in data/gib.bin data/one.bin
"$TVK" encrypt -q --format 1 --password-file pw --dest in data/random.bin
rm -f data/gib.bin data/random.bin
# Each file must verify before anything is timed.
"$TVK" verify -q --password-file pw in/gib.bin.tvk in/one.bin.tvk in/random.tvk
cat in/* >/dev/null

SHM=$(mktemp -d /dev/shm/tarvok-verify.XXXXXX)
trap 'rm -rf "$SHM"' EXIT

RAW=$W/raw.txt
: >"$RAW"
clean_out() {
  rm -rf out && mkdir out
  rm -rf "${SHM:?}"/*
  sync
  sleep "${SETTLE_SECONDS:-0}"
}
timed() {
  local name=$1
  shift
  clean_out
  local t0=$EPOCHREALTIME
  nice -n "${NICENESS:-0}" /usr/bin/time -o time.out -f "%U %S %M" "$@" </dev/null >/dev/null 2>err.out ||
    { echo "verify: $name failed:" >&2; cat err.out >&2; exit 1; }
  local t1=$EPOCHREALTIME u s m
  read -r u s m < <(tail -n 1 time.out)
  printf '%s\t%s\t%s\n' "$name" "$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.4f", b - a }')" \
    "$(awk -v u="$u" -v s="$s" -v m="$m" 'BEGIN { printf "%.2f\t%.1f", u + s, m / 1024 }')" >>"$RAW"
}

LOAD_BEFORE=$(cut -d' ' -f1-3 /proc/loadavg)
for rep in $(seq 1 "$REPS"); do
  echo "verify: round $rep of $REPS" >&2
  timed "gib|cp FILE /dev/null" cp in/gib.bin.tvk /dev/null
  timed "gib|verify tarvok 2" "$TVK" verify -q --password-file pw in/gib.bin.tvk
  timed "gib|dec tarvok 2" "$TVK" decrypt -q --password-file pw --dest out in/gib.bin.tvk
  timed "gib|dec tarvok 2 into tmpfs" "$TVK" decrypt -q --password-file pw --dest "$SHM" in/gib.bin.tvk
  timed "byte|verify tarvok 2" "$TVK" verify -q --password-file pw in/one.bin.tvk
  timed "random|cp FILE /dev/null" cp in/random.tvk /dev/null
  timed "random|verify tarvok 1.0" "$TVK" verify -q --password-file pw in/random.tvk
  timed "random|dec tarvok 1.0" "$TVK" decrypt -q --password-file pw --dest out in/random.tvk
  timed "random|dec tarvok 1.0 into tmpfs" "$TVK" decrypt -q --password-file pw --dest "$SHM" in/random.tvk
done
LOAD_AFTER=$(cut -d' ' -f1-3 /proc/loadavg)

# Per row: median wall, median CPU, highest peak RSS.
MED=$W/medians.txt
awk -F'\t' '
  { w[$1] = w[$1] " " $2; c[$1] = c[$1] " " $3; if ($4 > m[$1]) m[$1] = $4; if (!($1 in seen)) { seen[$1] = 1; key[++n] = $1 } }
  function median(list,   a, k, i, j, t) {
    k = split(list, a, " ")
    for (i = 2; i <= k; i++) { t = a[i]; for (j = i - 1; j >= 1 && a[j] > t; j--) a[j + 1] = a[j]; a[j + 1] = t }
    return k % 2 ? a[(k + 1) / 2] : (a[k / 2] + a[k / 2 + 1]) / 2
  }
  END { for (i = 1; i <= n; i++) printf "%s\t%.4f\t%.2f\t%.1f\n", key[i], median(w[key[i]]), median(c[key[i]]), m[key[i]] }
' "$RAW" >"$MED"
get() { awk -F'\t' -v k="$1" -v f="$2" '$1 == k { print $f }' "$MED"; }

echo "tarvok $(git -C "$ROOT" rev-parse --short HEAD), $(date -u '+%Y-%m-%d %H:%M UTC'), $REPS rounds, niceness ${NICENESS:-0}, load average $LOAD_BEFORE before, $LOAD_AFTER after"
echo
echo "| file | command | median s | × cp FILE /dev/null | payload s (less the key derivation) | × cp | CPU s | peak RSS MiB |"
echo "|---|---|---:|---:|---:|---:|---:|---:|"
kdf=$(get "byte|verify tarvok 2" 2)
for d in gib random; do
  ref=$(get "$d|cp FILE /dev/null" 2)
  awk -F'\t' -v d="$d" -v cp="$ref" -v kdf="$kdf" 'index($1, d "|") == 1 {
    name = substr($1, length(d) + 2)
    p = (d == "gib" && name != "cp FILE /dev/null") ? $2 - kdf : $2
    printf "| %s | %s | %.3f | %.2f | %.3f | %.2f | %.2f | %.1f |\n", d == "gib" ? "1 GiB, Tarvok 2" : "256 MiB, 1.0", name, $2, $2 / cp, p, p / cp, $3, $4 }' "$MED"
done
awk -F'\t' '$1 == "byte|verify tarvok 2" { printf "| 1 byte, Tarvok 2 | verify tarvok 2 (the key derivation) | %.3f | | | | %.2f | %.1f |\n", $2, $3, $4 }' "$MED"
cd /
rm -rf "$W"
}
