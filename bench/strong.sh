#!/usr/bin/env bash
# The strong format against the copy floor, side by side in one run: the rows bench/run.sh
# gives Tarvok 2 (1 GiB of random bytes and a one-byte file, encrypted and decrypted), the floor
# beneath them (cp, dd, the cipher alone on one core) and the 1.0 rows that share the code paths
# (256 MiB, 1,000 files of 4 KiB), without the peers, so that it fits a quiet moment.
#
#   bash bench/strong.sh [TARVOK_CLI]   (REPS=5; BENCH_DIR the scratch folder; default: the
#                                        Release build of bench/run.sh, build-bench)
#
# COMPARE="LABEL=OTHER_TARVOK_CLI ..." times other builds in the same rounds, their rows marked
# "(LABEL)": on a shared machine only a comparison side by side says what a change did.
#
# Medians of whole processes; the load average is printed before and after. Markdown on stdout.
{
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
REPS=${REPS:-5}
W=${BENCH_DIR:-${TMPDIR:-/tmp}/tarvok-strong}
MiB=$((1 << 20))
TVK=${1:-}
if [ -z "$TVK" ]; then
  cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARVOK_GUI=OFF >/dev/null
  cmake --build build-bench -j 2 --target tarvok-cli >/dev/null
  TVK=$ROOT/build-bench/bin/tarvok-cli
fi
TVK=$(realpath "$TVK")
BUILDS=("|$TVK")
for other in ${COMPARE:-}; do
  BUILDS+=(" (${other%%=*})|$(realpath "${other#*=}")")
done

rm -rf "$W"
mkdir -p "$W"/data/small "$W"/out "$W"/mid "$W"/in/small
cd "$W"
printf '%s\n' tarvok-bench-password >pw
head -c $((1024 * MiB)) /dev/urandom >data/gib.bin
head -c $((256 * MiB)) /dev/urandom >data/random.bin
head -c 1 /dev/urandom >data/one.bin
for i in $(seq -w 1 1000); do head -c 4096 /dev/urandom >data/small/f$i.bin; done
"$TVK" encrypt -q --format 1 --password-file pw --dest in data/random.bin
"$TVK" encrypt -q --format 1 --password-file pw --dest in/small data/small/*
cat data/*.bin data/small/* >/dev/null

# The cipher alone: ChaCha20-Poly1305 in libcrypto on one core, 1 MiB at a time.
CIPHER=$(openssl speed -seconds 2 -bytes $MiB -evp chacha20-poly1305 2>/dev/null |
  awk '/^ChaCha20-Poly1305|^chacha20-poly1305/ { v = $NF; sub(/k$/, "", v); print v * 1000 }')

RAW=$W/raw.txt
: >"$RAW"
# NICENESS runs every timed command at that niceness: -20 (as root) gives them nearly all of the
# CPU beside other work at 0 or more, the nearest a shared machine comes to a quiet one.
# SETTLE_SECONDS as in bench/run.sh: a pause after the previous output went, so that every
# command writes into memory in the same state (bench/PROFILE.md).
clean_out() {
  rm -rf out && mkdir out
  sync
  sleep "${SETTLE_SECONDS:-0}"
}
timed() {
  local name=$1
  shift
  clean_out
  local t0=$EPOCHREALTIME
  nice -n "${NICENESS:-0}" /usr/bin/time -o time.out -f "%U %S %M" "$@" </dev/null >/dev/null 2>err.out ||
    { echo "strong: $name failed:" >&2; cat err.out >&2; exit 1; }
  local t1=$EPOCHREALTIME u s m
  read -r u s m < <(tail -n 1 time.out)
  printf '%s\t%s\t%s\n' "$name" "$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.4f", b - a }')" \
    "$(awk -v u="$u" -v s="$s" -v m="$m" 'BEGIN { printf "%.2f\t%.1f", u + s, m / 1024 }')" >>"$RAW"
}

LOAD_BEFORE=$(cut -d' ' -f1-3 /proc/loadavg)
for rep in $(seq 1 "$REPS"); do
  echo "strong: round $rep of $REPS" >&2
  timed "gib|cp" cp data/gib.bin out/copy
  # dd at two write sizes: on this virtual machine a 1 MiB write costs far more per byte than a
  # 256 KiB one (bench/PROFILE.md), which is why Tarvok writes in 256 KiB calls.
  timed "gib|dd bs=1M" dd if=data/gib.bin of=out/copy bs=1M status=none
  timed "gib|dd bs=256k" dd if=data/gib.bin of=out/copy bs=256k status=none
  for build in "${BUILDS[@]}"; do
    tag=${build%%|*}
    tvk=${build#*|}
    rm -rf mid && mkdir mid
    timed "gib|enc tarvok 2$tag" "$tvk" encrypt -q --format 2 --password-file pw --dest mid data/gib.bin
    timed "gib|dec tarvok 2$tag" "$tvk" decrypt -q --password-file pw --dest out mid/gib.bin.tvk
    [ "$rep" != 1 ] || cmp -s "out/[Decrypted]gib.bin" data/gib.bin ||
      { echo "strong: 1 GiB did not round-trip" >&2; exit 1; }
    rm -rf mid && mkdir mid
    timed "byte|enc tarvok 2$tag" "$tvk" encrypt -q --format 2 --password-file pw --dest mid data/one.bin
    timed "byte|dec tarvok 2$tag" "$tvk" decrypt -q --password-file pw --dest out mid/one.bin.tvk
  done
  timed "random|cp" cp data/random.bin out/copy
  for build in "${BUILDS[@]}"; do
    tag=${build%%|*}
    tvk=${build#*|}
    timed "random|enc tarvok$tag" "$tvk" encrypt -q --format 1 --password-file pw --dest out data/random.bin
    timed "random|dec tarvok$tag" "$tvk" decrypt -q --password-file pw --dest out in/random.tvk
  done
  timed "small|cp -r" cp -r data/small out/small
  for build in "${BUILDS[@]}"; do
    tag=${build%%|*}
    tvk=${build#*|}
    # shellcheck disable=SC2046  # one argument a file
    timed "small|enc tarvok$tag" "$tvk" encrypt -q --format 1 --password-file pw --dest out $(echo data/small/*)
    # shellcheck disable=SC2046
    timed "small|dec tarvok$tag" "$tvk" decrypt -q --password-file pw --dest out $(echo in/small/*.tvk)
  done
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

cpg=$(get "gib|cp" 2)
echo "tarvok $(git -C "$ROOT" rev-parse --short HEAD), $(date -u '+%Y-%m-%d %H:%M UTC'), $REPS rounds, ${SETTLE_SECONDS:-0} s pause before every command, niceness ${NICENESS:-0}, load average $LOAD_BEFORE before, $LOAD_AFTER after"
echo
echo "| 1 GiB of random bytes | median s | × cp | CPU s | peak RSS MiB |"
echo "|---|---:|---:|---:|---:|"
awk -F'\t' -v cp="$cpg" 'index($1, "gib|") == 1 { printf "| %s | %.3f | %.2f | %.2f | %.1f |\n", substr($1, 5), $2, $2 / cp, $3, $4 }' "$MED"
awk -v c="$CIPHER" -v cp="$cpg" 'BEGIN { if (c > 0) { s = 1073741824 / c; printf "| the cipher alone, one core (openssl speed, 1 MiB blocks: %.0f MB/s) | %.3f | %.2f | | |\n", c / 1e6, s, s / cp } }'
for build in "${BUILDS[@]}"; do
  tag=${build%%|*}
  for dir in enc dec; do
    g=$(get "gib|$dir tarvok 2$tag" 2)
    b=$(get "byte|$dir tarvok 2$tag" 2)
    awk -v d="$dir" -v t="$tag" -v g="$g" -v b="$b" -v cp="$cpg" 'BEGIN { printf "| %s tarvok 2%s payload: 1 GiB less a one-byte file (%.3f s) | %.3f | **%.2f** | | |\n", d, t, b, g - b, (g - b) / cp }'
  done
done
echo
echo "| 1.0 rows | median s | × cp | CPU s | peak RSS MiB |"
echo "|---|---:|---:|---:|---:|"
for d in random small; do
  ref=$(get "$d|cp" 2)
  [ -n "$ref" ] || ref=$(get "$d|cp -r" 2)
  awk -F'\t' -v d="$d" -v cp="$ref" 'index($1, d "|") == 1 { printf "| %s %s | %.3f | %.2f | %.2f | %.1f |\n", d == "random" ? "256 MiB:" : "1,000 files of 4 KiB:", substr($1, length(d) + 2), $2, $2 / cp, $3, $4 }' "$MED"
done
cd /
rm -rf "$W"
}
