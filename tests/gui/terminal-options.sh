#!/usr/bin/env bash
# `tarvok --help` and `tarvok --version` print and end without a window: run with no display at
# all, a start that made its window would fail instead of printing. A start without a display, or
# with an unknown option, says so on standard error and ends with status 2.
#   tests/gui/terminal-options.sh TARVOK
set -uo pipefail
tarvok=$1
failed=0
fail() {
  echo "terminal-options: $*" >&2
  failed=1
}
run() {
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM timeout 30 "$tarvok" "$@"
}

out=$(run --help) || fail "--help exited with $?"
grep -q -- '--version' <<<"$out" || fail "--help does not list --version: $out"
grep -q 'FILE' <<<"$out" || fail "--help does not name the FILE arguments: $out"

out=$(run --version) || fail "--version exited with $?"
[ "$out" = "Tarvok 1.0" ] || fail "--version printed '$out'"

for short in -h --help-all; do
  out=$(run "$short") || fail "$short exited with $?"
  grep -q -- '--version' <<<"$out" || fail "$short printed no help: $out"
done
err=$(run 2>&1 >/dev/null)
status=$?
[ "$status" = 2 ] || fail "a start without a display exited with $status: $err"
grep -q 'no display could be reached' <<<"$err" || fail "without a display it said: $err"
grep -q 'Reinstalling' <<<"$err" && fail "without a display it still says Qt's words: $err"

err=$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen timeout 30 "$tarvok" \
  --frobnicate a.txt 2>&1 >/dev/null)
status=$?
[ "$status" = 2 ] || fail "an unknown option exited with $status: $err"
grep -q "unknown option '--frobnicate'" <<<"$err" || fail "an unknown option said: $err"
exit "$failed"
