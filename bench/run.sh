#!/usr/bin/env bash
# Tarvok against its peers, whole processes side by side in one run, written to bench/RESULTS.md.
#
#   bash bench/run.sh            (REPS=5 by default; BENCH_DIR picks the scratch folder,
#                                 SETTLE_SECONDS a pause before every command)
#
# Installs its tools from Debian packages, builds tarvok-cli in Release (build-bench), then for
# 256 MiB of random bytes, 256 MiB of text and a folder of 1,000 files of 4 KiB times every
# command REPS times, alternating (each round runs every command once), and reports medians:
# wall time, MB/s of the plaintext, the ratio to cp of the same bytes, CPU time and peak RSS.
# Inputs are read once before timing, so the page cache is warm; outputs are removed between
# runs, outside the timing. Then Tarvok 2 (--format 2) beside its peers: 1 GiB of random bytes
# and a one-byte file (whose time is the key derivation's) encrypted and decrypted REPS_GIB
# times (3 by default), each decrypt reading what the encrypt before it wrote, so that at most
# 3 GiB are on disk at once, beside the floor: cp, dd (1 MiB and 256 KiB writes) and the cipher
# alone on one core (openssl speed). Ends with a peak-memory check of tarvok-cli in both formats on a
# 5 GiB sparse file (10 GiB on disk for a moment: the archive and its output), a copy of
# /usr/share/doc encrypted and decrypted folder by folder against cp -r, hostile Tarvok 2
# headers (the largest accepted key derivation, timed once, and refused ones) and, when the Qt
# build is there, the window benchmark.
# The whole script is one block, read before it runs, so editing the file meanwhile is safe.
{
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
REPS=${REPS:-5}
REPS_GIB=${REPS_GIB:-3}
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
# age takes a passphrase only from a terminal: script(1) lends it one and types the passphrase
# (twice, for the confirmation when encrypting).
printf '#!/bin/sh\nprintf "%%s\\n%%s\\n" %s %s | script -qefc "age $*" /dev/null\n' "$PW" "$PW" >age-pass
chmod +x age-pass

echo "bench: making the data in $W"
head -c $((256 * MiB)) /dev/urandom >data/random.bin
# Words of a fixed vocabulary in sentences: compresses about as well as prose (deflate ~2.5:1).
perl -e 'srand(7); my @w = map { join "", map { chr(97 + int(rand(26))) } 1 .. 2 + int(rand(8)) } 1 .. 6000;
  my $o = ""; while (length($o) < (4 << 20)) {
    $o .= ucfirst(join(" ", map { $w[int(rand(rand(@w)))] } 1 .. 4 + int(rand(12)))) . ".\n" }
  print substr($o, 0, 4 << 20) x 64' >data/text.txt
for i in $(seq -w 1 1000); do head -c 4096 /dev/urandom >data/small/f$i.bin; done
head -c 1 /dev/urandom >data/one.bin
cat data/random.bin data/text.txt data/small/* >/dev/null

RAW=$W/raw.txt
: >"$RAW"
# Every command starts with nothing left to write back: a backlog of dirty pages from the
# previous one (or from making the inputs) would throttle whichever command comes next.
# SETTLE_SECONDS (0 unless set) waits after that as well: on a virtual machine that reports
# free memory to its host, a command that starts right after a large output was deleted writes
# into memory the host still backs, and one that starts later pays for the host to back it
# again (bench/PROFILE.md); a pause of a few seconds gives every command the same start.
clean_out() {
  rm -rf "$W"/out && mkdir -p "$W"/out
  sync
  sleep "${SETTLE_SECONDS:-0}"
}

# timed NAME CMD...: one whole process, wall from the shell's clock, CPU and RSS from GNU time.
# The command must exit with WANT_STATUS (0 unless set); its standard output is kept in cmd.out.
timed() {
  local name=$1
  shift
  clean_out
  # The rows that delete their sources get a fresh copy of the 1,000 files, outside the timing.
  if [[ $name == *"delete source"* || $name == *"rm -r"* ]]; then
    cp -r data/small out/src
    sync
  fi
  local t0=$EPOCHREALTIME rc=0
  /usr/bin/time -o "$W"/time.out -f "%U %S %M" "$@" </dev/null >"$W"/cmd.out 2>"$W"/err.out || rc=$?
  if [ "$rc" -ne "${WANT_STATUS:-0}" ]; then
    echo "bench: $name exited with $rc:" >&2
    cat "$W"/err.out >&2
    exit 1
  fi
  local t1=$EPOCHREALTIME
  local u s m
  # GNU time puts a line about a non-zero exit status before its own.
  read -r u s m < <(tail -n 1 "$W"/time.out)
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
enc tarvok|$TVK encrypt -q --format 1 --password-file pw --dest out $f
enc tarvok --compress|$TVK encrypt -q --format 1 --compress --password-file pw --dest out $f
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
enc tarvok|$TVK encrypt -q --format 1 --password-file pw --dest out $(echo data/small/*)
enc tarvok 2|$TVK encrypt -q --format 2 --password-file pw --dest out $(echo data/small/*)
enc tarvok 2, 1 byte|$TVK encrypt -q --format 2 --password-file pw --dest out data/one.bin
enc 7z zip aes256 -mx=0|$SEVEN a -tzip -mem=AES256 -mx=0 -p$PW -bso0 -bsp0 out/x.zip data/small
enc zip -e -0|zip -q -r -0 -P $PW out/x.zip data/small
enc tarvok, delete source|$TVK encrypt -q --format 1 --delete-source --password-file pw --dest out $(cd data/small && printf 'out/src/%s ' *)
cp -r, sync -f, rm -r|bash copy-sync-remove.sh
dec tarvok|$TVK decrypt -q --password-file pw --dest out $(echo in/small/*.tvk)
dec tarvok 2|$TVK decrypt -q --password-file pw --dest out $(echo in/small2/*.tvk)
dec tarvok 2, 1 byte|$TVK decrypt -q --password-file pw --dest out in/one.bin.tvk
dec 7z zip aes256 -mx=0|$SEVEN x -p$PW -bso0 -bsp0 -y -oout in/small.7z0.zip
dec zip -e -0|unzip -q -P $PW -d out in/small.zip0.zip
EOF
}

DATASETS=("random data/random.bin" "text data/text.txt")

echo "bench: preparing the inputs of the decrypting commands"
mkdir -p in/c in/small in/small2
# What "delete source" must beat: a copy, one flush of its file system, then the sources go.
printf '%s\n' 'cp -r out/src out/small && sync -f out/small && rm -r out/src' >copy-sync-remove.sh
for ds in "${DATASETS[@]}"; do
  read -r d f <<<"$ds"
  $TVK encrypt -q --format 1 --password-file pw --dest in "$f"
  $TVK encrypt -q --format 1 --compress --password-file pw --dest in/c "$f"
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
$TVK encrypt -q --format 1 --password-file pw --dest in/small data/small/*
$TVK encrypt -q --format 2 --password-file pw --dest in/small2 data/small/*
$TVK encrypt -q --format 2 --password-file pw --dest in data/one.bin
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

# ---- Tarvok 2 beside its peers: 1 GiB, and one byte for what each key derivation costs ----
echo "bench: 1 GiB of random bytes, Tarvok 2 and its peers"
rm -rf in mid # the inputs of the rounds above are no longer needed
mkdir -p mid
head -c $((1024 * MiB)) /dev/urandom >data/gib.bin
cat data/gib.bin >/dev/null

# name|encrypt $f into mid/|decrypt it from mid/ into out/
pair_ops() {
  local f=$1 n
  n=$(basename "$f" .bin)
  cat <<EOF
tarvok 2|$TVK encrypt -q --format 2 --password-file pw --dest mid $f|$TVK decrypt -q --password-file pw --dest out mid/$n.bin.tvk
age -p|./age-pass -p -o mid/x.age $f|./age-pass -d -o out/x mid/x.age
gpg --symmetric|${GPG[*]} --symmetric --cipher-algo AES256 --compress-algo none -o mid/x.gpg $f|${GPG[*]} -d -o out/x mid/x.gpg
7z aes256 -mx=0|$SEVEN a -t7z -mx=0 -p$PW -bso0 -bsp0 mid/x.7z $f|$SEVEN x -p$PW -bso0 -bsp0 -y -oout mid/x.7z
openssl aes-256-ctr|openssl enc -aes-256-ctr -pbkdf2 -pass file:pw -in $f -out mid/x.ossl|openssl enc -d -aes-256-ctr -pbkdf2 -pass file:pw -in mid/x.ossl -out out/x
EOF
}

for rep in $(seq 1 "$REPS_GIB"); do
  echo "bench: 1 GiB round $rep of $REPS_GIB"
  for ds in "gib data/gib.bin" "byte data/one.bin"; do
    read -r d f <<<"$ds"
    timed "$d|cp" cp "$f" out/copy
    # The floor beside cp: dd's plain reads and writes, at 1 MiB and at the 256 KiB a write of
    # Tarvok takes (bench/PROFILE.md: on this virtual machine the size of a write matters).
    timed "$d|dd bs=1M" dd if="$f" of=out/copy bs=1M status=none
    timed "$d|dd bs=256k" dd if="$f" of=out/copy bs=256k status=none
    while IFS='|' read -r name enc dec; do
      # shellcheck disable=SC2086  # the command lines are split on purpose
      timed "$d|enc $name" $enc
      # shellcheck disable=SC2086
      timed "$d|dec $name" $dec
      # The first round checks that every tool gives the bytes back.
      if [ "$rep" = 1 ] && ! cmp -s "$(find out -type f | head -1)" "$f"; then
        echo "bench: $name did not round-trip $f" >&2
        exit 1
      fi
      rm -rf mid && mkdir mid
    done < <(pair_ops "$f")
  done
done
rm -f data/gib.bin
# The cipher alone, on one core: ChaCha20-Poly1305 in libcrypto, 1 MiB at a time.
CIPHER_MBS=$(openssl speed -seconds 2 -bytes $MiB -evp chacha20-poly1305 2>/dev/null |
  awk '/^ChaCha20-Poly1305|^chacha20-poly1305/ { v = $NF; sub(/k$/, "", v); printf "%.0f", v / 1000 }')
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
truncate -s 5G data/big.img
for format in 1 2; do
  name="tarvok"
  [ $format = 1 ] || name="tarvok 2"
  rm -rf in/big && mkdir -p in/big
  timed "big|enc $name" "$TVK" encrypt -q --format $format --password-file pw --dest in/big data/big.img
  timed "big|dec $name" "$TVK" decrypt -q --password-file pw --dest out in/big/big.tvk
  rm -rf in/big out
  mkdir -p out
done
rm -f data/big.img

# ---- peak memory on 20,000 tiny files, named in a list ----
echo "bench: 20,000 tiny files through --files-from"
rm -rf many && mkdir many
python3 -c '
import os
for i in range(20000):
    with open(f"many/f{i:05d}.txt", "wb") as f:
        f.write(b"x" * (i % 7))
'
find "$W"/many -type f -print0 >many.list
MANY_PATHS=$(($(stat -c %s many.list) - 20000))  # the paths less their NULs
/usr/bin/time -o many.time -f %M "$TVK" encrypt -q --format 1 --delete-source --password-file pw --null --files-from many.list
MANY_RSS=$(tail -n 1 many.time)
rm -rf many many.list many.time

# ---- a tree of folders: a copy of /usr/share/doc ----
# Whether the decrypted tree is the plain one: the same folders, the same files (each as
# "[Decrypted]" + its name), byte for byte.
tree_round_trips() {
  local plain=$1 decrypted=$2 f
  cmp -s <(cd "$plain" && find . -type d | LC_ALL=C sort) \
    <(cd "$decrypted" && find . -type d | LC_ALL=C sort) || return 1
  cmp -s <(cd "$plain" && find . -type f | LC_ALL=C sort) \
    <(cd "$decrypted" && find . -type f | sed 's|/\[Decrypted\]\([^/]*\)$|/\1|' | LC_ALL=C sort) ||
    return 1
  while IFS= read -r f; do
    cmp -s "$plain/$f" "$decrypted/${f%/*}/[Decrypted]${f##*/}" || return 1
  done < <(cd "$plain" && find . -type f)
}

