#!/usr/bin/env bash
# The Windows tarvok-cli.exe (the installer's optimised build, under Wine) beside the Linux
# tarvok-cli on the same file, written to bench/WINDOWS.md.
#
#   bash bench/windows.sh        (REPS=3 by default; MIB=500 the file's size; BENCH_DIR the
#                                 scratch folder)
#
# Builds tarvok-cli in Release for Linux (build-bench) and the Windows programs in Release
# (build-win-release, against the libraries of scripts/build-windows-deps.sh, which must have
# run), then encrypts and decrypts MIB MiB of random bytes in both formats with each, REPS times
# alternating, and reports medians beside cp. A Windows row includes starting the program under
# Wine (its server kept up for the run): the "start" row is that cost alone (`--version`).
{
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
REPS=${REPS:-3}
MIB=${MIB:-500}
W=${BENCH_DIR:-${TMPDIR:-/tmp}/tarvok-bench-windows}
OUT_MD=$ROOT/bench/WINDOWS.md

cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARVOK_GUI=OFF >/dev/null
cmake --build build-bench -j 2 --target tarvok-cli >/dev/null
cmake -S . -B build-win-release -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.toolchain.cmake \
  -DCMAKE_BUILD_TYPE=Release -DTARVOK_GUI=ON -DTARVOK_TESTS=OFF >/dev/null
cmake --build build-win-release -j 2 --target tarvok tarvok-cli >/dev/null
LINUX=$ROOT/build-bench/bin/tarvok-cli
WINDOWS=$ROOT/build-win-release/bin/tarvok-cli.exe
wine_run=(bash "$ROOT/scripts/wine-run.sh" --prefix "$W/wine-prefix")

rm -rf "$W"
mkdir -p "$W/out"
cd "$W"
head -c $((MIB << 20)) /dev/urandom >data.bin
printf 'tarvok-bench-password\n' >pw
"${wine_run[@]}" --start-server
trap '"${wine_run[@]}" --stop-server' EXIT
mkdir -p in1 in2
"$LINUX" encrypt -q --format 1 --password-file pw --dest in1 data.bin
"$LINUX" encrypt -q --format 2 --password-file pw --dest in2 data.bin

commands=(
  "cp|cp data.bin out/"
  "start, Windows under Wine|${wine_run[*]} $WINDOWS --version"
  "enc 1.0, Linux|$LINUX encrypt -q --format 1 --password-file pw --dest out data.bin"
  "enc 1.0, Windows under Wine|${wine_run[*]} $WINDOWS encrypt -q --format 1 --password-file pw --dest out data.bin"
  "enc 2, Linux|$LINUX encrypt -q --format 2 --password-file pw --dest out data.bin"
  "enc 2, Windows under Wine|${wine_run[*]} $WINDOWS encrypt -q --format 2 --password-file pw --dest out data.bin"
  "dec 1.0, Linux|$LINUX decrypt -q --password-file pw --dest out in1/data.tvk"
  "dec 1.0, Windows under Wine|${wine_run[*]} $WINDOWS decrypt -q --password-file pw --dest out in1/data.tvk"
  "dec 2, Linux|$LINUX decrypt -q --password-file pw --dest out in2/data.bin.tvk"
  "dec 2, Windows under Wine|${wine_run[*]} $WINDOWS decrypt -q --password-file pw --dest out in2/data.bin.tvk"
)

declare -A times
for ((round = 0; round < REPS; round++)); do
  for entry in "${commands[@]}"; do
    name=${entry%%|*}
    command=${entry#*|}
    rm -rf out && mkdir out
    start=$(date +%s.%N)
    $command >/dev/null
    end=$(date +%s.%N)
    times[$name]+="$(echo "$end - $start" | bc) "
  done
done

median() { tr ' ' '\n' | sed '/^$/d' | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
cp_s=$(echo "${times[cp]}" | median)
{
  echo "# Tarvok on Windows (under Wine) beside Linux"
  echo
  echo "$MIB MiB of random bytes, median of $REPS, $(date -u +%Y-%m-%d), load average" \
    "$(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores; written by \`bench/windows.sh\`."
  echo "The Windows programs are the installer's (Release, MinGW-w64); each of their rows"
  echo "includes starting them under Wine (the \"start\" row)."
  echo
  echo "| command | median s | × cp |"
  echo "|---|---:|---:|"
  for entry in "${commands[@]}"; do
    name=${entry%%|*}
    s=$(echo "${times[$name]}" | median)
    printf '| %s | %.3f | %.2f |\n' "$name" "$s" "$(echo "$s / $cp_s" | bc -l)"
  done
} >"$OUT_MD"
cat "$OUT_MD"
cd "$ROOT"
rm -rf "$W"
exit 0
}
