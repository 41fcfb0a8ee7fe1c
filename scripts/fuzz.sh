#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer, UndefinedBehaviorSanitizer) in
# build-fuzz and runs each for the given number of seconds (default 60):
#   bash scripts/fuzz.sh [seconds]
# Seeds come from the test fixtures; what the fuzzer learns stays in build-fuzz/corpus for the
# next run. A crash or a broken invariant stops the script and leaves the input in
# build-fuzz/artifacts: add it to tests/data/vectors with a test before fixing it.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}

CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTARVOK_FUZZ=ON -DTARVOK_GUI=OFF >/dev/null
cmake --build build-fuzz -j "${JOBS:-2}" --target fuzz_header fuzz_decrypt fuzz_decrypt2 fuzz_names

seeds=build-fuzz/seeds
rm -rf "$seeds"
mkdir -p "$seeds/header" "$seeds/decrypt" "$seeds/decrypt2" "$seeds/names" build-fuzz/artifacts
# Archives: every test vector and ZIP fixture. Headers: the entries the vector generator makes.
cp tests/data/vectors/*.tvk tests/data/zip/*.zip "$seeds/decrypt/"
# Tarvok 2: the project's vectors, made with the cheap test cost (t = 1, m = 8192) and the
# password fuzz_decrypt2 uses, so the fuzzer gets past the header MAC from the start.
cp tests/data/vectors2/*.tvk "$seeds/decrypt2/"
python3 - "$seeds" <<'PY'
import os, sys
sys.path.insert(0, "tests/data/vectors")
import make_vectors as m
seeds = sys.argv[1]
for i, (name, pw) in enumerate([(b"report.doc", b"secret"), (b"caf\xe9.txt", b"secret"),
                                (b"n" * 60, b"x" * 255), (b"a", b"123456")]):
    with open(os.path.join(seeds, "header", f"h{i}"), "wb") as f:
        f.write(m.header(name, pw) + b"payload")
for i, s in enumerate([b"report.doc\0/out", b"..\0/x", b"caf\xc3\xa9.txt\0/a/b", b"abc",
                       b"a\\b\0/", b"[Decrypted]x.tvk\0/out/"]):
    with open(os.path.join(seeds, "names", f"n{i}"), "wb") as f:
        f.write(s)
PY
# Archives made by tarvok-cli itself, when a build of it is at hand.
cli=$(ls build*/bin/tarvok-cli 2>/dev/null | head -1 || true)
if [ -n "$cli" ]; then
  tmp=$(mktemp -d)
  echo secret >"$tmp/pw"
  head -c 3000 /dev/urandom >"$tmp/random.bin"
  : >"$tmp/empty.txt"
  "$cli" encrypt -q --format 1 --password-file "$tmp/pw" "$tmp/random.bin" "$tmp/empty.txt" || true
  "$cli" encrypt -q --format 1 --compress --password-file "$tmp/pw" --dest "$seeds/decrypt" "$tmp/random.bin" || true
  cp "$tmp"/*.tvk "$seeds/decrypt/" 2>/dev/null || true
  rm -rf "$tmp"
fi

export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
for target in header decrypt decrypt2 names; do
  corpus=build-fuzz/corpus/$target
  mkdir -p "$corpus"
  echo "== fuzz_$target for ${seconds}s"
  build-fuzz/bin/fuzz_$target "$corpus" "$seeds/$target" -max_total_time="$seconds" \
    -timeout=20 -rss_limit_mb=2048 -max_len=131072 -print_final_stats=1 \
    -artifact_prefix="build-fuzz/artifacts/$target-" 2>&1 | grep -vE '^#[0-9]+.*(NEW|REDUCE|pulse)' || {
    echo "fuzz_$target found a failure: see build-fuzz/artifacts/" >&2
    exit 1
  }
done
