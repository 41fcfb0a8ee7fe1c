#!/usr/bin/env bash
# Builds Tarvok and runs every test: once under AddressSanitizer and UndefinedBehaviorSanitizer
# with warnings as errors, then the naming and brace checks (scripts/tidy.sh), the fuzzers, the
# Debian package and its checks, the large-file tests once more in an optimised build, and the
# Windows build with its tests and its installer under Wine. Each stage prints its wall time when
# it ends, and the run ends with a table of them (also when a stage failed). The Windows libraries
# and Qt build in the background beside the Linux stages (see start_windows_libraries).
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

stage_table=()
stage_note=
run_started=$SECONDS

minutes() { printf '%d:%02d' $(($1 / 60)) $(($1 % 60)); }

# On an empty cache the Windows libraries and Qt take longer than any stage, and only the
# Windows stages need them: they build in the background from the start, at nice 10, on the
# cores the Linux stages leave idle (a test waiting on a child process, the fuzzers one at a
# time), and the windows_libraries stage waits for them. With the cache there they are done in a
# moment. The build's own chatter goes to its logs; this one holds its summary.
background_log=build-logs/windows_libraries.log
background_status=build-logs/windows_libraries.status
background_pid=
background_started=

start_windows_libraries() {
  mkdir -p build-logs
  rm -f "$background_status"
  background_started=$SECONDS
  (
    status=0
    nice -n 10 bash scripts/build-windows-deps.sh </dev/null >"$background_log" 2>&1 || status=$?
    echo "$status $SECONDS" >"$background_status"
  ) &
  background_pid=$!
  echo "test.sh: the Windows libraries and Qt build in the background (log: $background_log)"
}

# A background build that failed ends the run at the end of the stage that was running, with
# what it said.
fail_if_background_failed() {
  local status _
  [ -n "$background_started" ] && [ -f "$background_status" ] || return 0
  read -r status _ <"$background_status"
  [ "$status" -eq 0 ] && return 0
  cat "$background_log" >&2
  echo "test.sh: the Windows libraries failed in the background (status $status)" >&2
  return 1
}

# The processes below one; read from /proc so that no tool is needed.
descendants_of() {
  local stat line fields parent pid queue=("$1")
  local -A children=()
  for stat in /proc/[0-9]*/stat; do
    read -r line 2>/dev/null <"$stat" || continue
    # The command name in parentheses may hold spaces: the parent comes after its ")".
    read -r -a fields <<<"${line##*) }"
    children[${fields[1]}]+=" ${line%% *}"
  done
  while [ ${#queue[@]} -gt 0 ]; do
    parent=${queue[0]}
    queue=("${queue[@]:1}")
    for pid in ${children[$parent]:-}; do
      echo "$pid"
      queue+=("$pid")
    done
  done
}

# A run that ends early takes its background build along: stopped first so that it starts
# nothing more, then ended. Its tree stays, and the next run resumes it.
stop_background() {
  [ -n "$background_pid" ] && kill -0 "$background_pid" 2>/dev/null || return 0
  local pids
  # Twice: a process started while the first list was read is in the second.
  for _ in 1 2; do
    pids=$(descendants_of "$background_pid")
    # shellcheck disable=SC2086 # one process id a word
    kill -STOP "$background_pid" $pids 2>/dev/null || true
  done
  # shellcheck disable=SC2086
  kill -TERM $pids "$background_pid" 2>/dev/null || true
  # shellcheck disable=SC2086
  kill -CONT $pids "$background_pid" 2>/dev/null || true
  wait "$background_pid" 2>/dev/null || true
  echo "test.sh: stopped the Windows libraries' build in the background" >&2
}

print_stage_table() {
  local row
  echo
  echo "test.sh: stage times (load average now $(cut -d' ' -f1-3 /proc/loadavg))"
  for row in "${stage_table[@]}"; do
    echo "  $row"
  done
  echo "  total $(minutes $((SECONDS - run_started)))"
}

finish() {
  local status=$?
  stop_background
  print_stage_table
  exit "$status"
}
trap finish EXIT
# A signal ends the run through the EXIT trap, so that the background build ends with it.
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

# Runs one stage (a function below) and records its wall time.
stage() {
  local name=$1 started=$SECONDS
  echo "test.sh: -- $name"
  stage_note=
  "$name"
  stage_table+=("$(printf '%-22s %5s' "$name" "$(minutes $((SECONDS - started)))")${stage_note:+  $stage_note}")
  echo "test.sh: $name took $(minutes $((SECONDS - started)))"
  fail_if_background_failed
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
# the clone (a moment when the cache is there), in the background since the packages stage:
# this stage's time is the wait for them, its note their own wall time.
windows_libraries() {
  wait "$background_pid" || true
  background_pid=
  local status ended
  read -r status ended <"$background_status"
  # On a failure the stage's end shows the log.
  [ "$status" -ne 0 ] || cat "$background_log"
  stage_note="waited; built in the background in $(minutes $((ended - background_started)))"
  return 0
}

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

# With the Linux stages, before the wait for the Windows libraries: a minute more for them to build
# in the background.
large_files() {
  cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARVOK_WERROR=ON -DTARVOK_GUI=OFF
  cmake --build build-release -j "$jobs" --target tarvok_large_tests
  ctest --test-dir build-release --output-on-failure -L large
}

stage packages
start_windows_libraries
stage sanitized_suite
stage tidy
stage fuzzers
stage debian_package
stage large_files
stage windows_libraries
stage windows_suite
stage windows_installer
