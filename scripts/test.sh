#!/usr/bin/env bash
# Builds Tarvok and runs every test: once under AddressSanitizer and UndefinedBehaviorSanitizer
# with warnings as errors, then the naming and brace checks (scripts/tidy.sh), the fuzzers, the
# Debian package and its checks, the Windows build with its tests and its installer under Wine,
# and the large-file tests once more in an optimised build. Each stage prints its wall time when
# it ends, and the run ends with a table of them (also when a stage failed).
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

stage_table=()
run_started=$SECONDS

minutes() { printf '%d:%02d' $(($1 / 60)) $(($1 % 60)); }

print_stage_table() {
  local row
  echo
  echo "test.sh: stage times (load average now $(cut -d' ' -f1-3 /proc/loadavg))"
  for row in "${stage_table[@]}"; do
    echo "  $row"
  done
  echo "  total $(minutes $((SECONDS - run_started)))"
}
trap print_stage_table EXIT

# Runs one stage (a function below) and records its wall time.
stage() {
  local name=$1 started=$SECONDS
  echo "test.sh: -- $name"
  "$name"
  stage_table+=("$(printf '%-22s %s' "$name" "$(minutes $((SECONDS - started)))")")
  echo "test.sh: $name took $(minutes $((SECONDS - started)))"
}

packages() { bash scripts/install-deps.sh; }

sanitized_suite() {
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DTARVOK_SANITIZE=ON -DTARVOK_WERROR=ON -DTARVOK_BENCH=ON
  cmake --build build-asan -j "$jobs"
  ctest --test-dir build-asan --output-on-failure -j "$jobs" -LE large
}

# The naming and brace rules (scripts/tidy.sh says on which folders).
tidy() { bash scripts/tidy.sh build-asan; }

fuzzers() { bash scripts/fuzz.sh 60; }

debian_package() {
  bash scripts/package.sh
  bash scripts/check-package.sh
}

# The static libraries and the Qt for Windows, built from Debian's sources into a cache outside
# the clone (a moment when the cache is there).
windows_libraries() { bash scripts/build-windows-deps.sh; }

# The window, the core and tarvok-cli cross-built with MinGW-w64, their tests run under Wine.
windows_suite() {
  cmake -S . -B build-win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.toolchain.cmake \
    -DCMAKE_BUILD_TYPE=Debug -DTARVOK_GUI=ON -DTARVOK_WERROR=ON
  cmake --build build-win -j "$jobs" --target tarvok tarvok-cli tarvok_core_tests \
    tarvok_cli_tests tarvok_gui_tests
  local wine_run=(bash scripts/wine-run.sh --prefix build-win/wine-prefix)
  "${wine_run[@]}" --start-server
  local status=0
  ctest --test-dir build-win --output-on-failure -j "$jobs" -LE large || status=$?
  "${wine_run[@]}" --stop-server
  return "$status"
}

# The installer carries the two programs optimised; the Debug build above is the tested one,
# and the installer's check and the exchange with the Linux build use the shipped ones.
windows_installer() {
  cmake -S . -B build-win-release -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.toolchain.cmake -DCMAKE_BUILD_TYPE=Release \
    -DTARVOK_GUI=ON -DTARVOK_WERROR=ON -DTARVOK_TESTS=OFF
  cmake --build build-win-release -j "$jobs" --target tarvok tarvok-cli
  # In the tests' Wine prefix, with one server kept up (see scripts/wine-run.sh).
  local wine_run=(bash scripts/wine-run.sh --prefix build-win/wine-prefix)
  "${wine_run[@]}" --start-server
  local status=0
  bash scripts/cross-platform-check.sh build-asan/bin/tarvok-cli \
    build-win-release/bin/tarvok-cli.exe build-win/wine-prefix || status=$?
  "${wine_run[@]}" --stop-server
  [ "$status" -eq 0 ]
  bash scripts/package-windows.sh build-win-release
  bash scripts/check-package-windows.sh build-win-release
}

# Last, so that the run closes on a test summary.
large_files() {
  cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARVOK_WERROR=ON -DTARVOK_GUI=OFF
  cmake --build build-release -j "$jobs" --target tarvok_large_tests
  ctest --test-dir build-release --output-on-failure -L large
}

stage packages
stage sanitized_suite
stage tidy
stage fuzzers
stage debian_package
stage windows_libraries
stage windows_suite
stage windows_installer
stage large_files