# Timed once tarvok-cli walks folders itself (--recursive); until then the report says so.
TREE_NOTE="not measured: this tarvok-cli has no --recursive"
if "$TVK" --help 2>&1 | grep -q -- '--recursive'; then
  echo "bench: a folder tree, /usr/share/doc"
  rm -rf tree treein && mkdir -p tree treein
  cp -r /usr/share/doc tree/doc
  # Only what the list takes: no links, nothing hidden, every file writable, so that every
  # command ends with status 0 and every file makes the round trip.
  find tree/doc -name '.*' -prune -exec rm -rf {} +
  find tree/doc -type l -delete
  chmod -R u+w tree/doc
  # The 1.0 format names an archive by the file's name less its last four characters and stores
  # at most 60 characters of Windows-1252: a file whose archive would meet an earlier one's in
  # its folder (pmdemo1.pp, pmdemo1.rc), or whose name it cannot store, goes too.
  find tree/doc -type f | LC_ALL=C sort | perl -CSD -ne 'chomp; my ($d, $n) = m{^(.*)/([^/]*)$};
    my $k = length($n) > 4 ? substr($n, 0, length($n) - 4) : $n;
    if (length($n) > 60 || $n =~ /[^\x{20}-\x{7E}\x{A0}-\x{FF}]/ || $seen{"$d/$k"}++) {
      unlink $_ or die "$_: $!\n" }'
  find tree/doc -depth -type d -empty -delete
  TREE_FILES=$(find tree/doc -type f | wc -l)
  TREE_BYTES=$(du -sb tree/doc | cut -f1)
  "$TVK" encrypt -q --format 1 --recursive --password-file pw --dest treein tree/doc
  clean_out
  "$TVK" decrypt -q --recursive --password-file pw --dest out treein/doc
  if ! tree_round_trips tree/doc out/doc; then
    echo "bench: the folder tree did not round-trip" >&2
    exit 1
  fi
  for rep in $(seq 1 "$REPS"); do
    timed "tree|cp -r" cp -r tree/doc out/doc
    timed "tree|enc tarvok --recursive" "$TVK" encrypt -q --format 1 --recursive --password-file pw --dest out tree/doc
    timed "tree|dec tarvok --recursive" "$TVK" decrypt -q --recursive --password-file pw --dest out treein/doc
  done
  TREE_NOTE="$TREE_FILES files in $(find tree/doc -type d | wc -l) folders, $((TREE_BYTES / MiB)) MiB"
  rm -rf tree treein
