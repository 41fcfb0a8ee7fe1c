#!/usr/bin/env bash
# Builds the Debian package tarvok_<version>_amd64.deb with CPack, in an optimised build of its
# own made with Debian's compiler and linker flags (hardening included), and prints its path.
#   scripts/package.sh [build folder]   (default: build-package)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-package}

export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARVOK_TESTS=OFF -DTARVOK_WERROR=ON \
  -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" >/dev/null
cmake --build "$build" -j "$(nproc)"
# A package made earlier must not be taken for this one.
rm -f "$build"/tarvok_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
ls "$PWD/$build"/tarvok_*_amd64.deb
