#!/usr/bin/env bash
# Runs a Windows program under Wine, in a Wine prefix of its own (the build's, not the user's
# ~/.wine), with Wine's own diagnostics silenced; the exit status is the program's. CMake uses
# it as the emulator of a Windows build, so ctest runs the test executables through it.
#
#   wine-run.sh [--prefix DIR] program.exe [arguments...]
#   wine-run.sh [--prefix DIR] --start-server | --stop-server
#
# Every program started alone starts a wineserver that ends a moment after the program; a
# program that starts just as that server ends fails at once ("recvmsg: Connection reset by
# peer"). A test run therefore keeps one server up from --start-server to --stop-server.
#
# DIR defaults to $WINEPREFIX, else wine-prefix/ beside this script's caller's build folder.
set -euo pipefail

wine=${TARVOK_WINE:-/usr/lib/wine/wine64}
prefix=${WINEPREFIX:-$PWD/wine-prefix}
if [ "${1:-}" = --prefix ]; then
  prefix=$2
  shift 2
fi
if [ $# -eq 0 ]; then
  echo "usage: wine-run.sh [--prefix DIR] program.exe [arguments...] | --start-server | --stop-server" >&2
  exit 2
fi

# Wine takes only an absolute prefix.
prefix=$(realpath -m "$prefix")
export WINEPREFIX=$prefix
# TARVOK_WINEDEBUG turns Wine's own channels back on to look into a failure (err+all, say).
export WINEDEBUG=${TARVOK_WINEDEBUG:--all}
# No Mono or Gecko: nothing here needs .NET or HTML, and their installers would ask. No
# winemenubuilder: a shortcut or file type a program registers (the installer does) must stay in
# the prefix, not become menu entries, icons and MIME types in the user's own desktop.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
unset DISPLAY WAYLAND_DISPLAY

# Creating a prefix takes seconds and must happen once, not in each of the tests that start
# together on a new prefix.
if [ ! -f "$prefix/system.reg" ]; then
  mkdir -p "$(dirname "$prefix")"
  exec 8>"$prefix.lock"
  flock 8
  if [ ! -f "$prefix/system.reg" ]; then
    "$wine" wineboot --init >/dev/null 2>&1 || true
    "$(dirname "$wine")/wineserver" --wait || true
  fi
  exec 8>&-
fi

wineserver=$(dirname "$wine")/wineserver

# Wine maps the shared user data at a fixed address (0x7ffe0000) as a process starts. With the
# kernel's address-space randomisation another mapping lies there once in some thousands of
# starts, and the program ends at once with status 1 and not a word (Wine's err channel says
# "failed to map the shared user data: c0000018"). The programs run here start with the layout
# fixed, where a sandbox lets a process ask for that.
fixed_layout=()
if setarch "$(uname -m)" -R true 2>/dev/null; then
  fixed_layout=(setarch "$(uname -m)" -R)
fi
case "$1" in
  --start-server)
    # A server a program just left (the test lists read at build time) lives on for a moment,
    # and a second server is refused while it does: it is waited for, then ended if it lingers.
    timeout 15 "$wineserver" --wait </dev/null >/dev/null 2>&1 ||
      "$wineserver" --kill </dev/null >/dev/null 2>&1 || true
    # Persistent until killed; its output goes nowhere, so that it holds no pipe of its caller.
    "$wineserver" --persistent </dev/null >/dev/null 2>&1
    # Wine's own services (services.exe, rpcss...) start with the first program and live as long
    # as the server, keeping the descriptors they were given: started here on /dev/null, not by
    # the first test, whose output pipe they would hold open and ctest would wait on for ever.
    "$wine" cmd /c exit </dev/null >/dev/null 2>&1 || true
    exit 0
    ;;
  --stop-server)
    "$wineserver" --kill </dev/null >/dev/null 2>&1 || true
    exit 0
    ;;
esac

# A process Wine starts on demand while a program runs (the desktop's explorer.exe, a service)
# may outlive the program, keeping the descriptors it inherited from it: a caller reading the
# program's output through a pipe (ctest) would wait for that process, not for the program.
# Without a terminal the output goes through files, handed on once the program has ended.
if [ -t 1 ]; then
  exec "${fixed_layout[@]}" "$wine" "$@"
fi
out=$(mktemp)
err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
status=0
"${fixed_layout[@]}" "$wine" "$@" >"$out" 2>"$err" || status=$?
cat "$out"
cat "$err" >&2
# A program that ends in failure without a word most likely never ran (Wine could not start it):
# its status is the only trace left of why.
if [ "$status" -ne 0 ] && [ ! -s "$out" ] && [ ! -s "$err" ]; then
  echo "wine-run: $1 ended with status $status and wrote nothing" >&2
fi
exit "$status"