fi

# ---- hostile Tarvok 2 headers ----
echo "bench: hostile Tarvok 2 headers"
rm -rf hostile && mkdir hostile
"$TVK" encrypt -q --format 2 --password-file pw --dest hostile data/one.bin
# A u32 as the printf escapes of its four bytes, little-endian.
le32() { printf '\\%03o\\%03o\\%03o\\%03o' $(($1 & 255)) $(($1 >> 8 & 255)) $(($1 >> 16 & 255)) $(($1 >> 24 & 255)); }
# with_cost NAME T M: the one-byte file with a header that asks for t iterations and m KiB.
with_cost() {
  cp hostile/one.bin.tvk "hostile/$1.tvk"
  # shellcheck disable=SC2059  # the escapes are the format
  printf "$(le32 "$2")$(le32 "$3")" | dd of="hostile/$1.tvk" bs=1 seek=12 conv=notrunc status=none
}
with_cost largest-t1 1 2097152
with_cost largest 16 2097152
with_cost memory-over 1 2097153
with_cost iterations-over 17 262144
# The header's MAC no longer matches: after the derivation the file reads as a wrong password
# (exit status 1, and the 8-second wait, which the CPU time leaves out).
hostile_runs=("largest-t1|accepted maximum memory, t = 1")
[ "${BENCH_HOSTILE_FULL:-1}" = 1 ] && hostile_runs+=("largest|accepted maximum, t = 16, m = 2097152 KiB")
for run in "${hostile_runs[@]}"; do
  WANT_STATUS=1 timed "hostile|${run#*|}" "$TVK" decrypt --password-file pw --dest out "hostile/${run%%|*}.tvk"
  grep -q "Wrong Password" "$W"/cmd.out || { echo "bench: ${run%%|*}: no wrong password" >&2; exit 1; }
