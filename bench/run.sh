#!/usr/bin/env bash
# Tarvok against its peers, whole processes side by side in one run, written to bench/RESULTS.md.
#
#   bash bench/run.sh            (REPS=5 by default; BENCH_DIR picks the scratch folder)
#
# Installs its tools from Debian packages, builds tarvok-cli in Release (build-bench), then for
# 256 MiB of random bytes, 256 MiB of text and a folder of 1,000 files of 4 KiB times every
# command REPS times, alternating (each round runs every command once), and reports medians:
# wall time, MB/s of the plaintext, the ratio to cp of the same bytes, CPU time and peak RSS.
# Inputs are read once before timing, so the page cache is warm; outputs are removed between
# runs, outside the timing. Ends with a peak-memory check of tarvok-cli on a 5 GiB sparse file
# and, when the Qt build is there, the window benchmark.
# The whole script is one block, read before it runs, so editing the file meanwhile is safe.
{
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
REPS=${REPS:-5}
W=${BENCH_DIR:-${TMPDIR:-/tmp}/tarvok-bench}
OUT_MD=$ROOT/bench/RESULTS.md
MiB=$((1 << 20))

# ---- tools ----
need=(openssl zip unzip gnupg age time)
if apt-cache show 7zip >/dev/null 2>&1; then need+=(7zip); else need+=(p7zip-full); fi
missing=()
for p in "${need[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  echo "bench: installing ${missing[*]}"
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
SEVEN=$(command -v 7zz || command -v 7z)

# ---- build ----
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARVOK_GUI=OFF >/dev/null
cmake --build build-bench -j 2 --target tarvok-cli >/dev/null
TVK=$ROOT/build-bench/bin/tarvok-cli
# The window benchmark needs the Qt build; BENCH_WINDOW=0 skips it.
GUI_BENCH=$ROOT/build-bench-gui/bin/tarvok_window_bench
if [ "${BENCH_WINDOW:-1}" = 1 ] && pkg-config --exists Qt6Widgets 2>/dev/null; then
  echo "bench: building the window benchmark"
  cmake -S . -B build-bench-gui -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARVOK_GUI=ON \
    -DTARVOK_BENCH=ON -DTARVOK_TESTS=OFF >/dev/null
  cmake --build build-bench-gui -j 2 --target tarvok_window_bench >/dev/null
fi

# ---- data ----
rm -rf "$W"
mkdir -p "$W"/data/small "$W"/in "$W"/out "$W"/gnupg
chmod 700 "$W"/gnupg
export GNUPGHOME=$W/gnupg
cd "$W"
PW=tarvok-bench-password
printf '%s\n' "$PW" >pw
age-keygen -o age.key 2>/dev/null
AGE_RCPT=$(age-keygen -y age.key)

echo "bench: making the data in $W"
head -c $((256 * MiB)) /dev/urandom >data/random.bin
# Words of a fixed vocabulary in sentences: compresses about as well as prose (deflate ~2.5:1).
perl -e 'srand(7); my @w = map { join "", map { chr(97 + int(rand(26))) } 1 .. 2 + int(rand(8)) } 1 .. 6000;
  my $o = ""; while (length($o) < (4 << 20)) {
    $o .= ucfirst(join(" ", map { $w[int(rand(rand(@w)))] } 1 .. 4 + int(rand(12)))) . ".\n" }
  print substr($o, 0, 4 << 20) x 64' >data/text.txt
for i in $(seq -w 1 1000); do head -c 4096 /dev/urandom >data/small/f$i.bin; done
cat data/random.bin data/text.txt data/small/* >/dev/null

RAW=$W/raw.txt
: >"$RAW"
# Every command starts with nothing left to write back: a backlog of dirty pages from the
# previous one (or from making the inputs) would throttle whichever command comes next.
clean_out() {
  rm -rf "$W"/out && mkdir -p "$W"/out
  sync
}

# timed NAME CMD...: one whole process, wall from the shell's clock, CPU and RSS from GNU time.
timed() {
  local name=$1
  shift
  clean_out
  local t0=$EPOCHREALTIME
  if ! /usr/bin/time -o "$W"/time.out -f "%U %S %M" "$@" </dev/null >/dev/null 2>"$W"/err.out; then
    echo "bench: $name failed:" >&2
    cat "$W"/err.out >&2
    exit 1
  fi
  local t1=$EPOCHREALTIME
  local u s m
  read -r u s m <"$W"/time.out
  printf '%s\t%s\t%s\t%s\t%s\n' "$name" "$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.4f", b - a }')" \
    "$u" "$s" "$m" >>"$RAW"
}

GPG=(gpg --batch --yes --quiet --pinentry-mode loopback --passphrase-file pw)

# The commands, by dataset: "enc" and "dec" lines of name|command (the decrypting ones read
# inputs made once beforehand).
file_ops() {
  local d=$1 f=$2
  cat <<EOF
cp|cp $f out/copy
enc tarvok|$TVK encrypt -q --password-file pw --dest out $f
enc tarvok --compress|$TVK encrypt -q --compress --password-file pw --dest out $f
enc openssl aes-256-ctr|openssl enc -aes-256-ctr -pbkdf2 -pass file:pw -in $f -out out/x
enc 7z zip aes256 -mx=0|$SEVEN a -tzip -mem=AES256 -mx=0 -p$PW -bso0 -bsp0 out/x.zip $f
enc 7z zip aes256 -mx=1|$SEVEN a -tzip -mem=AES256 -mx=1 -p$PW -bso0 -bsp0 out/x.zip $f
enc zip -e -0|zip -q -0 -P $PW out/x.zip $f
enc zip -e -1|zip -q -1 -P $PW out/x.zip $f
enc gpg --symmetric|${GPG[*]} --symmetric --cipher-algo AES256 --compress-algo none -o out/x $f
enc age x25519|age -r $AGE_RCPT -o out/x $f
dec tarvok|$TVK decrypt -q --password-file pw --dest out in/$d.tvk
dec tarvok --compress|$TVK decrypt -q --password-file pw --dest out in/c/$d.tvk
dec openssl aes-256-ctr|openssl enc -d -aes-256-ctr -pbkdf2 -pass file:pw -in in/$d.ossl -out out/x
dec 7z zip aes256 -mx=0|$SEVEN x -p$PW -bso0 -bsp0 -y -oout in/$d.7z0.zip
dec 7z zip aes256 -mx=1|$SEVEN x -p$PW -bso0 -bsp0 -y -oout in/$d.7z1.zip
dec zip -e -0|unzip -q -P $PW -d out in/$d.zip0.zip
dec zip -e -1|unzip -q -P $PW -d out in/$d.zip1.zip
dec gpg --symmetric|${GPG[*]} -d -o out/x in/$d.gpg
dec age x25519|age -d -i age.key -o out/x in/$d.age
EOF
}

folder_ops() {
  cat <<EOF
cp -r|cp -r data/small out/small
enc tarvok|$TVK encrypt -q --password-file pw --dest out $(echo data/small/*)
enc 7z zip aes256 -mx=0|$SEVEN a -tzip -mem=AES256 -mx=0 -p$PW -bso0 -bsp0 out/x.zip data/small
enc zip -e -0|zip -q -r -0 -P $PW out/x.zip data/small
dec tarvok|$TVK decrypt -q --password-file pw --dest out $(echo in/small/*.tvk)
dec 7z zip aes256 -mx=0|$SEVEN x -p$PW -bso0 -bsp0 -y -oout in/small.7z0.zip
dec zip -e -0|unzip -q -P $PW -d out in/small.zip0.zip
EOF
}

DATASETS=("random data/random.bin" "text data/text.txt")

echo "bench: preparing the inputs of the decrypting commands"
mkdir -p in/c in/small
for ds in "${DATASETS[@]}"; do
  read -r d f <<<"$ds"
  $TVK encrypt -q --password-file pw --dest in "$f"
  $TVK encrypt -q --compress --password-file pw --dest in/c "$f"
  openssl enc -aes-256-ctr -pbkdf2 -pass file:pw -in "$f" -out in/$d.ossl
  $SEVEN a -tzip -mem=AES256 -mx=0 -p$PW -bso0 -bsp0 in/$d.7z0.zip "$f"
  $SEVEN a -tzip -mem=AES256 -mx=1 -p$PW -bso0 -bsp0 in/$d.7z1.zip "$f"
  zip -q -0 -P $PW in/$d.zip0.zip "$f"
  zip -q -1 -P $PW in/$d.zip1.zip "$f"
  "${GPG[@]}" --symmetric --cipher-algo AES256 --compress-algo none -o in/$d.gpg "$f"
  age -r "$AGE_RCPT" -o in/$d.age "$f"
  # The round trip must give the bytes back before anything is timed.
  for archive in in/$d.tvk in/c/$d.tvk; do
    clean_out
    $TVK decrypt -q --password-file pw --dest out $archive
    cmp -s "out/[Decrypted]${f#data/}" "$f" || { echo "bench: $archive did not round-trip" >&2; exit 1; }
  done
done
$TVK encrypt -q --password-file pw --dest in/small data/small/*
$SEVEN a -tzip -mem=AES256 -mx=0 -p$PW -bso0 -bsp0 in/small.7z0.zip data/small
zip -q -r -0 -P $PW in/small.zip0.zip data/small

LOAD_BEFORE=$(cut -d' ' -f1-3 /proc/loadavg)
START=$(date +%s)
for rep in $(seq 1 "$REPS"); do
  echo "bench: round $rep of $REPS"
  for ds in "${DATASETS[@]}"; do
    read -r d f <<<"$ds"
    while IFS='|' read -r name cmd; do
      # shellcheck disable=SC2086  # the command line is split on purpose
      timed "$d|$name" $cmd
    done < <(file_ops "$d" "$f")
  done
  while IFS='|' read -r name cmd; do
    # shellcheck disable=SC2086
    timed "folder|$name" $cmd
  done < <(folder_ops)
done
LOAD_AFTER=$(cut -d' ' -f1-3 /proc/loadavg)
ELAPSED=$(($(date +%s) - START))

# ---- the window ----
GUI_LINE=""
if [ "${BENCH_WINDOW:-1}" = 1 ] && [ -x "$GUI_BENCH" ]; then
  echo "bench: the window, offscreen"
  sync
  GUI_LINE=$(QT_QPA_PLATFORM=offscreen "$GUI_BENCH" "$TVK" "$W"/data/random.bin "$PW" "$W"/gui "$REPS" 2>"$W"/window.err | tail -1 || true)
fi
# ---- peak memory on 5 GiB ----
echo "bench: 5 GiB sparse file"
rm -rf in/big && mkdir -p in/big
truncate -s 5G data/big.img
timed "big|enc tarvok" "$TVK" encrypt -q --password-file pw --dest in/big data/big.img
rm -f data/big.img
timed "big|dec tarvok" "$TVK" decrypt -q --password-file pw --dest out in/big/big.tvk
rm -rf in/big out
mkdir -p out

GNUPGHOME=$W/gnupg gpgconf --kill gpg-agent 2>/dev/null || true

# ---- report ----
MED=$W/medians.txt
# Per command: median wall, median CPU (user + system), highest peak RSS in KiB.
awk -F'\t' '
  { w[$1] = w[$1] " " $2; c[$1] = c[$1] " " ($3 + $4); if ($5 > m[$1]) m[$1] = $5; order[$1] = order[$1] ? order[$1] : ++n; key[n] = $1 }
  function median(list,   a, k, i, j, t) {
    k = split(list, a, " ")
    for (i = 2; i <= k; i++) { t = a[i]; for (j = i - 1; j >= 1 && a[j] > t; j--) a[j + 1] = a[j]; a[j + 1] = t }
    return k % 2 ? a[(k + 1) / 2] : (a[k / 2] + a[k / 2 + 1]) / 2
  }
  END { for (i = 1; i <= n; i++) { k = key[i]; printf "%s\t%.4f\t%.3f\t%d\n", k, median(w[k]), median(c[k]), m[k] } }
' "$RAW" >"$MED"

get() { awk -F'\t' -v k="$1" -v f="$2" '$1 == k { print $f }' "$MED"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
le() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a <= b) }'; }

table() {
  local d=$1 bytes=$2 ref=$3
  local refwall
  refwall=$(get "$d|$ref" 2)
  echo "| command | median s | MB/s | × $ref | CPU s | peak RSS MiB |"
  echo "|---|---:|---:|---:|---:|---:|"
  awk -F'\t' -v d="$d" -v bytes="$bytes" -v ref="$refwall" '
    index($1, d "|") == 1 {
      printf "| %s | %.3f | %.0f | %.2f | %.2f | %.1f |\n", substr($1, length(d) + 2), $2, bytes / $2 / 1e6, $2 / ref, $3, $4 / 1024 }
  ' "$MED"
}

verdict() { if "$@"; then echo "met"; else echo "**not met**"; fi; }

targets=()
check_speed() {
  local d=$1 dir=$2
  local t c best peer
  t=$(get "$d|$dir tarvok" 2)
  c=$(get "$d|cp" 2)
  best=$(awk -F'\t' -v p="$d|$dir " 'index($1, p) == 1 && $1 !~ /tarvok/ { if (!b || $2 < b) { b = $2; n = $1 } } END { print b "\t" n }' "$MED")
  peer=${best#*$'\t'}
  best=${best%%$'\t'*}
  local ok="met"
  le "$(ratio "$t" "$c")" 1.6 && awk -v a="$t" -v b="$best" 'BEGIN { exit !(a < b) }' || ok="**not met**"
  targets+=("| $dir $d 256 MiB, stored: ≤ 1.6 × cp and ahead of every peer | $(ratio "$t" "$c") × cp; fastest peer ${peer#*|} $(ratio "$best" "$c") × cp | $ok |")
}
for d in random text; do
  check_speed $d enc
  check_speed $d dec
  t=$(get "$d|enc tarvok --compress" 2)
  z=$(get "$d|enc zip -e -1" 2)
  targets+=("| --compress on $d: no slower than zip -e -1 | $(ratio "$t" "$(get "$d|cp" 2)") × cp vs $(ratio "$z" "$(get "$d|cp" 2)") × cp | $(verdict le "$t" "$z") |")
done
for dir in enc dec; do
  t=$(get "folder|$dir tarvok" 2)
  c=$(get "folder|cp -r" 2)
  targets+=("| $dir 1,000 files of 4 KiB in one call: ≤ 2 × cp -r | $(ratio "$t" "$c") × cp -r | $(verdict le "$(ratio "$t" "$c")" 2) |")
done
peak=0
for k in "random|enc tarvok" "random|dec tarvok" "text|enc tarvok" "text|dec tarvok" \
  "random|enc tarvok --compress" "random|dec tarvok --compress" "big|enc tarvok" "big|dec tarvok"; do
  v=$(get "$k" 4)
  [ "${v:-0}" -gt "$peak" ] && peak=$v
done
small_peak=$(for k in "random|enc tarvok" "random|dec tarvok"; do get "$k" 4; done | sort -n | tail -1)
big_peak=$(for k in "big|enc tarvok" "big|dec tarvok"; do get "$k" 4; done | sort -n | tail -1)
targets+=("| peak memory ≤ 32 MiB, the same for 256 MiB and 5 GiB | 256 MiB: $((small_peak / 1024)) MiB, 5 GiB: $((big_peak / 1024)) MiB (highest of all tarvok runs: $((peak / 1024)) MiB) | $(verdict le "$peak" $((32 * 1024))) |")
if [ -n "$GUI_LINE" ]; then
  # The window benchmark prints: <window s> <cli s> <longest gap ms>
  read -r gw gc gg <<<"$GUI_LINE"
  targets+=("| window EnCrypt of 256 MiB within 1.2 × the CLI | ${gw} s vs ${gc} s: $(ratio "$gw" "$gc") × | $(verdict le "$(ratio "$gw" "$gc")" 1.2) |")
  targets+=("| no gap between event-loop turns above 50 ms | longest ${gg} ms | $(verdict le "$gg" 50) |")
else
  targets+=("| window targets | not measured (no Qt build: BENCH_WINDOW=0 or Qt6 missing) | — |")
fi

FS_TYPE=$(findmnt -n -o FSTYPE -T "$W" 2>/dev/null || stat -f -c %T "$W")
{
  echo "# Tarvok against its peers"
  echo
  echo "Written by \`bash bench/run.sh\` on $(date -u '+%Y-%m-%d %H:%M UTC'); tarvok $(git -C "$ROOT" rev-parse --short HEAD)."
  echo
  echo "- machine: $(nproc) CPUs, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//'), kernel $(uname -r), $(awk '/MemTotal/ { printf "%.0f GiB", $2 / 1048576 }' /proc/meminfo) RAM"
  echo "- scratch folder on $FS_TYPE; warm page cache; load average $LOAD_BEFORE before, $LOAD_AFTER after (other work shares the machine)"
  echo "- $REPS rounds, every command once per round in turn; medians of whole processes ($ELAPSED s of timing)"
  echo "- peers: $(openssl version | cut -d' ' -f1-2), $($SEVEN | awk 'NF { print $1, $2, $3; exit }'), $(zip -v | awk 'NR == 2 { print $3, $4 }'), $(gpg --version | head -1), age $(age --version)"
  echo
  echo "## Targets"
  echo
  echo "| target | measured | |"
  echo "|---|---|---|"
  printf '%s\n' "${targets[@]}"
  echo
  echo "## 256 MiB of random bytes"
  echo
  table random $((256 * MiB)) cp
  echo
  echo "## 256 MiB of text"
  echo
  table text $((256 * MiB)) cp
  echo
  echo "## 1,000 files of 4 KiB"
  echo
  table folder 4096000 "cp -r"
  echo
  echo "## 5 GiB sparse file, tarvok-cli once each"
  echo
  table big $((5 << 30)) "enc tarvok"
} >"$OUT_MD"
echo "bench: wrote $OUT_MD"
cat "$OUT_MD"
exit 0
}
