#!/usr/bin/env bash
# Builds Tarvok's Windows installer with Debian's makensis (package nsis):
#
#   scripts/package-windows.sh BUILD_DIR    # prints the path of BUILD_DIR/tarvok-setup-<version>.exe
#
# BUILD_DIR is a Windows Release build (cmake/mingw-w64-x86_64.toolchain.cmake,
# -DCMAKE_BUILD_TYPE=Release) that has built bin/tarvok.exe and bin/tarvok-cli.exe; the version and the icons come from its windows/
# folder (cmake/WindowsResources.cmake), and so does the side picture of its welcome and finish
# pages. It builds nothing itself. The installer is written under a temporary name and renamed
# when complete. packaging/windows/tarvok.nsi says what it installs;
# scripts/check-package-windows.sh tries it under Wine.
set -euo pipefail

if [ $# -ne 1 ]; then
  echo "usage: package-windows.sh BUILD_DIR" >&2
  exit 2
fi
build=$(realpath "$1")
top=$(cd "$(dirname "$0")/.." && pwd)
windows=$build/windows

for f in "$build/bin/tarvok.exe" "$build/bin/tarvok-cli.exe" "$windows/version.nsh" \
  "$windows/tarvok.ico" "$windows/tvk-document.ico" "$windows/tarvok-side.bmp"; do
  if [ ! -f "$f" ]; then
    echo "package-windows: $f is missing: build tarvok and tarvok-cli for Windows in $build first" >&2
    exit 1
  fi
done
# Users get the optimised programs; a Debug build is for the tests.
if ! grep -qx 'CMAKE_BUILD_TYPE:STRING=Release' "$build/CMakeCache.txt"; then
  echo "package-windows: $build is not a Release build (configure it with -DCMAKE_BUILD_TYPE=Release)" >&2
  exit 1
fi
if ! command -v makensis >/dev/null; then
  echo "package-windows: makensis not found: install Debian's nsis (scripts/install-deps.sh)" >&2
  exit 1
fi

version=$(sed -n 's/^!define TARVOK_VERSION "\(.*\)"$/\1/p' "$windows/version.nsh")
if [ -z "$version" ]; then
  echo "package-windows: no version in $windows/version.nsh" >&2
  exit 1
fi
output=$build/tarvok-setup-$version.exe
partial=$(mktemp "$build/.tarvok-setup-XXXXXX.exe")
# The programs go in stripped of their symbols.
programs=$(mktemp -d "$build/.tarvok-programs-XXXXXX")
trap 'rm -rf "$partial" "$programs"' EXIT
for program in tarvok.exe tarvok-cli.exe; do
  x86_64-w64-mingw32-strip --strip-all -o "$programs/$program" "$build/bin/$program"
done

# -V2: warnings and errors only; -WX: a warning is an error, as in the C++ build.
makensis -V2 -WX -INPUTCHARSET UTF8 \
  "-DTARVOK_BIN_DIR=$programs" "-DTARVOK_WINDOWS_DIR=$windows" "-DTARVOK_OUTFILE=$partial" \
  "$top/packaging/windows/tarvok.nsi" >&2
chmod 0644 "$partial"
mv -f "$partial" "$output"
rm -rf "$programs"
trap - EXIT
echo "$output"