done
for f in memory-over iterations-over; do
  WANT_STATUS=1 timed "hostile|refused: $f" "$TVK" decrypt --password-file pw --dest out "hostile/$f.tvk"
  grep -q "has key derivation parameters out of range" "$W"/cmd.out ||
    { echo "bench: $f was not refused" >&2; exit 1; }
done
rm -rf hostile

GNUPGHOME=$W/gnupg gpgconf --kill gpg-agent 2>/dev/null || true

# ---- report ----
MED=$W/medians.txt
# Per command: median wall, median CPU (user + system), highest peak RSS in KiB.
awk -F'\t' '
  { w[$1] = w[$1] " " $2; c[$1] = c[$1] " " ($3 + $4); if ($5 > m[$1]) m[$1] = $5; if (!($1 in order)) { order[$1] = ++n; key[n] = $1 } }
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
secs() { awk -v a="$1" 'BEGIN { printf "%.3f", a }'; }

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
  targets+=("| $dir 1,000 files of 4 KiB in one call: ≤ 1.2 × cp -r | $(ratio "$t" "$c") × cp -r | $(verdict le "$(ratio "$t" "$c")" 1.2) |")
done
t=$(get "folder|enc tarvok, delete source" 2)
c=$(get "folder|cp -r, sync -f, rm -r" 2)
targets+=("| enc 1,000 files of 4 KiB with --delete-source: ≤ 3 × (cp -r, sync -f, rm -r) | $(ratio "$t" "$c") × | $(verdict le "$(ratio "$t" "$c")" 3) |")
if [ -n "$(get "tree|cp -r" 2)" ]; then
  for dir in enc dec; do
    t=$(get "tree|$dir tarvok --recursive" 2)
    c=$(get "tree|cp -r" 2)
    targets+=("| $dir a copy of /usr/share/doc with --recursive --dest, 1.0: ≤ 1.3 × cp -r | $(ratio "$t" "$c") × cp -r | $(verdict le "$(ratio "$t" "$c")" 1.3) |")
  done
