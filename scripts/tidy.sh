#!/usr/bin/env bash
# Checks the naming convention and the brace rule (.clang-tidy, CONTRIBUTING.md) with clang-tidy.
#   scripts/tidy.sh BUILD_DIR [FOLDER...]
# BUILD_DIR holds the compile_commands.json of a configured build. FOLDERs below src ("cli",
# "gui/widgets") limit the check to the sources and headers there; without them all of src is
# checked. Any warning in those files fails the script.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:?usage: scripts/tidy.sh BUILD_DIR [FOLDER...]}
shift
if [ ! -f "$build/compile_commands.json" ]; then
  echo "tidy: $build/compile_commands.json is missing" \
    "(configure with -DCMAKE_EXPORT_COMPILE_COMMANDS=ON)" >&2
  exit 2
fi

if ! command -v clang-tidy >/dev/null; then
  echo "tidy: clang-tidy not found (Debian package clang-tidy)" >&2
  exit 2
fi

root=$(pwd)
folders=("$@")
[ ${#folders[@]} -gt 0 ] || folders=(.)

# The sources of the build that lie in the folders.
mapfile -t sources < <(python3 - "$build/compile_commands.json" "$root/src" "${folders[@]}" <<'PY'
import json, os, sys

database, src, folders = sys.argv[1], sys.argv[2], sys.argv[3:]
scopes = [os.path.normpath(os.path.join(src, f)) + os.sep for f in folders]
files = {os.path.normpath(os.path.join(e["directory"], e["file"])) for e in json.load(open(database))}
for f in sorted(files):
    if any(f.startswith(s) for s in scopes):
        print(f)
PY
)
if [ ${#sources[@]} -eq 0 ]; then
  echo "tidy: no sources of $build in src/{$(IFS=,; echo "${folders[*]}")}" >&2
  exit 2
fi

log=$(mktemp)
trap 'rm -f "$log"' EXIT
# The build compiles with GCC; clang does not know some of its warning options. Findings in
# headers of other folders also make clang-tidy fail, so its status is not the verdict: the
# findings below are.
printf '%s\0' "${sources[@]}" |
  xargs -0 -n 1 -P "$(nproc)" clang-tidy --quiet -p "$build" --warnings-as-errors='*' \
    --extra-arg=-Wno-unknown-warning-option >"$log" 2>&1 || true
if grep -q "Error while processing\|Error reading configuration\|unknown argument" "$log"; then
  cat "$log" >&2
  echo "tidy: clang-tidy could not check every source" >&2
  exit 2
fi

# Headers come through relative include paths (src/cli/../common/...) and are reported once per
# source that includes them: each finding counts once, under its real path, and only when it
# lies in one of the folders.
python3 - "$log" "$root/src" "${folders[@]}" <<'PY'
import os, re, sys

log, src, folders = sys.argv[1], sys.argv[2], sys.argv[3:]
scopes = [os.path.normpath(os.path.join(src, f)) + os.sep for f in folders]
finding = re.compile(r"^(/[^:\s]+):(\d+):(\d+): (?:warning|error): (.*)$")
ansi = re.compile(r"\x1b\[[0-9;]*m")
seen = []
with open(log, errors="replace") as lines:
    for line in lines:
        m = finding.match(ansi.sub("", line.rstrip("\n")))
        if not m:
            continue
        path = os.path.normpath(m.group(1))
        key = f"{os.path.relpath(path)}:{m.group(2)}:{m.group(3)}: {m.group(4)}"
        if any(path.startswith(s) for s in scopes) and key not in seen:
            seen.append(key)
for key in sorted(seen):
    print(key)
print(f"tidy: {len(seen)} finding(s) in src/{{{','.join(folders)}}}", file=sys.stderr)
sys.exit(1 if seen else 0)
PY
