#!/usr/bin/env bash
# Load runs of the real tarvok-cli: load.sh CLI CASE
#   many_files    20,000 small files encrypted and decrypted in one run each
#   big_file      one 5 GiB (sparse) file encrypted and decrypted (skipped without 12 GiB free)
#   two_processes two runs with --delete-source on one folder at the same time
#   files_from_20000, files_from_1000000
#                 that many tiny files, named in a NUL-separated list (--files-from - --null),
#                 encrypted and decrypted with --delete-source: peak RSS at most 32 MiB plus
#                 the total length of the paths (skipped without room for the files)
# Each checks that memory stays flat (peak RSS of the child), every file is processed once,
# the log is complete, and nothing is lost.
set -u
CLI=$(realpath "$1")
CASE=$2
FAILS=0
W=$(mktemp -d "${TARVOK_LOAD_DIR:-/tmp}/tarvok-load.XXXXXX")
trap 'rm -rf "$W"' EXIT
echo secret >"$W/pw"

fail() { echo "FAIL [$CASE]: $*"; FAILS=$((FAILS + 1)); }
skip() { echo "SKIPPED: $*"; exit 77; }

# Runs the command, leaving its exit status in RC and its peak RSS in KiB in RSS.
measured() {
    local out
    out=$(python3 -c '
import resource, subprocess, sys
rc = subprocess.run(sys.argv[2:], stdout=open(sys.argv[1], "w"), stderr=subprocess.STDOUT).returncode
print(rc, resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)' "$W/log" "$@")
    RC=${out% *}
    RSS=${out#* }
}

count_lines() { grep -cF -- "$1" "$W/log"; }

case "$CASE" in
many_files)
    D=$W/many
    mkdir -p "$D"
    python3 - "$D" <<'PY'
import os, sys
for i in range(20000):
    with open(os.path.join(sys.argv[1], f"f{i:05d}.txt"), "wb") as f:
        f.write(f"file {i}\n".encode() * (i % 7))
PY
    (cd "$D" && md5sum f*.txt | sort -k2) >"$W/before"
    # The same run over 200 files gives the memory baseline.
    mkdir -p "$W/few"
    cp "$D"/f000*.txt "$D"/f001*.txt "$W/few/"
    measured "$CLI" encrypt --delete-source --password-file "$W/pw" "$W/few"/*.txt
    base=$RSS
    measured "$CLI" encrypt --delete-source --password-file "$W/pw" "$D"/*.txt
    echo "encrypt: 200 files $base KiB, 20000 files $RSS KiB peak RSS"
    [ "$RC" = 0 ] || fail "encrypt exit $RC"
    [ "$(count_lines ' Encrypted in ')" = 20000 ] || fail "$(count_lines ' Encrypted in ') Encrypted lines"
    [ "$(count_lines ' deleted as required')" = 20000 ] || fail "deletion lines missing"
    [ "$(ls "$D" | grep -c '\.tvk$')" = 20000 ] || fail "not 20000 archives"
    [ "$(ls -A "$D" | wc -l)" = 20000 ] || fail "other entries left: $(ls -A "$D" | grep -v tvk | head)"
    [ "$RSS" -lt $((base + 32768)) ] || fail "memory grows with the number of files"
    measured "$CLI" decrypt --delete-source --password-file "$W/pw" "$D"/*.tvk
    echo "decrypt: 20000 files $RSS KiB peak RSS"
    [ "$RC" = 0 ] || fail "decrypt exit $RC"
    [ "$(count_lines ' Decrypted in ')" = 20000 ] || fail "$(count_lines ' Decrypted in ') Decrypted lines"
    [ "$RSS" -lt $((base + 32768)) ] || fail "memory grows with the number of files"
    (cd "$D" && for f in \[Decrypted\]*; do mv -- "$f" "${f#\[Decrypted\]}"; done && md5sum f*.txt | sort -k2) >"$W/after"
    cmp -s "$W/before" "$W/after" || fail "the decrypted files differ from the originals"
    ;;

big_file)
    free=$(df -Pk "$W" | awk 'NR==2 {print $4}')
    [ "$free" -gt $((12 * 1024 * 1024)) ] || skip "less than 12 GiB free under $W"
    truncate -s 5G "$W/big.img"
    printf 'head' | dd of="$W/big.img" conv=notrunc status=none
    printf 'tail' | dd of="$W/big.img" bs=1 seek=$((5 * 1024 * 1024 * 1024 - 4)) conv=notrunc status=none
    measured "$CLI" encrypt --password-file "$W/pw" "$W/big.img"
    echo "encrypt 5 GiB: $RSS KiB peak RSS"
    [ "$RC" = 0 ] || fail "encrypt exit $RC"
    [ "$RSS" -lt 262144 ] || fail "encrypting 5 GiB took $RSS KiB"
    [ "$(count_lines ' Encrypted in ')" = 1 ] || fail "log incomplete"
    measured "$CLI" decrypt --password-file "$W/pw" "$W/big.tvk"
    echo "decrypt 5 GiB: $RSS KiB peak RSS"
    [ "$RC" = 0 ] || fail "decrypt exit $RC"
    [ "$RSS" -lt 262144 ] || fail "decrypting 5 GiB took $RSS KiB"
    cmp -s "$W/big.img" "$W/[Decrypted]big.img" || fail "the decrypted file differs"
    [ -z "$(ls -A "$W" | grep '^\.tarvok-')" ] || fail "temporary files left"
    ;;

two_processes)
    # Both runs take the whole folder with --delete-source: each file must end as its intact
    # source or as one archive holding it, whichever run got there first.
    D=$W/shared
    mkdir -p "$D" "$W/ref"
    for i in $(seq 1 300); do head -c $((i * 997)) /dev/urandom >"$D/s$i.bin"; done
    cp "$D"/*.bin "$W/ref/"
    "$CLI" encrypt --delete-source --password-file "$W/pw" "$D"/*.bin >"$W/a.log" 2>&1 &
    a=$!
    "$CLI" encrypt --delete-source --password-file "$W/pw" "$D"/*.bin >"$W/b.log" 2>&1 &
    b=$!
    wait $a; wait $b
    for i in $(seq 1 300); do
        if [ -e "$D/s$i.bin" ]; then
            cmp -s "$D/s$i.bin" "$W/ref/s$i.bin" || fail "s$i.bin damaged"
        fi
        if [ -e "$D/s$i.tvk" ]; then
            mkdir -p "$W/check"; rm -f "$W/check"/*
            cp "$D/s$i.tvk" "$W/check/"
            "$CLI" decrypt -q --password-file "$W/pw" "$W/check/s$i.tvk" >/dev/null 2>&1 &&
                cmp -s "$W/check/[Decrypted]s$i.bin" "$W/ref/s$i.bin" || fail "s$i.tvk wrong"
        elif [ ! -e "$D/s$i.bin" ]; then
            fail "s$i lost"
        fi
    done
    done_a=$(grep -c ' Encrypted in ' "$W/a.log"); done_b=$(grep -c ' Encrypted in ' "$W/b.log")
    echo "run A encrypted $done_a, run B $done_b"
    [ $((done_a + done_b)) -ge 300 ] || fail "only $((done_a + done_b)) of 300 files encrypted"
    [ -z "$(ls -A "$D" | grep '^\.tarvok-')" ] || fail "temporary files left"
    ;;
files_from_*)
    N=${CASE#files_from_}
    # About 4 KiB and one inode a file, twice over while both the files and their archives exist.
    free_kib=$(df -Pk "$W" | awk 'NR==2 {print $4}')
    free_inodes=$(df -Pi "$W" | awk 'NR==2 {print $4}')
    [ "$free_kib" -gt $((N * 12)) ] && [ "$free_inodes" -gt $((N * 3)) ] ||
        skip "no room for $N files under $W"
    D=$W/tiny
    # A thousand files a folder, as real trees have them: no folder grows unwieldy.
    python3 - "$D" "$N" <<'PY'
import os, sys
root, n = sys.argv[1], int(sys.argv[2])
for i in range(n):
    folder = os.path.join(root, f"d{i // 1000:04d}")
    if i % 1000 == 0:
        os.makedirs(folder)
    with open(os.path.join(folder, f"f{i:07d}.txt"), "wb") as f:
        f.write(f"file {i}\n".encode() * (i % 5))
PY
    find "$D" -type f -print0 >"$W/list"
    # The budget: 32 MiB, plus the paths themselves (the list less its NULs).
    path_bytes=$(($(stat -c %s "$W/list") - N))
    limit=$((32768 + path_bytes / 1024))
    measured_from() { # list, then the command
        local list=$1
        shift
        local out
        out=$(python3 -c '
import resource, subprocess, sys
rc = subprocess.run(sys.argv[3:], stdin=open(sys.argv[2], "rb"), stdout=open(sys.argv[1], "w"),
                    stderr=subprocess.STDOUT).returncode
print(rc, resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)' "$W/log" "$list" "$@")
        RC=${out% *}
        RSS=${out#* }
    }
    start=$(date +%s)
    measured_from "$W/list" "$CLI" encrypt --delete-source --password-file "$W/pw" --null --files-from -
    echo "encrypt: $N files, $RSS KiB peak RSS (limit $limit KiB: 32 MiB + $path_bytes path bytes), $(($(date +%s) - start)) s"
    [ "$RC" = 0 ] || fail "encrypt exit $RC"
    [ "$(count_lines ' Encrypted in ')" = "$N" ] || fail "$(count_lines ' Encrypted in ') Encrypted lines"
    [ "$(count_lines ' deleted as required')" = "$N" ] || fail "deletion lines missing"
    [ "$RSS" -le "$limit" ] || fail "encrypting took $RSS KiB, more than $limit"
    [ "$(find "$D" -type f -name '*.tvk' | wc -l)" = "$N" ] || fail "not $N archives"
    [ "$(find "$D" -type f ! -name '*.tvk' | wc -l)" = 0 ] || fail "other files left"
    find "$D" -type f -print0 >"$W/archives"
    limit=$((32768 + ($(stat -c %s "$W/archives") - N) / 1024))
    start=$(date +%s)
    measured_from "$W/archives" "$CLI" decrypt --delete-source --password-file "$W/pw" --null --files-from -
    echo "decrypt: $N files, $RSS KiB peak RSS, $(($(date +%s) - start)) s"
    [ "$RC" = 0 ] || fail "decrypt exit $RC"
    [ "$(count_lines ' Decrypted in ')" = "$N" ] || fail "$(count_lines ' Decrypted in ') Decrypted lines"
    [ "$RSS" -le "$limit" ] || fail "decrypting took $RSS KiB, more than $limit"
    [ "$(find "$D" -type f -name '\[Decrypted\]f*.txt' | wc -l)" = "$N" ] || fail "not $N files back"
    [ "$(find "$D" -type f ! -name '\[Decrypted\]f*.txt' | wc -l)" = 0 ] || fail "other files left"
    ;;
*)
    echo "unknown case $CASE"; exit 2 ;;
esac
[ "$FAILS" = 0 ] || { tail -20 "$W/log" 2>/dev/null; exit 1; }
echo "PASS [$CASE]"