fi
if [ -n "${MANY_RSS:-}" ]; then
  targets+=("| 20,000 tiny files through --files-from: peak RSS ≤ 32 MiB + the paths ($((MANY_PATHS / 1024)) KiB) | $((MANY_RSS / 1024)) MiB | $(verdict le "$MANY_RSS" $((32768 + MANY_PATHS / 1024))) |")
fi
peak=0
for k in "random|enc tarvok" "random|dec tarvok" "text|enc tarvok" "text|dec tarvok" \
  "random|enc tarvok --compress" "random|dec tarvok --compress" "big|enc tarvok" "big|dec tarvok"; do
  v=$(get "$k" 4)
  [ "${v:-0}" -gt "$peak" ] && peak=$v
done
small_peak=$(for k in "random|enc tarvok" "random|dec tarvok"; do get "$k" 4; done | sort -n | tail -1)
big_peak=$(for k in "big|enc tarvok" "big|dec tarvok"; do get "$k" 4; done | sort -n | tail -1)
targets+=("| peak memory ≤ 32 MiB, the same for 256 MiB and 5 GiB | 256 MiB: $((small_peak / 1024)) MiB, 5 GiB: $((big_peak / 1024)) MiB (highest of all tarvok runs: $((peak / 1024)) MiB) | $(verdict le "$peak" $((32 * 1024))) |")

# Tarvok 2: the payload's time is a run's less that of a one-byte file, which is the key
# derivation (and the process).
t2targets=()
gib_cp=$(get "gib|cp" 2)
for dir in enc dec; do
  g=$(get "gib|$dir tarvok 2" 2)
  b=$(get "byte|$dir tarvok 2" 2)
  p=$(awk -v a="$g" -v b="$b" 'BEGIN { printf "%.3f", a - b }')
  t2targets+=("| $dir 1 GiB of random bytes less a one-byte file: ≤ 1.1 × cp | $(secs "$g") s − $(secs "$b") s = $p s: $(ratio "$p" "$gib_cp") × cp ($(secs "$gib_cp") s) | $(verdict le "$(ratio "$p" "$gib_cp")" 1.1) |")
