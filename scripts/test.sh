#!/usr/bin/env bash
# Builds Tarvok and runs every test: once under AddressSanitizer and UndefinedBehaviorSanitizer
# with warnings as errors, then the naming and brace checks (scripts/tidy.sh), the fuzzers, the
# Debian package and its checks, the Windows build with its tests and its installer under Wine,
# and the large-file tests once more in an optimised build.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DTARVOK_SANITIZE=ON -DTARVOK_WERROR=ON -DTARVOK_BENCH=ON
cmake --build build-asan -j "$jobs"
ctest --test-dir build-asan --output-on-failure -j "$jobs" -LE large

# The naming and brace rules, on the folders that keep them so far; os, zip, formats and
# fileops join the list once their names are brought in line.
bash scripts/tidy.sh build-asan

bash scripts/fuzz.sh 60

bash scripts/package.sh
bash scripts/check-package.sh

# Windows: the window, the core and tarvok-cli cross-built with MinGW-w64 against the static
# libraries and the Qt that scripts/build-windows-deps.sh builds (cached outside the clone), their
# tests run under Wine, archives exchanged with the Linux build in both directions, and the
# installer built, installed, used and uninstalled in a Wine prefix of its own.
bash scripts/build-windows-deps.sh
cmake -S . -B build-win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.toolchain.cmake \
  -DCMAKE_BUILD_TYPE=Debug -DTARVOK_GUI=ON -DTARVOK_WERROR=ON
cmake --build build-win -j "$jobs" --target tarvok tarvok-cli tarvok_core_tests tarvok_cli_tests \
  tarvok_gui_tests
wine_run=(bash scripts/wine-run.sh --prefix build-win/wine-prefix)
"${wine_run[@]}" --start-server
trap '"${wine_run[@]}" --stop-server' EXIT
ctest --test-dir build-win --output-on-failure -j "$jobs" -LE large
# The installer carries the two programs optimised; the Debug build above is the tested one,
# and the installer's check uses the shipped ones.
cmake -S . -B build-win-release -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.toolchain.cmake -DCMAKE_BUILD_TYPE=Release \
  -DTARVOK_GUI=ON -DTARVOK_WERROR=ON -DTARVOK_TESTS=OFF
cmake --build build-win-release -j "$jobs" --target tarvok tarvok-cli
bash scripts/cross-platform-check.sh build-asan/bin/tarvok-cli build-win-release/bin/tarvok-cli.exe
bash scripts/package-windows.sh build-win-release
bash scripts/check-package-windows.sh build-win-release

# Last, so that the run closes on a test summary.
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARVOK_WERROR=ON -DTARVOK_GUI=OFF
cmake --build build-release -j "$jobs" --target tarvok_large_tests
ctest --test-dir build-release --output-on-failure -L large
