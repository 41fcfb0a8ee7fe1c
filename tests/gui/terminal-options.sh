#!/usr/bin/env bash
# `tarvok --help` and `tarvok --version` print and end without a window: run with no display at
# all, a start that made its window would fail instead of printing.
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
exit "$failed"