done
for dir in enc dec; do
  t=$(get "folder|$dir tarvok 2" 2)
  one=$(get "folder|$dir tarvok 2, 1 byte" 2)
  c=$(get "folder|cp -r" 2)
  cpu=$(get "folder|$dir tarvok 2" 3)
  cpu1=$(get "folder|$dir tarvok 2, 1 byte" 3)
  # The derivation is nearly all of a one-byte run's CPU time: a run that takes less than two
  # of those derived its key once.
  ok="met"
  le "$t" "$(awk -v a="$one" -v c="$c" 'BEGIN { print a + 2 * c }')" &&
    awk -v a="$cpu" -v b="$cpu1" 'BEGIN { exit !(a < 2 * b) }' || ok="**not met**"
  t2targets+=("| $dir 1,000 files of 4 KiB in one run: one key derivation, ≤ derivation + 2 × cp -r | $(secs "$t") s vs $(secs "$one") s + 2 × $(secs "$c") s; CPU $cpu s, $(ratio "$cpu" "$cpu1") × a one-byte run's: one derivation | $ok |")
done
t2_limit=$((262144 + 32 * 1024))
gib_peak=$(for k in "gib|enc tarvok 2" "gib|dec tarvok 2"; do get "$k" 4; done | sort -n | tail -1)
big2_peak=$(for k in "big|enc tarvok 2" "big|dec tarvok 2"; do get "$k" 4; done | sort -n | tail -1)
t2targets+=("| peak memory ≤ the derivation's 256 MiB + 32 MiB, for 1 GiB and 5 GiB | 1 GiB: $((gib_peak / 1024)) MiB, 5 GiB: $((big2_peak / 1024)) MiB | $(verdict le "$(printf '%s\n' "$gib_peak" "$big2_peak" | sort -n | tail -1)" $t2_limit) |")
h1="hostile|accepted maximum memory, t = 1"
h16="hostile|accepted maximum, t = 16, m = 2097152 KiB"
cpu1=$(get "$h1" 3)
max_peak=$(get "$h1" 4)
if [ -n "$(get "$h16" 3)" ]; then
  cpu16=$(get "$h16" 3)
  max_peak=$(printf '%s\n' "$max_peak" "$(get "$h16" 4)" | sort -n | tail -1)
  spent="t = 16: $cpu16 s of CPU (t = 1: $cpu1 s)"
else
  spent="t = 1: $cpu1 s of CPU, so t = 16 at most 16 × that: $(awk -v a="$cpu1" 'BEGIN { printf "%.1f", 16 * a }') s"
fi
t2targets+=("| the largest accepted header (m = 2 GiB, t = 16) reserves ≤ 2 GiB (+ 32 MiB of the program) and ends | peak $((max_peak / 1024)) MiB; $spent | $(verdict le "$max_peak" $((2097152 + 32 * 1024))) |")
refused_peak=$(for k in "hostile|refused: memory-over" "hostile|refused: iterations-over"; do get "$k" 4; done | sort -n | tail -1)
refused_wall=$(for k in "hostile|refused: memory-over" "hostile|refused: iterations-over"; do get "$k" 2; done | sort -n | tail -1)
t2targets+=("| a header past the range (m = 2097153 KiB, or t = 17) is refused before any derivation | \"has key derivation parameters out of range\" in $(secs "$refused_wall") s, peak $((refused_peak / 1024)) MiB | $(verdict le "$refused_peak" $((32 * 1024))) |")

# The 1 GiB rows beside their one-byte runs: the payload's own time and speed.
table_gib() {
  echo "| command | 1 GiB s | 1 byte s | payload s | payload MB/s | payload × cp | CPU s (1 GiB) | peak RSS MiB |"
  echo "|---|---:|---:|---:|---:|---:|---:|---:|"
  awk -F'\t' -v cp="$gib_cp" '
    index($1, "byte|") == 1 { one[substr($1, 6)] = $2 }
    index($1, "gib|") == 1 { n++; name[n] = substr($1, 5); wall[n] = $2; cpu[n] = $3; rss[n] = $4 }
    END {
      for (i = 1; i <= n; i++) {
        p = wall[i] - one[name[i]]
        speed = "—"
        if (p > 0) speed = sprintf("%.0f", 1073741824 / p / 1e6)
        printf "| %s | %.3f | %.3f | %.3f | %s | %.2f | %.2f | %.1f |\n", name[i], wall[i], one[name[i]], p,
          speed, p / cp, cpu[i], rss[i] / 1024
      }
    }
  ' "$MED"
}

table_hostile() {
  echo "| header | wall s | CPU s | peak RSS MiB |"
  echo "|---|---:|---:|---:|"
  awk -F'\t' 'index($1, "hostile|") == 1 { printf "| %s | %.3f | %.2f | %.1f |\n", substr($1, 9), $2, $3, $4 / 1024 }' "$MED"
}

if [ -n "$GUI_LINE" ]; then
  # The window benchmark prints: <window s> <cli s> <longest gap ms> <longest gap during a key
  # derivation ms> <Tarvok 2 run of one byte s>
  read -r gw gc gg gk gks <<<"$GUI_LINE"
  targets+=("| window EnCrypt of 256 MiB within 1.2 × the CLI | ${gw} s vs ${gc} s: $(ratio "$gw" "$gc") × | $(verdict le "$(ratio "$gw" "$gc")" 1.2) |")
  targets+=("| no gap between event-loop turns above 50 ms | longest ${gg} ms | $(verdict le "$gg" 50) |")
  targets+=("| no gap above 50 ms during a Tarvok 2 key derivation in the window (written cost) | longest ${gk} ms; the one-byte run ${gks} s | $(verdict le "$gk" 50) |")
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
  echo "- scratch folder on $FS_TYPE; warm page cache; ${SETTLE_SECONDS:-0} s pause before every command; load average $LOAD_BEFORE before, $LOAD_AFTER after (other work shares the machine)"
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
  echo "## A folder tree: a copy of /usr/share/doc ($TREE_NOTE)"
  echo
  if [ -n "$(get "tree|cp -r" 2)" ]; then
    table tree "${TREE_BYTES:-0}" "cp -r"
    echo
  fi
  echo "## 5 GiB sparse file, tarvok-cli once each"
  echo
  table big $((5 << 30)) "enc tarvok"
  echo
  echo "## Tarvok 2"
  echo
  echo "\`tarvok-cli encrypt --format 2\` (Argon2id t = 3, m = 256 MiB; ChaCha20-Poly1305 in 1 MiB chunks). The"
  echo "rows of 1,000 files and of the 5 GiB file are in the tables above. $REPS_GIB rounds of the 1 GiB"
  echo "commands; age with a passphrase (scrypt) through script(1), which gives it the terminal it"
  echo "asks for. openssl enc authenticates nothing."
  echo
  echo "| target | measured | |"
  echo "|---|---|---|"
  printf '%s\n' "${t2targets[@]}"
  echo
  echo "### 1 GiB of random bytes, less a one-byte file (each tool's key derivation)"
  echo
  echo "The floor: cp and dd; the cipher alone, ChaCha20-Poly1305 on one core (\`openssl speed\`, 1 MiB"
  echo "blocks), ${CIPHER_MBS:-?} MB/s: $(awk -v m="${CIPHER_MBS:-0}" 'BEGIN { if (m > 0) printf "%.3f", 1073.741824 / m; else print "?" }') s a GiB."
  echo
  table_gib
  echo
  echo "### Hostile headers (decrypting a one-byte file whose header was changed)"
  echo
  echo "The MAC no longer matches a changed header, so an accepted one ends as a wrong password after"
  echo "its derivation (wall time includes the 8-second wait after a wrong password; CPU time does not)."
  echo
  table_hostile
} >"$OUT_MD"
echo "bench: wrote $OUT_MD"
cat "$OUT_MD"
exit 0
}
